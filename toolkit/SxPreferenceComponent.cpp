/*
 * Builds the preferences panel from the stored settings and writes each change back as it happens.
 * The constructor reads the values, using each key's default when there is no settings file, and
 * registers the panel with its controls. Checkboxes and the colour row arrive in controlChanged,
 * which tells them apart by pointer, stores the new value, then saves and repaints the main
 * component. The two push buttons arrive in buttonClicked and are told apart by name. The colour
 * row works directly on backgroundColour, through a pointer to it.
 */
#include "toolkit/SxPreferenceComponent.h"

#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxLabelColorPicker.h"
#include "toolkit/SxThreeImageButton.h"
#include "toolkit/SxToolkitHost.h"

namespace
{
const juce::Colour textColour (250, 250, 250);

// Null when there is no host or the host has no settings file; callers then work with defaults and
// store nothing.
juce::PropertiesFile* settingsFile()
{
    auto* host = SxToolkitHost::getInstance();
    return host != nullptr ? host->getAppSettingsFile() : nullptr;
}

/** A colour component read without a range check would spill into the next byte of the packed
    colour: out-of-range values are clamped. */
int readChannel (const juce::PropertySet* settings, const SxIntSettingsKey& key)
{
    // A stored 300 becomes 255 and a stored -5 becomes 0, so the casts to uint8 in the constructor
    // cannot wrap.
    return juce::jlimit (0, 255, settings != nullptr ? key.read (*settings) : key.defaultValue);
}

SxColorComponent* makeColourArea (juce::uint32 packed, const juce::String& bounds)
{
    auto* area = new SxColorComponent();
    area->setColorValue (packed);
    area->setBounds (bounds);
    return area;
}
} // namespace

SxPreferenceComponent::SxPreferenceComponent() : SxComponent (juce::String())
{
    namespace keys = SxSettingsKeys;
    auto* settings = settingsFile();

    // The grey-65 face leaves a 4-pixel grey-45 border at the left, right and bottom.
    addAndMakeVisible (makeColourArea (0x2D2D2DFF, "0, 0, left + parent.width, top + parent.height"));
    // Added after the border area so that it is drawn on top of it. In a 450 x 235 panel the face
    // spans x from 4 to 446 and y from 0 to 231.
    addAndMakeVisible (makeColourArea (0x414141FF, "4, 0, left + parent.width - 8, top + parent.height - 4"));

    auto* heading = new juce::Label ("SxPreferenceComponentLabel", "Save Info:");
    heading->setFont (juce::Font (12.0f, juce::Font::plain));
    heading->setColour (juce::Label::textColourId, textColour);
    heading->setJustificationType (juce::Justification::left);
    heading->setSize (190, 23);
    addAndMakeVisible (heading);
    sx::setBounds (*heading, "5, 30, left + 190, top + 23");

    // One stored flag drives both location boxes: true checks "Use Image Location", false checks
    // "Last Saved Location".
    const bool useImageLocation =
        settings != nullptr ? keys::useImageLocation.read (*settings) : keys::useImageLocation.defaultValue;

    useImageLocationCheckbox = new SxCheckbox ("useImageLocationCheckbox", "Use Image Location", this);
    addAndMakeVisible (useImageLocationCheckbox);
    useImageLocationCheckbox->setBounds (25, 55, 180, 15);

    useSaveLocationCheckbox = new SxCheckbox ("useSaveLocationCheckbox", "Last Saved Location", this);
    addAndMakeVisible (useSaveLocationCheckbox);
    useSaveLocationCheckbox->setBounds (25, 73, 180, 15);

    (useImageLocation ? useImageLocationCheckbox : useSaveLocationCheckbox)->setChecked (true);

    showTooltipsCheckbox = new SxCheckbox ("showTooltips", "Show Tooltips", this);
    addAndMakeVisible (showTooltipsCheckbox);
    showTooltipsCheckbox->setBounds (25, 100, 180, 15);
    showTooltipsCheckbox->setChecked (settings != nullptr ? keys::showToolTips.read (*settings)
                                                          : keys::showToolTips.defaultValue);

    // Must be filled before updateFromModel runs on the colour row below. With the packing given
    // in the header, opaque red (255, 0, 0, 255) becomes 0x0000FFFF.
    backgroundColour = sx::packColour (juce::Colour ((juce::uint8) readChannel (settings, keys::backgroundColorRed),
                                                     (juce::uint8) readChannel (settings, keys::backgroundColorGreen),
                                                     (juce::uint8) readChannel (settings, keys::backgroundColorBlue),
                                                     (juce::uint8) readChannel (settings, keys::backgroundColorAlpha)));

    // The row gets the address of backgroundColour, so that member must stay in place for as long
    // as the row uses it.
    colourRow = new SxLabelColorPicker ("backgroundColorChip", "Background Color", &backgroundColour, false, false);
    colourRow->picker->setAllowAlpha (true);
    addAndMakeVisible (colourRow);
    // The row's own expression would stretch it over the panel's width.
    colourRow->setPositioner (nullptr);
    // Both the positioner and the stored expression go before the fixed bounds are set, so that
    // the row is left with plain coordinates.
    colourRow->getProperties().remove ("boundsExpression");
    colourRow->setBounds (170, 52, 120, 35);
    // In a row this narrow the caption's usual 190-pixel box would start outside the row and lose its
    // first letter: it gets the row's width left of the swatch instead, squeezed a little if need be.
    colourRow->captionLabel->setBorderSize ({ 1, 0, 1, 0 });
    colourRow->captionLabel->setMinimumHorizontalScale (0.85f);
    // In the 120-pixel row this gives a caption 120 - 23 - 1 - 5 = 91 pixels wide.
    sx::setBounds (*colourRow->captionLabel, "0, 0, parent.width - 23 - 1 - 5, top + 23");
    colourRow->changeCallback = this;
    colourRow->updateFromModel();

    // buttonClicked compares against this button name, so the two must change together.
    rebuildButton = sx::createAlertButton ("rebuildButton", "preferences.rebuild.dark", "preferences.rebuild.pressed",
                                           "rebuildLabel", "Rebuild Default Presets", this);
    rebuildButton->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    addAndMakeVisible (rebuildButton);
    // The expression centres the button, and its current size is written in as fixed numbers; a
    // later change of size would need a new expression.
    sx::setBounds (*rebuildButton, "(parent.width / 2) - (width / 2), parent.height - 72, left + " +
                                       juce::String (rebuildButton->getWidth()) + ", top + " +
                                       juce::String (rebuildButton->getHeight()));

    doneButton = new SxThreeImageButton ("savePreferenceDoneButton", "Done", 0);
    doneButton->addListener (this);
    addAndMakeVisible (doneButton);
    // In a 450 x 235 panel the left edge is 225 - 46 = 179 and the top is 202; the button ends at
    // 225, clear of the border that starts at 231.
    sx::setBounds (*doneButton, "(parent.width / 2) - (width / 2), parent.height - 33, left + 92, top + 23");
}

SxPreferenceComponent::~SxPreferenceComponent()
{
    // A framework button does not delete its children: the rebuild caption goes here.
    rebuildButton->deleteAllChildren();
}

void SxPreferenceComponent::buttonClicked (juce::Button* button)
{
    auto* host = SxToolkitHost::getInstance();
    if (host == nullptr || button == nullptr)
        return;

    // The panel may not exist after this call, so no member may be used behind it; the else keeps
    // the second test from running.
    if (button->getName() == "savePreferenceDoneButton")
        host->controlChanged (button); // may delete this panel
    else if (button->getName() == "rebuildButton")
        host->rebuildDefaultPresets();
}

// The host and the settings file are checked separately: without a file a change still takes
// effect through the host but is not stored.
void SxPreferenceComponent::controlChanged (juce::Component* sender)
{
    namespace keys = SxSettingsKeys;
    auto* host = SxToolkitHost::getInstance();
    auto* settings = settingsFile();

    if (sender == nullptr)
        return;

    if (sender == showTooltipsCheckbox)
    {
        // The box already holds its new state here. After the write the value is read back, so the
        // tooltip window follows what the settings actually contain.
        bool show = showTooltipsCheckbox->isChecked();
        if (settings != nullptr)
        {
            keys::showToolTips.write (*settings, show);
            show = keys::showToolTips.read (*settings);
        }

        if (host != nullptr)
            show ? host->createTooltipWindow() : host->removeTooltipWindow();
    }
    else if (sender == useImageLocationCheckbox || sender == useSaveLocationCheckbox)
    {
        // The choice comes from which box was clicked, not from its state. Clicking a checked
        // "Last Saved Location" has just unchecked it; the flag becomes false, the box is checked
        // again, the other is cleared and false is stored.
        const bool useImageLocation = sender == useImageLocationCheckbox;

        // The pair acts as radio buttons: the box the user clicked stays checked, even when it
        // already was (the box toggles itself on every click).
        (useImageLocation ? useImageLocationCheckbox : useSaveLocationCheckbox)->setChecked (true);
        (useImageLocation ? useSaveLocationCheckbox : useImageLocationCheckbox)->setChecked (false);

        if (host != nullptr)
            host->setUseImageLocation (useImageLocation);
        if (settings != nullptr)
            keys::useImageLocation.write (*settings, useImageLocation);
    }
    else if (sender == colourRow)
    {
        // The row has changed backgroundColour through its pointer, so the value is taken from the
        // member and not from the sender. Each channel is stored as its own number from 0 to 255,
        // the range readChannel expects.
        const auto colour = sx::unpackColour (backgroundColour);
        if (settings != nullptr)
        {
            keys::backgroundColorRed.write (*settings, colour.getRed());
            keys::backgroundColorBlue.write (*settings, colour.getBlue());
            keys::backgroundColorGreen.write (*settings, colour.getGreen());
            keys::backgroundColorAlpha.write (*settings, colour.getAlpha());
        }
    }

    if (settings != nullptr)
        saveSettings (*settings);

    if (host != nullptr)
        if (auto* main = host->getMainComponent())
            main->repaint();
}

void SxPreferenceComponent::saveSettings (juce::PropertiesFile& settings)
{
    // saveIfNeeded also returns true when nothing has changed, so a click that leaves the settings
    // as they were does not count as a failure.
    if (settings.saveIfNeeded() || saveFailureReported)
        return;

    // Set before the host is called, so that another change handled during the report cannot raise
    // a second one.
    saveFailureReported = true;
    if (auto* host = SxToolkitHost::getInstance())
        host->showSettingsSaveFailure (settings.getFile());
}
