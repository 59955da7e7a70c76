#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessaly::test
{
/** Paints the component and its children with the software renderer. */
juce::Image renderWithSoftwareRenderer (juce::Component& component);

/** Renders the component with the software renderer and writes it as a PNG under
    snapshots/<folder>/ in the build tree; returns the file. */
juce::File writeSnapshot (juce::Component& component, const juce::String& fileName,
                          const juce::String& folder = "toolkit");

/** Writes the image as a PNG under snapshots/<folder>/ in the build tree; returns the file, or none when
    it cannot be written. */
juce::File writeImageSnapshot (const juce::Image& image, const juce::String& fileName,
                               const juce::String& folder = "toolkit");

/** The folder snapshots/<folder>/ in the build tree, created when missing. */
juce::File getSnapshotFolder (const juce::String& folder = "toolkit");
} // namespace tessaly::test
