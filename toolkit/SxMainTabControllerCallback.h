#pragma once

/** An event of the settings page holder; the tool strip implements it with the empty default, and
    nothing calls it. */
class SxMainTabControllerCallback
{
public:
    virtual ~SxMainTabControllerCallback() = default;

    virtual void mainTabControllerEvent() {}
};
