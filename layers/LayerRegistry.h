#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class Layer;

/** Adds a prototype to the layer prototypes; the registry keeps it for the rest of the run. */
void registerLayerPrototype (Layer* prototype);

/** Adds a prototype to the sub-layer prototypes (nothing in the product registers one). */
void registerSubLayerPrototype (Layer* prototype);

/** A new layer of the named class from the first matching prototype (layers first, then sub-layers),
    or none; the caller owns the result. */
Layer* createLayerFromClassName (const juce::String& className);

/** The class name inside a run-time type name of the form "15BackgroundLayer". */
juce::String classNameFromTypeName (const juce::String& typeName);

/** The registered layer prototypes in registration order. */
std::vector<Layer*>& getLayerPrototypes();

/** The registered sub-layer prototypes (the layer panel's sub-layer picker lists them). */
std::vector<Layer*>& getSubLayerPrototypes();
