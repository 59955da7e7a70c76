/*
 * Holds the state of a tile collage and changes it in answer to loading, new source images, tool
 * gestures and the tile wizard. The list owns its tiles through raw pointers; dropping a layout
 * deletes them, and a flag then marks that a new one is due. A finished edit ends in the same
 * steps: refresh the panels, push an undo state, request a render. Selection is a flag on each
 * tile, which the picture placement inside the tile copies when a tool asks for it. Tiles may
 * share a picture, so saving writes it once and loading matches it to them by location.
 */
#include "layers/PhotoJoiner.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxStoredFields.h"
#include "layers/BackgroundStoredFields.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerColorValueTarget.h"
#include "layers/LayerPanelFactory.h"
#include "layers/LayerLoadReport.h"
#include "layers/LayerMessageRetry.h"
#include "layers/PhotoJoinerWizardFactory.h"
#include "toolkit/SxCheckbox.h"

#include <algorithm>
#include <cmath>

namespace
{
// The layer's own keys, in three runs around the records it stores between them.
const SxStoredFields<PhotoJoiner>& leadingFields()
{
    // Built on first use and shared by all layers of this class. Saving and loading walk the same
    // table, so a key added here is both written and read.
    static const SxStoredFields<PhotoJoiner> fields {
        { "tileInset", &PhotoJoiner::tileInset },
        { "moveImageChecked", &PhotoJoiner::moveImageChecked },
    };
    return fields;
}

const SxStoredFields<PhotoJoiner>& shadowFields()
{
    static const SxStoredFields<PhotoJoiner> fields {
        { "dropShadowHeight", &PhotoJoiner::dropShadowHeight, 0.0, SxStoredRead::finite, 0.5 },
        { "dropShadowStrength", &PhotoJoiner::dropShadowStrength, 0.0, SxStoredRead::finite, 0.5 },
    };
    return fields;
}

const SxStoredFields<PhotoJoiner>& tileBackgroundFields()
{
    static const SxStoredFields<PhotoJoiner> fields {
        { "tileBackgroundColor", &PhotoJoiner::tileBackgroundColor, 0.0, SxStoredRead::wholeNumberLowByte },
    };
    return fields;
}

const SxStoredFields<PhotoJoiner>& backgroundFields()
{
    return backgroundStoredFields<PhotoJoiner, SxStoredRead::finite>();
}

const char* const shadingKey = "SxShading";
// The counted lists: the tiles, then each distinct picture with the location it was loaded from.
const char* const tileCountKey = "numOfTiles";
// An index counted from 0 is appended: the third tile gets the prefix "tile2", and the second
// picture is "image1" with its path under "imageLocation1".
const char* const tileKeyPrefix = "tile";
const char* const pictureCountKey = "imageLocationCount";
const char* const pictureLocationKeyPrefix = "imageLocation";
const char* const pictureKeyPrefix = "image";

} // namespace

//==============================================================================
PhotoJoiner::PhotoJoiner()
{
    dependsOnLowerLayers = false;
    shading = makeCollageShading();
    // A virtual call from a constructor runs this class's version, even while a derived layer is
    // being built, so a derived class has to apply its own defaults in its own constructor. The
    // call also reaches randomize(), which swaps the shading just made for a fresh one.
    initDefaults();
}

PhotoJoiner::~PhotoJoiner()
{
    // The wizard is cut off first, so that it holds no link to a layer whose tiles are being
    // deleted.
    releaseTileWizard();
    releaseImage (workImage);
    deleteAllTiles();
}

std::unique_ptr<SxShading> PhotoJoiner::makeCollageShading()
{
    auto collage = std::make_unique<SxShading>();
    collage->ambientLight = { 191, 255, 255, 255 };
    // The values go to the light a new SxShading already has; if it has none, none is added.
    if (auto* light = collage->lights.getFirst())
    {
        light->lightElevationLowerModifier = 0.3f;
        light->shadowStrength = 0.5f;
        light->shadowHeight = 5.0f;
        light->shadowRadius = 4.0f;
    }
    return collage;
}

QuadPoint PhotoJoiner::getWorkingSize()
{
    if (layerCallback != nullptr)
        if (auto* image = layerCallback->getWorkingImage())
            return QuadPoint ((float) image->getWidth(), (float) image->getHeight());
    return QuadPoint (0.0f, 0.0f);
}

void PhotoJoiner::deleteAllTiles()
{
    // Pointers handed out earlier by getSelectedTiles() or getPlacementsForTool() dangle after
    // this, so they must not be kept across a new layout or a load.
    for (auto* tile : tiles)
        delete tile;
    tiles.clear();
}

//==============================================================================
Layer* PhotoJoiner::createNewInstance() { return new PhotoJoiner(); }

void PhotoJoiner::initDefaults()
{
    // Applying the defaults again keeps the existing settings object, so pointers to it stay valid
    // and only the fields assigned here and in randomize() change.
    if (settings == nullptr)
        settings = std::make_unique<AutoTileData>();

    settings->tileShape = "00_shape";
    moveImageChecked = false;
    dropShadowHeight = 0.5f;
    dropShadowStrength = 0.5f;
    tileSizeShiftAmount = tileRotationShiftAmount = tileLocationShiftAmount = imageShiftAmount = 0.1f;
    backgroundStyleMode = 1;
    backgroundColor = { 255, 255, 255, 255 };
    backgroundStrength = 1.0f;
    backgroundPaper = "PaperTexture_01";
    backgroundPaperColor = { 255, 255, 255, 255 };
    backgroundPaperTintStrength = 0.0f;
    tileBackgroundColor = { 255, 255, 255, 255 };

    randomize();
}

void PhotoJoiner::randomize()
{
    auto& a = *settings;
    // A draw from 0 up to but not including 1 becomes 0, 1 or 2: 0.5 * 3 = 1.5 truncates to 1.
    a.tileRatio = truncToInt (systemRandomFloat() * 3.0f);
    a.tileSize = systemRandomFloat();
    a.extraTiles = systemRandomFloat() * 0.5f + 0.25f;
    a.seed = systemRandomFloat();
    a.tileSizeShift = systemRandomFloat() * 0.5f;
    a.imageVariation = systemRandomFloat() * 0.4f + 0.35f;
    a.colorVariation = systemRandomFloat() * 0.2f;
    // This range is centred on zero: a draw of 0 gives -0.2, 0.5 gives 0 and 1 gives 0.2.
    a.saturateShift = systemRandomFloat() * 0.4f - 0.2f;
    a.imageShift = systemRandomFloat() * 0.3f + 0.2f;
    a.tileRotation = systemRandomFloat() * 0.25f + 0.25f;
    a.photoShift = systemRandomFloat() * 0.5f + 0.1f;
    a.curl = systemRandomFloat() * 0.4f + 0.05f;
    a.paperTexture = systemRandomFloat() * 0.15f + 0.1f;
    a.paperTextureScale = systemRandomFloat() * 0.2f + 0.4f;
    a.grain = systemRandomFloat() * 0.25f + 0.15f;
    a.paperFade = systemRandomFloat() * 0.5f + 0.15f;
    a.paperFadeColor = { 255, 255, 255, 255 };

    // The tiles were laid out from the old settings, so they go at once, and the flag asks for a
    // layout from the new ones.
    deleteAllTiles();
    generateTilesPending = true;
    // The tool lets go of the old lights (and closes a call-out bound to them) before they are freed.
    auto previous = std::exchange (shading, makeCollageShading());
    if (lightTool != nullptr)
        lightTool->setShading (shading.get());
    previous.reset();
    refreshPanels();
}

juce::String PhotoJoiner::getDefaultName() { return "Photo Joiner"; }

void PhotoJoiner::rebuildDefaultPresets() {}

//==============================================================================
void PhotoJoiner::saveProperties (SxPropertySet& set, const LayerSaveOptions& options)
{
    Layer::saveProperties (set, options);

    writeStoredFields (set, *this, leadingFields());
    writeStoredFields (set, *settings, AutoTileData::storedFields());
    shading->saveProperties (set, shadingKey);
    writeStoredFields (set, *this, shadowFields());
    writeStoredFields (set, *this, backgroundFields());
    writeStoredFields (set, *this, tileBackgroundFields());

    const QuadPoint size = getWorkingSize();
    set.setIntValue (tileCountKey, (int) tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        tiles[i]->saveProperties (options, set, tileKeyPrefix + juce::String ((int) i), size.x, size.y);

    // Each distinct picture once, under the first location that shows it.
    juce::StringArray locations;
    std::vector<SxImageRgbaBytes*> pictures;
    for (auto* tile : tiles)
    {
        // A picture without a location is left out, because loading could not match it to a tile.
        // Tiles showing a, b and a give two entries, 0 for a and 1 for b.
        if (tile->imageLocation.isNotEmpty() && tile->customImage != nullptr &&
            ! locations.contains (tile->imageLocation))
        {
            locations.add (tile->imageLocation);
            pictures.push_back (tile->customImage.get());
        }
    }

    set.setIntValue (pictureCountKey, locations.size());
    // loadProperties repeats this test and the two must agree: attached image objects are read
    // back with getImage, stored ones with createFromPropertySet.
    const bool attach = options.inMemory != 0 || options.forCopy != 0;
    for (int j = 0; j < locations.size(); ++j)
    {
        set.setStringValue (pictureLocationKeyPrefix + juce::String (j), locations[j]);
        const juce::String name = pictureKeyPrefix + juce::String (j);
        if (attach)
            set.addImage (pictures[(size_t) j], name);
        else
            pictures[(size_t) j]->saveToPropertySet (set, name, false);
    }
}

void PhotoJoiner::loadProperties (SxPropertySet& set, const LayerSaveOptions& options, LayerLoadReport* report)
{
    // A missing or negative count becomes 0, so the loops below simply do not run.
    const int storedTiles = std::max (0, set.getIntValue (tileCountKey, 0));
    const int storedPictures = std::max (0, set.getIntValue (pictureCountKey, 0));

    // Tested before any field is touched, so a refused set leaves the whole layer as it was.
    // Saving writes at most one picture per tile, which is why 4 pictures for 3 tiles are refused.
    if (storedTiles > maxStoredTiles || storedPictures > storedTiles)
    {
        if (report != nullptr)
            report->refuse (storedTiles > maxStoredTiles
                                ? "the collage stores " + juce::String (storedTiles) + " tiles, more than " +
                                      juce::String (maxStoredTiles)
                                : "the collage stores " + juce::String (storedPictures) + " pictures for " +
                                      juce::String (storedTiles) + " tiles");
        return;
    }

    // placementChanged() prefers this image's size for its bounds, so one drawn for the replaced
    // state must not stay.
    releaseImage (workImage);

    readStoredFields (set, *this, leadingFields());
    readStoredFields (set, *settings, AutoTileData::storedFields());
    readStoredFields (set, *this, shadowFields());

    shading->loadProperties (set, shadingKey);
    // The stored lights replace the ones an open call-out of the light tool was bound to.
    if (lightTool != nullptr)
        lightTool->setShading (shading.get());
    // A stored document's first light is lifted to 0.35; a copy (Layer::copyFrom) and an undo snapshot
    // keep their source's lights, or a duplicate would light differently from its original and an
    // undo would not bring back the state it recorded.
    if (options.forCopy == 0 && options.inMemory == 0)
        if (auto* light = shading->lights.getFirst())
            light->lightElevationLowerModifier = 0.35f;

    readStoredFields (set, *this, backgroundFields());
    readStoredFields (set, *this, tileBackgroundFields());

    deleteAllTiles();
    const QuadPoint size = getWorkingSize();
    for (int i = 0; i < storedTiles; ++i)
    {
        // createPlacement() is virtual, so a derived layer loads its own kind of tile. The list
        // owns the result.
        auto* tile = createPlacement();
        tile->loadProperties (options, set, tileKeyPrefix + juce::String (i), size.x, size.y, report);
        tiles.push_back (tile);
    }

    // The pictures, each loaded once and shared by the tiles that show it.
    const bool attached = options.inMemory != 0 || options.forCopy != 0;
    const auto loadFromLocation = [&] (const juce::String& location) -> SxImageRef<SxImageRgbaBytes>
    {
        // A document names its pictures by absolute path; anything else is not opened.
        if (location.isNotEmpty() && juce::File::isAbsolutePath (location))
            if (auto picture = SxImageRef<SxImageRgbaBytes>::adopt (loadNamedImage (location)))
                return picture;
        // A failure gives a warning and an empty reference instead of ending the load, so one lost
        // file does not cost the rest of the collage.
        if (report != nullptr)
            report->addWarning ("the tile picture \"" + location + "\" could not be loaded");
        return SxImageRef<SxImageRgbaBytes>();
    };

    juce::StringArray locations;
    std::vector<SxImageRef<SxImageRgbaBytes>> pictures;
    if (storedPictures > 0)
    {
        for (int j = 0; j < storedPictures; ++j)
        {
            const juce::String location = set.getValue (pictureLocationKeyPrefix + juce::String (j), {});
            const juce::String name = pictureKeyPrefix + juce::String (j);
            // An attached image still belongs to the set, so a reference is added; a newly created
            // one arrives with a reference that is taken over. Exchanging the two would upset the
            // image's reference count.
            auto picture =
                attached
                    ? SxImageRef<SxImageRgbaBytes>::retain (set.getImage (name))
                    : SxImageRef<SxImageRgbaBytes>::adopt (SxImageRgbaBytes::createFromPropertySet (set, name, false));
            if (picture == nullptr)
                picture = loadFromLocation (location);
            // The entry is added even when the picture is none, because locations and pictures are
            // read with the same index below.
            locations.add (location);
            pictures.push_back (std::move (picture));
        }
    }
    else
    {
        // A set without a picture list falls back on the locations the tiles name. Each is opened
        // once: five tiles naming two files cause two loads, and a file that fails is not tried
        // again.
        for (auto* tile : tiles)
        {
            if (tile->imageLocation.isNotEmpty() && ! locations.contains (tile->imageLocation))
            {
                locations.add (tile->imageLocation);
                pictures.push_back (loadFromLocation (tile->imageLocation));
            }
        }
    }

    for (auto* tile : tiles)
    {
        if (tile->imageLocation.isEmpty())
            continue;

        // A location that is not listed gives -1 and ends in the same branch as a picture that
        // failed to load.
        const int entry = locations.indexOf (tile->imageLocation);
        auto* picture = entry >= 0 ? pictures[(size_t) entry].get() : nullptr;
        if (picture != nullptr)
        {
            tile->setCustomImage (picture);
            // A picture reopened from its file may have other proportions than when the placement
            // was saved, so the placement is fitted to the picture as it is now.
            fitToProportions (tile->imagePlacement, (float) picture->getWidth(), (float) picture->getHeight());
        }
        else
        {
            // The tile shows the photo instead, and keeps its location.
            tile->imagePlacement.center = QuadPoint ((size.x - 1.0f) / 2.0f, (size.y - 1.0f) / 2.0f);
            // The centre is a pixel position, counted from 0 to width - 1, while the scale is the
            // full size: an image of 1001 by 801 gives centre (500, 400) and scale (1001, 801).
            tile->imagePlacement.scale = size;
            tile->imagePlacement.update();
        }
    }

    // This waits until the pictures and their placements are set. Selection is not carried over
    // from the set: each loaded tile starts unselected.
    for (auto* tile : tiles)
    {
        tile->update();
        tile->isSelected = false;
    }

    selectFirstTilePending = true;
    refreshPanels();
    Layer::loadProperties (set, options, report);
}

//==============================================================================
void PhotoJoiner::resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag)
{
    // The old layout belongs to the old photo, so its tiles go. A new seed is drawn for the next
    // layout, while the other generator settings stay as the user left them.
    Layer::resetForNewSourceImage (newSourceImage, flag);
    generateTilesPending = true;
    releaseImage (workImage);
    deleteAllTiles();
    settings->seed = systemRandomFloat();
}

void PhotoJoiner::releaseCachedImages()
{
    Layer::releaseCachedImages();
    // Only the work image goes here, beyond what the base class releases. The tiles and their own
    // pictures are the layer's state, not a cache, and stay.
    releaseImage (workImage);
}

void PhotoJoiner::rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    if (from == nullptr || to == nullptr)
        return;

    const QuadPoint fromSize ((float) from->getWidth(), (float) from->getHeight());
    const QuadPoint toSize ((float) to->getWidth(), (float) to->getHeight());
    for (auto* tile : tiles)
    {
        // The new size is passed first. The tile and the picture inside it are separate placements
        // in image coordinates, so both have to be rescaled or the picture would slide within its
        // tile.
        tile->rescale (toSize, fromSize, rescalePerAxis);
        tile->imagePlacement.rescale (toSize, fromSize, rescalePerAxis);
        tile->update();
        tile->imagePlacement.update();
    }
}

// The same rescale with the sizes exchanged: if one direction takes a width of 2000 to 1000, this
// one takes 1000 back to 2000.
void PhotoJoiner::rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) { rescaleToImage (to, from); }

bool PhotoJoiner::keyPressed (const juce::KeyPress& key)
{
    SxTool* tool = nullptr;
    // Upper-casing the key code makes "t" and "T" choose the same tool.
    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'T':
            tool = placementTool;
            break;
        case 'P':
            tool = moveImageTool;
            break;
        case 'L':
            tool = lightTool;
            break;
        default:
            return false;
    }

    if (tool != nullptr && ! tool->isActive())
        if (auto* services = getLayerAppServices())
            services->setCurrentTool (tool);

    // The three keys count as handled even when their tool has not been made or is already active.
    return true;
}

//==============================================================================
bool PhotoJoiner::usesOwnBackground() { return true; }

bool PhotoJoiner::hasAddTileTool() { return true; }

PhotoJoinerPlacement* PhotoJoiner::createPlacement() { return new PhotoJoinerPlacement(); }

void PhotoJoiner::generateFromWizard (bool apply)
{
    // Replacing the tiles would pull them from under a render of the stack on another thread: the
    // regeneration waits for it instead of being dropped.
    const juce::WeakReference<Layer> self (this);
    // When this returns true the call is put off, and nothing may be changed now.
    if (retryAfterRender (*this,
                          [self, apply]
                          {
                              // The weak reference gives null once the layer is deleted, so a late
                              // retry does nothing. The retry starts from the top, so it checks
                              // again for a render in progress.
                              if (auto* layer = dynamic_cast<PhotoJoiner*> (self.get()))
                                  layer->generateFromWizard (apply);
                          }))
        return;

    if (tileWizard != nullptr)
        if (auto* factory = getPhotoJoinerWizardFactory())
        {
            // The index is used directly in the list of shape names, so the wizard's list must
            // show them in this order. An index outside the list keeps the current shape.
            const int index = factory->getSelectedListIndex (*tileWizard, "shapeImageList");
            const auto names = getResourceItemNames ("Shapes", false);
            if (juce::isPositiveAndBelow (index, names.size()))
                settings->tileShape = names[index];
        }

    // The tiles come first, so that the selection panels show the new ones and the undo state
    // records them.
    generateTiles();
    tileSelectionChanged (nullptr);
    pushUndoState();
    requestRender();
    refreshPanels();
}

void PhotoJoiner::lightToolLightChanged (SxLight* light)
{
    juce::ignoreUnused (light);
    refreshPanels();
    pushUndoState();
    requestRender();
}

void PhotoJoiner::lightSelectionChanged (SxLight* light)
{
    // Choosing a light changes nothing that is drawn, so unlike lightToolLightChanged() this
    // pushes no undo state and requests no render.
    if (lightTool != nullptr)
        lightTool->buildLightEditControls (light);
    refreshPanels();
}

void PhotoJoiner::slideInClosed (SxSlideInComponent* slideIn)
{
    juce::ignoreUnused (slideIn);
    tileWizard = nullptr;
}

void PhotoJoiner::slideInDismissed (SxSlideInComponent* slideIn)
{
    juce::ignoreUnused (slideIn);
    tileWizard = nullptr;
}

void PhotoJoiner::releaseTileWizard()
{
    // The safe pointer reads as null once the wizard has been deleted, so only a living one is
    // released.
    if (tileWizard != nullptr)
        if (auto* factory = getPhotoJoinerWizardFactory())
            factory->releaseTileWizard (*tileWizard);

    tileWizard = nullptr;
}

//==============================================================================
std::vector<SxPlacement*> PhotoJoiner::getPlacementsForTool (SxPlacementTool* tool)
{
    // While a render makes the tiles there are none to show or touch yet; the canvas paints again after it.
    const std::unique_lock<std::mutex> making (tilesBeingMade, std::try_to_lock);
    // Trying the lock instead of waiting for it keeps the painting thread from stalling behind the
    // render. Once taken, it is held until the method returns, so the list cannot be refilled
    // while it is copied.
    if (! making.owns_lock())
        return {};
    std::vector<SxPlacement*> result;
    if (isTool (tool, placementTool))
    {
        for (auto* tile : tiles)
            result.push_back (tile);
        return result;
    }

    // A tool other than placementTool gets the picture placements of the selected tiles, so
    // without a selection it has nothing to work on.
    if (getSelectedTiles().empty())
        return result;

    for (auto* tile : tiles)
    {
        // The tile's flag is the one that counts. The copy is renewed for unselected tiles too, so
        // that no picture stays marked from an earlier selection.
        tile->imagePlacement.isSelected = tile->isSelected;
        if (tile->isSelected)
            result.push_back (&tile->imagePlacement);
    }
    return result;
}

std::vector<PhotoJoinerPlacement*> PhotoJoiner::getSelectedTiles()
{
    std::vector<PhotoJoinerPlacement*> result;
    for (auto* tile : tiles)
        if (tile->isSelected)
            result.push_back (tile);
    return result;
}

void PhotoJoiner::placementChanged (SxPlacementTool* tool, SxPlacement* placement, const SxPlacement& before,
                                    bool finished)
{
    QuadPoint size = getWorkingSize();
    if (workImage != nullptr)
        size = QuadPoint ((float) workImage->getWidth(), (float) workImage->getHeight());
    const PixelRect bounds = PixelRect::wholeImage ((int32_t) size.x, (int32_t) size.y);

    // Without a placement the whole image is redrawn. With one, the region covers its old and new
    // bounds, so the place it left is redrawn as well.
    PixelRect region = bounds;
    if (placement != nullptr)
    {
        const PixelRect after = placement->getBounds();
        const PixelRect previous = before.getBounds();
        region = isEmptyRect (after)
                     ? previous
                     : PixelRect (std::min (after.left, previous.left), std::min (after.top, previous.top),
                                  std::max (after.right, previous.right), std::max (after.bottom, previous.bottom));
        // Clipping before measuring keeps parts outside the image from swelling the margin; the
        // second clip is needed because growing can cross the edges again.
        clipRectToBounds (region, bounds);
        const float width = (float) truncToInt (region.right - region.left + 1.0f);
        const float height = (float) truncToInt (region.bottom - region.top + 1.0f);
        // The margin is 15 % of the longer side, the same all round. Inclusive bounds 100 to 299
        // by 50 to 149 measure 200 by 100, so the margin is 30 and the region becomes 70 to 329 by
        // 20 to 179 before clipping.
        const float grow = 0.15f * std::max (width, height);
        if (! isEmptyRect (region))
            region = PixelRect (region.left - grow, region.top - grow, region.right + grow, region.bottom + grow);
        clipRectToBounds (region, bounds);
    }

    const bool widthChanged = placement != nullptr && placement->scale.x != before.scale.x;
    const bool heightChanged = placement != nullptr && placement->scale.y != before.scale.y;
    // A move or turn changes neither side and a proportional resize changes both; in these cases
    // the picture follows its tile. Stretching a single side leaves the picture alone. Waiting for
    // the finished gesture applies the change once, not again at each step of the drag.
    if (placement != nullptr && isTool (tool, placementTool) && finished && moveImageChecked &&
        widthChanged == heightChanged)
    {
        // Copies are used because before is const and update() has to run on both placements
        // before they map points.
        SxPlacement edited (*placement), previous (before);
        edited.update();
        previous.update();
        const double turn = placement->orientation - before.orientation;
        float s = placement->scale.x / before.scale.x;
        const float sy = placement->scale.y / before.scale.y;
        // A side that was 0 and still is gives 0 / 0, not a number, and then the other factor is
        // used. Otherwise the larger one serves both directions, which keeps the picture's
        // proportions: 100 by 50 resized to 150 by 60 gives 1.5 and 1.2, so the picture grows by
        // 1.5.
        s = std::isnan (s) ? sy : std::max (s, sy);

        for (auto* tile : getSelectedTiles())
        {
            auto& image = tile->imagePlacement;
            float x = image.center.x, y = image.center.y;
            // The centre goes into the unit square of the old placement and out through the new
            // one, so it keeps its relative place: a picture centred on the edited tile stays
            // centred. Every selected tile is mapped through this one pair of placements.
            previous.mapToUnit (x, y);
            edited.mapFromUnit (x, y);
            image.center = QuadPoint (x, y);
            image.orientation += turn;
            image.scale = QuadPoint (image.scale.x * s, image.scale.y * s);
            image.update();
        }
    }

    // Steps during a drag stop here, so a gesture leaves one undo state, not one for each mouse
    // move.
    if (finished)
    {
        refreshPanels();
        pushUndoState();
        requestRender (&region);
    }
}

void PhotoJoiner::selectTile (int index)
{
    jassert (juce::isPositiveAndBelow (index, (int) tiles.size()));
    // jassert checks only in debug builds, so the range is tested again for release builds.
    if (! juce::isPositiveAndBelow (index, (int) tiles.size()))
        return;

    for (auto* tile : tiles)
        tile->isSelected = false;
    tiles[(size_t) index]->isSelected = true;
    tileSelectionChanged (nullptr);
}

void PhotoJoiner::tileSelectionChanged (SxPlacementTool* tool, SxPlacement* placement)
{
    juce::ignoreUnused (tool, placement);
    updateSelectionPanels (false);

    // The values below are shown only once all the panels exist.
    if (panelTabs.empty() || mainPanel == nullptr || backgroundPanel == nullptr || multiSelectPanel == nullptr ||
        selectPanel == nullptr)
        return;

    const auto selection = getSelectedTiles();
    if (! selection.empty())
    {
        const float count = (float) selection.size();
        // The controls show the mean of the selection: curls of 0.2 and 0.6 appear as 0.4. The
        // selection is not empty here, so the division is sound.
        const auto average = [&] (float PhotoJoinerPlacement::*field)
        {
            float sum = 0.0f;
            for (auto* tile : selection)
                sum += tile->*field;
            return sum / count;
        };
        const std::pair<const char*, float PhotoJoinerPlacement::*> values[] = {
            { "contrastSliderPro", &PhotoJoinerPlacement::contrastVariation },
            { "colorSliderPro", &PhotoJoinerPlacement::colorVariation },
            { "saturationSlider", &PhotoJoinerPlacement::saturation },
            { "curlSlider", &PhotoJoinerPlacement::curl },
            { "paperTextureSlider", &PhotoJoinerPlacement::paperTexture },
            { "paperTextureScaleSlider", &PhotoJoinerPlacement::paperTextureScale },
            { "paperFadeSlider", &PhotoJoinerPlacement::paperFade },
            { "grainSlider", &PhotoJoinerPlacement::grain },
        };
        // A panel without one of these sliders is skipped. The mean is set without notification,
        // or it would be reported like a move made by the user.
        for (const auto& value : values)
            if (auto* slider = findNamedDescendant<juce::Slider> (selectPanel, value.first))
                slider->setValue (average (value.second), juce::dontSendNotification);

        const auto channel = [&] (juce::uint8 SxColourBytes::*byte)
        {
            float sum = 0.0f;
            for (auto* tile : selection)
                sum += (float) (tile->paperFadeColor.*byte);
            // The fraction is cut off: channel values 255 and 254 have a mean of 254.5 and show as
            // 254.
            return (juce::uint8) clampTo (truncToInt (sum / count), 0, 255);
        };
        if (auto* picker = findNamedDescendant<LayerColorValueTarget> (selectPanel, "paperFadeColorPicker"))
            picker->setColorValue ({ channel (&SxColourBytes::alpha), channel (&SxColourBytes::red),
                                     channel (&SxColourBytes::green), channel (&SxColourBytes::blue) });

        // The rows' number fields follow their sliders; the tile-look controls are bound to nothing, so the
        // refresh keeps the means just shown.
        if (auto* panel = dynamic_cast<SxUpdateComponent*> (selectPanel))
            panel->updateFromModel();
    }

    const bool any = ! selection.empty();
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // Controls that have not been made are null and are passed over.
    for (auto* control : { static_cast<juce::Component*> (moveImageTool),
                           static_cast<juce::Component*> (moveImageCheckbox), editImageToolButton, deleteImageButton })
        if (control != nullptr)
            control->setEnabled (any);
}

void PhotoJoiner::addTileAtClick (SxClickTool* tool, const QuadPoint& imagePoint, bool shiftDown)
{
    juce::ignoreUnused (shiftDown);
    if (isTool (tool, addPlacementTool))
    {
        // The new tile takes its look from a random existing one: from the selection when it holds
        // two or more tiles, otherwise from all of them.
        auto candidates = getSelectedTiles();
        if (candidates.size() <= 1)
            candidates = tiles;

        if (! candidates.empty())
        {
            const int count = (int) candidates.size();
            // The clamp covers a draw that reaches 1: with 4 tiles, 1.0 * 4 = 4 would lie past the
            // end and becomes 3.
            const int pick = clampTo (truncToInt (systemRandomFloat() * (float) count), 0, count - 1);

            auto* tile = createPlacement();
            tile->copyFrom (*candidates[(size_t) pick]);
            // The copy keeps the look but not the picture. The location has to go too, since
            // loadProperties() matches pictures by it and could give the picture back after a
            // reload.
            tile->releaseImage();
            tile->imageLocation = {};
            tile->center = imagePoint;
            // The qualified call runs the base placement's update and bypasses any override in the
            // tile's own class.
            tile->SxPlacement::update();

            const QuadPoint size = getWorkingSize();
            tile->imagePlacement.center = QuadPoint (size.x * 0.5f, size.y * 0.5f);
            tile->imagePlacement.scale = size;
            tile->imagePlacement.update();

            // The others are cleared so that the new tile is the only one selected.
            for (auto* other : tiles)
                other->isSelected = false;
            tiles.push_back (tile);
            tile->isSelected = true;
            selectFirstTilePending = true;
        }
    }

    refreshPanels();
    pushUndoState();
    requestRender();
}

void PhotoJoiner::deletePlacementsForTool (SxPlacementTool* tool)
{
    // The move-image tool works on pictures inside tiles, so a delete from it must not remove the
    // tiles themselves.
    if (! isTool (tool, placementTool))
        return;

    const auto before = tiles.size();
    // remove_if applies the predicate exactly once to each element, so each selected tile is
    // deleted once. The erase then cuts off the leftover pointers before the list is read again.
    tiles.erase (std::remove_if (tiles.begin(), tiles.end(),
                                 [] (PhotoJoinerPlacement* tile)
                                 {
                                     if (! tile->isSelected)
                                         return false;
                                     delete tile;
                                     return true;
                                 }),
                 tiles.end());

    // Nothing was selected, so no undo state is pushed for a step that changed nothing.
    if (tiles.size() == before)
        return;

    // The selected tiles have just been deleted, so the first remaining one is selected to give
    // the panels a tile to show. An empty list has no index 0 and is left without a selection.
    if (! tiles.empty())
        selectTile (0);
    refreshPanels();
    pushUndoState();
    requestRender();
}

void PhotoJoiner::photoJoinerSpareHook() {}

void PhotoJoiner::updateAllTiles()
{
    for (auto* tile : tiles)
        tile->update();
}
