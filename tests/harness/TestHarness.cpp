/*
 * Gives each test program a private home, fixed fonts, a message loop it can pump and helpers for
 * checking images. The folder made by prepareEnvironment is kept in a function static that
 * getTemporaryHome and cleanUpEnvironment read back, so preparation has to come first. Typefaces
 * are created on first request, shared through testFaces, and have to be released before JUCE
 * shuts down. Waiting goes through pumpUntil, which alternates between testing a condition and
 * dispatching messages.
 */
#include "harness/TestHarness.h"

#include "TessalyTestFonts.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace tessaly::test
{

namespace
{
    juce::File& temporaryHome()
    {
        // Stays a default File until prepareEnvironment assigns it, which is how
        // cleanUpEnvironment tells whether there is anything to delete.
        static juce::File home;
        return home;
    }

    // The final 1 replaces a value inherited from the caller's shell. setenv copies the text, so
    // the temporary path string may go away afterwards.
    void setEnv (const char* name, const juce::File& value) { ::setenv (name, value.getFullPathName().toRawUTF8(), 1); }
} // namespace

void prepareEnvironment()
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array, and
    // the pointer it returns points into that array.
    char pattern[] = "/tmp/tessaly-test-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    if (made == nullptr)
    {
        // Going on without a private home would let tests use the real user's folders, so the
        // process ends here.
        std::perror ("mkdtemp");
        std::abort();
    }

    const juce::File home (made);
    temporaryHome() = home;

    const auto config = home.getChildFile (".config");
    const auto data = home.getChildFile (".local/share");
    const auto cache = home.getChildFile (".cache");
    const auto runtime = home.getChildFile ("run");
    config.createDirectory();
    data.createDirectory();
    cache.createDirectory();
    // The XDG rules want the runtime folder open to its owner alone, hence the mode set after it
    // is created.
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    setEnv ("HOME", home);
    setEnv ("XDG_CONFIG_HOME", config);
    setEnv ("XDG_DATA_HOME", data);
    setEnv ("XDG_CACHE_HOME", cache);
    setEnv ("XDG_RUNTIME_DIR", runtime);
    ::setenv ("JUCE_FONT_PATH", TESSALY_TEST_FONT_DIR, 1);
    // The program's online content asks this closed loopback port instead of the maker's server, so
    // no test, and no program a test starts, reaches another machine.
    ::setenv ("TESSALY_ONLINE_SERVER_URL", "http://127.0.0.1:9", 1);
}

void cleanUpEnvironment()
{
    if (temporaryHome() != juce::File())
        temporaryHome().deleteRecursively();
}

juce::File getTemporaryHome() { return temporaryHome(); }

//==============================================================================
namespace
{
    // Held here rather than in function statics so they can be released while JUCE is still up,
    // before its leak detectors count what is left.
    juce::Typeface::Ptr testFaces[2];
} // namespace

juce::Typeface::Ptr getTestTypeface (bool bold)
{
    // A reference to the slot, so the assignment below fills the shared array and later calls
    // return the same face.
    auto& face = testFaces[bold ? 1 : 0];
    if (face == nullptr)
        face = bold ? juce::Typeface::createSystemTypefaceFor (TessalyTestFonts::DejaVuSansBold_ttf,
                                                               (size_t) TessalyTestFonts::DejaVuSansBold_ttfSize)
                    : juce::Typeface::createSystemTypefaceFor (TessalyTestFonts::DejaVuSans_ttf,
                                                               (size_t) TessalyTestFonts::DejaVuSans_ttfSize);
    return face;
}

void releaseTestTypefaces()
{
    // Both the array and JUCE's cache hold references to the faces, so both have to let go before
    // the faces are destroyed.
    for (auto& face : testFaces)
        face = nullptr;
    juce::Typeface::clearTypefaceCache();
}

void pinTestTypefaces (juce::LookAndFeel& lookAndFeel)
{
    // Passes the regular face only; choosing a bold one per font is what TestLookAndFeel adds.
    lookAndFeel.setDefaultSansSerifTypeface (getTestTypeface (false));
}

juce::Typeface::Ptr TestLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    // Only boldness is consulted, so an italic font gets the upright face. Fonts with other names
    // fall through to JUCE's normal lookup.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "DejaVu Sans")
        return getTestTypeface (font.isBold());
    return LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! predicate())
    {
        // The predicate gets one last try, since it may have come true after the loop tested it.
        // With a timeout of 0 it is still evaluated.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return predicate();
        // Dispatching in 5 ms slices sets how often the predicate is tested again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

bool hasDisplay()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return false;
    if (auto* display = XOpenDisplay (name))
    {
        // The connection serves only as a probe, so it is closed at once.
        XCloseDisplay (display);
        return true;
    }
    return false;
}

//==============================================================================
juce::File getPhoto (const juce::String& name) { return juce::File (TESSALY_PHOTOS_DIR).getChildFile (name); }

juce::File getOutputFolder()
{
    juce::File folder (TESSALY_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

juce::File writeImageForReview (const juce::Image& image, const juce::String& fileName)
{
    auto file = getOutputFolder().getChildFile (fileName);
    // ADD_FAILURE marks the test as failed without stopping it, so the path is returned even when
    // nothing was written.
    if (! writePng (image, file))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without this the new PNG would land behind
    // the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Formats may differ, since colours are compared rather than bytes. Two null images count as
    // equal here, while firstDifferentPixel reports them as different.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

std::string firstDifferentPixel (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return "different formats or sizes";

    // Raw bytes are comparable only because the formats matched above. Going pixel by pixel leaves
    // out any padding at the row ends.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0)
                return juce::String::formatted ("pixel (%d, %d)", x, y).toStdString();

    return {};
}

} // namespace tessaly::test
