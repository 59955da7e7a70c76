#pragma once

class Layer;
class SxImageRgbaBytes;
class SxPropertySet;
struct LayerRenderContext;
struct LayerSaveOptions;

namespace juce
{
class Component;
}

/** A sub-effect a layer forwards its save, load, render, reset, rescale, refresh, control and tool-bar
    calls to. Every operation does nothing unless overridden. */
class LayerEffectItem
{
public:
    virtual ~LayerEffectItem() = default;

    virtual void refresh() {}
    virtual void controlChanged (juce::Component* sender) {}
    virtual void unusedHook() {}
    virtual void createToolBar (Layer* layer, juce::Component* parent) {}
    virtual void loadProperties (SxPropertySet& set, const LayerSaveOptions& options) {}
    virtual void saveProperties (SxPropertySet& set, const LayerSaveOptions& options) {}
    virtual void reset (SxImageRgbaBytes* newSourceImage, bool flag) {}
    virtual void releaseUI() {}
    virtual void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) {}
    virtual void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) {}
    virtual void render (LayerRenderContext& context) {}
};
