#pragma once

class SxSlideInComponent;

/** Told when a slide-in panel has slid out; the panel deletes itself right after, so the owner
    forgets its pointer here. */
class SxSlideInComponentCallback
{
public:
    virtual ~SxSlideInComponentCallback() = default;

    /** The panel's button was pressed. */
    virtual void slideInClosed (SxSlideInComponent* slideIn) = 0;

    /** The user clicked outside the panel. */
    virtual void slideInDismissed (SxSlideInComponent* slideIn) {}
};
