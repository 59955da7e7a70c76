// Proofs that the test harness really paints, measures text and drives windows.

#include "harness/TestHarness.h"

using namespace juce;

namespace
{
// Paints a hard vertical edge between two opaque colours, which lets the test check the fill, the
// half-width rectangle and the exact column where they meet.
struct Swatch : public Component
{
    void paint (Graphics& g) override
    {
        g.fillAll (Colours::white);
        g.setColour (Colour (0xff2080c0));
        // Integer division puts the edge at 20 for a width of 40, so columns 0 to 19 are blue and
        // column 20 is the first white one.
        g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
    }
};
} // namespace

TEST (Harness, PaintsAComponentIntoAnImage)
{
    Swatch swatch;
    swatch.setBounds (0, 0, 40, 20);
    // Scale 1.0 gives one image pixel per component unit, which the pixel coordinates below rely
    // on.
    const auto image = swatch.createComponentSnapshot (swatch.getLocalBounds(), true, 1.0f);

    ASSERT_EQ (image.getWidth(), 40);
    EXPECT_EQ (image.getPixelAt (5, 10).getARGB(), 0xff2080c0u);
    EXPECT_EQ (image.getPixelAt (35, 10).getARGB(), 0xffffffffu);
    // Columns 19 and 20 are the two neighbours of the edge, so a shift of one pixel or a blurred
    // edge fails here although the checks at 5 and 35 would still pass.
    EXPECT_EQ (image.getPixelAt (19, 0).getARGB(), 0xff2080c0u);
    EXPECT_EQ (image.getPixelAt (20, 0).getARGB(), 0xffffffffu);
}

TEST (Harness, RunsWithAPrivateHome)
{
    const auto home = tessaly::test::getTemporaryHome();
    ASSERT_TRUE (home.isDirectory());
    EXPECT_EQ (File::getSpecialLocation (File::userHomeDirectory), home);
    EXPECT_EQ (String (std::getenv ("XDG_DATA_HOME")), home.getChildFile (".local/share").getFullPathName());
    EXPECT_EQ (String (std::getenv ("XDG_CONFIG_HOME")), home.getChildFile (".config").getFullPathName());

    struct stat info
    {
    };
    ASSERT_EQ (::stat (std::getenv ("XDG_RUNTIME_DIR"), &info), 0);
    // The mask drops the file type bits from the mode, leaving the permissions: 0700 means that
    // the owner alone has access.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST (Harness, TextUsesThePinnedFaces)
{
    const Font plain (14.0f);
    const Font bold (14.0f, Font::bold);
    // Stops the test on a null typeface, which the name lookup below would dereference.
    ASSERT_NE (plain.getTypefacePtr(), nullptr);
    EXPECT_EQ (plain.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ (plain.getTypefacePtr()->getStyle(), "Book");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");

    // The default font measures exactly as the face read straight from the font file.
    MemoryBlock data;
    ASSERT_TRUE (File (TESSALY_TEST_FONT_DIR).getChildFile ("DejaVuSans.ttf").loadFileAsData (data));
    const Font fromFile (Typeface::createSystemTypefaceFor (data.getData(), data.getSize()));
    // Widths scale with the font height, so the font read from the file has to be brought to the
    // same 14 units before the two can be compared.
    EXPECT_EQ (plain.getStringWidthFloat ("Tessaly Pro"),
               fromFile.withHeight (14.0f).getStringWidthFloat ("Tessaly Pro"));
    EXPECT_GT (bold.getStringWidthFloat ("Tessaly"), plain.getStringWidthFloat ("Tessaly"));
}

TEST (Harness, PumpUntilReturnsWhenThePredicateHoldsAndTimesOut)
{
    bool fired = false;
    // The callback runs only when the message loop dispatches it, so the flag turning true proves
    // that pumpUntil really delivers messages.
    MessageManager::callAsync ([&] { fired = true; });
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return fired; }, 2000));

    const auto start = Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (tessaly::test::pumpUntil ([] { return false; }, 50));
    // The lower bound is 45 ms for a timeout of 50 ms, which leaves a little slack for timer
    // rounding.
    EXPECT_GE (Time::getMillisecondCounterHiRes() - start, 45.0);
}

TEST (Harness, FindsTheSharedPhotos)
{
    const auto photo = tessaly::test::getPhoto ("astronaut.png");
    ASSERT_TRUE (photo.existsAsFile()) << photo.getFullPathName();
    const auto image = ImageFileFormat::loadFrom (photo);
    // A failed load gives a null image whose width is 0, so the size check also proves that the
    // photo was decoded.
    EXPECT_EQ (image.getWidth(), 512);
    EXPECT_EQ (image.getHeight(), 512);
}
