#pragma once

class SxSlideInComponent;

/** Hears a slide-in panel leave the screen. */
class SxSlideInComponentCallback
{
public:
    virtual ~SxSlideInComponentCallback() = default;

    /** The slide-in's button closed it. */
    virtual void slideInClosed (SxSlideInComponent* slideIn) = 0;
    /** A click outside dismissed it. */
    virtual void slideInDismissed (SxSlideInComponent* slideIn) {}
};
