// Relative-bounds expressions: the framework's resolution of the texts the program uses, the kept
// text, siblings found by component ID, and expressions that must be refused.

#include "toolkit/SxComponent.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using juce::Rectangle;

namespace
{
// The four parts of an expression are left, top, right and bottom edges, whereas expected holds x,
// y, width and height. So "34, 33, left + 130, top + 130" ends at 164 and 163 and gives a size of
// 130 by 130.
struct BoundsCase
{
    const char* expression;
    int parentWidth, parentHeight;
    Rectangle<int> expected;
};

// Two rows worked out: "parent.height - 33" at height 1000 is a bottom edge of 967, so from top 33
// the height is 934. In the row with 0.65, left is 31 * 0.65 + 6 = 26.15 and top is 14.5 - 13 =
// 1.5, which end up as 26 and 1; the right edge of 190 then leaves a width of 164.
const BoundsCase boundsCases[] = {
    { "0, 0, left + 50, top + 27", 400, 300, { 0, 0, 50, 27 } },
    { "34, 33, left + 130, top + 130", 400, 300, { 34, 33, 130, 130 } },
    { "0, 33, parent.width, parent.height - 33", 256, 1000, { 0, 33, 256, 934 } },
    { "0, 0, parent.width, parent.height", 256, 1000, { 0, 0, 256, 1000 } },
    { "0, 0, 253, parent.height", 400, 300, { 0, 0, 253, 300 } },
    // Centring on its own width needs the framework's repeated passes.
    { "(parent.width / 2) - (width / 2), 5, left+600, top+200", 1000, 700, { 200, 5, 600, 200 } },
    { "parent.height * 0.65 + 6, (parent.height/2-1) - (parent.height - 5)/2 , parent.width, parent.height",
      190,
      31,
      { 26, 1, 164, 30 } },
    // Untidy spacing parses like the tidy forms.
    { "34, 33, left + 130, top +\t34", 400, 300, { 34, 33, 130, 34 } },
    { "(23  - 1), 0, left + 10, top + 10", 400, 300, { 22, 0, 10, 10 } },
    { "0,0,parent.width, 30", 400, 300, { 0, 0, 400, 30 } },
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BoundsCase. Tabs
// are written as \t, because one expression holds a real tab that could not be told from a space
// in the output.
void PrintTo (const BoundsCase& c, std::ostream* out)
{
    *out << '"' << juce::String (c.expression).replace ("\t", "\\t") << '"';
}

class SxRelativeBoundsTable : public testing::TestWithParam<BoundsCase>
{
};

TEST_P (SxRelativeBoundsTable, ResolvesToTheExactRectangle)
{
    const auto& c = GetParam();
    SxComponent parent ("parent");
    // The parent has its size and the child its parent before the expression is set, so names such
    // as parent.width can be resolved straight away.
    parent.setSize (c.parentWidth, c.parentHeight);
    auto* child = new SxComponent ("child");
    parent.addAndMakeVisible (child);

    child->setBounds (juce::String (c.expression));

    EXPECT_EQ (child->getBounds(), c.expected) << c.expression;
    // The text must come back exactly as given, untidy spacing and tabs included.
    EXPECT_EQ (child->getBoundsExpression(), juce::String (c.expression));
}

INSTANTIATE_TEST_SUITE_P (ProgramTexts, SxRelativeBoundsTable, testing::ValuesIn (boundsCases));

TEST (SxRelativeBounds, PlainFrameworkWidgetsAndExpressionsSetBeforeTheParent)
{
    juce::Component parent;
    parent.setSize (256, 1000);
    juce::Label label;

    // Configured first, added later: the positioner places it once it has a parent.
    ASSERT_TRUE (sx::setBounds (label, "0, 33, parent.width, parent.height - 33"));
    parent.addAndMakeVisible (label);
    // The expression was accepted without a parent, and adding the label is what places it: 1000 -
    // 33 - 33 = 934.
    EXPECT_EQ (label.getBounds(), Rectangle<int> (0, 33, 256, 934));

    parent.setSize (300, 500);
    // No new call sets the bounds; the resize alone does it: 500 - 33 - 33 = 434.
    EXPECT_EQ (label.getBounds(), Rectangle<int> (0, 33, 300, 434)) << "follows the parent";
    EXPECT_EQ (sx::getBoundsExpression (label), "0, 33, parent.width, parent.height - 33");
    parent.removeChildComponent (&label);
}

TEST (SxRelativeBounds, FollowsASiblingFoundByComponentId)
{
    SxComponent parent ("parent");
    parent.setSize (800, 100);

    // The name differs from the ID on purpose, so that a lookup by name would find nothing.
    auto* save = new SxComponent ("a name that is not the id");
    save->setComponentID ("savePhotoButton");
    parent.addAndMakeVisible (save);
    save->setBounds (100, 4, 50, 24);

    auto* follower = new SxComponent ("follower");
    parent.addAndMakeVisible (follower);
    follower->setBounds (juce::String ("savePhotoButton.right + 20, 4, left + 30, top + 24"));
    // The sibling's right edge is 100 + 50 = 150, and 150 + 20 = 170.
    EXPECT_EQ (follower->getBounds(), Rectangle<int> (170, 4, 30, 24));

    save->setBounds (200, 4, 80, 24);
    // Moving only the sibling must carry the follower along: 200 + 80 + 20 = 300.
    EXPECT_EQ (follower->getBounds(), Rectangle<int> (300, 4, 30, 24));
}

TEST (SxRelativeBounds, ASiblingAddedLaterPlacesTheComponentWhenItAppears)
{
    SxComponent parent ("parent");
    parent.setSize (800, 100);
    auto* follower = new SxComponent ("follower");
    parent.addAndMakeVisible (follower);
    // The sibling named here does not exist yet, so this call cannot settle the position, but the
    // expression has to be remembered.
    follower->setBounds (juce::String ("savePhotoButton.right + 20, 4, left + 30, top + 24"));

    auto* save = new SxComponent ("save");
    // ID and bounds are set before the sibling is added, which leaves its arrival in the parent as
    // the one event that can place the follower.
    save->setComponentID ("savePhotoButton");
    save->setBounds (100, 4, 50, 24);
    parent.addAndMakeVisible (save);

    EXPECT_EQ (follower->getBounds(), Rectangle<int> (170, 4, 30, 24));
}

TEST (SxRelativeBounds, NumbersAfterAnExpressionKeepTheText)
{
    SxComponent parent ("parent");
    parent.setSize (400, 300);
    auto* child = new SxComponent ("child");
    parent.addAndMakeVisible (child);

    child->setBounds (juce::String ("34, 33, left + 130, top + 130"));
    // Plain numbers move the component but leave the stored expression alone, so from here on the
    // text no longer describes the bounds.
    child->setBounds (1, 2, 3, 4);

    EXPECT_EQ (child->getBounds(), Rectangle<int> (1, 2, 3, 4));
    EXPECT_EQ (child->getBoundsExpression(), "34, 33, left + 130, top + 130");
}

TEST (SxRelativeBounds, UnusableTextsChangeNeitherBoundsNorText)
{
    // In order: no text, too few parts, too many parts, a missing operand, an unclosed bracket,
    // two words with no operator between them, and an empty part.
    const char* bad[] = {
        "", "0, 0, 10", "0, 0, 10, 20, 30", "0, 0, left + , top + 5", "0, (3, 10, 10", "a b, 0, 1, 1", "0,, 10, 10"
    };

    SxComponent parent ("parent");
    parent.setSize (400, 300);
    auto* child = new SxComponent ("child");
    parent.addAndMakeVisible (child);
    // A good expression first, so that each refused text has bounds and a text it could wrongly
    // replace.
    child->setBounds (juce::String ("5, 6, left + 7, top + 8"));

    for (auto* text : bad)
    {
        EXPECT_FALSE (sx::isValidBoundsExpression (text)) << text;
        EXPECT_FALSE (sx::setBounds (*child, text)) << text;
        EXPECT_EQ (child->getBounds(), Rectangle<int> (5, 6, 7, 8)) << text;
        EXPECT_EQ (child->getBoundsExpression(), "5, 6, left + 7, top + 8") << text;
    }
}

TEST (SxRelativeBounds, SiblingsThatWouldPlaceEachOtherInACircleAreRefused)
{
    SxComponent parent ("parent");
    parent.setSize (400, 300);
    auto* a = new SxComponent ("a");
    auto* b = new SxComponent ("b");
    auto* c = new SxComponent ("c");
    a->setComponentID ("a");
    b->setComponentID ("b");
    c->setComponentID ("c");
    parent.addAndMakeVisible (a);
    parent.addAndMakeVisible (b);
    parent.addAndMakeVisible (c);

    c->setBounds (juce::String ("0, 0, left + 10, top + 10"));
    EXPECT_TRUE (sx::setBounds (*a, "b.right + 1, 0, left + 10, top + 10"));
    EXPECT_TRUE (sx::setBounds (*b, "c.right + 1, 0, left + 10, top + 10"));
    // The chain resolves from c: its right edge is 10, so b starts at 11 and ends at 21, and a
    // starts at 22. As a was set before b, it must have followed when b moved.
    EXPECT_EQ (a->getBounds(), Rectangle<int> (22, 0, 10, 10));

    // c by a would close a -> b -> c -> a: the framework's positioners would call each other without end.
    EXPECT_FALSE (sx::setBounds (*c, "a.right + 1, 0, left + 10, top + 10"));
    // A refused expression leaves the earlier one in force, text and bounds alike.
    EXPECT_EQ (c->getBoundsExpression(), "0, 0, left + 10, top + 10");
    EXPECT_EQ (c->getBounds(), Rectangle<int> (0, 0, 10, 10));
    // The shortest circle, a component placed by its own edge under its component ID.
    EXPECT_FALSE (sx::setBounds (*a, "a.right + 1, 0, left + 10, top + 10")) << "itself";
}

TEST (SxRelativeBounds, SnapshotOfAPanelAtTwoParentSizes)
{
    const char* texts[] = { "0, 33, parent.width, parent.height - 33", "0, 0, left + 50, top + 27",
                            "34, 33, left + 130, top + 130", "(parent.width / 2) - (width / 2), 5, left+600, top+200",
                            "parent.height * 0.65 + 6, (parent.height/2-1) - (parent.height - 5)/2 , parent.width, "
                            "parent.height" };
    const juce::Colour colours[] = { juce::Colours::lightblue, juce::Colours::red, juce::Colours::green,
                                     juce::Colours::orange.withAlpha (0.6f), juce::Colours::purple.withAlpha (0.5f) };

    // Each box is a flat colour with a black outline, so overlaps and edges can be seen in the
    // picture.
    struct Box : public SxComponent
    {
        explicit Box (juce::Colour c) : colour (c) {}
        void paint (juce::Graphics& g) override
        {
            g.fillAll (colour);
            g.setColour (juce::Colours::black);
            g.drawRect (getLocalBounds());
        }
        juce::Colour colour;
    };

    struct Panel : public SxComponent
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    };

    Panel panel;
    panel.setSize (1000, 400);

    // Later boxes are added on top of earlier ones, which is why the last two are partly
    // transparent.
    for (int i = 0; i < 5; ++i)
    {
        auto* box = new Box (colours[i]);
        panel.addAndMakeVisible (box);
        box->setBounds (juce::String (texts[i]));
    }

    auto wide = tessaly::test::renderWithSoftwareRenderer (panel);
    // Resizing the panel is all that moves the boxes; no expression is set again. The first
    // picture must therefore be taken before this line.
    panel.setSize (700, 250);
    auto narrow = tessaly::test::renderWithSoftwareRenderer (panel);

    // Holds both pictures one above the other: 400 rows, a gap of 10, then 250 rows, which makes
    // 660.
    juce::Image both (juce::Image::ARGB, 1000, 660, true, juce::SoftwareImageType());
    {
        juce::Graphics g (both);
        g.fillAll (juce::Colours::lightgrey);
        g.drawImageAt (wide, 0, 0);
        g.drawImageAt (narrow, 0, 410);
    }

    // Checked where the table says the boxes are: the second at (34, 33) in both sizes.
    EXPECT_EQ (wide.getPixelAt (40, 40), juce::Colours::green);
    // At width 700 the orange box starts at 350 - 300 = 50 and the purple one near 168, so x = 40
    // still shows plain green. The point is also well inside the green box's outline.
    EXPECT_EQ (narrow.getPixelAt (40, 40), juce::Colours::green);

    auto file = tessaly::test::getSnapshotFolder().getChildFile ("bounds-panel.png");
    juce::FileOutputStream out (file);
    // The stream opens at the end of an existing file, so it is rewound and cut to nothing before
    // the new picture is written.
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (both, out));
}
} // namespace
