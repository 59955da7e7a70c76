/*
 * Checks how a tile placement is stored, reloaded, fitted to another image size, updated from its
 * seed and copied. Most tests save a tile into a property set and load it into a fresh one, so the
 * two directions are tested against each other, and the key order and some stored texts are also
 * compared with fixed values. The curl and fade results are not in the record: update() derives
 * them from the seed and curl, and loading must arrive at the same numbers. The final test counts
 * references to a picture shared between tiles.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerLoadReport.h"
#include "layers/PhotoJoinerPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The keys of the nested record stored under key, in their stored order. */
juce::StringArray recordKeys (const SxPropertySet& parent, const juce::String& key, SxPropertySet* out = nullptr)
{
    // The record stays empty when the key holds no XML, so a missing record comes back as an empty
    // key list and an empty out set.
    SxPropertySet record;
    if (auto xml = parent.getXmlValue (key))
        record.restoreFromPlistXml (*xml);
    if (out != nullptr)
        *out = record;
    return record.getAllProperties().getAllKeys();
}

// Gives the stored fields values that differ from the ones set at construction, so a dropped or
// swapped field shows up in a comparison. update() comes last because the curl and fade results
// depend on the seed and curl set above it.
void fillTile (PhotoJoinerPlacement& tile)
{
    tile.center = QuadPoint (123.456f, 78.9f);
    tile.scale = QuadPoint (210.5f, 140.25f);
    tile.orientation = 0.1234567;
    tile.isSelected = true;
    tile.imagePlacement.center = QuadPoint (400.5f, 300.25f);
    tile.imagePlacement.scale = QuadPoint (800.0f, 600.0f);
    tile.imagePlacement.orientation = -0.0321;
    tile.contrastVariation = 0.61f;
    tile.colorVariation = 0.13f;
    tile.saturation = -0.07f;
    tile.curl = 0.33f;
    tile.paperTexture = 0.2f;
    tile.paperTextureScale = 0.47f;
    tile.grain = 0.31f;
    tile.paperFade = 0.42f;
    tile.paperFadeColor = { 200, 255, 128, 3 };
    tile.seed = 987654;
    tile.update();
}
} // namespace

TEST (PhotoJoinerPlacement, ConstructionValues)
{
    PhotoJoinerPlacement tile;
    EXPECT_EQ (tile.imagePlacement.scale.x, 1.0f);
    EXPECT_EQ (tile.imagePlacement.scale.y, 1.0f);
    // Half of the unit scale, so the corners are ready without a call to update().
    EXPECT_EQ (tile.imagePlacement.corners[3].x, 0.5f); // corners computed
    EXPECT_EQ (tile.customImage, nullptr);
    EXPECT_EQ (tile.paperTexture, 0.5f);
    EXPECT_EQ (tile.paperTextureScale, 0.5f);
    EXPECT_EQ (tile.paperFadeColor, (SxColourBytes { 255, 255, 255, 255 }));
    EXPECT_EQ (tile.curlSpread, 1.0f);
    EXPECT_EQ (tile.curlDepth, 0.1f);

    // The automatic tile data starts with a transparent black fade colour, unlike the opaque white
    // of a placement.
    AutoTileData data;
    EXPECT_EQ (data.paperFadeColor, (SxColourBytes { 0, 0, 0, 0 }));
    EXPECT_TRUE (data.tileShape.isEmpty());
}

TEST (PhotoJoinerPlacement, StoredRecordKeepsEveryValueAndGoldenKeyOrder)
{
    PhotoJoinerPlacement tile;
    fillTile (tile);
    // The location is stored only with a picture.
    tile.imageLocation = "/pictures/a.png";

    SxPropertySet parent;
    // The last two arguments are the image's width and height. They go into the record as
    // origImageSize, which a later load uses to fit the tile to its own image.
    tile.saveProperties (LayerSaveOptions(), parent, "tile0", 1000.0f, 800.0f);

    SxPropertySet record;
    // StringArray equality is sensitive to order, so moving a key in the save code fails here even
    // if the values still load. curlPower, curlSpread, curlDepth and fadeReach are missing from
    // the list because they are derived again on load.
    const juce::StringArray expected { "origImageSize.x",
                                       "origImageSize.y",
                                       "transform.center.x",
                                       "transform.center.y",
                                       "transform.scale.x",
                                       "transform.scale.y",
                                       "transform.orientation",
                                       "isSelected",
                                       "imagePlacement.center.x",
                                       "imagePlacement.center.y",
                                       "imagePlacement.scale.x",
                                       "imagePlacement.scale.y",
                                       "imagePlacement.orientation",
                                       "contrastVariation",
                                       "colorVariation",
                                       "saturation",
                                       "curl",
                                       "fixedCurlDepth",
                                       "paperTexture",
                                       "paperTextureScale",
                                       "seed",
                                       "grain",
                                       "paperFade",
                                       "paperFadeColor.red",
                                       "paperFadeColor.green",
                                       "paperFadeColor.blue",
                                       "paperFadeColor.alpha",
                                       "imageLocation" };
    EXPECT_EQ (recordKeys (parent, "tile0", &record), expected);
    // fillTile sets the colour bytes to 200, 255, 128, 3, so red is the second byte and not the
    // first.
    EXPECT_EQ (record.getValue ("paperFadeColor.red", {}), "255");
    EXPECT_EQ (record.getValue ("transform.center.x", {}), "123.456"); // pixels, not thousandths
    EXPECT_EQ (record.getValue ("seed", {}), "987654");
    // The fallback "x" tells an empty stored value from a missing key. The tile has a location but
    // no picture, so the key is written with empty text.
    EXPECT_EQ (record.getValue ("imageLocation", "x"), "");

    PhotoJoinerPlacement loaded;
    // The image size is the same as at the save, so the tile's position and size come back
    // unscaled.
    loaded.loadProperties (LayerSaveOptions(), parent, "tile0", 1000.0f, 800.0f);

    EXPECT_FLOAT_EQ (loaded.center.x, 123.456f);
    EXPECT_FLOAT_EQ (loaded.center.y, 78.9f);
    EXPECT_FLOAT_EQ (loaded.scale.x, 210.5f);
    EXPECT_FLOAT_EQ (loaded.scale.y, 140.25f);
    EXPECT_NEAR (loaded.orientation, 0.1234567, 1e-6);
    EXPECT_TRUE (loaded.isSelected);
    EXPECT_FLOAT_EQ (loaded.imagePlacement.center.x, 400.5f);
    EXPECT_FLOAT_EQ (loaded.imagePlacement.center.y, 300.25f);
    // Without a location the image placement takes the image's proportions (1000 / 800).
    EXPECT_FLOAT_EQ (loaded.imagePlacement.scale.x, 750.0f);
    // The height is kept and the width follows from it: 600 * 1000 / 800 = 750, in place of the
    // stored 800.
    EXPECT_FLOAT_EQ (loaded.imagePlacement.scale.y, 600.0f);
    EXPECT_NEAR (loaded.imagePlacement.orientation, -0.0321, 1e-6);
    EXPECT_FLOAT_EQ (loaded.contrastVariation, 0.61f);
    EXPECT_FLOAT_EQ (loaded.colorVariation, 0.13f);
    EXPECT_FLOAT_EQ (loaded.saturation, -0.07f);
    EXPECT_FLOAT_EQ (loaded.curl, 0.33f);
    EXPECT_FLOAT_EQ (loaded.paperTexture, 0.2f);
    EXPECT_FLOAT_EQ (loaded.paperTextureScale, 0.47f);
    EXPECT_FLOAT_EQ (loaded.grain, 0.31f);
    EXPECT_FLOAT_EQ (loaded.paperFade, 0.42f);
    EXPECT_EQ (loaded.paperFadeColor, tile.paperFadeColor);
    EXPECT_EQ (loaded.seed, 987654);
    // These four were never stored. Exact equality shows that loading runs the same derivation
    // from the restored seed and curl.
    EXPECT_EQ (loaded.curlPower, tile.curlPower);
    EXPECT_EQ (loaded.curlSpread, tile.curlSpread);
    EXPECT_EQ (loaded.curlDepth, tile.curlDepth);
    EXPECT_EQ (loaded.fadeReach, tile.fadeReach);
}

TEST (PhotoJoinerPlacement, InMemoryAndCopyAttachAChildSet)
{
    // Pass 0 sets only inMemory and pass 1 only forCopy, which shows that either flag alone
    // selects the child set.
    for (int flag = 0; flag < 2; ++flag)
    {
        LayerSaveOptions options;
        (flag == 0 ? options.inMemory : options.forCopy) = 1;

        PhotoJoinerPlacement tile;
        fillTile (tile);
        SxPropertySet parent;
        tile.saveProperties (options, parent, "tile3", 500.0f, 500.0f);
        // The record must not also appear as an ordinary value under the same key.
        EXPECT_FALSE (parent.containsKey ("tile3"));
        EXPECT_EQ (parent.getChildSet ("tile3").getValue ("seed", {}), "987654");

        PhotoJoinerPlacement loaded;
        loaded.loadProperties (options, parent, "tile3", 500.0f, 500.0f);
        EXPECT_FLOAT_EQ (loaded.center.x, 123.456f);
        EXPECT_EQ (loaded.seed, 987654);
    }
}

TEST (PhotoJoinerPlacement, FitsToTheCurrentImage)
{
    PhotoJoinerPlacement tile;
    tile.center = QuadPoint (1000.0f, 500.0f);
    tile.scale = QuadPoint (200.0f, 100.0f);
    tile.imagePlacement.center = QuadPoint (1000.0f, 500.0f);
    tile.imagePlacement.scale = QuadPoint (2000.0f, 1000.0f);
    tile.imageLocation = "/somewhere/picture.png";
    SxImageRgbaBytes picture (4, 2);
    tile.setCustomImage (&picture);

    SxPropertySet parent;
    tile.saveProperties (LayerSaveOptions(), parent, "t", 2000.0f, 1000.0f);
    // The picture is a local declared after the tile, so it is destroyed first. The tile gives up
    // its reference here, while the picture still exists.
    tile.releaseImage();

    PhotoJoinerPlacement loaded;
    loaded.loadProperties (LayerSaveOptions(), parent, "t", 1000.0f, 1000.0f);
    // The image goes from 2000 x 1000 to 1000 x 1000, giving ratios of 0.5 and 1.0. The tile takes
    // the smaller one on both axes to keep its shape: 200 becomes 100 and 100 becomes 50.
    EXPECT_FLOAT_EQ (loaded.scale.x, 100.0f);
    EXPECT_FLOAT_EQ (loaded.scale.y, 50.0f);
    // The tile sat in the middle of the old image and must sit in the middle of the new one.
    EXPECT_FLOAT_EQ (loaded.center.x, 500.0f);
    EXPECT_FLOAT_EQ (loaded.center.y, 500.0f);
    // The picture scales by the larger ratio (1.0): it is not shrunk. With a location it keeps its size.
    EXPECT_FLOAT_EQ (loaded.imagePlacement.scale.x, 2000.0f);
    EXPECT_FLOAT_EQ (loaded.imagePlacement.scale.y, 1000.0f);
    EXPECT_FLOAT_EQ (loaded.imagePlacement.center.x, 500.0f);
    EXPECT_EQ (loaded.imageLocation, "/somewhere/picture.png");
}

TEST (PhotoJoinerPlacement, HandEditedRecordsLoadAsDefaults)
{
    // origX is the stored image width, with null meaning that the key is left out, and warned says
    // whether the load must report something. Only an unusable width warns: the last case has a
    // good width and a bad centre and expects no warning.
    struct Case
    {
        const char* origX;
        const char* centreX;
        bool warned;
    };
    const Case cases[] = { { nullptr, "100", true }, { "0", "100", true },   { "-5", "100", true },
                           { "nan", "100", true },   { "inf", "100", true }, { "400", "nan", false } };

    for (const auto& c : cases)
    {
        SxPropertySet record;
        if (c.origX != nullptr)
            record.setStringValue ("origImageSize.x", c.origX);
        record.setStringValue ("origImageSize.y", "400");
        record.setStringValue ("transform.center.x", c.centreX);
        // The infinite scale and the NaN curl are present in each case, including the one without
        // a warning, so replacing them with zero is silent.
        record.setStringValue ("transform.scale.x", "inf");
        record.setStringValue ("curl", "nan");
        std::unique_ptr<juce::XmlElement> xml (record.createPlistXml());
        SxPropertySet parent;
        parent.setValue ("t", xml.get());

        LayerLoadReport report;
        PhotoJoinerPlacement tile;
        // The image matches the valid stored size of 400, so a centre of 100 stays 100. The cases
        // with an unusable width expect the same unscaled 100.
        tile.loadProperties (LayerSaveOptions(), parent, "t", 400.0f, 400.0f, &report);
        SCOPED_TRACE (c.origX == nullptr ? "missing" : c.origX);
        EXPECT_TRUE (std::isfinite (tile.center.x));
        // atof turns "nan" into a NaN, so that case expects 0 and the others 100.
        EXPECT_EQ (tile.center.x, std::isfinite (std::atof (c.centreX)) ? 100.0f : 0.0f);
        EXPECT_EQ (tile.scale.x, 0.0f);
        EXPECT_EQ (tile.curl, 0.0f);
        // A placement is constructed with a depth of 0.1, so zero here shows that the depth was
        // derived again from the zeroed curl.
        EXPECT_EQ (tile.curlDepth, 0.0f);
        EXPECT_EQ (report.getWarnings().size() > 0, c.warned);
    }

    // No record at all: zeros fitted to the image, a transparent black fade colour.
    SxPropertySet empty;
    PhotoJoinerPlacement tile;
    tile.loadProperties (LayerSaveOptions(), empty, "missing", 300.0f, 200.0f);
    // Loading a missing record overwrites the construction values: the unit-like defaults and the
    // opaque white fade colour do not survive.
    EXPECT_EQ (tile.scale.x, 0.0f);
    EXPECT_EQ (tile.paperFadeColor, (SxColourBytes { 0, 0, 0, 0 }));
}

// Replays the generator beside update(). The order and number of draws are part of the stored
// format in effect, since a record keeps only the seed: an added, removed or moved draw would
// change the look of tiles saved earlier.
TEST (PhotoJoinerPlacement, UpdateDrawsFromTheSeed)
{
    for (bool fixed : { false, true })
    {
        PhotoJoinerPlacement tile;
        tile.seed = -12345;
        tile.curl = 0.8f;
        tile.fixedCurlDepth = fixed;
        tile.update();

        juce::Random r ((juce::int64) -12345);
        // The first draw belongs to update() but is not checked here. It must still be consumed,
        // or the later values would be off by one.
        r.nextFloat();
        EXPECT_EQ (tile.curlPower, r.nextFloat() * 2.0f);
        EXPECT_EQ (tile.curlSpread, r.nextFloat() * 0.45f + 1.0f);
        // A fixed depth uses curl itself and takes no draw, so curlDepth is 0.8 * 0.5 = 0.4.
        // Otherwise a draw scales it to somewhere from 0 up to 0.4, and fadeReach moves one draw
        // later.
        const float depth = fixed ? 0.8f : r.nextFloat() * 0.8f;
        EXPECT_EQ (tile.curlDepth, depth * 0.5f);
        EXPECT_EQ (tile.fadeReach, r.nextFloat() * 0.75f);
        // The shared generator stands just after the tile's draws: 4 with a fixed depth, 5 without.
        EXPECT_EQ (sharedRandomFloat(), r.nextFloat()) << fixed;
    }
}

TEST (PhotoJoinerPlacement, CopySharesThePicture)
{
    auto held = makeSxImage<SxImageRgbaBytes> (3, 3);
    // A plain pointer adds no reference, so the counts below cover only the holders under test. It
    // stays valid after held is reset because the tile keeps the picture alive.
    auto* picture = held.get();
    PhotoJoinerPlacement a;
    fillTile (a);
    a.imageLocation = "/p.png";
    a.setCustomImage (picture);
    held.reset(); // the tile holds the only reference now
    EXPECT_EQ (picture->getReferenceCount(), 1);

    {
        PhotoJoinerPlacement b;
        b.copyFrom (a);
        EXPECT_EQ (b.customImage.get(), picture);
        EXPECT_EQ (picture->getReferenceCount(), 2);
        EXPECT_EQ (b.imageLocation, "/p.png");
        EXPECT_EQ (b.seed, a.seed);
        EXPECT_EQ (b.fadeReach, a.fadeReach);
        EXPECT_EQ (b.center.x, a.center.x);
        EXPECT_EQ (b.corners[2].x, a.corners[2].x);
        EXPECT_TRUE (b.isSelected);
        EXPECT_EQ (b.imagePlacement.scale.x, a.imagePlacement.scale.x);

        // Releasing drops only this tile's reference. Its location stays, and the tile it was
        // copied from keeps the picture.
        b.releaseImage();
        EXPECT_EQ (b.customImage, nullptr);
        EXPECT_EQ (b.imageLocation, "/p.png");
        EXPECT_EQ (a.customImage.get(), picture);
        EXPECT_EQ (picture->getReferenceCount(), 1);
        // Takes the picture again so that b still holds it when the scope ends. The count of 1
        // afterwards then shows that destroying a tile gives its reference back.
        b.copyFrom (a);
    }
    EXPECT_EQ (picture->getReferenceCount(), 1);
}
