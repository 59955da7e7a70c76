#include "layers/PuzzlePieces/LayoutPuzzlePiecesPlacement.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerLoadReport.h"
#include "layers/PuzzlePieces/PuzzleMaskStorage.h"

#include <cmath>

using namespace PuzzleMaskStorage;

LayoutPuzzlePiecesPlacement::LayoutPuzzlePiecesPlacement()
{
    center = QuadPoint (0.0f, 0.0f);
    scale = QuadPoint (1.0f, 1.0f);
    orientation = 0.0;
    isSelected = false;
    update();
    shapeMaskFileName = "shapeMask" + juce::String (truncToInt (systemRandomFloat() * 1000.0f));
}

LayoutPuzzlePiecesPlacement::~LayoutPuzzlePiecesPlacement() { setShapeMask (nullptr); }

void LayoutPuzzlePiecesPlacement::setShapeMask (SxImageAlphaByte* mask)
{
    if (mask == shapeMask)
        return;
    if (mask != nullptr)
        mask->incRef();
    if (shapeMask != nullptr)
        shapeMask->decRef();
    shapeMask = mask;
}

void LayoutPuzzlePiecesPlacement::saveProperties (const LayerSaveOptions& options, SxPropertySet& parent,
                                                  const juce::String& key, float imageWidth, float imageHeight)
{
    SxPropertySet record;
    record.setFloatValue ("transform.center.x", center.x);
    record.setFloatValue ("transform.center.y", center.y);
    record.setFloatValue ("transform.scale.x", scale.x);
    record.setFloatValue ("transform.scale.y", scale.y);
    record.setFloatValue ("transform.orientation", (float) orientation);
    record.setFloatValue ("origImageSize.x", imageWidth);
    record.setFloatValue ("origImageSize.y", imageHeight);
    record.setBoolValue ("isSelected", isSelected);
    record.setStringValue ("shapeMaskFileName", shapeMaskFileName);
    if (shapeMask != nullptr)
        saveMask (record, "shapeMask", *shapeMask, options);

    if (attachesMasks (options))
    {
        parent.addChildSet (record, key);
    }
    else
    {
        std::unique_ptr<juce::XmlElement> xml (record.createPlistXml());
        parent.setValue (key, xml.get());
    }
}

void LayoutPuzzlePiecesPlacement::loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent,
                                                  const juce::String& key, float currentWidth, float currentHeight,
                                                  LayerLoadReport* report)
{
    setShapeMask (nullptr);

    SxPropertySet record;
    if (attachesMasks (options))
        record = parent.getChildSet (key);
    else if (auto xml = parent.getXmlValue (key))
        record.restoreFromPlistXml (*xml);

    QuadPoint c (readFiniteFloat (record, "transform.center.x", 0.0f),
                 readFiniteFloat (record, "transform.center.y", 0.0f));
    QuadPoint z (readFiniteFloat (record, "transform.scale.x", 0.0f),
                 readFiniteFloat (record, "transform.scale.y", 0.0f));
    orientation = readFiniteFloat (record, "transform.orientation", 0.0f);
    isSelected = record.getIntValue ("isSelected", 0) != 0;

    const QuadPoint current (currentWidth, currentHeight);
    QuadPoint stored (readFiniteFloat (record, "origImageSize.x", 0.0f),
                      readFiniteFloat (record, "origImageSize.y", 0.0f));
    if (! (stored.x > 0.0f) || ! (stored.y > 0.0f))
    {
        // Without a stored size there is no ratio to fit by: the cut-out counts as made for this image.
        if (report != nullptr)
            report->addWarning (key + ": no usable \"origImageSize\", taken as stored at the current size");
        stored = current;
    }

    rescaleVector (z, current, stored, rescaleUniformSmaller);
    rescaleVector (c, current, stored, rescaleFitAndCentre);
    center = c;
    scale = z;

    if (const auto mask = loadMask (record, "shapeMask", options, report))
        setShapeMask (mask.get());
    update();
}
