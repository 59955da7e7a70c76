// The auto-generate wizard's preview of the puzzle layer: the pale photo under the style's shape sheet,
// and the overlay that weights it by the conform shape and marks the cut-outs in red.

#include "layers/PuzzlePieces/PuzzlePieces.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"

//==============================================================================
void PuzzlePieces::releaseWizardPreviewImage() { wizardPreviewImage.reset(); }

// Rebuilds everything renderOverlay reads while the wizard is active: the old images go first,
// then wizardPreviewImage receives the sheet's weights, workImage the pale photo, and renderBuffer
// is cleared for the drawing.
void PuzzlePieces::renderWizardPreview (LayerRenderContext& context)
{
    Layer::render (context);
    releaseWizardPreviewImage();
    // workImage can be the render buffer itself; releaseRenderBuffer then gives that image up, so
    // releasing it here too would release it twice.
    if (workImage != renderBuffer)
        releaseImage (workImage);
    workImage = nullptr;
    releaseRenderBuffer();

    ensureWorkImage (context);
    const int W = workImage->getWidth(), H = workImage->getHeight();
    auto sheet = SxImageRef<SxImageAlphaByte>::adopt (W > 0 && H > 0 ? buildShapeSheet() : nullptr);

    wizardPreviewImage = makeSxImage<SxImageAlphaByte> (W, H);
    if (sheet != nullptr && sheet->getWidth() > 0 && sheet->getHeight() > 0)
    {
        PixelRect footprint = PuzzleSheetPasses::getFootprintRect (sheet->getWidth(), sheet->getHeight(), W, H);
        PixelRect all = PixelRect::wholeImage (sheet->getWidth(), sheet->getHeight());
        resampleAlphaImage (*wizardPreviewImage, *sheet, all, footprint, 4);
    }

    // Opaque white under the photo at 35 percent opacity makes it pale: a black photo pixel ends
    // near 166, since 0.65 x 255 = 165.75.
    workImage->fill (0xffffffffu);
    if (context.sourceImage != nullptr)
        workImage->compositeOverWithOpacity (*context.sourceImage, nullptr, 0.35f);

    // The sheet is no longer needed once it is resampled, so this reference goes before the render
    // buffer is made.
    sheet.reset();
    ensureRenderBuffer (context);
    if (renderBuffer != nullptr)
        renderBuffer->clear();
}

// Returns the layer's own renderBuffer, not a copy, or null when there is none; with the wizard
// inactive its pixels are left as they were.
SxImageRgbaBytes* PuzzlePieces::renderOverlay (LayerRenderContext& context)
{
    if (renderBuffer == nullptr)
        return nullptr;

    const int W = renderBuffer->getWidth(), H = renderBuffer->getHeight();
    PixelRect region = context.region;
    clipRectToBounds (region, PixelRect::wholeImage (W, H));
    if (! wizardPreviewActive)
        return renderBuffer;

    PixelRect black = region;
    renderBuffer->fillRect (black, 0x000000ffu);

    // One x, y pair indexes all three images below, so images left from another size must not be
    // read.
    const bool hasPreview = workImage != nullptr && wizardPreviewImage != nullptr && workImage->getWidth() == W &&
                            workImage->getHeight() == H && wizardPreviewImage->getWidth() == W &&
                            wizardPreviewImage->getHeight() == H;
    auto& puzzle = getPuzzleSettings();

    if (hasPreview && puzzle.conformShape != nullptr)
    {
        auto& conform = puzzle.conformPlacement;
        conform.update();
        const auto* shape = puzzle.conformShape.get();
        const int cw = shape->getWidth(), chh = shape->getHeight();
        PixelRect B = conform.getBounds();
        // Left 1 beyond right 0 marks the empty rectangle: the clipping below can only raise left
        // and lower right, so the test before the loops fails.
        if (isEmptyRect (B))
            B = PixelRect (1.0f, 1.0f, 0.0f, 0.0f);
        B.left = std::max (B.left, region.left);
        B.top = std::max (B.top, region.top);
        B.right = std::min (B.right, region.right);
        B.bottom = std::min (B.bottom, region.bottom);
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        if (B.left <= B.right && B.top <= B.bottom && pixelRange (B, W, H, x0, y0, x1, y1))
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const juce::uint8* w = workImage->getRow (y) + x * 4;
                    const juce::uint32 p = wizardPreviewImage->getRow (y)[x];
                    float u = (float) x, v = (float) y;
                    conform.mapToUnit (u, v);
                    // The range test comes before truncation because truncating -0.3 gives 0,
                    // which would sample column 0 for a pixel outside the shape.
                    const float mx = u * (float) cw, my = v * (float) chh;
                    juce::uint32 a;
                    if (mx >= 0.0f && mx < (float) cw && my >= 0.0f && my < (float) chh)
                    {
                        const juce::uint32 c = shape->getRow (truncToInt (my))[truncToInt (mx)];
                        // The shape dims the photo instead of hiding it: a value of 0 gives 38,
                        // and 255 gives 254.75, cut to 254. An opaque pixel outside the shape gets
                        // 255 x 0.15 = 38.25, cut to 38, the same as a shape value of 0.
                        const juce::uint32 t = truncToLowByte ((float) c * 0.85f + 38.0f);
                        a = div255 (t * w[0]);
                    }
                    else
                    {
                        a = truncToLowByte ((float) w[0] * 0.15f);
                    }
                    // The sheet weight p scales a once more, so p = 0 leaves the black fill and p
                    // = 255 keeps a.
                    drawOver (renderBuffer->getRow (y) + x * 4, w, div255 (p * a));
                }
    }
    else if (hasPreview)
    {
        renderBuffer->compositeOverThroughMask (*workImage, *wizardPreviewImage, &region);
    }

    const juce::uint8 red[4] { 255, 255, 0, 0 };
    for (auto* cutout : layoutTiles)
    {
        if (cutout == nullptr || cutout->shapeMask == nullptr)
            continue;
        cutout->update();
        const auto& mask = *cutout->shapeMask;
        const int mw = mask.getWidth(), mh = mask.getHeight();
        PixelRect bounds = cutout->getBounds();
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        if (isEmptyRect (bounds) || ! pixelRange (bounds, W, H, x0, y0, x1, y1))
            continue;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                float u = (float) x, v = (float) y;
                cutout->mapToUnit (u, v);
                const float mx = u * (float) mw, my = v * (float) mh;
                // A full mask value of 255 weighs 178 (178.5 cut), so about 30 percent of the
                // picture beneath still shows through the red.
                if (mx >= 0.0f && mx < (float) mw && my >= 0.0f && my < (float) mh)
                    drawOver (renderBuffer->getRow (y) + x * 4, red,
                              truncToLowByte ((float) mask.getRow (truncToInt (my))[truncToInt (mx)] * 0.7f));
            }
    }
    return renderBuffer;
}
