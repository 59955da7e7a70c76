#include "toolkit/SxComponent.h"

namespace
{
const juce::Identifier boundsExpressionKey ("boundsExpression");

// Reads the parts the way the framework's relative rectangle does, but notices what it would
// silently turn into 0: a missing part, a part that does not parse, or trailing text.
bool readFourParts (const juce::String& text)
{
    auto p = text.getCharPointer();

    for (int part = 0; part < 4; ++part)
    {
        const auto start = p;
        juce::String error;
        juce::Expression::parse (p, error);

        // The parser eats the comma that ends a part and reads an empty part as 0.
        auto consumed = juce::String (start, p).trim();
        const bool endsWithComma = consumed.endsWithChar (',');

        if (endsWithComma)
            consumed = consumed.dropLastCharacters (1).trim();

        if (error.isNotEmpty() || consumed.isEmpty() || endsWithComma != (part < 3))
            return false;
    }

    return p.isEmpty();
}

void collectSiblingIds (const juce::Expression& e, juce::StringArray& ids)
{
    if (e.getType() == juce::Expression::operatorType && e.getSymbolOrFunction() == ".")
    {
        const auto scope = e.getInput (0).getSymbolOrFunction();

        if (scope != "parent" && scope != "this")
            ids.addIfNotAlreadyThere (scope);

        return;
    }

    for (int i = 0; i < e.getNumInputs(); ++i)
        collectSiblingIds (e.getInput (i), ids);
}

juce::StringArray siblingIdsOf (const juce::String& expression)
{
    const juce::RelativeRectangle r (expression);
    juce::StringArray ids;

    for (auto* c : { &r.left, &r.top, &r.right, &r.bottom })
        collectSiblingIds (c->getExpression(), ids);

    return ids;
}

// Siblings that place each other in a circle would make the framework's positioners call each other
// without end (a stack overflow, not its pass limit), so such an expression is refused.
bool wouldCloseACircle (const juce::Component& component, const juce::String& expression)
{
    auto* parent = component.getParentComponent();

    if (parent == nullptr)
        return false;

    juce::StringArray pending (siblingIdsOf (expression)), seen;

    while (! pending.isEmpty())
    {
        const auto id = pending[0];
        pending.remove (0);

        if (seen.contains (id))
            continue;

        seen.add (id);

        if (auto* sibling = parent->findChildWithID (id))
        {
            if (sibling == &component)
                return true;

            pending.addArray (siblingIdsOf (sibling->getProperties()[boundsExpressionKey].toString()));
        }
    }

    return false;
}
} // namespace

namespace sx
{
bool isValidBoundsExpression (const juce::String& expression)
{
    return expression.isNotEmpty() && readFourParts (expression);
}

bool setBounds (juce::Component& component, const juce::String& expression)
{
    if (! isValidBoundsExpression (expression))
    {
        DBG ("unusable bounds expression \"" << expression << "\" for " << component.getName());
        jassertfalse;
        return false;
    }

    if (wouldCloseACircle (component, expression))
    {
        DBG ("bounds expression \"" << expression << "\" places " << component.getName() << " by itself");
        jassertfalse;
        return false;
    }

    component.getProperties().set (boundsExpressionKey, expression);
    juce::RelativeRectangle (expression).applyToComponent (component);
    return true;
}

juce::String getBoundsExpression (const juce::Component& component)
{
    return component.getProperties()[boundsExpressionKey].toString();
}
} // namespace sx

//==============================================================================
SxComponent::SxComponent (const juce::String& name) : juce::Component (name) {}

SxComponent::~SxComponent() { deleteAllChildren(); }

void SxComponent::updateFromModel() {}

void SxComponent::modalClickOutside()
{
    if (modelInputCallback != nullptr)
        modelInputCallback->handleModelInput (this);
}

void SxComponent::setBounds (const juce::String& expression) { sx::setBounds (*this, expression); }

juce::String SxComponent::getBoundsExpression() const { return sx::getBoundsExpression (*this); }

//==============================================================================
SxUIComponent::SxUIComponent (const juce::String& name) : SxComponent (name) {}

SxUIComponent::~SxUIComponent() { deleteAllChildren(); }

void SxUIComponent::updateFromModel()
{
    // A child's refresh may delete or remove later children: those are skipped, never touched.
    juce::Array<juce::Component::SafePointer<juce::Component>> snapshot;

    for (int i = getNumChildComponents(); --i >= 0;)
        snapshot.add (getChildComponent (i));

    for (auto& child : snapshot)
        if (child != nullptr && child->getParentComponent() == this)
            if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child.getComponent()))
                updatable->updateFromModel();
}
