/*
 * Renders components into memory images and saves images as PNG files in the build tree. Writing a
 * component's snapshot renders it first and then takes the same path as writing a ready image,
 * which creates the folder when needed.
 */
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

namespace tessaly::test
{
juce::Image renderWithSoftwareRenderer (juce::Component& component)
{
    // A component with no size still gets a valid image of 1 x 1, as JUCE images cannot be empty.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Passing true ignores the component's own alpha level.
    component.paintEntireComponent (g, true);
    return image;
}

juce::File getSnapshotFolder (const juce::String& folder)
{
    auto snapshots = juce::File (TESSALY_BINARY_DIR).getChildFile ("snapshots").getChildFile (folder);
    snapshots.createDirectory();
    return snapshots;
}

juce::File writeSnapshot (juce::Component& component, const juce::String& fileName, const juce::String& folder)
{
    return writeImageSnapshot (renderWithSoftwareRenderer (component), fileName, folder);
}

juce::File writeImageSnapshot (const juce::Image& image, const juce::String& fileName, const juce::String& folder)
{
    auto file = getSnapshotFolder (folder).getChildFile (fileName);
    return writePng (image, file) ? file : juce::File();
}
} // namespace tessaly::test
