#pragma once

#include "app/GenericAppComponent.h"
#include "canvas/SxTool.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxUiImages.h"

#include <memory>

namespace tessaly::test
{
//==============================================================================
/** What the test layers and their tools were asked to do, in order, and how many tools live. */
struct EffectLog
{
    juce::StringArray calls;
    int toolsMade = 0;
    int toolsDeleted = 0;

    int liveTools() const noexcept { return toolsMade - toolsDeleted; }
};

/** A canvas tool that counts itself in the log; its options panel holds one caption. */
struct CountingTool : public SxTool
{
    CountingTool (const juce::String& name, EffectLog& logToUse, const juce::String& option)
        : SxTool (name, SxUiImages::get ("tool.addtile.normal"), SxUiImages::get ("tool.addtile.over"),
                  SxUiImages::get ("tool.addtile.down")),
          log (logToUse)
    {
        ++log.toolsMade;
        auto* caption = new juce::Label ("toolOption", option);
        caption->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
        caption->setFont (juce::Font (13.0f));
        getToolUIComponent()->addAndMakeVisible (caption);
        caption->setBounds (0, 3, 200, 24);
    }

    ~CountingTool() override { ++log.toolsDeleted; }

    EffectLog& log;
};

//==============================================================================
/** A layer whose pages are named and hold labelled sliders, and whose tool bar step makes counting
    tools. Every user-interface call is logged as "<tag> <call>"; copies made from it as a style
    carry the tag "copy". */
struct PagedTestLayer : public Layer
{
    struct Config
    {
        juce::String defaultName { "Test Pages" };
        /** One page per name; none gives the base's one unnamed page. */
        juce::StringArray pages { "Shape", "Light" };
        juce::StringArray sliders { "Size", "Angle", "Depth" };
        int tools = 2;
        /** Width of the tool bar createToolBar returns; 0 returns none. */
        int toolBarWidth = 0;
        int defaultPage = 0;
    };

    PagedTestLayer (Config configToUse, EffectLog& logToUse, juce::String tagToUse = "style")
        : config (std::move (configToUse)), log (logToUse), tag (std::move (tagToUse))
    {
        ++instances;
    }

    ~PagedTestLayer() override { --instances; }

    /** Test layers alive now. */
    static inline int instances = 0;

    juce::String getClassName() const override { return "PagedTestLayer"; }
    Layer* createNewInstance() override { return new PagedTestLayer (config, log, "copy"); }
    juce::String getDefaultName() override { return config.defaultName; }
    int getPanelTabCount() override { return config.pages.size(); }
    int getDefaultPanelTabIndex() override { return config.defaultPage; }

    void createPanels() override
    {
        note ("createPanels");
        Layer::createPanels();

        for (int i = 0; i < (int) panelTabs.size() && i < config.pages.size(); ++i)
        {
            auto* page = panelTabs[(size_t) i];
            page->setName (config.pages[i]);

            double value = 20.0;

            for (const auto& caption : config.sliders)
            {
                auto* row = new SxLabelSlider (config.pages[i] + caption, nullptr, caption, 0);
                row->slider->setRange (0.0, 100.0);
                row->slider->setValue (value);
                value += 25.0;
                page->addRow (row);
            }

            page->layoutRows();
        }
    }

    juce::Component* createToolBar (juce::Component* parent) override
    {
        note ("createToolBar");
        Layer::createToolBar (parent);

        for (int i = 0; i < config.tools; ++i)
            addTool (std::make_unique<CountingTool> (tag + "Tool" + juce::String (i), log,
                                                     "Option of tool " + juce::String (i + 1)),
                     true);

        if (config.toolBarWidth <= 0)
            return nullptr;

        auto* bar = new juce::Component ("testToolBar");
        bar->setSize (config.toolBarWidth, 30);
        return bar;
    }

    void releaseUI() override
    {
        note ("releaseUI");
        Layer::releaseUI();
    }

    void releaseCachedImages() override
    {
        note ("releaseCachedImages");
        Layer::releaseCachedImages();
    }

    void panelsShown() override { note ("panelsShown"); }

    /** Passes the running image on unchanged, so the layers above draw over the photo. */
    void render (LayerRenderContext& context) override
    {
        Layer::render (context);

        if (renderBuffer != nullptr && context.image != nullptr)
            renderBuffer->copyFrom (*context.image);
    }

    /** Notes the call, and "(tool)" when the controller had a current tool at that moment. */
    void note (const juce::String& call)
    {
        auto* controller = getGenericAppComponent();
        const bool toolCurrent = controller != nullptr && controller->getCurrentTool() != nullptr;
        log.calls.add (tag + " " + call + (toolCurrent && call.startsWith ("create") ? " (tool)" : ""));
    }

    Config config;
    EffectLog& log;
    juce::String tag;
};
} // namespace tessaly::test
