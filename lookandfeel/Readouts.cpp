#include "lookandfeel/Readouts.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>

namespace zt
{
namespace
{
/** 0.001 as a single-precision constant widened to double, the factor the time and frequency texts use. */
constexpr double kThousandth = static_cast<double> (0.001f);

/** Scaled magnitudes from here on no longer fit the 64-bit integer that holds a fixed text's digits. */
constexpr double kFixedDigitsLimit = 9.0e18;

juce::String unitText (double v, const char* unit)
{
    return v < 1000.0 ? fixedText (v, 1) : fixedText (v * kThousandth, 1) + unit;
}

juce::String ratioText (double v)
{
    if (v >= 1.0)
        return "1:" + fixedText (static_cast<double> (static_cast<float> (v)), 1);
    return fixedText (static_cast<double> (static_cast<float> (1.0 / v)), 1) + ":1";
}

/** The name of the step the value has reached: entry k covers k <= v < k + 1, the last one the rest. */
template <size_t N>
juce::String shapeText (double v, const std::array<const char*, N>& names)
{
    for (size_t k = 0; k + 1 < N; ++k)
        if (v < static_cast<double> (k + 1))
            return names[k];
    return names[N - 1];
}

} // namespace

juce::String fixedText (double v, int decimals)
{
    const auto scaled = std::abs (v) * std::pow (10.0, decimals) + 0.5;
    if (!(scaled < kFixedDigitsLimit))
        return generalText (v, decimals);

    const auto digits = juce::String (static_cast<std::int64_t> (scaled)).paddedLeft ('0', decimals + 1);
    const auto point = digits.length() - decimals;
    return (v < 0.0 ? "-" : "") + digits.substring (0, point) + "." + digits.substring (point);
}

juce::String generalText (double v, int significantDigits)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.precision (significantDigits);
    stream << v;
    return stream.str();
}

juce::String integerText (double v)
{
    // Beyond the 64-bit range (and for non-finite values) there is no integer to print.
    if (!(std::abs (v) < kFixedDigitsLimit))
        return generalText (v);
    return juce::String (static_cast<std::int64_t> (v));
}

float powerOfTwoFloor (float v)
{
    if (!(v > 0.0f) || !std::isfinite (v))
        return v;
    return std::ldexp (1.0f, static_cast<int> (std::log2 (v)));
}

juce::String largeKnobReadout (const juce::String& name, double v, const juce::String& pitchText)
{
    const auto is = [&name] (const char* candidate) { return name.equalsIgnoreCase (candidate); };

    if (is ("timeslider"))
        return unitText (v, "s");
    if (is ("freqslider") || is ("filterhifreqslider") || is ("filterlofreqslider"))
        return unitText (v, "k");
    if (is ("ratioslider"))
        return ratioText (v);
    if (is ("lfoshapeslider"))
        return shapeText (v, std::array { "ramp", "sine", "tri", "square", "rand" });
    if (is ("lfoshapeslider3"))
        return shapeText (v, std::array { "sine", "tri", "rand" });
    if (is ("lfoshapeslider6"))
        return shapeText (v, std::array { "sine", "tri", "square", "ramp+", "ramp-", "rand" });
    if (is ("bandsslider"))
        return generalText (static_cast<double> (powerOfTwoFloor (static_cast<float> (v))));
    if (is ("responseslider") || is ("voicesslider"))
        return generalText (v);
    if (is ("rateslider"))
        return fixedText (v, 2);
    if (is ("pitchslider"))
        return pitchText;
    return v > -10.0 && v < 10.0 ? fixedText (v, 2) : fixedText (v, 1);
}

float linearSliderShownValue (const juce::String& name, float v)
{
    return name.equalsIgnoreCase ("averaging") ? powerOfTwoFloor (v) : v;
}
} // namespace zt
