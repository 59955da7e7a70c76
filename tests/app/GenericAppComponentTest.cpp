// The controller as a class: the services it installs, start-up, the version and product hooks, the
// quit question and the callbacks that reach it.

#include "ControllerTestSupport.h"

#include "app/ProcessEnd.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerRegistry.h"
#include "presets/PresetLibrary.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxNotifyButton.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
// Gives the class names in the order of the layers, so one comparison with a StringArray checks
// both which layers are there and how they are ordered. Each pointer is dereferenced, so the
// vector must hold no null.
juce::StringArray classNames (const std::vector<Layer*>& layers)
{
    juce::StringArray names;
    for (auto* layer : layers)
        names.add (layer->getClassName());
    return names;
}

/** The stored settings as a fresh reader of the file sees them. */
std::unique_ptr<juce::PropertiesFile> readSettingsFromDisk (const juce::String& applicationName)
{
    // A new PropertiesFile loads the file when it is constructed, so it shows what has been saved
    // and not what another instance still holds in memory. The caller owns it, and it does not
    // follow later writes by others.
    return std::make_unique<juce::PropertiesFile> (SettingsFile::getFileFor (applicationName),
                                                   SettingsFile::makeOptions (applicationName));
}

// Thrown from the exit policy in the start-up tests: ending the process becomes an exception that
// unwinds back into the test and carries the exit status with it.
struct ExitCalled
{
    int status;
};
} // namespace

//==============================================================================
using GenericAppServicesInstall = ControllerTest;

// Compares addresses before, during and after the life of one controller. The inner scope matters:
// its closing brace runs the destructor, and only then can the restored values be checked.
TEST_F (GenericAppServicesInstall, ConstructionInstallsAndDestructionRestores)
{
    // Taken before any controller exists, so the last checks compare with whatever was installed
    // at that point instead of assuming it was null.
    auto* appServicesBefore = &getGenericAppServices();
    auto* layerServicesBefore = getLayerAppServices();
    auto* toolkitHostBefore = SxToolkitHost::getInstance();
    auto* canvasHostBefore = getCanvasHost();

    {
        TessalyAppComponent controller;
        EXPECT_EQ (getGenericAppComponent(), &controller);
        // The controller derives from several interfaces, and each base part can have its own
        // address. The cast yields the pointer of exactly the base that the getter returns, which
        // makes the comparison meaningful.
        EXPECT_EQ (&getGenericAppServices(), static_cast<GenericAppServices*> (&controller));
        EXPECT_EQ (getLayerAppServices(), static_cast<LayerAppServices*> (&controller));
        EXPECT_EQ (SxToolkitHost::getInstance(), static_cast<SxToolkitHost*> (&controller));
        EXPECT_EQ (getCanvasHost(), static_cast<CanvasHost*> (&controller));
        // Asked from outside once the object is complete: a virtual call made while the base was
        // still being constructed would have reached the base's answer, not the product's.
        EXPECT_EQ (getGenericAppServices().getProductName(), "Tessaly Pro")
            << "the product's answer, after construction";
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &controller.getLookAndFeel());
        EXPECT_EQ (controller.getParentComponent(), nullptr) << "no window is needed";

        // The checks above need only the constructor. Those on the canvas come after this call,
        // and expect the toolkit host and the document to name the same canvas.
        controller.initialise();
        EXPECT_EQ (SxToolkitHost::getInstance()->getCanvasComponent(), controller.getCanvas());
        EXPECT_EQ (GenericAppDocument::getCurrentCanvas(), controller.getCanvas());
    }

    // The controller is gone here. The current controller and the current canvas become null,
    // while the four services go back to the pointers noted at the start.
    EXPECT_EQ (getGenericAppComponent(), nullptr);
    EXPECT_EQ (&getGenericAppServices(), appServicesBefore);
    EXPECT_EQ (getLayerAppServices(), layerServicesBefore);
    EXPECT_EQ (SxToolkitHost::getInstance(), toolkitHostBefore);
    EXPECT_EQ (getCanvasHost(), canvasHostBefore);
    EXPECT_EQ (GenericAppDocument::getCurrentCanvas(), nullptr);
}

#if ! JUCE_DEBUG // a second controller trips a debug assertion by design
// The second controller is created and destroyed entirely within the life of the first. The checks
// inside the scope show that it takes nothing over, those after it that its destructor clears
// nothing belonging to the first.
TEST_F (GenericAppServicesInstall, ASecondControllerLeavesTheFirstInstalled)
{
    TessalyAppComponent first;
    {
        GenericAppComponent second;
        EXPECT_EQ (getGenericAppComponent(), &first);
        EXPECT_EQ (SxToolkitHost::getInstance(), static_cast<SxToolkitHost*> (&first));
        EXPECT_EQ (getLayerAppServices(), static_cast<LayerAppServices*> (&first));
    }
    EXPECT_EQ (getGenericAppComponent(), &first) << "the second's end keeps the first";
    EXPECT_EQ (getCanvasHost(), static_cast<CanvasHost*> (&first));
}
#endif

//==============================================================================
TEST (GenericAppHostType, IsHostByKind)
{
    GenericAppComponent controller;
    // Types that count as a plugin session. 5, 6 and 7 are left out: they form the group that
    // isHost (7) asks about.
    const std::vector<int> sessionTypes { 2, 3, 4, 8, 9, 10, 11 };

    for (int type = 0; type <= 11; ++type)
    {
        controller.hostType = type;
        const bool session = std::find (sessionTypes.begin(), sessionTypes.end(), type) != sessionTypes.end();
        // Arguments 1 and 7 ask about a group, 0, 2 and 4 about a single type. With hostType 4,
        // isHost (1) and isHost (4) are true and the other three false; with hostType 6 only
        // isHost (7) is true.
        EXPECT_EQ (controller.isHost (1), session) << "type " << type;
        EXPECT_EQ (controller.isHost (7), type >= 5 && type <= 7) << "type " << type;
        EXPECT_EQ (controller.isHost (4), type == 4) << "only Lightroom, type " << type;
        EXPECT_EQ (controller.isHost (0), type == 0) << "type " << type;
        EXPECT_EQ (controller.isHost (2), type == 2) << "type " << type;
        EXPECT_EQ (controller.isPluginSession(), session) << "type " << type;
    }
}

//==============================================================================
using GenericAppInitialise = ControllerTest;

// Walks through what a first start leaves behind: settings on disk, the prototypes, the style
// category and the canvas. The ASSERT lines guard the pointers and indexes used right after them.
TEST_F (GenericAppInitialise, FreshHomeStoresTheVersionAndBuildsTheDocument)
{
    TessalyAppComponent controller;
    controller.initialise();

    // The controller keeps the number it found at start-up, here 0 for a fresh home, although the
    // file already holds the program's own 65566 by now. Both values are needed to tell what the
    // previous run was.
    EXPECT_EQ (controller.getStoredVersionNumber(), 0);
    EXPECT_TRUE (controller.getUseImageLocation());
    EXPECT_TRUE (SxPaths::getProductDataFolder().isDirectory());
    EXPECT_EQ (SxPaths::getProductDataFolder().getFileName(), "Tessaly Pro");
    // Read through a new PropertiesFile instead of the controller's own, so this passes only if
    // initialise has really saved the file.
    EXPECT_EQ (keys::lastVersionNumber.read (*readSettingsFromDisk ("Tessaly Pro")), 65566) << "on disk already";
    ASSERT_NE (controller.getDefaultLayerSettingsFile(), nullptr);
    EXPECT_EQ (controller.getDefaultLayerSettingsFile()->getFile().getFileName(),
               "Tessaly Pro_DefaultLayerSettings.plist");

    // The stack reports to the controller, and the prototypes are registered in their order.
    ASSERT_NE (controller.getLayerManager(), nullptr);
    EXPECT_EQ (controller.getLayerManager()->callback, static_cast<LayerManagerCallback*> (&controller));
    // The order is part of the contract for these tests: others take index 0 as the background
    // prototype and index 1 as the puzzle.
    EXPECT_EQ (classNames (getLayerPrototypes()),
               juce::StringArray ("BackgroundLayer", "PuzzlePiecesPro", "PuzzlePieces"));

    // One category named after the product, holding the registered puzzle prototype.
    const auto& categories = controller.getStyleCategories();
    ASSERT_EQ (categories.size(), 1u);
    EXPECT_EQ (categories[0].name, "Tessaly Pro");
    ASSERT_EQ (categories[0].styles.size(), 1u);
    // Pointer equality: the category refers to the registered prototype itself, not to a copy. Of
    // the three registered prototypes it is the only one listed.
    EXPECT_EQ (categories[0].styles[0], getLayerPrototypes()[1]);
    EXPECT_EQ (categories[0].icon.getBounds(), juce::Rectangle<int> (0, 0, 128, 128)) << "scaled from 300 x 200";
    // The centre pixel is compared, well away from the edges, where scaling could blend colours.
    EXPECT_EQ (categories[0].icon.getPixelAt (64, 64).getARGB(), ScopedIconResource::colour);
    EXPECT_EQ (controller.getCategoryNames(), std::vector<juce::String> { "Tessaly Pro" });
    EXPECT_EQ (controller.getCategoryIcons().size(), 1u);

    // The canvas at the back with its expression, and the colour history read.
    auto* canvas = controller.getCanvas();
    ASSERT_NE (canvas, nullptr);
    // Child 0 is the backmost in JUCE's z-order, so whatever else the controller adds is drawn
    // over the canvas.
    EXPECT_EQ (controller.getChildComponent (0), canvas);
    EXPECT_TRUE (canvas->isVisible());
    // The last two terms are the right and bottom edges, not a size, and they build on left and
    // top. The canvas therefore follows the parent when it is resized.
    EXPECT_EQ (sx::getBoundsExpression (*canvas), "30, 34, left+parent.width - 300, top+parent.height - 150");
    controller.setSize (1024, 768);
    // Traced for 1024 x 768: right is 30 + 1024 - 300 = 754 and bottom is 34 + 768 - 150 = 652,
    // which gives a width of 724 and a height of 618.
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (30, 34, 994 - 270, 768 - 150));
    EXPECT_EQ (controller.getColorHistory().size(), 27u);
}

// Prototypes belong to the process, categories to a controller. The second pass must still find 3
// prototypes, not 6, and yet get its own category with one style in it.
TEST_F (GenericAppInitialise, PrototypesRegisterOncePerRun)
{
    for (int run = 0; run < 2; ++run)
    {
        TessalyAppComponent controller;
        controller.initialise();
        EXPECT_EQ (getLayerPrototypes().size(), 3u) << "controller " << run;
        EXPECT_EQ (controller.getStyleCategories()[0].styles.size(), 1u);
    }
}

TEST_F (GenericAppInitialise, WithoutAnIconTheCategoryGetsAnEmptyOne)
{
    // Declared before the controller, so it is in force while initialise builds the category and
    // ends only after the controller has gone.
    ScopedIconResource missing (false);
    TessalyAppComponent controller;
    controller.initialise();

    ASSERT_EQ (controller.getStyleCategories().size(), 1u);
    const auto& icon = controller.getStyleCategories()[0].icon;
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (0, 0, 128, 128));
    // An alpha of 0 means the image has its full size but nothing drawn at its centre, so callers
    // still get a valid 128 x 128 icon.
    EXPECT_EQ (icon.getPixelAt (64, 64).getAlpha(), 0);
}

TEST_F (GenericAppInitialise, StoredSettingsAreRead)
{
    {
        // The scope closes this instance before the controller opens the same file, so two writers
        // never hold it at once.
        auto settings = readSettingsFromDisk ("Tessaly Pro");
        keys::useImageLocation.write (*settings, false);
        keys::lastVersionNumber.write (*settings, 1234);
        ASSERT_TRUE (settings->save());
    }

    TessalyAppComponent controller;
    controller.initialise();
    EXPECT_FALSE (controller.getUseImageLocation());
    // The number in memory stays at the stored 1234, while the file has moved on to 65566, as the
    // next line checks.
    EXPECT_EQ (controller.getStoredVersionNumber(), 1234);
    EXPECT_EQ (keys::lastVersionNumber.read (*controller.getAppSettingsFile()), 65566);
}

//==============================================================================
namespace
{
/** A prototype that records whether its presets were rebuilt. */
struct PresetLayer : public BackgroundLayer
{
    explicit PresetLayer (bool withPresets) : presets (withPresets) {}
    // The answer is fixed per instance, so one controller can hold a prototype of either kind.
    bool hasPresets() override { return presets; }
    // Counts only and does not call the base, so the test sees the decision to rebuild without the
    // rebuilding itself.
    void rebuildDefaultPresets() override { ++rebuilds; }
    bool presets;
    int rebuilds = 0;
};

/** Prototypes outlive the controller, as the process-wide ones do: a base made first goes last. */
struct VersionHookPrototypes
{
    PresetLayer withPresets { true }, withoutPresets { false };
};

/** Records what the version hooks call. */
struct VersionHookController : public VersionHookPrototypes, public GenericAppComponent
{
    // Named like the product, so the test's settings and data folders are the controller's.
    juce::String getProductName() override { return "Tessaly Pro"; }
    int getPresetReinstallVersion() override { return reinstallVersion; }
    int getSettingsResetVersion() override { return resetVersion; }
    bool isLayerBased() override { return layerBased; }
    // Records the force flag and installs nothing. The reset below, in contrast, also runs the
    // base, because the test looks at the files it removes.
    void installFactoryPresets (bool force) override { calls.add (force ? "install(true)" : "install(false)"); }
    void resetApplicationFolder() override
    {
        // Noted before the base runs, so the log keeps the order of the hooks: a reset comes
        // before the install that follows it.
        calls.add ("reset");
        GenericAppComponent::resetApplicationFolder();
    }
    // Takes the place of the product's registration. One prototype with presets and one without
    // let a single start show both outcomes when the controller is not layer-based.
    void registerLayerTypes() override
    {
        addStyle (&withPresets);
        addStyle (&withoutPresets);
    }

    // With -1 neither hook asks for anything, whatever version is stored; each case raises at most
    // one of the two.
    int reinstallVersion = -1, resetVersion = -1;
    bool layerBased = true;
    juce::StringArray calls;
};
} // namespace

using GenericAppVersionHooks = ControllerTest;

// Runs each case twice, layer-based and not. A layer-based start installs factory presets as a
// whole; the other kind rebuilds them prototype by prototype. The reset happens in both.
TEST_F (GenericAppVersionHooks, StoredVersionAgainstTheHooks)
{
    // The reset is the preset side's, which the program installs in the preset slot.
    struct ScopedSlot
    {
        // The setter returns the factory it replaces, which the destructor puts back. Being
        // declared ahead of the loops, the slot outlives every controller made in them.
        PresetSlotFactory previous = setPresetSlot ([] { return std::make_unique<PresetLibrary>(); });
        ~ScopedSlot() { setPresetSlot (std::move (previous)); }
    } slot;
    struct Case
    {
        int stored, reinstall, reset;
        // Expected log for the layer-based run. A leading "reset" also tells the other run that a
        // reset is due.
        const char* layerBasedCalls;
        int rebuildsWithPresets;
    };

    // A forced install needs a stored version below both the hook's and the program's own 65566.
    // 1000 against 70000 qualifies. 65566 against 70000 does not, as this version has already run,
    // nor does 70000 against 80000, which was stored by a newer one. 1000 against a reset version
    // of 2000 resets the folder and then installs without force.
    for (const Case& c :
         { Case { 0, -1, -1, "install(false)", 0 }, Case { 1000, 70000, -1, "install(true)", 1 },
           Case { 65566, 70000, -1, "install(false)", 0 }, Case { 1000, -1, 2000, "reset install(false)", 0 },
           Case { 70000, 80000, -1, "install(false)", 0 } })
    {
        for (const bool layerBased : { true, false })
        {
            SCOPED_TRACE (juce::String (c.stored) + " " + juce::String (c.reinstall) + " " + juce::String (c.reset) +
                          (layerBased ? " layer-based" : " not layer-based"));
            {
                // Written anew for each run, since the start before it has replaced the number in
                // the file. The scope ends before the controller opens the file.
                auto settings = readSettingsFromDisk ("Tessaly Pro");
                keys::lastVersionNumber.write (*settings, c.stored);
                ASSERT_TRUE (settings->save());
            }

            const auto dataFolder = SxPaths::getProductDataFolder();
            // Stands for a user's own preset: it must vanish with a reset and survive every other
            // start. It is created in each run because an earlier one may have removed it.
            ASSERT_TRUE (dataFolder.getChildFile ("EffectPresets/user.pre").create());

            VersionHookController controller;
            // The hooks are set between construction and initialise, which is where the versions
            // are compared. Set any later, they would have no effect on this start.
            controller.reinstallVersion = c.reinstall;
            controller.resetVersion = c.reset;
            controller.layerBased = layerBased;
            controller.initialise();

            const bool reset = juce::String (c.layerBasedCalls).startsWith ("reset");
            EXPECT_EQ (dataFolder.getChildFile ("EffectPresets/user.pre").existsAsFile(), ! reset);
            EXPECT_TRUE (dataFolder.isDirectory()) << "the folder itself stays";

            if (layerBased)
            {
                EXPECT_EQ (controller.calls.joinIntoString (" "), c.layerBasedCalls);
                // The counts are summed because both must be 0: a layer-based start never rebuilds
                // through the prototypes.
                EXPECT_EQ (controller.withPresets.rebuilds + controller.withoutPresets.rebuilds, 0);
            }
            else
            {
                EXPECT_EQ (controller.calls.joinIntoString (" "), reset ? "reset" : "");
                EXPECT_EQ (controller.withoutPresets.rebuilds, 1) << "a prototype without presets: always";
                EXPECT_EQ (controller.withPresets.rebuilds, c.rebuildsWithPresets) << "with presets: when forced";
            }
        }
    }
}

//==============================================================================
TEST (GenericAppHooks, GenericAgainstProduct)
{
    // Holds plain values, so the answers of both controllers can be compared after the controllers
    // themselves are gone.
    struct Answers
    {
        juce::String name, pack, project;
        juce::Rectangle<int> bounds;
        int limit = 0;
        bool detect = false, layers = false, toolTabs = false, installer = false, projects = false, groups = false,
             previews = false, caps = false, sharpens = false, checker = false, rerenders = false, crop = false,
             original = false, defaults = false;
    };
    // Takes the base type, so each question is a virtual call and the same code gets the generic
    // answers or the product's. Neither controller is initialised: the hooks must answer without
    // settings or a document.
    const auto ask = [] (GenericAppComponent& c)
    {
        Answers a;
        a.name = c.getProductName();
        a.pack = c.getResourcePackName();
        a.project = c.getProjectExtension();
        a.bounds = c.getWorkingImageBounds();
        a.limit = c.getMaxLayerCount();
        a.detect = c.canDetectHost();
        a.layers = c.isLayerBased();
        a.toolTabs = c.usesToolTabBar();
        a.installer = c.hasPluginInstaller();
        a.projects = c.supportsProjects();
        a.groups = c.usesPresetGroups();
        a.previews = c.previewsEnabled();
        a.caps = c.capsOriginalSize();
        a.sharpens = c.sharpensWorkingImage();
        a.checker = c.showsTransparencyCheckerboard();
        a.rerenders = c.rerendersPreviewAfterFullRender();
        a.crop = c.hasCropButton();
        a.original = c.hasOriginalButton();
        a.defaults = c.supportsDefaultLayerSettings();
        return a;
    };

    // One controller at a time.
    Answers g, p;
    {
        GenericAppComponent generic;
        g = ask (generic);
    }
    {
        TessalyAppComponent product;
        p = ask (product);
        // The installed services answer with the product's hooks.
        EXPECT_EQ (getGenericAppServices().getResourcePackName(), "Tessaly");
        // Goes through the global getter, as code that knows no controller does. It has to be
        // asked while the product is alive, since its destructor takes the service away.
        EXPECT_EQ (getLayerAppServices()->getMaxLayerCount(), 6);
        EXPECT_TRUE (getLayerAppServices()->usesToolTabBar());
        EXPECT_EQ (product.getBundleIdentifier(), "com.korvalab.tessalypro");
    }

    EXPECT_EQ (g.name, "Lumeral");
    EXPECT_EQ (p.name, "Tessaly Pro");
    EXPECT_EQ (g.pack, "Lumeral") << "the product name by default";
    EXPECT_EQ (p.pack, "Tessaly");
    EXPECT_EQ (g.bounds, juce::Rectangle<int> (0, 0, 1300, 1300));
    EXPECT_EQ (p.bounds, juce::Rectangle<int> (0, 0, 1400, 1400));
    EXPECT_EQ (g.limit, 10);
    EXPECT_EQ (p.limit, 6);

    // The four hooks where the product turns on what the generic controller leaves off. The loop
    // expects false first and true second, so the order within each pair matters.
    const std::vector<std::pair<bool, bool>> differing {
        { g.detect, p.detect }, { g.layers, p.layers }, { g.toolTabs, p.toolTabs }, { g.installer, p.installer }
    };
    for (const auto& [genericAnswer, productAnswer] : differing)
    {
        EXPECT_FALSE (genericAnswer);
        EXPECT_TRUE (productAnswer);
    }

    EXPECT_EQ (g.project, p.project);
    EXPECT_EQ (p.project, "jhp");
    // Here only agreement is checked, not which value the two share: the product keeps the generic
    // answer for all ten.
    const std::vector<std::pair<bool, bool>> same { { g.projects, p.projects },   { g.groups, p.groups },
                                                    { g.previews, p.previews },   { g.caps, p.caps },
                                                    { g.sharpens, p.sharpens },   { g.checker, p.checker },
                                                    { g.rerenders, p.rerenders }, { g.crop, p.crop },
                                                    { g.original, p.original },   { g.defaults, p.defaults } };
    for (const auto& [genericAnswer, productAnswer] : same)
        EXPECT_EQ (genericAnswer, productAnswer);
}

//==============================================================================
namespace
{
// Makes the limit a field, so the test can vary it without needing one class per value.
struct LimitedController : public TessalyAppComponent
{
    int getMaxLayerCount() override { return limit; }
    int limit = 6;
};
} // namespace

using GenericAppLayerLimit = ControllerTest;

// The stack holds 2 layers and the preset brings 2 more. With a limit of 6 the resulting 4 fit and
// are loaded; with a limit of 2 the load is refused as a whole and the stack still has its 2.
TEST_F (GenericAppLayerLimit, TheStackAsksTheProductsLimit)
{
    for (const int limit : { 6, 2 })
    {
        SCOPED_TRACE (limit);
        LimitedController controller;
        controller.limit = limit;
        controller.initialise();
        openPhoto (controller);
        auto* stack = controller.getLayerManager();
        auto* background = getLayerPrototypes()[0];

        // A preset of two layers, from a stack of its own.
        LayerManager source;
        source.appendLayer (new StaticImageLayer());
        for (int i = 0; i < 2; ++i)
        {
            auto* layer = background->createNewInstance();
            source.appendLayer (layer);
            // The two background layers are selected and the photo layer under them is not; the
            // preset ends up with these two alone.
            layer->setSelected (true);
        }
        SxPropertySet preset;
        source.saveLayerPreset (preset, true);

        // Second layer on the stack, above the photo that openPhoto placed. The count is asserted
        // next because the sums below start from it.
        controller.addLayer (background, false);
        ASSERT_EQ (stack->layers.size(), 2u);
        EXPECT_EQ (stack->loadLayerPreset (preset, &controller, false), limit == 6);
        EXPECT_EQ (stack->layers.size(), limit == 6 ? 4u : 2u);
    }
}

//==============================================================================
using GenericAppQuit = ControllerTest;

// Without a plugin session there is nothing to ask: confirmQuit returns true at once, shows no
// alert and removes the photo kept from before the edit.
TEST_F (GenericAppQuit, StandaloneDeletesTheUneditedPhotoAndQuits)
{
    TessalyAppComponent controller;
    controller.initialise();

    SxImageRgbaBytes photo (8, 8);
    ASSERT_TRUE (photo.writeTempFile ("origBeforeEdit.tmp"));
    // writeTempFile is given a bare name; the file is expected in the product's data folder, where
    // quitting looks for it.
    const auto kept = SxPaths::getProductDataFolder().getChildFile ("origBeforeEdit.tmp");
    ASSERT_TRUE (kept.existsAsFile());

    EXPECT_TRUE (controller.confirmQuit());
    EXPECT_FALSE (kept.existsAsFile());
    EXPECT_TRUE (controller.isQuitRequested());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

// In a session confirmQuit cannot answer yet. It returns false, leaves the alert open and does not
// wait for it, so the decision comes later through the alert's buttons.
TEST_F (GenericAppQuit, PluginSessionAsksQuitOrApply)
{
    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (1024, 768);
    // 2 is one of the session types. It is set after initialise and still counts, because the type
    // is read when the question comes up.
    controller.hostType = 2;

    EXPECT_FALSE (controller.confirmQuit());
    // True although confirmQuit returned false: the request is remembered while the alert is still
    // open.
    EXPECT_TRUE (controller.isQuitRequested());

    auto* alert = controller.getPluginQuitAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "pluginQuitAlert");
    EXPECT_EQ (alert->getParentComponent(), &controller);
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_TRUE (controller.isAlertSoundEnabled()) << "blocked clicks beep";

    juce::StringArray texts;
    // The wording is collected from the alert's child labels, so the check does not depend on
    // which label holds the title and which the message.
    for (auto* child : alert->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());
    EXPECT_TRUE (texts.contains ("Quit or Apply?"));
    EXPECT_TRUE (texts.contains ("Plugin is active, would you like to Quit or Apply?"));

    // "Cancel", once it has slid in: the alert reports, then deletes itself; the controller only held
    // a safe pointer.
    ASSERT_TRUE (pumpUntil ([&] { return ! alert->animator.isAnimating (alert); }, 3000));
    // Calls the handler directly with the cancel button, so no mouse event or display is involved.
    alert->buttonClicked (alert->cancelButton);
    // The deletion happens later on the message loop, so the test pumps it for up to 3 seconds
    // until the safe pointer reads null.
    EXPECT_TRUE (pumpUntil ([&] { return controller.getPluginQuitAlert() == nullptr; }, 3000));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

//==============================================================================
namespace
{
/** Records the operations that later parts of the controller fill, as they are reached. */
struct RecordingController : public TessalyAppComponent
{
    // Turns the arguments into words: (true, &region) is logged as "startRender busy region",
    // (false, nullptr) as "startRender quiet". As in the other overrides here, the base is not
    // called.
    void startRender (bool showActivity, const PixelRect* region) override
    {
        calls.add (juce::String ("startRender ") + (showActivity ? "busy" : "quiet") + (region ? " region" : ""));
    }
    void requestRender() override { calls.add ("requestRender"); }
    void layerSelectionChanged() override { calls.add ("layerSelectionChanged"); }
    void pushUndoState() override { calls.add ("pushUndoState"); }
    void repaintDocument() override { calls.add ("repaintDocument"); }
    void presetChosen (const juce::String& path) override { calls.add ("presetChosen " + path); }
    void styleChosen (int index) override { calls.add ("styleChosen " + juce::String (index)); }
    void selectCategory (int index, int, bool) override { calls.add ("selectCategory " + juce::String (index)); }
    // Null is a valid argument, meaning no layer, and gets an entry of its own so the test can
    // tell the two apart.
    void showLayerControls (Layer* layer) override
    {
        calls.add (layer != nullptr ? "showLayerControls" : "showLayerControls none");
    }
    void showSaveLayerPresetDialog() override { calls.add ("showSaveLayerPresetDialog"); }
    void fillAddLayerMenu (SxPopoverComboBox*) override { calls.add ("fillAddLayerMenu"); }
    void namingDialogFinished (const juce::String& name, SxNamingDialog*) override { calls.add ("named " + name); }
    void newsCountChanged (int total, int unseen) override
    {
        calls.add ("news " + juce::String (total) + "/" + juce::String (unseen));
    }
    void openURL (const juce::String& url) override { calls.add ("openURL " + url); }

    // Reports success without touching the file. Batch mode can then go on to set up and save, and
    // a path with nothing behind it is enough.
    bool openImage (const juce::File& file, bool fromSystem) override
    {
        calls.add ("openImage " + file.getFileName() + (fromSystem ? " fromSystem" : ""));
        return true;
    }
    void setupWorkingImage (bool resetLayers) override { calls.add (resetLayers ? "setup reset" : "setup"); }
    void savePhoto() override { calls.add ("savePhoto"); }

    juce::StringArray calls;
};
} // namespace

using GenericAppCallbacks = ControllerTest;

// Calls each operation through a reference to its interface, the way the stack, the panel or a
// dialog reaches the controller, and expects it to land in the controller's override.
TEST_F (GenericAppCallbacks, InterfaceCallsLandInTheController)
{
    RecordingController controller;
    controller.initialise();
    openPhoto (controller);

    LayerManagerCallback& stackHost = controller;
    LayerCallback& layerHost = controller;
    PresetManagerCallback& presetHost = controller;
    LayerControllerDelegate& panelHost = controller;
    SxNamingDialogCallback& namingHost = controller;
    SxNewsControllerCallback& newsHost = controller;
    // Two interfaces declare openURL, and a single override in the controller serves both. That is
    // why the log ends with two such entries.
    SxAdvertisementCallback& promotionHost = controller;

    // Only whether the pointer is null reaches the log; the rectangle's values play no part.
    PixelRect region { 0, 0, 4, 4 };
    stackHost.startRender (true, &region);
    stackHost.requestRender();
    stackHost.layerSelectionChanged();
    layerHost.pushUndoState();
    layerHost.repaintDocument();
    presetHost.presetChosen ("/presets/a.pre");
    presetHost.styleChosen (0);
    presetHost.selectCategory (0, 0, true);
    panelHost.showLayerControls (nullptr);
    panelHost.showSaveLayerPresetDialog();
    panelHost.fillAddLayerMenu (nullptr);
    namingHost.namingDialogFinished ("Mine", nullptr);
    newsHost.newsCountChanged (3, 1);
    newsHost.openURL ("https://example.org/a");
    promotionHost.openURL ("https://example.org/b");

    // The whole log is compared, so a missing, extra or reordered call fails. It also shows that
    // initialise and openPhoto reached none of the recorded operations.
    EXPECT_EQ (
        controller.calls,
        juce::StringArray ({ "startRender busy region", "requestRender", "layerSelectionChanged", "pushUndoState",
                             "repaintDocument", "presetChosen /presets/a.pre", "styleChosen 0", "selectCategory 0",
                             "showLayerControls none", "showSaveLayerPresetDialog", "fillAddLayerMenu", "named Mine",
                             "news 3/1", "openURL https://example.org/a", "openURL https://example.org/b" }));

    // Answers the interfaces give from the controller's state.
    EXPECT_EQ (layerHost.getWorkingImage(), controller.workingImage);
    EXPECT_EQ (layerHost.getOriginalImage(), nullptr);
    EXPECT_FLOAT_EQ (stackHost.getImageScale(), 1.0f) << "no original: 1 (the render tests cover the photo's scale)";
    EXPECT_FALSE (presetHost.isRendering());
    // Set directly, with no render started: isRendering has to report the current state each time
    // it is asked.
    controller.rendering = true;
    EXPECT_TRUE (presetHost.isRendering());
    EXPECT_TRUE (panelHost.getExtraDuplicateMenuItems().isEmpty());
    EXPECT_TRUE (panelHost.isExtraDuplicateMenuItemActive (0));

    // The one-shot suppression of the busy overlay, as the canvas sees it.
    CanvasHost& canvasHost = controller;
    // Asking uses up the suppression. After suppressNextBusyOverlay the first question gets false
    // and the next one true again, so an extra query in between would swallow it.
    EXPECT_TRUE (canvasHost.shouldShowBusyOverlay());
    canvasHost.suppressNextBusyOverlay();
    EXPECT_FALSE (canvasHost.shouldShowBusyOverlay());
    EXPECT_TRUE (canvasHost.shouldShowBusyOverlay());
}

// Follows the unattended start: open the queued image, set it up, save it, end the process with
// status 0. Nothing is rendered or saved here, as the recording overrides stand in for the work.
TEST_F (GenericAppCallbacks, BatchModeOpensSetsUpSavesAndEnds)
{
    RecordingController controller;
    controller.initialise();
    controller.queuedImagePath = home.getChildFile ("queued.jpg").getFullPathName();
    controller.batchMode = true;

    // The policy throws where the process would otherwise end, which would take the test program
    // with it. The exception leaves appHasStarted and is caught below.
    setExitPolicyForTests ([] (int status) { throw ExitCalled { status }; });
    // Stays empty if no exit is reached, which keeps that case apart from an exit with status 0.
    std::optional<int> status;
    try
    {
        controller.appHasStarted();
    }
    catch (const ExitCalled& exit)
    {
        status = exit.status;
    }
    // Puts an empty policy back before the checks, so the throwing one cannot reach the tests that
    // follow.
    setExitPolicyForTests ({});

    EXPECT_EQ (status, 0);
    // The entries carry no "fromSystem" and no "reset": a queued image is opened as the program's
    // own request and set up without resetting the layers.
    EXPECT_EQ (controller.calls, juce::StringArray ({ "openImage queued.jpg", "setup", "savePhoto" }));
}

TEST_F (GenericAppCallbacks, WithoutBatchModeTheStartDoesNotEnd)
{
    RecordingController controller;
    controller.initialise();
    setExitPolicyForTests ([] (int status) { throw ExitCalled { status }; });
    // The throwing policy acts as the detector: had the start tried to end the process, ExitCalled
    // would come out here.
    EXPECT_NO_THROW (controller.appHasStarted());
    setExitPolicyForTests ({});
    // With no queued path there is nothing to open, so the log stays empty as well.
    EXPECT_TRUE (controller.calls.isEmpty());
}

TEST_F (GenericAppCallbacks, FirstStaticImageLayer)
{
    TessalyAppComponent controller;
    controller.initialise();
    auto* stack = controller.getLayerManager();

    // A static function that accepts a null stack, so callers need not check for one first.
    EXPECT_EQ (GenericAppComponent::firstStaticImageLayer (nullptr), nullptr);
    EXPECT_EQ (GenericAppComponent::firstStaticImageLayer (stack), nullptr) << "empty stack";

    auto* background = getLayerPrototypes()[0]->createNewInstance();
    ASSERT_TRUE (stack->appendLayer (background));
    EXPECT_EQ (GenericAppComponent::firstStaticImageLayer (stack), nullptr) << "a background layer first";

    // Removed so that the photo becomes the bottom layer. The background appended after it then
    // lies above and must not affect the result.
    ASSERT_TRUE (stack->removeLayer (background));
    auto* photo = openPhoto (controller);
    stack->appendLayer (getLayerPrototypes()[0]->createNewInstance());
    EXPECT_EQ (GenericAppComponent::firstStaticImageLayer (stack), photo);
}

TEST (GenericAppNews, CountShowsOrHidesTheNewsButton)
{
    GenericAppComponent controller;
    controller.newsCountChanged (2, 1); // no button yet: nothing to show

    // Lives on the stack and is only lent to the controller. It is declared after the controller,
    // so it is destroyed first and takes itself out of its parent.
    SxNotifyButton button ("newsButton", {}, "News");
    // addChildComponent, unlike addAndMakeVisible, leaves the button hidden, so the first case has
    // to make it visible.
    controller.addChildComponent (button);
    controller.newsButton = &button;

    struct Case
    {
        int total, unseen;
        bool visible;
        int badge;
    };
    // Visibility follows the total and the badge follows the unseen count. With 5 items and 0
    // unseen the button stays visible with a badge of 0; only a total of 0 hides it.
    for (const Case& c : { Case { 3, 1, true, 1 }, Case { 0, 0, false, 0 }, Case { 5, 0, true, 0 } })
    {
        static_cast<SxNewsControllerCallback&> (controller).newsCountChanged (c.total, c.unseen);
        EXPECT_EQ (button.isVisible(), c.visible) << c.total;
        EXPECT_EQ (button.getCount(), c.badge) << c.total;
    }
}

TEST_F (GenericAppCallbacks, CanvasHostAnswersFromSettingsAndAlerts)
{
    TessalyAppComponent controller;
    CanvasHost& canvasHost = controller;
    EXPECT_EQ (canvasHost.getCanvasBackgroundColour(), juce::Colour::fromRGBA (255, 255, 255, 0))
        << "the defaults before the settings open";

    controller.initialise();
    controller.setSize (1024, 768);
    auto& settings = *controller.getAppSettingsFile();
    // Written to the open settings after initialise. The canvas colour is expected to change
    // without another start, so it is read from them when asked for.
    keys::backgroundColorRed.write (settings, 10);
    keys::backgroundColorGreen.write (settings, 20);
    // Out of range on purpose: a channel is limited to 255 and does not wrap round, which would
    // turn 300 into 44.
    keys::backgroundColorBlue.write (settings, 300);
    keys::backgroundColorAlpha.write (settings, 128);
    EXPECT_EQ (canvasHost.getCanvasBackgroundColour(), juce::Colour::fromRGBA (10, 20, 255, 128));
    EXPECT_EQ (canvasHost.getLayerManager(), controller.getLayerManager());

    // Returns while the alert is still open, which lets the test look at it. The alert is then
    // found by name among the controller's children.
    canvasHost.showTooManyLayersAlert();
    SxAlertComponent* alert = nullptr;
    for (auto* child : controller.getChildren())
        if (child->getName() == "ExceededLayers")
            alert = dynamic_cast<SxAlertComponent*> (child);
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->isCurrentlyModal());
    EXPECT_EQ (alert->getMessageComponent()->text, "Cannot add this as it will exceed the maximum number of layers.");
    // No button is pressed here, so the test ends the modal state and deletes the alert itself,
    // while its parent still exists.
    alert->exitModalState (0);
    delete alert;
}
