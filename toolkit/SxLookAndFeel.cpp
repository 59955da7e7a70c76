/*
 * Draws popup menus, menu bars, tooltips, labels, bubbles and combo boxes for three look-and-feel
 * classes. The menu painters of the main and combo box classes share the helpers at the top:
 * beginMenuItem fills the highlight and leaves the drawing colour in the graphics context for the
 * text, tick and arrow that follow. Tooltip measuring and drawing go through one text layout, so
 * that the two agree. For font previews, the item text is looked up in a list of installed
 * typefaces that is gathered once and then reused.
 */
#include "toolkit/SxLookAndFeel.h"

#include "toolkit/SxBeep.h"
#include "toolkit/SxToolkitHost.h"

using namespace juce;

namespace
{
// For height 20 the up arrow has its base at y 12 and its tip at y 6, and the down arrow the
// reverse. The base is 12 wide and centred, whatever the width.
Path menuArrowTriangle (int width, int height, bool isScrollUpArrow)
{
    auto h = (float) height;
    auto y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    auto y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);
    auto cx = (float) width * 0.5f;

    Path p;
    p.addTriangle (cx - h * 0.3f, y1, cx + h * 0.3f, y1, cx, y2);
    return p;
}

// Points right: the base stands at x, and the tip lies 0.6 of the arrow height further on. It is
// filled with the colour already set in g.
void fillSubMenuArrow (Graphics& g, float x, float halfH, float arrowH)
{
    Path p;
    p.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
    g.fillPath (p);
}

// Sets the item's drawing colour and fills the highlight; returns nothing because the colour lives in g.
void beginMenuItem (Graphics& g, LookAndFeel& lf, Rectangle<int> highlightArea, bool isActive, bool isHighlighted,
                    const Colour* textColour)
{
    auto colour = textColour != nullptr ? *textColour : lf.findColour (PopupMenu::textColourId);

    // The highlighted text colour wins over an item's own colour, which applies only without the
    // highlight.
    if (isHighlighted)
    {
        g.setColour (lf.findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (highlightArea);
        g.setColour (lf.findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // Comes last because setColour would replace the opacity. It stays in force for what the
    // caller draws next.
    if (! isActive)
        g.setOpacity (0.3f);
}

// Only ever shrinks: a row 26 high allows 20 at the callers' ratio of 1.3, so a font of 24 becomes
// 20 and one of 13 stays as it is.
Font fontNoTallerThan (Font font, float maxHeight)
{
    if (font.getHeight() > maxHeight)
        font.setHeight (maxHeight);
    return font;
}

// Counts how often the typeface list has been gathered, for getFontListGatherCount.
std::atomic<int> fontListGatherCount { 0 };

const StringArray& installedTypefaceNames()
{
    // A function-local static is built on the first call, and only once even with several threads.
    // Typefaces installed after that do not show up.
    static const StringArray names = []
    {
        ++fontListGatherCount;
        return Font::findAllTypefaceNames();
    }();
    return names;
}
} // namespace

//==============================================================================
SxMainLookAndFeel::SxMainLookAndFeel() = default;
SxMainLookAndFeel::~SxMainLookAndFeel() = default;

void SxMainLookAndFeel::playAlertSound()
{
    auto* host = SxToolkitHost::getInstance();

    // Without a host the beep still sounds; only a host with the setting turned off silences it.
    if (host == nullptr || host->isAlertSoundEnabled())
        SxBeep::beep();
}

void SxMainLookAndFeel::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    auto background = findColour (PopupMenu::backgroundColourId);
    g.fillAll (background);

    // Tints every third pixel row, starting from the top: a height of 10 gets lines at 0, 3, 6 and
    // 9.
    g.setColour (background.overlaidWith (Colour (0x2badd8e6)));
    for (int y = 0; y < height; y += 3)
        g.fillRect (0, y, width, 1);
}

void SxMainLookAndFeel::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                           const String& shortcutKeyText, const Drawable* icon,
                                           const Colour* textColour)
{
    auto w = area.getWidth();
    auto h = area.getHeight();
    // The integer division keeps the middle on a whole pixel: 21 gives 10.
    auto halfH = (float) (h / 2);

    if (isSeparator)
    {
        // A dark line with a light one directly below it makes the separator look engraved.
        g.setColour (Colour (0x33000000));
        g.drawLine (5.5f, halfH, (float) w - 5.5f, halfH);
        g.setColour (Colour (0x66ffffff));
        g.drawLine (5.5f, halfH + 1.0f, (float) w - 5.5f, halfH + 1.0f);
        return;
    }

    beginMenuItem (g, *this, { 1, 1, w - 2, h - 2 }, isActive, isHighlighted, textColour);

    auto font = fontNoTallerThan (getPopupMenuFont(), (float) h / 1.3f);
    g.setFont (font);

    // The column for the icon or tick is 1.25 times the row height, 25 for a row of 20, and is
    // kept free even when neither is drawn, so the texts line up.
    auto leftBorder = (h * 5) / 4;

    // Icon and tick share one column, so a ticked item with an icon shows just the icon.
    if (icon != nullptr)
    {
        // A wide row 20 high gives 16 by 12. The lower limit of 0 keeps very small rows from
        // producing a negative size.
        auto iconWidth = jmax (0, jmin (w - 2, ((h - 2) * 5) / 4) - 6);
        Rectangle<float> iconArea ((float) (area.getX() + 4), (float) (area.getY() + 4), (float) iconWidth,
                                   (float) jmax (0, h - 8));
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        auto ascent = font.getAscent();
        auto tick = getTickShape (1.0f);
        Rectangle<float> tickArea (2.0f, halfH - ascent * 0.5f, (float) (leftBorder - 4), ascent);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    // Kept on one line; the text may be squeezed to 70 percent of its width before it is cut
    // short.
    g.drawFittedText (text, leftBorder, 0, w - leftBorder - 4, h, Justification::centredLeft, 1, 0.7f);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, so the item font keeps its size while the shortcut is drawn at three quarters of
        // it.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, leftBorder, 0, w - leftBorder - 8, h, Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        // Sized from the full menu font, not the capped one, so a low row does not shrink the
        // arrow.
        auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        fillSubMenuArrow (g, (float) w - 0.6f * (float) h, halfH, arrowH);
    }
}

void SxMainLookAndFeel::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    auto background = findColour (PopupMenu::backgroundColourId);
    auto h = (float) height;

    // Solid from the outer edge to the middle, then fading out towards the items: downwards for
    // the up arrow, upwards for the down arrow.
    g.setGradientFill (ColourGradient (background, 0.0f, h * 0.5f, background.withAlpha (0.0f), 0.0f,
                                       isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    g.setColour (findColour (PopupMenu::textColourId).withAlpha (0.5f));
    g.fillPath (menuArrowTriangle (width, height, isScrollUpArrow));
}

void SxMainLookAndFeel::drawMenuBarBackground (Graphics& g, int width, int height, bool, MenuBarComponent& menuBar)
{
    auto base = menuBar.findColour (PopupMenu::backgroundColourId).withMultipliedSaturation (0.9f);

    if (! menuBar.isEnabled())
    {
        g.fillAll (base);
        return;
    }

    // The shiny shape with square corners: too small to show its outline, it draws nothing.
    const float outlineThickness = 0.4f;
    // Four pixels wider on each side, so the outline's left and right edges fall outside the bar
    // and only the top and bottom lines show.
    Rectangle<float> r (-4.0f, 0.0f, (float) width + 8.0f, (float) height);

    if ((float) width <= outlineThickness * 1.1f || (float) height <= outlineThickness * 1.1f)
        return;

    ColourGradient gradient (base, 0.0f, r.getY(), base.overlaidWith (Colour (0x070000ff)), 0.0f, r.getBottom(), false);
    // The stops at 0.5 and 0.51 lie so close together that the light upper half ends in a sharp
    // edge, which gives the shine.
    gradient.addColour (0.5, base.overlaidWith (Colour (0x33ffffff)));
    gradient.addColour (0.51, base.overlaidWith (Colour (0x110000ff)));
    g.setGradientFill (gradient);
    g.fillRect (r);

    g.setColour (Colour (0x80000000));
    g.drawRect (r, outlineThickness);
}

void SxMainLookAndFeel::drawMenuBarItem (Graphics& g, int width, int height, int itemIndex, const String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool, MenuBarComponent& menuBar)
{
    // Tested first, so a disabled bar shows no highlight even under the mouse.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (menuBar.findColour (PopupMenu::textColourId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, Justification::centred, 1, 0.7f);
}

// Used for both measuring and drawing; changing the font or the 300 pixel limit here keeps the
// window size and the text in agreement.
TextLayout SxMainLookAndFeel::layoutTooltipText (const String& text, Colour colour)
{
    AttributedString s;
    s.setJustification (Justification::left);
    s.append (text, Font (13.0f, Font::bold), colour);

    TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 300.0f);
    return layout;
}

Point<int> SxMainLookAndFeel::getTooltipSize (const String& tipText)
{
    // The colour has no effect on the size, so any will do here.
    auto layout = layoutTooltipText (tipText, Colours::black);
    // Adds 8 pixels in each direction for the margin; the fraction is cut off, so a text 100.6
    // wide gives 108.
    return { (int) (layout.getWidth() + 8.0f), (int) (layout.getHeight() + 8.0f) };
}

Rectangle<int> SxMainLookAndFeel::getTooltipBounds (const String& tipText, Point<int> screenPos,
                                                    Rectangle<int> parentArea)
{
    auto size = getTooltipSize (tipText);
    auto w = size.x;
    auto h = size.y;

    // Opens towards the middle of the parent. In an area of 1000 by 800 with the pointer at 900,
    // 100, a tip of 120 by 30 goes to 768, 106. Whatever still sticks out is then moved back
    // inside.
    return Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                           screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void SxMainLookAndFeel::drawTooltip (Graphics& g, const String& text, int width, int height)
{
    g.setOpacity (1.0f);
    g.fillAll (Colour (66, 66, 66));
    g.setColour (Colours::white);
    g.drawRect (0, 0, width, height, 1);

    layoutTooltipText (text, Colours::white).draw (g, Rectangle<int> (4, 3, width, height).toFloat());
}

//==============================================================================
void SxNoDisableButton::drawLabel (Graphics& g, Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    // The text is left out during editing, when the label's editor shows it. It is not dimmed for
    // a disabled label.
    if (! label.isBeingEdited())
    {
        const Font font (getLabelFont (label));

        g.setColour (label.findColour (Label::textColourId));
        g.setFont (font);

        auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        // As many lines as fit, but at least one: an area 40 high with a font of 15 gets two.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (Label::outlineColourId));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

namespace
{
// Deleted by JUCE at shutdown. The destructor clears the static pointer, which would otherwise
// still point at the deleted object.
struct SharedNoDisableButton : public SxNoDisableButton, private DeletedAtShutdown
{
    ~SharedNoDisableButton() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SharedNoDisableButton)
};

JUCE_IMPLEMENT_SINGLETON (SharedNoDisableButton)
} // namespace

// Creation takes no lock, so call this from one thread only. The reference is good until shutdown.
SxNoDisableButton& SxNoDisableButton::getShared() { return *SharedNoDisableButton::getInstance(); }

//==============================================================================
SxComboBoxLookAndFeel::SxComboBoxLookAndFeel (bool preview) : fontPreview (preview) {}

void SxComboBoxLookAndFeel::drawBubble (Graphics& g, BubbleComponent& bubble, const Point<float>& tip,
                                        const Rectangle<float>& body)
{
    Path p;
    // The path may reach as far as the tip, hence the union. The arrow's base is limited by the
    // body: 50 by 30 gives 6, the smallest of 15, 10 and 6.
    p.addBubble (body.reduced (0.5f), body.getUnion (Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 5.0f,
                 jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (bubble.findColour (BubbleComponent::backgroundColourId));
    g.fillPath (p);

    g.setColour (Colours::white.withAlpha (0.8f));
    g.strokePath (p, PathStrokeType (2.0f));
}

void SxComboBoxLookAndFeel::drawPopupMenuBackground (Graphics& g, int, int)
{
    g.fillAll (findColour (PopupMenu::backgroundColourId));
}

// Ignores case and returns the spelling of the installed list, or an empty string when there is no
// such typeface.
String SxComboBoxLookAndFeel::findInstalledTypefaceName (const String& typefaceName)
{
    for (auto& name : installedTypefaceNames())
        if (name.equalsIgnoreCase (typefaceName))
            return name;

    return {};
}

Font SxComboBoxLookAndFeel::getPreviewFont (const String& typefaceName)
{
    auto name = findInstalledTypefaceName (typefaceName);
    // An unknown name gives the default font, so its item can still be drawn.
    return name.isEmpty() ? Font() : Font (name, Font().getHeight(), Font::plain);
}

int SxComboBoxLookAndFeel::getFontListGatherCount() { return fontListGatherCount; }

void SxComboBoxLookAndFeel::drawPopupMenuItem (Graphics& g, const Rectangle<int>& area, bool isSeparator, bool isActive,
                                               bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                               const String&, const Drawable* icon, const Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // With a height of 20 this removes 9, which puts the dark line at y 9 and the light one at
        // y 10.
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    beginMenuItem (g, *this, r, isActive, isHighlighted, textColour);

    // In preview mode the item's text is itself taken as the typeface name.
    g.setFont (fontPreview ? fontNoTallerThan (getPreviewFont (text), (float) area.getHeight() / 1.3f)
                           : getPopupMenuFont());

    // Cuts the column off r whether or not it gets filled, so the text starts at the same x in
    // each row. A row 18 high after the inset gives 22 pixels, or 16 by 12 inside the margin.
    auto iconArea = r.removeFromLeft (jmin (r.getWidth(), (r.getHeight() * 5) / 4)).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Takes the arrow's strip off r as well, so the text cannot run beneath it.
        auto x = (float) r.removeFromRight ((int) arrowH).getX();
        fillSubMenuArrow (g, x, (float) r.getCentreY(), arrowH);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1, 0.7f);
}

Font SxComboBoxLookAndFeel::getPopupMenuFont() { return Font (13.0f); }

void SxComboBoxLookAndFeel::drawPopupMenuUpDownArrow (Graphics& g, int width, int height, bool isScrollUpArrow)
{
    g.setColour (Colour (0, 255, 255));
    g.fillPath (menuArrowTriangle (width, height, isScrollUpArrow));
}

void SxComboBoxLookAndFeel::getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                                       int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Half the standard height, or 10 when no standard height is given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0)
    {
        font = fontNoTallerThan (font, (float) standardMenuItemHeight / 1.3f);
        idealHeight = standardMenuItemHeight;
    }
    else
    {
        // The menu font of 13 gives 16.9, rounded to 17.
        idealHeight = roundToInt (font.getHeight() * 1.3f);
    }

    // Two row heights on top of the text leave room for the icon column on the left and an arrow
    // on the right.
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void SxComboBoxLookAndFeel::drawComboBox (Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW,
                                          int buttonH, ComboBox& box)
{
    g.fillAll (box.findColour (ComboBox::backgroundColourId));

    // A disabled box shows its background without arrows.
    if (! box.isEnabled())
        return;

    auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;

    Path p;
    // Two triangles back to back. In a button of 20 by 20 at the origin, the upper one has its tip
    // at 10, 5 and its base at y 9, the lower its tip at 10, 15 and its base at y 11.
    p.addTriangle (bx + bw * 0.5f, by + bh * 0.25f, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f, by + bh * 0.45f);
    p.addTriangle (bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f, by + bh * 0.55f);

    g.setColour (box.findColour (ComboBox::arrowColourId));
    g.fillPath (p);
}

Font SxComboBoxLookAndFeel::getComboBoxFont (ComboBox&) { return Font (13.0f); }

// The combo box takes ownership of the new label; positionComboBoxText gives it its bounds and
// font.
Label* SxComboBoxLookAndFeel::createComboBoxTextBox (ComboBox&) { return new Label (String(), String()); }

Colour SxComboBoxLookAndFeel::getComboBoxTextColour (ComboBox& box) { return box.findColour (ComboBox::textColourId); }

void SxComboBoxLookAndFeel::positionComboBoxText (ComboBox& box, Label& label)
{
    // Leaves a nearly square space on the right for the arrows: in a box of 100 by 24 the label is
    // 79 wide and ends at x 80.
    label.setBounds (1, 1, box.getWidth() + 3 - box.getHeight(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}
