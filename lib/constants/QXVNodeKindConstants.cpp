#include "QXVNodeKindConstants.h"

juce::Identifier makeConstantKey(const char* text)
{
    // The framework asserts on identifiers of empty text.
    jassert(text != nullptr && text[0] != 0);
    return juce::Identifier(text);
}

juce::Identifier makeConstantKey(const juce::String& text)
{
    jassert(text.isNotEmpty());
    return juce::Identifier(text);
}

QXVModulationStems makeModulationStems(const char* parameterName)
{
    const juce::String name(parameterName);
    return {name,
            name + "ModAmount",
            name + "ModBypass",
            name + "ModBiPolar",
            name + "ModRemapSkew",
            name + "DepthModRange"};
}

const juce::Identifier* QXVNodeKindConstants::findMappingKey(const juce::String& parameterName) const
{
    const auto text = parameterName + "TessalyMapping";
    for (const auto& key : mappingKeys)
        if (key.toString() == text)
            return &key;
    return nullptr;
}

const QXVModulationStems* QXVNodeKindConstants::findStems(const juce::String& parameterName) const
{
    for (const auto& stems : modulationStems)
        if (stems.parameter == parameterName)
            return &stems;
    return nullptr;
}

const QXVStateKey* QXVNodeKindConstants::findStateKey(const juce::Identifier& id) const
{
    return ::findStateKey(stateKeys, id);
}

void QXVNodeKindConstants::addMappingKeys(std::initializer_list<const char*> parameterNames)
{
    for (const char* name : parameterNames)
        mappingKeys.push_back(makeConstantKey(juce::String(name) + "TessalyMapping"));
}

void QXVNodeKindConstants::addModulationStems(const std::vector<const char*>& modulatableNames)
{
    modulationStems.reserve(modulationStems.size() + modulatableNames.size());
    for (const char* name : modulatableNames)
        modulationStems.push_back(makeModulationStems(name));
}
