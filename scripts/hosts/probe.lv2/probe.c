/* A stereo LV2 plug-in for scripts/hosts.sh that passes its input through unchanged and writes to the file
   named in $ZT_PROBE_LOG the host's frame count at which the first non-zero input sample arrives. Placed
   before one of our plug-ins, it tells how long a host ran the chain before the signal reached it. */
#include <lv2/core/lv2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct
{
    const float* in[2];
    float* out[2];
    unsigned long frames;
    int seen;
} Probe;

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* path,
                               const LV2_Feature* const* features)
{
    (void) d, (void) rate, (void) path, (void) features;
    return calloc (1, sizeof (Probe));
}

static void connect (LV2_Handle handle, uint32_t port, void* data)
{
    Probe* p = handle;
    if (port < 2)
        p->in[port] = data;
    else if (port < 4)
        p->out[port - 2] = data;
}

static void run (LV2_Handle handle, uint32_t n)
{
    Probe* p = handle;
    for (int c = 0; c < 2; ++c)
    {
        if (p->in[c] == NULL || p->out[c] == NULL)
            continue;
        for (uint32_t i = 0; !p->seen && i < n; ++i)
        {
            if (p->in[c][i] != 0.0f)
            {
                const char* name = getenv ("ZT_PROBE_LOG");
                FILE* log = name != NULL ? fopen (name, "w") : NULL;
                if (log != NULL)
                {
                    fprintf (log, "%lu\n", p->frames + i);
                    fclose (log);
                }
                p->seen = 1;
            }
        }
        if (p->out[c] != p->in[c])
            memmove (p->out[c], p->in[c], n * sizeof (float));
    }
    p->frames += n;
}

static void cleanup (LV2_Handle handle)
{
    free (handle);
}

static const LV2_Descriptor descriptor = { "urn:zentrobel:hosts-probe", instantiate, connect, NULL, run, NULL,
                                           cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}
