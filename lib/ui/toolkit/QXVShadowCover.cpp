/*
 * Keeps a component's opaquely covered rectangle as a four-number array among its properties, and
 * reads anything missing or of another shape as an empty rectangle.
 */
#include "ui/toolkit/QXVShadowCover.h"

namespace
{
const juce::Identifier& coveredKey()
{
    static const juce::Identifier key("qxvShadowCoveredArea");
    return key;
}
} // namespace

void QXVShadowCover::setCoveredArea(juce::Component& component, juce::Rectangle<int> area)
{
    auto& properties = component.getProperties();
    // An empty area removes the entry, so that clearing the cover and never setting it read the
    // same.
    if (area.isEmpty())
    {
        properties.remove(coveredKey());
        return;
    }
    juce::Array<juce::var> values{area.getX(), area.getY(), area.getWidth(), area.getHeight()};
    properties.set(coveredKey(), values);
}

juce::Rectangle<int> QXVShadowCover::getCoveredArea(const juce::Component& component)
{
    const auto* values = component.getProperties().getVarPointer(coveredKey());
    if (values == nullptr || !values->isArray() || values->size() != 4)
        return {};
    const auto at = [&](int i) { return static_cast<int>((*values)[i]); };
    return juce::Rectangle<int>(at(0), at(1), at(2), at(3));
}
