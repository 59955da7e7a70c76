#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class Layer;

/** A named group of styles: layer prototypes, owned by the layer registry, that the controller copies
    whenever the user picks one. */
struct StyleCategory
{
    std::vector<Layer*> styles;
    juce::String name;
    /** 128 x 128 for the category addStyle makes. */
    juce::Image icon;
    /** Only their style lists are used. */
    std::vector<StyleCategory> subCategories;
};
