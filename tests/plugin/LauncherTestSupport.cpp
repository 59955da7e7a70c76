#include "LauncherTestSupport.h"

#include "app/exchange/ExchangeSession.h"
#include "plugin/launcher/PluginUIBridge.h"

#include <cstdlib>
#include <signal.h>
#include <sys/stat.h>

namespace tessaly::plugintest
{

// Registers its own address, so the object must not move, and a second one alive at the same time
// would replace it.
RecordingAnswerer::RecordingAnswerer() { PluginAlerts::setAnswerer (ask, this); }

RecordingAnswerer::~RecordingAnswerer() { PluginAlerts::setAnswerer (nullptr, nullptr); }

// Replaces what was still planned for this message instead of adding to it.
void RecordingAnswerer::answer (const std::string& message, std::vector<std::string> buttonsInTurn)
{
    planned[message] = std::move (buttonsInTurn);
}

int RecordingAnswerer::ask (void* context, const char* message, const char* informativeText, const char* const* buttons,
                            int numButtons)
{
    auto& self = *static_cast<RecordingAnswerer*> (context);
    RecordedAlert alert { message, informativeText, {} };

    for (int i = 0; i < numButtons; ++i)
        alert.buttons.emplace_back (buttons[i]);

    // Recorded before an answer is looked up, so unplanned alerts are seen too.
    self.alerts.push_back (alert);
    auto& turn = self.planned[message];

    // With nothing planned the first button is pressed, which for the quit question is "Yes".
    if (turn.empty())
        return 0;

    // A copy, because the erase below destroys the element. With { "No", "Yes" } planned, the
    // first question gets "No" and the second "Yes".
    const auto chosen = turn.front();
    turn.erase (turn.begin());

    for (int i = 0; i < numButtons; ++i)
        if (chosen == buttons[i])
            return i;

    return 0;
}

//==============================================================================
ScopedEnvironment::~ScopedEnvironment()
{
    // Newest first: if a variable was set twice, the value from before the first change is
    // restored last and stays.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->second)
            ::setenv (it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv (it->first.c_str());
    }
}

void ScopedEnvironment::remember (const char* name)
{
    const auto* value = std::getenv (name);
    // Copies the value, since a later setenv may invalidate getenv's pointer; nullopt marks a
    // variable that was not set, as opposed to an empty one.
    saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
}

void ScopedEnvironment::set (const char* name, const juce::String& value)
{
    remember (name);
    ::setenv (name, value.toRawUTF8(), 1);
}

void ScopedEnvironment::unset (const char* name)
{
    remember (name);
    ::unsetenv (name);
}

//==============================================================================
StagedPrefix::StagedPrefix (const juce::String& name)
{
    root = juce::File::createTempFile ("")
               .getSiblingFile ("tessaly-plugin-" + juce::String (::getpid()) + "-" +
                                juce::String (juce::Random::getSystemRandom().nextInt()))
               .getChildFile (name);
    program = root.getChildFile ("bin/tessaly-pro");
    module = root.getChildFile ("lib/tessaly-pro/plugins/TessalyProPlugin.plugin/Contents/Linux/TessalyProPlugin.so");
    records = root.getChildFile ("records");

    program.getParentDirectory().createDirectory();
    module.getParentDirectory().createDirectory();
    records.createDirectory();
    juce::File (TESSALY_FAKE_EDITOR).copyFileTo (program);
    ::chmod (program.getFullPathName().toRawUTF8(), 0755);
}

// The parent is the uniquely named folder made for this object; root is only the named folder
// inside it.
StagedPrefix::~StagedPrefix() { root.getParentDirectory().deleteRecursively(); }

ProgramLocatorInputs StagedPrefix::locatorInputs() const { return { {}, module.getFullPathName(), {} }; }

juce::Array<juce::var> StagedPrefix::readRecords() const
{
    juce::Array<juce::var> all;
    auto files = records.findChildFiles (juce::File::findFiles, false, "*.json");
    // Oldest first, so records follow the order in which the children wrote them; equal times
    // leave the order open.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getLastModificationTime() < b.getLastModificationTime(); });

    for (const auto& file : files)
        all.add (juce::JSON::parse (file));

    return all;
}

void stageExchangeFiles()
{
    const juce::File folder (getImagePathDirectory());
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    const ExchangeSessionFiles files (folder);

    ExchangeRequest request;
    request.name = "Tessaly Pro";
    request.header.inHiPlane = 3;
    request.header.right = 2;
    request.header.bottom = 1;
    request.header.imageMode = HostImageHeader::rgb8;
    // Two pixels of one row, with planes 0 to 3 at one byte each: 2 * 4 = 8 bytes.
    request.header.inRowBytes = 8;
    const juce::uint8 pixels[8] = { 10, 20, 30, 255, 40, 50, 60, 255 };
    request.pixels.append (pixels, sizeof (pixels));

    // FileOutputStream appends to an existing file, so an old image has to go first.
    files.image.deleteFile();
    juce::FileOutputStream out (files.image);
    request.write (out);
    // out stays open until the function returns; without the flush the flag could announce an
    // incomplete image.
    out.flush();
    writeExchangeFlag (files.flag);
}

void clearExchangeFiles()
{
    const juce::File folder (getImagePathDirectory());
    for (const char* name : { ".KorvaImg.dat", ".KorvaFlag.dat", ".KorvaData.dat" })
        folder.getChildFile (name).deleteFile();
}

juce::String withoutFrameworkBanner (const juce::String& text)
{
    // A banner without a line end leaves an empty text.
    return text.startsWith ("JUCE v") ? text.fromFirstOccurrenceOf ("\n", false, false) : text;
}

bool processIsGone (int pid)
{
    // A zombie still answers kill(pid, 0); only a reaped process gives ESRCH.
    return ::kill (pid, 0) != 0 && errno == ESRCH;
}

} // namespace tessaly::plugintest
