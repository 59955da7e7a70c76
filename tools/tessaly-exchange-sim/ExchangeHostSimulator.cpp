/*
 * Plays the host's side of one exchange session with a real child process. A request is built from
 * an image and a layout, written to the exchange folder with its flag, and the program is started
 * on that folder and polled until it ends or the deadline passes. The answer is then read from the
 * same image file and decoded with the geometry and profile of the request, so the request must
 * stay unchanged between writing and decoding. The outcome gathers status, flag bytes, image and
 * error for describe to print.
 */
#include "ExchangeHostSimulator.h"

#include "app/exchange/HostPixels.h"
#include "imaging/SxAtomicFile.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** fork and exec with HOME replaced and XDG_DATA_HOME removed, so the child resolves the folder
    from HOME alone. */
pid_t startProgram (const juce::File& program, const juce::File& home, const juce::File& folder)
{
    std::vector<std::string> environment;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);

        if (text.rfind ("HOME=", 0) != 0 && text.rfind ("XDG_DATA_HOME=", 0) != 0)
            environment.push_back (text);
    }

    environment.push_back ("HOME=" + home.getFullPathName().toStdString());

    const std::string path = program.getFullPathName().toStdString();
    const std::string folderPath = folder.getFullPathName().toStdString();
    std::vector<char*> envp, argv { const_cast<char*> (path.c_str()), const_cast<char*> ("Photoshop"),
                                    const_cast<char*> (folderPath.c_str()), nullptr };

    // Pointers are taken once the environment list is complete; adding a string later could move
    // the others and leave envp dangling.
    for (auto& text : environment)
        envp.push_back (text.data());

    envp.push_back (nullptr);

    // The argument and environment arrays are ready before the fork, so the child goes straight to
    // execve. If that fails the child exits with 127, which the parent sees as an ordinary exit
    // status, not as a failed start.
    const pid_t pid = ::fork();

    if (pid == 0)
    {
        ::execve (path.c_str(), argv.data(), envp.data());
        ::_exit (127);
    }

    return pid;
}

// Exit code 3 gives 3; death by SIGTERM, signal 15, gives 128 + 15 = 143.
int statusOf (int waitStatus)
{
    if (WIFEXITED (waitStatus))
        return WEXITSTATUS (waitStatus);

    return WIFSIGNALED (waitStatus) ? 128 + WTERMSIG (waitStatus) : -1;
}
} // namespace

juce::File ExchangeHostSimulator::exchangeFolderFor (const juce::File& home)
{
    return home.getChildFile (".local/share/KorvaLabCommon");
}

ExchangeRequest ExchangeHostSimulator::makeRequest (const SxImageRgbaBytes& image, const Layout& layout)
{
    ExchangeRequest request;
    request.name = "Tessaly Pro";
    request.actionText = layout.actionText;
    // The framework copies an empty block through memcpy with a null pointer.
    if (layout.iccProfile.getSize() > 0)
        request.iccProfile = layout.iccProfile;

    auto& h = request.header;
    h.inLoPlane = 0;
    // Plane numbers are inclusive: four planes run from 0 to 3.
    h.inHiPlane = layout.planes - 1;
    h.left = layout.left;
    h.top = layout.top;
    h.right = layout.left + image.getWidth();
    h.bottom = layout.top + image.getHeight();
    h.imageMode = layout.imageMode;
    const int sampleBytes =
        layout.imageMode == HostImageHeader::grey16 || layout.imageMode == HostImageHeader::rgb16 ? 2 : 1;
    // For example, 100 pixels of four planes in rgb16 with 8 bytes of padding give 100 * 4 * 2 + 8
    // = 808 bytes.
    h.inRowBytes = image.getWidth() * layout.planes * sampleBytes + layout.rowPadding;
    // The size comes from the header, so the rectangle, planes and row bytes must be set first.
    request.pixels.setSize ((size_t) h.getPixelBlockSize(), true);

    if (layout.maskRect)
    {
        const auto& r = *layout.maskRect;
        h.haveMask = 1;
        h.maskLeft = r.getX();
        h.maskTop = r.getY();
        h.maskRight = r.getRight();
        h.maskBottom = r.getBottom();
        // One byte per pixel without padding, whatever rowPadding adds to the image rows.
        h.maskRowBytes = r.getWidth();
        request.mask.setSize ((size_t) h.getMaskBlockSize(), false);
        request.mask.fillWith (255);
    }

    // The encoder is handed the request as filled so far, so this step comes after the header,
    // profile and mask.
    request.pixels = HostPixels::encode (image, nullptr, request);
    return request;
}

ExchangeHostSimulator::Outcome ExchangeHostSimulator::run (const ExchangeRequest& request, const Options& options)
{
    Outcome outcome;
    const auto folder = exchangeFolderFor (options.home);
    // mkdir makes a single level, so the levels above must exist first. The folder itself is
    // created with access for its owner alone.
    folder.getParentDirectory().createDirectory();
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    const ExchangeSessionFiles files (folder);

    // The plug-in's order: the request, then the flag, then the program.
    auto written = SxAtomicFile::writeWithStream (files.image,
                                                  [&] (juce::OutputStream& out)
                                                  {
                                                      request.write (out);
                                                      return true;
                                                  });

    // The short circuit keeps the flag from being written when the request could not be.
    if (written.failed() || (written = writeExchangeFlag (files.flag)).failed())
    {
        outcome.error = written.getErrorMessage();
        return outcome;
    }

    const pid_t pid = startProgram (options.program, options.home, folder);

    if (pid < 0)
    {
        outcome.error = "Cannot start " + options.program.getFullPathName();
        return outcome;
    }

    outcome.started = true;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + options.timeoutMs;
    int waitStatus = 0;

    for (;;)
    {
        // With WNOHANG this returns 0 while the child is still running, and its pid once it has
        // ended.
        const auto ended = ::waitpid (pid, &waitStatus, WNOHANG);

        if (ended == pid)
        {
            outcome.exitStatus = statusOf (waitStatus);
            break;
        }

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            outcome.timedOut = true;
            ::kill (pid, SIGTERM);

            // Gives the program up to 20 * 100 ms, two seconds, to end after SIGTERM.
            for (int i = 0; i < 20 && ::waitpid (pid, &waitStatus, WNOHANG) != pid; ++i)
                juce::Thread::sleep (100);

            // Zero means the child is still there. If the loop above has already collected it,
            // this call returns -1, the kill is skipped and waitStatus keeps the collected value.
            if (::waitpid (pid, &waitStatus, WNOHANG) == 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &waitStatus, 0);
            }

            outcome.exitStatus = statusOf (waitStatus);
            outcome.error = "The program did not end within " + juce::String (options.timeoutMs) + " ms; sent SIGTERM";
            break;
        }

        juce::Thread::sleep (options.pollIntervalMs);
    }

    outcome.hasResultFlag = files.resultFlag.existsAsFile();

    // Without the result flag the image file is not read, since it may still hold the request.
    if (outcome.hasResultFlag)
    {
        files.resultFlag.loadFileAsData (outcome.resultFlagBytes);
        ExchangeFile input (files.image);

        if (! input.isOpen())
        {
            outcome.error = input.getError();
        }
        else if (auto parsed = ExchangeResult::parse (input, request.header.getPixelBlockSize()); ! parsed.result)
        {
            outcome.error = "Bad result: " + parsed.error.describe();
        }
        else
        {
            outcome.result = std::move (parsed.result);
            // The answer brings pixels but no geometry, so they are put into a copy of the request
            // for decoding.
            ExchangeRequest returned (request);
            returned.pixels = outcome.result->pixels;
            outcome.image = HostPixels::decode (returned).image;
            HostPixels::convertHostProfileToSrgb (*outcome.image, request.iccProfile);
        }
    }

    // Also reached after a time-out or an unreadable result, so that the next session does not
    // find old files.
    files.image.deleteFile();
    files.flag.deleteFile();
    files.resultFlag.deleteFile();
    return outcome;
}

juce::String ExchangeHostSimulator::Outcome::describe (const ExchangeRequest& request) const
{
    const auto& h = request.header;
    juce::String text;
    text << "exit status: " << exitStatus << (timedOut ? " (timed out, sent SIGTERM)" : "") << "\n";
    text << "result flag: "
         << (hasResultFlag ? juce::String::toHexString (resultFlagBytes.getData(), (int) resultFlagBytes.getSize())
                           : juce::String ("none"))
         << "\n";
    text << "geometry: " << h.getWidth() << " x " << h.getHeight() << ", mode " << h.imageMode << ", planes "
         << h.getPlanes() << ", row bytes " << h.inRowBytes << "\n";

    if (result)
        text << "result: " << result->pixels.getSize() << " pixel bytes, action data "
             << result->actionText.getNumBytesAsUTF8() << " bytes\n";

    if (error.isNotEmpty())
        text << "error: " << error << "\n";

    return text;
}
