// Child sets: private copies that live in memory only.

#include "PropertySetTestUtils.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace tessaly::test;

TEST (SxPropertySetChildSets, AreCopiesKeptUnderUniqueNames)
{
    // addChildSet copies at the time of the call, so the later change to the original does not
    // reach the parent. The second add finds the name taken and leaves the first child in place.
    auto original = setOf ({ { "v", "1" } });
    SxPropertySet parent;
    parent.addChildSet (original, "child");
    original.setStringValue ("v", "changed");
    parent.addChildSet (setOf ({ { "v", "second" } }), "child");

    EXPECT_EQ (parent.getChildSet ("child").getValue ("v"), "1");
    // Child names are case-sensitive, and an unknown name yields an empty set instead of a
    // failure.
    EXPECT_EQ (pairsOf (parent.getChildSet ("Child")), Pairs {});
    EXPECT_EQ (pairsOf (parent.getChildSet ("absent")), Pairs {});

    // The copy handed out is the caller's own.
    auto handedOut = parent.getChildSet ("child");
    handedOut.setStringValue ("v", "edited");
    EXPECT_EQ (parent.getChildSet ("child").getValue ("v"), "1");
}

TEST (SxPropertySetChildSets, CopyAndAssignmentCopyThemRecursively)
{
    // Built from the inside out, because each add takes a copy: a grandchild added to child after
    // child went into parent would not show up there.
    auto grandchild = setOf ({ { "g", "3" } });
    auto child = setOf ({ { "c", "2" } });
    child.addChildSet (grandchild, "grandchild");
    auto parent = setOf ({ { "p", "1" } });
    parent.addChildSet (child, "child");

    SxPropertySet copy (parent);
    // The target starts with a pair and a child of its own, so an assignment that merged instead
    // of replacing would leave "gone" or "oldChild" behind.
    SxPropertySet assigned = setOf ({ { "gone", "x" } });
    assigned.addChildSet (setOf ({ { "old", "y" } }), "oldChild");
    assigned = parent;
    const auto& sameSet = assigned;
    assigned = sameSet; // self-assignment changes nothing

    // Emptying the source before the checks below shows that the copies hold their own pairs.
    parent.clear();
    EXPECT_EQ (parent.getChildSet ("child").getChildSet ("grandchild").getValue ("g"), "3")
        << "clear removes pairs only";

    for (auto* set : { &copy, &assigned })
    {
        EXPECT_EQ (pairsOf (*set), (Pairs { { "p", "1" } }));
        EXPECT_EQ (set->getChildSet ("child").getValue ("c"), "2");
        EXPECT_EQ (set->getChildSet ("child").getChildSet ("grandchild").getValue ("g"), "3");
    }

    EXPECT_EQ (pairsOf (assigned.getChildSet ("oldChild")), Pairs {});
}

TEST (SxPropertySetChildSets, NoStoredFormHoldsThem)
{
    auto parent = setOf ({ { "p", "1" } });
    // Name, key and value all contain "marker", so one text search finds a leak of any of them.
    parent.addChildSet (setOf ({ { "markerKey", "markerValue" } }), "markerName");

    const auto xmlText = parent.createPlistXml()->toString();
    const auto plain = pairStreamOf (parent);
    const auto compressed = pairStreamOf (parent, true);

    EXPECT_FALSE (xmlText.contains ("marker"));
    // The plain stream must equal, byte for byte, that of a set which had no child. The compressed
    // one is decoded and compared by its pairs.
    EXPECT_EQ (plain, pairStreamOf (setOf ({ { "p", "1" } })));
    EXPECT_EQ (pairsOf (readPairs (compressed)), (Pairs { { "p", "1" } }));
}
