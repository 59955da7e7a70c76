// The crop flow: the crop panel in a call-out at the crop button, applying its rectangle to the
// unedited photo, and the dismissal that changes nothing.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDispatchParts.h"

#include "layers/Layer.h"
#include "toolkit/SxAlert.h"

#include <cmath>

namespace
{
constexpr const char* originalSwapFileName = "origBeforeEdit.tmp";

bool isStoredRectangle (const float (&rect)[4])
{
    const bool zeros = rect[0] == 0.0f && rect[1] == 0.0f && rect[2] == 0.0f && rect[3] == 0.0f;
    const PixelRect stored (rect[0], rect[1], rect[2], rect[3]);
    return ! zeros && stored != PixelRect::empty();
}

/** The panel's rectangle clamped to the image; a side that is not a number makes it the whole image. */
PixelRect clampedCropRectangle (PixelRect r)
{
    if (! std::isfinite (r.left) || ! std::isfinite (r.top) || ! std::isfinite (r.right) || ! std::isfinite (r.bottom))
        return { 0.0f, 0.0f, 1.0f, 1.0f };

    r.left = std::max (r.left, 0.0f);
    r.top = std::max (r.top, 0.0f);
    r.right = std::min (r.right, 1.0f);
    r.bottom = std::min (r.bottom, 1.0f);
    return r;
}
} // namespace

//==============================================================================
SxCallOutBox* GenericAppComponent::getCropCallOut() const noexcept
{
    return dispatchParts != nullptr ? dispatchParts->cropCallOut.get() : nullptr;
}

CropController* GenericAppComponent::getCropPanel() const noexcept
{
    return dispatchParts != nullptr ? dispatchParts->activeCropPanel : nullptr;
}

SxImageRgbaBytes* GenericAppComponent::getCropSourceImage() const noexcept
{
    return dispatchParts != nullptr ? dispatchParts->cropSource.get() : nullptr;
}

std::unique_ptr<CropController> GenericAppComponent::makeCropPanel() { return std::make_unique<CropController>(); }

//==============================================================================
void GenericAppComponent::startCrop()
{
    auto& parts = getDispatchParts();

    // One crop at a time: a second press before the call-out covers the button does nothing. Without a
    // photo there is nothing to crop (a swap file left by an earlier run is not this document's).
    if (parts.cropCallOut != nullptr || originalImage == nullptr)
        return;

    auto source = SxImageRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes());

    if (! source->readTempFile (originalSwapFileName, false) || source->getWidth() < 1 || source->getHeight() < 1)
    {
        const bool tooLarge =
            originalImage != nullptr && (originalImage->getWidth() > SxImageRgbaBytes::maxStoredSide ||
                                         originalImage->getHeight() > SxImageRgbaBytes::maxStoredSide);
        new SxAlertComponent ("cropUnavailableAlert", "Cannot Crop",
                              tooLarge ? "This photo is wider or taller than " +
                                             juce::String (SxImageRgbaBytes::maxStoredSide) +
                                             " pixels, which the crop tool cannot hold."
                                       : juce::String ("The unedited photo could not be read back for cropping. "
                                                       "Open the photo again to crop it."),
                              this);
        return;
    }

    parts.cropSource = std::move (source);

    auto* window = getTopLevelComponent();
    const int side = std::min ((int) (window->getWidth() / 1.5), (int) (window->getHeight() / 1.5));

    parts.cropPanel = makeCropPanel();

    if (parts.cropPanel == nullptr)
    {
        parts.cropSource = nullptr;
        return;
    }

    auto* panel = parts.cropPanel.get();
    panel->sourceImage = parts.cropSource.get();
    panel->owner = this;
    panel->setBounds (0, 0, side, side);
    panel->buildUserInterface();

    if (isStoredRectangle (cropRectangle))
        panel->setCropRectangle ({ cropRectangle[0], cropRectangle[1], cropRectangle[2], cropRectangle[3] },
                                 cropAspectMode);

    juce::Rectangle<int> area;

    if (auto* button = findLayoutWidget ("cropButton"); button != nullptr && button->getParentComponent() != nullptr)
        area = getLocalArea (button->getParentComponent(), button->getBounds());

    parts.activeCropPanel = panel;
    parts.cropCallOut = std::make_unique<SxCallOutBox> (*panel, area, this, true);
    parts.cropCallOut->closeCallback = this;
    beginModalPanel (parts.cropCallOut.get(), 0);
}

void GenericAppComponent::applyCrop()
{
    auto& parts = getDispatchParts();
    auto* panel = std::exchange (parts.activeCropPanel, nullptr);
    auto* source = parts.cropSource.get();

    if (panel == nullptr || source == nullptr)
        return;

    // The call-out and the panel are deleted when the call-out reports its dismissal, after this click.
    const auto dismiss = [callOut = juce::Component::SafePointer<SxCallOutBox> (parts.cropCallOut.get())]
    {
        juce::MessageManager::callAsync (
            [callOut]
            {
                if (auto* box = callOut.getComponent())
                    box->modalClickOutside();
            });
    };

    int mode = 0;
    const auto rect = clampedCropRectangle (panel->getCropRectangle (mode));
    const int width = (int) ((float) source->getWidth() * (rect.right - rect.left));
    const int height = (int) ((float) source->getHeight() * (rect.bottom - rect.top));

    if (width < 1 || height < 1)
    {
        parts.cropSource = nullptr;
        dismiss();
        new SxAlertComponent ("cropTooSmallAlert", "Cannot Crop",
                              "The crop frame is less than one pixel wide or high. The photo is unchanged.", this);
        return;
    }

    // A preview render reads the images this replaces: it ends first.
    waitForRenderToFinish();

    cropRectangle[0] = rect.left;
    cropRectangle[1] = rect.top;
    cropRectangle[2] = rect.right;
    cropRectangle[3] = rect.bottom;
    cropAspectMode = mode;

    const int x = (int) (rect.left * (float) source->getWidth());
    const int y = (int) (rect.top * (float) source->getHeight());
    auto* cropped = new SxImageRgbaBytes (width, height);
    cropped->copyRect (*source, { (float) x, (float) y, (float) (x + width - 1), (float) (y + height - 1) }, 0.0f,
                       0.0f);

    // The old working image stays until setupWorkingImage has handed the canvas the new one.
    auto* oldOriginal = std::exchange (originalImage, cropped);
    Layer::releaseImage (oldOriginal);

    parts.cropSource = nullptr;
    dismiss();
    setupWorkingImage (true);
}

void GenericAppComponent::cropDismissed()
{
    auto& parts = getDispatchParts();
    parts.cropSource = nullptr;
    parts.activeCropPanel = nullptr;

    // Called from inside the call-out's own close, which touches nothing of it afterwards.
    parts.cropCallOut.reset();
    parts.cropPanel.reset();
}
