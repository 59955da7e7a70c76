#include "toolkit_support/Snapshot.h"

namespace tessaly::test
{
juce::Image renderWithSoftwareRenderer (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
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
    const auto image = renderWithSoftwareRenderer (component);
    auto file = getSnapshotFolder (folder).getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return {};

    return file;
}
} // namespace tessaly::test
