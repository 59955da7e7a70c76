#pragma once

#include "imaging/SxPropertySet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

//==============================================================================
/**
    The document's short history: five whole-document snapshots, the oldest dropped when a sixth
    arrives. Snapshots are property sets whose images are attached objects, so copying one copies
    its pairs and adds references to the images, never their pixels. Nothing is written to disk.
    Message thread only.
*/
class SxUndo
{
public:
    static constexpr int slotCount = 5;

    SxUndo();
    virtual ~SxUndo();

    /** Five empty snapshots, no current one; the two object lists are emptied. */
    void clear();

    /** Stores a copy as the newest snapshot; whatever could have been redone is gone. */
    void push (const SxPropertySet& snapshot);

    /** Steps back one snapshot: a copy of it, or an empty set when the oldest was current. */
    SxPropertySet stepBack();

    /** Steps forward when a newer snapshot exists and gives a copy of it; empty when none. */
    SxPropertySet stepForward();

    /** The slot describing the current document; -1 while the history is empty. */
    int getIndex() const noexcept { return index; }
    /** The newest slot redo may reach; -1 until the first push. */
    int getTop() const noexcept { return top; }
    const SxPropertySet& getSnapshot (int slot) const { return snapshots[(size_t) slot]; }

    /** Objects kept beside the snapshots, with a name each; the history owns them. */
    juce::OwnedArray<juce::Component> firstObjects, secondObjects;
    juce::StringArray firstObjectNames, secondObjectNames;

private:
    std::array<SxPropertySet, slotCount> snapshots;
    int index = -1;
    int top = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxUndo)
};
