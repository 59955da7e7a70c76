/*
 * Assembles a dialog frame from three-piece image strips, two inset images and a solid fill, each
 * placed by a layout expression based on the parent's size. buildPanel adds the parts to one
 * container in back-to-front order, so the dark fill ends up on top of the insets. The title label
 * goes on the panel itself, above that container. The title text is kept separately from the
 * label, so it can be set before or after building. Both flags are read only while building, so
 * changing them later moves nothing.
 */
#include "toolkit/SxPanelComponent.h"

#include "toolkit/ColorComponent.h"
#include "toolkit/HorizontalTileComponent.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxUiImages.h"

namespace
{
// The row name picks the images: "title" loads panel.title.left, panel.title.middle and
// panel.title.right. The caller must give the new strip to a parent that deletes it.
HorizontalTileComponent* makeStrip (const char* row)
{
    const juce::String prefix = juce::String ("panel.") + row;
    return new HorizontalTileComponent (SxUiImages::get (prefix + ".left"), SxUiImages::get (prefix + ".middle"),
                                        SxUiImages::get (prefix + ".right"));
}

SxImageComponent* makeInset (const juce::String& name, const char* role)
{
    auto* inset = new SxImageComponent (name);
    inset->setImage (SxUiImages::get (role), juce::RectanglePlacement::stretchToFit);
    return inset;
}
} // namespace

SxPanelComponent::SxPanelComponent (bool withoutTitleStrip, bool withBottomGap)
    : SxComponent (juce::String()), noTitleStrip (withoutTitleStrip ? 1 : 0), bottomGap (withBottomGap ? 1 : 0)
{
}

SxPanelComponent::~SxPanelComponent() = default;

void SxPanelComponent::setTitle (const juce::String& text)
{
    title = text;

    if (titleLabel != nullptr)
        titleLabel->setText (text, juce::sendNotification);
}

void SxPanelComponent::buildPanel()
{
    // An SxComponent, so the frame's parts are deleted with it.
    auto* mainContainer = new SxComponent ("mainContainer");
    addAndMakeVisible (mainContainer);
    mainContainer->setBounds ("0,0, left + parent.width, top + parent.height");

    buildTitleStrip (mainContainer);

    auto* body = makeStrip ("body");
    // Opaque tells JUCE that the strip covers its whole area, so nothing behind it is painted
    // there.
    body->setOpaque (true);
    mainContainer->addAndMakeVisible (body);
    // The last two expressions are the right and bottom edges, not a size. In a panel 150 high the
    // body runs from 27 to 27 + 150 - 54 = 123, exactly where the bottom strip starts.
    sx::setBounds (*body, noTitleStrip ? "0, 0, left + parent.width, top + parent.height - 27"
                                       : "0, 27, left + parent.width, top + parent.height - 27 - 27");

    auto* bottom = makeStrip ("bottom");
    bottom->setOpaque (true);
    mainContainer->addAndMakeVisible (bottom);
    sx::setBounds (*bottom, "0, parent.height - 27, left + parent.width, top+27");

    auto* topInset = makeInset ("topInsetImgComp", "panel.inset.top");
    mainContainer->addAndMakeVisible (topInset);
    sx::setBounds (*topInset,
                   noTitleStrip ? "3, 23, left+parent.width - 6, top+27" : "3, 30, left+parent.width - 6, top+27");

    auto* centreInset = makeInset ("centerInsetImgComp", "panel.inset.centre");
    mainContainer->addAndMakeVisible (centreInset);

    // Added last and 2 pixels narrower on each side than the centre inset, so only the inset's
    // side edges stay visible.
    auto* fill = new ColorComponent();
    fill->colour = juce::Colour (32, 32, 32);
    fill->setOpaque (true);
    mainContainer->addAndMakeVisible (fill);

    // With both flags the gap wins.
    if (bottomGap)
    {
        sx::setBounds (*centreInset, "3, 27, left+parent.width - 6, top+parent.height - 27 - 27 - 10");
        sx::setBounds (*fill, "5, 27, left+parent.width - 10, top+parent.height - 27 - 27 - 10");
    }
    else if (noTitleStrip)
    {
        sx::setBounds (*centreInset, "3, 23, left+parent.width - 6, top+parent.height - 27");
        sx::setBounds (*fill, "5, 23, left+parent.width - 10, top+parent.height - 27");
    }
    else
    {
        sx::setBounds (*centreInset, "3, 27, left+parent.width - 6, top+parent.height - 27 - 27");
        sx::setBounds (*fill, "5, 27, left+parent.width - 10, top+parent.height - 27 - 27");
    }
}

void SxPanelComponent::buildTitleStrip (juce::Component* container)
{
    if (! noTitleStrip && container != nullptr)
    {
        auto* strip = makeStrip ("title");
        container->addAndMakeVisible (strip);
        sx::setBounds (*strip, "0, 0, left+parent.width, top+27");
    }

    auto label = std::make_unique<juce::Label> ("SxPanelComponentTitleLabel", title);
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    titleLabel = label.get();

    if (noTitleStrip)
    {
        // Keeping the label alive leaves titleLabel valid, so setTitle and getTitleLabel work the
        // same without a strip.
        unshownTitleLabel = std::move (label);
        return;
    }

    addAndMakeVisible (label.release());
    // Sized first because the x expression uses the label's own width: in a panel 400 wide, 200 -
    // 95 puts it at 105.
    titleLabel->setSize (190, 23);
    sx::setBounds (*titleLabel, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");
}
