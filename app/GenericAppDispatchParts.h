#pragma once

#include "app/GenericAppComponent.h"
#include "app/SxGlobalRandomizeHintGlow.h"
#include "canvas/CropController.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "toolkit/SxCallOutBox.h"

#include <array>
#include <memory>

/** What the controller's dispatch owns: the open crop (its unedited source, the panel and the call-out
    around it), the preferences sheet while it is shown, the About box and the three hint glows. */
struct GenericAppComponent::DispatchParts
{
    ~DispatchParts();

    SxImageRef<SxImageRgbaBytes> cropSource;
    /** Deleted after the call-out, which only shows it. */
    std::unique_ptr<CropController> cropPanel;
    std::unique_ptr<SxCallOutBox> cropCallOut;
    /** The panel pointer the apply button is recognised by; cleared once a crop is applied. */
    CropController* activeCropPanel = nullptr;

    /** Owned while shown; handed to pendingPreferencesPanel (timer 601 deletes it) when it slides out. */
    std::unique_ptr<juce::Component> preferencesPanel;

    /** The About box deletes itself on the first release outside it. */
    juce::Component::SafePointer<juce::Component> aboutBox;

    std::array<std::unique_ptr<SxGlobalRandomizeHintGlow>, 3> glows;
};
