#pragma once

#include "presets/PresetDeletion.h"
#include "presets/PresetImageListCallback.h"
#include "presets/PresetRenderedCacheImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PresetImageListButton;
class SxImageRgbaBytes;
class SxScroller;
class WhiteTurquoiseThickBorderComponent;

/** The row height of the expanded grid for a tile size: 79 below 93, else the size - 13. */
int presetGridRowHeight (int tileSize);

//==============================================================================
/**
    The presets of the current folders as square thumbnails with captions in a kinetic scroller: one
    horizontal strip, or, expanded by its owner, a vertically scrolling grid. Favourites come first.

    A click chooses a preset. A long press (with a photo open), or the bar's delete button through
    toggleDeleteMode, puts the list in delete mode: each thumbnail shows a delete icon and, after a long
    press, a heart that makes the preset a favourite ("presetFavString" of the application settings).
    Resting the pointer on a thumbnail shows a larger copy in a call-out.

    The list sees the presses on every child (it listens to the scroller and all nested children), so
    a long press or a drag anywhere over the thumbnails counts. Message thread only.
*/
class PresetImageList : public juce::Component,
                        public juce::Button::Listener,
                        public juce::MultiTimer,
                        private PresetDeletionListener
{
public:
    enum TimerIds
    {
        longPressTimer = 100,
        favouritesReorderTimer = 200
    };

    static constexpr int longPressMs = 1000;
    static constexpr int dragThreshold = 8;
    static constexpr int fadeMs = 300;
    static constexpr int reorderDelayMs = 350;

    /** Reads the favourites. The preset bar makes its list with column mode off. */
    PresetImageList (const juce::String& folderName, bool columnMode);
    ~PresetImageList() override;

    //==============================================================================
    /** The preset files of a folder (not recursive): "*.pre*" in the effect presets folder. */
    virtual juce::StringArray findPresetFiles (const juce::String& subFolder);
    /** The legacy ".jpg" thumbnails beside the effect presets. */
    virtual juce::StringArray findThumbnailFiles (const juce::String& subFolder);
    /** "*.pre" in the layer presets folder. */
    virtual juce::StringArray findLayerPresetFiles (const juce::String& subFolder);
    virtual juce::StringArray findLayerThumbnailFiles (const juce::String& subFolder);
    /** The effect presets and, when the controller works with layers, the layer presets, sorted. */
    virtual juce::StringArray getSortedPresetFiles();
    /** Keeps a rendered preview of the preset at path (replacing one of the same key) and shows it. */
    virtual void setRenderedPreview (const juce::String& path, SxImageRgbaBytes* image);
    virtual void toggleDeleteMode();
    /** Recreates every child from the folders; the scroll position goes back to the start. */
    virtual void rebuild();
    virtual void createPresetButton (int index, int x, int y);
    void buttonClicked (juce::Button* button) override;
    /** Folders end in "/". */
    virtual juce::String getEffectPresetsFolder (const juce::String& subFolder);
    virtual juce::String getLayerPresetsFolder (const juce::String& subFolder);
    void timerCallback (int timerID) override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** A release outside the list while it is the modal panel: leaves delete mode. */
    void modalClickOutside() override;

    //==============================================================================
    /** Leaves delete mode, forgets every rendered preview and the selection (a new photo). */
    void clearRenderedPreviews();
    /** Writes the favourites to "presetFavString" and saves the settings file. */
    void saveFavourites();
    /** Moves the selection frame to the chosen preset and scrolls it to the middle of the view. */
    void revealSelectedPreset();
    /** True while the delete icons show. */
    bool isDeleteModeActive() const;

    //==============================================================================
    /** The natural, case-blind order of the lists: by file name, digit runs by value. */
    static void sortByFileName (juce::StringArray& paths);
    /** The favourites read from a "presetFavString" value. */
    static juce::StringArray parseFavourites (const juce::String& stored);

    //==============================================================================
    juce::String folderName;
    PresetImageListCallback* callback = nullptr;
    int columnCount = 1;
    int expandedTileSize = 128;
    bool expanded = false;
    /** The bar's delete button: delete icons without hearts. */
    bool deleteOnlyMode = false;

    SxScroller* getScroller() const noexcept { return scroller.get(); }
    juce::Component* getContent() const noexcept { return content; }
    WhiteTurquoiseThickBorderComponent* getSelectionFrame() const noexcept { return selectionFrame; }
    const std::vector<PresetImageListButton*>& getThumbnailButtons() const noexcept { return buttons; }
    const juce::Array<juce::ImageButton*>& getDeleteButtons() const noexcept { return deleteButtons; }
    const juce::Array<juce::ImageButton*>& getFavouriteButtons() const noexcept { return favouriteButtons; }
    const juce::Array<juce::ImageComponent*>& getLayerBadges() const noexcept { return layerBadges; }
    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    const juce::StringArray& getPresetFiles() const noexcept { return presetFiles; }
    const juce::StringArray& getThumbnailFiles() const noexcept { return thumbnailFiles; }
    const juce::String& getSelectedPresetPath() const noexcept { return selectedPresetPath; }
    const std::vector<std::unique_ptr<PresetRenderedCacheImage>>& getRenderedPreviews() const noexcept
    {
        return renderedPreviews;
    }
    /** The preview rendered of the preset at path goes (the preset was saved again). */
    void dropRenderedPreview (const juce::String& path) { forgetRenderedPreview (path); }
    float getThumbnailSize() const noexcept { return thumbnailSize; }
    int getCaptionHeight() const noexcept { return captionHeight; }
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }
    bool isClickSuppressed() const noexcept { return clickSuppressed; }
    bool isPressArmed() const noexcept { return pressArmed; }

    /** The preset file of a button named with its index; empty when the name is out of range. */
    juce::String getPathOfButton (const juce::Component& button) const;

    /** The picture a thumbnail shows: a rendered preview, else the legacy ".jpg" of the same base name
        in the preset's folder, else the thumbnail stored in a "VER3" file; else the null image. */
    juce::Image loadThumbnail (const juce::String& presetPath) const;

protected:
    /** The regular files of a folder (not recursive, hidden ones left out) whose names match the
        wildcard in any letter case; none when the folder does not exist. */
    static juce::StringArray listFiles (const juce::String& folder, const juce::String& wildcard);

    /** The controller's answers, false without a controller. */
    static bool worksWithLayers();
    static bool isWorkingImageOpen();
    static bool canvasShowsImage();

    juce::StringArray presetFiles, thumbnailFiles, layerPresetFiles, layerThumbnailFiles;

private:
    // PresetDeletionListener
    void forgetFavourites (const juce::String& baseName) override;
    void forgetRenderedPreview (const juce::String& path) override;
    void presetDeleted (const juce::String& path) override;

    void deletePreset (const juce::String& path);
    void rebuildAfterDeletion();
    void toggleFavourite (juce::ImageButton& heart, const juce::String& path);
    void chooseThumbnail (juce::Button& button, const juce::String& path);
    void endModalState();
    void fade (juce::Component* component, float alpha);
    void centreStrip();
    bool isFavourite (const juce::String& path) const;

    juce::ComponentAnimator animator;
    std::unique_ptr<SxScroller> scroller;
    // Owned by the scroller.
    juce::Component* content = nullptr;
    // Owned by the content.
    WhiteTurquoiseThickBorderComponent* selectionFrame = nullptr;

    bool clickSuppressed = false, pressArmed = false, rebuildingInDeleteMode = false, columnMode = false,
         favouritesChanged = false, swallowNextMouseUp = false;
    // Whether delete mode is on, kept apart from the icons' alpha, which is between 0 and 1 while they fade.
    bool deleteModeOn = false;
    bool isModalPanel = false;
    bool favouritesLostEntry = false;

    juce::String selectedPresetPath;
    std::vector<PresetImageListButton*> buttons;
    juce::Array<juce::ImageButton*> deleteButtons, favouriteButtons;
    juce::Array<juce::ImageComponent*> layerBadges;
    std::vector<std::unique_ptr<PresetRenderedCacheImage>> renderedPreviews;
    juce::StringArray favourites;

    float thumbnailSize = 100.0f;
    int captionHeight = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageList)
};
