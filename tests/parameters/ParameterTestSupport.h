#pragma once

#include "parameters/QXVParameterDefinition.h"
#include "parameters/QXVParameterTable.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include <string>

namespace tessaly::test
{
// A mapping of a kind over start..end; the curve kinds get 3 decades.
inline QXVParameterRange mappingOf(QXVConverterKind kind, float start, float end, float interval = 0.0f,
                                   float defaultValue = 0.0f, float skew = 0.0f)
{
    const bool curve = kind == QXVConverterKind::Hz || kind == QXVConverterKind::TimeInverted;
    if (skew == 0.0f)
        skew = curve ? 3.0f : 1.0f;
    return makeParameterRange(kind, start, end, interval, skew, defaultValue);
}

// A test name from a readable label: letters and digits kept, runs of anything else one "_".
inline std::string testNameOf(const std::string& label)
{
    std::string name;
    for (const char c : label)
    {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "unnamed" : name;
}

// Names parameterised cases by their `label` member.
struct NameFromLabel
{
    template <typename Param> std::string operator()(const ::testing::TestParamInfo<Param>& param) const
    {
        return testNameOf(param.param.label);
    }
};

// A definition of one parameter with the given mappings, placed at a table index.
inline QXVParameterDefinition definitionWith(std::initializer_list<QXVParameterRange> mappings, int index = 4,
                                             int defaultMappingIndex = 0)
{
    auto definition = getParameterDefinition(index);
    definition.mappings.clearQuick();
    for (const auto& mapping : mappings)
        definition.mappings.add(mapping);
    definition.hasMappingChoice = definition.mappings.size() > 1;
    definition.defaultMappingIndex = defaultMappingIndex;
    if (definition.hasMappingChoice)
        definition.mappingStateID = juce::Identifier(definition.localName + "TessalyMapping");
    return definition;
}

inline juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}
} // namespace tessaly::test
