/*
 * Declares a JUCE look-and-feel whose palette is a set of public compile-time constants, used by
 * both the constructor and the drawing overrides. Whatever is not overridden here, such as the
 * fonts and the tick shape the item drawing asks for, comes from LookAndFeel_V2.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The main window's look: the dark menu bar and its pop-up menus, and the grey speech bubble. */
class SxMainWindowLookAndFeel : public juce::LookAndFeel_V2
{
public:
    // JUCE components do not own the look-and-feel set on them, so this object must outlive that
    // use or be unset first.
    SxMainWindowLookAndFeel();

    // The values are 0xAARRGGBB; the leading ff makes them opaque, so a fill hides whatever was
    // painted before.
    static constexpr juce::uint32 menuBarColour = 0xff282828;   // 40, 40, 40
    static constexpr juce::uint32 openItemColour = 0xff404040;  // 64, 64, 64
    // Equal to openItemColour, so an open menu-bar item and its menu look like one surface; change
    // both together to keep that.
    static constexpr juce::uint32 popupColour = 0xff404040;     // 64, 64, 64
    static constexpr juce::uint32 highlightColour = 0xff5e5e5e; // 94, 94, 94
    static constexpr juce::uint32 lightTextColour = 0xfff5f5f5;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainWindowLookAndFeel)
};
