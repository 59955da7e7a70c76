/*
 * Paints dragged tiles straight into the target, sampling the nearest photo pixel. Each row band
 * walks the whole tile list, and a tile's pixel passes a coverage test, gets its mask weight, is
 * laid over the backdrop and is then blended into the target. Later tiles are drawn over earlier
 * ones, so the list order is the stacking order.
 */
#include "layers/TileDragPreview.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPackedColour.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "layers/PhotoJoinerPlacement.h"

#include <algorithm>
#include <cstring>

void paintTileDragPreview (SxImageRgbaBytes& target, const std::vector<PhotoJoinerPlacement*>& tiles,
                           const SxImageRgbaBytes& photo, std::uint32_t backdropColour,
                           const std::function<const SxImageAlphaByte*(const PhotoJoinerPlacement&)>& maskOf)
{
    const int W = target.getWidth(), H = target.getHeight();
    juce::uint8 backdrop[4];
    unpackPixel (backdropColour, backdrop);
    // Pixels are independent and each band keeps the tiles' order, so the rows run in bands.
    forEachRowBand (0, H - 1, rowBandCount (0, H - 1, 16),
                    [&] (int, int begin, int end)
                    {
                        for (auto* tile : tiles)
                        {
                            const SxImageRgbaBytes& source = tile->customImage != nullptr ? *tile->customImage : photo;
                            const float sw = (float) source.getWidth(), sh = (float) source.getHeight();
                            // Called once per tile in each band, so maskOf must bear calls from
                            // several bands at once, and its mask must stay alive while the band
                            // uses it.
                            const auto* mask = maskOf (*tile);
                            const PixelRect bounds = tile->getBounds();
                            std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
                            if (isEmptyRect (bounds) || ! pixelRange (bounds, W, H, x0, y0, x1, y1))
                                continue;
                            // The band excludes end while the tile's range includes y1, hence end
                            // - 1.
                            for (int y = std::max (begin, y0); y <= std::min (y1, end - 1); ++y)
                                for (int x = x0; x <= x1; ++x)
                                {
                                    // Written as a negated comparison so that a NaN coverage is
                                    // skipped too.
                                    if (! (tile->coverageAt (true, (float) x, (float) y) > 0.0f))
                                        continue;

                                    juce::uint32 k = 255;
                                    if (mask != nullptr)
                                    {
                                        // The mask follows the tile's own placement, whereas the
                                        // photo below follows imagePlacement, so the picture can
                                        // sit differently inside its outline.
                                        float u = (float) x, v = (float) y;
                                        tile->mapToUnit (u, v);
                                        const float mx = u * (float) mask->getWidth(),
                                                    my = v * (float) mask->getHeight();
                                        // Pixels that map outside the mask weigh 0, not the 255
                                        // they would have without a mask.
                                        k = (mx >= 0.0f && mx < (float) mask->getWidth() && my >= 0.0f &&
                                             my < (float) mask->getHeight())
                                                ? sampleAlphaImage (*mask, 1, mx, my)
                                                : 0;
                                    }

                                    float u = (float) x, v = (float) y;
                                    tile->imagePlacement.mapToUnit (u, v);
                                    const float sx = u * sw, sy = v * sh;
                                    juce::uint8 px[4];
                                    // Starting from the backdrop fills the places the photo does
                                    // not reach or covers only partly. With px[0] = 255 and k =
                                    // 128 the final weight is 255 x 128 / 255 = 128.
                                    std::memcpy (px, backdrop, 4);
                                    if (sx >= 0.0f && sx < sw && sy >= 0.0f && sy < sh)
                                    {
                                        const juce::uint8* p = source.getRow (truncToInt (sy)) + truncToInt (sx) * 4;
                                        drawOver (px, p, p[0]);
                                    }
                                    // Without a mask k is 255, and the weight is the pixel's alpha itself.
                                    drawOver (target.getRow (y) + x * 4, px, div255 ((juce::uint32) px[0] * k));
                                }
                        }
                    });
}
