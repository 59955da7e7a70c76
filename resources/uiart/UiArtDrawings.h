#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Drawing routines of the embedded images, one per role, and the helpers they share. Each draws into
    a cleared ARGB image of the manifest's size. */
namespace UiArtDrawings
{
using DrawFunction = void (*) (juce::Graphics&, int width, int height);

struct Drawing
{
    const char* role;
    DrawFunction draw;
    /** Seeded noise added after drawing, in levels (0 for none). */
    int noiseLevels;
    /** Noise that repeats along x, for images that are stretched sideways. */
    bool rowNoiseOnly;
};

/** Every drawing, in manifest order. */
const Drawing* getDrawings (int& count);

/** The drawings of the buttons, checkbox, segmented controls and tabs (UiArtControlDrawings.cpp). */
std::vector<Drawing> getControlDrawings();

/** The application icon, the alert buttons and the slider knob (UiArtAlertDrawings.cpp). */
std::vector<Drawing> getAlertDrawings();

/** The pop-over list's row highlight and separator, the image well's placeholder and close badge
    (UiArtPopoverDrawings.cpp). */
std::vector<Drawing> getPopoverDrawings();

/** The canvas's placeholder and the eight drop-shadow pieces (UiArtCanvasDrawings.cpp). */
std::vector<Drawing> getCanvasDrawings();
/** The layers panel's rows, discs, padlock, title-bar buttons and picker (UiArtLayerDrawings.cpp). */
std::vector<Drawing> getLayerDrawings();

/** The crop panel's Apply button and its four corner handles (UiArtCropDrawings.cpp). */
std::vector<Drawing> getCropDrawings();

/** The canvas tools' buttons, three states each (UiArtToolDrawings.cpp). */
std::vector<Drawing> getToolDrawings();

/** The tool strip's separator and the preferences panel's rebuild bars (UiArtToolStripDrawings.cpp). */
std::vector<Drawing> getToolStripDrawings();

/** The placement tool's delete, edit and duplicate badges (UiArtBadgeDrawings.cpp). */
std::vector<Drawing> getBadgeDrawings();

/** The light tool's bulbs, plain and selected, and the alternative pair (UiArtLightDrawings.cpp). */
std::vector<Drawing> getLightDrawings();

/** The main window's top-bar icons, shadow, arrows, splitter, dice button and the text tools' named
    pictures (UiArtWindowDrawings.cpp). */
std::vector<Drawing> getWindowDrawings();

/** The image picker's placeholder, frames, shadow, badge, "Close" pair, top strip and the framed
    inline pieces (UiArtImageListDrawings.cpp). */
std::vector<Drawing> getImageListDrawings();

/** The source-image wizard's tool button, plain and pressed (UiArtSourceWizardDrawings.cpp). */
std::vector<Drawing> getSourceWizardDrawings();
/** The tile selection panel's button strip, divider and three icons (UiArtTilePanelDrawings.cpp). */
std::vector<Drawing> getTilePanelDrawings();
/** The information window's page arrows and page dots (UiArtInfoWizardDrawings.cpp). */
std::vector<Drawing> getInfoWizardDrawings();
/** The tile wizard's title strip, reset and grid icons and divider (UiArtTileWizardDrawings.cpp). */
std::vector<Drawing> getTileWizardDrawings();
/** The puzzle wizard's separator, custom-shape and invert icons (UiArtPuzzleWizardDrawings.cpp). */
std::vector<Drawing> getPuzzleWizardDrawings();
/** The preset bar's tab bars, style and category segments, arrows and buttons (UiArtPresetBarDrawings.cpp). */
std::vector<Drawing> getPresetBarDrawings();

/** The preset list's thumbnail shadow, delete icon, hearts and layer badge (UiArtPresetListDrawings.cpp). */
std::vector<Drawing> getPresetListDrawings();

/** The pinned bold DejaVu face at that height (the framework's bold face when it is missing). */
juce::Font placeholderFont (float height);

/** Adds noise of +-levels to the colour (not the alpha) of every painted pixel, seeded by seed. */
void addNoise (juce::Image& image, juce::uint32 seed, int levels, bool rowNoiseOnly);

//==============================================================================
void panelTitleLeft (juce::Graphics&, int w, int h);
void panelTitleMiddle (juce::Graphics&, int w, int h);
void panelTitleRight (juce::Graphics&, int w, int h);
void panelBodyLeft (juce::Graphics&, int w, int h);
void panelBodyMiddle (juce::Graphics&, int w, int h);
void panelBodyRight (juce::Graphics&, int w, int h);
void panelBottomLeft (juce::Graphics&, int w, int h);
void panelBottomMiddle (juce::Graphics&, int w, int h);
void panelBottomRight (juce::Graphics&, int w, int h);
void panelInsetTop (juce::Graphics&, int w, int h);
void panelInsetCentre (juce::Graphics&, int w, int h);

void activityBackground (juce::Graphics&, int w, int h);
void activitySpinner (juce::Graphics&, int w, int h);
void activityFinished (juce::Graphics&, int w, int h);
} // namespace UiArtDrawings
