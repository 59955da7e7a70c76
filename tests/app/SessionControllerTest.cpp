// The session inside the controller: the host image replacing the document, the apply whose write
// fails and then works, and the replay's own render.

#include "ControllerTestSupport.h"

#include "ExchangeHostSimulator.h"
#include "app/ProcessEnd.h"
#include "app/exchange/HostPixels.h"

#include <lcms2.h>

using namespace tessaly::test;

namespace
{
// Carries an exit status out of code that would otherwise end the process. SetUp installs an exit
// policy that throws this, so a test can catch it, check the status and then inspect the
// controller and the exchange files it left. Each test leaves a request file with its flag, lets
// the controller read it in two steps, and then follows an apply, a replay or a failure to its
// end. The controller and the exchange folder are shared state, so the order of these steps
// matters.
struct ExitCalled
{
    int status;
};

/** Passes the first bytes on, then fails every write, as a full disk does. */
class FailingAfter : public juce::OutputStream
{
public:
    // The limit counts bytes over all calls, not per call.
    FailingAfter (juce::OutputStream& target, size_t limit) : out (target), left (limit) {}

    void flush() override { out.flush(); }
    // Seeking is refused, so a writer cannot go back through this stream and patch bytes it has
    // already passed on.
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return out.getPosition(); }

    // A block is passed whole or refused whole, and a refusal leaves the budget as it was. With a
    // limit of 1000, writes of 600 and 300 pass and leave 100; a block of 200 then fails.
    bool write (const void* data, size_t numBytes) override
    {
        if (numBytes > left)
            return false;
        left -= numBytes;
        return out.write (data, numBytes);
    }

private:
    // Not owned: the target has to outlive this wrapper.
    juce::OutputStream& out;
    // Bytes that may still pass. The check in write comes before the subtraction, which keeps this
    // unsigned value from wrapping.
    size_t left;
};

class SessionController : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        folder = home.getChildFile ("exchange");
        // Made with owner-only access in one step. mkdir also fails if the folder exists, so this
        // proves that the home is fresh.
        ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), 0700), 0);
        files = std::make_unique<ExchangeSessionFiles> (folder);

        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();
        controller->setSize (1024, 768);
        // The fields that a start-up would fill are set by hand. Type 2 is what host detection
        // gives for a session launch by keyword with its flag file present.
        controller->hostType = 2;
        controller->exchangeRequestFile = files->image.getFullPathName();
        controller->exchangeFlagFile = files->flag.getFullPathName();
        controller->exchangeResultFlagFile = files->resultFlag.getFullPathName();
        controller->exchangeActionFile = files->action.getFullPathName();
        setExitPolicyForTests ([] (int status) { throw ExitCalled { status }; });
    }

    void TearDown() override
    {
        // The policy goes first, so that nothing run by the pumps below throws ExitCalled where no
        // test is left to catch it.
        setExitPolicyForTests ({});
        // Null when an ASSERT in SetUp returned before the controller was made; TearDown runs even
        // then.
        if (controller != nullptr)
        {
            // The layer messages held back during a render retry on short timers: they run before the end.
            const auto idle = [this]
            { return ! controller->isRendering() && ! controller->getLayerManager()->isRendering(); };
            // A retry that fires during the first 60 ms can start another render, so the wait and
            // the short pump are both done twice.
            pumpUntil (idle, 120000);
            pumpFor (60);
            pumpUntil (idle, 120000);
            pumpFor (60);
            deleteUnansweredAlerts (*controller);
        }
        // The controller has to go while the base class's set-up still stands; the pump after it
        // delivers what is still queued.
        controller.reset();
        pumpFor (60);
        ControllerTest::TearDown();
    }

    // Builds a request from coffee.png stretched to the given size. A non-empty actionText asks
    // for a replay, while the recorded settings themselves are read from files->action.
    static ExchangeRequest request (int width, int height, const juce::String& actionText = {})
    {
        const auto picture = juce::ImageFileFormat::loadFrom (getPhoto ("coffee.png")).rescaled (width, height);
        ExchangeHostSimulator::Layout layout;
        layout.actionText = actionText;
        return ExchangeHostSimulator::makeRequest (*makeSxImage<SxImageRgbaBytes> (picture), layout);
    }

    // Writes the image before the flag, so that whoever sees the flag finds a complete request. A
    // failed ASSERT returns from this helper only; the calling test goes on.
    void leaveRequest (const ExchangeRequest& r)
    {
        juce::MemoryOutputStream bytes;
        r.write (bytes);
        ASSERT_TRUE (files->image.replaceWithData (bytes.getData(), bytes.getDataSize()));
        ASSERT_TRUE (writeExchangeFlag (files->flag).wasOk());
    }

    /** The start-up header read and the timer's full read, as the program runs them. */
    void startSession()
    {
        controller->readHostImage (controller->exchangeRequestFile, true);
        controller->reloadHostImage();
    }

    juce::File folder;
    std::unique_ptr<ExchangeSessionFiles> files;
    std::unique_ptr<TessalyAppComponent> controller;
};
} // namespace

TEST_F (SessionController, EachReadLetsTheCanvasGoBeforeTheImagesAreReplaced)
{
    leaveRequest (request (160, 100));
    startSession();
    auto& c = *controller;
    ASSERT_NE (c.workingImage, nullptr);
    EXPECT_EQ (c.getCanvas()->getImage(), c.workingImage);
    // The full read consumes the request file, which frees its name for the result or the next
    // request.
    EXPECT_FALSE (files->image.exists());
    EXPECT_FALSE (c.hostApplyInProgress);
    // The user edits: previews render.
    EXPECT_GT (c.lastRenderSerial, 0u);
    ASSERT_NE (c.hostMask, nullptr);
    // No mask rectangle was given to the request, and the mask still has the document's width.
    EXPECT_EQ (c.hostMask->getWidth(), 160);

    // A second request of another size: the header read leaves nothing shown, the full read the new image.
    leaveRequest (request (120, 90));
    // Only the header is read here, yet the old images must already be gone: the canvas may not go
    // on showing a picture that is about to be replaced by one of another size.
    c.readHostImage (c.exchangeRequestFile, true);
    EXPECT_EQ (c.getCanvas()->getImage(), nullptr);
    EXPECT_EQ (c.originalImage, nullptr);
    EXPECT_EQ (c.workingImage, nullptr);
    EXPECT_EQ (c.hostMask, nullptr);

    c.reloadHostImage();
    ASSERT_NE (c.originalImage, nullptr);
    EXPECT_EQ (c.originalImage->getWidth(), 120);
    EXPECT_EQ (c.getCanvas()->getImage(), c.workingImage);
    for (float value : c.cropRectangle)
        EXPECT_EQ (value, 0.0f);
}

TEST_F (SessionController, AFailedWriteIsReportedAndTheNextApplyWorks)
{
    // Kept for the end of the test, where its header gives the size of the pixel block to expect
    // in the result.
    const auto r = request (160, 100);
    leaveRequest (r);
    startSession();
    auto& c = *controller;

    // The pixels alone take at least 160 x 4 x 100 = 64000 bytes, so a budget of 1000 is sure to
    // break the write partway.
    c.exchangeWriteFilter = [] (juce::OutputStream& file) { return std::make_unique<FailingAfter> (file, 1000); };
    // A failed write must leave the program running: no exit, no result flag for the host, and an
    // error text that names the file.
    EXPECT_NO_THROW (c.savePhoto());
    EXPECT_FALSE (files->resultFlag.exists());
    EXPECT_TRUE (c.lastHostWriteError.contains (files->image.getFullPathName())) << c.lastHostWriteError;

    bool alertShown = false;
    for (auto* child : c.getChildren())
        alertShown = alertShown || child->getName() == "hostWriteFailedAlert";
    EXPECT_TRUE (alertShown);
    // The alert is removed unanswered, so that the second apply starts without it.
    deleteUnansweredAlerts (c);

    c.exchangeWriteFilter = nullptr;
    try
    {
        // A successful apply does not return here, because the exit policy throws out of it. FAIL
        // is reached only when the process would have lived on.
        c.savePhoto();
        FAIL() << "the apply did not end the process";
    }
    catch (const ExitCalled& exit)
    {
        EXPECT_EQ (exit.status, 0);
    }

    juce::MemoryBlock flag;
    ASSERT_TRUE (files->resultFlag.loadFileAsData (flag));
    // The text has one pair of digits per byte, so this checks the flag's length of four bytes as
    // well as its content.
    EXPECT_EQ (juce::String::toHexString (flag.getData(), (int) flag.getSize()), "20 00 00 00");

    // The result is read from the same path by which the request came.
    ExchangeFile result (files->image);
    const auto parsed = ExchangeResult::parse (result, r.header.getPixelBlockSize());
    ASSERT_TRUE (parsed.result.has_value()) << parsed.error.describe();
    EXPECT_EQ (parsed.result->name, "Tessaly Pro");
}

TEST_F (SessionController, AReplayRendersBehindItsOwnActivityWindowWithoutPreviews)
{
    // The settings an interactive session records.
    leaveRequest (request (160, 100));
    startSession();
    SxPropertySet stack;
    // The first controller serves only to produce a valid action document: its layers are saved
    // just as they stand after the request was read.
    controller->getLayerManager()->saveLayers (stack, LayerSaveOptions {});
    const auto effectName = controller->getLayerManager()->getFirstEffectLayer()->getDefaultName();
    ASSERT_TRUE (files->action.replaceWithText (makeActionDocument (stack, effectName)));
    // The replay needs a controller that has rendered nothing yet, or the serial checked at the
    // end would not be zero. The exit policy stays in force, as it does not belong to the
    // controller.
    controller.reset();

    controller = std::make_unique<TessalyAppComponent>();
    controller->initialise();
    controller->setSize (1024, 768);
    controller->hostType = 2;
    controller->exchangeRequestFile = files->image.getFullPathName();
    controller->exchangeResultFlagFile = files->resultFlag.getFullPathName();
    controller->exchangeActionFile = files->action.getFullPathName();
    leaveRequest (request (160, 100, "recorded"));

    try
    {
        // The replay applies by itself, so the exit comes out of the start-up reads without any
        // call to savePhoto.
        startSession();
        FAIL() << "the replay did not end the process";
    }
    catch (const ExitCalled& exit)
    {
        EXPECT_EQ (exit.status, 0);
    }

    EXPECT_EQ (controller->replayStatusTexts, juce::StringArray ({ "Rendering...", "Saving..." }));
    // Still zero although a result was written: the replay's own render does not go through the
    // previews that raise this serial.
    EXPECT_EQ (controller->lastRenderSerial, 0u);
    EXPECT_TRUE (files->resultFlag.existsAsFile());
}

TEST_F (SessionController, AnActionThatLoadsNoEffectLayerLeavesTheUserToEdit)
{
    // The request's action block as one NUL (count 1): spliced in where an empty block's 0 stands.
    juce::MemoryOutputStream plain;
    request (160, 100).write (plain);
    const auto bytes = plain.getMemoryBlock();
    // The name block takes bytes 0 to 15, so the action's four-byte count starts at 16.
    const int actionField = 4 + 12;
    juce::MemoryBlock loneNul;
    loneNul.append (bytes.getData(), (size_t) actionField);
    const juce::uint8 countOneAndNul[] = { 1, 0, 0, 0, 0 };
    loneNul.append (countOneAndNul, sizeof (countOneAndNul));
    // The four bytes of the old count are skipped. The new request has 16 + 5 + (size - 20) bytes,
    // one more than the plain one.
    loneNul.append (static_cast<const char*> (bytes.getData()) + actionField + 4, bytes.getSize() - actionField - 4);

    // An empty optional means that no action file exists at all, which differs from a file with
    // unusable text.
    const std::pair<const char*, std::optional<juce::String>> cases[] = {
        { "no action file", std::nullopt },
        { "an unparsable action file", juce::String ("<actionData>unfinished") },
        { "a document without layers", makeActionDocument (SxPropertySet(), "Puzzle Pieces") },
    };

    for (const auto& [name, actionFile] : cases)
    {
        SCOPED_TRACE (name);
        files->action.deleteFile();
        if (actionFile)
        {
            ASSERT_TRUE (files->action.replaceWithText (*actionFile));
        }
        ASSERT_TRUE (files->image.replaceWithData (loneNul.getData(), loneNul.getSize()));
        ASSERT_TRUE (writeExchangeFlag (files->flag).wasOk());
        // One controller serves all three cases and its serial keeps rising, so each case compares
        // with the value before it.
        const auto rendersBefore = controller->lastRenderSerial;

        EXPECT_NO_THROW (startSession());
        EXPECT_FALSE (controller->hostApplyInProgress);
        // The file's count was 1, but after the fallback the session holds no action data and is
        // an ordinary interactive one.
        EXPECT_EQ (controller->hostActionDataLength, 0);
        EXPECT_EQ (controller->getCanvas()->getImage(), controller->workingImage);
        EXPECT_GT (controller->lastRenderSerial, rendersBefore);
        EXPECT_NE (controller->getLayerManager()->getFirstEffectLayer(), nullptr);
        EXPECT_FALSE (files->resultFlag.exists());
    }
}

TEST_F (SessionController, ARequestCutAfterItsHeaderWasReadEndsTheSession)
{
    const auto r = request (160, 100);
    leaveRequest (r);
    controller->readHostImage (controller->exchangeRequestFile, true);

    // The host cuts the file between the start-up read and the timer's.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (files->image.loadFileAsData (bytes));
    // The header at the front survives the cut, so only the full read can notice that the rest is
    // short.
    ASSERT_TRUE (files->image.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    try
    {
        controller->reloadHostImage();
        FAIL() << "a cut request was read";
    }
    catch (const ExitCalled& exit)
    {
        EXPECT_EQ (exit.status, 174);
    }

    EXPECT_EQ (controller->originalImage, nullptr);
    EXPECT_EQ (controller->getCanvas()->getImage(), nullptr);
    // A request that could not be read stays on disk, unlike one read in full, and no result flag
    // is left for the host.
    EXPECT_TRUE (files->image.existsAsFile());
    EXPECT_FALSE (files->resultFlag.exists());
}

TEST_F (SessionController, AWideGamutRequestIsShownInSrgbAndItsUnselectedBytesStay)
{
    // A wide-gamut RGB document (Adobe-RGB-like primaries, gamma 2.2) as the host's profile.
    cmsCIExyY white;
    cmsWhitePointFromTemp (&white, 6504);
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
    cmsToneCurve* gamma = cmsBuildGamma (nullptr, 2.2);
    // All three channels share one curve, so it is freed once below.
    cmsToneCurve* curves[3] = { gamma, gamma, gamma };
    cmsHPROFILE wide = cmsCreateRGBProfile (&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size needed; the second one fills the
    // block.
    cmsSaveProfileToMem (wide, nullptr, &size);
    juce::MemoryBlock profile (size);
    cmsSaveProfileToMem (wide, profile.getData(), &size);

    // lcms' own conversion of a saturated green.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    auto* transform = cmsCreateTransform (wide, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const juce::uint8 green[3] = { 30, 230, 40 };
    juce::uint8 expected[3] {};
    cmsDoTransform (transform, green, expected, 1);
    cmsDeleteTransform (transform);
    cmsCloseProfile (srgb);
    cmsCloseProfile (wide);
    cmsFreeToneCurve (gamma);

    const auto picture = juce::ImageFileFormat::loadFrom (getPhoto ("coffee.png")).rescaled (160, 100);
    ExchangeHostSimulator::Layout layout;
    layout.iccProfile = profile;
    // The right and bottom edges are exclusive: x runs from 40 to 119 and y from 20 to 79, which
    // makes 80 x 60 = 4800 selected pixels.
    layout.maskRect = juce::Rectangle<int>::leftTopRightBottom (40, 20, 120, 80);
    auto r = ExchangeHostSimulator::makeRequest (*makeSxImage<SxImageRgbaBytes> (picture), layout);
    auto* bytes = static_cast<juce::uint8*> (r.pixels.getData());
    // Stamps the green into the top left corner, outside the selection. Rows are inRowBytes apart,
    // and the fourth byte of each pixel is left alone.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            std::memcpy (bytes + y * r.header.inRowBytes + x * 4, green, 3);

    leaveRequest (r);
    startSession();
    ASSERT_NE (controller->originalImage, nullptr);
    // Pixel (5, 5) lies well inside the stamped patch. The controller's image keeps its colours in
    // bytes 1 to 3 of a pixel, hence the offset below; the tolerance of 2 allows for rounding in
    // the conversion.
    const auto* shown = controller->originalImage->getRow (5) + 5 * 4;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR (shown[1 + c], expected[c], 2) << c;

    try
    {
        controller->savePhoto();
        FAIL() << "the apply did not end the process";
    }
    catch (const ExitCalled&)
    {
    }

    ExchangeFile file (files->image);
    const auto parsed = ExchangeResult::parse (file, r.header.getPixelBlockSize());
    ASSERT_TRUE (parsed.result.has_value()) << parsed.error.describe();
    const auto* result = static_cast<const juce::uint8*> (parsed.result->pixels.getData());
    int changedOutside = 0, changedInside = 0;

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const auto offset = (size_t) (y * r.header.inRowBytes + x * 4);
            // The condition picks which counter is added to. Both blocks share one layout, so a
            // single offset serves the two.
            const bool same = std::memcmp (result + offset, bytes + offset, 4) == 0;
            (layout.maskRect->contains (x, y) ? changedInside : changedOutside) += same ? 0 : 1;
        }

    // Outside the selection the host's bytes must come back exactly, even though the picture was
    // converted to sRGB for display: converting there and back could alter them by rounding.
    EXPECT_EQ (changedOutside, 0);
    // More than a quarter of the 4800 selected pixels, that is over 1200, must differ.
    EXPECT_GT (changedInside, 80 * 60 / 4);
}
