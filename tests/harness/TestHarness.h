#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tessaly::test
{

//==============================================================================
/** Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR at a fresh temporary folder and
    JUCE_FONT_PATH at the pinned fonts. Called by the test main before JUCE starts. */
void prepareEnvironment();

/** Removes the temporary home made by prepareEnvironment. */
void cleanUpEnvironment();

/** The temporary folder that stands in for the user's home during this run. */
juce::File getTemporaryHome();

//==============================================================================
/** The embedded DejaVu Sans faces (regular and bold). */
juce::Typeface::Ptr getTestTypeface (bool bold = false);

/** Drops the embedded faces and JUCE's typeface cache; the test main calls it before JUCE shuts down. */
void releaseTestTypefaces();

/** Makes DejaVu Sans the sans-serif face of a look-and-feel, so text measures the same everywhere. */
void pinTestTypefaces (juce::LookAndFeel& lookAndFeel);

/** A V4 look-and-feel that answers every default sans-serif font with the embedded DejaVu faces,
    bold fonts with the bold face. Installed as the default look-and-feel by the test main. */
class TestLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};

//==============================================================================
/** Runs the message loop until the predicate holds or the timeout passes; true when it held. */
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs);

/** Runs the message loop for a while. */
void pumpFor (int milliseconds);

/** True when an X display can be opened (DISPLAY set and the server answers). */
bool hasDisplay();

//==============================================================================
/** A real photo from the shared test photos. */
juce::File getPhoto (const juce::String& name);

/** Folder under the build tree where tests write images meant to be looked at. */
juce::File getOutputFolder();

/** Writes an image as PNG under the output folder, for a person to look at; returns the file. */
juce::File writeImageForReview (const juce::Image& image, const juce::String& fileName);

/** Writes an image as PNG in place of the file; false when the file cannot be written. */
bool writePng (const juce::Image& image, const juce::File& file);

/** Whether two images have the same size and the same colour at every pixel. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** "" when two framework images of one format and size hold the same bytes at every pixel; else where
    they first differ ("pixel (x, y)"), or "different formats or sizes". */
std::string firstDifferentPixel (const juce::Image& a, const juce::Image& b);

} // namespace tessaly::test

/** First statement of a test that needs a display: skips it when there is none. */
#define TESSALY_REQUIRE_DISPLAY()                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! ::tessaly::test::hasDisplay())                                                                           \
            GTEST_SKIP() << "no X display (DISPLAY unset or server unreachable)";                                      \
    } while (false)
