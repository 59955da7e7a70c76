/*
 * Keeps one process-wide pointer to the application's services and falls back to built-in answers
 * while it is null.
 */
#include "imaging/GenericAppServices.h"

#include <atomic>

namespace
{
class DefaultAppServices final : public GenericAppServices
{
public:
    juce::String getProductName() override { return "Tessaly Pro"; }
    juce::String getResourcePackName() override { return "Tessaly"; }
    std::unique_ptr<juce::InputStream> getResourcePackStream() override { return nullptr; }
};

std::atomic<GenericAppServices*> installedServices { nullptr };
} // namespace

GenericAppServices& getGenericAppServices()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static DefaultAppServices defaults;

    // One load serves both the test and the return, so a concurrent exchange cannot slip a null in
    // between.
    if (auto* services = installedServices.load())
        return *services;

    return defaults;
}

GenericAppServices* setGenericAppServices (GenericAppServices* services)
{
    return installedServices.exchange (services);
}
