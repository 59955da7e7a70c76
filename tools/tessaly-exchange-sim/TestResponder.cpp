// A stand-in for the program in exchange tests: answers a session through the exchange codec. It
// inverts the image's colours and writes the result and its flag, or, built with
// RESPONDER_GIVES_UP, exits 174 writing nothing, as the program does when the files do not open.
#include "app/exchange/ExchangeSession.h"
#include "app/exchange/HostPixels.h"

#include <iostream>

int main (int argc, char** argv)
{
#if RESPONDER_GIVES_UP
    juce::ignoreUnused (argc, argv);
    return 174;
#else
    if (argc != 3 || juce::String (argv[1]) != "Photoshop")
        return 2;

    const ExchangeSessionFiles files (juce::File (juce::String::fromUTF8 (argv[2])));

    if (checkExchangeFolder (files.folder).failed() || ! ExchangeFile (files.flag).isOpen())
        return 174;

    auto parsed = readExchangeRequestFile (files.image);

    if (! parsed.request)
    {
        std::cerr << parsed.error.describe() << "\n";
        return 174;
    }

    const auto& request = *parsed.request;
    auto decoded = HostPixels::decode (request);
    HostPixels::convertHostProfileToSrgb (*decoded.image, request.iccProfile);
    files.image.deleteFile();

    SxImageRgbaBytes result (*decoded.image);

    for (int y = 0; y < result.getHeight(); ++y)
        for (auto* p = result.getRow (y); p < result.getRow (y) + result.getWidth() * 4; p += 4)
            for (int c = 1; c < 4; ++c)
                p[c] = (juce::uint8) (255 - p[c]);

    ExchangeResult answer;
    answer.name = "Tessaly Pro";
    SxPropertySet stack;
    stack.setStringValue ("responder", "inverted");
    answer.actionText = makeActionDocument (stack, "Invert");
    answer.pixels = HostPixels::writeHostPixels (result, *decoded.image, *decoded.mask, request);

    if (auto written = writeExchangeResult (files, answer); written.failed())
    {
        std::cerr << written.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
#endif
}
