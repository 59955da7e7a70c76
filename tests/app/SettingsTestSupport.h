#pragma once

#include "app/SettingsFile.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace tessaly::test
{

//==============================================================================
/** Sets or unsets an environment variable for one scope and restores the value before. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, std::optional<juce::String> value) : name (variableName)
    {
        if (const char* before = std::getenv (name))
            previous = juce::String::fromUTF8 (before);

        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<juce::String> previous;
};

//==============================================================================
/** Each test gets its own empty config home, and the settings' log lines are collected. */
class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        configHome = getTemporaryHome().getChildFile ("config").getNonexistentSibling();
        ASSERT_TRUE (configHome.createDirectory());
        environment.emplace ("XDG_CONFIG_HOME", configHome.getFullPathName());
        SettingsFile::setLogWriter ([this] (const juce::String& line) { logLines.add (line); });
    }

    void TearDown() override
    {
        SettingsFile::setLogWriter ({});
        environment.reset();
        configHome.deleteRecursively();
    }

    juce::File settingsFolder() const { return configHome.getChildFile ("Tessaly Pro"); }
    juce::File appSettingsFile() const { return settingsFolder().getChildFile ("Tessaly Pro.plist"); }

    /** The file's XML document (parsed by the test, which trusts its own files). */
    static std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file) { return juce::parseXML (file); }

    /** The VALUE element of that name in a settings document, or none. */
    static juce::XmlElement* findValue (juce::XmlElement& document, const juce::String& name)
    {
        for (auto* value : document.getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == name)
                return value;
        return nullptr;
    }

    juce::File configHome;
    std::optional<ScopedEnvironment> environment;
    juce::StringArray logLines;
};

//==============================================================================
/** Makes a folder refuse new entries, also for root (the immutable flag), for one scope. */
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        ::chmod (path(), 0555);

        if (::geteuid() == 0)
            setImmutable (true);

        const auto probe = folder.getChildFile ("probe");
        works = ! probe.create().wasOk();
        probe.deleteFile();
    }

    ~ScopedReadOnlyFolder()
    {
        if (::geteuid() == 0)
            setImmutable (false);
        ::chmod (path(), 0755);
    }

    /** False when this machine lets the folder be written all the same. */
    bool isReadOnly() const { return works; }

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    void setImmutable (bool on)
    {
        const int fd = ::open (path(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close (fd);
    }

    juce::File folder;
    bool works = false;
};

} // namespace tessaly::test
