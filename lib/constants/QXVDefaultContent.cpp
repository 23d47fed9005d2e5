#include "QXVDefaultContent.h"

namespace QXVDefaultContent
{
const juce::String& defaultWavetableName()
{
    static const juce::String name("Saw Square Sine");
    return name;
}

const juce::String& defaultWavetableUuid()
{
    static const juce::String uuid("31731208-35fa-fce8-9d01-5be16dbc5df7");
    return uuid;
}
} // namespace QXVDefaultContent
