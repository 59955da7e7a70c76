// The component bases: refresh from the model, ownership of children, the framework's virtual setters
// and the lookup of the component under a point.

#include "toolkit/SxComponent.h"
#include "toolkit_support/HostContractTests.h"
#include "toolkit_support/RecordingHost.h"

#include <gtest/gtest.h>

#include <map>

using juce::Component;

namespace
{
//==============================================================================
struct Counting : public SxComponent
{
    // Holds the log by reference, so a test declares the vector before the panel that owns these
    // components, and the vector is destroyed last.
    Counting (const juce::String& name, std::vector<juce::String>& log) : SxComponent (name), order (log) {}
    void updateFromModel() override { order.push_back (getName()); }
    std::vector<juce::String>& order;
};

struct Recorder : public SxUIComponentCallback
{
    void controlChanged (Component*) override { ++changes; }
    int changes = 0;
};

// Children are added as first, label, second, which makes second the topmost. The label has no
// model refresh and is passed over, and grandChild stays out of the log because its parent's
// override does not descend.
TEST (SxUIComponentUpdate, RefreshesDirectBoundChildrenTopmostFirst)
{
    std::vector<juce::String> order;
    SxUIComponent panel ("panel");
    Recorder owner;
    panel.ownerCallback = &owner;

    auto* first = new Counting ("first", order);
    auto* label = new juce::Label ("label", "text");
    auto* second = new Counting ("second", order);
    auto* grandChild = new Counting ("grandChild", order);
    panel.addAndMakeVisible (first);
    panel.addAndMakeVisible (label);
    panel.addAndMakeVisible (second);
    first->addAndMakeVisible (grandChild);

    panel.updateFromModel();

    EXPECT_EQ (order, (std::vector<juce::String> { "second", "first" })) << "no descent, topmost first";
    EXPECT_EQ (label->getText(), "text");
    // A refresh flows from the model to the controls, so it must not be reported to the owner as a
    // change made by the user.
    EXPECT_EQ (owner.changes, 0);
}

// The topmost child deletes one sibling and detaches another while the panel is still walking its
// children. An empty log shows that the walk touched neither of them afterwards.
TEST (SxUIComponentUpdate, SkipsChildrenThatAnEarlierRefreshDeletedOrRemoved)
{
    std::vector<juce::String> order;
    SxUIComponent panel ("panel");

    auto* victim = new Counting ("victim", order);
    auto* removed = new Counting ("removed", order);

    struct Killer : public SxComponent
    {
        void updateFromModel() override
        {
            delete victim;
            getParentComponent()->removeChildComponent (removed);
        }
        Component* victim = nullptr;
        Component* removed = nullptr;
    };

    auto* killer = new Killer();
    killer->victim = victim;
    killer->removed = removed;
    panel.addAndMakeVisible (victim);
    panel.addAndMakeVisible (removed);
    panel.addAndMakeVisible (killer); // topmost: refreshed first

    panel.updateFromModel();
    EXPECT_TRUE (order.empty());
    // Once detached it no longer has a parent to delete it, so the test does.
    delete removed;
}

//==============================================================================
struct Tracked : public SxComponent
{
    // Counts destructions by address. The map is only borrowed and must outlive every tracked
    // component.
    Tracked (std::map<const void*, int>& d) : deletions (d) {}
    ~Tracked() override { ++deletions[this]; }
    std::map<const void*, int>& deletions;
};

// Builds three children with two grandchildren each, nine in all. They are all alive together, so
// no address is reused and each one identifies a single component.
TEST (SxComponentOwnership, DestroyingAPanelTreeDeletesEachDescendantOnce)
{
    std::map<const void*, int> deletions;
    std::vector<const void*> made;

    {
        SxUIComponent panel ("panel");

        for (int i = 0; i < 3; ++i)
        {
            auto* child = new Tracked (deletions);
            made.push_back (child);
            panel.addAndMakeVisible (child);

            for (int j = 0; j < 2; ++j)
            {
                auto* grandChild = new Tracked (deletions);
                made.push_back (grandChild);
                child->addChildComponent (grandChild);
            }
        }
    }

    // Compared before the loop, because indexing the map with an address it lacks would insert an
    // entry and change its size.
    ASSERT_EQ (deletions.size(), made.size());

    for (auto* c : made)
        EXPECT_EQ (deletions[c], 1);
}

//==============================================================================
struct Overriding : public SxComponent
{
    using SxComponent::addAndMakeVisible;

    // Logs the call and then forwards it, so the base class still does the real work and the test
    // can check the log and the resulting state together.
    void setEnabled (bool shouldBeEnabled) override
    {
        enabledCalls.push_back (shouldBeEnabled);
        SxComponent::setEnabled (shouldBeEnabled);
    }

    // Both ways of adding a child, by pointer and by reference, are expected to end up in this one
    // override, which is why a single log is enough.
    void addAndMakeVisible (Component* child, int zOrder = -1) override
    {
        added.push_back (child);
        SxComponent::addAndMakeVisible (child, zOrder);
    }

    void enablementChanged() override { ++enablementChanges; }

    std::vector<bool> enabledCalls;
    std::vector<Component*> added;
    int enablementChanges = 0;
};

// Every call goes through a plain Component reference, so the overrides are reached only if the
// framework's own functions dispatch virtually.
TEST (SxFrameworkSetters, CallsThroughTheFrameworkBaseReachOverrides)
{
    Overriding owner;
    Component& base = owner;
    Component a, b;

    base.setEnabled (false);
    base.addAndMakeVisible (&a);
    base.addAndMakeVisible (b, 0);
    base.addAndMakeVisible (nullptr);

    EXPECT_EQ (owner.enabledCalls, std::vector<bool> { false });
    EXPECT_EQ (owner.enablementChanges, 1);
    EXPECT_FALSE (owner.isEnabled());
    // The null child reaches the override like the others, yet the child count below stays at two.
    EXPECT_EQ (owner.added, (std::vector<Component*> { &a, &b, nullptr }));
    EXPECT_TRUE (a.isVisible() && b.isVisible());
    // b was added second but with z-order 0, which puts it beneath a.
    EXPECT_EQ (owner.getIndexOfChildComponent (&b), 0) << "z-order kept";
    EXPECT_EQ (owner.getNumChildComponents(), 2);

    // a and b live on the stack, while an SxComponent deletes the children it still holds, so they
    // are detached first.
    owner.removeAllChildren();
}

//==============================================================================
// The lookup lands on what lies below a component that is hidden, fully transparent or disabled.
struct LookupCase
{
    const char* what;
    std::function<void (Component& top, Component& under, Component& inner)> change;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo (const LookupCase& c, std::ostream* out) { *out << c.what; }

class SxComponentLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P (SxComponentLookup, LandsOnWhatLiesBelow)
{
    // parent > [ under (the sibling beneath), top > inner ], all over the same area.
    Component parent ("parent"), under ("under"), top ("top"), inner ("inner");
    parent.setSize (100, 100);
    // A component starts out hidden, and a hidden root would answer neither for itself nor for its
    // children.
    parent.setVisible (true);
    // Covers only the upper half, so the two probe points differ once top is out of the way: y 10
    // falls to under, and y 80 falls through to parent.
    under.setBounds (0, 0, 100, 50);
    top.setBounds (0, 0, 100, 100);
    inner.setBounds (0, 0, 100, 100);
    parent.addAndMakeVisible (under);
    parent.addAndMakeVisible (top);
    top.addAndMakeVisible (inner);

    GetParam().change (top, under, inner);

    auto* overUnder = parent.getComponentAt (juce::Point<float> (10.0f, 10.0f));
    auto* belowUnder = parent.getComponentAt (juce::Point<float> (10.0f, 80.0f));
    ASSERT_NE (overUnder, nullptr);
    const juce::String got = overUnder->getName() + "/" + (belowUnder != nullptr ? belowUnder->getName() : "null");
    EXPECT_EQ (got, GetParam().expected) << GetParam().what;
}

// The cases separate exact from near values and parent from child. Alpha 0 lets the point through
// while 0.01 still takes it, and ruling out inner alone gives top, whereas ruling out top takes
// inner with it.
const LookupCase lookupCases[] = {
    { "stock", [] (Component&, Component&, Component&) {}, "inner/inner" },
    { "alpha-0 page over a page at alpha 1", [] (Component& top, Component&, Component&) { top.setAlpha (0.0f); },
      "under/parent" },
    { "nearly transparent still takes it", [] (Component& top, Component&, Component&) { top.setAlpha (0.01f); },
      "inner/inner" },
    { "disabled", [] (Component& top, Component&, Component&) { top.setEnabled (false); }, "under/parent" },
    { "disabled child only", [] (Component&, Component&, Component& inner) { inner.setEnabled (false); }, "top/top" },
    { "hidden", [] (Component& top, Component&, Component&) { top.setVisible (false); }, "under/parent" },
    { "transparent inner", [] (Component&, Component&, Component& inner) { inner.setAlpha (0.0f); }, "top/top" },
};

INSTANTIATE_TEST_SUITE_P (Cases, SxComponentLookup, testing::ValuesIn (lookupCases));

TEST (SxComponentLookupEntry, AChildOfADisabledAncestorIsNeverTheAnswer)
{
    Component grand ("grand"), parent ("parent"), child ("child");
    grand.setSize (100, 100);
    parent.setBounds (0, 0, 100, 100);
    child.setBounds (0, 0, 100, 100);
    grand.addAndMakeVisible (parent);
    parent.addAndMakeVisible (child);

    // Only grand's own flag is cleared. Parent and child are ruled out through their ancestor, so
    // enabling grand again restores the answer without touching either of them.
    grand.setEnabled (false);
    // Asked directly of the child, the disabled ancestor still rules it out.
    EXPECT_EQ (child.getComponentAt (juce::Point<float> (5.0f, 5.0f)), nullptr);
    EXPECT_EQ (parent.getComponentAt (juce::Point<float> (5.0f, 5.0f)), nullptr);

    grand.setEnabled (true);
    EXPECT_EQ (child.getComponentAt (juce::Point<float> (5.0f, 5.0f)), &child);
}

//==============================================================================
TEST (SxComponentModal, ModalClickOutsideForwardsOnlyWhenACallbackIsSet)
{
    struct Input : public SxModelInputCallback
    {
        void handleModelInput (SxComponent* sender) override { senders.push_back (sender); }
        std::vector<SxComponent*> senders;
    } input;

    SxComponent component ("modal");
    component.modalClickOutside(); // nothing set: nothing happens
    component.modelInputCallback = &input;
    component.modalClickOutside();

    EXPECT_EQ (input.senders, std::vector<SxComponent*> { &component });
}
} // namespace

namespace tessaly::test
{
// Runs the shared host contract suites against the recording host. A factory is passed rather than
// an instance, so a host can be built when it is needed and owned by whoever asked for it.
const HostFactory recordingHostFactory {
    "RecordingHost", [] { return std::unique_ptr<SxToolkitHost> (std::make_unique<RecordingHost> (false)); }
};
INSTANTIATE_TEST_SUITE_P (RecordingHost, SxToolkitHostContract, testing::Values (recordingHostFactory));
INSTANTIATE_TEST_SUITE_P (RecordingHost, SxToolkitHostWindowContract, testing::Values (recordingHostFactory));
} // namespace tessaly::test
