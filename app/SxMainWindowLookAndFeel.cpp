/*
 * Paints a dark menu bar, its pop-up menus and speech bubbles by overriding drawing hooks of
 * JUCE's LookAndFeel_V2. The constructor stores the pop-up colours in the look-and-feel's colour
 * table. The drawing methods read some colours back through findColour and take others straight
 * from the header's constants, so a later setColour reaches the plain item text and the scroll
 * arrows but not the menu fill or the highlight bar. JUCE calls the hooks while painting, and they
 * keep nothing between calls.
 */
#include "app/SxMainWindowLookAndFeel.h"

SxMainWindowLookAndFeel::SxMainWindowLookAndFeel()
{
    // The pop-up text must read on the dark background the menus are drawn with.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (popupColour));
    setColour (juce::PopupMenu::textColourId, juce::Colour (lightTextColour));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (highlightColour));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (lightTextColour));
}

void SxMainWindowLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                          const juce::Rectangle<float>& body)
{
    // The arrow's base is a fifth of the body's shorter side, capped at 15: a 100 x 40 body gives
    // 8, a 200 x 100 body gives 15.
    const auto arrowBase = juce::jmin (0.2f * body.getHeight(), juce::jmin (0.2f * body.getWidth(), 15.0f));
    juce::Path bubble;
    // The allowed area is the body joined with a 1 x 1 square at the tip, so the arrow can reach a
    // target outside the body.
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f, arrowBase);

    g.setColour (juce::Colour::greyLevel (0.23f));
    g.fillPath (bubble);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (bubble, juce::PathStrokeType (2.0f));
}

void SxMainWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (juce::Colour (popupColour));
}

void SxMainWindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                 bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                 const juce::String& text, const juce::String& shortcutKeyText,
                                                 const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // A dark line above a light one looks like a groove. The half-pixel offsets centre each
        // line on a pixel row: an item at y 0 with height 9 gives y = 4 and fills rows 4 and 5.
        const float left = 5.5f, right = (float) area.getWidth() - 5.5f;
        const float y = (float) area.getY() + (float) (area.getHeight() / 2);
        g.setColour (juce::Colour (0x33000000));
        g.drawLine (left, y + 0.5f, right, y + 0.5f, 1.0f);
        g.setColour (juce::Colour (0x66ffffff));
        g.drawLine (left, y + 1.5f, right, y + 1.5f, 1.0f);
        return;
    }

    auto r = area;

    if (isHighlighted)
    {
        g.setColour (juce::Colour (highlightColour));
        g.fillRect (r);
        g.setColour (juce::Colour (lightTextColour));
    }
    else
    {
        // A caller's own text colour counts only while the item is not highlighted.
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    // Must follow the colour choice above, because a later setColour would bring back full
    // opacity. The tick, the arrow, the text and the shortcut are all painted with this faded
    // colour.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // Keeps the text inside low items: a height of 26 allows a font of at most 20.
    font.setHeight (juce::jmin (font.getHeight(), (float) area.getHeight() / 1.3f));
    g.setFont (font);

    // The left column is 5/4 of the item's height, 25 pixels for a height of 20. It is reserved
    // even when empty, so the texts of all items line up.
    const int textLeft = (area.getHeight() * 5) / 4;
    const auto iconArea = r.withWidth (textLeft).reduced (3).toFloat();

    // The icon and the tick share one column and the icon wins, so a ticked item with an icon
    // shows no tick.
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // For an item 20 high the arrow is 6 high, starts 12 pixels from the right edge and is 3.6
        // wide.
        const float arrowHeight = 0.6f * (float) area.getHeight() * 0.5f;
        const float x = (float) area.getRight() - 0.6f * (float) area.getHeight();
        const float middle = (float) area.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, middle - arrowHeight * 0.5f, x, middle + arrowHeight * 0.5f, x + arrowHeight * 0.6f,
                           middle);
        g.fillPath (arrow);
    }

    const auto textArea = r.withTrimmedLeft (textLeft);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, textArea.withTrimmedRight (8), juce::Justification::centredRight, true);
    }
}

void SxMainWindowLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    // The strip is solid up to mid-height and fades towards the menu items: downwards for the
    // upper arrow, upwards for the lower one.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, (float) height * 0.5f, background.withAlpha (0.0f), 0.0f,
                                             isScrollUpArrow ? (float) height : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    // Sizes follow the height alone: at 20 the arrow is 12 wide and 6 high, and swapping baseY and
    // tipY turns it over.
    const float middle = (float) width * 0.5f, halfWidth = (float) height * 0.3f;
    const float baseY = (float) height * (isScrollUpArrow ? 0.6f : 0.3f);
    const float tipY = (float) height * (isScrollUpArrow ? 0.3f : 0.6f);
    juce::Path arrow;
    arrow.addTriangle (middle - halfWidth, baseY, middle + halfWidth, baseY, middle, tipY);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.5f));
    g.fillPath (arrow);
}

void SxMainWindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (juce::Colour (menuBarColour));
}

void SxMainWindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int,
                                               const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                               bool, juce::MenuBarComponent& menuBar)
{
    // A disabled bar shows half-transparent text and gives no hover or open feedback.
    if (! menuBar.isEnabled())
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else
    {
        if (isMenuOpen || isMouseOverItem)
            g.fillAll (juce::Colour (openItemColour));

        g.setColour (juce::Colour (lightTextColour));
    }

    g.setFont (getMenuBarFont (menuBar, 0, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}
