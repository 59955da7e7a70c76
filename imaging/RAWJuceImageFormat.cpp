#include "imaging/RAWJuceImageFormat.h"

#include "imaging/SxImageRgbaBytes.h"

namespace juce
{
String RAWJuceImageFormat::getFormatName() { return "JRA"; }

bool RAWJuceImageFormat::canUnderstand (InputStream& input)
{
    char signature[3];
    return input.read (signature, 3) == 3 && signature[0] == 'J' && signature[1] == 'R' && signature[2] == 'A';
}

bool RAWJuceImageFormat::usesFileExtension (const File& file) { return file.hasFileExtension ("jra"); }

Image RAWJuceImageFormat::decodeImage (InputStream& input)
{
    char signature[3];

    if (input.read (signature, 3) != 3)
        return {};

    const int width = input.readInt();
    const int height = input.readInt();
    const int alphaFlag = input.readInt();

    // The header is outside input: check the size before allocating anything.
    if (width <= 0 || height <= 0 || (int64) width * height > SxImageRgbaBytes::maxPixelCount)
        return {};

    Image image (Image::ARGB, width, height, alphaFlag != 0, NativeImageType());
    Image::BitmapData bitmap (image, Image::BitmapData::writeOnly);
    const auto total = (int64) bitmap.lineStride * height;
    int64 done = 0;

    while (done < total)
    {
        const auto chunk = (int) jmin<int64> (total - done, 1 << 24);
        const auto got = input.read (bitmap.data + done, chunk);

        if (got <= 0)
            break;

        done += got;
    }

    if (done == 0)
        return {};

    // A short file leaves the rest clear rather than whatever the allocation held.
    if (done < total && alphaFlag == 0)
        zeromem (bitmap.data + done, (size_t) (total - done));

    return image;
}

bool RAWJuceImageFormat::writeImageToStream (const Image& sourceImage, OutputStream& destStream)
{
    const bool isNull = ! sourceImage.isValid();
    const int alphaFlag = (isNull || sourceImage.getFormat() != Image::RGB) ? 1 : 0;

    if (! destStream.write ("JRA", 3) || ! destStream.writeInt (isNull ? 0 : sourceImage.getWidth()) ||
        ! destStream.writeInt (isNull ? 0 : sourceImage.getHeight()) || ! destStream.writeInt (alphaFlag))
        return false;

    if (isNull)
        return true;

    // A clipped image's rows lie inside a wider parent: reading line stride x height bytes from its
    // first pixel would run past the parent's memory, so such an image is written from a copy.
    const auto ownRowBytes = [] (const Image& image)
    {
        const auto pixelBytes = image.getFormat() == Image::ARGB ? 4 : (image.getFormat() == Image::RGB ? 3 : 1);
        return (pixelBytes * image.getWidth() + 3) & ~3;
    };

    Image image (sourceImage);
    {
        const Image::BitmapData probe (image, Image::BitmapData::readOnly);

        if (probe.lineStride != ownRowBytes (image))
            image = sourceImage.createCopy();
    }

    const Image::BitmapData bitmap (image, Image::BitmapData::readOnly);
    return destStream.write (bitmap.data, (size_t) bitmap.lineStride * (size_t) image.getHeight());
}
} // namespace juce
