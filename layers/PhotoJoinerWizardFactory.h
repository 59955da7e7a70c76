#pragma once

struct AutoTileData;
class PhotoJoinerGenerateTilesDelegate;
class PhotoJoinerGenerateTilesWizard;
class SxSlideInComponentCallback;

/** Opens the collage's tile wizard. The panels and toolkit install the real one; without one the
    "autoGenerateButton" opens nothing. */
class PhotoJoinerWizardFactory
{
public:
    virtual ~PhotoJoinerWizardFactory() = default;

    /** A new wizard that edits settings in place and reports to the delegate, shown as the content of a
        new slide-in named "textSxSlideInComponent" (title "Auto Generate", button "Apply", flag 0) that
        reports its closing to slideInCallback and owns the wizard. Returns the wizard, or none. */
    virtual PhotoJoinerGenerateTilesWizard* openTileWizard (PhotoJoinerGenerateTilesDelegate& delegate,
                                                            AutoTileData& settings,
                                                            SxSlideInComponentCallback& slideInCallback) = 0;
};

/** Installs the factory (not owned; none removes it) and returns the one before. */
PhotoJoinerWizardFactory* setPhotoJoinerWizardFactory (PhotoJoinerWizardFactory* factory);
PhotoJoinerWizardFactory* getPhotoJoinerWizardFactory();
