#pragma once

#include "lookandfeel/zt01LAF.h"
#include "tests/lookandfeel/PixelChecks.h"

#include <gtest/gtest.h>

namespace zt::test
{
/** The hub, face and body colours a "color" value gives every panel. */
struct SchemeRow
{
    float color;
    juce::Colour hub, face, body;
};

/** Half way, where the hues are spread by thirds, and the top, where they come round again. */
inline const SchemeRow kSchemeRows[] {
    { 0.5f, juce::Colour::fromHSV (0.5f, 0.25f, 0.5f, 1.0f),
      juce::Colour::fromHSV (0.833f, 0.25f, 1.0f, 1.0f), juce::Colour::fromHSV (0.166f, 1.0f, 0.25f, 1.0f) },
    { 1.0f, juce::Colour::fromHSV (1.0f, 0.5f, 0.5f, 1.0f), juce::Colour::fromHSV (0.333f, 0.5f, 1.0f, 1.0f),
      juce::Colour::fromHSV (0.666f, 1.0f, 0.5f, 1.0f) },
};

/** Whether the editor and its look both hold the row's hub, face and body colours. */
inline ::testing::AssertionResult showsScheme (const juce::Component& editor, const zt01LAF& look,
                                               const SchemeRow& row)
{
    for (const auto& [id, colour] :
         { std::pair { zt01LAF::hubColourId, row.hub }, std::pair { zt01LAF::faceColourId, row.face },
           std::pair { zt01LAF::bodyColourId, row.body } })
    {
        if (auto result = near (look.findColour (id), colour); !result)
            return result << " (look, id " << id << ", color " << row.color << ")";
        if (editor.findColour (id) != look.findColour (id))
            return ::testing::AssertionFailure() << "editor and look differ at id " << id;
    }
    return ::testing::AssertionSuccess();
}

/** Whether the look's level members hold the engine's four peak meters. */
template <typename Engine>
::testing::AssertionResult showsMeters (const zt01LAF& look, const Engine& engine)
{
    if (look.inLevelLeft == engine.inPeakLeft() && look.inLevelRight == engine.inPeakRight() &&
        look.outLevelLeft == engine.outPeakLeft() && look.outLevelRight == engine.outPeakRight())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "levels " << look.inLevelLeft << " " << look.inLevelRight << " "
                                         << look.outLevelLeft << " " << look.outLevelRight;
}
} // namespace zt::test
