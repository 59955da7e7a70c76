#pragma once

class SxLight;

/** How the light tool tells the owner of the shading it edits about the lights. */
class SxLightToolCallback
{
public:
    /** A light's values changed: render again. */
    virtual void lightToolLightChanged (SxLight* light) = 0;
    /** Another light, or none, is selected. */
    virtual void lightSelectionChanged (SxLight* light) = 0;
    virtual void refreshPanels() = 0;

    virtual ~SxLightToolCallback() = default;
};
