/*
 * Keeps the framework button's behaviour, but deletes any child components when it is destroyed.
 */
#include "toolkit/SxImageButton.h"

SxImageButton::SxImageButton (const juce::String& name) : juce::ImageButton (juce::String()) { setName (name); }

SxImageButton::~SxImageButton() { deleteAllChildren(); }

void SxImageButton::imageButtonHook() {}

void SxImageButton::updateFromModel() {}
