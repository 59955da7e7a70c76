#pragma once

#include "app/GenericAppComponent.h"
#include "app/ProgramServices.h"
#include "app/TessalyAppComponent.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxAlert.h"
#include "app/SettingsTestSupport.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

namespace tessaly::test
{
//==============================================================================
/** A 300 x 200 PNG of one colour, served as the build's "icon_png" resource while it lives. */
class ScopedIconResource
{
public:
    static constexpr juce::uint32 colour = 0xff2080c0;

    explicit ScopedIconResource (bool present = true)
    {
        juce::Image picture (juce::Image::ARGB, 300, 200, false);
        picture.clear (picture.getBounds(), juce::Colour (colour));
        juce::MemoryOutputStream out (bytes, false);
        juce::PNGImageFormat().writeImageToStream (picture, out);
        out.flush();

        setNamedResourceLookup (
            [this, present] (const char* name, int& size) -> const void*
            {
                if (! present || std::strcmp (name, "icon_png") != 0)
                    return nullptr;

                size = (int) bytes.getSize();
                return bytes.getData();
            });
    }

    ~ScopedIconResource() { setNamedResourceLookup ({}); }

private:
    juce::MemoryBlock bytes;
};

//==============================================================================
/** Each test gets its own empty home (settings, data and cache folders) and an icon resource. */
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        home = getTemporaryHome().getChildFile ("controller").getNonexistentSibling();
        ASSERT_TRUE (home.createDirectory());

        for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            environment.push_back (std::make_unique<ScopedEnvironment> (
                variable, home.getChildFile (juce::String (variable).fromFirstOccurrenceOf ("_", false, false))
                              .getFullPathName()));
    }

    void TearDown() override
    {
        environment.clear();
        home.deleteRecursively();
    }

    /** Gives the controller a photo: a working image and a photo layer at the bottom of its stack. */
    static StaticImageLayer* openPhoto (GenericAppComponent& controller, int width = 64, int height = 48)
    {
        // The canvas may show the old working image: it gets the new one before the old goes.
        auto* old = std::exchange (controller.workingImage, new SxImageRgbaBytes (width, height));
        controller.workingImage->fill (0xff808080u);
        if (auto* canvas = controller.getCanvas())
            canvas->setImage (controller.workingImage);
        Layer::releaseImage (old);

        auto* photo = new StaticImageLayer();
        photo->sourceImage = controller.workingImage;
        Layer::setLayerManagerRecursive (photo, controller.getLayerManager());
        controller.getLayerManager()->insertLayerAt (photo, 0);
        return photo;
    }

    juce::File home;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
    ScopedIconResource icon;
};

/** A bare desktop window showing the controller, for the tests that need real events. */
struct DesktopWindow : public juce::DocumentWindow
{
    explicit DesktopWindow (juce::Component& content)
        : juce::DocumentWindow ("Tessaly Pro", juce::Colours::darkgrey, 0, false)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setContentNonOwned (&content, true);
        setTopLeftPosition (40, 40);
        addToDesktop();
        setVisible (true);
    }
};

/** Deletes the alert sheets still waiting for an answer: they delete themselves only once answered. */
inline void deleteUnansweredAlerts (juce::Component& controller)
{
    for (int i = controller.getNumChildComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<SxAlertComponent*> (controller.getChildComponent (i)))
            delete alert;
}

#ifdef TESSALY_PRODUCT_PACK_FILE
//==============================================================================
/** A controller that serves the product pack, as the program does from its installation. */
template <typename Controller = TessalyAppComponent>
struct Packed : public Controller
{
    std::unique_ptr<juce::InputStream> getResourcePackStream() override
    {
        return std::make_unique<juce::FileInputStream> (juce::File (TESSALY_PRODUCT_PACK_FILE));
    }
};

/** A packed controller with the program's services and its whole user interface, in a real 1280 x 800
    window. At the end it waits until no render runs, so no held-back layer message outlives it. */
template <typename Controller = TessalyAppComponent>
class WindowControllerTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        installProgramServices();
        controller = std::make_unique<Packed<Controller>>();
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        window = std::make_unique<DesktopWindow> (*controller);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            settle();
            deleteUnansweredAlerts (*controller);
            window.reset();
            controller.reset();
            uninstallProgramServices();
        }

        ControllerTest::TearDown();
    }

    /** Waits until no render runs; the layer messages held back meanwhile run too. */
    void settle()
    {
        const auto idle = [this]
        { return ! controller->isRendering() && ! controller->getLayerManager()->isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    /** The effect panel put where its slide-in leaves it, without the slide. */
    void placeEffectPanel()
    {
        sx::setBounds (*controller->effectControlComponent,
                       "parent.width - 256, topBar.height, left + 256, presetControlComponent.top");
        controller->resized();
        pumpFor (100);
    }

    std::unique_ptr<Packed<Controller>> controller;
    std::unique_ptr<DesktopWindow> window;
};
#endif

/** Counts the menu-bar model's change notices (they arrive through the message loop). */
struct MenuChangeCounter : public juce::MenuBarModel::Listener
{
    void menuBarItemsChanged (juce::MenuBarModel*) override { ++changes; }
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    int changes = 0;
};
} // namespace tessaly::test
