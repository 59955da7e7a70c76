#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "layers/PuzzlePieces/PuzzleMaskStorage.h"

using namespace PuzzleMaskStorage;

PuzzlePiecesPlacement::~PuzzlePiecesPlacement() { setPieceMask (nullptr); }

void PuzzlePiecesPlacement::update()
{
    PhotoJoinerPlacement::update();
    curlDepth = curl * 0.75f * 7.0f;
}

void PuzzlePiecesPlacement::copyFrom (const PhotoJoinerPlacement& other)
{
    PhotoJoinerPlacement::copyFrom (other);

    if (auto* piece = dynamic_cast<const PuzzlePiecesPlacement*> (&other))
    {
        originalCenter = piece->originalCenter;
        originalScale = piece->originalScale;
        originalOrientation = piece->originalOrientation;
        tileMoved = piece->tileMoved;
        setPieceMask (piece->pieceMask);
        puzzlePieceFileName = piece->puzzlePieceFileName;
    }
}

void PuzzlePiecesPlacement::setPieceMask (SxImageAlphaByte* mask)
{
    if (mask == pieceMask)
        return;
    if (mask != nullptr)
        mask->incRef();
    if (pieceMask != nullptr)
        pieceMask->decRef();
    pieceMask = mask;
}

void PuzzlePiecesPlacement::saveProperties (const LayerSaveOptions& options, SxPropertySet& parent,
                                            const juce::String& key, float imageWidth, float imageHeight)
{
    PhotoJoinerPlacement::saveProperties (options, parent, key, imageWidth, imageHeight);

    parent.setFloatValue ("origImageSize.x", imageWidth);
    parent.setFloatValue ("origImageSize.y", imageHeight);
    parent.setFloatValue (key + "originalCenter.x", originalCenter.x);
    parent.setFloatValue (key + "originalCenter.y", originalCenter.y);
    parent.setFloatValue (key + "originalScale.x", originalScale.x);
    parent.setFloatValue (key + "originalScale.y", originalScale.y);
    parent.setFloatValue (key + "originalOrientation", originalOrientation);
    parent.setStringValue (key + "puzzlePieceFileName", puzzlePieceFileName);
    parent.setBoolValue (key + "hasTileBeenMoved", hasTileBeenMoved());
    if (pieceMask != nullptr)
        saveMask (parent, key + "maskImage", *pieceMask, options);
}

void PuzzlePiecesPlacement::loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent,
                                            const juce::String& key, float currentWidth, float currentHeight,
                                            LayerLoadReport* report)
{
    QuadPoint stored (readFiniteFloat (parent, "origImageSize.x", 0.0f),
                      readFiniteFloat (parent, "origImageSize.y", 0.0f));
    if (stored.x == 0.0f || stored.y == 0.0f)
        stored = QuadPoint (currentWidth, currentHeight);

    originalCenter =
        QuadPoint (readFiniteFloat (parent, key + "originalCenter.x", 0.0f) + (currentWidth - stored.x) * 0.5f,
                   readFiniteFloat (parent, key + "originalCenter.y", 0.0f) + (currentHeight - stored.y) * 0.5f);
    originalScale = QuadPoint (readFiniteFloat (parent, key + "originalScale.x", 0.0f),
                               readFiniteFloat (parent, key + "originalScale.y", 0.0f));
    originalOrientation = readFiniteFloat (parent, key + "originalOrientation", 0.0f);
    puzzlePieceFileName = parent.getValue (key + "puzzlePieceFileName", {});
    tileMoved = parent.getBoolValue (key + "hasTileBeenMoved", false);

    setPieceMask (nullptr);
    if (const auto mask = loadMask (parent, key + "maskImage", options, report))
        setPieceMask (mask.get());

    PhotoJoinerPlacement::loadProperties (options, parent, key, currentWidth, currentHeight, report);
}
