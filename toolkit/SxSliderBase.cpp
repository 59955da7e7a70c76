/*
 * Couples a slider with values stored elsewhere: valueChanged writes them, and
 * updateFromValuePointer reads them silently, so a refresh does not come back as a write. Text
 * conversion scales by 100 in both directions when the range is narrow.
 */
#include "toolkit/SxSliderBase.h"

#include "toolkit/SxSliderLookAndFeel.h"

#include <cmath>

SxSliderBase::SxSliderBase (const juce::String& name) : juce::Slider (name), sharedLook (getSharedSliderLookAndFeel())
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setLookAndFeel (sharedLook);
    setScrollWheelEnabled (false);
}

SxSliderBase::~SxSliderBase() { setLookAndFeel (nullptr); }

void SxSliderBase::updateFromValuePointer()
{
    if (valuePointer != nullptr)
        setValue (std::isfinite (*valuePointer) ? (double) *valuePointer : getMinimum(), juce::dontSendNotification);

    // Runs after the float, so when both pointers are set the slider ends up showing the byte.
    if (byteValuePointer != nullptr)
        setValue ((double) *byteValuePointer, juce::dontSendNotification);
}

void SxSliderBase::valueChanged()
{
    const double value = getValue();

    if (valuePointer != nullptr)
        *valuePointer = (float) value;

    // Converting an out-of-range float to a byte is undefined: clamp before cutting toward zero.
    if (byteValuePointer != nullptr)
        *byteValuePointer = (juce::uint8) (int) juce::jlimit (0.0, 255.0, value);

    juce::Slider::valueChanged();
}

// A range of 0 to 1 spans 1, so 0.25 shows as 25; a range of 0 to 255 shows its values unscaled.
bool SxSliderBase::isPercentDisplay() const { return getMaximum() - getMinimum() < 3.0; }

juce::String SxSliderBase::getTextFromValue (double value)
{
    // Halves go to even here, unlike the number field, which rounds them away from zero.
    const int n = juce::roundToInt (isPercentDisplay() ? value * 100.0 : value);
    return juce::String (n) + getTextValueSuffix();
}

double SxSliderBase::getValueFromText (const juce::String& text)
{
    // Undoes getTextFromValue, so a typed 25 becomes 0.25 in a percent range. Both methods must
    // use the same range test.
    const double value = juce::Slider::getValueFromText (text);
    return isPercentDisplay() ? value / 100.0 : value;
}

void SxSliderBase::setSliderEnabled (bool shouldBeEnabled)
{
    setLookAndFeel (sharedLook);
    setEnabled (shouldBeEnabled);
}
