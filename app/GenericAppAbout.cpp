// The About box, the maker's pages and the product's information and tips hooks.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDispatchParts.h"

#include "imaging/ExternalOpener.h"
#include "imaging/SxImageLoading.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxInputCloseComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxRoundedComponent.h"

#ifndef TESSALY_MAKER_WEB_HOST
#define TESSALY_MAKER_WEB_HOST ""
#endif

#ifndef TESSALY_MAKER_PRODUCTS_URL
#define TESSALY_MAKER_PRODUCTS_URL ""
#endif

bool GenericAppComponent::isSecureSettingsAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("https://") && url.length() > 8;
}

//==============================================================================
juce::Component* GenericAppComponent::getAboutBox() const noexcept
{
    // Gives null both before the parts exist and while no box is recorded in them.
    return dispatchParts != nullptr ? dispatchParts->aboutBox.getComponent() : nullptr;
}

void GenericAppComponent::showAboutBox()
{
    auto& parts = getDispatchParts();

    // Its own outside click closes it; a second command while it shows does nothing.
    if (parts.aboutBox != nullptr)
        return;

    auto* box = new SxInputCloseComponent ("aboutBox");
    parts.aboutBox = box;
    addAndMakeVisible (box, -1);
    // Centres a box of 400 by 197 in the space left of the effect controls and above the presets.
    // With those edges at 1000 and 700, its left is 300 and its top 252.
    sx::setBounds (*box, "((effectControlComponent.left) / 2) - 200, ((presetControlComponent.top) / 2) - 98, "
                         "left + 400, top + 197");

    auto* rounded = new SxRoundedComponent ("aboutBoxRounded", false, false, 1, false, 4.5f);
    box->addAndMakeVisible (rounded);
    // This panel fills the box from 0, 0, so the icon, placed inside the panel, and the name,
    // placed inside the box, share the same origin.
    sx::setBounds (*rounded, "0, 0, left + parent.width, top + parent.height");

    auto* icon = new SxImageComponent ({});

    // If the picture cannot be loaded, the icon stays empty and the rest of the box still appears.
    if (const auto decoded = SxImageRef<SxImageRgbaBytes>::adopt (loadNamedImage ("icon_png")))
        icon->setImage (decoded->createJuceImage(), juce::RectanglePlacement::stretchToFit);

    rounded->addAndMakeVisible (icon);
    sx::setBounds (*icon, "34, 33, left + 130, top + 130");

    // The label names the platform the program runs on.
    auto* name = new SxLabel ("AboutBoxNameLabel", getProductName() + " Linux");
    name->setFont (juce::Font (15.0f));
    name->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    name->setJustificationType (juce::Justification::left);
    // Clicks on the text go to what lies beneath the label.
    name->setInterceptsMouseClicks (false, false);
    // Added after the rounded panel, which covers the whole box, so the text is drawn on top of
    // it.
    box->addAndMakeVisible (name);
    sx::setBounds (*name, "174, 53, left + 190, top + 20");
}

//==============================================================================
juce::String GenericAppComponent::getMakerWebHost() { return TESSALY_MAKER_WEB_HOST; }

juce::String GenericAppComponent::getMakerProductsUrl() { return TESSALY_MAKER_PRODUCTS_URL; }

void GenericAppComponent::showMakerProducts()
{
    // An address that does not begin with https opens nothing, and the user sees no message.
    if (const auto url = getMakerProductsUrl(); isSecureSettingsAddress (url))
        openURL (url);
}

void GenericAppComponent::openURL (const juce::String& url)
{
    // A page that cannot be opened leaves everything as it was and shows nothing.
    juce::ignoreUnused (ExternalOpener::openExternalUrl (url));
}

void GenericAppComponent::showProductInfo() {}

void GenericAppComponent::showProductTips() {}
