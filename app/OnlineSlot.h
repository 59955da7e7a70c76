#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SxAdvertisementCallback;
class SxNewsControllerCallback;

//==============================================================================
/** The news and promotion controllers as the main controller sees them. The online library
    implements them; the window layout makes them when the program has filled the slot. Message
    thread only. */
class OnlineControllers
{
public:
    virtual ~OnlineControllers() = default;

    /** The zero-sized components the layout adds to the controller (owned by this object). */
    virtual juce::Component* getNewsController() = 0;
    virtual juce::Component* getAdvertisementController() = 0;

    /** Loads the stored news and starts the download of the news list. */
    virtual void startNewsDownload() = 0;
    /** Shows the newest stored promotion reminder or starts its download. */
    virtual void checkForNotification() = 0;
    /** "newsButton" opens the news pop-over. */
    virtual void newsControlChanged (juce::Component* sender) = 0;
};

/** Makes the online controllers, their callbacks the given ones (the controller's). */
using OnlineSlotFactory =
    std::function<std::unique_ptr<OnlineControllers> (SxNewsControllerCallback&, SxAdvertisementCallback&)>;

/** Fills (or, with an empty function, empties) the online slot; returns the factory before. */
OnlineSlotFactory setOnlineSlot (OnlineSlotFactory factory);
const OnlineSlotFactory& getOnlineSlot();
