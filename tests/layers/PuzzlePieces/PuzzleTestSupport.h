#pragma once

// Fixtures shared by the puzzle layer tests.

#include "layers_support/TestLayerHost.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"

/** A mask whose every byte differs from its neighbours' (x * 3 + y * 7 + salt). */
inline SxImageRef<SxImageAlphaByte> makeDistinctMask (int width, int height, int salt = 0)
{
    auto mask = makeSxImage<SxImageAlphaByte> (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->getRow (y)[x] = (juce::uint8) ((x * 3 + y * 7 + salt) & 0xff);
    return mask;
}

inline bool sameBytes (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           std::equal (a.pixels, a.pixels + (size_t) a.getWidth() * (size_t) a.getHeight(), b.pixels);
}

/** A puzzle layer on a host whose working image has the given size. */
struct Puzzle
{
    Puzzle (int width, int height) : photo (makeSxImage<SxImageRgbaBytes> (width, height))
    {
        host.photo = photo.get();
        layer.layerCallback = &host;
    }

    /** A piece generated at (centre, size), with a mask of its own when maskWidth > 0. */
    PuzzlePiecesPlacement* addPiece (QuadPoint centre, QuadPoint size, int maskWidth = 0, int maskHeight = 0)
    {
        auto* piece = new PuzzlePiecesPlacement();
        piece->center = piece->originalCenter = centre;
        piece->scale = piece->originalScale = size;
        piece->orientation = piece->originalOrientation = 0.0f;
        piece->seed = 1000 + (int) layer.tiles.size();
        piece->puzzlePieceFileName = "puzzlePieceFileName" + juce::String ((int) layer.tiles.size());
        piece->imagePlacement.center = QuadPoint ((float) photo->getWidth() / 2.0f, (float) photo->getHeight() / 2.0f);
        piece->imagePlacement.scale = QuadPoint ((float) photo->getWidth(), (float) photo->getHeight());
        piece->imagePlacement.update();
        if (maskWidth > 0)
        {
            piece->setPieceMask (makeDistinctMask (maskWidth, maskHeight, (int) layer.tiles.size()).get());
        }
        piece->update();
        layer.tiles.push_back (piece);
        return piece;
    }

    /** A cut-out at (centre, size) with a distinct mask of the given size. */
    LayoutPuzzlePiecesPlacement* addCutout (QuadPoint centre, QuadPoint size, int maskWidth = 6, int maskHeight = 4)
    {
        auto* cutout = layer.layoutTiles.add (new LayoutPuzzlePiecesPlacement());
        cutout->center = centre;
        cutout->scale = size;
        cutout->update();
        cutout->setShapeMask (makeDistinctMask (maskWidth, maskHeight, 50 + layer.layoutTiles.size()).get());
        return cutout;
    }

    /** A conform shape of the given size, placed centred over the photo. */
    void setConformShape (int width, int height)
    {
        auto& settings = layer.getPuzzleSettings();
        settings.setConformShape (makeDistinctMask (width, height, 99).get());
        settings.conformPlacement.center =
            QuadPoint ((float) photo->getWidth() / 2.0f, (float) photo->getHeight() / 2.0f);
        settings.conformPlacement.scale = QuadPoint ((float) width, (float) height);
        settings.conformPlacement.update();
    }

    TestLayerHost host;
    SxImageRef<SxImageRgbaBytes> photo;
    PuzzlePiecesPro layer;
};
