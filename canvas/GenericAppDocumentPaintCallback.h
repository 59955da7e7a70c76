#pragma once

namespace juce
{
class Graphics;
}

class GenericAppDocument;

/** Draws over everything else on the canvas, last in its paint. */
class GenericAppDocumentPaintCallback
{
public:
    virtual void paintOnDocument (GenericAppDocument* canvas, juce::Graphics& g) {}

protected:
    // The canvas never deletes its paint callback.
    ~GenericAppDocumentPaintCallback() = default;
};
