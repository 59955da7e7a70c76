// Pictures prepared off the message thread: on real photos, for any split of the rows, the canvas shows
// and paints the same bytes as after an in-place refresh by setImage; display images are handed back
// and written into only when nothing else holds them.

#include "CanvasTestSupport.h"

#include "harness/TestHarness.h"

#include "imaging/SxImageLoading.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** A shared photo; with alphaRamp its alpha falls from the top-left to the bottom-right corner, so that
    every alpha level meets real colours. */
SxImageRef<SxImageRgbaBytes> loadPhoto (const char* name, bool alphaRamp)
{
    juce::String reason;
    auto photo = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (getPhoto (name).getFullPathName(), &reason));

    if (photo == nullptr)
    {
        ADD_FAILURE() << name << ": " << reason;
        return photo;
    }

    if (alphaRamp)
    {
        const int span = juce::jmax (1, photo->width + photo->height - 2);

        for (int y = 0; y < photo->height; ++y)
            for (int x = 0; x < photo->width; ++x)
                photo->getRow (y)[(size_t) x * 4] = (juce::uint8) (255 - (x + y) * 255 / span);
    }

    return photo;
}

/** The rows of the image in bands of rowsPerBand, each band prepared on its own. */
GenericAppDocument::PreparedImage prepare (const SxImageRgbaBytes& image, juce::Image spare, int rowsPerBand)
{
    GenericAppDocument::PreparedImage prepared;
    prepared.display = GenericAppDocument::makePreparedDisplay (image, std::move (spare));
    prepared.opaque = true;

    for (int y = 0; y < image.height; y += rowsPerBand)
    {
        const int last = juce::jmin (y + rowsPerBand, image.height) - 1;
        prepared.opaque = GenericAppDocument::prepareImageRows (image, prepared.display, y, last) && prepared.opaque;
    }

    return prepared;
}

struct TwoCanvases
{
    TwoCanvases()
    {
        host.canvas = &prepared;

        for (auto* canvas : { &reference, &prepared })
            canvas->setSize (900, 700);
    }

    CanvasTestHost host;
    RecordingCanvas reference, prepared;
};
} // namespace

TEST (CanvasPreparedImage, ShowsAndPaintsWhatAnInPlaceRefreshShows)
{
    struct Case
    {
        const char* photo;
        bool alphaRamp;
    };

    for (const auto& c : { Case { "chicky_512.png", false }, Case { "building.jpg", false },
                           Case { "building.jpg", true }, Case { "chelsea.png", true } })
        for (const int rowsPerBand : { 1, 7, 100000 })
        {
            SCOPED_TRACE (juce::String (c.photo) + (c.alphaRamp ? " with an alpha ramp" : "") + ", bands of " +
                          juce::String (rowsPerBand));
            const auto photo = loadPhoto (c.photo, c.alphaRamp);
            ASSERT_NE (photo, nullptr);
            TwoCanvases f;

            // The second setImage of the same size refreshes in place.
            f.reference.setImage (photo.get());
            f.reference.setImage (photo.get());

            auto picture = prepare (*photo, {}, rowsPerBand);
            f.prepared.setPreparedImage (photo.get(), picture);

            EXPECT_EQ (f.prepared.getImage(), photo.get());
            EXPECT_EQ (firstDifferentPixel (f.prepared.getDisplayImage(), f.reference.getDisplayImage()), "");
            // The painting shows the opacity found too: the checkerboard shows only under transparent pixels.
            EXPECT_EQ (firstDifferentPixel (paintCanvas (f.prepared), paintCanvas (f.reference)), "");

            const auto shownArea = f.prepared.getImageViewBounds();
            EXPECT_TRUE (f.prepared.repaintedArea().contains (
                juce::Rectangle<float>::leftTopRightBottom (shownArea.left, shownArea.top, shownArea.right,
                                                            shownArea.bottom)
                    .getSmallestIntegerContainer()));
        }
}

TEST (CanvasPreparedImage, HandsBackTheDisplayItShowedAndWritesOnlyIntoImagesNothingElseHolds)
{
    const auto first = loadPhoto ("baboon.jpg", false);
    const auto second = loadPhoto ("chicky_512.png", false);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    TwoCanvases f;

    f.prepared.setImage (first.get());
    const auto* shownBefore = f.prepared.getDisplayImage().getPixelData();
    auto picture = prepare (*second, {}, 16);
    const auto* preparedData = picture.display.getPixelData();
    f.prepared.setPreparedImage (second.get(), picture);

    EXPECT_EQ (f.prepared.getDisplayImage().getPixelData(), preparedData);
    ASSERT_EQ (picture.display.getPixelData(), shownBefore);

    // Held elsewhere too, the handed-back image is never written into; once it is not, it is reused.
    juce::Image heldElsewhere = picture.display;
    const auto bytesBefore = heldElsewhere.createCopy();
    const auto fresh = GenericAppDocument::makePreparedDisplay (*first, std::move (picture.display));
    ASSERT_NE (fresh.getPixelData(), heldElsewhere.getPixelData());
    GenericAppDocument::prepareImageRows (*first, fresh, 0, first->height - 1);
    EXPECT_EQ (firstDifferentPixel (heldElsewhere, bytesBefore), "");
    auto reused = GenericAppDocument::makePreparedDisplay (*first, std::move (heldElsewhere));
    EXPECT_EQ (reused.getPixelData(), shownBefore);

    // A spare of another size gives a new image of the picture's size.
    const auto other = loadPhoto ("chelsea.png", false);
    ASSERT_NE (other, nullptr);
    const auto resized = GenericAppDocument::makePreparedDisplay (*other, std::move (reused));
    EXPECT_NE (resized.getPixelData(), shownBefore);
    EXPECT_EQ (resized.getBounds(), juce::Rectangle<int> (other->width, other->height));
}

TEST (CanvasPreparedImage, APictureOfAnotherSizeIsLeftAloneAndTheImageSetAsUsual)
{
    const auto photo = loadPhoto ("chicky_512.png", false);
    const auto larger = loadPhoto ("building.jpg", true);
    ASSERT_NE (photo, nullptr);
    ASSERT_NE (larger, nullptr);
    TwoCanvases f;

    auto picture = prepare (*photo, {}, 32);
    const auto* preparedData = picture.display.getPixelData();
    f.reference.setImage (larger.get());
    f.prepared.setPreparedImage (larger.get(), picture);

    EXPECT_EQ (picture.display.getPixelData(), preparedData);
    EXPECT_EQ (f.prepared.getImage(), larger.get());
    EXPECT_EQ (firstDifferentPixel (f.prepared.getDisplayImage(), f.reference.getDisplayImage()), "");

    // No image: none shown, as setImage (nullptr).
    f.prepared.setPreparedImage (nullptr, picture);
    EXPECT_EQ (f.prepared.getImage(), nullptr);
    EXPECT_FALSE (f.prepared.getDisplayImage().isValid());
    EXPECT_EQ (picture.display.getPixelData(), preparedData);
}
