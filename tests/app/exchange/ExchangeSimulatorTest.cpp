// Whole sessions on real files and processes: the simulator writes requests from a real photo,
// starts a responder program in the program's place and reads its answer back.
#include "ExchangeTestSupport.h"

#include "ExchangeHostSimulator.h"

#include <juce_graphics/juce_graphics.h>

using namespace tessaly::test;

namespace
{
// One row of the layout table that the decode test and the session test both walk through, so a
// new row is covered by both.
struct LayoutCase
{
    // Also names the session's home folder and the picture written for viewing, so two rows must
    // not share a name.
    const char* name;
    // The mode goes into the request's header, and the padding is the number of extra bytes after
    // the pixels of each row.
    int mode, planes, padding;
    bool mask;
};

// The rows with a mask are four-plane ones, where the selection travels as a block of its own;
// with five planes the last plane holds it.
const LayoutCase layouts[] = {
    { "grey8-1", 1, 1, 0, false },   { "grey8-2", 1, 2, 3, false },  { "grey16-1", 10, 1, 0, false },
    { "grey16-2", 10, 2, 2, false }, { "rgb8-3", 3, 3, 5, false },   { "rgb8-4", 3, 4, 0, true },
    { "rgb8-5", 3, 5, 1, false },    { "rgb16-3", 11, 3, 0, false }, { "rgb16-4", 11, 4, 4, true },
    { "rgb16-5", 11, 5, 0, false },
};

// Gives null when the photo can't be read, so a test must assert on the result before it
// dereferences it.
SxImageRef<SxImageRgbaBytes> loadCoffee()
{
    const auto picture = juce::ImageFileFormat::loadFrom (getPhoto ("coffee.png"));
    return picture.isValid() ? makeSxImage<SxImageRgbaBytes> (picture) : nullptr;
}

// Places the image at (40, 30) in the document instead of at the origin, so that code which mixes
// document and image coordinates gives a wrong result.
ExchangeHostSimulator::Layout layoutOf (const LayoutCase& c, const SxImageRgbaBytes& image)
{
    ExchangeHostSimulator::Layout layout;
    layout.imageMode = c.mode;
    layout.planes = c.planes;
    layout.rowPadding = c.padding;
    layout.left = 40, layout.top = 30;

    // The mask starts a quarter in and covers half of each side, in document coordinates: a 400 x
    // 300 image gives (140, 105) with size 200 x 150. The session test relies on this, as it takes
    // the centre as selected and pixel (1, 1) as unselected.
    if (c.mask)
        layout.maskRect = juce::Rectangle<int> (40 + image.getWidth() / 4, 30 + image.getHeight() / 4,
                                                image.getWidth() / 2, image.getHeight() / 2);

    return layout;
}

/** A program that never ends on its own (it exits only by a signal). */
juce::File hangingProgram()
{
    auto script = getTemporaryHome().getChildFile ("hangs.sh");

    if (! script.existsAsFile())
    {
        // With exec the shell is replaced by sleep, so a signal sent to the started process
        // reaches sleep itself and no child is left behind. The 600 seconds outlast the time-outs
        // used here.
        script.replaceWithText ("#!/bin/sh\nexec sleep 600\n", false, false, "\n");
        script.setExecutePermission (true);
    }

    return script;
}

// A home for each session keeps its exchange files apart from those of the others, so a leftover
// flag can't be taken for an answer.
juce::File sessionHome (const juce::String& name)
{
    auto home = getTemporaryHome().getChildFile ("sessions").getChildFile (name);
    home.createDirectory();
    return home;
}
} // namespace

TEST (ExchangeSimulator, RequestsFromAPhotoInEveryLayoutDecodeAndEncodeBack)
{
    const auto coffee = loadCoffee();
    ASSERT_NE (coffee, nullptr) << "coffee.png is missing";
    SxImageRgbaBytes opaque (*coffee);
    // Flattening makes every alpha 255, which layouts without an alpha plane need to give the same
    // image back.
    opaque.flattenOntoColor (0xFFFFFFFFu);

    for (const auto& c : layouts)
    {
        const auto request = ExchangeHostSimulator::makeRequest (opaque, layoutOf (c, opaque));
        // The request goes through its written bytes, so the writer and the parser are tested
        // along with the pixel code.
        auto parsed = parseBytes (writtenBytes (request));
        ASSERT_TRUE (parsed.request) << c.name << ": " << parsed.error.describe();

        const auto decoded = HostPixels::decode (*parsed.request);

        // The 16-bit modes are left out because decoding reduces a sample to 8 bits: 16384 becomes
        // 128, which encodes as 16448.
        if (c.mode == 3 || c.mode == 1)
        {
            // Decoding and encoding the unchanged image, all selected and opaque, gives its bytes back.
            const auto block = HostPixels::encode (*decoded.image, nullptr, *parsed.request);
            EXPECT_EQ (block, parsed.request->pixels) << c.name;
        }

        // The stored mask is 0 where selected, so no bounds above 0 means that everything is
        // selected. Five-plane layouts bring their own selection and are left out.
        if (! c.mask && c.planes != 5)
        {
            EXPECT_EQ (decoded.mask->getBoundsAbove (0).right, 0) << c.name << ": everything selected";
        }
    }
}

TEST (ExchangeSimulator, DrivesAResponderProcessThroughWholeSessions)
{
    const auto coffee = loadCoffee();
    ASSERT_NE (coffee, nullptr);
    SxImageRgbaBytes opaque (*coffee);
    opaque.flattenOntoColor (0xFFFFFFFFu);
    const auto outputFolder = getOutputFolder().getChildFile ("app/exchange");
    outputFolder.createDirectory();

    for (const auto& c : layouts)
    {
        const auto request = ExchangeHostSimulator::makeRequest (opaque, layoutOf (c, opaque));
        ExchangeHostSimulator::Options options;
        options.program = juce::File (TESSALY_EXCHANGE_RESPONDER);
        options.home = sessionHome (c.name);
        options.timeoutMs = 30000;

        const auto outcome = ExchangeHostSimulator::run (request, options);
        const auto report = outcome.describe (request);
        EXPECT_EQ (outcome.exitStatus, 0) << report;
        EXPECT_EQ (toHex (outcome.resultFlagBytes), "20000000") << report;
        // The checks below dereference the result, so the test has to stop here without one.
        ASSERT_TRUE (outcome.result) << report;
        EXPECT_EQ (outcome.result->pixels.getSize(), (size_t) request.header.getPixelBlockSize());
        EXPECT_TRUE (report.contains ("geometry: " + juce::String (opaque.getWidth()) + " x " +
                                      juce::String (opaque.getHeight()) + ", mode " + juce::String (c.mode) +
                                      ", planes " + juce::String (c.planes)))
            << report;

        SxPropertySet action;
        ASSERT_TRUE (readActionDocument (outcome.result->actionText, action));
        EXPECT_EQ (action.getValue ("EffectName"), "Invert");

        // Inverted where selected; a masked session keeps the host's pixels outside the selection.
        const int cx = opaque.getWidth() / 2, cy = opaque.getHeight() / 2;
        // The centre is selected in every layout, also in the masked ones, so the inversion must
        // show there.
        const auto inverted = pixelBytes (*outcome.image, cx, cy);
        // The comparison starts from the decoded request, not from the photo, so that any change
        // made by the layout, such as the turn to grey, is on both sides.
        const auto source = pixelBytes (*HostPixels::decode (request).image, cx, cy);

        // Channel 0 is alpha and is not inverted. Source 100 must give 155, exactly in the RGB
        // modes and within 1 in the grey ones.
        for (int ch = 1; ch < 4; ++ch)
            EXPECT_NEAR (inverted[(size_t) ch], 255 - source[(size_t) ch], c.mode == 1 || c.mode == 10 ? 1 : 0)
                << c.name;

        if (c.mask)
        {
            // Pixel (1, 1) lies outside the mask rectangle, which begins a quarter of the way in.
            EXPECT_EQ (pixelBytes (*outcome.image, 1, 1), pixelBytes (*HostPixels::decode (request).image, 1, 1))
                << c.name;
        }

        // The plug-in's clean-up: request, flag and result flag gone.
        const ExchangeSessionFiles files (ExchangeHostSimulator::exchangeFolderFor (options.home));
        EXPECT_FALSE (files.image.exists());
        EXPECT_FALSE (files.flag.exists());
        EXPECT_FALSE (files.resultFlag.exists());

        writeImageForReview (outcome.image->createJuceImage(), "app/exchange/" + juce::String (c.name) + ".png");
    }
}

TEST (ExchangeSimulator, AProgramThatGivesUpOrHangsIsReported)
{
    // No pixel is looked at in this test, so a small blank request is enough.
    auto request = makeBlankRequest (8, 8, 3, 4);

    ExchangeHostSimulator::Options options;
    options.program = juce::File (TESSALY_EXCHANGE_RESPONDER_174);
    options.home = sessionHome ("gives-up");
    const auto gaveUp = ExchangeHostSimulator::run (request, options);
    EXPECT_EQ (gaveUp.exitStatus, 174);
    EXPECT_FALSE (gaveUp.hasResultFlag);
    EXPECT_FALSE (gaveUp.result);
    EXPECT_TRUE (gaveUp.describe (request).contains ("result flag: none"));

    // A program that never ends: SIGTERM after the time-out.
    options.program = hangingProgram();
    options.home = sessionHome ("hangs");
    // Far shorter than the program's 600 seconds, so the session can only end through the
    // time-out.
    options.timeoutMs = 600;
    const auto hung = ExchangeHostSimulator::run (request, options);
    EXPECT_TRUE (hung.timedOut);
    // The shell's convention for a process ended by a signal; with SIGTERM as 15 this is 143.
    EXPECT_EQ (hung.exitStatus, 128 + SIGTERM);
    EXPECT_TRUE (hung.describe (request).contains ("SIGTERM"));
}

TEST (ExchangeSimulator, TheCommandPrintsStatusFlagAndGeometry)
{
    // The command is looked for beside the responder program, so both must be built into the same
    // folder.
    const auto sim = juce::File (TESSALY_EXCHANGE_RESPONDER).getSiblingFile ("tessaly-exchange-sim");
    const auto out = getOutputFolder().getChildFile ("app/exchange/command-rgb8-4.png");
    out.getParentDirectory().createDirectory();
    // A picture left from an earlier run would let the last check of this session pass without the
    // command writing anything.
    out.deleteFile();

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { sim.getFullPathName(), getPhoto ("coffee.png").getFullPathName(),
                                                    out.getFullPathName(), "--program", TESSALY_EXCHANGE_RESPONDER,
                                                    "--home", sessionHome ("command").getFullPathName(),
                                                    "--row-padding", "7", "--mask", "10,10,200,150" }));
    // Reading until the output ends comes before the wait, since a child that fills the pipe would
    // otherwise block and never finish.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    EXPECT_EQ (process.getExitCode(), 0u) << text;
    EXPECT_TRUE (text.contains ("exit status: 0")) << text;
    EXPECT_TRUE (text.contains ("result flag: 20 00 00 00")) << text;
    EXPECT_TRUE (text.contains ("mode 3, planes 4")) << text;
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (out).isValid());

    juce::ChildProcess hung;
    ASSERT_TRUE (
        hung.start (juce::StringArray { sim.getFullPathName(), getPhoto ("coffee.png").getFullPathName(),
                                        out.getFullPathName(), "--program", hangingProgram().getFullPathName(),
                                        "--home", sessionHome ("command-hangs").getFullPathName(), "--timeout", "1" }));
    const auto hungText = hung.readAllProcessOutput();
    hung.waitForProcessToFinish (60000);
    // The command has an exit code of its own for this case and names the signal in its text, not
    // in the code.
    EXPECT_EQ (hung.getExitCode(), 4u) << hungText;
    EXPECT_TRUE (hungText.contains ("SIGTERM")) << hungText;
}
