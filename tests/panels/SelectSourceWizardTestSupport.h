#pragma once

#include "canvas/CanvasTestSupport.h"
#include "canvas/LayerPanelTestSupport.h"

#include "canvas/LayerItem.h"
#include "canvas/SxPlacementTool.h"
#include "imaging/SxImageLoading.h"
#include "panels/PanelServices.h"
#include "panels/SelectSourceWizard.h"
#include "toolkit/SxSlideIn.h"

#include <memory>

namespace tessaly::test
{
/** A w x h buffer of one opaque colour word (0xFFFFFFFF white, 0x000000FF black). */
inline SxImageRef<SxImageRgbaBytes> solidImage (int width, int height, juce::uint32 word)
{
    auto image = SxImageRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel (word, x, y);
    return image;
}

/** Answers the open panel with a set file; an empty one is a cancel. */
struct AnsweringChooser : public ImageFileChooser
{
    AnsweringChooser() : previous (setImageFileChooser (this)) {}
    ~AnsweringChooser() override { setImageFileChooser (previous); }
    juce::File chooseFile (const juce::File&, const juce::String&) override
    {
        ++asked;
        return answer != juce::File() ? answer : juce::File ("/nonexistent/cancelled.png");
    }
    juce::File answer;
    int asked = 0;
    ImageFileChooser* previous;
};

/** The toolkit's recording host whose canvas is the real one, as in the program: the slide-in lets
    exactly that component's events through. */
struct CanvasWindowHost : public RecordingHost
{
    using RecordingHost::RecordingHost;
    juce::Component* getCanvasComponent() override
    {
        return realCanvas != nullptr ? realCanvas : RecordingHost::getCanvasComponent();
    }
    juce::Component* realCanvas = nullptr;
};

/** The controller's side of a wizard opened from a test layer's row: the canvas test host as the
    layers' services, a real current canvas over a working image, the toolkit's recording host, and
    the production opener installed. */
struct WizardFixture
{
    explicit WizardFixture (bool onDesktop = false, int workingWidth = 1000, int workingHeight = 1000)
        : WizardFixture (onDesktop, solidImage (workingWidth, workingHeight, 0x000000FFu))
    {
    }

    WizardFixture (bool onDesktop, SxImageRef<SxImageRgbaBytes> workingImage)
        : toolkit (onDesktop), working (std::move (workingImage))
    {
        toolkit.realCanvas = &canvas;
        host.canvas = &canvas;
        host.photo = working.get();
        canvas.setBounds (0, 0, 700, 600);
        canvas.setImage (working.get());
        canvas.setView (0.5f, { 40.0f, 30.0f });
        layer.sourceImageButtonShown = true;
        layer.layerCallback = &host;
        row = buildRow (layer);
        PanelServices::installSourceWizardOpener();
    }

    ~WizardFixture()
    {
        // A wizard still open goes with its slide-in, before the canvas and the hosts.
        if (auto* w = wizard())
            delete w->getSlideIn();
        PanelServices::uninstallSourceWizardOpener();
        row.reset();
        canvas.setImage (nullptr);
    }

    /** Clicks the row's "srcImageButton" as the row hears it. */
    SelectSourceWizard* open()
    {
        row->controlChanged (PanelFixture::find (*row, "srcImageButton"));
        return wizard();
    }

    SelectSourceWizard* wizard() const
    {
        return row != nullptr ? dynamic_cast<SelectSourceWizard*> (row->sourceWizard.getComponent()) : nullptr;
    }

    /** Ends the slide-out of the slide-in at once, as its report timer does (201 closed, 200 dismissed). */
    static void finishSlideOut (SxSlideInComponent* slideIn, bool closed)
    {
        if (slideIn != nullptr)
            slideIn->timerCallback (closed ? 201 : 200);
    }

    CanvasWindowHost toolkit;
    CanvasTestHost host;
    RecordingCanvas canvas { true };
    SxImageRef<SxImageRgbaBytes> working;
    PanelTestLayer layer;
    std::unique_ptr<LayerItem> row;
};
} // namespace tessaly::test
