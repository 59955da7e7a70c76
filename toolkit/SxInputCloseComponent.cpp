#include "toolkit/SxInputCloseComponent.h"

#include "toolkit/SxToolkitHost.h"

SxInputCloseComponent::SxInputCloseComponent (const juce::String& name) : SxComponent (name)
{
    if (auto* host = SxToolkitHost::getInstance())
        host->beginModalPanel (this, 0);
}

// Deleted by its owner while still open: the controller must not keep its controls disabled for it.
SxInputCloseComponent::~SxInputCloseComponent()
{
    if (! closed)
        if (auto* host = SxToolkitHost::getInstance())
            host->endModalPanel (this);
}

void SxInputCloseComponent::modalClickOutside()
{
    closed = true;

    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (this);

    if (modelInputCallback != nullptr)
        modelInputCallback->handleModelInput (this);

    delete this;
}
