/*
 * Keeps two lists of prototype objects and makes new layers by asking the prototype whose class
 * name matches for a new instance, so a class can be created by name only after its prototype was
 * registered.
 */
#include "layers/LayerRegistry.h"

#include "layers/Layer.h"

std::vector<Layer*>& getLayerPrototypes()
{
    // Built on the first call, so even a registration during another source file's static
    // initialisation finds a constructed list.
    static std::vector<Layer*> prototypes;
    return prototypes;
}

std::vector<Layer*>& getSubLayerPrototypes()
{
    static std::vector<Layer*> prototypes;
    return prototypes;
}

void registerLayerPrototype (Layer* prototype)
{
    if (prototype != nullptr)
        getLayerPrototypes().push_back (prototype);
}

void registerSubLayerPrototype (Layer* prototype)
{
    if (prototype != nullptr)
        getSubLayerPrototypes().push_back (prototype);
}

Layer* createLayerFromClassName (const juce::String& className)
{
    // Names written by older versions of the program.
    juce::String lookedUp = className;
    if (className == "StylizedColorV4Effect")
        lookedUp = "StylizedColorEffect";
    else if (className == "StylizedColorV4SubLayer")
        lookedUp = "StylizedColorSubLayer";

    for (auto* registry : { &getLayerPrototypes(), &getSubLayerPrototypes() })
        for (auto* prototype : *registry)
            if (prototype->getClassName() == lookedUp)
                return prototype->createNewInstance();

    return nullptr;
}

juce::String classNameFromTypeName (const juce::String& typeName)
{
    const int length = typeName.length();
    // The length counts the prefix itself: 9 letters plus "9" give 10, so one digit goes;
    // "15BackgroundLayer" has 17, so two go.
    const int digits = length < 11 ? 1 : (length <= 101 ? 2 : 3);
    return typeName.substring (digits);
}
