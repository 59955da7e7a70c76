#pragma once

#include "toolkit/SxComponent.h"

class GenericImageList;
class GenericImageListCallback;
class LayerColorPicker;
class SxColorPickerCallback;
class SxControlChangedCallback;
class SxLabelSegmentController;
class SxLabelSlider;

/** What the layers' settings panels share: their captions, the refresh of the controls they keep
    under "mainTab", and the background-style rule of the two background panels. */
namespace LayerPanelParts
{
/** The plain "mainTab" a panel keeps its controls in; it deletes them with itself. */
class PanelTab : public juce::Component
{
public:
    PanelTab() : juce::Component ("mainTab") {}
    ~PanelTab() override { deleteAllChildren(); }

private:
    JUCE_DECLARE_NON_COPYABLE (PanelTab)
};

/** A caption label: not editable, black editor text on a transparent editor background. */
juce::Label* makeLabel (const juce::String& name, const juce::String& text, float fontHeight,
                        juce::Justification justification, juce::Colour textColour);

/** A control's name and its bounds expression in its parent. */
struct Placement
{
    const char* name;
    const char* bounds;
};

/** Places every child of parent named in the list by its expression (sx::setBounds), so a control
    whose own constructor set an expression is not moved back when the parent changes size. */
void place (juce::Component& parent, std::initializer_list<Placement> placements);

/** Refreshes every bound control among the descendants of parent, topmost first; a refresh that
    deletes later controls leaves them untouched. The toolkit's panel refresh reaches direct children
    only, and these panels keep their controls one level down. */
void refreshDescendants (juce::Component& parent);

/** Shows the controls of one background style under parent and captions the segment control:
    style 1 the strength slider and colour picker, 2 the paper list, tint slider and tint picker,
    anything else none of them. */
void showBackgroundStyle (juce::Component& parent, SxLabelSegmentController& segment, int style);

/** A colour picker of a layer panel, reporting to callback, added to parent. */
LayerColorPicker* addColorPicker (juce::Component& parent, const juce::String& name, SxColorPickerCallback& callback);

/** The background-style controls both background panels hold, children of their "mainTab". */
struct BackgroundControls
{
    SxLabelSegmentController* segment = nullptr;
    GenericImageList* paperList = nullptr;
    SxLabelSlider* strengthSlider = nullptr;
    SxLabelSlider* tintSlider = nullptr;
    LayerColorPicker* colourPicker = nullptr;
    LayerColorPicker* tintPicker = nullptr;
};

/** Builds them into parent in their order (segment, paper list, "Strength", "Paper Tint", colour,
    tint colour), each reporting to the panel; tooltips on the two sliders when withTooltips. */
BackgroundControls addBackgroundControls (juce::Component& parent, SxControlChangedCallback& segmentCallback,
                                          GenericImageListCallback& listCallback,
                                          juce::Slider::Listener& sliderListener, SxColorPickerCallback& colourCallback,
                                          bool withTooltips);

/** Places them: segment (3, 14, 186, 51), list (197, 32, 30, 30), sliders (5, 63, 184, 40), pickers
    (200, 68, 24, 24). */
void placeBackgroundControls (const BackgroundControls& controls);
} // namespace LayerPanelParts
