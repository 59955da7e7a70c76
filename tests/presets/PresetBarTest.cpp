// The segment strip on its own (widths, captions, selection, clicks) and a bar that was never built:
// every operation must find its missing pieces and do nothing.

#include "presets/PresetManager.h"
#include "presets/PresetSegmentController.h"

#include "harness/TestHarness.h"
#include "presets/PresetImageList.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
namespace
{
    // Gives an image of one flat colour, 56 pixels high, so that sampling a single pixel is enough
    // to tell which of a segment's images is on show.
    juce::Image solid (int width, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, width, 56, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    struct Chosen : public PresetSegmentControllerCallback
    {
        std::vector<int> indices;
        void presetSegmentChosen (int index, PresetSegmentController*, juce::Component*) override
        {
            // Keeps the indices in the order they arrive, so a test can detect a missing call, an
            // extra one or a wrong order with one comparison.
            indices.push_back (index);
        }
    };

    struct Strip
    {
        // The size, the fit rule and the callback are in place before the first segment is added,
        // and build() runs last, when the list is complete. The three images of a segment have
        // different colours, which lets the selection test tell normal from down.
        explicit Strip (std::initializer_list<const char*> names, bool fit = false, int imageWidth = 120)
        {
            strip.setSize (600, 28);
            strip.fitToText = fit;
            strip.callback = &chosen;
            for (auto* name : names)
                strip.addSegment (normal (imageWidth), solid (imageWidth, juce::Colours::grey),
                                  solid (imageWidth, juce::Colours::white), name);
            strip.build();
        }

        static juce::Image normal (int width) { return solid (width, juce::Colours::darkgrey); }

        // Looks the label up by component ID among the button's direct children. A bad index and a
        // missing label both come back as null, so callers that use the result assert on it first.
        juce::Label* caption (int index)
        {
            auto* button = strip.getSegmentButton (index);
            return button != nullptr
                       ? dynamic_cast<juce::Label*> (button->findChildWithID (PresetSegmentController::captionName))
                       : nullptr;
        }

        // Declared before the strip because members are destroyed in reverse order: the strip,
        // which holds a pointer to this callback, goes first.
        Chosen chosen;
        PresetSegmentController strip { false };
    };
} // namespace

TEST (PresetSegmentStrip, WidthsFollowTheFirstImageOrTheCaption)
{
    Strip plain ({ "One", "Two", "Three" });
    // Half the image's width: the 120-pixel images give segments of 60.
    EXPECT_EQ (plain.strip.getDefaultSegmentWidth(), 60);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (plain.strip.getSegmentWidth (i), 60);
    EXPECT_EQ (plain.strip.getSegmentWidth (7), 60) << "outside the list: the default";
    EXPECT_EQ (plain.strip.getWidthOfFirstSegments (0), 0);
    EXPECT_EQ (plain.strip.getWidthOfFirstSegments (-2), 0);
    EXPECT_EQ (plain.strip.getWidthOfFirstSegments (2), 120);
    // Three real segments and two missing ones: 3 * 60 + 2 * 60 = 300. Zero and negative counts
    // give 0 instead.
    EXPECT_EQ (plain.strip.getWidthOfFirstSegments (5), 300) << "missing widths count as the default";
    EXPECT_EQ (plain.strip.getTotalWidth(), 180);
    EXPECT_EQ (plain.strip.getMaxSegmentWidth(), 60);
    // The third button starts where the first two end, at 2 * 60 = 120, and takes the strip's
    // height of 28.
    EXPECT_EQ (plain.strip.getSegmentButton (2)->getBounds(), juce::Rectangle<int> (120, 0, 60, 28));
    EXPECT_EQ (sx::getBoundsExpression (*plain.strip.getBackground()), "0, 0, left + 180, top + parent.height");

    Strip fitted ({ "A", "A much longer caption" }, true);
    // Must match the font the strip measures its captions with, or the widths computed below drift
    // away from the real ones.
    const juce::Font font (14.0f, juce::Font::plain);
    // A fitted segment is its caption plus 32 pixels, but never narrower than the 60 its image
    // gives. The short caption may fall under that floor, so it needs jmax; the long one is
    // expected to exceed it by itself.
    EXPECT_EQ (fitted.strip.getSegmentWidth (0), juce::jmax (60, font.getStringWidth ("A") + 32));
    EXPECT_EQ (fitted.strip.getSegmentWidth (1), font.getStringWidth ("A much longer caption") + 32);
    EXPECT_EQ (fitted.strip.getMaxSegmentWidth(), fitted.strip.getSegmentWidth (1));
    EXPECT_EQ (fitted.strip.getTotalWidth(), fitted.strip.getSegmentWidth (0) + fitted.strip.getSegmentWidth (1));
}

TEST (PresetSegmentStrip, CentredStripAndCaptions)
{
    PresetSegmentController strip (true);
    strip.setSize (600, 28);
    // Only the first image has a size here. The other two are null images, and the segment must
    // still come out 60 wide.
    strip.addSegment (Strip::normal (120), {}, {}, "Only");
    strip.build();
    // In the 600-pixel strip this expression puts the background at (600 - 60) / 2 = 270. It is
    // kept as an expression, so the centring follows later resizes.
    EXPECT_EQ (sx::getBoundsExpression (*strip.getBackground()),
               "(parent.width - 60) / 2, 0, left + 60, top + parent.height");

    // Captions are at least 190 wide and centred on their segment, overhanging both sides alike.
    Strip wide ({ "Narrow", "Wide" }, false, 500);
    Strip narrow ({ "Narrow", "Wide" });
    for (auto* s : { &wide, &narrow })
        for (int i = 0; i < 2; ++i)
        {
            auto* label = s->caption (i);
            ASSERT_NE (label, nullptr);
            const auto button = s->strip.getSegmentButton (i)->getLocalBounds();
            // Images of 500 pixels give 250-pixel buttons whose captions are 250 wide; 60-pixel
            // buttons get the minimum of 190. Such a caption reaches from -65 to 125 in its
            // button, around the shared centre at 30.
            EXPECT_EQ (label->getWidth(), juce::jmax (190, button.getWidth() < 191 ? 190 : button.getWidth()));
            EXPECT_EQ (label->getHeight(), 23);
            EXPECT_EQ (label->getBounds().getCentre(), button.getCentre());
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
            // Both flags start as true, so the check below can only pass if the label really
            // reports false.
            bool self = true, children = true;
            label->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self) << "captions let clicks through";
        }
}

TEST (PresetSegmentStrip, SelectionSwapsImagesAndStopsListening)
{
    Strip s ({ "One", "Two", "Three" });
    auto* first = s.strip.getSegmentButton (0);
    auto* second = s.strip.getSegmentButton (1);
    // Building the strip already selects the first segment; no call to setSelectedSegment is
    // needed.
    EXPECT_EQ (s.strip.getSelectedButton(), first);
    EXPECT_EQ (first->getNormalImage().getPixelAt (1, 1), juce::Colours::white) << "the down image shows";
    EXPECT_EQ (s.caption (0)->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (s.caption (1)->findColour (juce::Label::textColourId), juce::Colours::black);

    // A click through the button's own listeners (they run on the message loop).
    const auto click = [] (juce::Button* button)
    {
        button->triggerClick();
        pumpFor (20);
    };
    click (first);
    click (second);
    EXPECT_EQ (s.chosen.indices, std::vector<int> { 1 }) << "the selected segment does not answer";
    EXPECT_EQ (s.strip.getSelectedButton(), second);
    EXPECT_EQ (first->getNormalImage().getPixelAt (1, 1), juce::Colours::darkgrey) << "its images come back";
    EXPECT_EQ (s.caption (0)->findColour (juce::Label::textColourId), juce::Colours::black);

    // An index past the end clears the selection. The first button then listens again, which is
    // why the next click on it is delivered as 0.
    s.strip.setSelectedSegment (9);
    EXPECT_EQ (s.strip.getSelectedButton(), nullptr);
    click (first);
    EXPECT_EQ (s.chosen.indices, (std::vector<int> { 1, 0 }));

    s.strip.setEnabled (false);
    // A disabled strip drops the click entirely: the callback stays silent and the selection
    // remains on the first segment.
    click (second);
    EXPECT_EQ (s.chosen.indices, (std::vector<int> { 1, 0 }));
    EXPECT_EQ (s.strip.getSelectedButton(), first);
}

TEST (PresetSegmentStrip, EmptyStripSelectsNothing)
{
    PresetSegmentController strip (false);
    strip.build();
    EXPECT_EQ (strip.getSelectedButton(), nullptr);
    EXPECT_EQ (strip.getTotalWidth(), 0);
    EXPECT_EQ (strip.getMaxSegmentWidth(), 0);
}

TEST (PresetBarUnbuilt, EveryOperationWithoutItsPiecesDoesNothing)
{
    // There is no controller and buildPanel() is not called, so the calls below run without the
    // child components they normally work on. Reaching the end without a crash is most of what is
    // tested.
    PresetManager bar (nullptr);
    EXPECT_FALSE (bar.isBuilt());
    EXPECT_EQ (bar.getPanelComponent(), &bar);

    bar.showCategory (0);
    bar.rebuildStyleSegments();
    bar.setPresetPreview ("/x.pre", nullptr);
    bar.clearRenderedPreviews();
    bar.presetChosen ("/x.pre");
    bar.loadPreset ("/x.pre");
    bar.presetDeleted ("/x.pre");
    bar.presetSegmentChosen (0, nullptr, nullptr);
    bar.scrollerVisibleAreaChanged (nullptr);
    bar.setCategoryTitle ("Name");
    bar.sendExpandTabToBack();
    bar.setEnabled (false);
    bar.setEnabled (true);
    bar.resized();
    bar.layoutTabBar();
    bar.bringExpandTabToFront();
    bar.collapseForOverlay (nullptr);
    bar.setShowMorePresets (true, true);
    // A stray button that carries the names of the bar's own buttons is passed in, so that a
    // handler going by name is led to pieces that do not exist. The null button covers the
    // remaining case.
    juce::TextButton other ("leftArrowButton");
    bar.buttonClicked (&other);
    other.setName ("removePresetButton");
    bar.buttonClicked (&other);
    bar.buttonClicked (nullptr);
    // The callbacks are invoked directly, without a timer having been started. The list includes
    // an ID, 999, that no other test uses.
    for (int id : { 200, 201, 350, 351, 360, 999 })
        bar.timerCallback (id);
    EXPECT_TRUE (bar.getStyleNames().isEmpty());
    // Only the end of each path is compared, since the part before it depends on the machine.
    EXPECT_TRUE (bar.getEffectPresetsFolder().endsWith ("/EffectPresets/"));
    EXPECT_TRUE (bar.getLayerPresetsFolder().endsWith ("/Layer_Presets/"));
    EXPECT_EQ (bar.getPresetFolder(), bar.getEffectPresetsFolder());
    EXPECT_FALSE (bar.showsCategoryStrip());
}

namespace
{
    /** Two categories (so the category strip builds too) and three styles, without a controller. */
    struct TwoCategories : public PresetManagerCallback
    {
        std::vector<juce::String> getCategoryNames() override { return { "First", "Second" }; }
    };

    /** A bar whose artwork of the roles starting with a prefix does not decode. */
    struct ArtlessBar : public PresetManager
    {
        explicit ArtlessBar (juce::String prefix) : PresetManager (nullptr), missing (std::move (prefix)) {}

        // Without a controller the base class returns no styles, as the unbuilt test shows, so the
        // names are supplied here to give the style strip its three segments.
        juce::StringArray getStyleNames() override { return { "One", "Two", "Three" }; }
        juce::Image getArtwork (const juce::String& role) override
        {
            // Matches by prefix: "presetbar." blanks the whole group at once, while a full role
            // name blanks that role and any longer one beginning with it. Other roles still get
            // their real artwork.
            return role.startsWith (missing) ? juce::Image() : PresetManager::getArtwork (role);
        }

        juce::String missing;
    };
} // namespace

TEST (PresetBarArtwork, MissingRolesLeaveEmptyButtonsAndTheBarStillPaints)
{
    TwoCategories categories;
    juce::StringArray prefixes { "presetbar." };
    for (const auto& role : SxUiImages::getRoles())
        if (role.startsWith ("presetbar."))
            prefixes.add (role);
    // Guards the loop below: with no roles found it would run for the group prefix alone and still
    // pass.
    ASSERT_GT (prefixes.size(), 20) << "the bar's roles are embedded";

    for (const auto& prefix : prefixes)
    {
        ArtlessBar bar (prefix);
        // The callback has to be set before buildPanel(), because the build takes the category
        // names from it to decide whether the category strip is needed.
        bar.callback = &categories;
        bar.setBounds (0, 0, 900, 185);
        bar.buildPanel();
        ASSERT_TRUE (bar.isBuilt()) << prefix;
        EXPECT_TRUE (bar.showsCategoryStrip());
        ASSERT_NE (bar.getStyleSegments(), nullptr) << prefix;
        EXPECT_EQ (bar.getStyleSegments()->getSegmentCount(), 3) << prefix;
        ASSERT_NE (bar.getCategorySegments(), nullptr) << prefix;
        EXPECT_EQ (bar.getCategorySegments()->getSegmentCount(), 2) << prefix;
        for (auto* name : { "addPresetButton", "removePresetButton", "leftArrowButton", "rightArrowButton" })
        {
            // A depth-first search. It is held in a std::function because a lambda stored with
            // auto cannot call itself by name.
            std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Component*
            {
                if (c.getName() == name)
                    return &c;
                for (auto* child : c.getChildren())
                    if (auto* hit = find (*child))
                        return hit;
                return nullptr;
            };
            EXPECT_NE (find (bar), nullptr) << name << " without " << prefix;
        }

        // Every piece still lays out and paints; the list keeps its place under the strip.
        bar.setSize (700, 185);
        // Bounds are relative to the list's parent, so y is 28, the height of the style strip,
        // even though a category strip lies above.
        EXPECT_EQ (bar.getPresetList()->getBounds(), juce::Rectangle<int> (0, 28, 700, 128)) << prefix;
        const auto picture = bar.createComponentSnapshot (bar.getLocalBounds(), false);
        EXPECT_EQ (picture.getWidth(), 700);
        EXPECT_EQ (picture.getPixelAt (350, 100).getAlpha(), 255) << "the background still fills " << prefix;
        bar.presetSegmentChosen (1, bar.getStyleSegments(), bar.getStyleSegments()->getSegmentButton (1));
        // The choice just made can still be waiting on this timer, so it is stopped before the bar
        // goes out of scope at the end of the round.
        bar.stopTimer (PresetManager::pendingStyleTimer);
    }
}
} // namespace tessaly::test
