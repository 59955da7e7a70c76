#pragma once

#include "canvas/GenericAppDocumentMouseInterceptCallback.h"
#include "canvas/GenericAppDocumentPaintCallback.h"
#include "canvas/SxPointerEvent.h"
#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"
#include "imaging/SxImageRef.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxTool;
class SxTransform;

/** The fit of a w x h picture scaled by scale, at the origin: the largest rectangle of the picture's
    proportions, in whole pixels, centred in trunc(scale x w) x trunc(scale x h). The canvas places its
    picture with it, and the crop picture lays itself out with the same arithmetic. */
PixelRect fitPictureRect (juce::int64 w, juce::int64 h, float scale);

/** The canvas of the main window: shows the working image with zoom and pan over a checkerboard with a
    soft drop shadow, maps between view and image coordinates (view = image x zoom + pan), and routes its
    mouse input to a mouse-intercept callback when one is set, else to the current tool.

    Ownership of the pictures it is handed:
    - the working image (setImage) is neither owned nor reference-counted: the controller owns it, and
      hands the canvas the new image (or none) before it frees the old one;
    - the replacement and overlay pictures are held with one reference each;
    - the mask is not owned; the canvas owns the red tint it draws from it.

    The five picture setters may be called from worker threads: each holds the framework's
    message-manager lock for its whole duration. When the lock cannot be had (the message loop is
    shutting down), the setter changes nothing and returns. Everything else runs on the message thread. */
class GenericAppDocument : public juce::Component, public juce::Button::Listener, public juce::MultiTimer
{
public:
    /** With becomeCurrentCanvas the canvas becomes the process-wide current canvas and, in standalone
        use, shows the "Drag Image Here" placeholder until its first picture. */
    explicit GenericAppDocument (bool becomeCurrentCanvas);
    ~GenericAppDocument() override;

    /** The canvas made with becomeCurrentCanvas, while it lives; else none. */
    static GenericAppDocument* getCurrentCanvas() noexcept;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Shows another picture instead of the working image (one reference held); none returns to it. */
    virtual void setReplacementImage (SxImageRgbaBytes* image);
    /** Draws a picture over the working image (one reference held); for the picture already held only
        the dirty rectangle is refreshed when one is given; none removes it. */
    virtual void setOverlayImage (SxImageRgbaBytes* image, const PixelRect* dirty);
    /** Draws the mask over the picture as translucent red; for the mask already shown only the dirty
        rectangle is refreshed when one is given; none removes it. */
    virtual void setMaskOverlay (SxImageAlphaByte* mask, const PixelRect* dirty);

    /** (0, 0, W - 1, H - 1), or all zero without an image. */
    virtual PixelRect getImageBounds();
    /** Where the picture lies in the view (with the pan as floats), all zero without an image. */
    virtual PixelRect getImageViewBounds();
    /** max (W, H) / 1024, the unit tools scale handles by; 0 without an image. */
    virtual float getImageSizeUnit();
    /** (W, H), or (0, 0) without an image. */
    virtual QuadPoint getImageSize();

    /** Shows a new working image (none for nothing): the replacement goes, the placeholder goes for
        good, the display image is refreshed in place when the size is unchanged. */
    virtual void setImage (SxImageRgbaBytes* image);
    /** Copies a part of the working image that was rendered in place into the display image and
        repaints only that part of the view. */
    virtual void refreshImageRegion (const PixelRect& region);

    /** A working image's display picture, made off the message thread so that showing it costs no
        pass over its pixels there. */
    struct PreparedImage
    {
        /** Premultiplied exactly as setImage refreshes a display image of the same size in place. */
        juce::Image display;
        /** No pixel of it is transparent. */
        bool opaque = false;
    };

    /** Any thread, touching no canvas: a framework image of the image's size for prepareImageRows;
        spare itself (moved in) when it is an ARGB image of that size that nothing else holds, else a new
        one. */
    static juce::Image makePreparedDisplay (const SxImageRgbaBytes& image, juce::Image spare);
    /** Any thread: writes rows first..last of the image into display (from makePreparedDisplay) and
        tells whether every one of their pixels is opaque. Disjoint bands may be written concurrently. */
    static bool prepareImageRows (const SxImageRgbaBytes& image, const juce::Image& display, int firstRow, int lastRow);
    /** Whether setImage (image) would refresh the current display image in place, which rounds as a
        prepared picture does (a new display image comes from SxImageRgbaBytes::createJuceImage, which
        premultiplies with another rounding). */
    bool refreshesDisplayInPlace (const SxImageRgbaBytes& image) const;
    /** Shows the image as setImage (image) does after a first call, with the picture prepared from its
        current bytes; the display image shown before comes back in prepared.display, for the next
        picture to be written into. A picture of another size than the image is left alone and
        setImage (image) runs instead. */
    virtual void setPreparedImage (SxImageRgbaBytes* image, PreparedImage& prepared);

    /** "zoomInButton" zooms in, "zoomOutButton" zooms out; other buttons are ignored. */
    void buttonClicked (juce::Button* button) override;
    /** Timer 100 steps the view animation. */
    void timerCallback (int timerID) override;

    //==============================================================================
    /** One step down the zoom ladder, keeping the view centre; works without an image. */
    virtual void zoomOut();
    /** One step up the zoom ladder (never beyond 8), keeping the view centre; works without an image. */
    virtual void zoomIn();
    /** Zooms to the ladder step the zoom-in ladder gives for zoom: keeping the view centre within the
        pan limits, or animated to the centred picture. */
    virtual void setZoom (bool animated, float zoom);
    /** The pan that keeps the view centre fixed at the zoom. */
    virtual QuadPoint getPanOffsetForZoom (float zoom);
    /** Animated, zooms to exactly zoom keeping the image point under viewPoint roughly in place (exactly
        for twice the zoom); not animated, setZoom (false, zoom). Non-finite or non-positive zooms are
        ignored. */
    virtual void zoomAboutPoint (const QuadPoint& viewPoint, float zoom, bool animated);
    /** Fits the picture into 95 % of the view, centred. */
    virtual void fitToView (bool animated);
    /** Zoom 1, picture centred. */
    virtual void showActualSize();
    /** Moves the picture within the pan limits; a component of delta that hits a limit is set to 0. */
    virtual void panBy (QuadPoint& delta);

    //==============================================================================
    QuadPoint viewToImagePoint (const QuadPoint& viewPoint) const;
    /** The same for a framework point (what SxToolkitHost::viewToImagePoint forwards). */
    juce::Point<float> viewToImagePoint (juce::Point<float> viewPoint) const;
    QuadPoint imageToViewPoint (const QuadPoint& imagePoint) const;
    PixelRect imageToViewRect (const PixelRect& imageRect) const;

    /** The working image's pixel under a view point as the buffer's 32-bit word (bytes alpha, red,
        green, blue from the lowest address), or 0 outside the image or without one. */
    juce::uint32 getColourAtViewPoint (juce::Point<float> viewPoint) const;

    /** The transform that draws an image of the given size into the view so that it fills the quad. */
    juce::AffineTransform getPlacementTransform (const SxTransform& quad, int imageWidth, int imageHeight) const;
    juce::AffineTransform getPlacementTransform (const SxTransform& quad, const juce::Image& image) const;

    /** A copy of the list of pressed pointers, one entry per input source. */
    std::vector<SxPointerEvent> getActiveMouseEvents() const;

    //==============================================================================
    /** The pointer routing behind mouseDown, mouseDrag and mouseUp once no intercept is set. Tests and
        the pinch paths feed further input sources through these. */
    void pointerDown (const SxPointerEvent& event);
    void pointerDrag (const SxPointerEvent& event);
    void pointerUp (const SxPointerEvent& event);

    //==============================================================================
    /** The current tool (not owned), set by the controller's setCurrentTool. */
    void setCurrentTool (SxTool* tool) noexcept { currentTool = tool; }
    SxTool* getCurrentTool() const noexcept { return currentTool; }

    /** While set, the current tool's paintUnderDocument and paintOverDocument are not called (the
        controller sets it for a full-resolution render). */
    void setHideToolOverlay (bool shouldHide);
    bool isToolOverlayHidden() const noexcept { return hideToolOverlay; }

    float getZoom() const noexcept { return zoom; }
    juce::Point<float> getPan() const noexcept { return pan; }
    /** Sets zoom and pan as given (no ladder, limits or animation) and repaints. */
    void setView (float newZoom, juce::Point<float> newPan);
    bool isAnimating() const noexcept { return isTimerRunning (animationTimer); }

    /** The working image shown, or none. */
    SxImageRgbaBytes* getImage() const noexcept { return imageSource; }
    SxImageRgbaBytes* getReplacementImage() const noexcept { return replacementSource.get(); }
    SxImageRgbaBytes* getOverlayImage() const noexcept { return overlaySource.get(); }
    SxImageAlphaByte* getMaskOverlay() const noexcept { return mask; }

    /** The framework images drawn (premultiplied copies refreshed in place). */
    const juce::Image& getDisplayImage() const noexcept { return displayImage; }
    const juce::Image& getReplacementDisplayImage() const noexcept { return replacementImage; }
    const juce::Image& getOverlayDisplayImage() const noexcept { return overlayImage; }
    const juce::Image& getMaskTintDisplayImage() const noexcept { return tintImage; }
    const SxImageRgbaBytes* getMaskTint() const noexcept { return tint.get(); }

    /** The placeholder component while it exists, else none. */
    juce::Component* getPlaceholder() const noexcept { return placeholder.get(); }

    //==============================================================================
    /** Every repaint of the canvas goes through here. */
    virtual void repaintView (juce::Rectangle<int> area);

    /** The millisecond counter the view animation reads (tests set their own clock). */
    std::function<juce::uint32()> millisecondCounter;

    /** Leaves out the checkerboard and background colour under a picture without transparent pixels,
        where they cannot show (on by default; tests compare both ways). */
    bool skipsBackgroundUnderOpaquePictures = true;

    /** Takes every mouse event while set (the colour picker's eyedropper); not owned. */
    GenericAppDocumentMouseInterceptCallback* mouseIntercept = nullptr;
    /** Paints last, over everything else; not owned. */
    GenericAppDocumentPaintCallback* paintCallback = nullptr;

    static constexpr int animationTimer = 100;
    static constexpr int animationInterval = 30;
    static constexpr int animationDuration = 400;
    /** How far the drop shadow reaches beyond the picture. */
    static constexpr int shadowReach = 22;

private:
    /** The picture rectangle for a zoom and pan, all zero without an image. */
    PixelRect computeImageViewRect (float forZoom, float panX, float panY) const;
    /** The view area the picture and its shadow cover now. */
    juce::Rectangle<int> getPictureArea() const;
    juce::Rectangle<int> getToolOverlayArea() const;
    /** What a view change repaints of the view as it is now: the picture with its shadow, the tool. */
    juce::Rectangle<int> getViewChangeArea() const;
    void zoomKeepingCentre (float newZoom, bool withPanLimits);
    /** Repaints what a view change touched: the picture and shadow before and after, and the tool. */
    void repaintViewChange (juce::Rectangle<int> before);
    void viewChanged (juce::Rectangle<int> before);

    void startViewAnimation (float targetZoom, float targetPanX, float targetPanY);
    void applyPanLimits();
    bool hasImage() const noexcept;
    void deletePlaceholder();

    /** Sets (or with none releases) a held picture and its framework image. */
    void holdPicture (SxImageRef<SxImageRgbaBytes>& held, juce::Image& heldImage, SxImageRgbaBytes* image,
                      const PixelRect* dirty);
    void rebuildTint (const PixelRect* dirty);

    SxTool* activeToolForEvents();
    void paintShadow (juce::Graphics& g, const PixelRect& r);
    void paintBackground (juce::Graphics& g, juce::Rectangle<int> area);
    void paintBackgroundAtClipEdges (juce::Graphics& g, juce::Rectangle<int> area);

    //==============================================================================
    SxTool* currentTool = nullptr;
    bool hideToolOverlay = false;
    float zoom = 1.0f;
    juce::Point<float> pan;

    SxImageRgbaBytes* imageSource = nullptr;
    juce::Image displayImage;
    /** No pixel of the display image is transparent, as far as the copies so far have shown. */
    bool displayIsOpaque = false;
    std::unique_ptr<juce::ImageComponent> placeholder;

    SxImageRef<SxImageRgbaBytes> replacementSource;
    juce::Image replacementImage;
    SxImageRef<SxImageRgbaBytes> overlaySource;
    juce::Image overlayImage;
    SxImageAlphaByte* mask = nullptr;
    SxImageRef<SxImageRgbaBytes> tint;
    juce::Image tintImage;

    struct Animation
    {
        float startZoom = 0.0f, startPanX = 0.0f, startPanY = 0.0f;
        float zoomChange = 0.0f, panXChange = 0.0f, panYChange = 0.0f;
        float targetZoom = 0.0f, targetPanX = 0.0f, targetPanY = 0.0f;
        bool ticked = false;
        juce::uint32 startTime = 0;
        int elapsed = 0;
        int duration = animationDuration;
    };
    Animation animation;

    std::vector<SxPointerEvent> activeEvents;
    /** The size seen by the last resized. */
    juce::Point<int> previousSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppDocument)
};
