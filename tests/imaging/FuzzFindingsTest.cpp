// Inputs on which fuzzing showed a reader going wrong, kept as fixtures in tests/imaging/data/fuzz/:
// each is refused with its reason, before anything of the size it declares is allocated.

#include "imaging/SxImageLoading.h"
#include "imaging/SxPhotoDecoder.h"

#include <gtest/gtest.h>

TEST (FuzzFindings, PhotoFilesAreRefusedWithTheirReason)
{
    struct Case
    {
        const char* fixture;
        const char* reason;
    };
    const Case cases[] = {
        // A 24 x 24 visible area over a stored raw area of 30000 x 30000 (the fuzz seed
        // cap-dng-raw-30000-square less its first byte): LibRaw allocated 1.8 GB and gave a picture.
        { "raw-area-over-cap.dng", SxPhotoDecoder::tooLarge },
    };

    const auto folder = juce::File (TESSALY_SOURCE_DIR).getChildFile ("tests/imaging/data/fuzz");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        const auto file = folder.getChildFile (c.fixture);
        ASSERT_TRUE (file.existsAsFile());
        juce::String reason;
        const auto image = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (file.getFullPathName(), &reason));
        ASSERT_NE (image, nullptr);
        EXPECT_EQ (image->pixels, nullptr);
        EXPECT_EQ (image->width, 0);
        EXPECT_EQ (reason, c.reason);
    }
}
