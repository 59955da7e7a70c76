#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/SxUIComponentCallback.h"

// The toolkit relies on the changed framework (release hook, lookup, virtual setters). A target that
// still sees the installed, unpatched headers would break the one-definition rule, so it stops here.
#if ! defined(TESSALY_JUCE_PATCH_0001_MODAL_CLICK_OUTSIDE) || ! defined(TESSALY_JUCE_PATCH_0002_COMPONENT_LOOKUP) ||   \
    ! defined(TESSALY_JUCE_PATCH_0003_VIRTUAL_SETTERS)
#error "unpatched JUCE: this target sees the installed juce_gui_basics headers instead of the patched copy"
#endif

//==============================================================================
/** Every bound widget: re-reads the model values it is bound to and shows them without telling anyone. */
class SxUpdateComponent
{
public:
    virtual ~SxUpdateComponent() = default;

    virtual void updateFromModel() = 0;
};

class SxComponent;

/** Where an SxComponent can forward clicks outside it while it is modal. */
class SxModelInputCallback
{
public:
    virtual ~SxModelInputCallback() = default;

    virtual void handleModelInput (SxComponent* sender) {}
};

//==============================================================================
namespace sx
{
/** Places a component (any framework component) by four comma-separated expressions for its left,
    top, right and bottom edges, e.g. "0, 33, parent.width, parent.height - 33". The text is kept in
    the component's properties and applied by the framework's relative rectangle, so it follows the
    parent and any siblings (found by component ID) that it names. An expression that does not give
    four parseable parts asserts in debug and changes neither the bounds nor the kept text. Returns
    true when the expression was applied. */
bool setBounds (juce::Component& component, const juce::String& expression);

/** The last expression given to setBounds, or empty; bounds set by numbers leave it unchanged. */
juce::String getBoundsExpression (const juce::Component& component);

/** True when the text has four comma-separated parts that each parse as an expression. */
bool isValidBoundsExpression (const juce::String& expression);
} // namespace sx

//==============================================================================
/** Base of every widget: owns and deletes its children, refreshes from the model on request, and can
    forward a click outside it while it is modal. */
class SxComponent : public juce::Component, public SxUpdateComponent, public SxModelInputCallback
{
public:
    explicit SxComponent (const juce::String& name = {});
    ~SxComponent() override;

    /** Re-reads the bound model values; nothing by default. */
    void updateFromModel() override;

    /** Forwards to modelInputCallback when one is set. */
    void modalClickOutside() override;

    using juce::Component::setBounds;

    /** Places this component by a relative-bounds expression (see sx::setBounds). */
    void setBounds (const juce::String& expression);

    /** The last expression given to setBounds(String). */
    juce::String getBoundsExpression() const;

    /** Not owned; no class of this product sets it. */
    SxModelInputCallback* modelInputCallback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxComponent)
};

//==============================================================================
/** Base of every layer and wizard settings panel. */
class SxUIComponent : public SxComponent
{
public:
    explicit SxUIComponent (const juce::String& name = {});
    ~SxUIComponent() override;

    /** Refreshes the direct children that are bound widgets, topmost first. */
    void updateFromModel() override;

    /** Not owned: the layer or wizard that made the panel. */
    SxUIComponentCallback* ownerCallback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxUIComponent)
};
