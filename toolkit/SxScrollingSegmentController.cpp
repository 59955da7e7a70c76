/*
 * Builds a row of equally wide segment buttons inside a scroller and keeps selection and arrows in
 * step with clicks and scrolling. Captions are only collected until buildSegments creates the
 * components, which hang below one container, so deleting it invalidates the pointers to them. A
 * click on a segment selects and then reports; a click on an arrow starts a scroll, whose movement
 * comes back through visibleAreaChanged and updates the arrows. The control needs its final height
 * before the build, because that number is written into several bounds.
 */
#include "toolkit/SxScrollingSegmentController.h"

#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"

namespace
{
juce::ImageButton* makeArrow (const juce::String& name, const char* direction)
{
    const juce::String prefix = juce::String ("segment.arrow.") + direction + ".";
    const auto none = juce::Colours::transparentBlack;
    auto* arrow = new juce::ImageButton (name);
    arrow->setImages (false, true, true, SxUiImages::get (prefix + "normal"), 1.0f, none,
                      SxUiImages::get (prefix + "hover"), 1.0f, none, SxUiImages::get (prefix + "pressed"), 1.0f, none,
                      0.0f);
    return arrow;
}

juce::ImageComponent* makeDecoration (const char* role)
{
    auto* decoration = new juce::ImageComponent();
    decoration->setImage (SxUiImages::get (role), juce::RectanglePlacement::stretchToFit);
    return decoration;
}
} // namespace

SxScrollingSegmentController::SxScrollingSegmentController (juce::uint8 newStyle) : style (newStyle) {}

SxScrollingSegmentController::~SxScrollingSegmentController()
{
    // Without this, the scroller could call back into a control that is already being destroyed.
    if (scroller != nullptr)
        scroller->callback = nullptr;

    // The container is an SxComponent: it deletes the scroller (and with it the strip and the
    // segments), the decorations and the arrows.
    delete container;
}

void SxScrollingSegmentController::addSegment (const juce::String& caption) { captions.add (caption); }

void SxScrollingSegmentController::buildSegments()
{
    // A rebuild drops the old tree first and clears the pointers, so updateArrows and resized
    // return early until the new parts exist. Captions are kept, so new ones join the earlier
    // ones.
    if (container != nullptr)
    {
        scroller->callback = nullptr;
        delete container;
        container = nullptr;
        scroller = nullptr;
        strip = nullptr;
        leftArrow = rightArrow = nullptr;
    }

    // These pointed into the deleted tree; select would otherwise write to a dead button.
    segments.clear();
    selectedSegment = nullptr;

    const int h = getHeight();
    const juce::String height (h);

    container = new SxComponent (juce::String());
    addAndMakeVisible (container);
    sx::setBounds (*container, "0, 0, left + parent.width, top + parent.height");

    // (The scroller's name keeps its historical spelling: callers find it by it.)
    scroller = new SxScroller ("SxScrollingSegementControllerScroller");
    container->addAndMakeVisible (scroller);
    scroller->setComponentID ("PresetScrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    sx::setBounds (*scroller, "40, 0, left + parent.width-80, top + parent.height");
    scroller->setScrollBarsShown (false, true);
    scroller->setScrollBarThickness (0);
    scroller->scrollsHorizontally = true;
    scroller->callback = this;
    scroller->setAlwaysOnTop (true);

    strip = new juce::Component();
    scroller->setViewedComponent (strip, true);
    // Sized by numbers: a relative positioner would pull the strip back whenever the view moves it.
    strip->setSize (segmentWidth * captions.size(), h);
    // Presses land on the segments, so the scroller listens to the strip and everything nested in
    // it to see drags.
    strip->addMouseListener (scroller, true);
    strip->setVisible (true);

    auto* topLine = makeDecoration ("segment.scroll.topline");
    container->addAndMakeVisible (topLine);
    sx::setBounds (*topLine, "1, 0, left + parent.width - 2, top + 2");
    auto* frame = makeDecoration ("segment.scroll.frame");
    container->addAndMakeVisible (frame);
    sx::setBounds (*frame, "1, 0, left + parent.width - 2, top + " + height);

    leftArrow = makeArrow ("leftArrowButton", "left");
    rightArrow = makeArrow ("rightArrowButton", "right");
    container->addChildComponent (leftArrow);
    container->addChildComponent (rightArrow);
    sx::setBounds (*leftArrow, "0, 0, left + 30, top + " + height);
    sx::setBounds (*rightArrow, "parent.width-30, 0, left + 30, top + " + height);
    leftArrow->addListener (this);
    rightArrow->addListener (this);

    for (int i = 0; i < captions.size(); ++i)
    {
        auto* segment = SxSegmentButton::create (i, captions.size(), this);
        strip->addAndMakeVisible (segment);
        // Bounds come before the caption, whose label takes its width from the button.
        segment->setBounds (i * segmentWidth, 0, segmentWidth, h);
        segment->addListener (this);
        segment->toFront (false);
        segments.add (segment);

        segment->addCaptionLabel (captions[i], 12);
    }

    if (style != 0)
    {
        const double s = strip->getWidth();
        sx::setBounds (*scroller, juce::String::formatted ("(parent.width / 2) - %f, 0, left + %f, top + parent.height",
                                                           s / 2.0, s));
    }

    if (! segments.isEmpty())
        select (segments.getFirst());

    // Replaces the provisional scroller bounds and sets the first arrow state.
    resized();
}

void SxScrollingSegmentController::select (SxSegmentButton* segment)
{
    SxSegmentButton::select (selectedSegment, segment);
}

void SxScrollingSegmentController::setSelectedIndex (int index)
{
    if (juce::isPositiveAndBelow (index, segments.size()))
        select (segments[index]);
}

// Gives -1 while nothing is selected.
int SxScrollingSegmentController::getSelectedIndex() const { return segments.indexOf (selectedSegment); }

// The base method is not called, so isEnabled, which paintSlices uses for dimming, does not follow
// this flag.
void SxScrollingSegmentController::setEnabled (bool shouldBeEnabled) { clicksEnabled = shouldBeEnabled; }

void SxScrollingSegmentController::updateArrows()
{
    // The scroller can report changes during a build, before the arrows exist.
    if (strip == nullptr || scroller == nullptr || leftArrow == nullptr || rightArrow == nullptr)
        return;

    const int s = strip->getWidth();

    // 60 is the room of two arrows 30 wide. A strip of 200 in a control of 300 is below 240 and
    // needs none; in 250 it exceeds 190 and may scroll. resized uses the same test, and the two
    // must agree.
    if (s < getWidth() - 60)
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
        return;
    }

    const auto view = scroller->getViewArea();
    // A view from 0 to 190 on that strip shows only the right arrow.
    rightArrow->setVisible (view.getRight() < s);
    leftArrow->setVisible (view.getX() != 0);
}

void SxScrollingSegmentController::resized()
{
    if (strip == nullptr || scroller == nullptr)
        return;

    const int s = strip->getWidth();
    const juce::String scrollerHeight (scroller->getHeight());

    if (s < getWidth() - 60)
        sx::setBounds (*scroller,
                       "(parent.width / 2) - (width / 2), 0, left + " + juce::String (s) + ", top + " + scrollerHeight);
    else
        sx::setBounds (*scroller, "30, 0, left + parent.width-60, top + " + scrollerHeight);

    updateArrows();
}

void SxScrollingSegmentController::visibleAreaChanged (SxScroller*, const juce::Rectangle<int>&) { updateArrows(); }

void SxScrollingSegmentController::buttonClicked (juce::Button* button)
{
    if (! clicksEnabled)
        return;

    // An arrow moves the strip by one segment; it selects and reports nothing.
    if (button == leftArrow || button == rightArrow)
    {
        const auto view = scroller->getViewPosition();
        const int step = button == leftArrow ? -segmentWidth : segmentWidth;
        // The last step is cut short: a strip of 500 in a view of 190 stops at 310, so 290 plus 50
        // becomes 310.
        const int maxX = juce::jmax (0, strip->getWidth() - scroller->getViewWidth());
        scroller->scrollTo ({ juce::jlimit (0, maxX, view.x + step), view.y }, false, true);
        return;
    }

    // SxSegmentButton::create put the index in the name, so renaming a segment breaks this.
    const int index = button->getName().getIntValue();

    if (juce::isPositiveAndBelow (index, segments.size()))
        select (segments[index]);

    // The callback may delete this control: nothing of it is touched afterwards.
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}
