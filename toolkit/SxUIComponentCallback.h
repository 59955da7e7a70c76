#pragma once

namespace juce
{
class Component;
}

class GenericImageList;

/** How a settings panel reports to the layer or wizard that owns it. */
class SxUIComponentCallback
{
public:
    virtual ~SxUIComponentCallback() = default;

    virtual void controlChanged (juce::Component* control) {}
    virtual void imageListSelectionChanged (GenericImageList* list, int index) {}
};
