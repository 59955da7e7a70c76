#include "toolkit/SxInputCloseComponent.h"

#include "toolkit/SxToolkitHost.h"

SxInputCloseComponent::SxInputCloseComponent (const juce::String& name) : SxComponent (name)
{
    if (auto* host = SxToolkitHost::getInstance())
        host->beginModalPanel (this, 0);
}

SxInputCloseComponent::~SxInputCloseComponent() = default;

void SxInputCloseComponent::modalClickOutside()
{
    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (this);

    if (modelInputCallback != nullptr)
        modelInputCallback->handleModelInput (this);

    delete this;
}
