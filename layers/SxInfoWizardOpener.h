#pragma once

#include <juce_graphics/juce_graphics.h>

/** What a layer asks the application's paged information window to show. */
struct SxInfoWizardRequest
{
    juce::String name;
    juce::Array<juce::Image> pages;
    /** Open even when the user turned this window off. */
    bool forceOpen = false;
    juce::String moreInfoUrl;
    int width = 0;
    int height = 0;
    bool showMoreInfoButton = false;
};

/** Opens the information window; the online-content subsystem installs the real one. Without one
    installed a request shows nothing. */
class SxInfoWizardOpener
{
public:
    virtual ~SxInfoWizardOpener() = default;
    virtual void openInfoWizard (const SxInfoWizardRequest& request) = 0;
};

/** Installs the opener (not owned; none removes it) and returns the one before. */
SxInfoWizardOpener* setSxInfoWizardOpener (SxInfoWizardOpener* opener);
SxInfoWizardOpener* getSxInfoWizardOpener();

/** Hands the request to the installed opener; false when none is installed. */
bool openSxInfoWizard (const SxInfoWizardRequest& request);
