// The maker's applications finder over a desktop-entry tree of the test's own: the default photos
// application, the maker's entries, the program's own entry left out, and the icons' lookup.

#include "online/SxKorvaAppsFinder.h"

#include "app/SettingsTestSupport.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace juce;
using namespace tessaly::test;

namespace
{
/** A square icon of one colour with its letter, as a PNG file. */
void writeIcon (const File& file, int size, Colour colour, const String& letter)
{
    // Starts cleared, so the corners outside the rounded rectangle stay transparent. At size 256
    // the inset is about 15 pixels and the corner radius about 51.
    Image icon (Image::ARGB, size, size, true);
    {
        // The inner block ends the Graphics before the image is encoded below.
        Graphics g (icon);
        g.setColour (colour);
        g.fillRoundedRectangle (icon.getBounds().toFloat().reduced ((float) size * 0.06f), (float) size * 0.2f);
        g.setColour (Colours::white);
        g.setFont (Font (getTestTypeface (true)).withHeight ((float) size * 0.6f));
        g.drawText (letter, icon.getBounds(), Justification::centred);
    }
    // A failed ASSERT leaves just this helper; the caller carries on building the tree with the
    // failure recorded.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // FileOutputStream opens an existing file at its end, so rewinding and truncating are what
    // make this a replacement and not an append.
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (PNGImageFormat().writeImageToStream (icon, out));
}

// Writes one desktop entry named after its id. An empty icon leaves the Icon key out altogether,
// and extra is appended as it stands, so it has to bring its own line breaks.
void writeEntry (const File& applications, const String& id, const String& name, const String& icon,
                 const String& exec = "true %U", const String& extra = {})
{
    ASSERT_TRUE (applications.createDirectory().wasOk());
    String text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n";
    if (icon.isNotEmpty())
        text << "Icon=" << icon << "\n";
    text << extra;
    ASSERT_TRUE (applications.getChildFile (id + ".desktop").replaceWithText (text));
}

/** The one tree for the whole run: GIO reads the desktop entries and mimeapps.list once per process. */
struct FinderTree
{
    // The members below are built from root, so it must stay declared first; build() runs once all
    // of them are set.
    File root = getTemporaryHome().getChildFile ("apps-finder-tree");
    File userData = root.getChildFile ("data");
    File systemData = root.getChildFile ("system");
    File config = root.getChildFile ("config");
    File startedMarker = root.getChildFile ("started");
    File absoluteIcon = root.getChildFile ("elsewhere/beta.png");

    FinderTree() { build(); }

    void build()
    {
        // Clears what an earlier run left, so that a stale icon or the started marker cannot
        // influence the result.
        root.deleteRecursively();
        const auto apps = systemData.getChildFile ("applications");
        const auto hicolor = [] (const File& data, const String& size, const String& name)
        { return data.getChildFile ("icons/hicolor/" + size + "/apps/" + name); };

        // This icon exists at 48 in the user's folder and at 256 and 32 in the system one.
        // Expecting 256 shows that size decides, not which folder is searched first.
        writeEntry (apps, "com.korvalab.Lumen", "Lumen Photos", "lumen-photos", "true %U", "MimeType=image/jpeg;\n");
        writeIcon (hicolor (userData, "48x48", "lumen-photos.png"), 48, Colours::darkorange, "L");
        writeIcon (hicolor (systemData, "256x256", "lumen-photos.png"), 256, Colours::darkorange, "L");
        writeIcon (hicolor (systemData, "32x32", "lumen-photos.png"), 32, Colours::red, "l");

        writeEntry (apps, "com.korvalab.Alpha", "Korva Alpha", "korva-alpha");
        writeIcon (hicolor (systemData, "128x128", "korva-alpha.png"), 128, Colours::seagreen, "A");

        // Differs from the other entries in two ways: the id has another prefix and other
        // capitals, and the icon is an absolute path outside the theme folders. The finder still
        // has to list it and load that file.
        writeEntry (apps, "org.KorvaLab.Beta", "Korva Beta", absoluteIcon.getFullPathName());
        writeIcon (absoluteIcon, 64, Colours::royalblue, "B");

        writeEntry (apps, "com.korvalab.Zero", "Korva Zero", "korva-zero");
        // An empty name makes the lambda give the apps folder itself.
        ASSERT_TRUE (hicolor (systemData, "64x64", "").createDirectory().wasOk());
        ASSERT_TRUE (hicolor (systemData, "64x64", "korva-zero.png").create().wasOk()); // zero bytes

        // The icon exists as a vector file alone, so the entry is listed but its icon slot stays
        // invalid.
        writeEntry (apps, "com.korvalab.Vector", "Korva Vector", "korva-vector");
        ASSERT_TRUE (hicolor (systemData, "scalable", "").createDirectory().wasOk());
        ASSERT_TRUE (hicolor (systemData, "scalable", "korva-vector.svg")
                         .replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>"));

        // Names an icon that is written nowhere; the application must still appear in the list.
        writeEntry (apps, "com.korvalab.Missing", "Korva Missing", "korva-missing");

        // Read, never started: its command would leave a marker.
        writeEntry (apps, "com.korvalab.Runner", "Korva Runner", "../../korva-alpha",
                    "sh -c 'touch " + startedMarker.getFullPathName() + "'");

        // Missing keys and a name that is not UTF-8: GIO drops them; nothing breaks.
        ASSERT_TRUE (apps.getChildFile ("com.korvalab.NoName.desktop")
                         .replaceWithText ("[Desktop Entry]\nType=Application\nExec=true\n"));
        // Held as raw bytes, since a String could not carry the invalid sequence to the file
        // unchanged. The size less one leaves out the terminating zero.
        const char odd[] = "[Desktop Entry]\nType=Application\nName=Korva \xff\xfe Odd\nExec=true\n";
        ASSERT_TRUE (apps.getChildFile ("com.korvalab.Odd.desktop").replaceWithData (odd, sizeof (odd) - 1));

        // The program's own entry is complete and has an icon that can be found, so its absence
        // from the results can come from its id alone.
        writeEntry (apps, "com.korvalab.tessalypro", "Tessaly Pro", "korva-alpha");
        // Not one of the maker's ids. It is the default for PNG but not for JPEG, and must
        // therefore stay out of the list.
        writeEntry (apps, "org.example.Viewer", "Image Viewer", "korva-alpha", "true %U", "MimeType=image/png;\n");

        ASSERT_TRUE (apps.getChildFile ("mimeapps.list")
                         .replaceWithText ("[Default Applications]\nimage/jpeg=com.korvalab.Lumen.desktop\n"
                                           "image/png=org.example.Viewer.desktop\n"));
        // Both folders exist but hold no entries and no defaults, so what GIO finds comes from the
        // system folder.
        ASSERT_TRUE (config.createDirectory().wasOk());
        ASSERT_TRUE (userData.getChildFile ("applications").createDirectory().wasOk());
    }

    // Points the XDG lookups at the tree for as long as the returned vector lives, so a caller
    // must keep it and not drop the result. Without a current desktop, no desktop-specific list of
    // defaults comes into play.
    std::vector<std::unique_ptr<ScopedEnvironment>> environment() const
    {
        std::vector<std::unique_ptr<ScopedEnvironment>> scoped;
        scoped.push_back (std::make_unique<ScopedEnvironment> ("XDG_DATA_HOME", userData.getFullPathName()));
        scoped.push_back (std::make_unique<ScopedEnvironment> ("XDG_DATA_DIRS", systemData.getFullPathName()));
        scoped.push_back (std::make_unique<ScopedEnvironment> ("XDG_CONFIG_HOME", config.getFullPathName()));
        scoped.push_back (std::make_unique<ScopedEnvironment> ("XDG_CONFIG_DIRS", config.getFullPathName()));
        scoped.push_back (std::make_unique<ScopedEnvironment> ("XDG_CURRENT_DESKTOP", std::nullopt));
        return scoped;
    }
};

// Builds the tree on the first call and hands both tests the same one. It has to exist before GIO
// first reads the entries, which is why the first test asks for it before it searches.
const FinderTree& tree()
{
    static const FinderTree instance;
    return instance;
}

// Adds nothing to its base; the tests read the paths, files and icons that the base gathers.
struct RecordingDelegate : public SxKorvaAppsFinderDelegate
{
};

/** The rows a person would read: each icon (or an empty frame) beside its name. */
File writeMakerApps (const StringArray& names, const SxKorvaAppsFinderDelegate& delegate)
{
    // Seven names give a sheet of 7 x 72 + 16 = 520 pixels in height.
    constexpr int row = 72;
    Image sheet (Image::RGB, 420, row * names.size() + 16, true);
    {
        Graphics g (sheet);
        g.fillAll (Colour (0xff2b2b2b));
        g.setFont (Font (getTestTypeface (false)).withHeight (20.0f));
        for (int i = 0; i < names.size(); ++i)
        {
            const Rectangle<int> iconArea (12, 8 + i * row + 4, 64, 64);
            // The index is checked first, so a delegate with fewer icons than names gives empty
            // frames and not a read past the end.
            if (i < delegate.icons.size() && delegate.icons[i].isValid())
                g.drawImage (delegate.icons[i], iconArea.toFloat(), RectanglePlacement::centred);
            else
            {
                g.setColour (Colours::grey);
                g.drawRect (iconArea, 1);
            }
            g.setColour (Colours::white);
            g.drawText (names[i], iconArea.getRight() + 16, iconArea.getY(), 300, 64, Justification::centredLeft);
        }
    }
    const auto file = File (TESSALY_TEST_OUTPUT_DIR).getChildFile ("online/maker-apps.png");
    file.getParentDirectory().createDirectory();
    // Removed first because the stream would otherwise append the new PNG to the old one. Nothing
    // is asserted here; the caller checks that the file exists.
    file.deleteFile();
    FileOutputStream out (file);
    PNGImageFormat().writeImageToStream (sheet, out);
    return file;
}
} // namespace

TEST (AppsFinder, ListsThePhotosApplicationThenTheMakersOnceEachWithoutTheProgramItself)
{
    const auto& t = tree();
    // Declared before the finder and the delegates so that it outlives them: both searches and
    // their icon threads run under these variables.
    const auto environment = t.environment();

    SxKorvaAppsFinder finder ("com.korvalab.tessalypro.desktop");
    RecordingDelegate delegate;
    finder.findApplications (&delegate);

    const auto apps = t.systemData.getChildFile ("applications");
    // The photos application leads and the rest follow by displayed name. Ordered by id, Beta
    // would come last, as its id begins with "org"; ordered as written, Zero would come before
    // Missing.
    EXPECT_EQ (finder.listOfApplicationNames(),
               StringArray ({ "Lumen Photos", "Korva Alpha", "Korva Beta", "Korva Missing", "Korva Runner",
                              "Korva Vector", "Korva Zero" }))
        << finder.listOfApplicationNames().joinIntoString (" | ");
    // Asserted, not just expected, because the lines below index into the paths.
    ASSERT_EQ (finder.listOfApplicationPaths().size(), finder.listOfApplicationNames().size());
    EXPECT_EQ (finder.listOfApplicationPaths()[0], apps.getChildFile ("com.korvalab.Lumen.desktop").getFullPathName());
    EXPECT_EQ (finder.listOfApplicationPaths()[2], apps.getChildFile ("org.KorvaLab.Beta.desktop").getFullPathName());

    // "Lumen Photos" is both the default for JPEG and one of the maker's: listed once, by pass one.
    // Read only once the icon thread has ended.
    ASSERT_NE (delegate.iconThread, nullptr);
    ASSERT_TRUE (delegate.iconThread->waitForThreadToExit (20000));
    ASSERT_TRUE (delegate.isFinished());
    EXPECT_EQ (delegate.finder, &finder);
    EXPECT_EQ (delegate.knownPaths, finder.listOfApplicationPaths());
    // An application without a usable icon still takes a slot, which keeps icons, files and paths
    // aligned by index.
    ASSERT_EQ (delegate.icons.size(), delegate.knownPaths.size()) << "one icon slot per path";
    ASSERT_EQ (delegate.applicationFiles.size(), delegate.knownPaths.size());
    EXPECT_EQ (delegate.applicationFiles[1], File (finder.listOfApplicationPaths()[1]));

    // The largest hicolor PNG of any data folder; an absolute PNG path; nothing to decode gives nothing.
    const int expectedWidths[] = { 256, 128, 64, 0, 0, 0, 0 };
    // The widths follow the name order above: Lumen 256, Alpha 128, Beta 64, then Missing, Runner,
    // Vector and Zero with no picture.
    for (int i = 0; i < delegate.icons.size(); ++i)
    {
        SCOPED_TRACE (finder.listOfApplicationNames()[i]);
        EXPECT_EQ (delegate.icons[i].isValid() ? delegate.icons[i].getWidth() : 0, expectedWidths[i]);
    }
    EXPECT_EQ (delegate.icons[0].getPixelAt (128, 20).getRed(), Colours::darkorange.getRed())
        << "the 256 icon, not the red 32";

    EXPECT_FALSE (t.startedMarker.exists()) << "nothing is ever started";

    const auto sheet = writeMakerApps (finder.listOfApplicationNames(), delegate);
    EXPECT_TRUE (sheet.existsAsFile());

    // A second search starts over with empty lists and a new thread.
    RecordingDelegate second;
    finder.findApplications (&second);
    ASSERT_TRUE (second.iconThread->waitForThreadToExit (20000));
    // Seven and not fourteen: the earlier results were replaced, not added to.
    EXPECT_EQ (finder.listOfApplicationNames().size(), 7);
    EXPECT_EQ (second.knownPaths.size(), 7);
}

TEST (AppsFinder, TheProgramsOwnIdAndTheIconNamesThatWouldLeaveTheTheme)
{
    // Built without the ".desktop" suffix here and with it in the other test; both forms have to
    // name the same program.
    SxKorvaAppsFinder finder ("com.korvalab.tessalypro");
    for (const auto* own :
         { "com.korvalab.tessalypro", "COM.KorvaLab.TessalyPro.DESKTOP", "com.korvalab.tessalypro.desktop" })
        EXPECT_TRUE (finder.isOwnID (own)) << own;
    // A longer id, a shorter one and an empty one must not count as the program's own, so a
    // comparison by prefix would fail here.
    for (const auto* other : { "com.korvalab.tessalypro2.desktop", "com.korvalab.tessaly", "" })
        EXPECT_FALSE (finder.isOwnID (other)) << other;

    // The runner's icon "../../korva-alpha" climbs out of the theme: no file.
    const auto& t = tree();
    // The folders are handed over directly, so this lookup needs none of the XDG variables.
    const Array<File> folders { t.userData, t.systemData };
    EXPECT_EQ (FindKorvaLabAppsThread::findIconFile (
                   t.systemData.getChildFile ("applications/com.korvalab.Runner.desktop"), folders),
               File());
    // The same folders do yield Alpha's icon, so the empty result above comes from the icon's name
    // and not from a wrong folder list.
    EXPECT_EQ (FindKorvaLabAppsThread::findIconFile (
                   t.systemData.getChildFile ("applications/com.korvalab.Alpha.desktop"), folders),
               t.systemData.getChildFile ("icons/hicolor/128x128/apps/korva-alpha.png"));
}
