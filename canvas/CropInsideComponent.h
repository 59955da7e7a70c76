#pragma once

#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"
#include "toolkit/SxComponent.h"

class CropController;

/** The interactive picture of the crop panel: the owner's source photo shown in an image area laid out
    once, dimmed outside a crop rectangle whose corners the user drags, or which the user moves whole.

    Rectangles are PixelRects (inclusive right and bottom) in this component's coordinates; the
    normalised rectangle maps the image area's first and last pixel to 0 and 1. */
class CropInsideComponent : public SxComponent
{
public:
    enum DragMode
    {
        noDrag = 0,
        topLeftCorner = 1,
        topRightCorner = 2,
        bottomLeftCorner = 3,
        bottomRightCorner = 4,
        moveFrame = 5
    };

    explicit CropInsideComponent (CropController& owner);
    ~CropInsideComponent() override;

    //==============================================================================
    /** Picks the corner within 20 px of the press (first of 1-4), else a move when the press is inside
        the frame, else nothing. */
    void mouseDown (const juce::MouseEvent&) override;
    /** Drags the picked corner or moves the frame, inside the image area. */
    void mouseDrag (const juce::MouseEvent&) override;
    /** The drag mode stays until the next press. */
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    /** The picture is laid out once, never again on a resize. */
    void resized() override {}

    //==============================================================================
    /** Sets the frame from a rectangle in 0..1 of the image area (laying out first when needed). A
        non-finite, inverted or empty rectangle keeps the frame. */
    virtual void setNormalisedRectangle (const PixelRect& normalised);
    /** The frame in 0..1 of the image area; (0, 0, 1, 1) while nothing is laid out. */
    virtual PixelRect getNormalisedRectangle() const;
    /** Stores the mode; modes other than 0 centre a frame of the mode's ratio. */
    virtual void setAspectMode (int mode);
    virtual int getAspectMode() const { return aspectMode; }
    /** 0: the image area's own whole-pixel ratio; 1-6 the fixed ratios; any other mode 1.0. */
    virtual float getAspectRatio() const;
    /** A size (x width, y height) bent to the mode's ratio: for width < height the height becomes
        ratio x width, else the width ratio x height. Mode 0 leaves it. */
    virtual juce::Point<float> constrainWidth (juce::Point<float> size) const;
    /** A size whose height follows its width: width / (ratio / area ratio). Mode 0 leaves it. */
    virtual juce::Point<float> constrainHeight (juce::Point<float> size) const;

    //==============================================================================
    /** Lays the picture out when it is not yet laid out: the image area, the frame and the display
        picture. Nothing without a source that has pixels or when the component is too small. */
    void initRectangle();

    /** True once the image area is set. */
    bool isLaidOut() const noexcept;

    PixelRect getImageArea() const noexcept { return imageArea; }
    PixelRect getCropRect() const noexcept { return cropRect; }
    int getDragMode() const noexcept { return dragMode; }
    QuadPoint getLastPointerPoint() const noexcept { return lastPointerPoint; }
    /** The source rescaled to 1.5 times the image area's size; null until laid out. */
    const juce::Image& getDisplayPicture() const noexcept { return displayPicture; }

    /** The image area's size in whole pixels: trunc(right - left + 1), trunc(bottom - top + 1). */
    static juce::Point<int> wholePixelSize (const PixelRect& r);

protected:
    /** Every repaint of this component goes through here. */
    virtual void repaintArea (juce::Rectangle<int> area);

private:
    void repaintCornerDrag (const PixelRect& before, juce::Point<float> fixedCorner);
    void repaintMove (const PixelRect& before);

    CropController& owner;
    juce::Image displayPicture;
    PixelRect imageArea { 0.0f, 0.0f, 0.0f, 0.0f };
    PixelRect cropRect { 0.0f, 0.0f, 0.0f, 0.0f };
    int aspectMode = 0;
    int dragMode = noDrag;
    QuadPoint lastPointerPoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropInsideComponent)
};
