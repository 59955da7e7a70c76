/*
 * Draws horizontal and vertical sliders in layers (background, track, then knob) and builds the
 * label for their text boxes. All sliders that ask for the shared look get one object, held in a
 * file-level pointer that the destructor clears. The drawing keeps no state of its own: position,
 * colours and enabled state come from the arguments on each call.
 */
#include "toolkit/SxSliderLookAndFeel.h"

#include "toolkit/SxSliderLabelComp.h"
#include "toolkit/SxUiImages.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// Filled on the first request and cleared by the destructor, so it does not keep pointing at a
// deleted look.
SxSliderLookAndFeel* sharedSliderLook = nullptr;

bool isLinear (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical;
}

bool isBar (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// A gradient between two equal colours, as the track is drawn.
void setFlatGradient (juce::Graphics& g, juce::Colour colour, float x1, float y1, float x2, float y2)
{
    g.setGradientFill (juce::ColourGradient (colour, x1, y1, colour, x2, y2, false));
}
} // namespace

SxSliderLookAndFeel* getSharedSliderLookAndFeel()
{
    if (sharedSliderLook == nullptr)
        sharedSliderLook = new SxSliderLookAndFeel();

    return sharedSliderLook;
}

SxSliderLookAndFeel::SxSliderLookAndFeel()
{
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
}

SxSliderLookAndFeel::~SxSliderLookAndFeel()
{
    if (sharedSliderLook == this)
        sharedSliderLook = nullptr;
}

void SxSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    // Bars and the remaining styles get the background fill and nothing more.
    if (! isLinear (style))
        return;

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SxSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float, float, juce::Slider::SliderStyle,
                                                      juce::Slider& slider)
{
    // The base look's radius is at most 7 plus 2, so a slider 20 high and wide enough gives 9 - 2
    // = 7. Half of this is how far the track reaches past the slider's ends.
    const float r = (float) (getSliderThumbRadius (slider) - 2);
    const bool enabled = slider.isEnabled();
    const auto track = slider.findColour (juce::Slider::trackColourId);
    // The overlay colours are opaque, so they fully replace the slider's own track colour.
    const auto filled = track.overlaidWith (enabled ? juce::Colour (79, 195, 212) : juce::Colour (28, 112, 131));
    const auto rest = track.overlaidWith (enabled ? juce::Colour (168, 173, 176) : juce::Colour (115, 120, 122));

    if (slider.isHorizontal())
    {
        // Puts the 2-pixel line directly above the middle: with y 0 and height 20 it covers 8 to
        // 10.
        const float t = (float) y + (float) height * 0.5f - 2.0f;
        setFlatGradient (g, filled, 0.0f, t, 0.0f, t + 1.0f);
        // The filled colour is laid along the whole track first, and the grey then covers the part
        // beyond the knob, so the order matters. With x 10, width 180 and r 7 it runs from 6.5 to
        // 193.5.
        g.fillRoundedRectangle ((float) x - r / 2.0f, t, (float) width + r, 2.0f, 1.0f);

        setFlatGradient (g, rest, 0.0f, t, 0.0f, t + 1.0f);
        // The sum always ends at x + width + r. With the figures above and the knob at 100, grey
        // starts at 103.5, is 93.5 wide and ends at 197, past the filled line's end at 193.5.
        g.fillRoundedRectangle (sliderPos + r / 2.0f, t, (float) width + r / 2.0f - (sliderPos - (float) x), 2.0f,
                                1.0f);
    }
    else
    {
        // Centres a bar r wide: with x 0, width 20 and r 7 it spans 6.5 to 13.5.
        const float l = (float) x + (float) width * 0.5f - r / 2.0f;
        setFlatGradient (g, filled, l, 0.0f, l + r, 0.0f);
        g.fillRoundedRectangle (l, (float) y - r / 2.0f, r, (float) height + r, 2.0f);
    }
}

void SxSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float, float, juce::Slider::SliderStyle style,
                                                 juce::Slider& slider)
{
    juce::Point<float> centre;

    // sliderPos is an x coordinate for a horizontal slider and a y coordinate for a vertical one;
    // the other coordinate is the middle of the area.
    if (style == juce::Slider::LinearHorizontal)
        centre = { sliderPos, (float) y + (float) height * 0.5f };
    else if (style == juce::Slider::LinearVertical)
        centre = { (float) x + (float) width * 0.5f, sliderPos };
    else
        return;

    const auto knob = SxUiImages::get ("slider.knob");
    // The image is drawn at half its pixel size, and h is half of the drawn height. A 40-pixel
    // image is drawn 20 high, so h is 10 and a centre at 100 starts it at 90. The same h serves
    // both axes, which relies on a square image.
    const float h = (float) (knob.getHeight() / 2) * 0.5f;

    // drawImage uses the current opacity, so this must be set first to fade the knob of a disabled
    // slider.
    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (knob, (int) (centre.x - h), (int) (centre.y - h), knob.getWidth() / 2, knob.getHeight() / 2, 0, 0,
                 knob.getWidth(), knob.getHeight());
}

// The slider takes ownership of the returned label. Colours are copied here, so a later colour
// change on the slider does not reach an existing label by itself.
juce::Label* SxSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SxSliderLabelComp();
    const auto style = slider.getSliderStyle();

    label->setFont (juce::Font (11.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // In the bar styles the text lies over the bar itself, so the label stays transparent there.
    label->setColour (juce::Label::backgroundColourId,
                      isBar (style) ? juce::Colours::transparentBlack
                                    : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // The TextEditor colours apply while the value is being typed. In a bar style the editor's
    // background gets an alpha of 0.7, so the bar still shows faintly behind it.
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (
        juce::TextEditor::backgroundColourId,
        slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar (style) ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return label;
}

// The sum of the BubbleComponent placement flags above, below, left and right (1 + 2 + 4 + 8), so
// the value bubble may appear on any side.
int SxSliderLookAndFeel::getSliderPopupPlacement (juce::Slider&) { return 15; }
