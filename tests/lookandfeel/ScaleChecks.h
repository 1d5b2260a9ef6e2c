#pragma once

#include "lookandfeel/PanelScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace zt::test
{
/** How far a cell of a panel shrunk from 200 % may stray from the 100 % panel, per channel: in mean colour,
    and pixel by pixel on average, where edges and glyphs are smoothed (and placed) a little differently at
    the two resolutions. */
constexpr double kCellColourTolerance = 8.0;
constexpr double kCellPixelTolerance = 20.0;

/** The editor painted as a host window shows it: inside a parent the size of the editor's scaled bounds. */
inline juce::Image paintAsHostShows (juce::Component& editor)
{
    juce::Component window;
    window.addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    const auto area = window.getLocalArea (&editor, editor.getLocalBounds());
    window.setSize (area.getWidth(), area.getHeight());
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    window.removeChildComponent (&editor);
    return image;
}

/** An image at half its size, each pixel the mean of the two by two it stands for. */
inline juce::Image halved (const juce::Image& image)
{
    juce::Image half (juce::Image::ARGB, image.getWidth() / 2, image.getHeight() / 2, true);
    for (int y = 0; y < half.getHeight(); ++y)
        for (int x = 0; x < half.getWidth(); ++x)
        {
            int sums[4] {};
            for (const auto& [dx, dy] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
            {
                const auto c = image.getPixelAt (2 * x + dx, 2 * y + dy);
                sums[0] += c.getAlpha();
                sums[1] += c.getRed();
                sums[2] += c.getGreen();
                sums[3] += c.getBlue();
            }
            half.setPixelAt (x, y,
                             juce::Colour (static_cast<juce::uint8> ((sums[1] + 2) / 4),
                                           static_cast<juce::uint8> ((sums[2] + 2) / 4),
                                           static_cast<juce::uint8> ((sums[3] + 2) / 4),
                                           static_cast<juce::uint8> ((sums[0] + 2) / 4)));
        }
    return half;
}

/** The mean difference per colour channel (0 to 255) of two images over an area. */
inline double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    double total = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                     std::abs (p.getBlue() - q.getBlue());
        }
    return total / (3.0 * area.getWidth() * area.getHeight());
}

/** The mean colour of an image over an area, per channel (0 to 255). */
inline std::array<double, 3> meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    std::array<double, 3> sum {};
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum[0] += c.getRed();
            sum[1] += c.getGreen();
            sum[2] += c.getBlue();
        }
    for (auto& channel : sum)
        channel /= static_cast<double> (area.getWidth() * area.getHeight());
    return sum;
}

/** Whether two images of one size show the same thing cell by cell over a grid: in every cell the mean
    colours agree within `colourTolerance` per channel (the same shapes in the same colours, wherever a
    glyph's edge falls) and the pixels differ by at most `pixelTolerance` on average. A cell that does not
    names itself. */
inline ::testing::AssertionResult matchCellByCell (const juce::Image& a, const juce::Image& b, int columns,
                                                   int rows, double colourTolerance, double pixelTolerance)
{
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ: " << a.getWidth() << "x" << a.getHeight()
                                             << " and " << b.getWidth() << "x" << b.getHeight();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const juce::Rectangle<int> cell (a.getWidth() * column / columns, a.getHeight() * row / rows,
                                             a.getWidth() / columns, a.getHeight() / rows);
            const auto p = meanColour (a, cell);
            const auto q = meanColour (b, cell);
            for (size_t channel = 0; channel < 3; ++channel)
                if (std::abs (p[channel] - q[channel]) > colourTolerance)
                    return ::testing::AssertionFailure()
                           << "cell " << column << "," << row << " (" << cell.toString()
                           << ") differs in mean colour by " << std::abs (p[channel] - q[channel]);
            if (const auto difference = meanDifference (a, b, cell); difference > pixelTolerance)
                return ::testing::AssertionFailure()
                       << "cell " << column << "," << row << " (" << cell.toString()
                       << ") differs pixel by pixel by " << difference;
        }
    return ::testing::AssertionSuccess();
}

/** What a panel looks like at 100 % and at 200 % of its size, painted as a host shows it, with the same
    painting code at twice the resolution and the 100 % picture enlarged as a bitmap would be. */
struct TwoSizes
{
    juce::Image normal, twice, drawnAtTwice, enlarged;
};

inline TwoSizes paintAtTwoSizes (juce::Component& editor, zt::PanelScale& scale)
{
    TwoSizes sizes;
    scale.choose (100);
    sizes.normal = paintAsHostShows (editor);
    scale.choose (200);
    sizes.twice = paintAsHostShows (editor);
    sizes.drawnAtTwice = editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
    sizes.enlarged = sizes.normal.rescaled (2 * sizes.normal.getWidth(), 2 * sizes.normal.getHeight(),
                                            juce::Graphics::mediumResamplingQuality);
    scale.choose (100);
    return sizes;
}

/** The 200 % panel shrunk back matches the 100 % one cell by cell, and it is drawn, not enlarged: it is the
    painting code's own picture at twice the resolution, far from the 100 % bitmap enlarged. */
inline void expectCrispAtTwice (juce::Component& editor, zt::PanelScale& scale)
{
    const auto sizes = paintAtTwoSizes (editor, scale);
    ASSERT_EQ (sizes.twice.getWidth(), 2 * sizes.normal.getWidth());
    ASSERT_EQ (sizes.twice.getHeight(), 2 * sizes.normal.getHeight());
    EXPECT_TRUE (matchCellByCell (halved (sizes.twice), sizes.normal, 12, 8, kCellColourTolerance,
                                  kCellPixelTolerance));

    const auto all = sizes.twice.getBounds();
    const auto fromDrawing = meanDifference (sizes.twice, sizes.drawnAtTwice, all);
    const auto fromBitmap = meanDifference (sizes.twice, sizes.enlarged, all);
    EXPECT_LT (fromDrawing, 0.5);
    EXPECT_GT (fromBitmap, 4.0 * fromDrawing + 0.5) << "the 200 % panel looks like an enlarged bitmap";
}
} // namespace zt::test
