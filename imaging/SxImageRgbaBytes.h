#pragma once

#include <juce_graphics/juce_graphics.h>

#include "imaging/PixelRect.h"
#include "imaging/SxImageRef.h"

#include <atomic>

//==============================================================================
/**
    Base of the image buffers: an intrusive reference count that starts at 1.

    Whoever constructs a buffer holds the first reference; every further holder calls incRef and
    every holder calls decRef when it lets go. The last decRef deletes the object. The count is
    atomic, so holders on different threads may take and drop references at the same time.
*/
class SxSmartPtr
{
public:
    SxSmartPtr() noexcept = default;

    /** A copy starts with its own count of 1. */
    SxSmartPtr (const SxSmartPtr&) noexcept {}
    SxSmartPtr& operator= (const SxSmartPtr&) = delete;

    /** Deleting a buffer that others still hold is a fault: it trips a debug assertion. */
    virtual ~SxSmartPtr();

    virtual void incRef() noexcept;

    /** Drops one reference; the last one deletes the object. */
    virtual void decRef() noexcept;

    int getReferenceCount() const noexcept { return referenceCount.load (std::memory_order_relaxed); }

protected:
    std::atomic<juce::int32> referenceCount { 1 };
};

class SxPropertySet;
class SxImageAlphaByte;

//==============================================================================
/**
    Width x height pixels of 4 bytes each in memory order alpha, red, green, blue, straight alpha,
    rows back to back with no padding: pixel (x, y) starts at byte 4 * (y * width + x).

    As one 32-bit value (getPixel, setPixel, fills) a pixel is its 4 bytes read little-endian:
    alpha in bits 0-7, red 8-15, green 16-23, blue 24-31 (opaque red is 0x0000FFFF).

    Every image owns its pixel buffer; only the empty image has none. After
    convertToJuceImageInPlace the bytes are in the framework's layout and belong to the framework
    image made over them.
*/
class SxImageRgbaBytes : public SxSmartPtr
{
public:
    //==============================================================================
    /** Readers of outside data refuse images with more pixels than this (64-bit arithmetic). Fuzz
        builds lower it so that the fuzzer's memory limit catches uncapped allocations only. */
#if TESSALY_FUZZ_CAPS
    static constexpr juce::int64 maxPixelCount = juce::int64 (1) << 24;
#else
    static constexpr juce::int64 maxPixelCount = juce::int64 (1) << 28;
#endif

    /** The largest width or height the 16-bit stored forms can hold. */
    static constexpr int maxStoredSide = 32767;

    //==============================================================================
    /** The empty image: no pixels, 0 x 0, not owning. */
    SxImageRgbaBytes();

    /** An owned buffer of transparent black pixels. A negative size throws std::bad_alloc. */
    SxImageRgbaBytes (int width, int height);

    /** Converted from a framework image: premultiplied ARGB is un-premultiplied, RGB becomes opaque,
        single channel becomes opaque grey; any other format leaves the pixels 0. */
    explicit SxImageRgbaBytes (const juce::Image& image);

    /** A deep copy of size and pixels, with a serial name of its own. */
    SxImageRgbaBytes (const SxImageRgbaBytes& other);

    ~SxImageRgbaBytes() override;

    /** A deep copy with a count of 1. */
    SxImageRgbaBytes* clone() const;

    //==============================================================================
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** The first pixel of row y; no bounds check. */
    juce::uint8* getRow (int y) const noexcept { return pixels + (size_t) y * (size_t) width * 4; }

    /** The pixel as a 32-bit value; 0 outside the image. */
    juce::uint32 getPixel (int x, int y) const noexcept;

    /** Stores a pixel given as a 32-bit value; (x, y) must lie inside. */
    void setPixel (juce::uint32 value, int x, int y) noexcept;

    /** Copies the pixel's 4 bytes; outside the image the destination is left as it was. */
    void getPixelInto (juce::uint8* destination, int x, int y) const noexcept;

    /** (0, 0, width, height). */
    juce::Rectangle<float> getBounds() const noexcept;

    /** Releases the pixel buffer and owns a new transparent black one of the given size; the object,
        its count and its holders stay. A negative size throws std::bad_alloc. */
    void replacePixels (int newWidth, int newHeight);

    //==============================================================================
    /** A framework image with its own premultiplied copy; later changes to either side do not reach
        the other. A null image when either side is below 1. */
    juce::Image createJuceImage() const;

    /** Rewrites this buffer's bytes into the framework's premultiplied ARGB layout and returns a
        framework image that draws straight into them (clones share them too). The framework image
        holds a reference on this buffer. Afterwards the bytes are no longer straight ARGB. A null
        image when either side is below 1. */
    juce::Image convertToJuceImageInPlace();

    //==============================================================================
    /** Writes the image under the name: compressed, the one key name + "_data"; raw, the keys
        name + "_width", name + "_height" and name + "_data". False, with nothing written, when the
        compressed form cannot hold the size. */
    virtual bool saveToPropertySet (SxPropertySet& set, const juce::String& name, bool raw) const;

    /** Reads an image written by saveToPropertySet. Compressed: null when the key is absent or empty,
        or the text is not a block, or the size is over the cap. Raw: a 0 x 0 image when keys are
        absent or unusable. With exactSize (compressed form), it is told whether the inflated block
        held exactly its header and width x height x 4 pixel bytes. */
    static SxImageRgbaBytes* createFromPropertySet (const SxPropertySet& set, const juce::String& name, bool raw,
                                                    bool* exactSize = nullptr);

    /** Reads the image block at the end of the oldest project files, at the stream's position, in a
        zlib or a gzip wrapper. With exactSize, it is told whether the inflated data held exactly the
        header and width x height x 4 pixel bytes. */
    static SxImageRgbaBytes* readProjectImageChunk (juce::InputStream& input, bool* exactSize = nullptr);

    //==============================================================================
    /** Writes the image as a swap file of that name in the product data folder (mode 0600, through a
        temporary name, so a failed write keeps the previous file). False when the name is empty or
        holds "/" or "..", the folder is missing, the size does not fit 16 bits or a write fails. */
    bool writeTempFile (const juce::String& fileName) const;

    /** Replaces this image by the content of a swap file. True when pixel bytes were read (bytes a
        short file lacks stay 0); false, leaving an image without pixels, when the file cannot be read
        or its size is below 1 or over the cap. With deleteAfterRead the file goes only on success. */
    bool readTempFile (const juce::String& fileName, bool deleteAfterRead);

    /** Deletes the swap file of that name in the product data folder. */
    static void deleteTempFile (const juce::String& fileName);

    //==============================================================================
    // Fills, copies and the straight-alpha "over" rules. Rectangles are inclusive; an absent one means
    // the whole image. The compositing rules touch only the overlap of the images taking part.

    /** Every byte 0 (transparent black). */
    void clear();
    /** Every pixel set to the colour. */
    void fill (juce::uint32 colour);
    /** Clips rect in place to the image, then sets every pixel inside it. */
    void fillRect (PixelRect& rect, juce::uint32 colour);
    /** All pixels when the sizes match, else the overlapping top-left region. */
    void copyFrom (const SxImageRgbaBytes& other);
    /** Each pixel becomes opaque grey of the mask byte, over the overlapping top-left region. */
    void copyFromAlphaImage (const SxImageAlphaByte& mask);
    /** Copies srcRect of src unscaled so that its top-left lands on (x, y), clipped to both images. */
    void copyRect (const SxImageRgbaBytes& src, const PixelRect& srcRect, float x, float y);
    /** src "over" this image, pixel (x, y) onto pixel (x, y). */
    void compositeOver (const SxImageRgbaBytes& src, const PixelRect* rect = nullptr);
    /** As compositeOver with the source alpha scaled by opacity (0..1). */
    void compositeOverWithOpacity (const SxImageRgbaBytes& src, const PixelRect* rect, float opacity);
    /** src "over" this image with the source alpha scaled by the mask byte (a double-precision rule). */
    void compositeOverThroughMask (const SxImageRgbaBytes& src, const SxImageAlphaByte& mask,
                                   const PixelRect* rect = nullptr);
    /** One colour "over" this image with its alpha scaled by the mask byte. */
    void compositeColorThroughMask (juce::uint32 colour, const SxImageAlphaByte& mask, const PixelRect* rect = nullptr);
    /** Every pixel becomes itself "over" the colour. */
    void flattenOntoColor (juce::uint32 colour);
    /** This image's alpha becomes trunc(alpha x (other's alpha / 255)) inside rect; colours stay. */
    void multiplyAlpha (const SxImageRgbaBytes& other, const PixelRect* rect = nullptr);
    /** Writes the pixels premultiplied ((c x a + 127) >> 8) into an ARGB framework image inside rect,
        which is clipped in place; other formats are left alone. With notify the framework image's
        listeners hear one change. */
    void copyToJuceImage (juce::Image& image, PixelRect& rect, bool notify) const;

    //==============================================================================
    // Scaling and sampling. Modes: 0 nearest, 1 bilinear, 2 bilinear, 3 box average, 4 box when not
    // growing else bilinear, 5 bilinear, 50 (resizes only) blank; others draw nothing.

    /** Draws srcRect of src scaled into dstRect of this image. */
    void resampleRect (const SxImageRgbaBytes& src, const PixelRect& srcRect, const PixelRect& dstRect, int mode);
    /** Replaces the pixels by a newWidth x newHeight version of the whole image, keeping the object.
        False, with the image unchanged, for a negative size or one over maxPixelCount. */
    bool resizeImage (int newWidth, int newHeight, int mode);
    /** Replaces the image by one of rect's size covered by the whole picture scaled with its aspect
        kept, centred, the overflow cut. False as for resizeImage. */
    bool resizeToFill (const PixelRect& rect, int mode);
    /** The pixel at a fractional position, clamped into the image (0 nearest, 1 bilinear, 2 bicubic,
        others smooth spline). */
    juce::uint32 sampleInterpolated (int mode, float x, float y) const;

    //==============================================================================
    // Row and column copies (the separable blurs work on copied lines).

    /** Copies row y (width pixels) out; nothing for a row outside the image. */
    void readRow (juce::uint8* destination, int y) const;
    /** Copies width pixels into row y; nothing for a row outside the image. */
    void writeRow (const juce::uint8* source, int y);
    /** destination[i] = getPixel (x, i) for every row i: zeros for a column outside the image. */
    void readColumn (juce::uint32* destination, int x) const;
    /** setPixel (source[i], x, i) for every row i; nothing for a column outside the image. */
    void writeColumn (const juce::uint32* source, int x);

    //==============================================================================
    juce::uint8* pixels = nullptr;
    juce::int32 width = 0;
    juce::int32 height = 0;
    bool ownsPixels = true;
    /** Destroying the image deletes the swap file named swapFileName; nothing sets it. */
    bool deletesSwapFile = false;
    /** The decimal text of the image's serial number ("1" for the first image of a run). */
    juce::String swapFileName;

private:
    void releasePixels() noexcept;

    JUCE_LEAK_DETECTOR (SxImageRgbaBytes)
};

//==============================================================================
/** Width x height single bytes, rows back to back: masks, grain, shape sheets and height maps. */
class SxImageAlphaByte : public SxSmartPtr
{
public:
    /** The empty image: no pixels, 0 x 0. */
    SxImageAlphaByte();

    /** An owned buffer of zero bytes. A negative size throws std::bad_alloc. */
    SxImageAlphaByte (int width, int height);

    /** A deep copy. */
    SxImageAlphaByte (const SxImageAlphaByte& other);

    ~SxImageAlphaByte() override;

    /** A deep copy with a count of 1. */
    SxImageAlphaByte* clone() const;

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** The first byte of row y; no bounds check. */
    juce::uint8* getRow (int y) const noexcept { return pixels + (size_t) y * (size_t) width; }

    /** Releases the buffer and owns a new zeroed one of the given size. */
    void replacePixels (int newWidth, int newHeight);

    /** A new framework ARGB image of opaque grey pixels (alpha 255, red = green = blue = the byte);
        a null image when either side is below 1. */
    juce::Image createJuceImage() const;

    /** As SxImageRgbaBytes::saveToPropertySet, one byte a pixel. */
    virtual bool saveToPropertySet (SxPropertySet& set, const juce::String& name, bool raw) const;

    /** As SxImageRgbaBytes::createFromPropertySet, one byte a pixel. */
    static SxImageAlphaByte* createFromPropertySet (const SxPropertySet& set, const juce::String& name, bool raw);

    /** Every byte inside rect set to value, limited to the image. */
    void fillRect (const PixelRect& rect, juce::uint8 value);

    /** The smallest rectangle holding every byte greater than threshold; (width, height, 0, 0) when
        there is none. */
    PixelRect getBoundsAbove (juce::uint8 threshold) const;

    juce::uint8* pixels = nullptr;
    juce::int32 width = 0;
    juce::int32 height = 0;

    JUCE_LEAK_DETECTOR (SxImageAlphaByte)
};

//==============================================================================
/** Framework pixel data holding its own premultiplied ARGB copy of an SxImageRgbaBytes. */
class ImageRGBAPixelData : public juce::ImagePixelData
{
public:
    explicit ImageRGBAPixelData (const SxImageRgbaBytes* source);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    /** Copies this object's own bytes: the source may be gone by the time the framework clones. */
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override;

    const int pixelStride = 4;
    const int lineStride;
    juce::HeapBlock<juce::uint8> imageData;
    /** The image the copy was made from; no reference is held, so it may be gone. */
    const SxImageRgbaBytes* source;

private:
    ImageRGBAPixelData (const ImageRGBAPixelData& other);

    JUCE_LEAK_DETECTOR (ImageRGBAPixelData)
};

//==============================================================================
/** Framework pixel data over the bytes of an SxImageRgbaBytes already in the framework's layout;
    holds a reference on the buffer so the bytes outlive every framework image over them. */
class ImageRGBAPixelDataNoCopy : public juce::ImagePixelData
{
public:
    ~ImageRGBAPixelDataNoCopy() override;

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    /** Another pixel data over the same buffer: both framework images share the pixels. */
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override;

    const int pixelStride = 4;
    const int lineStride;
    const SxImageRef<SxImageRgbaBytes> source;

private:
    friend class SxImageRgbaBytes;
    explicit ImageRGBAPixelDataNoCopy (SxImageRgbaBytes* source);

    JUCE_LEAK_DETECTOR (ImageRGBAPixelDataNoCopy)
};
