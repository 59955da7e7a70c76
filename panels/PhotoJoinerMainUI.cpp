/*
 * Shows a single button in a tab and reports its click to ownerCallback, which decides what to
 * open; without an owner the click is dropped.
 */
#include "panels/PhotoJoinerMainUI.h"

#include "panels/LayerPanelParts.h"
#include "toolkit/SxRoundRectangleButton.h"

PhotoJoinerMainUI::PhotoJoinerMainUI()
{
    mainTab = new LayerPanelParts::PanelTab();
    addAndMakeVisible (mainTab);

    autoGenerateButton = new SxRoundRectangleButton ("autoGenerateButton", "Auto Generate", {}, 3, 0xd4c34fffu,
                                                     0x818181ffu, 0xd6c54effu, 0x313131ffu);
    mainTab->addAndMakeVisible (autoGenerateButton);
    autoGenerateButton->setTooltip ("Go into the Auto Generate wizard. Anything you do in here will override existing "
                                    "settings and pieces.");
    autoGenerateButton->addListener (this);

    // Last, because it triggers resized(), which needs the tab and looks the button up by name.
    setSize (256, 58);
}

PhotoJoinerMainUI::~PhotoJoinerMainUI()
{
    // Must precede the deletion, which takes the button along with the tab.
    autoGenerateButton->removeListener (this);
    deleteAllChildren();
    mainTab = nullptr;
    autoGenerateButton = nullptr;
}

void PhotoJoinerMainUI::resized()
{
    mainTab->setBounds (0, 0, 235, getHeight());
    LayerPanelParts::place (*mainTab, { { "autoGenerateButton", "32, 18, left + 176, top + 24" } });
}

// The button is recognised by its component name, so renaming it means changing the constructor,
// resized() and this test together.
void PhotoJoinerMainUI::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getName() == "autoGenerateButton" && ownerCallback != nullptr)
        ownerCallback->controlChanged (button);
}

void PhotoJoinerMainUI::updateFromModel() { LayerPanelParts::refreshDescendants (*this); }
