#pragma once

#include "canvas/SxTool.h"
#include "imaging/SxLight.h"
#include "toolkit/SxControlChangedCallback.h"

#include <array>
#include <memory>
#include <vector>

class SxCallOutBox;
class SxColorChipSelectionSlider;
class SxLayoutComponent;
class SxLightToolCallback;
class SxShading;

/** Places and edits the lights of a lighting set on the canvas. Each light is a bulb handle whose
    position encodes its direction (the centre of the picture is straight above, the ellipse through
    its corners the horizon); the selected bulb carries delete, duplicate and edit buttons, the last
    opening a call-out with the light's colour, strength and shadow controls.

    A bulb drag moves only the picture of the bulb: the light changes once, on the release. The shading
    and the listener are not owned; the layer that owns the shading hands a new one through setShading. */
class SxLightTool : public SxTool, public SxControlChangedCallback, public juce::Slider::Listener
{
public:
    /** What a press started. */
    enum PressMode
    {
        pressNone = 0,
        pressBulbDrag = 1,
        pressDelete = 2,
        pressDuplicate = 3,
        pressEdit = 4
    };

    /** The button types of getHandleButtonBounds. */
    enum HandleButton
    {
        deleteButton = 0,
        editButton = 1,
        duplicateButton = 3
    };

    /** The handle's distance from the picture's centre, in half picture sizes, at elevation 0. */
    static constexpr float handleReach = 1.4142133f;
    /** A press closer than this to a bulb grabs it. */
    static constexpr float bulbGrabRadius = 25.0f;
    /** A bulb released closer than this to its press changes nothing. */
    static constexpr float minimumDragDistance = 5.0f;

    SxLightTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                 const juce::Image& downImage, SxLightToolCallback* listener, SxShading* shading);
    /** Closes an open call-out first (its sliders point into a light). */
    ~SxLightTool() override;

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    /** Activation shows hidden bulbs and reports the selected light (none without lights). */
    void setActive (bool shouldBeActive) override;
    void paintOverDocument (juce::Graphics& g, const PixelRect& imageViewBounds) override;
    void documentMouseUp (const SxPointerEvent& event) override;
    void documentMouseMove (const SxPointerEvent&) override {}
    void documentMouseDown (const SxPointerEvent& event) override;
    void documentMouseDrag (const SxPointerEvent& event) override;
    void documentMouseEnter (const SxPointerEvent&) override {}
    void documentMouseExit (const SxPointerEvent&) override {}

    //==============================================================================
    /** "LightEditCalloutBox" (the call-out closed): frees the call-out, its content and controls. Any
        other sender (a colour chip of the call-out) changed the light. */
    void controlChanged (juce::Component* component) override;

    /** Places the light controls in the component (an SxLayoutComponent) instead of a call-out, for the
        selected light. Nothing in the program calls it. */
    virtual void buildToolUI (juce::Component* parent);

    /** The first light whose selected flag is set, or none. */
    virtual SxLight* getSelectedLight();

    /** A copy of the selected light, nudged a little in direction, appended and selected. */
    virtual void duplicateSelectedLight();

    /** Removes the selected light and selects the first one left; never removes the last light. */
    virtual void deleteSelectedLight();

    /** The lighting set to edit from now on (none allowed); an open call-out is closed first. */
    virtual void setShading (SxShading* newShading);

    /** Opens the call-out of the light's controls below (or near the bottom, above) its bulb. */
    virtual void showLightEditCallout (SxLight* light);

    /** Makes the light the one under edit; with content, rebuilds its rows for that light. */
    virtual void buildLightEditControls (SxLight* light);

    /** Uses the layout component as the content in place of a call-out (none: back to the call-out). */
    virtual void setCalloutHost (juce::Component* host);

    /** Shows the bound values in every control. */
    virtual void updateLightEditControls();

    /** A slider of the call-out moved. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** The 22 x 22 inclusive rectangle of a button (HandleButton) of the bulb at point. */
    virtual PixelRect getHandleButtonBounds (const QuadPoint& point, int type);

    /** The light is selected and the buttons are not switched off. */
    virtual bool isSelectedHandleActive (SxLight* light);

    /** Where the light's bulb sits on the canvas (view coordinates); the picture's centre for a light
        whose direction is not a number. */
    virtual QuadPoint computeHandlePosition (SxLight* light);

    /** Sets the light's direction from a bulb position on the canvas. False (the light unchanged) for
        the picture's exact centre, a picture less than 2 px wide or high, or a point that is not a number. */
    virtual bool setLightDirectionFromViewPoint (SxLight* light, const QuadPoint& viewPoint);

    //==============================================================================
    /** The product's choices; see the member comments. */
    struct Options
    {
        /** Edit button left of the bulb and delete above it; without it, delete sits left. */
        bool editButton = true;
        /** No buttons drawn or hit. */
        bool hideButtons = false;
        /** The call-out's light colour and strength row. */
        bool lightRow = true;
        /** The call-out's shadow colour, strength and height rows. */
        bool shadowRows = true;
        /** With the shadow rows, the shadow softness row. */
        bool softnessRow = true;
        /** The other pair of bulb pictures. */
        bool alternativeBulbs = false;
    };
    Options options;

    SxShading* getShading() const noexcept { return shading; }
    SxLightToolCallback* getListener() const noexcept { return listener; }
    int getPressMode() const noexcept { return pressMode; }
    bool areHandlesHidden() const noexcept { return handlesHidden; }
    bool isPinching() const noexcept { return pinchFlag; }
    bool usesExternalHost() const noexcept { return externalHost; }
    SxLight* getLightUnderEdit() const noexcept { return lightUnderEdit; }
    SxCallOutBox* getCallOut() const noexcept { return callOut.get(); }
    SxLayoutComponent* getCallOutContent() const noexcept { return content; }
    /** The 5 x 5 area (main component coordinates) the last call-out pointed at. */
    juce::Rectangle<int> getCallOutTarget() const noexcept { return callOutTarget; }
    /** The call-out's value controls, in row order. */
    const std::vector<SxComponent*>& getControls() const noexcept { return controls; }

    /** The bulb picture's area around a bulb position (drawn 110 x 116). */
    static PixelRect bulbArea (const QuadPoint& bulb);

private:
    /** A colour chip edits a byte colour through a packed copy, written back on each report. */
    struct ColourBinding
    {
        SxColorChipSelectionSlider* chip = nullptr;
        SxColourBytes* target = nullptr;
        juce::uint32 packed = 0;
    };

    int lightCount() const;
    bool hasLights() const { return lightCount() > 0; }
    void selectOnly (SxLight* light);
    /** Where the selected bulb is drawn: following the pointer during a bulb drag. */
    QuadPoint bulbPositionFor (SxLight* light);
    bool buttonHit (const PixelRect& r, const QuadPoint& p) const;
    /** Ends the call-out's modal state (when it has not ended itself) and frees it with its content. */
    void closeCallOut();
    void clearControls();
    void addColourRow (const juce::String& name, const juce::String& caption, SxColourBytes& colour, float& strength,
                       const juce::String& sliderTip, const juce::String& chipTip, int slot);
    void addSliderRow (const juce::String& name, const juce::String& caption, float& value, double maximum,
                       const juce::String& tip);
    void tellLightChanged (SxLight* light);
    void tellSelectionChanged (SxLight* light);

    SxShading* shading;
    SxLightToolCallback* listener;
    bool externalHost = false;
    bool pinchFlag = false;
    bool handlesHidden = false;
    /** A one-pointer press on lights began the gesture the next release ends. */
    bool pressSeen = false;
    int pressMode = pressNone;
    SxLight* lightUnderEdit = nullptr;
    QuadPoint pressPoint, lastPoint, handleOffset;

    std::unique_ptr<SxCallOutBox> callOut;
    juce::Rectangle<int> callOutTarget;
    std::unique_ptr<SxLayoutComponent> ownedContent;
    SxLayoutComponent* content = nullptr;
    /** The external content, which its host may delete first. */
    juce::Component::SafePointer<SxLayoutComponent> hostContent;
    std::vector<SxComponent*> controls;
    std::array<ColourBinding, 2> colourBindings;

    /** [alternative][selected]. */
    juce::Image bulbPictures[2][2];
    juce::Image deletePicture, duplicatePicture, editPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLightTool)
};
