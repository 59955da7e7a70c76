/*
 * Shows news rows in a scrolling pop-over. buildContent makes the container, scroller and list
 * content once, then refills the content at each opening and passes a new call-out to the host as
 * a modal panel. The items own the row buttons, while the background and separators belong to the
 * list content, and this split decides what is detached and what is deleted. The call-out refers
 * to the container, so it has to go before it.
 */
#include "online/SxNewsPopoverComboBox.h"

#include "toolkit/SxComponent.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <utility>

namespace
{
/** The opaque white ground under the rows. */
class NewsListBackground : public juce::Component
{
public:
    NewsListBackground() : juce::Component ("newsListBackground")
    {
        // An opaque component promises to cover its whole area, which the fill in paint does; a
        // translucent colour there would leave old pixels showing.
        setOpaque (true);
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};
} // namespace

SxNewsPopoverComboBox::SxNewsPopoverComboBox (const juce::String& name, int width, int maxHeight, bool onlyVertical)
    : SxPopoverComboBox (name, width, maxHeight, onlyVertical)
{
}

SxNewsPopoverComboBox::~SxNewsPopoverComboBox()
{
    // The call-out holds the container, so it goes first.
    if (callOut != nullptr)
    {
        std::unique_ptr<SxCallOutBox> closing (std::exchange (callOut, nullptr));
        // Without its callback the box cannot report its closing to a combo box that is being
        // destroyed.
        closing->closeCallback = nullptr;
        if (auto* host = SxToolkitHost::getInstance())
            host->endModalPanel (closing.get());
    }

    if (container != nullptr && scroller != nullptr)
        container->removeChildComponent (scroller.get());
}

void SxNewsPopoverComboBox::buildContent (juce::Component* anchor)
{
    if (callOut != nullptr)
        return;

    auto* host = SxToolkitHost::getInstance();
    auto* window = host != nullptr ? host->getMainWindow() : nullptr;

    if (items.empty() || window == nullptr || anchor == nullptr)
    {
        // The report is posted so that it runs after the caller has returned; the SafePointer
        // turns it into nothing if the combo box is gone by then.
        juce::MessageManager::callAsync (
            [self = juce::Component::SafePointer<SxPopoverComboBox> (this)]
            {
                if (self != nullptr && self->callback != nullptr)
                    self->callback->popoverClosed (self.getComponent());
            });
        return;
    }

    const int count = (int) items.size();
    // Ten rows of 40 with a limit of 300 give a 300 pixel window onto a 400 pixel list.
    const int listHeight = juce::jmin (count * rowHeight, maxListHeight);

    if (container == nullptr)
    {
        container = std::make_unique<juce::Component> ("newsPopoverContainer");
        container->setOpaque (false);

        scroller = std::make_unique<SxScroller> ("SxPopoverComponentScroller");
        scroller->scrollsHorizontally = false;
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
        container->addAndMakeVisible (scroller.get());

        listContent = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
        scroller->setViewedComponent (listContent, true);
        // Drags on the rows scroll the list.
        listContent->addMouseListener (scroller.get(), true);
    }

    container->setSize (listWidth, listHeight);
    scroller->setBounds (0, 0, listWidth, listHeight);

    // Every build starts from an empty list: the rows are ours, the rest is the content's.
    for (auto& item : items)
        listContent->removeChildComponent (item.button.get());
    // Deleting a JUCE component takes it out of its parent, so child 0 is a different one each
    // time. The row buttons must be out already, or they would be deleted here and again by their
    // items.
    while (listContent->getNumChildComponents() > 0)
        delete listContent->getChildComponent (0);

    listContent->setSize (listWidth, count * rowHeight);

    auto* background = new NewsListBackground();
    listContent->addAndMakeVisible (background);
    sx::setBounds (*background, "0, 0, left + parent.width, top + parent.height");

    for (int i = 0; i < count; ++i)
    {
        auto* button = items[(size_t) i].button.get();
        listContent->addAndMakeVisible (button);
        button->setBounds (0, i * rowHeight, listContent->getWidth(), rowHeight);
    }

    // The separators lie over the top edge of the next row.
    const auto separatorImage = SxUiImages::get ("popover.separator");
    for (int i = 0; i < count; ++i)
    {
        auto* separator = new SxImageComponent ("newsSeparator" + juce::String (i));
        separator->setImage (separatorImage, juce::RectanglePlacement::stretchToFit);
        separator->setInterceptsMouseClicks (false, false);
        listContent->addAndMakeVisible (separator);
        separator->setBounds (3, (i + 1) * rowHeight + 1, listContent->getWidth() - 6, separatorImage.getHeight() / 2);
    }

    // The call-out lives in the window, so the anchor's bounds are converted to the window's
    // coordinates.
    const auto area = window->getLocalArea (anchor, anchor->getLocalBounds());
    callOut = new SxCallOutBox (*container, area, window, verticalOnly);
    callOut->setName (getName());
    callOut->isDismissing = false;
    callOut->backgroundOpacity = 1.0f;
    callOut->eyedropperActive = false;
    callOut->closeCallback = this;
    host->beginModalPanel (callOut, 0);
}
