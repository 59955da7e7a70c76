// The render of the puzzle layer and its scheduling: pieces cut from the photo through their masks,
// bevelled, lit and shadowed over the layers below, and the output to the stack. The pieces' pixel passes
// run side by side on the kept threads (PuzzlePiecePixels), the caches they read are PuzzleRenderCaches,
// and the wizard's preview is PuzzleWizardPreview.cpp.

#include "layers/PuzzlePieces/PuzzlePieces.h"

#include "imaging/FloatMap.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxPackedColour.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "layers/PhotoJoinerSelectItemCallback.h"
#include "layers/PhotoJoinerUpdateUICallback.h"
#include "layers/PuzzlePieces/PuzzlePiecePixels.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"
#include "layers/TileDragPreview.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace
{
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

/** One piece's pixel pass as the render schedules it: the piece, its bevel field (kept, or made for this
    render) and draw map, and what the pass leaves. */
struct PieceJob
{
    PuzzlePiecesPlacement* piece = nullptr;
    bool secondPass = false;
    PiecePixels pixels;
    const PuzzleBevelField* bevel = nullptr;
    std::unique_ptr<PuzzleBevelField> madeBevel;
    PuzzlePieceDrawMap* drawMap = nullptr;
    /** A partial render's piece whose whole pass the last full render kept with the same inputs: its pixels
        are laid from there, and no pass runs. */
    const PiecePixels* kept = nullptr;

    const PiecePixels& laid() const noexcept { return kept != nullptr ? *kept : pixels; }
};

/** The pieces of one render, both passes: the first-pass pieces side by side, then each second-pass piece
    with its own shadow and lighting. */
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
    PieceRenderWindow window;
    float bevelRadius = 0.0f;
    /** Where first-pass pieces drew (their walked rectangles). */
    PixelRect firstPassArea;

    int width() const { return work.getWidth(); }
    int height() const { return work.getHeight(); }

    /** The job of the piece's pixel pass: the walked rectangle, the kept bevel field and draw map when there
        are any. Touches the layer's caches, so it runs on the render's own thread. */
    void preparePiece (PieceJob& job, PuzzlePiecesPlacement& piece, bool secondPass)
    {
        job.piece = &piece;
        job.secondPass = secondPass;
        job.pixels.trace.piece = &piece;
        job.pixels.trace.pass = secondPass ? 2 : 1;
        // A piece without a shape has no pixels.
        if (piece.pieceMask == nullptr || piece.pieceMask->getWidth() < 1 || piece.pieceMask->getHeight() < 1)
            return;

        const bool keep = ! context.fullSizeRender;
        if (keep)
            if (const auto found = layer.bevelFields.find (&piece); found != layer.bevelFields.end())
                if (found->second->fits (piece, bevelRadius))
                    job.bevel = found->second.get();

        walkPiece (window, piece, job.pixels);
        const PixelRect walked = job.pixels.walked;

        if (window.clip && ! secondPass && job.bevel != nullptr)
            if (const auto found = layer.keptPasses.find (&piece); found != layer.keptPasses.end())
                if (found->second->inputs == piecePassInputs (window, piece, job.pixels, *job.bevel->mask, bevelRadius))
                {
                    job.kept = &found->second->pixels;
                    ++layer.keptPassesLaid;
                    return;
                }

        // First-pass pieces of working-size renders keep what they learn of their pixels for the next render.
        if (keep && ! secondPass && std::isfinite (walked.right) && std::isfinite (walked.bottom) &&
            walked.right >= 0.0f && walked.bottom >= 0.0f && walked.left <= walked.right &&
            walked.top <= walked.bottom && ! job.pixels.isEmpty())
        {
            auto& slot = layer.drawMaps[&piece];
            if (slot == nullptr)
                slot = std::make_unique<PuzzlePieceDrawMap>();
            job.drawMap = slot.get();
        }
    }

    /** The piece's bevel field when none was kept (a full-size render makes every one, and keeps none: they
        would hold the pieces at the original's size), then its pixel pass. */
    void runPieceJob (PieceJob& job, int bands = 1)
    {
        auto& piece = *job.piece;
        if (job.kept != nullptr || piece.pieceMask == nullptr || piece.pieceMask->getWidth() < 1 ||
            piece.pieceMask->getHeight() < 1)
            return;
        if (job.bevel == nullptr)
        {
            job.madeBevel = PuzzleBevelField::make (piece, bevelRadius);
            job.bevel = job.madeBevel.get();
        }
        drawPiecePixels (window, piece, job.secondPass, *job.bevel->mask, *job.bevel->field, job.drawMap,
                         job.secondPass ? &coverage : nullptr, job.pixels, bands);
    }

    /** What a piece's pixel pass costs, roughly: every pixel it walks, more for those that feed the shadows
        of a partial render, and most for those whose colours it keeps. */
    std::int64_t passCost (const PiecePixels& p) const
    {
        const auto overlap = [&p] (int l, int t, int r, int b)
        {
            const std::int64_t w = std::min (p.right, r) - std::max (p.left, l) + 1;
            const std::int64_t h = std::min (p.bottom, b) - std::max (p.top, t) + 1;
            return w > 0 && h > 0 ? w * h : (std::int64_t) 0;
        };
        const std::int64_t all = overlap (p.left, p.top, p.right, p.bottom);
        if (! window.clip)
            return all;
        return all + 4 * overlap (window.neededLeft, window.neededTop, window.neededRight, window.neededBottom) +
               16 * overlap (window.colourLeft, window.colourTop, window.colourRight, window.colourBottom);
    }

    /** The bands of rows a pass that runs alone goes in: one for a small piece. */
    static int bandsFor (const PiecePixels& p) { return p.pixelCount() < 1024 ? 1 : rowBandCount (p.top, p.bottom, 8); }

    /** Keeps the bevel fields that the pieces' passes made for the next working-size render. */
    void keepBevelField (PieceJob& job)
    {
        if (job.madeBevel != nullptr && ! context.fullSizeRender)
        {
            auto& slot = layer.bevelFields[job.piece];
            slot = std::move (job.madeBevel);
            job.bevel = slot.get();
        }
    }

    /** The first-pass pieces at once: their pixel passes side by side, then their pixels laid in drawing
        order, band by band. Batches bound the memory the passes' pixels hold. */
    void drawFirstPass (const std::vector<PuzzlePiecesPlacement*>& pieces)
    {
        const size_t pixelBudget = (size_t) width() * (size_t) height() / 4 + ((size_t) 1 << 22);
        for (size_t start = 0; start < pieces.size();)
        {
            std::vector<PieceJob> batch;
            size_t pixels = 0;
            while (start < pieces.size() && (batch.empty() || pixels < pixelBudget))
            {
                batch.emplace_back();
                preparePiece (batch.back(), *pieces[start++], false);
                pixels += batch.back().pixels.pixelCount();
            }

            // With fewer passes to run than threads (a drag's region lays all but the moved pieces from the
            // kept passes) each pass goes in bands of rows on every thread, one after the other.
            int passes = 0;
            for (const auto& job : batch)
                passes += job.kept == nullptr && ! job.pixels.isEmpty() ? 1 : 0;
            if (passes > 0 && passes * 2 <= parallelRowThreadLimit())
            {
                for (auto& job : batch)
                    runPieceJob (job, bandsFor (job.pixels));
            }
            else
            {
                // The passes are independent and the pool takes items in order, so the dearest go first: a
                // partial render's pieces over the kept region would otherwise often start last.
                std::vector<std::pair<std::int64_t, int>> order;
                order.reserve (batch.size());
                for (size_t i = 0; i < batch.size(); ++i)
                    order.push_back ({ batch[i].kept != nullptr ? 0 : -passCost (batch[i].pixels), (int) i });
                std::stable_sort (order.begin(), order.end());
                forEachConcurrently ((int) batch.size(),
                                     [&] (int i) { runPieceJob (batch[(size_t) order[(size_t) i].second]); });
            }

            std::vector<const PiecePixels*> laid;
            int top = height(), bottom = -1;
            for (auto& job : batch)
            {
                keepBevelField (job);
                const auto& p = job.laid();
                if (! p.steps.empty())
                {
                    laid.push_back (&p);
                    top = std::min (top, p.top);
                    bottom = std::max (bottom, p.bottom);
                }
            }
            // A partial render's pieces have pixels only inside the needed area.
            int left = 0, right = width() - 1;
            if (window.clip)
            {
                top = std::max (top, window.neededTop);
                bottom = std::min (bottom, window.neededBottom);
                left = std::max (left, window.neededLeft);
                right = std::min (right, window.neededRight);
            }
            if (top <= bottom && left <= right)
                forEachRowBand (top, bottom, rowBandCount (top, bottom, 8),
                                [&] (int, int begin, int end) {
                                    layPiecePixels (laid.data(), laid.size(), begin, end, left, right, pieceBuffer,
                                                    heights, unionMask);
                                });

            // A full working-size render keeps every whole pass for the partial renders after it.
            const bool keepPasses = ! context.fullSizeRender && ! window.clip;
            for (auto& job : batch)
            {
                finishFirstPassPiece (job.laid());
                if (keepPasses && job.kept == nullptr && job.bevel != nullptr && ! job.pixels.steps.empty())
                {
                    auto kept = std::make_unique<KeptPiecePass>();
                    kept->inputs = piecePassInputs (window, *job.piece, job.pixels, *job.bevel->mask, bevelRadius);
                    kept->pixels = std::move (job.pixels);
                    layer.keptPasses[job.piece] = std::move (kept);
                }
                job.pixels.release();
                job.madeBevel.reset();
            }
        }
    }

    void noteLeaving (const PiecePixels& p)
    {
        if (p.leavesImage)
            layer.tilesLeaveImage = true;
        if (! context.fullSizeRender && p.trace.piece != nullptr)
            layer.piecesLeavingImage[p.trace.piece] = p.leavesImage;
    }

    void finishFirstPassPiece (const PiecePixels& p)
    {
        noteLeaving (p);
        if (p.hasShape)
        {
            const PixelRect walked = p.walked;
            PixelRect touched = walked;
            if (window.clip)
                touched = PixelRect (std::max (walked.left, (float) window.neededLeft),
                                     std::max (walked.top, (float) window.neededTop),
                                     std::min (walked.right, (float) window.neededRight),
                                     std::min (walked.bottom, (float) window.neededBottom));
            uniteRects (firstPassArea, touched);
        }
        layer.lastPieceTrace.push_back (p.trace);
    }

    /** A piece over the others: its own heights, shadow and lighting inside its shadow bounds. */
    void drawSecondPassPiece (PuzzlePiecesPlacement& piece)
    {
        PieceJob job;
        preparePiece (job, piece, true);
        runPieceJob (job, bandsFor (job.pixels));
        keepBevelField (job);
        auto& p = job.pixels;
        noteLeaving (p);
        if (! p.hasShape)
        {
            layer.lastPieceTrace.push_back (p.trace);
            return;
        }
        const PiecePixels* laid = &p;
        forEachRowBand (p.top, p.bottom, rowBandCount (p.top, p.bottom, 16),
                        [&] (int, int begin, int end)
                        { layPiecePixels (&laid, 1, begin, end, 0, width() - 1, pieceBuffer, heights, nullptr); });
        PixelRect walked = p.walked;
        const auto whole = PixelRect::wholeImage (width(), height());

        if (layer.heightProbe)
            layer.heightProbe (2, &piece, heights);
        PixelRect shadowArea = layer.shading->getShadowBounds (walked, heights, context.scale, 1.0f);
        clipRectToBounds (shadowArea, whole);
        p.trace.shadowBounds = shadowArea;
        const int cw = truncToInt (shadowArea.right - shadowArea.left + 1.0f),
                  ch = truncToInt (shadowArea.bottom - shadowArea.top + 1.0f);
        if (cw > 0 && ch > 0)
        {
            SxImageAlphaByte coverCut (cw, ch);
            SxImageRgbaBytes pixelCut (cw, ch);
            FloatMap heightCut (cw, ch);
            PixelRect from = shadowArea;
            copyAlphaImageRegion (coverCut, coverage, from, 0.0f, 0.0f);
            pixelCut.copyRect (pieceBuffer, shadowArea, 0.0f, 0.0f);
            copyFloatMapRegion (heightCut, heights, shadowArea, 0.0f, 0.0f);

            layer.shading->renderShadows (pixelCut, nullptr, heightCut, nullptr, context.fullSizeRender, context.scale,
                                          1.0f);

            material.textureStrength = layer.paperTexture * 0.25f;
            p.trace.draws[4] = sharedRandomFloat();
            p.trace.draws[5] = sharedRandomFloat();
            material.textureOffset[0] = piece.scale.x * p.trace.draws[4];
            material.textureOffset[1] = piece.scale.y * p.trace.draws[5];
            material.textureScale = layer.paperTextureScale * 0.4f + 0.3f;

            layer.shading->shadeImage (&pixelCut, pixelCut, &coverCut, heightCut, material, 1.0f, nullptr);

            pieceBuffer.copyRect (pixelCut, PixelRect::wholeImage (cw, ch), shadowArea.left, shadowArea.top);
            work.compositeOver (pieceBuffer, &shadowArea);

            PixelRect clearRect = shadowArea;
            pieceBuffer.fillRect (clearRect, 0u);
            coverage.fillRect (shadowArea, 0);
            clearFloatMapRect (heights, shadowArea);
        }
        layer.lastPieceTrace.push_back (p.trace);
    }
};
} // namespace

//==============================================================================
void PuzzlePieces::pruneBevelFields()
{
    if (tiles == prunedTiles)
        return;
    prunedTiles = tiles;
    std::set<const PhotoJoinerPlacement*> current (tiles.begin(), tiles.end());
    for (auto it = bevelFields.begin(); it != bevelFields.end();)
        it = current.count (it->first) != 0 ? std::next (it) : bevelFields.erase (it);
    for (auto it = drawMaps.begin(); it != drawMaps.end();)
        it = current.count (it->first) != 0 ? std::next (it) : drawMaps.erase (it);
    for (auto it = piecesLeavingImage.begin(); it != piecesLeavingImage.end();)
        it = current.count (it->first) != 0 ? std::next (it) : piecesLeavingImage.erase (it);
    for (auto it = keptPasses.begin(); it != keptPasses.end();)
        it = current.count (it->first) != 0 ? std::next (it) : keptPasses.erase (it);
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

void PuzzlePieces::releaseGrainCache() { grainCache.release(); }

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
    releaseWizardPreviewImage();
    lastPieceTrace.clear();
    keptPassesLaid = 0;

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
    {
        const std::lock_guard<std::mutex> making (tilesBeingMade);
        createPuzzleMasks();
    }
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
    PuzzleRenderScratch fullSizeScratch;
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
                spare = SxImageRef<SxImageRgbaBytes>::adopt (holder);
                holder = previous;
            }
        }
        SxImageRgbaBytes*& holder;
        SxImageRef<SxImageRgbaBytes>& spare;
        SxImageRgbaBytes* previous = nullptr;
    } before { workImage, scratch.spare };
    if (! fullRegion)
    {
        // Only the region of it is kept, so only the region must start clear.
        if (scratch.spare == nullptr)
            scratch.spare = makeSxImage<SxImageRgbaBytes> (W, H);
        else
        {
            PixelRect cleared = context.region;
            scratch.spare->fillRect (cleared, 0u);
        }
        before.previous = workImage;
        workImage = scratch.spare.release();
    }

    updateBackgroundImage (context);

    // The paper texture is decoded once per layer (a drag renders many times a second); a pack without it is
    // asked again at the next render.
    if (paperTextureMask == nullptr)
        paperTextureMask =
            SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("PhotoJoiner_Resources", "Texture04_t"));
    SxMaterial material;
    material.texture = paperTextureMask.get();
    material.textureStrength = paperTexture * 0.25f;
    material.textureScale = paperTextureScale * 0.4f + 0.3f;
    material.tileTexture = true;
    material.fullShiftImage = nullptr;
    material.fullShiftMix = 0.0f;
    material.setHeightMap (&heights, context.fullSizeRender);

    shading->prepareLights (*workImage, true);
    updateGrainCache (context);
    const SxImageAlphaByte* grains[3] { grainCache.masks[0].get(), grainCache.masks[1].get(),
                                        grainCache.masks[2].get() };
    if (context.fullSizeRender)
        grains[1] = grains[2] = grains[0];

    const float bevelRadius = (bevelSize * 0.75f + 0.25f) * 2.0f * (settings->tileSize * 0.5f + 1.2f) * context.scale;

    PieceRenderer renderer { *this,       context,  *workImage,           coverage,    &unionMask,  heights,
                             pieceBuffer, material, PieceRenderWindow {}, bevelRadius, PixelRect {} };
    auto& window = renderer.window;
    window.look = this;
    window.width = W;
    window.height = H;
    window.photo = context.sourceImage;
    window.grains = grains;
    window.backdrop = packedColour (tileBackgroundColor);
    window.fullSize = context.fullSizeRender;
    std::copy (std::begin (grainCache.seeds), std::end (grainCache.seeds), window.grainSeeds);
    // A full working-size render starts the kept passes afresh; a partial one can lay them only for the
    // photo they were worked out from.
    if (! context.fullSizeRender && fullRegion)
        keptPasses.clear();
    if (! context.fullSizeRender && (fullRegion || ! keptPasses.empty()))
        window.photoSignature = imageSignature (*context.sourceImage);

    // A partial render redraws every piece whose shadow can reach the region, so shadows cast into it
    // from pieces outside it stay.
    const PixelRect margin = fullRegion ? PixelRect (0.0f, 0.0f, 0.0f, 0.0f) : getShadowMargin (context);
    if (! fullRegion)
    {
        // A point's shadow lands within the margin of it, so the casters of the region lie within the margin
        // mirrored; 4 more for the neighbours that normals and shadow edges read, and rounding.
        const float slack = 4.0f;
        window.clip = true;
        window.neededLeft = truncToInt (std::floor (context.region.left - margin.right - slack));
        window.neededTop = truncToInt (std::floor (context.region.top - margin.bottom - slack));
        window.neededRight = truncToInt (std::ceil (context.region.right - margin.left + slack));
        window.neededBottom = truncToInt (std::ceil (context.region.bottom - margin.top + slack));
        // A pixel's colour and lighting mask feed only that pixel, so they are needed only where it is kept.
        const auto kept = keptOfRegion (context.region, W, H);
        window.colourLeft = truncToInt (std::floor (kept.left));
        window.colourTop = truncToInt (std::floor (kept.top));
        window.colourRight = truncToInt (std::ceil (kept.right));
        window.colourBottom = truncToInt (std::ceil (kept.bottom));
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
    // Only where the first-pass pieces drew is anything covered.
    shading->renderShadows (pieceBuffer, nullptr, heights, fullRegion ? nullptr : &context.region,
                            context.fullSizeRender, context.scale, 1.0f, &renderer.firstPassArea);
    PixelRect shadeRect = context.region;
    shading->shadeImage (&pieceBuffer, pieceBuffer, &unionMask, heights, material, 1.0f,
                         fullRegion ? nullptr : &shadeRect);
    // The pieces cleaned the coverage behind them; heights and pixels lie only where they drew, and the
    // shadows and lighting of a partial render only inside its region.
    PixelRect drawn = fullRegion ? whole : context.region;
    uniteRects (drawn, renderer.firstPassArea);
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
                            clearFloatMapRect (heights, rowsOf (dx0, dy0, dx1, dy1));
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

    if (! fullRegion)
    {
        const std::set<const PhotoJoinerPlacement*> drawnPieces (candidates.begin(), candidates.end());
        for (const auto& [piece, leaves] : piecesLeavingImage)
            if (leaves && drawnPieces.count (piece) == 0)
                tilesLeaveImage = true;
    }

    if (before.previous != nullptr && ! isEmptyRect (context.region))
    {
        const auto kept = keptOfRegion (context.region, W, H);
        if (kept.left <= kept.right && kept.top <= kept.bottom)
            before.previous->copyRect (*workImage, kept, kept.left, kept.top);
    }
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

    if (context.interactive && moveImageTool != nullptr && moveImageTool->isActive() && context.sourceImage != nullptr)
        paintTileDragPreview (*renderBuffer, getSelectedTiles(), *context.sourceImage,
                              packedColour (tileBackgroundColor),
                              [] (const PhotoJoinerPlacement& tile) { return pieceMaskOf (tile); });

    return renderBuffer;
}
