#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The part of a component that its own paint (with its children) covers
// with opaque pixels, in its own coordinates. Its drop shadow (a
// QXVComponentShadow) leaves that part out of the draw: the pixels there are
// never seen. Kept in the component's properties; none unless its owner sets it.
namespace QXVShadowCover
{
void setCoveredArea(juce::Component& component, juce::Rectangle<int> area);
juce::Rectangle<int> getCoveredArea(const juce::Component& component);
} // namespace QXVShadowCover
