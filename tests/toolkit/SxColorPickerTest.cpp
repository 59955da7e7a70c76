/*
 * Exercises a colour swatch button, the selector it opens and the two kinds of settings row built
 * round it. A change in the selector arrives as a message at the picker, which writes the bound
 * integer and then calls its callback; in a row that callback is the row, which informs its own
 * owner. The recorders copy the model inside the callback to prove that writing comes before
 * telling. Opening moves the selector into a call-out or a panel, and closing detaches it for
 * reuse. Messages are delivered later, so tests pump the loop before checking.
 */
#include "toolkit/SxColorChipSelectionSlider.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxLabelColorPicker.h"
#include "toolkit/SxSliderLookAndFeel.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxToolkitHost.h"

#include "toolkit/PixelChecks.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using tessaly::test::colourNear;

namespace
{
// One report as received. The third value is the model at that moment, so a report sent before the
// write would show the old colour there.
struct Report
{
    juce::Component* sender;
    juce::uint32 colour;
    juce::uint32 boundAtReport;
};

/** Records every colour report and what the model held at that moment. */
struct RecordingPickerOwner : public SxColorPickerCallback
{
    void colorChanged (juce::Component* sender, juce::uint32 packed) override
    {
        reports.push_back ({ sender, packed, model });
    }

    // Meaningful in the reports only if the test points the picker's boundColour at it.
    juce::uint32 model = 0;
    std::vector<Report> reports;
};

/** Records row reports with the model value at that moment; optionally deletes the row. */
struct RecordingRowOwner : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        // Sender and model are saved first, because the reset below destroys the sender itself.
        senders.push_back (sender);
        modelAtReport.push_back (model);

        if (deleteOnReport)
            row.reset();
    }

    juce::uint32 model = 0;
    std::vector<juce::Component*> senders;
    std::vector<juce::uint32> modelAtReport;
    bool deleteOnReport = false;
    std::unique_ptr<juce::Component> row;
};

// Builds a release by hand, so no pointer or display is involved. The press position equals the
// release position and the dragged flag is false, which makes it a plain click in canvas
// coordinates.
juce::MouseEvent canvasRelease (juce::Component& canvas, juce::Point<float> position)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &canvas, &canvas, juce::Time::getCurrentTime(),
                             position, juce::Time::getCurrentTime(), 1, false);
}

// Paints straight into a transparent image with the hover and press states given, without going
// through real mouse state.
juce::Image paintSwatch (SxColorPicker& picker, bool over, bool down)
{
    juce::Image image (juce::Image::ARGB, picker.getWidth(), picker.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    picker.paintButton (g, over, down);
    return image;
}

/** Gives the selector a user-like change (a change message) and waits for its delivery. */
void changeInSelector (SxColorPicker& picker, juce::Colour c, size_t expectedReports,
                       const std::vector<Report>& reports)
{
    // The notification is queued, not delivered at once, hence the wait below. The expected count
    // is the total so far, not the increase. The wait simply ends after two seconds, so callers
    // still have to check the number of reports.
    picker.getSelector()->setCurrentColour (c, juce::sendNotification);
    tessaly::test::pumpUntil ([&] { return reports.size() >= expectedReports; }, 2000);
}

// The caller owns the result; the tests wrap it in a unique_ptr at once.
SxColorPicker* makeListeningPicker()
{
    return new SxColorPicker ("picker", juce::Colours::white, juce::Colours::white, false, false);
}
} // namespace

TEST (SxColorPicker, PackingRoundTripsAndSetColorValueReportsNothing)
{
    struct Case
    {
        juce::uint32 packed;
        int r, g, b, a;
    };

    // The packed order from the top byte down is blue, green, red, alpha. 0xface87ff therefore
    // reads 0xfa = 250 blue, 0xce = 206 green, 0x87 = 135 red and 0xff = 255 alpha.
    const Case cases[] = { { 0xface87ffu, 135, 206, 250, 255 },
                           { 0x00000000u, 0, 0, 0, 0 },
                           { 0x0a141e40u, 30, 20, 10, 0x40 } };

    for (const auto& c : cases)
    {
        const auto colour = sx::unpackColour (c.packed);
        EXPECT_EQ (colour, juce::Colour ((juce::uint8) c.r, (juce::uint8) c.g, (juce::uint8) c.b, (juce::uint8) c.a));
        EXPECT_EQ (sx::packColour (colour), c.packed);
    }

    RecordingPickerOwner owner;
    std::unique_ptr<SxColorPicker> picker (makeListeningPicker());
    juce::uint32 bound = 0x11223344u;
    picker->boundColour = &bound;
    picker->callback = &owner;

    picker->setColorValue (0xface87ffu);
    // The condition never holds, so this runs the loop for the full 50 ms. A notification queued
    // by mistake would arrive in that time.
    tessaly::test::pumpUntil ([] { return false; }, 50);

    EXPECT_EQ (picker->getSwatchColour(), juce::Colour (135, 206, 250));
    EXPECT_EQ (picker->getSelector()->getCurrentColour(), juce::Colour (135, 206, 250));
    EXPECT_EQ (picker->getColorValue(), 0xface87ffu);
    EXPECT_EQ (bound, 0x11223344u);
    EXPECT_TRUE (owner.reports.empty());

    // Reads the bound integer, which setColorValue had left alone. The swatch takes its alpha
    // 0x44, while getColorValue reads the selector, which without alpha support answers 0xff.
    picker->updateFromModel();
    EXPECT_EQ (picker->getSwatchColour(), sx::unpackColour (0x11223344u)) << "the swatch keeps what it was told";
    EXPECT_EQ (picker->getColorValue(), 0x112233ffu) << "the selector shows no alpha";
}

TEST (SxColorPicker, LiveChangesWriteTheModelThenReport)
{
    RecordingPickerOwner owner;
    std::unique_ptr<SxColorPicker> picker (makeListeningPicker());
    picker->boundColour = &owner.model;
    picker->callback = &owner;

    changeInSelector (*picker, juce::Colour (10, 20, 30), 1, owner.reports);
    changeInSelector (*picker, juce::Colour (40, 50, 60), 2, owner.reports);

    ASSERT_EQ (owner.reports.size(), 2u);
    EXPECT_EQ (owner.reports[0].sender, picker.get());
    // Red 10, green 20 and blue 30 are 0x0a, 0x14 and 0x1e, packed with blue on top and a full
    // alpha.
    EXPECT_EQ (owner.reports[0].colour, 0x1e140affu);
    EXPECT_EQ (owner.reports[0].boundAtReport, 0x1e140affu) << "written before the report";
    EXPECT_EQ (owner.reports[1].colour, 0x3c3228ffu);
    EXPECT_EQ (picker->getSwatchColour(), juce::Colour (40, 50, 60));

    // Replaces the selector object, so a pointer fetched earlier must not be used again. The
    // helper asks for the selector anew on each call.
    picker->setAllowAlpha (true);
    changeInSelector (*picker, juce::Colour ((juce::uint8) 1, (juce::uint8) 2, (juce::uint8) 3, (juce::uint8) 0x40), 3,
                      owner.reports);
    ASSERT_EQ (owner.reports.size(), 3u) << "the rebuilt selector kept the listener";
    EXPECT_EQ (owner.reports[2].colour, 0x03020140u);
    EXPECT_EQ (owner.model, 0x03020140u);
}

TEST (SxColorPicker, AllowingAlphaRebuildsTheSelectorWithItsColourBoundsAndLook)
{
    juce::Component holder;
    SxColorPicker picker ("picker", juce::Colours::white, juce::Colours::white, false, false);
    // An ordinary parent stands in for a call-out here, to see whether a replacement selector
    // takes over the place of the old one.
    holder.addAndMakeVisible (picker.getSelector());
    picker.getSelector()->setBounds (0, 0, 300, 300);
    picker.setColorValue (0x30201040u);

    picker.setAllowAlpha (true);
    // Fetched again after the rebuild. Parent, bounds and look must all have been carried over to
    // the new object.
    auto* selector = picker.getSelector();
    EXPECT_EQ (selector->getParentComponent(), &holder);
    EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
    EXPECT_EQ (&selector->getLookAndFeel(), (juce::LookAndFeel*) getSharedSliderLookAndFeel());
    EXPECT_TRUE (selector->getComponentSliders()[3]->isVisible());

    // Set a second time because the first call went to a selector without alpha, where 0x40 could
    // not be kept.
    picker.setColorValue (0x30201040u);
    EXPECT_EQ (picker.getColorValue(), 0x30201040u) << "alpha 0x40 survives the selector";

    picker.setAllowAlpha (false);
    EXPECT_FALSE (picker.getSelector()->getComponentSliders()[3]->isVisible());
    EXPECT_EQ (picker.getColorValue() & 0xffu, 0xffu);
    holder.removeAllChildren();
}

// Samples the middle of the swatch and its frame for each state. The two middle points agree for a
// plain colour and differ for a checkerboard.
TEST (SxColorPicker, SwatchPixels)
{
    struct Case
    {
        const char* what;
        juce::uint32 packed;
        bool allowAlpha, over, down;
        juce::Colour centre, nextToCentre;
    };

    // The expected colours are computed by laying a translucent tone over the swatch: dark grey
    // for pressed, white for hovered. At alpha 89, a red of 135 becomes about 106 when pressed and
    // about 177 when hovered.
    const auto pressed = [] (juce::Colour under) {
        return under.overlaidWith (
            juce::Colour ((juce::uint8) 51, (juce::uint8) 51, (juce::uint8) 51, (juce::uint8) 89));
    };
    const auto hover = [] (juce::Colour under)
    { return under.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 89)); };
    const juce::Colour blue (135, 206, 250);

    // Centre (10, 10) and (12, 10) lie in different 2-pixel squares of the same checkerboard row.
    const Case cases[] = {
        { "opaque", 0xface87ffu, false, false, false, blue, blue },
        { "alpha 0 without alpha is opaque", 0xface8700u, false, false, false, blue, blue },
        { "alpha 0 with alpha is a checkerboard", 0xface8700u, true, false, false, juce::Colours::white,
          juce::Colours::black },
        { "pressed", 0xface87ffu, false, true, true, pressed (blue), pressed (blue) },
        { "hover", 0xface87ffu, false, true, false, hover (blue), hover (blue) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxColorPicker picker ("swatch", juce::Colours::white, juce::Colours::white, false, false);
        picker.setSize (23, 23);
        // The flag comes before the colour, so the colour goes to the selector that stays in use.
        picker.setAllowAlpha (c.allowAlpha);
        picker.setColorValue (c.packed);

        const auto image = paintSwatch (picker, c.over, c.down);
        EXPECT_TRUE (colourNear (image.getPixelAt (10, 10), c.centre));
        EXPECT_TRUE (colourNear (image.getPixelAt (12, 10), c.nextToCentre));
        EXPECT_EQ (image.getPixelAt (0, 10), juce::Colours::white) << "outer frame";
        // The frame is two lines of one pixel, the given colour outside and black inside. On a
        // 23-pixel swatch the same pair appears at 22 and 21 on the far side.
        EXPECT_EQ (image.getPixelAt (1, 10), juce::Colours::black) << "inner frame";
        EXPECT_EQ (image.getPixelAt (22, 22), juce::Colours::white);
        EXPECT_EQ (image.getPixelAt (21, 21), juce::Colours::black);
    }

    // With a black frame colour the second line is left out, so the colour starts one pixel from
    // the edge.
    SxColorPicker blackFramed ("swatch", juce::Colours::white, juce::Colours::black, false, false);
    blackFramed.setSize (23, 23);
    blackFramed.setColorValue (0xface87ffu);
    const auto image = paintSwatch (blackFramed, false, false);
    EXPECT_EQ (image.getPixelAt (0, 10), juce::Colours::black);
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 10), blue)) << "one black line only";
}

TEST (SxColorPicker, EscapeWithoutModifiersIsUsed)
{
    SxColorPicker picker ("picker", juce::Colours::white, juce::Colours::white, false, false);
    EXPECT_TRUE (picker.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    EXPECT_FALSE (
        picker.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), nullptr));
    EXPECT_FALSE (picker.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), nullptr));
}

//==============================================================================
TEST (SxColorPicker, EyedropperTakesDisplayedPixelsAndClosesBesideThePicture)
{
    // Declared first, so the host is still there when the picker is destroyed.
    tessaly::test::RecordingHost host;
    auto& canvas = *host.getCanvasComponent();
    RecordingPickerOwner owner;
    std::unique_ptr<SxColorPicker> picker (makeListeningPicker());
    host.getMainComponent()->addAndMakeVisible (*picker);
    picker->setBounds (800, 100, 23, 23);
    picker->boundColour = &owner.model;
    picker->callback = &owner;
    // Opens the call-out as a click on the swatch would. The pointer to it also serves below as
    // the sign of whether the eyedropper is still active.
    picker->buttonClicked (picker.get());
    ASSERT_NE (picker->callOut, nullptr);

    // Image pixel (30, 40) is shown at pan + zoom * point.
    const auto viewOf = [&] (float x, float y) { return host.canvasPan + juce::Point<float> (x, y) * host.canvasZoom; };

    picker->documentMouseUp (canvasRelease (canvas, viewOf (30.0f, 40.0f)));
    tessaly::test::pumpUntil ([&] { return ! owner.reports.empty(); }, 2000);
    ASSERT_EQ (owner.reports.size(), 1u);
    // The release was given in view coordinates, so a match with the pixel at (30, 40) shows that
    // pan and zoom were undone correctly.
    EXPECT_EQ (owner.reports[0].colour, sx::packColour (host.canvasImage.getPixelAt (30, 40)));
    EXPECT_NE (picker->callOut, nullptr) << "a pick leaves the call-out open";

    host.canvasImage.setPixelAt (5, 5, juce::Colours::transparentBlack);
    picker->documentMouseUp (canvasRelease (canvas, viewOf (5.0f, 5.0f)));
    // A fixed wait, since there is no event to wait for when nothing should happen.
    tessaly::test::pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (owner.reports.size(), 1u) << "an alpha-0 pixel changes nothing";
    EXPECT_NE (picker->callOut, nullptr);

    struct Beside
    {
        const char* what;
        juce::Point<float> imagePoint;
    };

    // -0.5 is a deliberate choice: cut to a whole number it would become column 0 and count as
    // inside. At the far sides, 200 and 150 are the coordinates that must already count as
    // outside.
    const Beside beside[] = { { "left", { -0.5f, 10.0f } },
                              { "above", { 10.0f, -1.0f } },
                              { "right", { 200.0f, 10.0f } },
                              { "below", { 10.0f, 150.0f } } };
    // A running total, because the host's call list is not cleared between the closes.
    int closes = 0;

    for (const auto& b : beside)
    {
        SCOPED_TRACE (b.what);
        picker->documentMouseUp (canvasRelease (canvas, viewOf (b.imagePoint.x, b.imagePoint.y)));
        EXPECT_EQ (picker->callOut, nullptr);
        EXPECT_EQ (host.countCalls ("endModalPanel"), ++closes);
        // Opened again for the next point, which also leaves a call-out open for the check after
        // the loop.
        picker->buttonClicked (picker.get());
        ASSERT_NE (picker->callOut, nullptr);
    }

    // The same point gave a colour earlier. Without a rendered picture it now counts as beside the
    // picture and closes the call-out, with no further report.
    host.hasRendered = false;
    picker->documentMouseUp (canvasRelease (canvas, viewOf (30.0f, 40.0f)));
    EXPECT_EQ (picker->callOut, nullptr) << "no rendered picture";
    EXPECT_EQ (host.countCalls ("endModalPanel"), ++closes);
    EXPECT_EQ (owner.reports.size(), 1u);
}

TEST (SxColorPicker, OpeningShowsTheSelectorInACallOutAtTheSwatch)
{
    tessaly::test::RecordingHost host;
    SxColorPicker picker ("picker", juce::Colours::white, juce::Colours::white, false, false);
    host.getMainComponent()->addAndMakeVisible (picker);
    picker.setBounds (800, 100, 23, 23);

    picker.buttonClicked (&picker);
    auto* callOut = picker.callOut;
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (callOut->getParentComponent(), host.getMainWindow());
    EXPECT_EQ (picker.getSelector()->getParentComponent(), callOut);
    // Only the size is compared; where the call-out puts the selector is its own affair.
    EXPECT_EQ (picker.getSelector()->getBounds().withPosition (0, 0), juce::Rectangle<int> (0, 0, 300, 300));
    EXPECT_TRUE (callOut->eyedropperActive);
    EXPECT_FLOAT_EQ (callOut->backgroundOpacity, 1.0f);
    EXPECT_EQ (callOut->closeCallback, &picker);
    EXPECT_EQ (host.getCanvasMouseIntercept(), &picker);
    EXPECT_TRUE (callOut->isCurrentlyModal());
    EXPECT_TRUE (host.calls.contains ("beginModalPanel(unnamed, 0)")) << host.calls.joinIntoString ("; ");
    // While the call-out is modal, canvas events must still get through for the eyedropper, but
    // those for the effect controls stay blocked.
    EXPECT_TRUE (callOut->canModalEventBeSentToComponent (host.getCanvasComponent()));
    EXPECT_FALSE (callOut->canModalEventBeSentToComponent (host.getEffectControlComponent()));

    picker.buttonClicked (&picker);
    EXPECT_EQ (picker.callOut, callOut) << "a second click while open opens nothing more";

    // The alpha control needs a new selector: the open call-out goes first.
    picker.setAllowAlpha (true);
    // Closing here is complete: the call-out is gone, the canvas hook is released and no modal
    // state is left behind.
    EXPECT_EQ (picker.callOut, nullptr);
    EXPECT_EQ (host.getCanvasMouseIntercept(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST (SxColorPicker, ClosingClearsTheInterceptAndDeletesTheCallOut)
{
    tessaly::test::RecordingHost host;
    RecordingPickerOwner owner;
    SxColorPicker picker ("picker", juce::Colours::white, juce::Colours::white, false, false);
    host.getMainComponent()->addAndMakeVisible (picker);
    picker.setBounds (800, 100, 23, 23);
    picker.callback = &owner;

    picker.buttonClicked (&picker);
    // Becomes null when the component is deleted, so it distinguishes real destruction from the
    // picker merely forgetting its pointer.
    juce::Component::SafePointer<juce::Component> callOut (picker.callOut);
    ASSERT_NE (callOut, nullptr);

    juce::Component stranger;
    // The callback receives whichever component reports, so the picker has to compare the sender
    // with its own call-out before it closes.
    picker.controlChanged (&stranger);
    EXPECT_NE (callOut, nullptr) << "only the own call-out closes the picker";

    // Everything below holds without pumping the loop: the call-out is deleted inside this call,
    // in the middle of its own notification.
    picker.callOut->modalClickOutside();
    EXPECT_EQ (callOut, nullptr);
    EXPECT_EQ (picker.callOut, nullptr);
    EXPECT_EQ (host.getCanvasMouseIntercept(), nullptr);
    EXPECT_EQ (picker.getSelector()->getParentComponent(), nullptr) << "the selector stays for the next opening";
    EXPECT_TRUE (owner.reports.empty()) << "reportOnClose starts false";
    EXPECT_EQ (host.countCalls ("endModalPanel"), 1);
}

//==============================================================================
TEST (SxLabelColorPicker, ReportsOnlyRealChangesAfterWritingTheModel)
{
    RecordingRowOwner owner;
    owner.model = 0xface87ffu;
    SxLabelColorPicker row ("fade", "Fade Color", &owner.model, false, false);
    row.changeCallback = &owner;

    EXPECT_EQ (row.picker->getName(), "fadeColor");
    EXPECT_EQ (row.captionLabel->getName(), "SxLabelColorPickerLabel");
    // The row is its picker's callback, so the direct colorChanged calls below take the route of a
    // real report.
    EXPECT_EQ (row.picker->callback, &row);
    EXPECT_EQ (row.picker->getColorValue(), 0xface87ffu);

    row.colorChanged (row.picker, 0xface87ffu);
    EXPECT_TRUE (owner.senders.empty()) << "same colour: nobody told";

    // Differs from the stored colour by one step of red, the smallest change that still has to be
    // reported.
    row.colorChanged (row.picker, 0xface86ffu);
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], &row);
    EXPECT_EQ (owner.modelAtReport[0], 0xface86ffu);
    EXPECT_EQ (row.picker->getColorValue(), 0xface86ffu);

    juce::Component parent;
    parent.setSize (256, 100);
    // The layout follows from the parent's width of 256. The swatch ends one pixel before the
    // right edge, at 232 + 23 = 255, and the caption starts at 256 - 22 - 5 - 190 = 39.
    parent.addAndMakeVisible (row);
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 256, 35));
    EXPECT_EQ (row.picker->getBounds(), juce::Rectangle<int> (256 - 24, 0, 23, 23));
    EXPECT_EQ (row.captionLabel->getBounds(), juce::Rectangle<int> (256 - 22 - 5 - 190, 0, 190, 23));
    parent.removeAllChildren();

    // The large form is 60 high instead of 35 and has a 50-pixel swatch.
    SxLabelColorPicker large ("big", "Big", &owner.model, true, false);
    parent.addAndMakeVisible (large);
    EXPECT_EQ (large.getHeight(), 60);
    EXPECT_EQ (large.picker->getBounds(), juce::Rectangle<int> (256 - 51, 10, 50, 50));
    EXPECT_EQ (large.captionLabel->getBounds(), juce::Rectangle<int> (256 - 210, 25, 150, 23));
    parent.removeAllChildren();
}

TEST (SxColorChipSelectionSlider, AlwaysReportsAfterWritingTheModel)
{
    RecordingRowOwner owner;
    owner.model = 0x102030ffu;
    SxColorChipSelectionSlider row ("light", nullptr, "Light", &owner.model, false, false);
    // The model already holds another colour at this point; the constructor does not read it.
    EXPECT_EQ (row.picker->getColorValue(), 0xface87ffu) << "light sky blue until the first refresh";
    row.changeCallback = &owner;

    // Equal to the model's value and reported all the same, unlike in the label row, which stays
    // silent for an unchanged colour.
    row.colorChanged (row.picker, 0x102030ffu);
    row.colorChanged (row.picker, 0x405060ffu);
    ASSERT_EQ (owner.senders.size(), 2u) << "told also when nothing changed";
    EXPECT_EQ (owner.senders[0], &row);
    EXPECT_EQ (owner.modelAtReport[1], 0x405060ffu);
    EXPECT_EQ (row.picker->getColorValue(), 0x405060ffu);

    float level = 0.25f;
    // The slider takes up the value when the row is refreshed. 0.25 is exact in both float and
    // double, so the comparison below needs no tolerance.
    row.setValuePointer (&level);
    row.updateFromModel();
    EXPECT_DOUBLE_EQ (row.slider->getValue(), 0.25);

    struct Layout
    {
        bool compact;
        juce::Rectangle<int> caption, slider, picker;
    };

    // The compact form moves the slider up and to the right of x 60, so its width falls from 201
    // to 256 - 5 - 55 - 60 = 136. The row height stays 44 in both forms.
    const Layout layouts[] = { { false, { 0, 0, 190, 23 }, { 5, 10, 256 - 5 - 50, 34 }, { 256 - 45, 16, 44, 23 } },
                               { true, { 0, 5, 190, 23 }, { 60, 0, 256 - 5 - 55 - 60, 34 }, { 256 - 45, 6, 44, 23 } } };

    for (const auto& l : layouts)
    {
        SCOPED_TRACE (l.compact);
        juce::Component parent;
        parent.setSize (256, 100);
        SxColorChipSelectionSlider placed ("light", nullptr, "Light", &owner.model, false, l.compact);
        parent.addAndMakeVisible (placed);
        EXPECT_EQ (placed.getHeight(), 44);
        EXPECT_EQ (placed.captionLabel->getBounds(), l.caption);
        EXPECT_EQ (placed.slider->getBounds(), l.slider);
        EXPECT_EQ (placed.picker->getBounds(), l.picker);
        parent.removeAllChildren();
    }
}

// Telling the owner must be the last thing a row does with its own members, because the row may no
// longer exist when the call returns. The model lies outside the row, so its new value can still
// be checked afterwards.
TEST (SxColorPickerRows, AnOwnerMayDeleteTheRowWhileBeingTold)
{
    {
        RecordingRowOwner owner;
        auto* row = new SxLabelColorPicker ("fade", "Fade", &owner.model, false, false);
        // The owner takes the row over. The raw pointer is invalid once the report has been made.
        owner.row.reset (row);
        row->changeCallback = &owner;
        owner.deleteOnReport = true;
        row->colorChanged (row->picker, 0x01020304u);
        EXPECT_EQ (owner.row, nullptr);
        EXPECT_EQ (owner.model, 0x01020304u);
    }
    {
        RecordingRowOwner owner;
        auto* row = new SxColorChipSelectionSlider ("light", nullptr, "Light", &owner.model, false, false);
        owner.row.reset (row);
        row->changeCallback = &owner;
        owner.deleteOnReport = true;

        // Through the picker's own live change, as the user would.
        row->picker->getSelector()->setCurrentColour (juce::Colour (9, 8, 7), juce::sendNotification);
        // Here the deletion happens deeper down, inside the picker's own change handling, so the
        // picker's code must also cope with the row being gone on return.
        tessaly::test::pumpUntil ([&] { return owner.row == nullptr; }, 2000);
        EXPECT_EQ (owner.row, nullptr);
        EXPECT_EQ (owner.model, 0x070809ffu);
    }
}

// Both rows are on the page, yet a lookup finds just the one with a slider. For an unknown name,
// or for a row of the other kind, the result is null.
TEST (SxMainTabComponent, FindRowByNameReturnsOnlySliders)
{
    SxMainTabComponent page (0, false);
    page.setSize (256, 400);
    juce::uint32 colour = 0;
    auto* chip = new SxColorChipSelectionSlider ("light", nullptr, "Light", &colour, false, false);
    auto* swatch = new SxLabelColorPicker ("fade", "Fade", &colour, false, false);
    page.addRow (chip, false);
    page.addRow (swatch, false);

    EXPECT_EQ (page.findRowByName ("light"), chip);
    EXPECT_EQ (page.findRowByName ("fade"), nullptr) << "not a slider";
    EXPECT_EQ (page.findRowByName ("none"), nullptr);
}

TEST (SxColorPicker, SwatchSnapshots)
{
    juce::Component strip;
    // Three swatches of 23 pixels with gaps of 10 and a margin of 10 make 3 x 33 + 10 = 109.
    strip.setSize (3 * 33 + 10, 43);
    juce::OwnedArray<SxColorPicker> swatches;
    const struct
    {
        juce::uint32 packed;
        bool allowAlpha;
    } looks[] = { { 0xface87ffu, false }, { 0xface8700u, true }, { 0xface87ffu, false } };

    for (int i = 0; i < 3; ++i)
    {
        auto* swatch =
            swatches.add (new SxColorPicker ("swatch", juce::Colours::white, juce::Colours::white, false, false));
        swatch->setAllowAlpha (looks[i].allowAlpha);
        swatch->setColorValue (looks[i].packed);
        swatch->setBounds (10 + i * 33, 10, 23, 23);
    }

    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (60, 62, 64));

    for (int i = 0; i < 3; ++i)
    {
        // Restores the origin after each swatch. Without it the offsets would add up and the later
        // swatches would land too far right and down.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (swatches[i]->getPosition());
        swatches[i]->paintButton (g, i == 2, false);
    }

    const auto file = tessaly::test::getSnapshotFolder().getChildFile ("colour-swatches.png");
    // An output stream opened on an existing file appends to it, so an older snapshot has to be
    // removed first.
    file.deleteFile();
    {
        // The inner braces close the stream, so the file is complete before it is checked.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    EXPECT_TRUE (file.existsAsFile());
    // The point is (11, 11) inside the middle swatch. Either square colour is accepted, since both
    // black and white differ from the strip's mid grey.
    EXPECT_EQ (image.getPixelAt (10 + 33 + 11, 21).getBrightness() < 0.1f ||
                   image.getPixelAt (10 + 33 + 11, 21).getBrightness() > 0.9f,
               true)
        << "the middle swatch is the checkerboard";
}

TEST (SxColorPicker, NarrowPanelClosesOnDoneOrEscapeAndReportsOnce)
{
    tessaly::test::RecordingHost host;
    auto* main = host.getMainComponent();
    // Narrow enough for the panel to cover the main component itself instead of opening in a
    // call-out.
    main->setSize (320, 600);

    for (const bool byEscape : { false, true })
    {
        SCOPED_TRACE (byEscape ? "Escape" : "Done");
        RecordingPickerOwner owner;
        SxColorPicker picker ("picker", juce::Colours::white, juce::Colours::white, false, true);
        picker.callback = &owner;
        // The colour is set before opening and not changed afterwards, so the single report at the
        // end comes from closing and not from an edit.
        picker.setColorValue (0x405060ffu);

        picker.buttonClicked (&picker);
        ASSERT_NE (picker.panel, nullptr);
        ASSERT_NE (picker.doneButton, nullptr);
        EXPECT_EQ (picker.panel->getParentComponent(), main);
        EXPECT_EQ (picker.panel->getBounds().getWidth(), 320);
        EXPECT_EQ (picker.panel->getBounds().getHeight(), 600) << "full height at 320 pixels and below";
        EXPECT_EQ (picker.doneButton->getName(), "sxAlertDoneButton");
        EXPECT_EQ (picker.getSelector()->getParentComponent(), picker.panel.get());

        // Must neither open a second panel nor count as closing the first, which would report too
        // early.
        picker.buttonClicked (&picker);
        EXPECT_TRUE (owner.reports.empty()) << "a second click while open does nothing";

        if (byEscape)
            EXPECT_TRUE (picker.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), picker.panel.get()));
        else
            picker.buttonClicked (picker.doneButton);

        EXPECT_EQ (picker.panel, nullptr);
        EXPECT_EQ (picker.doneButton, nullptr);
        // The host is shared by both rounds, so a panel left behind by the first would show up in
        // this count.
        EXPECT_EQ (main->getNumChildComponents(), 2) << "only the canvas and the settings column remain";
        ASSERT_EQ (owner.reports.size(), 1u);
        EXPECT_EQ (owner.reports[0].colour, 0x405060ffu);
        EXPECT_EQ (picker.getSelector()->getParentComponent(), nullptr);
    }
}

// At the host's usual width the panel sits inside a call-out. It keeps a fixed 320 x 405, and the
// Done button exists but is hidden, since closing the call-out takes its place.
TEST (SxColorPicker, WidePanelOpensInACallOutWithoutTheDoneButton)
{
    tessaly::test::RecordingHost host;
    auto* main = host.getMainComponent();
    RecordingPickerOwner owner;
    SxColorPicker picker ("picker", juce::Colours::white, juce::Colours::white, false, true);
    main->addAndMakeVisible (picker);
    picker.setBounds (800, 100, 23, 23);
    picker.callback = &owner;
    picker.setColorValue (0x405060ffu);

    picker.buttonClicked (&picker);
    ASSERT_NE (picker.panel, nullptr);
    ASSERT_NE (picker.callOut, nullptr);
    EXPECT_TRUE (picker.panelInCallOut);
    EXPECT_EQ (picker.panel->getParentComponent(), picker.callOut);
    // The parent is the main component here, whereas the call-out of a picker without a panel is
    // placed in the main window.
    EXPECT_EQ (picker.callOut->getParentComponent(), main);
    EXPECT_EQ (picker.panel->getWidth(), 320);
    EXPECT_EQ (picker.panel->getHeight(), 405);
    EXPECT_FALSE (picker.doneButton->isVisible());
    EXPECT_FALSE (picker.callOut->eyedropperActive);
    EXPECT_EQ (host.getCanvasMouseIntercept(), nullptr) << "no eyedropper in the panel";
    // 15 pixels are left on both sides (15 + 290 + 15 = 320), with 45 above the selector and 40
    // below it.
    EXPECT_EQ (picker.getSelector()->getBounds(), juce::Rectangle<int> (15, 45, 290, 320));

    // The key goes to the call-out, not to the picker, so its close callback has to clean up the
    // panel, the Done button and the selector's parent on this route.
    EXPECT_TRUE (picker.callOut->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (picker.callOut, nullptr);
    EXPECT_EQ (picker.panel, nullptr);
    EXPECT_EQ (picker.getSelector()->getParentComponent(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    ASSERT_EQ (owner.reports.size(), 1u) << "closed from outside, the panel reports once like Done";
    EXPECT_EQ (owner.reports[0].colour, 0x405060ffu);
    main->removeChildComponent (&picker);
}
