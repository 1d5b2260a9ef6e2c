#include "tamblor/TamblorAudioEditor.h"

#include "lookandfeel/PanelColours.h"
#include "tamblor/Identity.h"

namespace tamblor
{
namespace
{
/** One slider of the panel: how it is built and which parameter it writes. */
struct SliderRow
{
    const char* name;
    juce::Slider::SliderStyle style;
    double min, max, step;
    double skew; // 1 for none
    juce::Rectangle<int> bounds;
    ParameterIndex parameter;
    bool notifiesHost;
};

constexpr auto kLinear = juce::Slider::LinearHorizontal;
constexpr auto kRotary = juce::Slider::RotaryHorizontalVerticalDrag;

// clang-format off
const std::array<SliderRow, 5> kSliderRows { {
    // name              style    min    max     step  skew  bounds                 parameter  notifies
    { "fliplength",      kLinear, 0.1,   10.0,   0.0,  0.3,  { 6, 48, 462, 18 },    kFlipTime, true },
    { "overlap",         kLinear, 0.0,   100.0,  0.0,  1.0,  { 6, 72, 462, 18 },    kOverlap,  true },
    { "color slider",    kRotary, 0.0,   1.0,    0.0,  1.0,  { 6, 96, 18, 18 },     kColor,    false },
    { "inlevelslider",   kRotary, -20.0, 20.0,   1.0,  1.0,  { 390, 6, 36, 36 },    kInGain,   true },
    { "outlevelslider",  kRotary, -20.0, 20.0,   1.0,  1.0,  { 432, 6, 36, 36 },    kOutGain,  true },
} };
// clang-format on

constexpr const char* kTempoLockName = "tempolock";
const juce::Rectangle<int> kTempoLockBounds { 30, 96, 84, 18 };

/** One filled shape of the title and credit bars. */
struct ShapeRow
{
    bool ellipse;
    int colourId;
    juce::Rectangle<int> box;
};

constexpr auto kBody = zt01LAF::bodyColourId;
constexpr auto kFace = zt01LAF::faceColourId;
constexpr auto kHub = zt01LAF::hubColourId;
constexpr auto kAccentId = zt01LAF::accentColourId;

// clang-format off
const ShapeRow kTitleBar[] {
    { true, kBody, { 6, 6, 36, 36 } },     { true, kBody, { 234, 6, 36, 36 } },    { false, kBody, { 24, 6, 230, 36 } },
    { true, kFace, { 9, 9, 30, 30 } },     { true, kFace, { 237, 9, 30, 30 } },    { false, kFace, { 24, 9, 230, 30 } },
    { true, kBody, { 240, 12, 24, 24 } },  { false, kBody, { 24, 12, 230, 24 } },
    { true, kAccentId, { 12, 12, 24, 24 } }, { true, kAccentId, { 120, 12, 24, 24 } },
    { false, kAccentId, { 24, 12, 108, 24 } },
};

const ShapeRow kCreditBar[] {
    { true, kHub, { 180, 96, 18, 18 } },   { true, kHub, { 450, 96, 18, 18 } },   { false, kHub, { 189, 96, 270, 18 } },
    { true, kBody, { 183, 99, 12, 12 } },  { true, kBody, { 453, 99, 12, 12 } },  { false, kBody, { 189, 99, 270, 12 } },
};
// clang-format on

/** The year the credit line names. */
constexpr int kCreditYear = 2026;
} // namespace

TamblorAudioEditor::TamblorAudioEditor (TamblorAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , processor (processorToEdit)
{
    for (size_t i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliderRows[i];
        auto& slider = sliders[i];
        slider = std::make_unique<juce::Slider> (row.name);
        addAndMakeVisible (*slider);
        slider->setRange (row.min, row.max, row.step);
        slider->setSliderStyle (row.style);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        slider->addListener (this);
        if (row.skew != 1.0)
            slider->setSkewFactor (row.skew);
    }
    tempoLock = std::make_unique<juce::ToggleButton> (kTempoLockName);
    addAndMakeVisible (*tempoLock);
    tempoLock->addListener (this);

    setSize (kWidth, kHeight);
    setLookAndFeel (&lookAndFeel);
    zt::installPanelColours (*this, lookAndFeel, juce::Colour (kAccent));
    startTimer (kTickMilliseconds);
}

TamblorAudioEditor::~TamblorAudioEditor()
{
    stopTimer();
    for (auto& slider : sliders)
        slider.reset();
    tempoLock.reset();
    setLookAndFeel (nullptr);
}

void TamblorAudioEditor::resized()
{
    for (size_t i = 0; i < kNumSliders; ++i)
        sliders[i]->setBounds (kSliderRows[i].bounds);
    tempoLock->setBounds (kTempoLockBounds);
}

void TamblorAudioEditor::timerCallback()
{
    const auto& engine = processor.getEngine();
    lookAndFeel.inLevelLeft = engine.inPeakLeft();
    lookAndFeel.inLevelRight = engine.inPeakRight();
    lookAndFeel.outLevelLeft = engine.outPeakLeft();
    lookAndFeel.outLevelRight = engine.outPeakRight();

    for (size_t i = 0; i < kNumSliders; ++i)
    {
        const auto& row = kSliderRows[i];
        const auto stored = processor.getParameter (row.parameter);
        const auto shown = kParameters[static_cast<size_t> (row.parameter)].toScaled (stored);
        sliders[i]->setValue (static_cast<double> (shown), juce::dontSendNotification);

        if (row.parameter == kColor)
            zt::applyPanelColours (*this, lookAndFeel, zt::panelColoursFor (stored));
        else if (row.style == kRotary)
            sliders[i]->repaint(); // the level knobs' pies follow the meters even when the gain stands
    }

    tempoLock->setToggleState (processor.getParameter (kTempoLock) >= 0.5f, juce::dontSendNotification);
    tempoLock->repaint();
}

void TamblorAudioEditor::sliderValueChanged (juce::Slider* slider)
{
    for (size_t i = 0; i < kNumSliders; ++i)
    {
        if (sliders[i].get() != slider)
            continue;
        const auto& row = kSliderRows[i];
        const auto written = kParameters[static_cast<size_t> (row.parameter)].toNormalised (
            static_cast<float> (slider->getValue()));
        if (row.notifiesHost)
            processor.setParameterNotifyingHost (row.parameter, written);
        else
            processor.setParameter (row.parameter, written);
    }
}

void TamblorAudioEditor::buttonClicked (juce::Button* button)
{
    if (button == tempoLock.get())
        processor.setParameter (kTempoLock, button->getToggleState() ? 1.0f : 0.0f);
}

juce::String TamblorAudioEditor::creditText()
{
    return juce::String (kIdentity.displayName) + " " + kIdentity.version + "  " +
           juce::String::fromUTF8 ("\xc2\xa9") + " " + juce::String (kCreditYear) + " " +
           kIdentity.manufacturerName;
}

void TamblorAudioEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFFF0F8FF));
    g.fillAll (findColour (kFace));

    const auto fill = [this, &g] (const ShapeRow& shape)
    {
        g.setColour (findColour (shape.colourId));
        if (shape.ellipse)
            g.fillEllipse (shape.box.toFloat());
        else
            g.fillRect (shape.box);
    };
    for (const auto& shape : kTitleBar)
        fill (shape);

    const juce::String family = juce::String (kIdentity.manufacturerName).toLowerCase();
    g.setFont (lookAndFeel.panelFont (30.0f));
    g.setColour (findColour (kFace));
    g.drawText (juce::translate (family + "   " + kIdentity.displayName), 22, 9, 386, 30,
                juce::Justification::centredLeft, true);
    g.setColour (findColour (zt01LAF::textColourId));
    g.drawText (juce::translate (family), 24, 10, 186, 30, juce::Justification::centredLeft, true);

    for (const auto& shape : kCreditBar)
        fill (shape);
    g.setFont (lookAndFeel.panelFont (16.0f));
    g.setColour (findColour (kFace));
    g.drawText (juce::translate (creditText()), 189, 99, 270, 12, juce::Justification::centred, true);
}
} // namespace tamblor
