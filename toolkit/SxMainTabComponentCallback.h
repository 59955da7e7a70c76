#pragma once

class SxMainTabComponent;

/** Told when a settings-panel page becomes the current page of its holder. */
class SxMainTabComponentCallback
{
public:
    virtual ~SxMainTabComponentCallback() = default;

    virtual void mainTabComponentBecameCurrent (SxMainTabComponent* page) {}
};
