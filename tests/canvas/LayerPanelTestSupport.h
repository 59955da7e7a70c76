#pragma once

#include "CanvasTestSupport.h"
#include "canvas/LayerController.h"
#include "canvas/LayerItem.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayer.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"

#include <functional>
#include <vector>

namespace tessaly::test
{
/** A plain effect layer whose row hooks and sub-layer stages a test can switch on; counts the controls
    its row forwards and its UI releases. */
class PanelTestLayer : public Layer
{
public:
    juce::String getClassName() const override { return "PanelTestLayer"; }
    Layer* createNewInstance() override { return new PanelTestLayer(); }
    bool usesCompositeModeItem() override { return compositeRow; }
    bool isAlwaysRendered() override { return alwaysRendered; }
    bool acceptsSubLayersBefore() override { return acceptsBefore; }
    bool acceptsSubLayersAfter() override { return acceptsAfter; }
    bool supportsSubLayers() override { return subLayerSupport; }
    void controlChanged (juce::Component* sender) override
    {
        forwarded.add (sender != nullptr ? sender->getName() : "-");
    }
    void releaseUI() override
    {
        ++releaseCount;
        Layer::releaseUI();
    }

    bool compositeRow = false, alwaysRendered = false, acceptsBefore = true, acceptsAfter = true,
         subLayerSupport = true;
    int releaseCount = 0;
    juce::StringArray forwarded;
};

/** A layer whose render waits for release once it has signalled entered, so a test can act while a
    worker thread renders the stack. */
class HoldingLayer : public PanelTestLayer
{
public:
    void render (LayerRenderContext& context) override
    {
        entered.signal();
        release.wait (10000);
        Layer::render (context);
    }
    juce::WaitableEvent entered, release;
};

/** A sub-layer effect of a stage, with a default name for the picker. */
class PanelTestSubLayer : public SubLayer
{
public:
    explicit PanelTestSubLayer (int order = 0, juce::String defaultName = "Test Effect")
        : SubLayer (order), effectName (std::move (defaultName))
    {
    }
    juce::String getClassName() const override { return "PanelTestSubLayer"; }
    Layer* createNewInstance() override { return new PanelTestSubLayer (subLayerOrder, effectName); }
    juce::String getDefaultName() override { return effectName; }
    juce::String effectName;
};

/** The main controller's side of the panel, recorded. */
class RecordingLayerDelegate : public LayerControllerDelegate
{
public:
    void showLayerControls (Layer* layer) override { shown.push_back (layer); }
    void fillAddLayerMenu (SxPopoverComboBox* popover) override
    {
        ++fillCount;
        popover->addItem ("Test Style", 14.0f, juce::Colours::white);
    }
    void addLayerMenuItemChosen (SxPopoverComboBox* popover, int index) override
    {
        chosen.push_back (index);
        juce::ignoreUnused (popover);
        if (panel != nullptr)
        {
            auto* layer = new PanelTestLayer();
            if (panel->addLayerItem (layer, -1) == nullptr)
                delete layer;
        }
    }
    void showSaveLayerPresetDialog() override { ++savePresetCount; }

    LayerController* panel = nullptr;
    std::vector<Layer*> shown;
    std::vector<int> chosen;
    int fillCount = 0;
    int savePresetCount = 0;
};

/** A real stack that also logs its re-render calls ("invalidateFrom 2", "invalidateAll", "requestRender")
    with the host's undo count at the time, so a test can see what ran and in which order. */
class RecordingLayerManager : public LayerManager
{
public:
    void invalidateAllLayers() override
    {
        note ("invalidateAll");
        LayerManager::invalidateAllLayers();
    }
    void invalidateFromLayer (Layer* layer, bool requestRenderAfter) override
    {
        note ("invalidateFrom " + juce::String (findLayer (layer)) + (requestRenderAfter ? " render" : ""));
        LayerManager::invalidateFromLayer (layer, requestRenderAfter);
    }
    void requestRender (const PixelRect* region = nullptr) override
    {
        note ("requestRender");
        LayerManager::requestRender (region);
    }

    /** Each call with the undo count it saw, "invalidateFrom 2 render @3". */
    juce::StringArray calls;
    const int* undoCount = nullptr;

private:
    void note (const juce::String& call)
    {
        calls.add (call + " @" + juce::String (undoCount != nullptr ? *undoCount : -1));
    }
};

/** A panel over a real stack: the photo layer on a gradient working image, the canvas test host as the
    layers' and canvas's host, the rows made by the installed canvas factory. */
struct PanelFixture
{
    /** onDesktop: the toolkit host's window goes on the desktop (needs a display). */
    explicit PanelFixture (bool onDesktop = false) : toolkit (onDesktop)
    {
        installLayerItemFactory();
        manager.undoCount = &host.pushUndoStateCount;
        host.photo = photo.get();
        host.layers = &manager;
        manager.callback = &host;
        auto* base = new StaticImageLayer();
        base->sourceImage = photo.get();
        manager.appendLayer (base);
        base->layerCallback = &host;

        panel = std::make_unique<LayerController>();
        panel->delegate = &delegate;
        panel->layerCallback = &host;
        panel->setLayerManager (&manager);
        panel->setSize (260, 300);
        delegate.panel = panel.get();
        if (auto* main = toolkit.getMainComponent())
            main->addAndMakeVisible (panel.get());
    }

    ~PanelFixture() { panel.reset(); }

    template <typename L>
    L* add (L* layer)
    {
        layer->layerCallback = &host;
        manager.appendLayer (layer);
        return layer;
    }

    /** Builds the panel (or rebuilds its rows). */
    void build() { panel->updateFromModel(); }

    LayerItem* row (int index) const { return panel->rows.at ((size_t) index); }
    juce::Button* buttonNamed (const juce::String& name) { return dynamic_cast<juce::Button*> (find (*panel, name)); }
    /** The panel hears its button, as after a click. */
    void press (const juce::String& name) { panel->controlChanged (buttonNamed (name)); }
    SxPopoverComboBox* lastPopover() { return panel->openPopovers.empty() ? nullptr : panel->openPopovers.back(); }
    /** Chooses entry i of the last pop-over as a click on its row does. */
    void choose (int i)
    {
        if (auto* popover = lastPopover())
            popover->buttonClicked (popover->getRowButton (i));
    }

    /** The first descendant of the name. */
    static juce::Component* find (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name)
                return child;
            if (auto* found = find (*child, name))
                return found;
        }
        return nullptr;
    }

    RecordingHost toolkit;
    SxImageRef<SxImageRgbaBytes> photo = makeGradientImage (64, 48);
    CanvasTestHost host;
    RecordingLayerManager manager;
    RecordingLayerDelegate delegate;
    std::unique_ptr<LayerController> panel;
};

/** One pointer gesture on a component in the panel's list, delivered as the framework does without a
    window: the pressed component's own handler first, then the panel (its listener), with positions
    local to that component. The pointer is kept in the panel's coordinates, so it stays put while rows
    and the list move under it, and the press position is re-read from where the component is now. */
class PanelGesture
{
public:
    explicit PanelGesture (LayerController& panelToUse) : panel (panelToUse) {}

    /** ownHandler false: only the panel hears it (a control's own press is not the panel's business). */
    void press (juce::Component& on, juce::Point<int> local, bool ownHandler = true)
    {
        target = &on;
        withOwnHandler = ownHandler;
        time = downTime = 1000;
        down = at = panel.getLocalPoint (&on, local);
        const auto e = event (false);
        if (withOwnHandler)
            on.mouseDown (e);
        panel.mouseDown (e);
    }

    void dragTo (juce::Point<int> panelPoint)
    {
        at = panelPoint;
        time += 20;
        const auto e = event (true);
        if (withOwnHandler)
            target->mouseDrag (e);
        panel.mouseDrag (e);
    }

    void dragBy (int dx, int dy) { dragTo (at + juce::Point<int> (dx, dy)); }

    void release()
    {
        time += 20;
        const auto e = event (at != down);
        if (withOwnHandler)
            target->mouseUp (e);
        panel.mouseUp (e);
    }

    /** The events go on to another component, as after the pressed one was rebuilt. */
    void retarget (juce::Component& on) { target = &on; }

    juce::Point<int> pointer() const { return at; }

private:
    juce::MouseEvent event (bool dragged) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                 target->getLocalPoint (&panel, at).toFloat(), {},
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, target, target, juce::Time (time),
                                 target->getLocalPoint (&panel, down).toFloat(), juce::Time (downTime), 1, dragged);
    }

    LayerController& panel;
    juce::Component* target = nullptr;
    bool withOwnHandler = true;
    juce::Point<int> down, at;
    juce::int64 time = 1000, downTime = 1000;
};

/** A built row of a layer outside any panel, the way the panel builds it (bounds, then buildControls). */
inline std::unique_ptr<LayerItem> buildRow (Layer& layer, int width = 260)
{
    installLayerItemFactory();
    std::unique_ptr<LayerItem> row (layer.createLayerItem());
    row->setBounds ("0, 0, left + " + juce::String (width) + ", top + " + juce::String (row->getRowHeight()));
    row->buildControls();
    return row;
}

/** A panel fixture whose window is on the desktop; skips without a display. A subclass's SetUp calls
    this one first and returns when startedUp() is false. */
class DesktopPanelTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (! startedUp())
            return;

        f = std::make_unique<PanelFixture> (true);
        ASSERT_TRUE (f->toolkit.waitUntilShowing());
    }

    void TearDown() override { f.reset(); }

    std::unique_ptr<PanelFixture> f;
};
} // namespace tessaly::test
