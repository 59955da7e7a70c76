#include "layers/PhotoJoinerPlacement.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerLoadReport.h"

#include <cmath>

int32_t seedFromFloat (float v) { return truncToInt ((double) v); }

void fitToProportions (SxPlacement& placement, float width, float height)
{
    if (width > 0.0f && height > 0.0f)
    {
        const float a = width / height;
        if (a < 1.0f)
            placement.scale.y = placement.scale.x / a;
        else
            placement.scale.x = a * placement.scale.y;
    }
    placement.update();
}

namespace
{
/** A stored number that is not finite (a hand-edited record) reads as the key's default. */
double readFinite (const SxPropertySet& set, const char* key, double fallback)
{
    const double v = set.getDoubleValue (key, fallback);
    return std::isfinite (v) ? v : fallback;
}

bool isUsableSize (double v) { return std::isfinite (v) && v > 0.0; }
} // namespace

PhotoJoinerPlacement::PhotoJoinerPlacement()
{
    SxPlacement::update();
    imagePlacement.center = QuadPoint (0.0f, 0.0f);
    imagePlacement.scale = QuadPoint (1.0f, 1.0f);
    imagePlacement.orientation = 0.0;
    imagePlacement.update();
}

PhotoJoinerPlacement::~PhotoJoinerPlacement() { releaseImage(); }

void PhotoJoinerPlacement::update()
{
    SxPlacement::update();

    seedSharedRandom (seed);
    (void) sharedRandomFloat(); // keeps the sequence
    curlPower = sharedRandomFloat() * 2.0f;
    curlSpread = sharedRandomFloat() * 0.45f + 1.0f;
    const float depth = fixedCurlDepth ? curl : sharedRandomFloat() * curl;
    curlDepth = depth * 0.5f;
    fadeReach = sharedRandomFloat() * 0.75f;
}

void PhotoJoinerPlacement::copyFrom (const PhotoJoinerPlacement& other)
{
    if (&other == this)
        return;

    static_cast<SxPlacement&> (*this) = static_cast<const SxPlacement&> (other);
    imagePlacement = other.imagePlacement;
    setCustomImage (other.customImage);
    imageLocation = other.imageLocation;
    contrastVariation = other.contrastVariation;
    colorVariation = other.colorVariation;
    saturation = other.saturation;
    curl = other.curl;
    fixedCurlDepth = other.fixedCurlDepth;
    paperTexture = other.paperTexture;
    paperTextureScale = other.paperTextureScale;
    grain = other.grain;
    paperFade = other.paperFade;
    paperFadeColor = other.paperFadeColor;
    seed = other.seed;
    curlPower = other.curlPower;
    curlSpread = other.curlSpread;
    fadeReach = other.fadeReach;
    curlDepth = other.curlDepth;
}

void PhotoJoinerPlacement::setCustomImage (SxImageRgbaBytes* image)
{
    if (image == customImage)
        return;
    if (image != nullptr)
        image->incRef();
    releaseImage();
    customImage = image;
}

void PhotoJoinerPlacement::releaseImage()
{
    if (customImage != nullptr)
        customImage->decRef();
    customImage = nullptr;
}

//==============================================================================
void PhotoJoinerPlacement::saveProperties (const LayerSaveOptions& options, SxPropertySet& parent,
                                           const juce::String& key, float imageWidth, float imageHeight)
{
    SxPropertySet record;
    record.setFloatValue ("origImageSize.x", imageWidth);
    record.setFloatValue ("origImageSize.y", imageHeight);
    record.setFloatValue ("transform.center.x", center.x);
    record.setFloatValue ("transform.center.y", center.y);
    record.setFloatValue ("transform.scale.x", scale.x);
    record.setFloatValue ("transform.scale.y", scale.y);
    record.setFloatValue ("transform.orientation", (float) orientation);
    record.setIntValue ("isSelected", isSelected ? 1 : 0);
    record.setFloatValue ("imagePlacement.center.x", imagePlacement.center.x);
    record.setFloatValue ("imagePlacement.center.y", imagePlacement.center.y);
    record.setFloatValue ("imagePlacement.scale.x", imagePlacement.scale.x);
    record.setFloatValue ("imagePlacement.scale.y", imagePlacement.scale.y);
    record.setFloatValue ("imagePlacement.orientation", (float) imagePlacement.orientation);
    record.setFloatValue ("contrastVariation", contrastVariation);
    record.setFloatValue ("colorVariation", colorVariation);
    record.setFloatValue ("saturation", saturation);
    record.setFloatValue ("curl", curl);
    record.setBoolValue ("fixedCurlDepth", fixedCurlDepth);
    record.setFloatValue ("paperTexture", paperTexture);
    record.setFloatValue ("paperTextureScale", paperTextureScale);
    record.setIntValue ("seed", seed);
    record.setFloatValue ("grain", grain);
    record.setFloatValue ("paperFade", paperFade);
    record.setFloatValue ("paperFadeColor.red", (float) paperFadeColor.red);
    record.setFloatValue ("paperFadeColor.green", (float) paperFadeColor.green);
    record.setFloatValue ("paperFadeColor.blue", (float) paperFadeColor.blue);
    record.setFloatValue ("paperFadeColor.alpha", (float) paperFadeColor.alpha);
    record.setStringValue ("imageLocation",
                           imageLocation.isNotEmpty() && customImage != nullptr ? imageLocation : juce::String());

    if (options.inMemory != 0 || options.forCopy != 0)
    {
        parent.addChildSet (record, key);
    }
    else
    {
        std::unique_ptr<juce::XmlElement> xml (record.createPlistXml());
        parent.setValue (key, xml.get());
    }
}

void PhotoJoinerPlacement::loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent,
                                           const juce::String& key, float currentWidth, float currentHeight,
                                           LayerLoadReport* report)
{
    releaseImage();

    SxPropertySet record;
    if (options.inMemory != 0 || options.forCopy != 0)
        record = parent.getChildSet (key);
    else if (auto xml = parent.getXmlValue (key))
        record.restoreFromPlistXml (*xml);

    const QuadPoint current (currentWidth, currentHeight);
    double ox = record.getDoubleValue ("origImageSize.x", 0.0);
    double oy = record.getDoubleValue ("origImageSize.y", 0.0);
    if (! isUsableSize (ox) || ! isUsableSize (oy))
    {
        // No defined fit: the record counts as stored for the current image.
        if (report != nullptr)
            report->addWarning (key + ": no usable \"origImageSize\", taken as stored at the current size");
        ox = currentWidth;
        oy = currentHeight;
    }
    const QuadPoint original ((float) ox, (float) oy);

    QuadPoint c ((float) readFinite (record, "transform.center.x", 0.0),
                 (float) readFinite (record, "transform.center.y", 0.0));
    QuadPoint z ((float) readFinite (record, "transform.scale.x", 0.0),
                 (float) readFinite (record, "transform.scale.y", 0.0));
    const double angle = readFinite (record, "transform.orientation", 0.0);
    isSelected = record.getIntValue ("isSelected", 0) != 0;

    rescaleVector (z, current, original, rescaleUniformSmaller);
    rescaleVector (c, current, original, rescaleFitAndCentre);
    center = c;
    scale = z;
    orientation = angle;

    contrastVariation = (float) readFinite (record, "contrastVariation", 0.0);
    colorVariation = (float) readFinite (record, "colorVariation", 0.0);
    saturation = (float) readFinite (record, "saturation", 0.0);
    curl = (float) readFinite (record, "curl", 0.0);
    fixedCurlDepth = record.getBoolValue ("fixedCurlDepth", false);
    paperTexture = (float) readFinite (record, "paperTexture", 0.0);
    paperTextureScale = (float) readFinite (record, "paperTextureScale", 0.0);
    paperFade = (float) readFinite (record, "paperFade", 0.0);
    const auto channel = [&] (const char* name) { return truncToLowByte (readFinite (record, name, 0.0)); };
    paperFadeColor.red = channel ("paperFadeColor.red");
    paperFadeColor.green = channel ("paperFadeColor.green");
    paperFadeColor.blue = channel ("paperFadeColor.blue");
    paperFadeColor.alpha = channel ("paperFadeColor.alpha");
    seed = record.getIntValue ("seed", 0);
    grain = (float) readFinite (record, "grain", 0.0);

    imageLocation = record.getValue ("imageLocation", {});

    QuadPoint ic ((float) readFinite (record, "imagePlacement.center.x", 0.0),
                  (float) readFinite (record, "imagePlacement.center.y", 0.0));
    QuadPoint iz ((float) readFinite (record, "imagePlacement.scale.x", 0.0),
                  (float) readFinite (record, "imagePlacement.scale.y", 0.0));
    const double imageAngle = readFinite (record, "imagePlacement.orientation", 0.0);
    rescaleVector (iz, current, original, rescaleUniformLarger);
    rescaleVector (ic, current, original, rescaleFitAndCentre);
    imagePlacement.center = ic;
    imagePlacement.scale = iz;
    imagePlacement.orientation = imageAngle;

    if (imageLocation.isEmpty())
        fitToProportions (imagePlacement, currentWidth, currentHeight);
    else
        imagePlacement.update();

    update();
}
