// The sine table and then the square table, as lagwell_waveform_tables wrote them at build time, taken into
// the library as read-only data. The digest of the file, included here, makes any change to the tables a
// change to this source for the compiler cache as well.
#include "lagwell_waveforms_digest.h"

#if !defined(LAGWELL_WAVEFORMS_DIGEST) || !defined(LAGWELL_BUILT_IN_WAVEFORMS)
#error "the built-in waveform tables need their file and its digest"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    ".globl lagwell_built_in_waveforms\n"
    ".hidden lagwell_built_in_waveforms\n"
    "lagwell_built_in_waveforms:\n"
    ".incbin \"" LAGWELL_BUILT_IN_WAVEFORMS "\"\n"
    ".previous\n");
