// The randomize hint glow on a captioned randomize button: its colour envelope and pulse, its place
// behind the button, and the ways it ends.

#include "DispatchTestSupport.h"

#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;

namespace
{
/** A product that shows the hint, with a captioned randomize button kept beside the layers. */
struct HintController : public DispatchRecorder
{
    bool showsRandomizeHint() override { return true; }
    juce::String getRandomizeButtonText() override { return "Randomize"; }
    bool keepsRandomizeButtonWithLayers() override { return true; }
};

struct HintGlowFixture : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<HintController>();
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        button = dynamic_cast<SxRoundRectangleButton*> (controller->findLayoutWidget ("randomizeButton"));
        ASSERT_NE (button, nullptr);
        ASSERT_NE (button->getCaptionLabel(), nullptr);
        ASSERT_TRUE (button->isVisible());
    }

    void TearDown() override
    {
        controller.reset();
        ControllerTest::TearDown();
    }

    juce::Colour caption() const { return button->getCaptionLabel()->findColour (juce::Label::textColourId); }

    /** Steps the glow to the frame, as its timer would. */
    static void stepTo (SxGlobalRandomizeHintGlow& glow, int frame)
    {
        while (glow.getFrame() < frame)
            glow.timerCallback();
    }

    static juce::Colour fromPacked (juce::uint32 v)
    {
        return juce::Colour ((juce::uint8) (v >> 8), (juce::uint8) (v >> 16), (juce::uint8) (v >> 24), (juce::uint8) v);
    }

    std::unique_ptr<HintController> controller;
    SxRoundRectangleButton* button = nullptr;
};

using DispatchHintGlow = HintGlowFixture;

const juce::Colour plain (250, 250, 250);

/** Frames and how far the colours have moved toward the pulse colour there: the 50-frame triangle
    (0 at multiples of 50, 1 at 25 past) times the envelope (c / 20 up to 19, 1 to 200, (240 - c) / 40 after). */
const std::vector<std::pair<int, float>> frameAmounts {
    { 0, 0.0f },  { 10, 0.4f * 0.5f }, { 19, 0.76f * 0.95f },   { 20, 0.8f },         { 25, 1.0f },
    { 50, 0.0f }, { 200, 0.0f },       { 201, 0.04f * 0.975f }, { 220, 0.8f * 0.5f }, { 239, 0.44f * 0.025f },
};
} // namespace

TEST_F (DispatchHintGlow, CaptionFollowsTheEnvelopeAndThePulse)
{
    auto& c = *controller;
    c.showRandomizeHintGlow();
    auto* glow = c.getRandomizeHintGlow (0);
    ASSERT_NE (glow, nullptr);
    EXPECT_EQ (glow->getName(), "globalRandomizeHintGlow");
    EXPECT_TRUE (glow->isVisible());
    EXPECT_TRUE (glow->isTimerRunning());
    EXPECT_EQ (glow->getTimerInterval(), 50);
    EXPECT_EQ (glow->getTarget(), button);

    // Grown by 12 on every side and directly behind the button.
    EXPECT_EQ (glow->getBounds(), button->getBounds().expanded (12));
    EXPECT_EQ (c.getIndexOfChildComponent (glow), c.getIndexOfChildComponent (button) - 1);

    for (const auto& [frame, amount] : frameAmounts)
    {
        SCOPED_TRACE (frame);
        stepTo (*glow, frame);
        EXPECT_EQ (caption(), plain.interpolatedWith (juce::Colour (255, 20, 20), amount));
        if (frame == 25)
            writeSnapshot (c, "glow-frame-25.png", "app");
    }

    // After 240 frames the caption is plain again and the glow hidden.
    stepTo (*glow, 240);
    EXPECT_EQ (caption(), plain);
    EXPECT_FALSE (glow->isVisible());
    EXPECT_FALSE (glow->isTimerRunning());
    EXPECT_EQ (glow->getTarget(), nullptr);
}

TEST_F (DispatchHintGlow, AFillColourPropertyMovesFillAndOutline)
{
    auto& c = *controller;
    const juce::Colour fill (0xff2060a0);
    button->getProperties().set ("randomizeHintFillColour", (int) fill.getARGB());
    const auto savedFill = button->normalFillColour;
    const auto savedOutline = button->normalOutlineColour;

    c.showRandomizeHintGlow();
    auto* glow = c.getRandomizeHintGlow (0);
    ASSERT_NE (glow, nullptr);

    for (const auto& [frame, amount] : frameAmounts)
    {
        SCOPED_TRACE (frame);
        stepTo (*glow, frame);
        EXPECT_EQ (fromPacked (button->normalFillColour), fromPacked (savedFill).interpolatedWith (fill, amount));
        EXPECT_EQ (fromPacked (button->normalOutlineColour), fromPacked (savedOutline).interpolatedWith (fill, amount));
        EXPECT_EQ (caption(), plain.interpolatedWith (juce::Colours::black, amount));
    }

    stepTo (*glow, 240);
    EXPECT_EQ (button->normalFillColour, savedFill);
    EXPECT_EQ (button->normalOutlineColour, savedOutline);
    EXPECT_EQ (caption(), plain);
}

TEST_F (DispatchHintGlow, ARandomizeClickRestoresAtOnce)
{
    auto& c = *controller;
    c.showRandomizeHintGlow();
    auto* glow = c.getRandomizeHintGlow (0);
    ASSERT_NE (glow, nullptr);
    stepTo (*glow, 25);
    ASSERT_NE (caption(), plain);

    c.startTimer (8400, 60000);
    c.controlChanged (button);
    EXPECT_EQ (c.calls, juce::StringArray ({ "hideRandomizeHintGlows", "randomizePreset" }));
    EXPECT_EQ (caption(), plain);
    EXPECT_FALSE (glow->isVisible());
    EXPECT_FALSE (glow->isTimerRunning());
    EXPECT_FALSE (c.isTimerRunning (8400));

    // Starting again restarts from frame 0.
    c.showRandomizeHintGlow();
    EXPECT_EQ (glow->getFrame(), 0);
    EXPECT_TRUE (glow->isVisible());
}

TEST_F (DispatchHintGlow, HidingTheButtonAndResizingHidesTheGlows)
{
    auto& c = *controller;
    c.showRandomizeHintGlow();
    auto* glow = c.getRandomizeHintGlow (0);
    ASSERT_NE (glow, nullptr);
    stepTo (*glow, 25);

    // A resize while the button shows moves the glow with it.
    c.setSize (1400, 800);
    pumpFor (20);
    EXPECT_EQ (glow->getBounds(), button->getBounds().expanded (12));
    EXPECT_TRUE (glow->isVisible());

    button->setVisible (false);
    c.setSize (1300, 800);
    pumpFor (20);
    EXPECT_FALSE (glow->isVisible());
    EXPECT_EQ (caption(), plain);

    // Nothing shows while the button is hidden.
    c.showRandomizeHintGlow();
    EXPECT_FALSE (glow->isVisible());
}

TEST_F (DispatchHintGlow, ThisProductFiresTimer8400AndShowsNothing)
{
    // The product's own controller: its randomize button is an image button, hidden beside the layers.
    TessalyAppComponent product;
    product.initialise();
    product.createUserInterface();
    product.setSize (1280, 800);
    const auto file = writeCoordinatePhoto (home.getChildFile ("photo.png"), 120, 90);
    ASSERT_TRUE (product.openImage (file, false));
    EXPECT_TRUE (product.isTimerRunning (8400));
    EXPECT_EQ (product.getTimerInterval (8400), 1500);

    product.timerCallback (8400);
    EXPECT_FALSE (product.isTimerRunning (8400));
    EXPECT_EQ (product.getRandomizeHintGlow (0), nullptr);

    for (auto* child : product.getChildren())
        EXPECT_NE (child->getName(), "globalRandomizeHintGlow");

    pumpUntil ([&] { return ! product.isRendering() && ! product.getLayerManager()->isRendering(); }, 120000);
    pumpFor (50);
}
