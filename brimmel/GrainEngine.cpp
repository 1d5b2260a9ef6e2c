#include "brimmel/GrainEngine.h"

#include "frame/Arctangent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace brimmel
{
namespace
{
/** Parameters whose engine copies move to the stored value over the block. */
constexpr std::array<int, 10> kRamped { kTimeVari, kGStartVari, kFeedback,   kGrainSize, kPanVari,
                                        kDensity,  kOctave,     kOctaveVari, kReversal,  kWetDry };

/** log10 (20) to six places, as in the parameter's mapping. */
constexpr double kLog20 = 1.30103;

using zt::kRecordOffset;

/** Sets the values to 0 when `test` is not finite. */
void zeroUnlessFinite (float test, std::initializer_list<float*> values) noexcept
{
    if (!std::isfinite (test))
        for (float* value : values)
            *value = 0.0f;
}

/** The same for each lane on its own. */
void zeroUnlessFinite (zt::Float4 test, std::initializer_list<zt::Float4*> values) noexcept
{
    using zt::Int4;
    const Int4 magnitude = std::bit_cast<Int4> (test) & 0x7fffffff;
    const Int4 finite = magnitude < 0x7f800000;
    for (zt::Float4* value : values)
        *value = std::bit_cast<zt::Float4> (std::bit_cast<Int4> (*value) & finite);
}

/** The saturator: what a filtered sample puts into a recording. */
float saturated (float e) noexcept
{
    const float r = zt::arctangent (e) + kRecordOffset;
    return std::isnan (r) ? kRecordOffset : r;
}

/** The saturator on `count` samples, four at a time; the last four may reach past `count`. */
void saturate (const float* e, float* out, int count) noexcept
{
    for (int j = 0; j < count; j += 4)
    {
        zt::Float4 x;
        std::memcpy (&x, e + j, sizeof (x));
        const zt::Float4 r = zt::arctangent (x) + kRecordOffset;
        const zt::Float4 kept = r == r ? r : zt::Float4 {} + kRecordOffset;
        std::memcpy (out + j, &kept, sizeof (kept));
    }
}

/** Above this "filterfreq" (a cutoff of about 14.2 kHz) the recordings bypass the low-pass. */
constexpr float kFilterBypass = 0.95f;

/** Samples per beat from the host tempo; without a usable tempo (or with a beat that is not a finite positive
    number of samples) a beat lasts one second. */
double beatLength (std::optional<double> bpm, double sampleRate) noexcept
{
    if (bpm.has_value() && *bpm > 0.0)
    {
        const double beat = sampleRate * 60.0 / *bpm;
        if (std::isfinite (beat) && beat > 0.0)
            return beat;
    }
    return sampleRate;
}

/** Gain factor of a normalised "ingain" or "outgain": -20 to +20 dB as 0.1 to 10. */
float gainFactor (float v) noexcept
{
    return std::pow (10.0f, 2.0f * v - 1.0f);
}

/** Appends the write that switches a scale step on (1) or off (0). */
void stepWrite (MidiWrites& out, int step, float value) noexcept
{
    out.writes[static_cast<std::size_t> (out.count++)] = { kStep0 + step, value };
}
} // namespace

MidiWrites midiWrites (const MidiEvent& event) noexcept
{
    MidiWrites out;
    const int kind = event.status & 0xf0;
    const int note = event.data1 & 0x7f;
    const bool noteOn = kind == 0x90 && event.data2 > 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && event.data2 == 0);

    if (noteOn)
    {
        stepWrite (out, note % kNumSteps, 1.0f);
        const int octave = std::clamp (note / 12 - 5, -4, 4);
        out.writes[static_cast<std::size_t> (out.count++)] = { kOctave,
                                                               static_cast<float> (octave + 4) * 0.125f };
    }
    else if (noteOff)
    {
        stepWrite (out, note % kNumSteps, 0.0f);
    }
    else if (kind == 0xb0 && event.data1 == 123)
    {
        for (int step = 0; step < kNumSteps; ++step)
            stepWrite (out, step, 0.0f);
    }
    return out;
}

GrainEngine::GrainEngine()
    : left (kRingLength)
    , right (kRingLength)
{
    copies[kInGain] = 0.5f;
    copies[kOutGain] = 0.5f;
}

void GrainEngine::populateRecordingsOnceWritten()
{
    left.populateOnceWritten();
    right.populateOnceWritten();
}

void GrainEngine::reset() noexcept
{
    left.clear();
    right.clear();
    voices.reset();
    counter = 0;
    filters = {};
}

GrainEngine::LowPass GrainEngine::designLowPass (float f, float r, double sampleRate) noexcept
{
    // Every coefficient is rounded from the design's double values.
    const double cutoff =
        std::min (std::pow (10.0, 3.0 * static_cast<double> (f) + kLog20), 0.5 * sampleRate);
    const auto design = zt::ResonantLowpass::design (cutoff, sampleRate, static_cast<double> (r));
    return { static_cast<float> (design.gain), static_cast<float> (2.0 * design.gain),
             static_cast<float> (design.gain), static_cast<float> (design.a1 (design.gain)),
             static_cast<float> (design.a2 (design.gain)) };
}

template <typename T>
inline T GrainEngine::filterSample (FilterState<T>& s, const LowPass& lp, T x, bool bypass,
                                    float dcR) noexcept
{
    const T y = lp.b0 * x + lp.b1 * s.x1 + lp.b2 * s.x2 - lp.a1 * s.y1 - lp.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;

    const T v = bypass ? x : y;
    const T e = v - s.dcIn + dcR * s.dcOut;
    s.dcIn = v;
    s.dcOut = e;

    // A state that is not finite would never become finite again and would silence the plug-in for good.
    zeroUnlessFinite (y, { &s.x1, &s.x2, &s.y1, &s.y2 });
    zeroUnlessFinite (e, { &s.dcIn, &s.dcOut });
    return e;
}

void GrainEngine::updateSteps (Store store) noexcept
{
    for (int s = 0; s < kNumSteps; ++s)
    {
        const auto index = static_cast<std::size_t> (kStep0 + s);
        const float value = store[index].load (std::memory_order_relaxed);
        if (value == copies[index])
            continue;
        copies[index] = value;

        auto& on = stepOn[static_cast<std::size_t> (s)];
        if (!on && value > 0.5f)
        {
            on = true;
            stepList[static_cast<std::size_t> (stepCount++)] = s;
        }
        else if (on && value < 0.5f)
        {
            on = false;
            const auto kept = std::remove (stepList.begin(), stepList.begin() + stepCount, s);
            stepCount = static_cast<int> (kept - stepList.begin());
        }
    }
}

void GrainEngine::process (const zt::AudioBlock& io, Store store, const zt::HostTime& host) noexcept
{
    float* const* const channels = io.channels;
    const int numInputs = io.numInputs;
    const int numOutputs = io.numOutputs;
    const int numSamples = io.numSamples;
    const double rate = zt::usableSampleRate (host.sampleRate);
    const auto stored = [store] (int index)
    { return store[static_cast<std::size_t> (index)].load (std::memory_order_relaxed); };

    // Time glide: a new "time" is reached linearly in 0.1 s, across blocks.
    const float storedTime = stored (kTime);
    if (storedTime != rememberedTime)
    {
        rememberedTime = storedTime;
        timeStep = (storedTime - copies[kTime]) / static_cast<float> (rate * 0.1);
    }
    if (!std::isfinite (copies[kTime]) || std::isnan (timeStep))
    {
        copies[kTime] = storedTime;
        timeStep = 0.0f;
    }

    updateSteps (store);

    // The ramps end on the values read now, whatever another thread stores while the block runs.
    std::array<float, kRamped.size()> targets {};
    std::array<float, kRamped.size()> increments {};
    const int n = std::max (numSamples, 0);
    for (std::size_t r = 0; r < kRamped.size(); ++r)
    {
        targets[r] = stored (kRamped[r]);
        if (n > 0)
            increments[r] =
                (targets[r] - copies[static_cast<std::size_t> (kRamped[r])]) / static_cast<float> (n);
    }
    // Held parameters skip the per-sample ramp: adding 0 changes no copy, except a -0 that it makes +0.
    bool rampsMove = false;
    for (std::size_t r = 0; r < kRamped.size(); ++r)
        rampsMove = rampsMove || increments[r] != 0.0f ||
                    std::signbit (copies[static_cast<std::size_t> (kRamped[r])]);
    for (const int index : { kFilterFreq, kFilterReson, kInGain, kOutGain })
        copies[static_cast<std::size_t> (index)] = stored (index);

    const bool stereoIn = numInputs >= 2;
    const float* const in0 = numInputs > 0 ? channels[0] : nullptr;
    const float* const in1 = stereoIn ? channels[1] : nullptr;
    float* const out0 = numOutputs > 0 ? channels[0] : nullptr;
    float* const out1 = numOutputs > 1 ? channels[1] : nullptr;

    VoiceContext context;
    context.sampleRate = rate;
    context.beat = beatLength (host.bpm, rate);
    context.left = left.data();
    context.right = stereoIn ? right.data() : nullptr;
    context.steps = steps();

    const auto dcR = static_cast<float> (1.0 - 126.0 / rate);
    const LowPass lowPass = designLowPass (copies[kFilterFreq], copies[kFilterReson], rate);
    const bool bypass = copies[kFilterFreq] > kFilterBypass;
    const float inGain = gainFactor (copies[kInGain]);
    const float outGain = gainFactor (copies[kOutGain]);

    BlockPeaks peaks = blockPeaks();
    float* const inPeak = peaks.in;
    float* const outPeak = peaks.out;

    // After every sample the ramps and the time glide move the copies on.
    const auto moveCopies = [&]
    {
        if (rampsMove)
            for (std::size_t r = 0; r < kRamped.size(); ++r)
                copies[static_cast<std::size_t> (kRamped[r])] += increments[r];

        const float before = copies[kTime];
        const float after = before + timeStep;
        copies[kTime] = after;
        if ((before < storedTime && after >= storedTime) || (before > storedTime && after <= storedTime))
        {
            copies[kTime] = storedTime;
            timeStep = 0.0f;
        }
    };

    // Sample after sample: the voices, the recordings and the output of each in turn.
    const auto sampleBySample = [&] (int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            const float inLeft = (in0 != nullptr ? in0[i] : 0.0f) * inGain;
            const float inRight = in1 != nullptr ? in1[i] * inGain : inLeft;
            inPeak[0] = std::max (inPeak[0], std::abs (inLeft));
            inPeak[1] = std::max (inPeak[1], std::abs (inRight));

            context.locked = stored (kTimeLock) >= 0.5f;
            context.just = stored (kJust) > 0.5f;
            context.now = counter;
            context.writePosition = writeIndex;
            const GrainSum grains = voices.next (copies, context);

            const float g = 2.0f * copies[kFeedback];
            if (stereoIn)
                right[writeIndex] =
                    saturated (filterSample (filters[1], lowPass, g * grains.right + inRight, bypass, dcR));
            left[writeIndex] =
                saturated (filterSample (filters[0], lowPass, g * grains.left + inLeft, bypass, dcR));

            const float m = copies[kWetDry];
            const float outLeft = ((1.0f - m) * inLeft + m * grains.left) * outGain;
            const float outRight = ((1.0f - m) * inRight + m * grains.right) * outGain;
            if (out0 != nullptr)
                out0[i] = outLeft;
            if (out1 != nullptr)
                out1[i] = outRight;
            outPeak[0] = std::max (outPeak[0], std::abs (outLeft));
            outPeak[1] = std::max (outPeak[1], std::abs (outRight));

            writeIndex = (writeIndex + 1) & kRingMask;
            moveCopies();
            ++counter;
        }
    };

    // A stretch at a time, the same samples: first the grain schedule on every sample, then each voice over
    // the whole stretch, then the recordings and the output. Where a grain might read what the stretch
    // records, the stretch starts again from its first sample and goes sample by sample.
    const auto voiceByVoice = [&] (int from, int count)
    {
        voicesBefore = voices;
        const EngineCopies copiesBefore = copies;
        const float timeStepBefore = timeStep;
        const auto playAgain = [&]
        {
            voices = voicesBefore;
            copies = copiesBefore;
            timeStep = timeStepBefore;
            return false;
        };

        voices.beginStretch (stretch, counter, count, writeIndex);
        const auto k = static_cast<std::size_t> (count);
        for (std::size_t j = 0; j < k; ++j)
        {
            samples.locked[j] = stored (kTimeLock) >= 0.5f;
            samples.just[j] = stored (kJust) > 0.5f;
        }

        // Copies that hold still (at most a -0 of "time" becomes +0 on the first sample, which no sample
        // tells apart) leave only the starts to look at on each sample.
        const bool steady =
            !rampsMove && timeStep == 0.0f &&
            std::equal (samples.locked.begin() + 1, samples.locked.begin() + count, samples.locked.begin());
        if (steady)
        {
            context.locked = samples.locked[0];
            if (!voices.scheduleSteadyStretch (copies, context, stretch, samples.just.data()))
                return playAgain();
            std::fill_n (samples.feedback.begin(), k, copies[kFeedback]);
            std::fill_n (samples.wetDry.begin(), k, copies[kWetDry]);
            moveCopies();
        }
        else
        {
            for (std::size_t j = 0; j < k; ++j)
            {
                context.locked = samples.locked[j];
                context.just = samples.just[j];
                context.now = counter + static_cast<std::int64_t> (j);
                context.writePosition = (writeIndex + static_cast<std::int64_t> (j)) & kRingMask;
                if (!voices.scheduleInStretch (copies, context, stretch))
                    return playAgain();
                samples.feedback[j] = copies[kFeedback];
                samples.wetDry[j] = copies[kWetDry];
                moveCopies();
            }
        }
        if (!voices.finishStretch (context, stretch, samples.grains.data()))
            return playAgain();

        float* const inL = samples.in[0].data();
        float* const inR = samples.in[1].data();
        for (std::size_t j = 0; j < k; ++j)
        {
            const std::size_t i = static_cast<std::size_t> (from) + j;
            inL[j] = (in0 != nullptr ? in0[i] : 0.0f) * inGain;
            inR[j] = in1 != nullptr ? in1[i] * inGain : inL[j];
        }
        inPeak[0] = zt::peakOf (inPeak[0], inL, k);
        inPeak[1] = zt::peakOf (inPeak[1], inR, k);

        // Both recordings' filters side by side; with one input the right lane's result is not kept.
        const auto lanes = [] (float l, float r) { return zt::Float4 { l, r, 0.0f, 0.0f }; };
        FilterState<zt::Float4> state {
            lanes (filters[0].x1, filters[1].x1),     lanes (filters[0].x2, filters[1].x2),
            lanes (filters[0].y1, filters[1].y1),     lanes (filters[0].y2, filters[1].y2),
            lanes (filters[0].dcIn, filters[1].dcIn), lanes (filters[0].dcOut, filters[1].dcOut)
        };
        const float* const grains = samples.grains.data();
        float* const recorded = samples.recorded.data();
        for (std::size_t j = 0; j < k; ++j)
        {
            const float g = 2.0f * samples.feedback[j];
            const zt::Float4 e = filterSample (
                state, lowPass, lanes (g * grains[2 * j] + inL[j], g * grains[2 * j + 1] + inR[j]), bypass,
                dcR);
            std::memcpy (recorded + 2 * j, &e, 2 * sizeof (float));
        }
        const auto keep = [&state] (RecordFilter& filter, int lane)
        {
            filter = { state.x1[lane], state.x2[lane],   state.y1[lane],
                       state.y2[lane], state.dcIn[lane], state.dcOut[lane] };
        };
        keep (filters[0], 0);
        if (stereoIn)
            keep (filters[1], 1);

        saturate (recorded, recorded, 2 * count);
        for (std::size_t j = 0; j < k; ++j)
            left[(writeIndex + static_cast<std::int64_t> (j)) & kRingMask] = recorded[2 * j];
        if (stereoIn)
            for (std::size_t j = 0; j < k; ++j)
                right[(writeIndex + static_cast<std::int64_t> (j)) & kRingMask] = recorded[2 * j + 1];

        float* const outL = samples.out[0].data();
        float* const outR = samples.out[1].data();
        for (std::size_t j = 0; j < k; ++j)
        {
            const float m = samples.wetDry[j];
            outL[j] = ((1.0f - m) * inL[j] + m * grains[2 * j]) * outGain;
            outR[j] = ((1.0f - m) * inR[j] + m * grains[2 * j + 1]) * outGain;
        }
        if (out0 != nullptr)
            std::copy_n (outL, k, out0 + from);
        if (out1 != nullptr)
            std::copy_n (outR, k, out1 + from);
        outPeak[0] = zt::peakOf (outPeak[0], outL, k);
        outPeak[1] = zt::peakOf (outPeak[1], outR, k);

        writeIndex = (writeIndex + count) & kRingMask;
        counter += count;
        return true;
    };

    const std::int64_t firstWrite = writeIndex;
    for (int i = 0; i < n; i += VoiceStretch::kLength)
    {
        const int count = std::min (n - i, VoiceStretch::kLength);
        if (!voiceByVoice (i, count))
            sampleBySample (i, i + count);
    }

    for (std::size_t r = 0; r < kRamped.size(); ++r)
        copies[static_cast<std::size_t> (kRamped[r])] = targets[r];

    left.wrote (firstWrite, n);
    if (stereoIn)
        right.wrote (firstWrite, n);

    storePeaks (peaks);
}
} // namespace brimmel
