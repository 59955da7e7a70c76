/*
 * Lists preset files as thumbnails in a strip, a column or a grid, and lets the user choose them,
 * delete them or mark them as favourites. rebuild() reads the folders, sorts the paths and creates
 * the buttons; each button's name is an index into presetFiles, so the array and the buttons must
 * change together. A long press toggles delete mode, in which the delete icons and hearts take
 * clicks. The list hears the same press both as a mouse listener and as a button listener, and
 * clickSuppressed, pressArmed and swallowNextMouseUp settle which of the two acts. Rebuilds that
 * follow a click are put off, because they delete the clicked button.
 */
#include "presets/PresetImageList.h"

#include "app/GenericAppComponent.h"
#include "app/SettingsContainer.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSettingsKeys.h"
#include "presets/PresetFolderLayout.h"
#include "presets/PresetImageListButton.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/WhiteTurquoiseThickBorderComponent.h"

#include <algorithm>
#include <set>
#include <string>

namespace
{
// Each heart carries its own on/off state under this key, so leaving delete mode can tell which
// hearts stay visible without looking up their presets.
const char* const favouriteProperty = "isFavourite";

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** Negative, zero or positive: the lists' natural order of two lower-cased names. */
int compareNatural (const std::u32string& a, const std::u32string& b)
{
    // The two positions move separately because digit runs of different length can stand for the
    // same number.
    size_t i = 0, j = 0;

    while (i < a.size() && j < b.size())
    {
        if (isDigit ((juce::juce_wchar) a[i]) && isDigit ((juce::juce_wchar) b[j]))
        {
            const auto startA = i, startB = j;
            // Both runs are read to their end before they are compared: for "a2" and "a10" they
            // are "2" and "10", and the shorter one makes "a2" come first.
            while (i < a.size() && isDigit ((juce::juce_wchar) a[i]))
                ++i;
            while (j < b.size() && isDigit ((juce::juce_wchar) b[j]))
                ++j;

            // By value: leading zeros go, then the longer run is the larger number.
            auto firstA = startA, firstB = startB;
            // Stops one short of the end, so "000" keeps a single "0" and the run is not left
            // empty.
            while (firstA + 1 < i && a[firstA] == U'0')
                ++firstA;
            while (firstB + 1 < j && b[firstB] == U'0')
                ++firstB;

            if (i - firstA != j - firstB)
                return i - firstA < j - firstB ? -1 : 1;

            // Runs of equal length order the same as text and as numbers, so nothing is converted
            // and a very long run can't overflow.
            if (const auto order = a.compare (firstA, i - firstA, b, firstB, j - firstB); order != 0)
                return order;

            // Both positions already stand behind their runs. "a007" and "a7" therefore go on as
            // equal, and the rest of the names decides.
            continue;
        }

        // A digit sorts before any other character, even one with a lower code: "1" comes before
        // "-".
        if (isDigit ((juce::juce_wchar) a[i]) != isDigit ((juce::juce_wchar) b[j]))
            return isDigit ((juce::juce_wchar) a[i]) ? -1 : 1;

        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;

        ++i;
        ++j;
    }

    // One name has run out. The one with text left is longer and comes later: "a" against "a1"
    // gives 0 - 1 = -1.
    return (i < a.size() ? 1 : 0) - (j < b.size() ? 1 : 0);
}

std::u32string sortKey (const juce::String& path)
{
    // The extension stays in the key and takes part in the order: "a2.pre" comes before "a.pre",
    // since the digit is met against the dot.
    const auto name = juce::File (path).getFileName().toLowerCase();
    // Whole code points are copied, so each step of the comparison sees one character. The pointer
    // leads into memory held by name, which must outlive the copy.
    return std::u32string (reinterpret_cast<const char32_t*> (name.toUTF32().getAddress()));
}

juce::String withSubFolder (juce::String folder, const juce::String& subFolder)
{
    if (subFolder.isNotEmpty())
        folder << subFolder << "/";
    return folder;
}

void setSameImages (juce::ImageButton& button, const juce::Image& image, bool keepProportions, float normalOpacity)
{
    // The normal, hovered and pressed states share one picture and differ in opacity alone. The
    // button keeps its size and scales the picture to it, and the final 0.0f makes the whole
    // rectangle clickable, transparent pixels included.
    const auto clear = juce::Colours::transparentBlack;

    // The framework's setImages is not virtual: a thumbnail must hear of it to scale its picture.
    if (auto* thumbnail = dynamic_cast<SxScaleToFillImageButton*> (&button))
        thumbnail->setImages (false, true, keepProportions, image, normalOpacity, clear, image, 1.0f, clear, image,
                              1.0f, clear, 0.0f);
    else
        button.setImages (false, true, keepProportions, image, normalOpacity, clear, image, 1.0f, clear, image, 1.0f,
                          clear, 0.0f);
}

void setHeart (juce::ImageButton& heart, bool on)
{
    // Property and picture are set together, so showsHeartOn() agrees with what is drawn.
    heart.getProperties().set (favouriteProperty, on);
    setSameImages (heart, SxUiImages::get (on ? "presetlist.heart.on" : "presetlist.heart.off"), false, 1.0f);
}

// A heart without the property reads as off, since an empty var converts to false.
bool showsHeartOn (const juce::Component& heart) { return (bool) heart.getProperties()[favouriteProperty]; }
} // namespace

//==============================================================================
int presetGridRowHeight (int tileSize) { return tileSize < 93 ? 79 : tileSize - 13; }

//==============================================================================
PresetImageList::PresetImageList (const juce::String& folder, bool column) : folderName (folder), columnMode (column)
{
    // Only the favourites are read here; no thumbnail exists until rebuild() runs. Without a
    // controller or settings file the list starts with no favourites.
    if (auto* controller = getGenericAppComponent())
        if (auto* settings = controller->getAppSettingsFile())
            favourites = parseFavourites (SxSettingsKeys::presetFavString.read (*settings));
}

PresetImageList::~PresetImageList()
{
    // Timers and animations stop first, so that none of them can reach a component that is being
    // deleted. The modal state ends next, because the controller was given a pointer to this list
    // when it began.
    stopTimer (longPressTimer);
    stopTimer (favouritesReorderTimer);
    animator.cancelAllAnimations (false);

    if (isModalPanel)
        endModalState();

    // The buttons go with the scroller's content; the arrays only point at them.
    buttons.clear();
    deleteButtons.clear();
    favouriteButtons.clear();
    layerBadges.clear();
    scroller.reset();
}

//==============================================================================
juce::StringArray PresetImageList::parseFavourites (const juce::String& stored)
{
    // The set holds lower-cased names, so the first spelling wins: "A;b;a;" gives "A" and "b".
    // "A;B" gives just "A", as no ";" follows the "B". Empty text has no pieces, and removing
    // index -1 then does nothing.
    juce::StringArray names;
    std::set<juce::String> taken;
    auto pieces = juce::StringArray::fromTokens (stored.trim(), ";", "");

    // A name is the text before each ";": whatever follows the last one is not a name.
    pieces.remove (pieces.size() - 1);

    for (const auto& name : pieces)
        // An empty piece (";;") names no preset.
        if (name.isNotEmpty() && taken.insert (name.toLowerCase()).second)
            names.add (name);

    return names;
}

void PresetImageList::sortByFileName (juce::StringArray& paths)
{
    // Keys are made once per path rather than once per comparison.
    std::vector<std::pair<std::u32string, juce::String>> keyed;
    keyed.reserve ((size_t) paths.size());

    for (const auto& path : paths)
        keyed.emplace_back (sortKey (path), path);

    // Folders play no part in the order. Files of the same name in two folders compare equal, and
    // the stable sort leaves them as they came in, which for rebuild() is effect presets before
    // layer presets.
    std::stable_sort (keyed.begin(), keyed.end(),
                      [] (const auto& a, const auto& b) { return compareNatural (a.first, b.first) < 0; });

    paths.clearQuick();
    for (const auto& entry : keyed)
        paths.add (entry.second);
}

//==============================================================================
juce::StringArray PresetImageList::listFiles (const juce::String& folder, const juce::String& wildcard)
{
    // A folder that doesn't exist gives an empty list, not an error.
    juce::StringArray paths;
    const juce::File dir (folder);

    if (! dir.isDirectory())
        return paths;

    // Sub-folders are not searched. The pattern is matched here rather than by the search so that
    // case is ignored on every platform: "*.jpg" also takes "A.JPG". The search promises no order,
    // so callers sort.
    for (const auto& file : dir.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
        if (file.getFileName().matchesWildcard (wildcard, true))
            paths.add (file.getFullPathName());

    return paths;
}

bool PresetImageList::worksWithLayers()
{
    // Without a controller the list behaves as if there were no layers.
    auto* controller = getGenericAppComponent();
    return controller != nullptr && controller->isLayerBased();
}

bool PresetImageList::isWorkingImageOpen()
{
    auto* controller = getGenericAppComponent();
    return controller != nullptr && controller->getWorkingImage() != nullptr;
}

bool PresetImageList::canvasShowsImage()
{
    auto* controller = getGenericAppComponent();
    auto* canvas = controller != nullptr ? controller->getCanvas() : nullptr;
    return canvas != nullptr && canvas->getImage() != nullptr;
}

juce::String PresetImageList::getEffectPresetsFolder (const juce::String& subFolder)
{
    // A layer-based controller shares one folder for all effects, so folderName is ignored there.
    // Otherwise a folderName of "X" gives "EffectPresets/X/" below the data folder.
    auto folder = PresetFolderLayout::getEffectPresetsFolder();

    if (! worksWithLayers() && folderName.isNotEmpty())
        folder << folderName << "/";

    return withSubFolder (folder, subFolder);
}

juce::String PresetImageList::getLayerPresetsFolder (const juce::String& subFolder)
{
    return withSubFolder (PresetFolderLayout::getLayerPresetsFolder(), subFolder);
}

juce::StringArray PresetImageList::findPresetFiles (const juce::String& subFolder)
{
    // The trailing "*" lets ".prel" files in as well, so this folder can supply both kinds of
    // preset.
    return listFiles (getEffectPresetsFolder (subFolder), "*.pre*");
}

juce::StringArray PresetImageList::findThumbnailFiles (const juce::String& subFolder)
{
    return listFiles (getEffectPresetsFolder (subFolder), "*.jpg");
}

juce::StringArray PresetImageList::findLayerPresetFiles (const juce::String& subFolder)
{
    // Without a trailing "*" a ".prel" file in this folder is not listed.
    return listFiles (getLayerPresetsFolder (subFolder), "*.pre");
}

juce::StringArray PresetImageList::findLayerThumbnailFiles (const juce::String& subFolder)
{
    return listFiles (getLayerPresetsFolder (subFolder), "*.jpg");
}

juce::StringArray PresetImageList::getSortedPresetFiles()
{
    // Reads the disk afresh and leaves presetFiles alone, so the buttons' indices stay valid. The
    // result is in plain name order, without favourites moved to the front.
    auto files = findPresetFiles ({});

    if (worksWithLayers())
        files.addArray (findLayerPresetFiles ({}));

    sortByFileName (files);
    return files;
}

//==============================================================================
juce::String PresetImageList::getPathOfButton (const juce::Component& button) const
{
    // A thumbnail, its delete icon and its heart all bear the same index as their name, so one
    // lookup serves all three. An empty result means that the component stands for no preset.
    const auto name = button.getName();

    // Nine digits at most keep the number within an int. The digit test alone would pass an empty
    // name, hence the separate check.
    if (name.isEmpty() || ! name.containsOnly ("0123456789") || name.length() > 9)
        return {};

    const auto index = name.getIntValue();
    return juce::isPositiveAndBelow (index, presetFiles.size()) ? presetFiles[index] : juce::String();
}

bool PresetImageList::isFavourite (const juce::String& path) const
{
    // Favourites are kept by base name, ignoring case, so "Glow.pre" and "Glow.prel" are
    // favourites together.
    return favourites.contains (juce::File (path).getFileNameWithoutExtension(), false);
}

juce::Image PresetImageList::loadThumbnail (const juce::String& presetPath) const
{
    // A rendered preview wins over anything on disk. Next comes a picture file beside the preset,
    // and last the thumbnail read from the preset itself.
    for (const auto& preview : renderedPreviews)
        if (preview->matches (presetPath))
            return preview->image;

    const juce::File preset (presetPath);
    const auto baseName = preset.getFileNameWithoutExtension();

    // A legacy picture belongs to the preset of the same name in its own folder only.
    for (const auto& path : thumbnailFiles)
    {
        const juce::File thumbnail (path);

        if (thumbnail.getFileNameWithoutExtension() != baseName ||
            thumbnail.getParentDirectory() != preset.getParentDirectory())
            continue;

        juce::MemoryBlock bytes;
        if (SettingsContainer::readFileBytes (thumbnail, bytes).wasOk())
            if (auto image = SxImageFormatRegistry::loadFrom (bytes.getData(), bytes.getSize()); image.isValid())
                return image;

        // The first matching file decides. If it can't be read or decoded, the thumbnail inside
        // the preset is used instead.
        break;
    }

    return SettingsContainer::readThumbnail (preset);
}

//==============================================================================
void PresetImageList::rebuild()
{
    // Remembered for the end of the method, where it is known whether the new buttons are in
    // delete mode.
    const bool wasModal = isModalPanel;

    if (scroller != nullptr)
    {
        // Animations are cancelled before the components they move are deleted. Resetting the
        // scroller deletes the content and all its children, so every pointer to them is cleared
        // along with it.
        animator.cancelAllAnimations (false);
        deleteButtons.clear();
        favouriteButtons.clear();
        layerBadges.clear();
        buttons.clear();
        scroller.reset();
        content = nullptr;
        selectionFrame = nullptr;
    }

    buttons.clear();
    presetFiles = findPresetFiles ({});
    thumbnailFiles = findThumbnailFiles ({});
    layerPresetFiles.clear();
    layerThumbnailFiles.clear();

    if (worksWithLayers())
    {
        // The layer files join the common arrays but are also kept apart: createPresetButton()
        // needs them to recognise a ".pre" file that counts as a layer preset.
        layerPresetFiles = findLayerPresetFiles ({});
        layerThumbnailFiles = findLayerThumbnailFiles ({});
        presetFiles.addArray (layerPresetFiles);
        thumbnailFiles.addArray (layerThumbnailFiles);
    }

    // This must come before any button is made, because the sorted position becomes the button's
    // name.
    sortByFileName (presetFiles);
    sortByFileName (thumbnailFiles);

    scroller = std::make_unique<SxScroller> ("ImageListScroller");

    if (columnMode || expanded)
        scroller->scrollsHorizontally = false;

    // Presses on any thumbnail, heart or caption reach the list too.
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (*scroller);
    sx::setBounds (*scroller, "0, 0, parent.width, parent.height");

    const int count = presetFiles.size();

    // With no presets, content stays null, and the methods that use it test for that.
    if (count > 0)
    {
        captionHeight = 39;
        // A strip 152 pixels high gets thumbnails of 100: 39 go to the caption and 13 to margins.
        // The grid replaces this size further down.
        thumbnailSize = (float) (getHeight() - 39 - 13);

        // Each column gives up 5 pixels as a gap: a width of 212 with two columns gives 200 / 2 -
        // 5 = 95. A column count below one is taken as one, which avoids a division by zero.
        if (columnMode)
            thumbnailSize = (float) ((getWidth() - 12) / juce::jmax (1, columnCount) - 5);

        content = new SxComponent ("insideComponent");

        // This height is provisional; the real one is set once the thumbnails are placed. The
        // strip's width is final: three thumbnails of 100 need 300 + 15 + 5 = 320.
        if (columnMode)
            content->setBounds (0, 0, getWidth(), (int) (2.0f * (float) count * thumbnailSize));
        else
            content->setBounds (0, 0, (int) ((float) count * thumbnailSize + 5.0f * (float) count + 5.0f), getHeight());

        content->setVisible (true);

        // Favourites first, each group in the sorted order.
        std::vector<int> order;
        // Indices are gathered instead of moving the paths, since a button's name must keep
        // pointing at its entry in presetFiles. With favourites at 1 and 3 among five presets the
        // order is 1, 3, 0, 2, 4.
        for (int i = 0; i < count; ++i)
            if (isFavourite (presetFiles[i]))
                order.push_back (i);
        for (int i = 0; i < count; ++i)
            if (! isFavourite (presetFiles[i]))
                order.push_back (i);

        if (expanded)
        {
            // The thumbnail is 52 smaller than the tile, while columns are counted at thumbnail +
            // 16. A width of 500 with a tile of 92 gives thumbnails of 40, 478 / 56 = 8 columns
            // and gaps of (500 - 320 - 10) / 9 = 18.
            const int tile = expandedTileSize < 93 ? 92 : expandedTileSize;
            const int size = tile - 52;
            const int columns = juce::jmax (1, (getWidth() - 22) / (tile - 36));
            int gap = (getWidth() - columns * size - 10) / (columns + 1);
            // A width that holds at least one column leaves a gap of 14 or more. This catches a
            // list too narrow for that, where the gap could even be negative.
            if (gap < 6)
                gap = 5;
            // The row is the thumbnail plus the 39 pixels of its caption: 40 + 39 = 79 for a tile
            // of 92.
            const int rowHeight = presetGridRowHeight (tile);
            thumbnailSize = (float) size;

            for (size_t k = 0; k < order.size(); ++k)
            {
                const int placed = (int) k;
                createPresetButton (order[k], (placed % columns) * (size + gap) + gap,
                                    (placed / columns) * rowHeight + 5);
            }

            // Rounds up so that a part-filled last row counts: 9 presets in 4 columns give (9 + 3)
            // / 4 = 3 rows.
            const int rows = (count + columns - 1) / columns;
            content->setBounds (0, 0, getWidth() - 10, rows * rowHeight + 5);
            scroller->setScrollBarsShown (true, false);
        }
        else
        {
            int x = 5, y = 5;
            const auto step = (int) thumbnailSize + 5;

            for (const auto index : order)
            {
                createPresetButton (index, x, y);
                x += step;

                // Only the column mode wraps: the strip's content holds every thumbnail in one row.
                if ((float) x + thumbnailSize > (float) content->getWidth())
                {
                    x = 5;
                    y += step;
                }
            }

            if (columnMode)
            {
                scroller->setScrollBarsShown (true, false);
                content->setBounds (0, 0, scroller->getWidth(), (int) ((float) y + thumbnailSize + 5.0f));
            }
            else
            {
                scroller->setScrollBarsShown (false, true);
                // A strip at least 61 pixels narrower than the list is centred; otherwise the
                // scroller keeps the full width.
                if (content->getWidth() < getWidth() - 60)
                    centreStrip();
            }
        }

        scroller->setScrollBarThickness (10);
        // From here the scroller owns the content and deletes it.
        scroller->setViewedComponent (content, true);
        content->addMouseListener (scroller.get(), true);
    }

    // Delete mode survives a rebuild that was asked to keep it, provided there is still a preset
    // to delete. The request holds for one rebuild and is cleared after the buttons are made,
    // because createPresetButton() reads it.
    deleteModeOn = rebuildingInDeleteMode && ! deleteButtons.isEmpty();
    rebuildingInDeleteMode = false;

    // An owner's rebuild during delete mode leaves it, and with it the modal state.
    if (wasModal && ! deleteModeOn)
        endModalState();
}

void PresetImageList::centreStrip()
{
    // The width goes in as a number but parent.width stays in the expression, so the strip keeps
    // its place in the middle. A strip of 320 in a list of 600 starts at 140.
    const auto width = juce::String (content->getWidth());
    sx::setBounds (*scroller, "(parent.width - " + width + ") / 2, 0, left + " + width + ", top + " +
                                  juce::String (scroller->getHeight()));
}

void PresetImageList::createPresetButton (int index, int x, int y)
{
    if (content == nullptr || ! juce::isPositiveAndBelow (index, presetFiles.size()))
        return;

    const auto size = thumbnailSize;
    const auto side = (int) size;
    const auto name = juce::String (index);
    const auto& path = presetFiles[index];

    // Added before the button so that it lies behind it; being 6 pixels larger, it shows at the
    // right and bottom edges.
    auto* shadow = new juce::ImageComponent ("presetShadow");
    shadow->setImage (SxUiImages::get ("presetlist.shadow"), juce::RectanglePlacement::stretchToFit);
    shadow->setBounds (x, y, side + 6, side + 6);
    shadow->setInterceptsMouseClicks (false, false);
    content->addAndMakeVisible (shadow);

    auto* button = new PresetImageListButton (*this, name);
    // The path is kept beside the index so that setRenderedPreview() and revealSelectedPreset()
    // can find a button by preset.
    button->presetPath = path;
    // Drawn slightly faded, so that hovering brings it to full opacity.
    setSameImages (*button, loadThumbnail (path), true, 0.9f);
    button->setBounds (x, y, side, side);
    button->addListener (this);
    button->setBufferedToImage (true);

    if (! columnMode)
    {
        auto* caption = new juce::Label ("presetLabel", juce::File (path).getFileNameWithoutExtension());
        caption->setFont (juce::Font (13.0f));
        caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        caption->setSize (85, captionHeight);
        caption->setMinimumHorizontalScale (1.0f);
        // The caption's top edge meets the thumbnail's bottom edge, since its centre lies half a
        // caption height below it.
        caption->setCentrePosition ((int) ((float) x + size / 2.0f),
                                    (int) ((float) y + size + (float) captionHeight * 0.5f));
        caption->setJustificationType (juce::Justification::centred);
        content->addAndMakeVisible (caption);
        button->caption = caption;
    }

    content->addAndMakeVisible (button);
    buttons.push_back (button);

    // rebuild() creates each index once, so tying the frame to index 0 gives exactly one, wherever
    // that preset is placed. It starts hidden and is moved to whichever thumbnail is chosen or
    // revealed.
    if (index == 0)
    {
        selectionFrame = new WhiteTurquoiseThickBorderComponent();
        selectionFrame->setName ("borderImageComp");
        selectionFrame->setBounds (x, y, side, side);
        selectionFrame->setInterceptsMouseClicks (false, false);
        content->addChildComponent (selectionFrame);
        selectionFrame->setAlpha (0.0f);
    }

    // The icons and hearts take clicks only while they show: rebuilt in delete mode, they show at once.
    auto* remove = new juce::ImageButton (name);
    setSameImages (*remove, SxUiImages::get ("presetlist.delete"), false, 1.0f);
    // Delete icon and heart share the thumbnail's top edge: with x = 5 and a size of 100 they
    // start at x 10 and x 70.
    remove->setBounds ((int) ((float) x + 0.05f * size), y + 2, 29, 29);
    remove->setAlpha (rebuildingInDeleteMode ? 1.0f : 0.0f);
    remove->addListener (this);
    // A component with zero alpha would still take clicks, so opacity and click handling have to
    // change together.
    remove->setInterceptsMouseClicks (rebuildingInDeleteMode, false);
    remove->setTooltip ("Permanently deletes this preset");
    content->addAndMakeVisible (remove);
    deleteButtons.add (remove);

    const bool favourite = isFavourite (path);
    auto* heart = new juce::ImageButton (name);
    setHeart (*heart, favourite);
    heart->setBounds ((int) ((float) x + 0.65f * size), y + 5, 23, 23);
    // A favourite's heart shows outside delete mode too, as a mark that takes no clicks. In
    // delete-only mode no heart shows.
    const bool heartShows = ! deleteOnlyMode && (rebuildingInDeleteMode || favourite);
    heart->setAlpha (heartShows ? 1.0f : 0.0f);
    heart->addListener (this);
    heart->setInterceptsMouseClicks (rebuildingInDeleteMode && ! deleteOnlyMode, false);
    heart->setTooltip ("Moves this preset to the beginning");
    content->addAndMakeVisible (heart);
    favouriteButtons.add (heart);

    // Either sign is enough: the ".prel" extension, or a place in the layer folder, whose files
    // end in ".pre".
    const bool layerPreset =
        juce::File (path).getFileExtension().equalsIgnoreCase (".prel") || layerPresetFiles.contains (path, true);

    if (layerPreset)
    {
        auto* badge = new juce::ImageComponent (name);
        badge->setImage (SxUiImages::get ("presetlist.layer.badge"), juce::RectanglePlacement::stretchToFit);
        badge->setBounds ((int) ((float) x + 0.05f * size + 2.0f), y + 5, 23, 23);
        // The badge lies where the delete icon is, so one is hidden whenever the other shows.
        badge->setAlpha (rebuildingInDeleteMode ? 0.0f : 1.0f);
        badge->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (badge);
        layerBadges.add (badge);
    }
}

//==============================================================================
void PresetImageList::buttonClicked (juce::Button* button)
{
    // A drag, a long press or a mode change during this press has already used it up, so its click
    // must not act as well.
    if (clickSuppressed || button == nullptr)
        return;

    const auto path = getPathOfButton (*button);

    // The cast serves a comparison of pointers; the button's kind is decided by which array holds
    // it.
    if (deleteButtons.contains (static_cast<juce::ImageButton*> (button)))
    {
        if (isWorkingImageOpen() && path.isNotEmpty())
            deletePreset (path);
        return;
    }

    if (favouriteButtons.contains (static_cast<juce::ImageButton*> (button)))
    {
        // Outside delete mode a visible heart is a mark, so a click that still arrives changes
        // nothing.
        if (isWorkingImageOpen() && isDeleteModeActive() && ! deleteOnlyMode && path.isNotEmpty())
            toggleFavourite (*static_cast<juce::ImageButton*> (button), path);
        return;
    }

    if (path.isNotEmpty() && std::find (buttons.begin(), buttons.end(), button) != buttons.end())
        chooseThumbnail (*button, path);
}

void PresetImageList::deletePreset (const juce::String& path)
{
    // Cleared first, so that a result left by an earlier deletion can't cause a needless save.
    favouritesLostEntry = false;

    if (! deletePresetFiles (juce::File (path), *this))
        return;

    // A name left among the favourites would crown the next preset saved under it.
    if (favouritesLostEntry)
        saveFavourites();

    rebuildingInDeleteMode = true;
    pressArmed = false;
    // The release that clicked must not leave delete mode.
    swallowNextMouseUp = true;

    // The clicked button is deleted by the rebuild: it runs once the click has returned.
    juce::MessageManager::callAsync (
        [list = juce::Component::SafePointer<PresetImageList> (this)]
        {
            // The list may have been deleted before this message is delivered.
            if (list != nullptr)
                list->rebuildAfterDeletion();
        });
}

void PresetImageList::rebuildAfterDeletion()
{
    // Set a second time because any rebuild between the click and this call would have used up the
    // request, and delete mode would end.
    rebuildingInDeleteMode = true;
    rebuild();
}

void PresetImageList::forgetFavourites (const juce::String& baseName)
{
    // Looked up before the removal, as this is what tells deletePreset() whether the stored
    // favourites changed.
    favouritesLostEntry = favourites.contains (baseName, false);
    favourites.removeString (baseName, false);
}

void PresetImageList::forgetRenderedPreview (const juce::String& path)
{
    // loadThumbnail() asks these pictures first, so a stale one would show up on a new preset
    // saved at the same path.
    renderedPreviews.erase (std::remove_if (renderedPreviews.begin(), renderedPreviews.end(),
                                            [&path] (const auto& preview) { return preview->matches (path); }),
                            renderedPreviews.end());
}

void PresetImageList::presetDeleted (const juce::String& path)
{
    if (callback != nullptr)
        callback->presetDeleted (path);
}

void PresetImageList::toggleFavourite (juce::ImageButton& heart, const juce::String& path)
{
    const auto baseName = juce::File (path).getFileNameWithoutExtension();

    if (favourites.contains (baseName, false))
    {
        favourites.removeString (baseName, false);
        setHeart (heart, false);
    }
    else
    {
        // The position in this list doesn't matter: rebuild() orders favourites by file name.
        favourites.add (baseName);
        setHeart (heart, true);
    }

    // The thumbnail stays where it is for now; it moves in the rebuild that follows the end of
    // delete mode.
    favouritesChanged = true;
    // Without this the release of the same click would count as a plain click on the list and
    // leave delete mode.
    swallowNextMouseUp = true;
    saveFavourites();

    if (deleteButtons.isEmpty())
        endModalState();
}

void PresetImageList::chooseThumbnail (juce::Button& button, const juce::String& path)
{
    // The click that leaves delete mode goes on to choose the preset.
    if (isDeleteModeActive())
        toggleDeleteMode();

    if (selectionFrame != nullptr)
    {
        // A fade still running carries the frame's old bounds as its target and would pull the
        // frame back, so it is cancelled before the move.
        animator.cancelAnimation (selectionFrame, false);
        selectionFrame->setBounds (button.getBounds());
        selectionFrame->toFront (false);
        selectionFrame->setAlpha (0.0f);
        fade (selectionFrame, 1.0f);
    }

    // Kept as a path, not a button, so that the selection outlives a rebuild.
    selectedPresetPath = path;

    if (callback != nullptr)
        callback->presetChosen (path);
}

void PresetImageList::saveFavourites()
{
    auto* controller = getGenericAppComponent();
    auto* settings = controller != nullptr ? controller->getAppSettingsFile() : nullptr;

    // Without a settings file the favourites last as long as this list does.
    if (settings == nullptr)
        return;

    // The last name gets its ";" too, because parseFavourites() drops whatever has none: "A" and
    // "b" are stored as "A;b;".
    juce::String stored;
    for (const auto& name : favourites)
        stored << name << ";";

    SxSettingsKeys::presetFavString.write (*settings, stored);

    if (auto* file = dynamic_cast<SettingsFile*> (settings))
    {
        // A failed save is reported, but the favourites in memory stay as changed.
        if (! file->saveIfNeeded())
            controller->showSettingsSaveFailure (file->getFile());
    }
    else if (! settings->saveIfNeeded())
    {
        controller->showSettingsSaveFailure (settings->getFile());
    }
}

//==============================================================================
void PresetImageList::fade (juce::Component* component, float alpha)
{
    // The target bounds are the current ones, so nothing but the opacity changes.
    if (component != nullptr)
        animator.animateComponent (component, component->getBounds(), alpha, fadeMs, false, 1.0, 1.0);
}

void PresetImageList::endModalState()
{
    isModalPanel = false;

    // toggleDeleteMode() begins the modal state through the controller, so it ends there too
    // whenever a controller exists.
    if (auto* controller = getGenericAppComponent())
        controller->endModalPanel (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
}

bool PresetImageList::isDeleteModeActive() const { return ! deleteButtons.isEmpty() && deleteModeOn; }

void PresetImageList::toggleDeleteMode()
{
    // With no presets there is nothing to delete, and a long press does nothing.
    if (deleteButtons.isEmpty())
        return;

    // The press that caused the switch must not also choose a preset or toggle a heart when it is
    // released.
    clickSuppressed = true;

    if (deleteModeOn)
    {
        deleteModeOn = false;
        endModalState();

        for (auto* remove : deleteButtons)
        {
            fade (remove, 0.0f);
            // Clicks stop at once, not when the fade is over.
            remove->setInterceptsMouseClicks (false, false);
        }

        for (auto* badge : layerBadges)
            fade (badge, 1.0f);

        for (auto* heart : favouriteButtons)
        {
            // Hearts that are on stay visible as favourite marks.
            if (! showsHeartOn (*heart))
                fade (heart, 0.0f);
            heart->setInterceptsMouseClicks (false, false);
        }

        // Delete-only applies to one stay in delete mode.
        deleteOnlyMode = false;
        // The reordering rebuild waits for a timer. Run from here it would delete the button that
        // chooseThumbnail() still reads after this call.
        startTimer (favouritesReorderTimer, reorderDelayMs);
        return;
    }

    deleteModeOn = true;

    if (auto* controller = getGenericAppComponent())
    {
        isModalPanel = true;
        controller->beginModalPanel (this, 0);
    }

    for (auto* remove : deleteButtons)
    {
        fade (remove, 1.0f);
        remove->setInterceptsMouseClicks (true, false);
    }

    for (auto* badge : layerBadges)
        fade (badge, 0.0f);

    // In delete-only mode the hearts keep their look and take no clicks.
    if (! deleteOnlyMode)
    {
        for (auto* heart : favouriteButtons)
        {
            fade (heart, 1.0f);
            heart->setInterceptsMouseClicks (true, false);
        }
    }
}

// The list is modal while delete mode is on, so this toggle switches it off.
void PresetImageList::modalClickOutside() { toggleDeleteMode(); }

//==============================================================================
void PresetImageList::timerCallback (int timerID)
{
    // JUCE timers repeat until stopped, and both of these are meant to fire once per start.
    stopTimer (timerID);

    if (timerID == longPressTimer)
    {
        // The press must still be held and not have become a drag. The toggle works both ways, so
        // a long press also leaves delete mode.
        if (isWorkingImageOpen() && pressArmed)
        {
            clickSuppressed = true;
            pressArmed = false;
            toggleDeleteMode();
        }
    }
    else if (timerID == favouritesReorderTimer)
    {
        // Never cleared: once a heart was toggled, every exit from delete mode reorders.
        if (favouritesChanged)
            rebuild();
    }
}

void PresetImageList::mouseDown (const juce::MouseEvent&)
{
    // Each press starts afresh: nothing left over from the previous one may swallow or suppress
    // its click.
    clickSuppressed = false;
    pressArmed = true;
    // A heart or delete click sets it for the release of its own press only.
    swallowNextMouseUp = false;
    startTimer (longPressTimer, longPressMs);
}

void PresetImageList::mouseDrag (const juce::MouseEvent& e)
{
    // Beyond the threshold the gesture is a scroll. The timer may still fire, but finds the press
    // disarmed.
    if (e.getDistanceFromDragStart() > dragThreshold)
    {
        clickSuppressed = true;
        pressArmed = false;
    }
}

void PresetImageList::mouseUp (const juce::MouseEvent&)
{
    // A release before the time is up is an ordinary click.
    stopTimer (longPressTimer);

    if (swallowNextMouseUp)
    {
        swallowNextMouseUp = false;
        return;
    }

    // JUCE runs a button's own mouseUp, and with it the click, before its listeners, so
    // buttonClicked() has seen the flag by the time it is cleared here.
    if (clickSuppressed)
    {
        clickSuppressed = false;
        pressArmed = false;
        return;
    }

    pressArmed = false;

    // A plain click anywhere over the list leaves delete mode.
    if (canvasShowsImage() && isDeleteModeActive() && ! (scroller != nullptr && scroller->isDragging))
        toggleDeleteMode();
}

void PresetImageList::paint (juce::Graphics&) {}

void PresetImageList::resized()
{
    // Thumbnail sizes and rows are worked out in rebuild(), so a column or grid keeps its layout
    // until the next one. For the strip, just the scroller is placed anew.
    if (content == nullptr || scroller == nullptr || columnMode || expanded)
        return;

    if (content->getWidth() < getWidth())
        centreStrip();
    else
        sx::setBounds (*scroller, "0, 0, parent.width, parent.height");
}

//==============================================================================
void PresetImageList::setRenderedPreview (const juce::String& path, SxImageRgbaBytes* image)
{
    // The pointer is used during this call and not kept; the cache and the buttons hold the
    // picture made from it.
    if (image == nullptr || path.isEmpty())
        return;

    const auto picture = image->createJuceImage();
    auto found = std::find_if (renderedPreviews.begin(), renderedPreviews.end(),
                               [&path] (const auto& preview) { return preview->matches (path); });

    // Replacing an existing entry keeps one picture per path. It is stored even if no button shows
    // that preset, and the next rebuild picks it up.
    if (found != renderedPreviews.end())
        (*found)->image = picture;
    else
        renderedPreviews.push_back (std::make_unique<PresetRenderedCacheImage> (path, picture));

    for (auto* button : buttons)
    {
        if (! button->presetPath.equalsIgnoreCase (path))
            continue;

        // The button was buffered when it was created. With that off, it is painted directly with
        // the new picture.
        button->setBufferedToImage (false);
        setSameImages (*button, picture, false, 1.0f);
        button->repaint();
    }
}

void PresetImageList::clearRenderedPreviews()
{
    // Leaving delete mode also starts the reorder timer, so a rebuild may follow if a heart was
    // toggled.
    if (isDeleteModeActive())
        toggleDeleteMode();

    // This empties the cache alone: buttons go on showing their previews until a rebuild loads the
    // thumbnails again.
    renderedPreviews.clear();
    selectedPresetPath.clear();

    if (selectionFrame != nullptr)
        fade (selectionFrame, 0.0f);
}

void PresetImageList::revealSelectedPreset()
{
    if (selectedPresetPath.isEmpty() || selectionFrame == nullptr || scroller == nullptr || content == nullptr)
        return;

    const auto found =
        std::find_if (buttons.begin(), buttons.end(), [this] (auto* b) { return b->presetPath == selectedPresetPath; });

    // The selected preset may have been deleted since; frame and scroll position then stay as they
    // are.
    if (found == buttons.end())
        return;

    auto* button = *found;
    // A fade in progress would overwrite the full opacity set below.
    animator.cancelAnimation (selectionFrame, false);
    selectionFrame->setBounds (button->getBounds());
    selectionFrame->setVisible (true);
    selectionFrame->setAlpha (1.0f);
    selectionFrame->toFront (false);

    if (expanded)
    {
        // Centres the thumbnail, held within the scroll range. With a view of 300 over a content
        // of 900, a button of 40 at y 400 gives 400 + 20 - 150 = 270, while one at y 5 gives -125
        // and is held at 0. Content smaller than the view makes the limit 0, not negative.
        const auto limit = juce::jmax (0, content->getHeight() - scroller->getViewHeight());
        const auto y = button->getY() + button->getHeight() / 2 - scroller->getViewHeight() / 2;
        scroller->setViewPosition (scroller->getViewPositionX(), juce::jlimit (0, limit, y));
    }
    else
    {
        // The same sideways: in a strip 2105 wide with a view of 600, the last thumbnail of 100 at
        // x 2000 would give 1750 and is held at 1505.
        const auto limit = juce::jmax (0, content->getWidth() - scroller->getViewWidth());
        const auto x = button->getX() + button->getWidth() / 2 - scroller->getViewWidth() / 2;
        scroller->setViewPosition (juce::jlimit (0, limit, x), scroller->getViewPositionY());
    }
}
