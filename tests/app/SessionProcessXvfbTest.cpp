// Plug-in sessions of the real program under Xvfb, played from the host's side by the exchange
// simulator: start-up failures, the interactive apply, the cancel, the replay of a recorded action,
// its fallback and the host's selection.

#include "SettingsTestSupport.h"
#include "ShellProcessSupport.h"

#include "ExchangeHostSimulator.h"
#include "app/exchange/HostPixels.h"
#include "harness/TestHarness.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/stat.h>

using namespace tessaly::test;

namespace
{
constexpr int sessionTimeoutMs = 60000;

SxImageRef<SxImageRgbaBytes> loadCoffee()
{
    // coffee.png is the host's 600 x 400 RGB document.
    const auto picture = juce::ImageFileFormat::loadFrom (getPhoto ("coffee.png"));
    auto image = makeSxImage<SxImageRgbaBytes> (picture.rescaled (600, 400));
    return image;
}

ExchangeRequest coffeeRequest (ExchangeHostSimulator::Layout layout = {})
{
    return ExchangeHostSimulator::makeRequest (*loadCoffee(), layout);
}

/** Runs xdotool with these arguments; its standard output. */
juce::String xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    auto command = arguments;
    command.insert (0, "xdotool");

    if (! tool.start (command))
        return {};

    auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (10000);
    return output;
}

/** A session run by the simulator on a thread of its own while the test acts as the user. */
struct RunningSession
{
    RunningSession (const ExchangeRequest& r, const juce::File& h, int timeoutMs = sessionTimeoutMs) : request (r)
    {
        options.program = getProgramPath();
        options.home = h;
        options.timeoutMs = timeoutMs;
        worker = std::thread (
            [this]
            {
                outcome = ExchangeHostSimulator::run (request, options);
                done = true;
            });
    }
    ~RunningSession() { finish(); }

    const ExchangeHostSimulator::Outcome& finish()
    {
        if (worker.joinable())
            worker.join();
        return outcome;
    }

    juce::File folder() const { return ExchangeHostSimulator::exchangeFolderFor (options.home); }

    /** True once the program has read the request (it deletes the file) and had time to show it. */
    bool waitUntilShown()
    {
        const auto image = folder().getChildFile (".KorvaImg.dat");
        const bool written = pumpUntil ([&image] { return image.existsAsFile(); }, 20000);
        const bool read = written && pumpUntil ([&image] { return ! image.existsAsFile(); }, 30000);
        juce::Thread::sleep (1500);
        return read;
    }

    /** The program's window, focused, gets the key (XTest, as a keyboard types it). */
    static void pressKeys (const juce::String& keys)
    {
        // Under the sanitizers the window can be mapped well after the request was read.
        juce::String window;
        pumpUntil (
            [&window]
            {
                window = xdotool ({ "search", "--name", "Tessaly" }).trim().upToFirstOccurrenceOf ("\n", false, false);
                if (window.isEmpty())
                    juce::Thread::sleep (200);
                return window.isNotEmpty();
            },
            20000);
        ASSERT_TRUE (window.isNotEmpty()) << listWindows();
        xdotool ({ "windowfocus", window });
        juce::Thread::sleep (200);
        xdotool ({ "key", keys });
    }

    /** Types the apply until the session ends: a bare X server without a window manager sometimes drops
        a key typed by xdotool, and a key that arrives while the program is still busy is refused. A
        window that takes no key at all (rarely, after an apply typed the moment it opened) gets a click
        on its "Apply to Photo" button, as a user would give it. */
    void applyUntilDone()
    {
        for (int attempt = 0; attempt < 2 && ! done; ++attempt)
        {
            pressKeys ("ctrl+s");
            pumpUntil ([this] { return done.load(); }, 8000);
        }

        for (int attempt = 0; attempt < 3 && ! done; ++attempt)
        {
            clickApplyButton();
            pumpUntil ([this] { return done.load(); }, 8000);
        }
    }

    /** A real click on "Apply to Photo", at the left of the top bar under the menu bar. */
    static void clickApplyButton()
    {
        const auto window = xdotool ({ "search", "--onlyvisible", "--name", "Tessaly" })
                                .trim()
                                .upToFirstOccurrenceOf ("\n", false, false);
        ASSERT_TRUE (window.isNotEmpty()) << listWindows();
        xdotool ({ "mousemove", "--window", window, "79", "40", "click", "1" });
    }

    ExchangeRequest request;
    ExchangeHostSimulator::Options options;
    ExchangeHostSimulator::Outcome outcome;
    std::thread worker;
    std::atomic<bool> done { false };
};

struct SessionProcessXvfb : public testing::Test
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        home = std::make_unique<ShellHome> ("session");
        // The simulator hands the program this process's environment with its own HOME.
        const auto own = home->environment();

        for (auto* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TESSALY_RESOURCE_PACK" })
            environment.push_back (std::make_unique<ScopedEnvironment> (name, own.at (name)));
    }

    void TearDown() override
    {
        environment.clear();
        home.reset();
    }

    /** An interactive session applied with Ctrl+S: its outcome. */
    ExchangeHostSimulator::Outcome applyInteractively (const ExchangeRequest& request)
    {
        RunningSession session (request, home->root);
        EXPECT_TRUE (session.waitUntilShown());
        // Nothing is applied before the user asks.
        EXPECT_FALSE (session.folder().getChildFile (".KorvaData.dat").exists());
        session.applyUntilDone();
        return session.finish();
    }

    /** The action document an interactive apply of the coffee request recorded. */
    juce::String recordAction()
    {
        const auto outcome = applyInteractively (coffeeRequest());
        EXPECT_TRUE (outcome.result.has_value()) << outcome.error;
        return outcome.result ? outcome.result->actionText : juce::String();
    }

    juce::File folder() const { return ExchangeHostSimulator::exchangeFolderFor (home->root); }

    std::unique_ptr<ShellHome> home;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

/** How many pixels of the two images differ in colour. */
int countDifferent (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    int different = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (a.getRow (y) + x * 4 + 1, b.getRow (y) + x * 4 + 1, 3) != 0)
                ++different;

    return different;
}
} // namespace

//==============================================================================
TEST_F (SessionProcessXvfb, ApplyWritesTheResultThenItsFlagAndExits)
{
    const auto request = coffeeRequest();
    RunningSession session (request, home->root);
    ASSERT_TRUE (session.waitUntilShown());

    // A flag left by an earlier session is no result of this one.
    ASSERT_TRUE (folder().getChildFile (".KorvaData.dat").replaceWithText ("stale"));

    const auto screen = captureRootWindow();
    ASSERT_TRUE (screen.isValid());
    writeImageSnapshot (screen, "session-interactive.png", "app");

    session.applyUntilDone();
    const auto& outcome = session.finish();

    EXPECT_EQ (outcome.exitStatus, 0) << outcome.error;
    ASSERT_TRUE (outcome.hasResultFlag);
    EXPECT_EQ (juce::String::toHexString (outcome.resultFlagBytes.getData(), (int) outcome.resultFlagBytes.getSize()),
               "20 00 00 00");
    ASSERT_TRUE (outcome.result.has_value()) << outcome.error;
    EXPECT_EQ (outcome.result->name, "Tessaly Pro");
    EXPECT_EQ ((juce::int64) outcome.result->pixels.getSize(), (juce::int64) 400 * request.header.inRowBytes);

    SxPropertySet recorded;
    EXPECT_TRUE (readActionDocument (outcome.result->actionText, recorded));
    EXPECT_TRUE (recorded.getValue ("EffectName", {}).isNotEmpty());
}

TEST_F (SessionProcessXvfb, TheHostsCancelEndsWithoutAResult)
{
    // The simulator's time-out sends SIGTERM, as a host's cancel does.
    RunningSession session (coffeeRequest(), home->root, 8000);
    ASSERT_TRUE (session.waitUntilShown());
    const auto& outcome = session.finish();

    EXPECT_TRUE (outcome.timedOut);
    EXPECT_EQ (outcome.exitStatus, 0);
    EXPECT_FALSE (outcome.hasResultFlag);
}

TEST_F (SessionProcessXvfb, ARecordedActionIsAppliedWithoutTheUser)
{
    const auto action = recordAction();
    ASSERT_TRUE (action.isNotEmpty());

    // The plug-in leaves the recorded action beside the request when the host replays it.
    ExchangeHostSimulator::Layout layout;
    layout.actionText = action;
    const auto request = coffeeRequest (layout);
    ASSERT_TRUE (folder().getChildFile (".KorvaActionData.dat").replaceWithText (action));

    ExchangeHostSimulator::Options options;
    options.program = getProgramPath();
    options.home = home->root;
    options.timeoutMs = sessionTimeoutMs;
    const auto outcome = ExchangeHostSimulator::run (request, options);

    EXPECT_EQ (outcome.exitStatus, 0) << outcome.error;
    EXPECT_TRUE (outcome.hasResultFlag);
    ASSERT_NE (outcome.image, nullptr) << outcome.error;
    // The puzzle is drawn into the host's pixels.
    EXPECT_GT (countDifferent (*outcome.image, *loadCoffee()), 600 * 400 / 4);
}

TEST_F (SessionProcessXvfb, AnActionThatLoadsNoLayerLeavesTheUserToEdit)
{
    const std::pair<const char*, const char*> cases[] = {
        { "unparsable document", "this is no action document" },
        { "a document without layers", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actionData><dict/></actionData>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        ExchangeHostSimulator::Layout layout;
        layout.actionText = " ";
        ASSERT_TRUE (folder().createDirectory());
        ::chmod (folder().getFullPathName().toRawUTF8(), 0700);
        ASSERT_TRUE (folder().getChildFile (".KorvaActionData.dat").replaceWithText (text));

        // Nothing is applied by itself: the session waits for the user, whose apply works.
        const auto outcome = applyInteractively (coffeeRequest (layout));
        EXPECT_EQ (outcome.exitStatus, 0) << outcome.error;
        EXPECT_FALSE (outcome.timedOut);
        EXPECT_TRUE (outcome.hasResultFlag);
        ASSERT_NE (outcome.image, nullptr);
        EXPECT_GT (countDifferent (*outcome.image, *loadCoffee()), 600 * 400 / 4);
    }
}

TEST_F (SessionProcessXvfb, PixelsOutsideTheSelectionKeepTheHostsBytes)
{
    const auto action = recordAction();
    ASSERT_TRUE (action.isNotEmpty());
    ASSERT_TRUE (folder().getChildFile (".KorvaActionData.dat").replaceWithText (action));

    struct Case
    {
        const char* name;
        int mode, planes;
        bool maskBlock;
    };

    const Case cases[] = {
        { "8-bit, mask block", HostImageHeader::rgb8, 4, true },
        { "16-bit, mask block", HostImageHeader::rgb16, 4, true },
        { "8-bit, fifth plane", HostImageHeader::rgb8, 5, false },
        { "16-bit, fifth plane", HostImageHeader::rgb16, 5, false },
    };
    const auto selection = juce::Rectangle<int>::leftTopRightBottom (100, 50, 300, 250);

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        ExchangeHostSimulator::Layout layout;
        layout.imageMode = k.mode;
        layout.planes = k.planes;
        layout.actionText = action;
        if (k.maskBlock)
            layout.maskRect = selection;
        auto request = coffeeRequest (layout);
        const auto& h = request.header;
        const int sample = h.getBytesPerSample();
        auto* bytes = static_cast<juce::uint8*> (request.pixels.getData());

        // The fifth plane carries the selection: full inside the rectangle, none outside.
        if (k.planes == 5)
            for (int y = 0; y < h.getHeight(); ++y)
                for (int x = 0; x < h.getWidth(); ++x)
                {
                    auto* value = bytes + y * h.inRowBytes + (x * 5 + 4) * sample;
                    const int full = sample == 2 ? 32768 : 255;
                    const int v = selection.contains (x, y) ? full : 0;
                    if (sample == 2)
                    {
                        const auto word = (juce::uint16) v;
                        std::memcpy (value, &word, 2);
                    }
                    else
                    {
                        *value = (juce::uint8) v;
                    }
                }

        ExchangeHostSimulator::Options options;
        options.program = getProgramPath();
        options.home = home->root;
        options.timeoutMs = sessionTimeoutMs;
        const auto outcome = ExchangeHostSimulator::run (request, options);
        ASSERT_TRUE (outcome.result.has_value()) << outcome.error;
        ASSERT_EQ (outcome.result->pixels.getSize(), request.pixels.getSize());

        const auto* result = static_cast<const juce::uint8*> (outcome.result->pixels.getData());
        const int pixelBytes = k.planes * sample;
        int outsideChanged = 0, insideChanged = 0;

        for (int y = 0; y < h.getHeight(); ++y)
            for (int x = 0; x < h.getWidth(); ++x)
            {
                const auto offset = (size_t) (y * h.inRowBytes + x * pixelBytes);
                const bool same = std::memcmp (result + offset, bytes + offset, (size_t) pixelBytes) == 0;
                (selection.contains (x, y) ? insideChanged : outsideChanged) += same ? 0 : 1;
            }

        EXPECT_EQ (outsideChanged, 0);
        EXPECT_GT (insideChanged, selection.getWidth() * selection.getHeight() / 4);
    }
}

//==============================================================================
TEST_F (SessionProcessXvfb, StartupFailuresEndWith174AndTouchNoFile)
{
    const auto good = coffeeRequest();
    juce::MemoryOutputStream encoded;
    good.write (encoded);
    const auto bytes = encoded.getMemoryBlock();

    // Offsets: name block (4 + 12), action int32 0, then the 14 header fields, then the profile length.
    const int headerStart = 4 + 12 + 4;
    auto patched = [&bytes] (int offset, juce::int32 value)
    {
        auto copy = bytes;
        std::memcpy (static_cast<char*> (copy.getData()) + offset, &value, 4);
        return copy;
    };
    auto truncated = bytes;
    truncated.setSize (bytes.getSize() - 100);

    struct Case
    {
        const char* name;
        std::optional<juce::MemoryBlock> request;
    };

    const Case cases[] = {
        { "request missing", std::nullopt },
        { "negative profile block", patched (headerStart + 14 * 4, -5) },
        { "short pixel block", truncated },
        { "unknown mode", patched (headerStart + 6 * 4, 7) },
        { "coordinate beyond 32767", patched (headerStart + 4 * 4, 40000) },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        ASSERT_TRUE (folder().getParentDirectory().createDirectory());
        ::mkdir (folder().getFullPathName().toRawUTF8(), 0700);
        const auto image = folder().getChildFile (".KorvaImg.dat");
        const auto flag = folder().getChildFile (".KorvaFlag.dat");
        image.deleteFile();
        ASSERT_TRUE (writeExchangeFlag (flag).wasOk());
        if (k.request)
        {
            ASSERT_TRUE (image.replaceWithData (k.request->getData(), k.request->getSize()));
        }

        auto environment = home->environment();
        environment["XDG_DATA_HOME"] = std::nullopt;
        ShellProcess program;
        ASSERT_TRUE (program.start (getProgramPath(), { "Photoshop", folder().getFullPathName() }, environment));
        EXPECT_EQ (program.waitForExit (30000), std::optional<int> (174)) << program.getOutput();
        EXPECT_TRUE (program.getOutput().contains ("plug-in session ended")) << program.getOutput();

        EXPECT_FALSE (folder().getChildFile (".KorvaData.dat").exists());
        EXPECT_TRUE (flag.existsAsFile());
        if (k.request)
        {
            juce::MemoryBlock after;
            ASSERT_TRUE (image.loadFileAsData (after));
            EXPECT_TRUE (after == *k.request);
        }
    }
}

TEST_F (SessionProcessXvfb, ASecondSessionIsRefusedWhileOneRuns)
{
    RunningSession first (coffeeRequest(), home->root, 20000);
    ASSERT_TRUE (first.waitUntilShown());

    // The second launch finds the flag still there, and nothing of it may reach the files.
    ASSERT_TRUE (writeExchangeFlag (folder().getChildFile (".KorvaFlag.dat")).wasOk());
    auto environment = home->environment();
    environment["XDG_DATA_HOME"] = std::nullopt;
    ShellProcess second;
    ASSERT_TRUE (second.start (getProgramPath(), { "Photoshop", folder().getFullPathName() }, environment));
    EXPECT_EQ (second.waitForExit (30000), std::optional<int> (174)) << second.getOutput();
    EXPECT_TRUE (second.getOutput().contains ("another plug-in session is running")) << second.getOutput();

    // The first still takes its apply (typed again should the refused launch have taken the focus).
    first.applyUntilDone();

    const auto& outcome = first.finish();
    EXPECT_EQ (outcome.exitStatus, 0) << outcome.error;
    EXPECT_TRUE (outcome.hasResultFlag);
}

TEST_F (SessionProcessXvfb, AnExchangeFolderThatIsALinkIsRefused)
{
    const auto real = home->root.getChildFile ("elsewhere");
    ASSERT_TRUE (real.createDirectory());
    ASSERT_TRUE (folder().getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), folder().getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (writeExchangeFlag (real.getChildFile (".KorvaFlag.dat")).wasOk());

    auto environment = home->environment();
    environment["XDG_DATA_HOME"] = std::nullopt;
    ShellProcess program;
    ASSERT_TRUE (program.start (getProgramPath(), { "Photoshop", folder().getFullPathName() }, environment));
    EXPECT_EQ (program.waitForExit (30000), std::optional<int> (174)) << program.getOutput();
    EXPECT_TRUE (program.getOutput().contains (folder().getFullPathName())) << program.getOutput();
}
