// The effect panel filled with one layer's pages, title and tools, and the layers panel's add-layer list.

#include "app/GenericAppComponent.h"

#include "canvas/LayerController.h"
#include "canvas/SxTool.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxTabSegmentController.h"
#include "toolkit/SxToolTabController.h"

#include <algorithm>
#include <functional>

namespace
{
// The add-layer list's rows: a text, a font height and a colour each.
constexpr float headingFontHeight = 18.0f;
constexpr float rowFontHeight = 14.0f;
const juce::Colour headingColour (0, 237, 255);
const juce::Colour subCategoryColour (140, 210, 255);
const juce::Colour styleColour (250, 250, 250);
// Doubles as a tag: addCategoryRows appends it and addLayerMenuItemChosen recognises and strips
// it, so a sub-category "Film" is listed as "Film >". A style whose own name ended this way would
// be taken for a sub-category.
const juce::String subCategoryMark (" >");

/** The first component below root (depth first) of the type, or none. */
template <typename Type>
Type* findDescendant (juce::Component* root)
{
    if (root == nullptr)
        return nullptr;

    for (auto* child : root->getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findDescendant<Type> (child))
            return found;
    }

    return nullptr;
}

// Each row shows the style's default name, and that text is all addLayerMenuItemChosen gets back.
// Null entries are skipped, so row numbers need not match positions in the vector.
void addStyleRows (SxPopoverComboBox& popover, const std::vector<Layer*>& styles)
{
    for (auto* style : styles)
        if (style != nullptr)
            popover.addItem (style->getDefaultName(), rowFontHeight, styleColour);
}

void addCategoryRows (SxPopoverComboBox& popover, const StyleCategory& category)
{
    for (const auto& sub : category.subCategories)
        popover.addItem (sub.name + subCategoryMark, rowFontHeight, subCategoryColour);

    addStyleRows (popover, category.styles);
}
} // namespace

//==============================================================================
void GenericAppComponent::LayerPageMemory::setLayer (Layer* layerToUse) { layer = layerToUse; }

Layer* GenericAppComponent::LayerPageMemory::getLayer() const { return layer.get(); }

int GenericAppComponent::LayerPageMemory::getRememberedPanelPage() const
{
    // With no layer held the answer is -1, which is no valid page index; the setter below then
    // drops the index it is given.
    auto* shown = layer.get();
    return shown != nullptr ? shown->panelTabIndex : -1;
}

void GenericAppComponent::LayerPageMemory::setRememberedPanelPage (int pageIndex)
{
    if (auto* shown = layer.get())
        shown->panelTabIndex = pageIndex;
}

// The delete stands here because SxPopoverComboBox is a complete type in this file, so its
// destructor runs.
void GenericAppComponent::PopoverDeleter::operator() (SxPopoverComboBox* popover) const { delete popover; }

//==============================================================================
SxMainTabController* GenericAppComponent::ensureTabPageHolder()
{
    // createUserInterface normally has made the holder already, and it is returned as it is. With
    // neither a holder nor an effect panel the result is null, which showLayerControls checks.
    if (tabPageHolder != nullptr || effectControlComponent == nullptr)
        return tabPageHolder;

    // The effect panel (an SxComponent) owns its children, the holder among them.
    auto* holder = new SxMainTabController();
    effectControlComponent->addAndMakeVisible (holder);
    effectControlComponent->setComponentID ("effectControlComponent");
    sx::setBounds (*holder, "0, 30, left + parent.width, top + parent.height");

    // The two are linked in both directions: the tab bar needs the holder to switch pages, and
    // findEffectTitleLabel reaches the title strip through holder->tabBar.
    if (auto* tabBar = findDescendant<SxTabSegmentController> (effectControlComponent))
    {
        tabBar->pageController = holder;
        holder->tabBar = tabBar;
    }

    tabPageHolder = holder;
    return holder;
}

juce::Label* GenericAppComponent::findEffectTitleLabel() const
{
    // The title shares its strip with the tab bar in both layouts.
    if (tabPageHolder == nullptr || tabPageHolder->tabBar == nullptr)
        return nullptr;

    // Takes the first label that is a direct child of the strip. In the layered layout that is the
    // "ADJUST" label, in the plain one the label created empty in the title strip.
    if (auto* strip = tabPageHolder->tabBar->getParentComponent())
        for (auto* child : strip->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

    return nullptr;
}

void GenericAppComponent::setEffectTitle (Layer* layer)
{
    // The layered layout has a single label for caption and name, so a style called Sepia reads
    // "ADJUST : Sepia" there and just "Sepia" in the plain layout. The layer must not be null.
    if (auto* title = findEffectTitleLabel())
        title->setText (isLayerBased() ? "ADJUST : " + layer->getDefaultName() : layer->getDefaultName(),
                        juce::dontSendNotification);
}

void GenericAppComponent::installLayerPanels (Layer* layer)
{
    // Used without a check: showLayerControls calls this only after ensureTabPageHolder has
    // returned a holder.
    auto* holder = tabPageHolder;
    layer->createPanels();

    // Read before the tab bar selects its first tab.
    const int initial = layer->getInitialPanelTabIndex();
    const auto pages = layer->getPanelTabs();

    for (auto* page : pages)
        holder->addPage (page);

    // Runs once all pages are in, so the tabs are laid out for the full set before one of them is
    // shown.
    holder->layoutTabs();

    // An index outside the list falls back to the first page: with three pages, 2 shows the last
    // one, while 3 or -1 shows page 0. A layer without pages shows none.
    if (! pages.empty())
        holder->showPage (pages[juce::isPositiveAndBelow (initial, (int) pages.size()) ? (size_t) initial : 0]);
}

void GenericAppComponent::deleteToolAreaChildren()
{
    if (toolArea == nullptr)
        return;

    // A layer owns its tools: one shown inside an old tool bar leaves it before the bar goes.
    const std::function<void (juce::Component&)> freeTools = [&freeTools] (juce::Component& parent)
    {
        // Counts down because removing a child moves the later ones one place forward; counting up
        // would skip the child after each removed tool.
        for (int i = parent.getNumChildComponents(); --i >= 0;)
        {
            auto* child = parent.getChildComponent (i);

            // A tool is only detached, never deleted, and the search does not go into it. Other
            // components are searched at any depth, since a tool may sit several levels inside the
            // bar.
            if (dynamic_cast<SxTool*> (child) != nullptr)
                parent.removeChildComponent (child);
            else
                freeTools (*child);
        }
    };

    freeTools (*toolArea);
    // Deletes whatever is still attached, so it has to follow freeTools; in the other order the
    // layer would be left with pointers to deleted tools.
    toolArea->deleteAllChildren();
}

bool GenericAppComponent::showLayerTools (Layer* layer)
{
    // createToolBar is still called here, for the tools it gives the layer. The returned bar is
    // deleted only when it has no parent, as a parent may own it. The strip is rebuilt afterwards
    // so that it picks up the new tools.
    if (usesToolTabBar())
    {
        // The strip shows the tools the layer added; a tool bar has no place here.
        if (auto* bar = layer->createToolBar (toolArea); bar != nullptr && bar->getParentComponent() == nullptr)
            delete bar;

        if (toolTabController != nullptr)
            toolTabController->buildToolStrip (true, true);

        return true;
    }

    if (toolArea == nullptr)
        return false;

    deleteToolAreaChildren();
    auto* bar = layer->createToolBar (toolArea);

    if (bar != nullptr)
    {
        // The width is written into the expression as a number to centre the bar: in an area 800
        // wide, a bar of 200 gets left 400 - 100 = 300 and right 500. It stays centred when the
        // area is resized.
        const int width = bar->getWidth();
        toolArea->addAndMakeVisible (bar);
        sx::setBounds (*bar, juce::String::formatted ("((parent.width / 2) - %d), 0, left + %d, top+parent.height",
                                                      width / 2, width));
    }

    toolArea->setVisible (bar != nullptr);
    return bar != nullptr;
}

void GenericAppComponent::showLayerControls (Layer* layer)
{
    // Comes before every check, so the previous layer's panels are let go even when the new layer
    // is null or refused further down.
    releaseEffectLayerPanels();

    if (layer == nullptr)
    {
        if (toolTabController != nullptr)
            toolTabController->buildToolStrip (true, true);

        return;
    }

    // Only a layer of the stack has controls to show.
    if (layerManager == nullptr || layerManager->findLayer (layer) < 0)
    {
        // Stops in a debug build; a release build returns and leaves the panel without a layer's
        // pages.
        jassertfalse;
        return;
    }

    if (ensureTabPageHolder() == nullptr)
        return;

    // The holder remembers the shown page in the layer it shows, never in the one before.
    layerPageMemory.setLayer (layer);
    tabPageHolder->pageMemory = &layerPageMemory;

    // The order counts: the title needs the holder's tab bar, the pages need the holder, and
    // panelsShown comes last so that the layer is told once its pages and tools are in place.
    setEffectTitle (layer);
    installLayerPanels (layer);
    showLayerTools (layer);
    layer->panelsShown();
}

//==============================================================================
void GenericAppComponent::fillAddLayerMenu (SxPopoverComboBox* popover)
{
    if (popover == nullptr)
        return;

    const auto& categories = getStyleCategories();

    // A single category needs no heading, so its rows are listed directly. From two on, each
    // category starts with a heading, added as a disabled item so that it cannot be chosen.
    if (categories.size() <= 1)
    {
        if (! categories.empty())
            addCategoryRows (*popover, categories.front());

        return;
    }

    for (const auto& category : categories)
    {
        popover->addDisabledItem (category.name, headingFontHeight, headingColour);
        addCategoryRows (*popover, category);
    }
}

Layer* GenericAppComponent::findStyleByDefaultName (const juce::String& name) const
{
    const auto named = [&name] (const std::vector<Layer*>& styles) -> Layer*
    {
        const auto found =
            std::find_if (styles.begin(), styles.end(),
                          [&name] (Layer* style) { return style != nullptr && style->getDefaultName() == name; });
        return found != styles.end() ? *found : nullptr;
    };

    // Searches in list order, a category's own styles before those of its sub-categories. If two
    // styles share a default name, the first one is found whichever row was clicked.
    for (const auto& category : styleCategories)
    {
        if (auto* style = named (category.styles))
            return style;

        for (const auto& sub : category.subCategories)
            if (auto* style = named (sub.styles))
                return style;
    }

    return nullptr;
}

bool GenericAppComponent::isOpenAddLayerPopover (SxPopoverComboBox* popover) const
{
    if (popover == nullptr)
        return false;

    // Only addresses are compared, here and below, so the pointer is not followed until it is
    // known to belong to an open list.
    if (popover == subCategoryPopover.get())
        return true;

    return layerController != nullptr &&
           std::find (layerController->openPopovers.begin(), layerController->openPopovers.end(), popover) !=
               layerController->openPopovers.end();
}

void GenericAppComponent::openSubCategoryPopover (const StyleCategory& subCategory)
{
    // A dismissed list is still ours: it goes when the next one opens.
    subCategoryPopover.reset();

    if (layerController == nullptr)
        return;

    subCategoryPopover.reset (new SxPopoverComboBox ("addLayerButtonComboBox", 125, 500, true));
    subCategoryPopover->callback = layerController;
    addStyleRows (*subCategoryPopover, subCategory.styles);
    subCategoryPopover->showPopover (layerController->addLayerButton);
}

void GenericAppComponent::addLayerMenuItemChosen (SxPopoverComboBox* popover, int index)
{
    if (! isOpenAddLayerPopover (popover))
        return;

    // Copied now because the reset below deletes the popover the text comes from.
    const auto text = popover->getItemText (index);

    // Our own list is done once it has reported; the panel deletes only the lists it made.
    if (popover == subCategoryPopover.get())
        subCategoryPopover.reset();

    if (text.isEmpty())
        return;

    if (text.endsWith (subCategoryMark))
    {
        // Cuts exactly the mark's two characters: "Film >" becomes "Film". The sub-category found
        // is a reference into styleCategories, so it outlives the list that was just closed.
        const auto name = text.dropLastCharacters (subCategoryMark.length());

        for (const auto& category : styleCategories)
            for (const auto& sub : category.subCategories)
                if (sub.name == name)
                {
                    openSubCategoryPopover (sub);
                    return;
                }

        return;
    }

    auto* style = findStyleByDefaultName (text);

    // Tested before a layer is created, so none is made that has nowhere to go.
    if (style == nullptr || layerController == nullptr || layerManager == nullptr)
        return;

    auto* layer = createLayerFromPrototype (style);

    if (layer == nullptr)
        return;

    // A null item alone does not prove a refusal. The layer is deleted only if the manager does
    // not hold it either; otherwise the stack would keep a dangling pointer.
    if (layerController->addLayerItem (layer, -1) == nullptr && layerManager->findLayer (layer) < 0)
    {
        // Refused (the layer limit, or a render running): the layer never entered the stack.
        delete layer;
        return;
    }

    layer->requestRender();
    grabKeyboardFocus();
}
