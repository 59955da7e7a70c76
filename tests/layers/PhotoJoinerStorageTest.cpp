/*
 * Saves collages into property sets, loads them into other layers and compares what comes back,
 * then checks how the tile selection reaches the panel controls. The storage tests cover key
 * order, pictures shared between tiles, missing keys, records without a picture list and counts
 * that refuse a load. A refused load must leave the layer, and the stack around it, as they were.
 * For the selection tests, Panels lends a layer its controls and takes the pointers back before
 * they are destroyed.
 */
#include "PhotoJoinerTestSupport.h"
#include "TestLayers.h"

#include "imaging/SxShading.h"
#include "layers/LayerColorValueTarget.h"
#include "layers/LayerLoadReport.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxMainTabComponent.h"

#include <gtest/gtest.h>

namespace
{
// Returns the keys from first onwards, in stored order, which drops whatever was written before
// the collage's own keys. If first is missing, indexOf gives -1, nothing is removed, and the
// comparison fails with the whole list in view.
juce::StringArray keysFrom (SxPropertySet& set, const juce::String& first)
{
    auto keys = set.getAllProperties().getAllKeys();
    keys.removeRange (0, keys.indexOf (first));
    return keys;
}

/** Three tiles on one picture, and one tile showing the photo. */
SxImageRgbaBytes* giveSharedPicture (PhotoJoiner& layer, const juce::String& location)
{
    // The local pointer lets go on return, so the raw pointer handed back is valid only while at
    // least one tile still holds the picture.
    auto picture = makeSxImage<SxImageRgbaBytes> (6, 3);
    // A marker byte, the first one of the second pixel in row 1. Finding 77 there after a load
    // shows that the pixels came through.
    picture->getRow (1)[4] = 77;
    for (int i = 0; i < 4; ++i)
        layer.addTile (i, QuadPoint (20.0f + 10.0f * (float) i, 30.0f), QuadPoint (20.0f, 20.0f));
    for (int i = 0; i < 3; ++i)
    {
        layer.tiles[(size_t) i]->imageLocation = location;
        layer.tiles[(size_t) i]->setCustomImage (picture.get());
    }
    // A selected tile in the saved collage makes it meaningful to check that none is selected
    // after loading.
    layer.tiles[1]->isSelected = true;
    return picture.get(); // the tiles hold it
}
} // namespace

// Pins the names and the order of the stored keys, so that a renamed, moved or dropped key is
// noticed before it changes saved records.
TEST (PhotoJoinerStorage, GoldenKeyOrder)
{
    Collage collage (200, 100);
    collage.layer.addTile (0, QuadPoint (50.0f, 50.0f), QuadPoint (30.0f, 30.0f));
    // The first number is alpha: 9 comes back under .alpha and 200 under .red in the checks below.
    collage.layer.settings->paperFadeColor = { 9, 200, 100, 50 };

    SxPropertySet set;
    collage.layer.saveProperties (set, LayerSaveOptions());

    juce::StringArray expected { "tileInset",
                                 "moveImageChecked",
                                 "autoTileData->tileRatio",
                                 "autoTileData->tileSize",
                                 "autoTileData->seed",
                                 "autoTileData->tileSizeShift",
                                 "autoTileData->extraTiles",
                                 "autoTileData->imageVariation",
                                 "autoTileData->colorVariation",
                                 "autoTileData->saturateShift",
                                 "autoTileData->imageShift",
                                 "autoTileData->tileRotation",
                                 "autoTileData->curl",
                                 "autoTileData->photoShift",
                                 "autoTileData->paperTexture",
                                 "autoTileData->paperTextureScale",
                                 "autoTileData->tileShape",
                                 "autoTileData->grain",
                                 "autoTileData->paperFade",
                                 "autoTileData->paperFadeColor.red",
                                 "autoTileData->paperFadeColor.green",
                                 "autoTileData->paperFadeColor.blue",
                                 "autoTileData->paperFadeColor.alpha",
                                 "SxShading",
                                 "dropShadowHeight",
                                 "dropShadowStrength",
                                 "backgroundStyleMode" };
    // The names ending in Color stand for four keys each, with alpha written last though it comes
    // first in SxColourBytes. The six names thus add 3 * 4 + 3 = 15 keys.
    for (const char* key : { "backgroundColor", "backgroundStrength", "backgroundPaper", "backgroundPaperColor",
                             "backgroundPaperTintStrength", "tileBackgroundColor" })
    {
        const juce::String k (key);
        if (k.endsWith ("Color"))
            for (const char* end : { ".red", ".green", ".blue", ".alpha" })
                expected.add (k + end);
        else
            expected.add (k);
    }
    // imageLocationCount is expected even though no tile has a picture of its own.
    expected.addArray ({ "numOfTiles", "tile0", "imageLocationCount" });

    auto keys = keysFrom (set, "tileInset");
    // Only the layer base's keys may follow.
    keys.removeRange (expected.size(), keys.size());
    EXPECT_EQ (keys, expected);
    EXPECT_EQ (set.getValue ("autoTileData->paperFadeColor.red", {}), "200");
    EXPECT_EQ (set.getValue ("autoTileData->paperFadeColor.alpha", {}), "9");
    EXPECT_EQ (set.getValue ("autoTileData->tileShape", {}), "00_shape");
}

// Saves three tiles that share a picture and a fourth without one, in three ways: mode 0 with
// default options, which encodes the picture, mode 1 for a copy and mode 2 in memory, which both
// attach the object itself. Each way must store the picture once and give the loaded tiles one
// common object.
TEST (PhotoJoinerStorage, PicturesAreStoredOnceAndShared)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        LayerSaveOptions options;
        if (mode == 1)
            options.forCopy = 1;
        if (mode == 2)
            options.inMemory = 1;

        Collage collage (200, 100);
        auto* picture = giveSharedPicture (collage.layer, "/pictures/shared.png");
        SxPropertySet set;
        collage.layer.saveProperties (set, options);

        EXPECT_EQ (set.getIntValue ("numOfTiles", -1), 4);
        // Three tiles name the same location, so the list has a single entry, not three.
        EXPECT_EQ (set.getIntValue ("imageLocationCount", -1), 1);
        EXPECT_EQ (set.getValue ("imageLocation0", {}), "/pictures/shared.png");
        EXPECT_FALSE (set.containsKey ("imageLocation1"));
        if (mode == 0)
        {
            EXPECT_TRUE (set.containsKey ("image0_data"));
            EXPECT_FALSE (set.containsKey ("image1_data"));
            EXPECT_EQ (set.getImage ("image0"), nullptr);
        }
        else
        {
            // Attached as the object itself, not encoded.
            EXPECT_EQ (set.getImage ("image0"), picture);
            EXPECT_FALSE (set.containsKey ("image0_data"));
        }

        Collage other (200, 100);
        LayerLoadReport report;
        // Loads with the options used for saving, since they decide whether the picture is there
        // as an object or as encoded data.
        other.layer.loadProperties (set, options, &report);
        EXPECT_TRUE (report.isOk());
        ASSERT_EQ (other.layer.tiles.size(), 4u);
        auto* loaded = other.layer.tiles[0]->customImage.get();
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (other.layer.tiles[1]->customImage.get(), loaded);
        EXPECT_EQ (other.layer.tiles[2]->customImage.get(), loaded);
        EXPECT_EQ (other.layer.tiles[3]->customImage, nullptr);
        EXPECT_EQ (loaded->getRow (1)[4], 77);
        // An attached picture comes back as the very same object. An encoded one is a new object
        // held by exactly the three tiles, so a count above 3 would mean that something else kept
        // a reference.
        if (mode != 0)
            EXPECT_EQ (loaded, picture);
        else
            EXPECT_EQ (loaded->getReferenceCount(), 3);

        // The picture's proportions (2 : 1) from the stored width.
        const auto& image = other.layer.tiles[0]->imagePlacement;
        EXPECT_FLOAT_EQ (image.scale.x, 2.0f * image.scale.y);
        // seed and fadeReach must return unchanged, because the tile's random effects are drawn
        // from its seed and would otherwise look different after loading.
        EXPECT_EQ (other.layer.tiles[0]->seed, collage.layer.tiles[0]->seed);
        EXPECT_EQ (other.layer.tiles[0]->fadeReach, collage.layer.tiles[0]->fadeReach);

        // No tile is selected after loading; the next render selects the first.
        for (auto* tile : other.layer.tiles)
            EXPECT_FALSE (tile->isSelected);
        EXPECT_TRUE (other.layer.selectFirstTilePending);
    }
}

// Loads an empty set over a collage with content, then sends a fresh layer through a round trip. A
// missing key yields a fixed value and not the one the layer had before.
TEST (PhotoJoinerStorage, MissingKeysAndPinnedValues)
{
    Collage collage (100, 100);
    collage.layer.addTile (0, QuadPoint (50.0f, 50.0f), QuadPoint (30.0f, 30.0f));
    // Cleared beforehand, so the check further down can tell whether loading set it.
    collage.layer.generateTilesPending = false;

    SxPropertySet empty;
    collage.layer.loadProperties (empty, LayerSaveOptions());
    EXPECT_EQ (collage.layer.settings->paperTextureScale, 0.5f);
    EXPECT_EQ (collage.layer.settings->paperTexture, 0.0f);
    EXPECT_EQ (collage.layer.settings->tileShape, "");
    EXPECT_EQ (collage.layer.backgroundStyleMode, 0);
    EXPECT_EQ (collage.layer.backgroundColor, (SxColourBytes { 0, 0, 0, 0 }));
    // A missing tile count means zero tiles, so the tile added above has to be gone.
    EXPECT_TRUE (collage.layer.tiles.empty());
    EXPECT_FALSE (collage.layer.generateTilesPending); // loading leaves the flag as it was

    // A round trip turns the collage light's 0.3 into 0.35: pinned on purpose.
    PhotoJoiner fresh;
    EXPECT_EQ (fresh.shading->lights[0]->lightElevationLowerModifier, 0.3f);
    SxPropertySet set;
    fresh.saveProperties (set, LayerSaveOptions());
    fresh.loadProperties (set, LayerSaveOptions());
    EXPECT_EQ (fresh.shading->lights[0]->lightElevationLowerModifier, 0.35f);
    EXPECT_EQ (fresh.shading->lights[0]->shadowRadius, 4.0f);
    // A saved and loaded fresh collage keeps style 1, whereas the empty set above gave 0; the
    // value for a missing key is not the one a new layer starts with.
    EXPECT_EQ (fresh.backgroundStyleMode, 1);
    EXPECT_EQ (fresh.settings->tileShape, "00_shape");
}

// Loads a record without a picture list, where only the location kept with each tile can lead to
// its picture. An absolute path is opened, a relative one is reported and its tile falls back to
// the photo.
TEST (PhotoJoinerStorage, OlderRecordsFindPicturesThroughLocations)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("photojoiner-pics");
    folder.createDirectory();
    const auto file = folder.getChildFile ("tall.png");
    {
        // The file is 4 by 8 while the picture in memory is 6 by 3, so a loaded width of 4 proves
        // that the picture was read from disk.
        juce::Image tall (juce::Image::ARGB, 4, 8, true);
        tall.setPixelAt (1, 1, juce::Colours::red);
        const auto bytes = pngOf (tall);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    Collage collage (300, 200);
    giveSharedPicture (collage.layer, file.getFullPathName());
    collage.layer.tiles[3]->imageLocation = "relative/tall.png"; // never opened
    // The same picture under a second location makes the save write a second list entry, which is
    // why the keys numbered 1 are removed below too.
    collage.layer.tiles[3]->setCustomImage (collage.layer.tiles[0]->customImage.get());
    collage.layer.tiles[3]->imagePlacement.orientation = 0.25;
    SxPropertySet set;
    collage.layer.saveProperties (set, LayerSaveOptions());
    // Taking out the count, the locations and the picture data leaves the tiles' own imageLocation
    // values as the only trace of the pictures.
    for (const char* key : { "imageLocationCount", "imageLocation0", "imageLocation1", "image0_data", "image1_data" })
        set.removeValue (key);

    Collage other (300, 200);
    LayerLoadReport report;
    other.layer.loadProperties (set, LayerSaveOptions(), &report);
    ASSERT_EQ (other.layer.tiles.size(), 4u);
    auto* picture = other.layer.tiles[0]->customImage.get();
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getWidth(), 4);
    // Tiles with the same location must share one loaded object, as they do when a picture list is
    // present.
    EXPECT_EQ (other.layer.tiles[2]->customImage.get(), picture);
    // The proportions come from the file: 8 / 4 makes the height twice the width.
    EXPECT_FLOAT_EQ (other.layer.tiles[0]->imagePlacement.scale.y, 2.0f * other.layer.tiles[0]->imagePlacement.scale.x);

    // The relative location is named in the report; its tile shows the photo over the working image.
    const auto* lost = other.layer.tiles[3];
    EXPECT_EQ (lost->customImage, nullptr);
    EXPECT_EQ (lost->imageLocation, "relative/tall.png");
    // The fallback centres on the pixel grid of the working image: (300 - 1) / 2 = 149.5 and (200
    // - 1) / 2 = 99.5, with the full 300 by 200 as its scale.
    EXPECT_FLOAT_EQ (lost->imagePlacement.center.x, 149.5f);
    EXPECT_FLOAT_EQ (lost->imagePlacement.center.y, 99.5f);
    EXPECT_FLOAT_EQ (lost->imagePlacement.scale.x, 300.0f);
    EXPECT_FLOAT_EQ (lost->imagePlacement.scale.y, 200.0f);
    // Only the centre and the size are reset for the fallback; the stored rotation of 0.25 stays.
    EXPECT_NEAR (lost->imagePlacement.orientation, 0.25, 1e-6);
    EXPECT_TRUE (report.getWarnings().joinIntoString ("\n").contains ("relative/tall.png"));

    folder.deleteRecursively();
}

// Counts that can't be right must refuse the load before anything is changed: too many tiles, more
// pictures than tiles, and the largest int.
TEST (PhotoJoinerStorage, AbsurdCountsRefuseTheLoad)
{
    struct Case
    {
        int tiles, pictures;
    };
    const Case cases[] = { { 100001, 0 }, { 2, 3 }, { 2147483647, 0 } };
    for (const auto& c : cases)
    {
        Collage collage (100, 100);
        collage.layer.addTile (0, QuadPoint (50.0f, 50.0f), QuadPoint (30.0f, 30.0f));
        SxPropertySet set;
        set.setIntValue ("numOfTiles", c.tiles);
        set.setIntValue ("imageLocationCount", c.pictures);
        // Differs from the collage's current style of 1, so a load that applied some keys before
        // refusing would be caught.
        set.setIntValue ("backgroundStyleMode", 2);

        LayerLoadReport report;
        collage.layer.loadProperties (set, LayerSaveOptions(), &report);
        EXPECT_TRUE (report.wasRefused()) << c.tiles;
        EXPECT_TRUE (report.getRefusalReason().isNotEmpty());
        // The tile added before the load and the old background style must both still be there.
        EXPECT_EQ (collage.layer.tiles.size(), 1u);
        EXPECT_EQ (collage.layer.backgroundStyleMode, 1);
    }
}

namespace
{
/** A collage that the registry can make, to load through a stored stack (the product class itself stays
    unregistered). */
class RegisteredCollage : public PhotoJoiner
{
public:
    // The stack's loader finds a prototype by this name, so it has to match the ClassName1 value
    // stored in the test.
    juce::String getClassName() const override { return "TestRegisteredCollage"; }
    Layer* createNewInstance() override { return new RegisteredCollage(); }
};
} // namespace

// A single refused layer must refuse the whole stack. The load goes through LayerManager, and the
// layers already there must stay in place.
TEST (PhotoJoinerStorage, ARefusedCollageCommitsNoStack)
{
    ScopedRegistries registries;
    RegisteredCollage prototype;
    FillLayer fillPrototype;
    registerLayerPrototype (&prototype);
    registerLayerPrototype (&fillPrototype);

    TestLayerHost host;
    SxImageRgbaBytes photo (64, 64);
    host.photo = &photo;
    LayerManager manager;
    manager.callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = &photo;
    manager.appendLayer (photoLayer);
    auto* kept = new FillLayer();
    // This layer gets index 1, which is why the keys ending in 1 are the ones replaced below.
    ASSERT_TRUE (manager.appendLayer (kept));

    SxPropertySet stack;
    manager.saveLayers (stack, LayerSaveOptions());
    // Replace the stored layer with a collage whose tile count is past the cap.
    stack.setStringValue ("ClassName1", "TestRegisteredCollage");
    // The tile count alone is enough for a refusal, so the other keys can be left out.
    SxPropertySet bad;
    bad.setIntValue ("numOfTiles", 100001);
    std::unique_ptr<juce::XmlElement> xml (bad.createPlistXml());
    stack.setValue ("EffectDictionary1", xml.get());

    const auto report = manager.loadLayers (stack, &host, LayerSaveOptions(), false);
    EXPECT_TRUE (report.wasRefused());
    ASSERT_EQ (manager.layers.size(), 2u);
    // Comparing the pointer shows that the old layer itself was kept and not rebuilt from the
    // record.
    EXPECT_EQ (manager.layers[1], kept);
}

//==============================================================================
namespace
{
// Records the last colour it was given and how often, so a test can check both the value and that
// it was set just once.
struct ColourControl : public juce::Component, public LayerColorValueTarget
{
    void setColorValue (SxColourBytes colour) override
    {
        value = colour;
        ++calls;
    }
    SxColourBytes getColorValue() const override { return value; }
    SxColourBytes value;
    int calls = 0;
};

// Counts slider notifications, to show that the layer moves the sliders without telling their
// listeners.
struct CountingListener : public juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++calls; }
    int calls = 0;
};

/** The four panels with the per-tile controls as named children of the per-tile panel. */
struct Panels
{
    explicit Panels (PhotoJoiner& layerToUse) : layer (layerToUse)
    {
        for (const char* name : { "contrastSliderPro", "colorSliderPro", "saturationSlider", "curlSlider",
                                  "paperTextureSlider", "paperTextureScaleSlider", "paperFadeSlider", "grainSlider" })
        {
            auto* slider = sliders.add (new juce::Slider (name));
            // The interval of 0 allows any value, so an average such as 0.35 isn't rounded to a
            // step.
            slider->setRange (-10.0, 10.0, 0.0);
            // -5 marks a slider that the layer hasn't touched; the tests expect it while no tile
            // is selected.
            slider->setValue (-5.0, juce::dontSendNotification);
            slider->addListener (&listener);
            inner.addAndMakeVisible (slider);
        }
        colour.setName ("paperFadeColorPicker");
        inner.addAndMakeVisible (colour);
        select.addAndMakeVisible (inner);

        layer.mainPanel = &main;
        layer.backgroundPanel = &background;
        layer.multiSelectPanel = &multi;
        layer.selectPanel = &select;
        layer.moveImageCheckbox = &checkbox;
        layer.editImageToolButton = &editButton;
        layer.deleteImageButton = &deleteButton;
        // A real, empty tab: the layer only tests that one exists.
        layer.panelTabs.push_back (&tab);
    }

    // The layer outlives the panels, so each pointer set in the constructor is cleared before the
    // components are destroyed.
    ~Panels()
    {
        layer.panelTabs.clear();
        layer.mainPanel = layer.backgroundPanel = layer.multiSelectPanel = layer.selectPanel = nullptr;
        layer.moveImageCheckbox = nullptr;
        layer.editImageToolButton = layer.deleteImageButton = nullptr;
    }

    // An unknown name returns -100, which lies outside the sliders' range and so can't be mistaken
    // for a real value.
    double valueOf (const char* name)
    {
        for (auto* s : sliders)
            if (s->getName() == name)
                return s->getValue();
        return -100.0;
    }

    PhotoJoiner& layer;
    juce::Component main, background, multi, select, inner;
    SxMainTabComponent tab { 0, false };
    juce::OwnedArray<juce::Slider> sliders;
    ColourControl colour;
    SxCheckbox checkbox { "moveImageCheckbox", "Move Image", nullptr };
    juce::ToggleButton editButton, deleteButton;
    CountingListener listener;
};
} // namespace

// Goes from no selection to two tiles and then to one, checking after each step what the panel
// shows. Sliders take the mean of the selected tiles.
TEST (PhotoJoinerSelection, AveragesOfTheSelectedTilesLandInThePanel)
{
    Collage collage (100, 100);
    auto& layer = collage.layer;
    for (int i = 0; i < 3; ++i)
        layer.addTile (i, QuadPoint (20.0f * (float) i + 20.0f, 50.0f), QuadPoint (10.0f, 10.0f));
    layer.tiles[0]->contrastVariation = 0.2f;
    layer.tiles[1]->contrastVariation = 0.5f;
    layer.tiles[0]->grain = 1.0f;
    layer.tiles[1]->grain = 2.0f;
    // Counting this tile as well would give a grain of (1 + 2 + 9) / 3 = 4 in place of the
    // expected 1.5.
    layer.tiles[2]->grain = 9.0f; // not selected
    layer.tiles[0]->paperFadeColor = { 255, 10, 101, 0 };
    layer.tiles[1]->paperFadeColor = { 254, 20, 100, 3 };

    Panels panels (layer);

    // No selection: nothing changes, and the tool-bar controls are disabled.
    for (auto* tile : layer.tiles)
        tile->isSelected = false;
    layer.tileSelectionChanged (nullptr);
    // The slider still holds its starting mark: an empty selection leaves the values alone and
    // doesn't reset them to zero.
    EXPECT_EQ (panels.valueOf ("grainSlider"), -5.0);
    EXPECT_EQ (panels.colour.calls, 0);
    EXPECT_FALSE (panels.checkbox.isEnabled());
    EXPECT_FALSE (panels.deleteButton.isEnabled());

    layer.tiles[0]->isSelected = layer.tiles[1]->isSelected = true;
    layer.tileSelectionChanged (nullptr);
    EXPECT_FLOAT_EQ ((float) panels.valueOf ("contrastSliderPro"), 0.35f);
    EXPECT_FLOAT_EQ ((float) panels.valueOf ("grainSlider"), 1.5f);
    EXPECT_FLOAT_EQ ((float) panels.valueOf ("paperTextureScaleSlider"), layer.tiles[0]->paperTextureScale);
    EXPECT_FLOAT_EQ ((float) panels.valueOf ("curlSlider"), (layer.tiles[0]->curl + layer.tiles[1]->curl) / 2.0f);
    EXPECT_EQ (panels.colour.calls, 1);
    // Alpha is (255 + 254) / 2 = 254.5 and becomes 254, green 100.5 becomes 100 and blue 1.5
    // becomes 1.
    EXPECT_EQ (panels.colour.value, (SxColourBytes { 254, 15, 100, 1 })); // truncated per channel
    EXPECT_EQ (panels.listener.calls, 0);                                 // no listener is told
    EXPECT_TRUE (panels.checkbox.isEnabled());
    EXPECT_TRUE (panels.editButton.isEnabled());
    EXPECT_TRUE (panels.deleteButton.isEnabled());

    // selectTile: one tile selected, shown in the panel.
    layer.selectTile (2);
    EXPECT_EQ (layer.getSelectedTiles(), std::vector<PhotoJoinerPlacement*> { layer.tiles[2] });
    EXPECT_FLOAT_EQ ((float) panels.valueOf ("grainSlider"), 9.0f);
}

// Runs the selection and the wizard on a layer that was never given any panels, so the code must
// cope with the controls being absent.
TEST (PhotoJoinerSelection, WithoutPanelsNothingIsTouched)
{
    Collage collage (100, 100);
    auto& layer = collage.layer;
    layer.addTile (0, QuadPoint (50.0f, 50.0f), QuadPoint (10.0f, 10.0f));
    layer.addTile (1, QuadPoint (60.0f, 50.0f), QuadPoint (10.0f, 10.0f));
    layer.selectTile (1);
    EXPECT_FALSE (layer.tiles[0]->isSelected);
    EXPECT_TRUE (layer.tiles[1]->isSelected);
    layer.generateFromWizard (false);
    // The count covers the whole test, so the wizard pushes one undo state and selectTile adds
    // none.
    EXPECT_EQ (collage.host.pushUndoStateCount, 1);
    // The wizard replaces the tiles; if it made any, exactly one is selected, and an empty result
    // selects nothing.
    EXPECT_EQ (layer.getSelectedTiles().size(), layer.tiles.empty() ? 0u : 1u);
}
