#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    What the library asks of the application's main controller: the product's name and where the
    packed resource file comes from.

    The controller implements it and installs itself at start-up; until then a default instance
    answers for this product. Tests install their own.
*/
class GenericAppServices
{
public:
    virtual ~GenericAppServices() = default;

    /** The full product name; it names the product data folder. */
    virtual juce::String getProductName() = 0;

    /** The base name, without extension, of the packed resource file. */
    virtual juce::String getResourcePackName() = 0;

    /** A new stream over the packed resource file, owned by the caller, or none to have the library
        look the file up itself. */
    virtual std::unique_ptr<juce::InputStream> getResourcePackStream() = 0;
};

/** The installed services, or the default ones ("Tessaly Pro", "Tessaly", no stream). */
GenericAppServices& getGenericAppServices();

/** Installs services (not owned; they must outlive their use) and returns the ones installed before,
    null for the default. Null restores the default. */
GenericAppServices* setGenericAppServices (GenericAppServices* services);
