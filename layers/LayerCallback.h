#pragma once

class SxImageRgbaBytes;
class SxTool;

/** A layer's host. Every operation does nothing (or answers none) unless the host overrides it. */
class LayerCallback
{
public:
    virtual ~LayerCallback() = default;

    /** The display-size source image layers render from. */
    virtual SxImageRgbaBytes* getWorkingImage() { return nullptr; }
    /** The full-size source image. */
    virtual SxImageRgbaBytes* getOriginalImage() { return nullptr; }
    virtual void repaintDocument() {}
    /** A layer finished an edit: record an undo snapshot. */
    virtual void pushUndoState() {}
    virtual void setCurrentTool (SxTool* tool) {}
};
