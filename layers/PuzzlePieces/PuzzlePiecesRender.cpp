// The render of the puzzle layer: pieces cut from the photo through their masks, bevelled, lit and shadowed
// over the layers below; its output to the stack, the drag preview and the auto-generate wizard's preview.

#include "layers/PuzzlePieces/PuzzlePieces.h"

#include "imaging/FloatMap.h"
#include "imaging/HueSaturationSettings.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxFilmGrain.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"
#include "layers/PhotoJoinerSelectItemCallback.h"
#include "layers/PhotoJoinerUpdateUICallback.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace
{
juce::uint32 packedColour (SxColourBytes c)
{
    return (juce::uint32) c.alpha | ((juce::uint32) c.red << 8) | ((juce::uint32) c.green << 16) |
           ((juce::uint32) c.blue << 24);
}

void unpack (juce::uint32 v, juce::uint8* b)
{
    for (int i = 0; i < 4; ++i)
        b[i] = (juce::uint8) ((v >> (8 * i)) & 0xff);
}

juce::uint32 pack (const juce::uint8* b)
{
    return (juce::uint32) b[0] | ((juce::uint32) b[1] << 8) | ((juce::uint32) b[2] << 16) | ((juce::uint32) b[3] << 24);
}

struct AlphaRef
{
    void operator() (SxImageAlphaByte* mask) const
    {
        if (mask != nullptr)
            mask->decRef();
    }
};
using AlphaPtr = std::unique_ptr<SxImageAlphaByte, AlphaRef>;

void releaseMask (SxImageAlphaByte*& mask)
{
    if (mask != nullptr)
        mask->decRef();
    mask = nullptr;
}

const SxImageAlphaByte* maskOf (const PhotoJoinerPlacement& tile)
{
    const auto* piece = dynamic_cast<const PuzzlePiecesPlacement*> (&tile);
    return piece != nullptr ? piece->pieceMask : nullptr;
}

/** A float map's bilinear value at a fractional point, 0 outside it. */
float sampleFloatMap (const FloatMap& f, float x, float y)
{
    if (! (x >= 0.0f && y >= 0.0f && x < (float) f.width && y < (float) f.height))
        return 0.0f;
    const int x0 = (int) x, y0 = (int) y;
    const int x1 = x0 < f.width - 1 ? x0 + 1 : x0;
    const int y1 = y0 < f.height - 1 ? y0 + 1 : y0;
    const float fx = x - (float) x0, fy = y - (float) y0;
    const float* r0 = f.getRow (y0);
    const float* r1 = f.getRow (y1);
    const float upper = r0[x0] * (1.0f - fx) + r0[x1] * fx;
    const float lower = r1[x0] * (1.0f - fx) + r1[x1] * fx;
    return upper * (1.0f - fy) + lower * fy;
}

void uniteRect (PixelRect& into, const PixelRect& rect)
{
    if (isEmptyRect (rect) || rect.left > rect.right || rect.top > rect.bottom)
        return;
    if (isEmptyRect (into))
    {
        into = rect;
        return;
    }
    into = PixelRect (std::min (into.left, rect.left), std::min (into.top, rect.top), std::max (into.right, rect.right),
                      std::max (into.bottom, rect.bottom));
}

/** What a partial render keeps of its region: the region shrunk by 2, except on the sides at the image's
    edges, where the pixels are drawn as a full render draws them (a region clipped to the image would
    otherwise leave the image's outer pixels as they were until the next full render). */
PixelRect keptOfRegion (const PixelRect& region, int width, int height)
{
    return PixelRect (region.left <= 0.0f ? region.left : region.left + 2.0f,
                      region.top <= 0.0f ? region.top : region.top + 2.0f,
                      region.right >= (float) (width - 1) ? region.right : region.right - 2.0f,
                      region.bottom >= (float) (height - 1) ? region.bottom : region.bottom - 2.0f);
}

void clearFloatRect (FloatMap& map, const PixelRect& rect)
{
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (! pixelRange (rect, map.width, map.height, x0, y0, x1, y1))
        return;
    for (int y = y0; y <= y1; ++y)
        std::fill (map.getRow (y) + x0, map.getRow (y) + x1 + 1, 0.0f);
}

/** What one piece's pixel pass leaves at each pixel it visits, worked out by the piece alone (its random
    draws in its own order, touching no shared buffer) and laid onto the render's buffers afterwards, piece
    after piece in drawing order, so that every pixel sees the same steps in the same order as if the
    pieces were drawn one by one. */
struct PiecePixels
{
    /** The steps a pixel takes on the shared buffers. */
    enum Step : std::uint8_t
    {
        colourOver = 1,  // the pixel's colour "over" the piece buffer
        alphaOver = 2,   // the alpha lane of "over" alone (the colours are not kept)
        blendHeight = 4, // the piece's rise blended into the heights (first pass)
        setHeight = 8    // the piece's rise replaces the height (second pass)
    };

    PuzzlePiecesPlacement* piece = nullptr;
    bool secondPass = false;
    PuzzlePieces::PieceRenderTrace trace;
    /** The rectangle the pass walks (the piece's bounds grown by 5, clipped) and its pixel range. */
    PixelRect walked;
    int left = 0, top = 0, right = -1, bottom = -1;
    std::vector<std::uint8_t> steps, cover;
    std::vector<juce::uint32> colour;
    std::vector<float> rise;
    bool leavesImage = false;
    /** False for a piece without a shape: it has no pixels. */
    bool hasShape = false;
    /** A kept field when one fits; the one made for this render otherwise. */
    const PuzzlePieces::BevelField* bevel = nullptr;
    std::unique_ptr<PuzzlePieces::BevelField> madeBevel;
    PuzzlePieceDrawMap* drawMap = nullptr;

    int columns() const noexcept { return right - left + 1; }
    size_t indexOf (int x, int y) const noexcept
    {
        return (size_t) (y - top) * (size_t) columns() + (size_t) (x - left);
    }
    bool isEmpty() const noexcept { return right < left || bottom < top; }
    size_t pixelCount() const noexcept { return isEmpty() ? 0 : (size_t) columns() * (size_t) (bottom - top + 1); }
    void release()
    {
        std::vector<std::uint8_t>().swap (steps);
        std::vector<std::uint8_t>().swap (cover);
        std::vector<juce::uint32>().swap (colour);
        std::vector<float>().swap (rise);
        madeBevel.reset();
    }
};

/** The piece's mask at the piece's size, and its bevel: the mask as heights 0-1, blurred (no further than
    the field is large). */
std::unique_ptr<PuzzlePieces::BevelField> makeBevelField (const PuzzlePiecesPlacement& piece, float radius)
{
    const int width = truncToInt (piece.scale.x), height = truncToInt (piece.scale.y);
    auto made = std::make_unique<PuzzlePieces::BevelField>();
    made->source = piece.pieceMask;
    made->source->incRef();
    made->width = width;
    made->height = height;
    made->radius = radius;
    made->mask = piece.pieceMask->clone();
    resizeAlphaImage (*made->mask, width, height, 4);
    const int mw = made->mask->getWidth(), mh = made->mask->getHeight();
    made->field = std::make_unique<FloatMap> (mw, mh);
    auto& f = *made->field;
    for (int y = 0; y < f.height; ++y)
    {
        const juce::uint8* row = made->mask->getRow (y);
        float* out = f.getRow (y);
        for (int x = 0; x < f.width; ++x)
            out[x] = (float) row[x] / 255.0f;
    }
    if (! f.isEmpty())
        blurFloatMap (f, f, nullptr, std::min (radius, (float) std::max (f.width, f.height)));
    return made;
}

bool bevelFieldFits (const PuzzlePieces::BevelField& field, const PuzzlePiecesPlacement& piece, float radius)
{
    return field.source == piece.pieceMask && field.width == truncToInt (piece.scale.x) &&
           field.height == truncToInt (piece.scale.y) && field.radius == radius;
}

/** The shared state of one piece render and the per-piece drawing of both passes. */
struct PieceRenderer
{
    PuzzlePieces& layer;
    const LayerRenderContext& context;
    SxImageRgbaBytes& work;
    SxImageAlphaByte& coverage;
    SxImageAlphaByte* unionMask = nullptr;
    FloatMap& heights;
    SxImageRgbaBytes& pieceBuffer;
    SxMaterial& material;
    SxImageAlphaByte* const* grains;
    float bevelRadius = 0.0f;
    /** Where first-pass pieces drew (their rectangles R). */
    PixelRect firstPassArea;
    /** A partial render keeps only its region: piece pixels further from it than any shadow reaches only
        take their random draws (so the rest of the piece looks as in a full render). */
    bool clipToNeeded = false;
    int neededLeft = 0, neededTop = 0, neededRight = 0, neededBottom = 0;
    // Of a first-pass piece a partial render keeps the colours (and screens the union mask) only here;
    // around it the shadows and lighting need just alpha and heights.
    int colourLeft = 0, colourTop = 0, colourRight = 0, colourBottom = 0;

    int width() const { return work.getWidth(); }
    int height() const { return work.getHeight(); }

    /** The piece's pixel pass up to its buffers: the walked rectangle, the kept bevel field and draw map
        when there are any. Touches the layer's caches, so it runs on the render's own thread. */
    void preparePiece (PiecePixels& out, PuzzlePiecesPlacement& piece, bool secondPass)
    {
        out.piece = &piece;
        out.secondPass = secondPass;
        out.trace.piece = &piece;
        out.trace.pass = secondPass ? 2 : 1;
        // A piece without a shape has no pixels.
        if (piece.pieceMask == nullptr || piece.pieceMask->getWidth() < 1 || piece.pieceMask->getHeight() < 1)
            return;

        const bool keep = ! context.fullSizeRender;
        if (keep)
            if (const auto found = layer.bevelFields.find (&piece); found != layer.bevelFields.end())
                if (bevelFieldFits (*found->second, piece, bevelRadius))
                    out.bevel = found->second.get();

        const int W = width(), H = height();
        piece.update();
        PixelRect R = piece.getBounds();
        if (! isEmptyRect (R))
            R = PixelRect (R.left - 5.0f, R.top - 5.0f, R.right + 5.0f, R.bottom + 5.0f);
        clipRectToBounds (R, PixelRect::wholeImage (W, H));
        out.walked = R;
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        if (pixelRange (R, W, H, x0, y0, x1, y1))
        {
            out.left = x0;
            out.top = y0;
            out.right = x1;
            out.bottom = y1;
        }

        // First-pass pieces of working-size renders keep what they learn of their pixels for the next render.
        if (keep && ! secondPass && std::isfinite (R.right) && std::isfinite (R.bottom) && R.right >= 0.0f &&
            R.bottom >= 0.0f && R.left <= R.right && R.top <= R.bottom)
        {
            const int mx0 = std::max (truncToInt (R.left), 0), my0 = std::max (truncToInt (R.top), 0);
            const int mx1 = std::min (W - 1, truncToInt (std::floor (R.right)));
            const int my1 = std::min (H - 1, truncToInt (std::floor (R.bottom)));
            if (mx0 <= mx1 && my0 <= my1)
            {
                auto& slot = layer.drawMaps[&piece];
                if (slot == nullptr)
                    slot = std::make_unique<PuzzlePieceDrawMap>();
                out.drawMap = slot.get();
            }
        }
    }

    /** Keeps the bevel fields that the pieces' passes made for the next working-size render. */
    void keepBevelField (PiecePixels& done)
    {
        if (done.madeBevel != nullptr && ! context.fullSizeRender)
        {
            auto& slot = layer.bevelFields[done.piece];
            slot = std::move (done.madeBevel);
            done.bevel = slot.get();
        }
    }

    /** The piece's pixel pass: what each pixel of its walked rectangle comes to, with the piece's random
        draws, into out alone. Of the shared buffers it reads only the coverage, which a second-pass piece
        fills first. */
    void drawPiecePixels (PiecePixels& out)
    {
        auto& piece = *out.piece;
        const bool secondPass = out.secondPass;
        auto& trace = out.trace;
        if (piece.pieceMask == nullptr || piece.pieceMask->getWidth() < 1 || piece.pieceMask->getHeight() < 1)
            return;
        out.hasShape = true;

        if (out.bevel == nullptr)
        {
            out.madeBevel = makeBevelField (piece, bevelRadius);
            out.bevel = out.madeBevel.get();
        }
        const SxImageAlphaByte* m = out.bevel->mask;
        const FloatMap& f = *out.bevel->field;
        const int mw = m->getWidth(), mh = m->getHeight();

        const int W = width(), H = height();
        const PixelRect R = out.walked;
        const SxImageRgbaBytes* sourcePtr = piece.customImage != nullptr ? piece.customImage : context.sourceImage;

        PuzzlePieceDrawMap* map = out.drawMap;
        const int x0 = std::max (truncToInt (R.left), 0);
        if (map != nullptr)
            map->use (PuzzlePieceDrawMap::makeKey (piece, piece.imagePlacement, piece.pieceMask, mw, mh, sourcePtr, W,
                                                   H, out.left, out.top, out.right, out.bottom));

        const size_t count = out.pixelCount();
        out.steps.assign (count, 0);
        out.colour.resize (count);
        out.rise.resize (count);
        if (! secondPass)
            out.cover.assign (count, 0);

        // A first-pass piece works its coverage out at the pixels that read it, as the fill would have given
        // it: the quad's soft coverage inside its bounds grown by 2, 0 elsewhere. A second-pass piece fills
        // the coverage buffer, which its lighting reads afterwards.
        const bool coverageInline = ! secondPass;
        PixelRect coverBox = piece.getBounds();
        if (! isEmptyRect (coverBox))
            coverBox =
                PixelRect (coverBox.left - 2.0f, coverBox.top - 2.0f, coverBox.right + 2.0f, coverBox.bottom + 2.0f);
        clipRectToBounds (coverBox, PixelRect::wholeImage (W, H));
        std::int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
        if (! pixelRange (coverBox, W, H, cx0, cy0, cx1, cy1))
            cx1 = cy1 = -1;
        const auto coverageOf = [&piece, cx0, cy0, cx1, cy1] (int x, int y, float u, float v) -> juce::uint32
        {
            if (x < cx0 || x > cx1 || y < cy0 || y > cy1)
                return 0;
            return (juce::uint8) truncToInt (piece.coverageAtUnit (true, u, v) * 255.0f);
        };
        // The union mask takes the piece's coverage where the render keeps colours: everywhere in a full
        // render, in the kept region in a partial one.
        const int unionLeft = clipToNeeded ? colourLeft : 0, unionTop = clipToNeeded ? colourTop : 0;
        const int unionRight = clipToNeeded ? colourRight : W - 1, unionBottom = clipToNeeded ? colourBottom : H - 1;

        // The coverage fill updates the piece, and a piece's update reseeds sharedRandom from its own seed:
        // it comes first so that the piece's draws follow the render's seed.
        if (! coverageInline)
            piece.fillCoverageInto (coverage, nullptr, true);
        seedSharedRandom (pieceRenderSeed (piece.seed));

        trace.draws[0] = sharedRandomFloat();
        const float amount = trace.draws[0] * piece.colorVariation * 0.5f;
        std::vector<std::uint8_t> curves[3];
        buildVariationCurves (piece.seed, curves[0], curves[1], curves[2], amount, amount, amount);

        trace.draws[1] = sharedRandomFloat();
        const int j = truncToInt (trace.draws[1] * 3.0f);
        trace.grainChoice = context.fullSizeRender ? 0 : (j == 1 ? 1 : (j == 2 ? 2 : 0));
        const SxImageAlphaByte& grain = *grains[trace.grainChoice];

        trace.draws[2] = sharedRandomFloat();
        const float e = 0.575f - 0.15f * trace.draws[2];
        const float gamma = e > 0.5f ? (e - 0.49f) * 15.0f + 1.0f : e + 0.5f;
        const float c = piece.contrastVariation;
        trace.gamma = gamma * c + 1.0f - c;

        // The same powf call as per pixel, once per byte value.
        juce::uint8 exposure[256];
        const bool exposed = piece.contrastVariation > 0.0f;
        if (exposed)
            for (int v = 0; v < 256; ++v)
                exposure[v] =
                    (juce::uint8) clampTo (truncToInt (powf ((float) v / 255.0f, trace.gamma) * 255.0f), 0, 255);

        trace.draws[3] = sharedRandomFloat();
        const float saturationAmount = piece.saturation * (trace.draws[3] * 0.5f + 0.3f);

        const float sw = sourcePtr != nullptr ? (float) sourcePtr->getWidth() : 0.0f;
        const float sh = sourcePtr != nullptr ? (float) sourcePtr->getHeight() : 0.0f;
        juce::uint8 backdrop[4];
        unpack (packedColour (layer.tileBackgroundColor), backdrop);

        juce::Random& random = sharedRandom();
        for (int y = truncToInt (R.top); (float) y <= R.bottom; ++y)
        {
            if (y < 0 || y >= H)
                continue;
            // Past the last row a partial render keeps, a first-pass piece has no draw left that matters.
            if (clipToNeeded && ! secondPass && y > neededBottom)
                break;
            const juce::uint8* coverRow = coverage.getRow (y);
            // The pixel x of this row in out.
            const std::ptrdiff_t rowBase = (std::ptrdiff_t) out.indexOf (out.left, y) - out.left;
            const auto at = [rowBase] (int x) { return (size_t) (rowBase + x); };
            std::uint8_t* flagRow = map != nullptr ? map->row (y) : nullptr; // indexed by x - x0
            const bool rowKnown = map != nullptr && map->isRowKnown (y);
            const bool rowNeeded = ! clipToNeeded || (y >= neededTop && y <= neededBottom);
            const bool rowInUnion = coverageInline && y >= unionTop && y <= unionBottom;
            for (int x = truncToInt (R.left); (float) x <= R.right; ++x)
            {
                if (x < 0 || x >= W)
                    continue;

                // The pixel's point in the piece's unit square, mapped once for everything below that reads it.
                float u = (float) x, v = (float) y;
                bool mapped = false;
                juce::uint32 inlineCover = 0;

                // The union mask lights the region, with every piece's coverage screened in, in order.
                if (rowInUnion && x >= unionLeft && x <= unionRight)
                {
                    piece.mapToUnit (u, v);
                    mapped = true;
                    inlineCover = coverageOf (x, y, u, v);
                    out.cover[at (x)] = (std::uint8_t) inlineCover;
                }

                if (rowKnown)
                {
                    // Of a pixel without alpha the first pass draws nothing; of one whose colours are not kept
                    // only the draw and the leaving matter.
                    const std::uint8_t flag = flagRow[x - x0];
                    if ((flag & PuzzlePieceDrawMap::hasAlpha) == 0)
                        continue;
                    if (clipToNeeded && (! rowNeeded || x < neededLeft || x > neededRight))
                    {
                        if ((flag & PuzzlePieceDrawMap::leavesImage) != 0)
                            out.leavesImage = true;
                        if ((flag & PuzzlePieceDrawMap::takesDraw) != 0)
                        {
                            random.nextFloat(); // the paper fade's draw
                            ++trace.fadeDraws;
                        }
                        continue;
                    }
                }
                if (flagRow != nullptr)
                    flagRow[x - x0] = 0;

                if (! mapped)
                    piece.mapToUnit (u, v);
                const float mx = u * (float) mw, my = v * (float) mh;
                const bool inMask = mx >= 0.0f && mx < (float) mw && my >= 0.0f && my < (float) mh;

                if (secondPass)
                {
                    out.rise[at (x)] = 1.75f * sampleFloatMap (f, mx, my) + layer.curlHeightAtUnitPoint (piece, u, v);
                    out.steps[at (x)] = PiecePixels::setHeight;
                }

                if (! inMask)
                    continue;
                const juce::uint32 cover =
                    ! coverageInline ? coverRow[x] : (mapped ? inlineCover : coverageOf (x, y, u, v));
                const juce::uint32 alpha =
                    div255 ((juce::uint32) PuzzleSheetPasses::sampleBilinear8 (*m, mx, my) * cover);
                if (alpha == 0)
                    continue;

                juce::uint8 px[4];
                float su = (float) x, sv = (float) y;
                piece.imagePlacement.mapToUnit (su, sv);
                const float sx = su * sw, sy = sv * sh;
                const bool insideSource = sx >= 0.0f && sx < sw && sy >= 0.0f && sy < sh;
                // Working-size renders take the nearest photo pixel; full-size ones sample below.
                const juce::uint32 nearest = insideSource && ! context.fullSizeRender
                                                 ? sourcePtr->getPixel (truncToInt (sx), truncToInt (sy))
                                                 : 0u;
                const bool leaves = ! insideSource || (! context.fullSizeRender && (nearest & 0xffu) == 0);
                if (flagRow != nullptr)
                    flagRow[x - x0] = (std::uint8_t) (PuzzlePieceDrawMap::hasAlpha |
                                                      (insideSource ? PuzzlePieceDrawMap::takesDraw : 0) |
                                                      (leaves ? PuzzlePieceDrawMap::leavesImage : 0));
                if (clipToNeeded && (x < neededLeft || x > neededRight || y < neededTop || y > neededBottom))
                {
                    if (leaves)
                        out.leavesImage = true;
                    if (insideSource)
                    {
                        random.nextFloat(); // the paper fade's draw
                        ++trace.fadeDraws;
                    }
                    continue;
                }
                const bool colourKept = ! clipToNeeded || secondPass ||
                                        (x >= colourLeft && x <= colourRight && y >= colourTop && y <= colourBottom);
                if (! colourKept)
                {
                    // Around the region only the alpha and the heights feed the shadows: this is the alpha
                    // that the steps below give, without the colours nobody reads.
                    juce::uint32 a = backdrop[0];
                    const juce::uint32 p0 = nearest & 0xffu;
                    if (! insideSource || p0 == 0)
                        out.leavesImage = true;
                    else if (p0 == 255)
                        a = 255;
                    else
                        a = p0 + div255 (a * (255u - p0));
                    a = div255 (a * alpha);
                    if (insideSource)
                    {
                        a = layer.applyPaperFadeToAlphaAtUnitPoint (piece, u, v, (juce::uint8) a);
                        ++trace.fadeDraws;
                    }
                    out.colour[at (x)] = a;
                    out.rise[at (x)] = 1.75f * sampleFloatMap (f, mx, my) + layer.curlHeightAtUnitPoint (piece, u, v);
                    out.steps[at (x)] = PiecePixels::alphaOver | PiecePixels::blendHeight;
                    continue;
                }
                if (! insideSource)
                {
                    std::memcpy (px, backdrop, 4);
                    px[0] = (juce::uint8) div255 ((juce::uint32) px[0] * alpha);
                    out.leavesImage = true;
                }
                else
                {
                    juce::uint8 p[4];
                    if (context.fullSizeRender)
                        unpack (sourcePtr->sampleInterpolated (1, sx, sy), p);
                    else
                        unpack (nearest, p);

                    std::memcpy (px, backdrop, 4);
                    if (p[0] == 0)
                        out.leavesImage = true;
                    else if (p[0] == 255)
                        std::memcpy (px, p, 4);
                    else
                        drawOver (px, p, p[0]);

                    px[0] = (juce::uint8) div255 ((juce::uint32) px[0] * alpha);
                    applyGrainToPixel (px, grain.getRow (y) + x, piece.grain * 0.75f);
                    if (exposed)
                        for (int i = 1; i < 4; ++i)
                            px[i] = exposure[px[i]];
                    adjustPixelSaturation (px, saturationAmount);
                    if (amount != 0.0f)
                        for (int i = 1; i < 4; ++i)
                            px[i] = curves[i - 1][px[i]];
                    unpack (layer.applyPaperFadeAtUnitPoint (piece, u, v, pack (px)), px);
                    ++trace.fadeDraws;
                }
                out.colour[at (x)] = pack (px);
                out.steps[at (x)] = (std::uint8_t) (out.steps[at (x)] | PiecePixels::colourOver);

                if (! secondPass)
                {
                    out.rise[at (x)] = 1.75f * sampleFloatMap (f, mx, my) + layer.curlHeightAtUnitPoint (piece, u, v);
                    out.steps[at (x)] = (std::uint8_t) (out.steps[at (x)] | PiecePixels::blendHeight);
                }
            }
            if (map != nullptr && ! rowKnown)
                map->setRowKnown (y);
        }
    }

    /** Lays the rows begin..end-1 of the pieces' pixels onto the piece buffer, the heights and the union
        mask, piece after piece in the given order. */
    void layPiecePixels (const std::vector<PiecePixels>& pieces, size_t first, size_t last, int begin, int end)
    {
        for (size_t n = first; n < last; ++n)
        {
            const auto& p = pieces[n];
            if (p.steps.empty())
                continue;
            const int y0 = std::max (begin, p.top), y1 = std::min (end - 1, p.bottom);
            for (int y = y0; y <= y1; ++y)
            {
                const size_t rowIndex = p.indexOf (p.left, y);
                const std::uint8_t* steps = p.steps.data() + rowIndex;
                const juce::uint32* colour = p.colour.data() + rowIndex;
                const float* rise = p.rise.data() + rowIndex;
                juce::uint8* bufferRow = pieceBuffer.getRow (y) + p.left * 4;
                float* heightRow = heights.getRow (y) + p.left;
                if (! p.cover.empty())
                {
                    const std::uint8_t* cover = p.cover.data() + rowIndex;
                    juce::uint8* un = unionMask->getRow (y) + p.left;
                    for (int i = 0; i < p.columns(); ++i)
                        if (cover[i] != 0)
                            un[i] = (juce::uint8) (un[i] + (255u - un[i]) * cover[i] / 255u);
                }
                for (int i = 0; i < p.columns(); ++i)
                {
                    const std::uint8_t step = steps[i];
                    if (step == 0)
                        continue;
                    juce::uint8* d = bufferRow + i * 4;
                    if ((step & PiecePixels::colourOver) != 0)
                    {
                        juce::uint8 px[4];
                        unpack (colour[i], px);
                        drawOver (d, px, px[0]);
                    }
                    else if ((step & PiecePixels::alphaOver) != 0)
                    {
                        const juce::uint32 a = colour[i];
                        if (a == 255)
                            d[0] = 255;
                        else if (a != 0)
                            d[0] = (juce::uint8) (a + div255 ((juce::uint32) d[0] * (255u - a)));
                    }
                    if ((step & PiecePixels::blendHeight) != 0)
                    {
                        const float h = heightRow[i];
                        heightRow[i] = h + (1.0f - h) * rise[i];
                    }
                    else if ((step & PiecePixels::setHeight) != 0)
                        heightRow[i] = rise[i];
                }
            }
        }
    }

    /** The first-pass pieces at once: their pixel passes side by side, then their pixels laid in drawing
        order, band by band. Batches bound the memory the passes' pixels hold. */
    void drawFirstPass (const std::vector<PuzzlePiecesPlacement*>& pieces)
    {
        const size_t pixelBudget = (size_t) width() * (size_t) height() / 4 + ((size_t) 1 << 22);
        for (size_t start = 0; start < pieces.size();)
        {
            std::vector<PiecePixels> batch;
            size_t pixels = 0;
            while (start < pieces.size() && (batch.empty() || pixels < pixelBudget))
            {
                batch.emplace_back();
                preparePiece (batch.back(), *pieces[start++], false);
                pixels += batch.back().pixelCount();
            }

            forEachConcurrently ((int) batch.size(), [&] (int i) { drawPiecePixels (batch[(size_t) i]); });

            int top = height(), bottom = -1;
            for (auto& p : batch)
            {
                keepBevelField (p);
                if (! p.steps.empty())
                {
                    top = std::min (top, p.top);
                    bottom = std::max (bottom, p.bottom);
                }
            }
            if (top <= bottom)
                forEachRowBand (top, bottom, rowBandCount (top, bottom, 16),
                                [&] (int, int begin, int end) { layPiecePixels (batch, 0, batch.size(), begin, end); });

            for (auto& p : batch)
            {
                finishFirstPassPiece (p);
                p.release();
            }
        }
    }

    void finishFirstPassPiece (const PiecePixels& p)
    {
        if (p.leavesImage)
            layer.tilesLeaveImage = true;
        if (p.hasShape)
        {
            const PixelRect R = p.walked;
            PixelRect touched = R;
            if (clipToNeeded)
                touched =
                    PixelRect (std::max (R.left, (float) neededLeft), std::max (R.top, (float) neededTop),
                               std::min (R.right, (float) neededRight), std::min (R.bottom, (float) neededBottom));
            uniteRect (firstPassArea, touched);
        }
        layer.lastPieceTrace.push_back (p.trace);
    }

    /** A piece over the others: its own heights, shadow and lighting inside its shadow bounds. */
    void drawSecondPassPiece (PuzzlePiecesPlacement& piece)
    {
        PiecePixels p;
        preparePiece (p, piece, true);
        drawPiecePixels (p);
        keepBevelField (p);
        if (p.leavesImage)
            layer.tilesLeaveImage = true;
        if (! p.hasShape)
        {
            layer.lastPieceTrace.push_back (p.trace);
            return;
        }
        std::vector<PiecePixels> one;
        one.push_back (std::move (p));
        forEachRowBand (one[0].top, one[0].bottom, rowBandCount (one[0].top, one[0].bottom, 16),
                        [&] (int, int begin, int end) { layPiecePixels (one, 0, 1, begin, end); });
        PixelRect R = one[0].walked;
        const auto whole = PixelRect::wholeImage (width(), height());

        if (layer.heightProbe)
            layer.heightProbe (2, &piece, heights);
        PixelRect S = layer.shading->getShadowBounds (R, heights, context.scale, 1.0f);
        clipRectToBounds (S, whole);
        one[0].trace.shadowBounds = S;
        const int cw = truncToInt (S.right - S.left + 1.0f), ch = truncToInt (S.bottom - S.top + 1.0f);
        if (cw > 0 && ch > 0)
        {
            SxImageAlphaByte coverCut (cw, ch);
            SxImageRgbaBytes pixelCut (cw, ch);
            FloatMap heightCut (cw, ch);
            PixelRect from = S;
            copyAlphaImageRegion (coverCut, coverage, from, 0.0f, 0.0f);
            pixelCut.copyRect (pieceBuffer, S, 0.0f, 0.0f);
            copyFloatMapRegion (heightCut, heights, S, 0.0f, 0.0f);

            layer.shading->renderShadows (pixelCut, nullptr, heightCut, nullptr, context.fullSizeRender, context.scale,
                                          1.0f);

            material.textureStrength = layer.paperTexture * 0.25f;
            one[0].trace.draws[4] = sharedRandomFloat();
            one[0].trace.draws[5] = sharedRandomFloat();
            material.textureOffset[0] = piece.scale.x * one[0].trace.draws[4];
            material.textureOffset[1] = piece.scale.y * one[0].trace.draws[5];
            material.textureScale = layer.paperTextureScale * 0.4f + 0.3f;

            layer.shading->shadeImage (&pixelCut, pixelCut, &coverCut, heightCut, material, 1.0f, nullptr);

            pieceBuffer.copyRect (pixelCut, PixelRect::wholeImage (cw, ch), S.left, S.top);
            work.compositeOver (pieceBuffer, &S);

            PixelRect clearRect = S;
            pieceBuffer.fillRect (clearRect, 0u);
            coverage.fillRect (S, 0);
            clearFloatRect (heights, S);
        }
        layer.lastPieceTrace.push_back (one[0].trace);
    }
};
} // namespace

//==============================================================================
PuzzlePieces::RenderScratch::RenderScratch() = default;

PuzzlePieces::RenderScratch::~RenderScratch()
{
    if (spare != nullptr)
        spare->decRef();
}

void PuzzlePieces::RenderScratch::prepare (int width, int height)
{
    if (coverage == nullptr || coverage->getWidth() != width || coverage->getHeight() != height)
    {
        coverage = std::make_unique<SxImageAlphaByte> (width, height);
        unionMask = std::make_unique<SxImageAlphaByte> (width, height);
        heights = std::make_unique<FloatMap> (width, height);
        pieceBuffer = std::make_unique<SxImageRgbaBytes> (width, height);
        if (spare != nullptr)
            spare->decRef();
        spare = nullptr;
    }
    else if (! clean)
    {
        const auto whole = PixelRect::wholeImage (width, height);
        coverage->fillRect (whole, 0);
        unionMask->fillRect (whole, 0);
        clearFloatRect (*heights, whole);
        pieceBuffer->clear();
    }
    // Until the render finishes: one that stops early leaves them to be cleared.
    clean = false;
}

//==============================================================================
PuzzlePieces::BevelField::~BevelField()
{
    releaseMask (source);
    releaseMask (mask);
}

const PuzzlePieces::BevelField& PuzzlePieces::getBevelField (const PuzzlePiecesPlacement& piece, float radius,
                                                             bool keep)
{
    if (keep)
    {
        const auto found = bevelFields.find (&piece);
        if (found != bevelFields.end() && bevelFieldFits (*found->second, piece, radius))
            return *found->second;
    }

    // A full-size render makes its fields afresh and keeps none: they would hold the pieces at the
    // original's size.
    auto& slot = keep ? bevelFields[&piece] : fullSizeBevelField;
    slot = makeBevelField (piece, radius);
    return *slot;
}

void PuzzlePieces::pruneBevelFields()
{
    std::set<const PhotoJoinerPlacement*> current (tiles.begin(), tiles.end());
    for (auto it = bevelFields.begin(); it != bevelFields.end();)
        it = current.count (it->first) != 0 ? std::next (it) : bevelFields.erase (it);
    for (auto it = drawMaps.begin(); it != drawMaps.end();)
        it = current.count (it->first) != 0 ? std::next (it) : drawMaps.erase (it);
}

//==============================================================================
PuzzlePieces::GrainCache::~GrainCache()
{
    for (auto*& mask : masks)
        releaseMask (mask);
}

bool PuzzlePieces::GrainCache::holds (int index, int width, int height, std::int32_t seed) const
{
    const auto* mask = masks[index];
    return mask != nullptr && mask->getWidth() == width && mask->getHeight() == height && seeds[index] == seed;
}

void PuzzlePieces::GrainCache::make (int index, int width, int height, std::int32_t seed, float scale)
{
    releaseMask (masks[index]);
    masks[index] = new SxImageAlphaByte (width, height);
    seeds[index] = seed;
    // The rows of grain are their own: the bands give the bytes of the whole mask at once.
    auto& mask = *masks[index];
    forEachRowBand (0, height - 1, rowBandCount (0, height - 1, 32),
                    [&] (int, int begin, int end)
                    { fillGrainNoiseRect (mask, seed, 0, begin, width - 1, end - 1, 1.8f, scale); });
}

void PuzzlePieces::updateGrainCache (const LayerRenderContext& context)
{
    const int W = workImage->getWidth(), H = workImage->getHeight();
    const float s = settings->seed;
    const std::int32_t seeds[3] { seedFromFloat (s * 65535.0f), seedFromFloat (s * 32768.0f),
                                  seedFromFloat (s * 15541.0f) };

    if (context.fullSizeRender)
    {
        if (! grainCache.holds (0, W, H, seeds[0]))
            grainCache.make (0, W, H, seeds[0], context.scale);
        return;
    }

    // Keyed on the seed as well as the size, so a new seed shows in the next preview.
    if (grainCache.holds (0, W, H, seeds[0]) && grainCache.holds (1, W, H, seeds[1]) &&
        grainCache.holds (2, W, H, seeds[2]))
        return;
    for (int i = 0; i < 3; ++i)
        grainCache.make (i, W, H, seeds[i], context.scale);
}

void PuzzlePieces::releaseGrainCache()
{
    for (auto*& mask : grainCache.masks)
        releaseMask (mask);
}

PuzzlePieces::OwnedMask::~OwnedMask() { releaseMask (mask); }

bool PuzzlePieces::overlapsLowerPieces (const PhotoJoinerPlacement& piece)
{
    if (workImage == nullptr)
        return false;
    return overlapCache.overlapsLowerPieces (tiles, piece, workImage->getWidth(), workImage->getHeight());
}

PixelRect PuzzlePieces::getPieceReach (const PhotoJoinerPlacement& piece, const PixelRect& grownMargin)
{
    const auto bounds = piece.getBounds();
    if (isEmptyRect (bounds))
        return bounds;
    return PixelRect (bounds.left - 5.0f + grownMargin.left, bounds.top - 5.0f + grownMargin.top,
                      bounds.right + 5.0f + grownMargin.right, bounds.bottom + 5.0f + grownMargin.bottom);
}

PixelRect PuzzlePieces::getShadowMargin (const LayerRenderContext& context) const
{
    // The highest a piece rises is its bevel (1.75) and its curl; heights piled up where pieces' edges meet
    // may also fall below 0. The shadow bounds of one point at those heights give the reach of any point.
    float highest = 1.75f;
    for (const auto* tile : tiles)
        highest = std::max (highest, 1.75f + std::abs (tile->curlDepth));

    PixelRect margin (0.0f, 0.0f, 0.0f, 0.0f);
    for (const float z : { 0.0f, highest, -highest })
    {
        // The bounds are clipped to the height field: a probe too small for the reach is made larger.
        for (int size = 65; size <= 2049; size = size * 2 - 1)
        {
            FloatMap probe (size, size);
            std::fill (probe.data, probe.data + (size_t) size * (size_t) size, z);
            const float c = (float) (size / 2);
            PixelRect point (c, c, c, c);
            const auto reach = shading->getShadowBounds (point, probe, context.scale, 1.0f);
            const bool clipped = reach.left <= 0.0f || reach.top <= 0.0f || reach.right >= (float) size - 1.0f ||
                                 reach.bottom >= (float) size - 1.0f;
            if (clipped && size < 2049)
                continue;
            margin.left = std::min (margin.left, reach.left - c);
            margin.top = std::min (margin.top, reach.top - c);
            margin.right = std::max (margin.right, reach.right - c);
            margin.bottom = std::max (margin.bottom, reach.bottom - c);
            break;
        }
    }
    return margin;
}

//==============================================================================
void PuzzlePieces::render (LayerRenderContext& context)
{
    if (wizardPreviewActive)
    {
        renderWizardPreview (context);
        return;
    }

    Layer::render (context);
    releaseMask (wizardPreviewImage);
    lastPieceTrace.clear();

    if (context.fullSizeRender)
    {
        // The buffer is borrowed for the render: no reference is taken, and none is dropped at the end.
        if (workImage != renderBuffer)
            releaseImage (workImage);
        workImage = renderBuffer;
        if (workImage != nullptr && context.image != nullptr)
        {
            if (context.image == context.sourceImage)
                workImage->clear();
            else
                workImage->copyFrom (*context.image);
        }
    }
    else
    {
        ensureWorkImage (context);
    }

    tilesLeaveImage = false;
    if (workImage != nullptr && tiles.empty() && generateTilesPending)
        createPuzzleMasks();
    generateTilesPending = false;
    updateAllTiles();
    const int W = workImage != nullptr ? workImage->getWidth() : 0;
    const int H = workImage != nullptr ? workImage->getHeight() : 0;

    if (W > 0 && H > 0 && context.image != nullptr && context.sourceImage != nullptr)
        drawPieces (context);
    if (selectFirstTilePending)
    {
        (new PhotoJoinerSelectItemCallback (this))->post();
        selectFirstTilePending = false;
    }

    fullSizeBevelField.reset();
    if (! context.fullSizeRender)
        (new PhotoJoinerUpdateUICallback (this))->post();
    else
        workImage = nullptr;
}

void PuzzlePieces::drawPieces (LayerRenderContext& context)
{
    const int W = workImage->getWidth(), H = workImage->getHeight();
    const auto whole = PixelRect::wholeImage (W, H);
    const bool fullRegion = context.fullSizeRender || context.region == whole;
    pruneBevelFields();

    // The scratch buffers of previews are kept from render to render (each render leaves them clean); a
    // full-size render has its own.
    RenderScratch fullSizeScratch;
    auto& scratch = context.fullSizeRender ? fullSizeScratch : renderScratch;
    scratch.prepare (W, H);
    auto& coverage = *scratch.coverage;
    auto& heights = *scratch.heights;
    auto& pieceBuffer = *scratch.pieceBuffer;
    auto& unionMask = *scratch.unionMask;

    // A partial render draws into a spare image and keeps only the region of it: the previous image is put
    // aside rather than copied.
    struct KeptImage
    {
        ~KeptImage()
        {
            if (previous != nullptr)
            {
                spare = holder;
                holder = previous;
            }
        }
        SxImageRgbaBytes*& holder;
        SxImageRgbaBytes*& spare;
        SxImageRgbaBytes* previous = nullptr;
    } before { workImage, scratch.spare };
    if (! fullRegion)
    {
        // Only the region of it is kept, so only the region must start clear.
        if (scratch.spare == nullptr)
            scratch.spare = new SxImageRgbaBytes (W, H);
        else
        {
            PixelRect cleared = context.region;
            scratch.spare->fillRect (cleared, 0u);
        }
        before.previous = workImage;
        workImage = scratch.spare;
        scratch.spare = nullptr;
    }

    updateBackgroundImage (context);

    // The paper texture is decoded once per layer (a drag renders many times a second); a pack without it is
    // asked again at the next render.
    if (paperTextureMask.mask == nullptr)
        paperTextureMask.mask = loadResourceMask ("PhotoJoiner_Resources", "Texture04_t");
    SxMaterial material;
    material.texture = paperTextureMask.mask;
    material.textureStrength = paperTexture * 0.25f;
    material.textureScale = paperTextureScale * 0.4f + 0.3f;
    material.tileTexture = true;
    material.fullShiftImage = nullptr;
    material.fullShiftMix = 0.0f;
    material.setHeightMap (&heights, context.fullSizeRender);

    shading->prepareLights (*workImage, true);
    updateGrainCache (context);
    SxImageAlphaByte* grains[3] { grainCache.masks[0], grainCache.masks[1], grainCache.masks[2] };
    if (context.fullSizeRender)
        grains[1] = grains[2] = grains[0];

    const float bevelRadius = (bevelSize * 0.75f + 0.25f) * 2.0f * (settings->tileSize * 0.5f + 1.2f) * context.scale;

    PieceRenderer renderer { *this,   context,     *workImage, coverage, &unionMask,
                             heights, pieceBuffer, material,   grains,   bevelRadius };

    // A partial render redraws every piece whose shadow can reach the region, so shadows cast into it
    // from pieces outside it stay.
    const PixelRect margin = fullRegion ? PixelRect (0.0f, 0.0f, 0.0f, 0.0f) : getShadowMargin (context);
    if (! fullRegion)
    {
        // A point's shadow lands within the margin of it, so the casters of the region lie within the margin
        // mirrored; 4 more for the neighbours that normals and shadow edges read, and rounding.
        const float slack = 4.0f;
        renderer.clipToNeeded = true;
        renderer.neededLeft = truncToInt (std::floor (context.region.left - margin.right - slack));
        renderer.neededTop = truncToInt (std::floor (context.region.top - margin.bottom - slack));
        renderer.neededRight = truncToInt (std::ceil (context.region.right - margin.left + slack));
        renderer.neededBottom = truncToInt (std::ceil (context.region.bottom - margin.top + slack));
        // A pixel's colour and lighting mask feed only that pixel, so they are needed only where it is kept.
        const auto kept = keptOfRegion (context.region, W, H);
        renderer.colourLeft = truncToInt (std::floor (kept.left));
        renderer.colourTop = truncToInt (std::floor (kept.top));
        renderer.colourRight = truncToInt (std::ceil (kept.right));
        renderer.colourBottom = truncToInt (std::ceil (kept.bottom));
    }
    const auto touchesRegion = [&] (const PhotoJoinerPlacement& piece)
    { return fullRegion || intersectRect (context.region, getPieceReach (piece, margin)); };

    std::vector<PuzzlePiecesPlacement*> candidates;
    for (auto* tile : tiles)
        if (auto* piece = dynamic_cast<PuzzlePiecesPlacement*> (tile); piece != nullptr && touchesRegion (*piece))
            candidates.push_back (piece);
    const auto overlapping =
        overlapCache.overlapsLowerPiecesOfEach (tiles, { candidates.begin(), candidates.end() }, W, H);
    std::vector<PuzzlePiecesPlacement*> firstPass, secondPass;
    for (size_t i = 0; i < candidates.size(); ++i)
        (overlapping[i] ? secondPass : firstPass).push_back (candidates[i]);
    renderer.drawFirstPass (firstPass);

    if (heightProbe)
        heightProbe (1, nullptr, heights);
    shading->renderShadows (pieceBuffer, nullptr, heights, fullRegion ? nullptr : &context.region,
                            context.fullSizeRender, context.scale, 1.0f);
    PixelRect shadeRect = context.region;
    shading->shadeImage (&pieceBuffer, pieceBuffer, &unionMask, heights, material, 1.0f,
                         fullRegion ? nullptr : &shadeRect);
    // The pieces cleaned the coverage behind them; heights and pixels lie only where they drew, and the
    // shadows and lighting of a partial render only inside its region.
    PixelRect drawn = fullRegion ? whole : context.region;
    uniteRect (drawn, renderer.firstPassArea);
    clipRectToBounds (drawn, whole);
    // Of a partial render's image only the region is kept.
    PixelRect composited = fullRegion ? drawn : context.region;
    clipRectToBounds (composited, whole);
    std::int32_t dx0 = 0, dy0 = 0, dx1 = -1, dy1 = -1, kx0 = 0, ky0 = 0, kx1 = -1, ky1 = -1;
    const bool anyDrawn = pixelRange (drawn, W, H, dx0, dy0, dx1, dy1);
    const bool anyKept = pixelRange (composited, W, H, kx0, ky0, kx1, ky1);
    // Each row is its own: the rows of both rectangles go in bands.
    const int top = std::min (anyDrawn ? dy0 : H, anyKept ? ky0 : H);
    const int bottom = std::max (anyDrawn ? dy1 : -1, anyKept ? ky1 : -1);
    forEachRowBand (top, bottom, rowBandCount (top, bottom, 16),
                    [&] (int, int begin, int end)
                    {
                        const auto rowsOf = [begin, end] (int x0, int y0, int x1, int y1) {
                            return PixelRect ((float) x0, (float) std::max (y0, begin), (float) x1,
                                              (float) std::min (y1, end - 1));
                        };
                        if (anyDrawn && dy0 < end && dy1 >= begin)
                            clearFloatRect (heights, rowsOf (dx0, dy0, dx1, dy1));
                        if (anyKept && ky0 < end && ky1 >= begin)
                        {
                            const auto rows = rowsOf (kx0, ky0, kx1, ky1);
                            workImage->compositeOver (pieceBuffer, &rows);
                        }
                        if (anyDrawn && dy0 < end && dy1 >= begin)
                        {
                            auto rows = rowsOf (dx0, dy0, dx1, dy1);
                            pieceBuffer.fillRect (rows, 0u);
                            unionMask.fillRect (rows, 0);
                        }
                    });
    renderer.unionMask = nullptr;

    for (auto* piece : secondPass)
        renderer.drawSecondPassPiece (*piece);
    scratch.clean = true;

    if (before.previous != nullptr && ! isEmptyRect (context.region))
    {
        const auto kept = keptOfRegion (context.region, W, H);
        if (kept.left <= kept.right && kept.top <= kept.bottom)
            before.previous->copyRect (*workImage, kept, kept.left, kept.top);
    }
}

//==============================================================================
void PuzzlePieces::renderWizardPreview (LayerRenderContext& context)
{
    Layer::render (context);
    releaseMask (wizardPreviewImage);
    if (workImage != renderBuffer)
        releaseImage (workImage);
    workImage = nullptr;
    releaseRenderBuffer();

    ensureWorkImage (context);
    const int W = workImage->getWidth(), H = workImage->getHeight();
    AlphaPtr sheet (W > 0 && H > 0 ? buildShapeSheet() : nullptr);

    wizardPreviewImage = new SxImageAlphaByte (W, H);
    if (sheet != nullptr && sheet->getWidth() > 0 && sheet->getHeight() > 0)
    {
        PixelRect footprint = PuzzleSheetPasses::getFootprintRect (sheet->getWidth(), sheet->getHeight(), W, H);
        PixelRect all = PixelRect::wholeImage (sheet->getWidth(), sheet->getHeight());
        resampleAlphaImage (*wizardPreviewImage, *sheet, all, footprint, 4);
    }

    workImage->fill (0xffffffffu);
    if (context.sourceImage != nullptr)
        workImage->compositeOverWithOpacity (*context.sourceImage, nullptr, 0.35f);

    sheet.reset();
    ensureRenderBuffer (context);
    if (renderBuffer != nullptr)
        renderBuffer->clear();
}

SxImageRgbaBytes* PuzzlePieces::renderIfDirty (LayerRenderContext& context)
{
    // Renders when dirty or when the running image changed size.
    if (Layer::renderIfDirty (context) == nullptr)
        return nullptr;

    if (context.fullSizeRender)
        return renderBuffer;

    const int W = renderBuffer->getWidth(), H = renderBuffer->getHeight();
    PixelRect region = context.region;
    clipRectToBounds (region, PixelRect::wholeImage (W, H));

    if (context.image != nullptr && context.image != context.sourceImage)
        renderBuffer->copyRect (*context.image, region, region.left, region.top);
    else
    {
        PixelRect cleared = region;
        renderBuffer->fillRect (cleared, 0u);
    }

    if (wizardPreviewActive)
        return renderBuffer;

    if (workImage != nullptr)
        renderBuffer->compositeOver (*workImage, &region);

    if (context.interactive && moveImageTool != nullptr && moveImageTool->isActive())
        paintDragPreview (context);

    return renderBuffer;
}

void PuzzlePieces::paintDragPreview (const LayerRenderContext& context)
{
    const int W = renderBuffer->getWidth(), H = renderBuffer->getHeight();
    juce::uint8 backdrop[4];
    unpack (packedColour (tileBackgroundColor), backdrop);

    for (auto* tile : getSelectedTiles())
    {
        const SxImageRgbaBytes* source = tile->customImage != nullptr ? tile->customImage : context.sourceImage;
        if (source == nullptr)
            continue;
        const auto* mask = maskOf (*tile);
        const float sw = (float) source->getWidth(), sh = (float) source->getHeight();

        PixelRect bounds = tile->getBounds();
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        if (isEmptyRect (bounds) || ! pixelRange (bounds, W, H, x0, y0, x1, y1))
            continue;

        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                if (! (tile->coverageAt (true, (float) x, (float) y) > 0.0f))
                    continue;

                juce::uint32 k = 255;
                if (mask != nullptr)
                {
                    float u = (float) x, v = (float) y;
                    tile->mapToUnit (u, v);
                    const float mx = u * (float) mask->getWidth(), my = v * (float) mask->getHeight();
                    k = (mx >= 0.0f && mx < (float) mask->getWidth() && my >= 0.0f && my < (float) mask->getHeight())
                            ? sampleAlphaImage (*mask, 1, mx, my)
                            : 0;
                }

                float u = (float) x, v = (float) y;
                tile->imagePlacement.mapToUnit (u, v);
                const float sx = u * sw, sy = v * sh;
                juce::uint8 px[4];
                std::memcpy (px, backdrop, 4);
                if (sx >= 0.0f && sx < sw && sy >= 0.0f && sy < sh)
                {
                    const juce::uint8* p = source->getRow (truncToInt (sy)) + truncToInt (sx) * 4;
                    drawOver (px, p, p[0]);
                }
                drawOver (renderBuffer->getRow (y) + x * 4, px, div255 ((juce::uint32) px[0] * k));
            }
    }
}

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

    const bool hasPreview = workImage != nullptr && wizardPreviewImage != nullptr && workImage->getWidth() == W &&
                            workImage->getHeight() == H && wizardPreviewImage->getWidth() == W &&
                            wizardPreviewImage->getHeight() == H;
    auto& puzzle = getPuzzleSettings();

    if (hasPreview && puzzle.conformShape != nullptr)
    {
        auto& conform = puzzle.conformPlacement;
        conform.update();
        const auto* shape = puzzle.conformShape;
        const int cw = shape->getWidth(), chh = shape->getHeight();
        PixelRect B = conform.getBounds();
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
                    const float mx = u * (float) cw, my = v * (float) chh;
                    juce::uint32 a;
                    if (mx >= 0.0f && mx < (float) cw && my >= 0.0f && my < (float) chh)
                    {
                        const juce::uint32 c = shape->getRow (truncToInt (my))[truncToInt (mx)];
                        const juce::uint32 t = truncToLowByte ((float) c * 0.85f + 38.0f);
                        a = div255 (t * w[0]);
                    }
                    else
                    {
                        a = truncToLowByte ((float) w[0] * 0.15f);
                    }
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
                if (mx >= 0.0f && mx < (float) mw && my >= 0.0f && my < (float) mh)
                    drawOver (renderBuffer->getRow (y) + x * 4, red,
                              truncToLowByte ((float) mask.getRow (truncToInt (my))[truncToInt (mx)] * 0.7f));
            }
    }
    return renderBuffer;
}
