/*
 * Passes the name on to the base class and adds nothing.
 */
#include "toolkit/SxLayoutControllerCombinedComponent.h"

SxLayoutControllerCombinedComponent::SxLayoutControllerCombinedComponent (const juce::String& name) : SxComponent (name)
{
}
