/*
 * Hands the name to the framework component and ignores model refreshes.
 */
#include "toolkit/SxImageComponent.h"

SxImageComponent::SxImageComponent (const juce::String& name) : juce::ImageComponent (name) {}

void SxImageComponent::updateFromModel() {}
