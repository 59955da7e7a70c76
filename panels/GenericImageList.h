#pragma once

#include "panels/GenericImageListCallback.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SxCallOutBox;
class SxCheckbox;
class SxPanelComponent;
class SxScroller;

//==============================================================================
/** The picker of shapes, papers, piece styles and photo aspects. In a panel it is a small square
    button showing the current item's thumbnail; a click slides a panel with a numbered grid of
    thumbnails in from the main window's right edge over the settings column. Picking a thumbnail
    makes it the current item and tells the owner once, asynchronously; opening and closing without a
    pick tell the owner nothing. Items come from a group of the resource pack, a table of the image
    store or embedded data. Message thread only. */
class GenericImageList : public SxComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public juce::AsyncUpdater,
                         public SxControlChangedCallback,
                         public juce::KeyListener
{
public:
    enum TimerIds
    {
        openingSlideEndedTimer = 100,
        closingSlideEndedTimer = 101,
        reportPickTimer = 102,
        endModalTimer = 103
    };

    /** Every list of the program is made with (false, false, {}, false); the others are the variants:
        a panel over the whole window, a call-out at the closed button (placed by calloutBounds), and
        a grid framed inside the list itself. */
    GenericImageList (bool overlaysWholeWindow, bool opensInCallOut, const juce::String& calloutBounds,
                      bool showsFramedInline);
    ~GenericImageList() override;

    //==============================================================================
    /** True from an opening until the next close or auto-closing pick. */
    virtual bool isOpen() const;

    /** Acts as a click on the closed button (opens the list). */
    virtual void clickMainButton();

    /** Builds the list unless it is built (rebuildsOnOpen: only the closed button), then selects the
        current index again. */
    virtual void rebuildAndSelect();

    /** Drops this list's thumbnails from the thumbnail cache, reads the items again and rebuilds. */
    virtual void reloadItems();

    /** Takes the built list down (as removeOpenList). */
    virtual void refresh();

    /** The items: with an empty table the named resource-pack group, else the image store's table in
        the database that group names. Builds nothing. */
    virtual void setImageSource (const juce::String& group, const juce::String& table);

    /** Items from embedded image files instead (no group); the data must outlive the list. */
    void setEmbeddedItems (const juce::Array<const void*>& data, const juce::Array<int>& sizes);

    /** Stores the column count and builds the list anew. */
    virtual void setColumnCount (int columns);

    /** The auto-close checkbox writes the shared setting and saves the settings file. */
    void controlChanged (juce::Component* sender) override;

    /** Escape without modifiers acts as "Close". */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void buttonClicked (juce::Button* button) override;

    /** Makes the index current without telling the owner: the frame, the closed button's image and
        the scroll position of the next opening follow. */
    virtual void setSelectedIndex (int index);

    /** Selects the last item whose name equals the name without regard to case (resource pack: the
        name's file name without extension); none selects 0 (pack) or -1 (image store). */
    virtual void setSelectedItemName (const juce::String& name);

    /** The current item's index (-1 for none). */
    int getSelectedIndex() const noexcept { return selectedIndex; }

    /** Tells the owner of a pick. */
    void handleAsyncUpdate() override;

    void timerCallback (int timerID) override;

    /** Closes the open list (a release outside it). */
    virtual void closeListAnimated();

    /** Slides the open list out; nothing while it is moving or closed. */
    virtual void closeList();

    /** The item's thumbnail through the thumbnail cache; null for a missing item. */
    virtual juce::Image loadItemImage (int index);

    /** Builds the closed button, the panel and (unless withoutItems) the grid. */
    virtual void buildUI (bool withoutItems);

    /** Takes the built panel and grid down; an open list first ends its modal state. */
    virtual void removeOpenList();

    //==============================================================================
    /** The closed button, the panel while built (attached only while open or moving), the scroller and
        the item buttons in item order (for owners and tests that look at the list). */
    juce::ImageButton* getClosedButton() const noexcept { return closedButton; }
    juce::Component* getSlideContainer() const noexcept { return slideContainer.getComponent(); }
    SxScroller* getScroller() const noexcept { return scroller; }
    const std::vector<juce::ImageButton*>& getItemButtons() const noexcept { return itemButtons; }
    juce::ImageComponent* getSelectionFrame() const noexcept { return selectionFrame; }
    juce::ImageButton* getCancelButton() const noexcept { return cancelButton; }
    SxCheckbox* getAutoCloseCheckbox() const noexcept { return autoCloseCheckbox; }
    SxCallOutBox* getCallOutBox() const noexcept { return callOutBox; }
    int getItemCount() const noexcept { return itemCount; }
    const juce::StringArray& getItemNames() const noexcept { return itemNames; }
    int getCellSize() const noexcept { return cellSize; }
    juce::Point<int> getSavedViewPosition() const noexcept { return savedViewPosition; }
    EaseComponentAnimator& getAnimator() noexcept { return animator; }

    //==============================================================================
    bool showsSelectionFrame = true;
    bool showsItemNumbers = true;
    bool insetsItems = false;
    bool hasClosedButton = false;
    const bool overlaysWholeWindow;
    const bool opensInCallOut;
    bool showsFramedInline;
    bool showsItemShadows = true;
    bool showsHoverPreview = false;
    bool rebuildsOnOpen = false;

    juce::String title { "null" };
    int rowCount = 0;

    /** Not owned; told of picks. */
    GenericImageListCallback* callback = nullptr;
    /** Not owned; the framed inline list's "Close" goes here. */
    juce::Button::Listener* cancelListener = nullptr;

private:
    void buildClosedButton();
    void buildSlideContainer();
    void buildCallOutPanel();
    void buildFramedInline();
    void layOutGrid (bool withoutItems);
    void addCancelButton (juce::Component& parent);
    void addAutoCloseCheckbox (juce::Component& parent);
    void addInlinePart (juce::Component* part, const juce::String& bounds);
    void open();
    void openCallOut();
    void deleteCallOutBox();
    void pick (juce::Button& itemButton);
    void showOnClosedButton (const juce::Image& image);
    void selectIndex (int index, bool parkFrameWithoutButton);
    void endModalState();
    void takeDown();
    void detachClosedSlideContainer();
    bool readAutoClose() const;
    int slideMargin() const noexcept { return overlaysWholeWindow ? 0 : 50; }
    juce::Rectangle<int> closedGeometry() const;

    juce::String calloutBoundsExpression;

    SxScroller* scroller = nullptr;
    std::vector<juce::ImageButton*> itemButtons;
    juce::Component::SafePointer<juce::Component> slideContainer;

    juce::StringArray itemNames;
    juce::Array<const void*> embeddedData;
    juce::Array<int> embeddedSizes;
    int itemCount = 0;
    juce::String groupName, tableName;

    int selectedIndex = 0;
    int cellSize = 0;
    bool isListOpen = false;
    int columnCount = 0;
    bool singleRow = false;

    juce::ImageButton* cancelButton = nullptr;
    juce::ImageComponent* selectionFrame = nullptr;
    juce::ImageButton* closedButton = nullptr;
    juce::ImageComponent* closedFrame = nullptr;
    juce::Component* closedBorder = nullptr;
    SxCheckbox* autoCloseCheckbox = nullptr;
    SxCallOutBox* callOutBox = nullptr;
    SxPanelComponent* callOutPanel = nullptr;
    // What the framed inline and bare variants build into the list itself (owned; the scroller too).
    std::vector<juce::Component*> inlineParts;

    juce::Point<int> savedViewPosition;
    EaseComponentAnimator animator;

    // A pick waits here for its report: opening and closing report nothing.
    bool reportPending = false;
    // The panel that this list made the controller's modal panel, until it ends it.
    juce::Component::SafePointer<juce::Component> modalPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericImageList)
};

//==============================================================================
/** The sliding panel of a list: a release outside it while it is modal closes the list. Deletes its
    children. */
class ImageListModalContainer : public juce::Component
{
public:
    explicit ImageListModalContainer (GenericImageList& owner);
    ~ImageListModalContainer() override;

    void modalClickOutside() override;

    GenericImageList& list;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListModalContainer)
};

/** A plain component that deletes its children (the grid content, the whole-window panel). */
class SxDeleteChildrenComponent : public juce::Component
{
public:
    explicit SxDeleteChildrenComponent (const juce::String& name = {});
    ~SxDeleteChildrenComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxDeleteChildrenComponent)
};
