#pragma once

#include <juce_graphics/juce_graphics.h>

/** The user-interface images embedded in the program, found by role name ("panel.title.left").

    Widgets draw them at half their pixel size. An unknown role is a programming error: it asserts in
    debug builds and gives a null image (which draws nothing).
*/
class SxUiImages
{
public:
    /** The decoded image, shared through the framework's image cache. */
    static juce::Image get (const juce::String& role);

    /** A freshly decoded copy that nobody else holds (for widgets that keep their own). */
    static juce::Image decodeCopy (const juce::String& role);

    /** The embedded PNG bytes of a role, or null with size 0. */
    static const void* getData (const juce::String& role, int& sizeInBytes);

    /** Every embedded role. */
    static juce::StringArray getRoles();
};
