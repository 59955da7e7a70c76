#pragma once

#include "app/exchange/ExchangeSession.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

//==============================================================================
/**
    Plays the host and its filter plug-in for one session: writes a request and a flag into the
    exchange folder below a given home folder, starts the program as a real process with the
    arguments "Photoshop" and that folder, polls every 250 ms as the plug-in does, and reads the
    result back. Tests and the tessaly-exchange-sim command drive the program with it.
*/
class ExchangeHostSimulator
{
public:
    /** How the host lays out the request. */
    struct Layout
    {
        int imageMode = HostImageHeader::rgb8;
        int planes = 4;
        /** Bytes added to every row beyond the pixels. */
        int rowPadding = 0;
        /** Image origin in the host's document (the rectangle's left and top). */
        int left = 0, top = 0;
        /** A selection rectangle in document coordinates; the host sends 255 (selected) inside. */
        std::optional<juce::Rectangle<int>> maskRect;
        juce::MemoryBlock iccProfile;
        juce::String actionText;
    };

    /** The request the host would send for the image (encoded by the layout, every pixel selected). */
    static ExchangeRequest makeRequest (const SxImageRgbaBytes& image, const Layout& layout);

    struct Options
    {
        juce::File program;
        /** HOME of the started program; the exchange folder is its .local/share/KorvaLabCommon. */
        juce::File home;
        int timeoutMs = 60000;
        int pollIntervalMs = 250;
    };

    struct Outcome
    {
        bool started = false;
        bool timedOut = false;
        /** The exit status, or 128 + the signal that ended it; -1 when it did not end. */
        int exitStatus = -1;
        bool hasResultFlag = false;
        juce::MemoryBlock resultFlagBytes;
        std::optional<ExchangeResult> result;
        /** The result's pixels decoded with the request's geometry (and converted to sRGB). */
        SxImageRef<SxImageRgbaBytes> image;
        juce::String error;

        /** Exit status, flag bytes in hex, geometry: the lines the command prints. */
        juce::String describe (const ExchangeRequest& request) const;
    };

    /** Runs one session; the request, flag and result flag are removed afterwards as the plug-in
        does, the action file stays. */
    static Outcome run (const ExchangeRequest& request, const Options& options);

    /** The folder the program resolves under that home. */
    static juce::File exchangeFolderFor (const juce::File& home);
};
