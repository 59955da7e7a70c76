#include "app/TessalyAppComponent.h"

juce::String TessalyAppComponent::getProductInfoUrl()
{
    const auto host = getMakerWebHost();

    // A host that is no plain name (a path, a port trick, spaces) gives no address at all.
    if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"))
        return {};

    return "https://" + host + "/tessaly-pro/info-desktop.php?MAS=1";
}

void TessalyAppComponent::showProductInfo()
{
    if (const auto url = getProductInfoUrl(); isSecureSettingsAddress (url))
        openURL (url);
}
