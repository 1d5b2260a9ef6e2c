/*
 * Builds the Markdown tables of a plug-in manual from per-plug-in notes (panel label, unit,
 * explanation, optional value labels) keyed by host parameter name. Each page ties a plug-in's
 * name to its parameter specs, its notes and its factory-preset function. controlTable walks the
 * parameter specs and presetTable walks the presets, and both look up the matching note by name
 * for each row. When a name has no note, they store that name in `missing` and return an empty
 * string. Otherwise they return the header plus one row per item, with numbers written by
 * `number`.
 */
#include "tools/manual/Notes.h"

#include "brimmel/BrimmelParameters.h"
#include "brimmel/BrimmelPresets.h"
#include "lagwell/DelayParameters.h"
#include "lagwell/DelayPresets.h"
#include "tamblor/TamblorParameters.h"
#include "tamblor/TamblorPresets.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace zt::manual
{
namespace
{
// Labels for lagwell's modshape, indexed by its scaled value. presetTable adds one only when a
// preset holds a whole number inside this list, so 3 reads "3 (rising ramp)".
constexpr const char* kShapes[] {
    "sine", "triangle", "square", "rising ramp", "falling ramp", "random ramp"
};

// clang-format off
const Note kTamblorNotes[] {
    { "fliptime",  "flip length (upper slider)", "s",   "Length of one reversed segment. Every segment plays the last segment's worth of input backwards." },
    { "overlap",   "overlap (lower slider)",     "%",   "Crossfade between consecutive segments, as a share of a segment; 0 switches at once." },
    { "tempolock", "tempolock",                  "switch", "Locks the segment length to the host tempo: the beat, halved or doubled until it is nearest the flip length, kept between 0.05 s and 20 s. Without a host tempo the flip length stays as set." },
    { "color",     "colour dot (lower left)",    "",    "Hue of the panel; no effect on the sound." },
    { "ingain",    "in (title bar)",             "dB",  "Gain before the recording." },
    { "outgain",   "out (title bar)",            "dB",  "Gain of the reversed output." },
};

// The order of rows in a notes array does not set the table order, which follows page.parameters.
// Every parameter and every preset value needs a row with the same name, or the table for that
// page comes back empty.
const Note kBrimmelNotes[] {
    { "time",        "time",          "ms", "Delay behind which grains are read: 20 ms to 10 s over the knob on the engine's own curve, the text shows 10 ms to 10 s. Changes glide over 0.1 s. With tempolock on it snaps to whole beats or a beat divided by a whole number (60 bpm without a host tempo)." },
    { "timevari",    "time vari",     "%",  "Random spread of each grain's delay, as a share of the delay." },
    { "feedback",    "feedback",      "%",  "How much of the grain signal goes back into the recording, through the filter and a soft saturator." },
    { "grainsize",   "grain size",    "%",  "Length of a grain as a share of the delay. Grains over 100 ms fade in and out over 50 ms; shorter ones are one raised-cosine window." },
    { "panvari",     "pan vari",      "%",  "Random spread of each grain's place between left and right; 0 puts every grain in the middle." },
    { "density",     "density",       "%",  "How many grains overlap: 100 % is four on average, 200 % all eight voices." },
    { "gstartvari",  "g start vari",  "%",  "Random spread of grain start times and lengths." },
    { "octave",      "octave",        "octaves", "Transposition of every grain in whole octaves. MIDI notes set it: note 60 is octave 0, each 12 notes one octave, -4 to +4." },
    { "octavevari",  "oct vari",      "octaves", "Random octave spread of each grain." },
    { "reversal",    "g reversal",    "%",  "Chance that a grain plays backwards." },
    { "timelock",    "tempolock",     "switch", "Locks the delay to the host tempo." },
    { "just",        "12tet / just",  "switch", "Just ratios for the scale steps when on (the step buttons read as ratios), equal temperament when off (they read in cents)." },
    { "filterfreq",  "filter freq",   "Hz", "Cutoff of the resonant low-pass in the recording path; above about 14.2 kHz it is bypassed." },
    { "filterreson", "resonance",     "%",  "Resonance of that low-pass." },
    { "p0",  "0c / 1:1",     "switch", "Scale step 0, the unison. A grain takes one of the steps that are on, at random; none on means whole octaves only. A MIDI note-on switches its step (note mod 12) on, its note-off off; controller 123 switches all off." },
    { "p1",  "100c / 16:15", "switch", "Scale step 1." },
    { "p2",  "200c / 9:8",   "switch", "Scale step 2." },
    { "p3",  "300c / 6:5",   "switch", "Scale step 3." },
    { "p4",  "400c / 5:4",   "switch", "Scale step 4." },
    { "p5",  "500c / 4:3",   "switch", "Scale step 5." },
    { "p6",  "600c / 7:5",   "switch", "Scale step 6." },
    { "p7",  "700c / 3:2",   "switch", "Scale step 7." },
    { "p8",  "800c / 8:5",   "switch", "Scale step 8." },
    { "p9",  "900c / 5:3",   "switch", "Scale step 9." },
    { "p10", "1000c / 7:4",  "switch", "Scale step 10." },
    { "p11", "1100c / 15:8", "switch", "Scale step 11." },
    { "color",       "colour dot (lower left)", "", "Hue of the panel; no effect on the sound." },
    { "wetdry",      "mix (title bar)", "%", "Share of the grain signal in the output." },
    { "ingain",      "in (title bar)",  "dB", "Gain before the grains and the recording." },
    { "outgain",     "out (title bar)", "dB", "Gain after the mix." },
};

// Only the modshape row passes a label list. The unit string chooses the formatting: "switch"
// prints off / on, "" prints a bare number, and anything else is appended after the number.
const Note kLagwellNotes[] {
    { "time",             "time",      "ms", "Delay time. Changes glide over 0.1 s. With timelock on, the delay (modulation and autotime included) snaps to whole beats or a beat divided by a whole number." },
    { "feedback",         "feedback",  "%",  "How much of the delayed signal returns into the line, through the low-pass, the high-pass and an arctangent saturator. Above 100 % with feedback+ on, the echoes grow until the saturator holds them." },
    { "modspeed",         "lfofreq",   "Hz", "Rate of the modulation oscillator. With lfolock on, a whole multiple or a whole fraction of the beat rate." },
    { "moddepth",         "lfodepth",  "%",  "How far the oscillator swings the delay: plus or minus this share of it." },
    { "modshape",         "lfoshape",  "", "0 sine, 1 triangle, 2 square, 3 rising ramp, 4 falling ramp, 5 random ramp (a new random target every cycle).", kShapes },
    { "modphase",         "lfophase",  "degrees", "Offset of the right channel's oscillator against the left." },
    { "envelopemod",      "autotime",  "%",  "Shortens the delay as the input gets louder (its level over the last 16384 samples), down to 2 samples at full." },
    { "lowpassfreq",      "lpf-freq",  "Hz", "Cutoff of the resonant low-pass in the feedback loop; above about 14.2 kHz it is bypassed." },
    { "hipassfreq",       "hpf-freq",  "Hz", "Cutoff of the high-pass in the feedback loop." },
    { "resonance",        "resonance", "%",  "Resonance of the low-pass. Much resonance with much feedback lets the loop sing on its own: the tail is then endless." },
    { "feedbackpolarity", "feedback+", "switch", "Off: the echoes alternate in sign. On: they keep it." },
    { "freeze",           "freeze",    "switch", "Holds the line: it loops what it holds and takes no input; the tail is endless." },
    { "timetempolock",    "timelock",  "switch", "Locks the delay to the host tempo (60 bpm without one)." },
    { "modtempolock",     "lfolock",   "switch", "Locks the oscillator rate to the host tempo." },
    { "twohead",          "onehead / twohead", "switch", "Two read heads half a cycle apart, crossfaded, so the jumps of the ramp and square shapes are not heard." },
    { "color",            "colour dot (lower left)", "", "Hue of the panel; no effect on the sound." },
    { "wetdry",           "mix (title bar)", "%", "Share of the delayed signal in the output." },
    { "ingain",           "in (title bar)",  "dB", "Gain before the line." },
    { "outgain",          "out (title bar)", "dB", "Gain after the mix." },
};

// pages() exposes this array in this order. The notes are looked up by each plug-in's own
// parameter names.
const Page kPages[] {
    { "tamblor", tamblor::kParameters, kTamblorNotes, tamblor::factoryPresets },
    { "brimmel", brimmel::kParameters, kBrimmelNotes, brimmel::factoryPresets },
    { "lagwell", lagwell::kParameters, kLagwellNotes, lagwell::factoryPresets },
};
// clang-format on

/** A number as the manual writes it: whole from 100 up, otherwise at most two decimals; no trailing zeros. */
std::string number (double value)
{
    // The buffer of 64 holds any "%.2f" double whose magnitude stays well below 1e60.
    char text[64];
    // Values of 100 or more round to whole numbers and smaller ones to hundredths. For example,
    // 1234.567 becomes 1235 and 3.14159 becomes 3.14.
    const double rounded =
        std::abs (value) >= 100.0 ? std::round (value) : std::round (value * 100.0) / 100.0;
    // Adding 0.0 turns a negative zero from rounding, such as round(-0.1), into +0.0, so it prints
    // as "0.00".
    std::snprintf (text, sizeof text, "%.2f", rounded + 0.0);
    std::string s = text;
    // Trailing zeros are dropped first and then the dot. The loop stops after the dot, so the
    // zeros of "100.00" in front of it stay: "100.00" becomes "100" and "0.50" becomes "0.5".
    while (s.find ('.') != std::string::npos && (s.back() == '0' || s.back() == '.'))
    {
        const bool dot = s.back() == '.';
        s.pop_back();
        if (dot)
            break;
    }
    return s == "-0" ? "0" : s;
}

// A unit is joined after one space. An empty unit, as for the colour dot, leaves the bare number.
std::string withUnit (double value, std::string_view unit)
{
    return unit.empty() ? number (value) : number (value) + " " + std::string (unit);
}

// Allows a relative tolerance of 0.5 % of the larger magnitude, plus a tiny absolute term so that
// two zeros count as equal. For example, 20 against 20.05 has a difference of 0.05 under a limit
// of about 0.1, so the two do not differ.
bool differs (double a, double b)
{
    return std::abs (a - b) > 0.005 * std::max (std::abs (a), std::abs (b)) + 1e-9;
}
} // namespace

// The span views the static array, so it stays valid for the whole program.
std::span<const Page> pages()
{
    return kPages;
}

// Writes one row per parameter, in page.parameters order. On success `missing` is left untouched.
// An empty result marks failure, because a successful table always contains at least the header.
std::string controlTable (const Page& page, std::string& missing)
{
    std::string table = "| Panel | Host name | Range | Default | What it does |\n|---|---|---|---|---|\n";
    for (const auto& spec : page.parameters)
    {
        const Note* note = nullptr;
        // The search does not stop at a match, so with duplicate names the last note wins.
        for (const auto& n : page.notes)
            if (std::string_view (n.name) == spec.name)
                note = &n;
        if (note == nullptr)
        {
            missing = spec.name;
            return {};
        }

        std::string range, fallback;
        const std::string_view unit (note->unit);
        if (unit == "switch")
        {
            range = "off / on";
            // A switch reads on when its normalised default is above 0.5.
            fallback = spec.normalisedDefault > 0.5f ? "on" : "off";
        }
        else
        {
            // The range comes from mapping the knob ends 0 and 1 through toScaled, which can
            // differ from the scaledMin and scaledMax reported to hosts.
            const double low = static_cast<double> (spec.toScaled (0.0f));
            const double high = static_cast<double> (spec.toScaled (1.0f));
            // The unit is written only after the upper end, as in "20 to 10000 ms".
            range = number (low) + " to " + withUnit (high, unit);
            const auto reportedMin = static_cast<double> (spec.scaledMin);
            const auto reportedMax = static_cast<double> (spec.scaledMax);
            // The reported range is added only when an end differs beyond the tolerance of
            // `differs`. For example, ends of 20 and 10000 with scaledMin 10 give "20 to 10000 ms
            // (hosts are told 10 to 10000)".
            if (differs (low, reportedMin) || differs (high, reportedMax))
                range += " (hosts are told " + number (reportedMin) + " to " + number (reportedMax) + ")";
            // The default is shown in scaled units by mapping the normalised default through the
            // same toScaled curve.
            fallback = withUnit (static_cast<double> (spec.toScaled (spec.normalisedDefault)), unit);
        }
        // The cells hold the panel label, the host name in backticks, the range, the default and
        // the explanation, in the column order of the header.
        table += "| " + std::string (note->panel) + " | `" + spec.name + "` | " + range + " | " + fallback +
                 " | " + note->what + " |\n";
    }
    return table;
}

// Writes one row per factory preset, in the order page.presets() returns them. A row lists the
// values the preset stores, in their stored order. As in controlTable, an unknown parameter name
// fills `missing` and empties the result.
std::string presetTable (const Page& page, std::string& missing)
{
    std::string table = "| Preset | What it is for | Differs from the defaults |\n|---|---|---|\n";
    for (const auto& preset : page.presets())
    {
        std::string values;
        for (const auto& value : preset.values)
        {
            const Note* note = nullptr;
            for (const auto& n : page.notes)
                if (std::string_view (n.name) == value.parameter)
                    note = &n;
            if (note == nullptr)
            {
                missing = value.parameter;
                return {};
            }
            const std::string_view unit (note->unit);
            // Preset values are already scaled. Switches read on above 0.5, and other values get
            // the same rounding and unit as the control table.
            std::string shown = unit == "switch" ? std::string (value.scaled > 0.5f ? "on" : "off")
                                                 : withUnit (static_cast<double> (value.scaled), unit);
            // The cast truncates, so the equality test is what limits labels to whole values. A
            // value of 2.5 gives index 2, but 2.0 is not 2.5, so no label is added.
            const auto label = static_cast<size_t> (value.scaled);
            if (label < note->labels.size() && static_cast<float> (label) == value.scaled)
                shown += " (" + std::string (note->labels[label]) + ")";
            // Entries are joined by ", " with each parameter name in backticks, for example
            // "`time` 500 ms, `freeze` on".
            values += (values.empty() ? "`" : ", `") + std::string (value.parameter) + "` " + shown;
        }
        // A preset that stores no values reads "(the defaults)".
        table += "| " + std::string (preset.name) + " | " + preset.purpose + " | " +
                 (values.empty() ? "(the defaults)" : values) + " |\n";
    }
    return table;
}
} // namespace zt::manual
