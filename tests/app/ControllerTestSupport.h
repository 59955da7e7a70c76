#pragma once

#include "app/GenericAppComponent.h"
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

/** Counts the menu-bar model's change notices (they arrive through the message loop). */
struct MenuChangeCounter : public juce::MenuBarModel::Listener
{
    void menuBarItemsChanged (juce::MenuBarModel*) override { ++changes; }
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    int changes = 0;
};
} // namespace tessaly::test
