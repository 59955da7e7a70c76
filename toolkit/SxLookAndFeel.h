#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's main look-and-feel: dark striped pop-up menus, a shiny menu bar and dark tooltips;
    the framework plays its alert sound when a press lands on a component that a modal panel blocks,
    and here that beeps only while the host's alert-sound flag is set. */
class SxMainLookAndFeel : public juce::LookAndFeel_V2
{
public:
    SxMainLookAndFeel();
    ~SxMainLookAndFeel() override;

    /** Beeps through SxBeep when the host wants blocked clicks to sound (and always without a host). */
    void playAlertSound() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    /** The tooltip's size is its text layout plus 8 both ways, placed by the framework's rule. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The size a tooltip of this text takes before placement. */
    static juce::Point<int> getTooltipSize (const juce::String& tipText);

    /** Bold 13 pt, left-justified, balanced lines no wider than 300. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainLookAndFeel)
};

/** Draws disabled labels exactly like enabled ones, for captions whose row shows disabled some other way. */
class SxNoDisableButton : public SxMainLookAndFeel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The one shared instance, made on first use and deleted at framework shutdown. */
    static SxNoDisableButton& getShared();
};

/** The toolkit combo box's look and its pop-up list, optionally previewing font names in their own
    typefaces. */
class SxComboBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    explicit SxComboBoxLookAndFeel (bool fontPreview = false);

    bool fontPreview = false;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;

    /** Not a framework slot here: the toolkit combo box applies it to its label whenever its
        look-and-feel changes. */
    juce::Colour getComboBoxTextColour (juce::ComboBox&);

    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** The font a font-preview list draws this item text in: the installed typeface of that name
        (ignoring case), or the default font. */
    static juce::Font getPreviewFont (const juce::String& typefaceName);

    /** The installed typeface name equal to this one ignoring case, or empty. */
    static juce::String findInstalledTypefaceName (const juce::String& typefaceName);

    /** How many times the installed font list has been gathered in this process (once at most). */
    static int getFontListGatherCount();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxComboBoxLookAndFeel)
};
