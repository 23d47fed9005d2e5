#pragma once

#include "parameters/QXVParameterDefinition.h"
#include "parameters/QXVParameterTable.h"
#include "parameters/QXVTextToValue.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// A mapping as a row states it: its kind, floats and the normalised range
// built from them (the curve kinds "Hz" and "TimeInverted" keep interval 0
// and skew 1 there, their skew being the curve's decades).
inline void expectMappingIs(const QXVParameterRange& m, const char* converter, float start, float end,
                            float interval, float skew, float defaultValue, bool symmetric = false)
{
    const auto kind = juce::String(converter);
    const bool curve = kind == "Hz" || kind == "TimeInverted";
    EXPECT_EQ(m.converterName.toString(), kind);
    EXPECT_EQ(m.start, start);
    EXPECT_EQ(m.end, end);
    EXPECT_EQ(m.interval, interval);
    EXPECT_EQ(m.skew, skew);
    EXPECT_EQ(m.defaultValue, defaultValue);
    EXPECT_EQ(m.range.start, static_cast<double>(start));
    EXPECT_EQ(m.range.end, static_cast<double>(end));
    EXPECT_EQ(m.range.interval, curve ? 0.0 : static_cast<double>(interval));
    EXPECT_EQ(m.range.skew, curve ? 1.0 : static_cast<double>(skew));
    EXPECT_EQ(m.range.symmetricSkew, symmetric);
}

// A mapping as a row table states it.
struct ExpectedRange
{
    const char* converter;
    float start, end, interval, skew, defaultValue;
    bool symmetric = false;
};

// A definition's mappings are those of the table, in order, each with its two converter functions.
inline void expectMappingsAre(const QXVParameterDefinition& d, const std::vector<ExpectedRange>& ranges)
{
    ASSERT_EQ(d.mappings.size(), static_cast<int>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        SCOPED_TRACE("mapping " + std::to_string(i));
        const auto& x = ranges[i];
        const auto& m = d.mappings.getReference(static_cast<int>(i));
        expectMappingIs(m, x.converter, x.start, x.end, x.interval, x.skew, x.defaultValue, x.symmetric);
        EXPECT_TRUE(m.valueToText != nullptr && m.textToValue != nullptr);
    }
}

// The converter that a mapping's text function holds, null when it holds another class.
template <typename Converter> const Converter* valueToTextConverterOf(const QXVParameterRange& m)
{
    const auto* function = m.valueToText.target<QXVValueToTextFunction<Converter>>();
    return function != nullptr ? &function->converter : nullptr;
}

template <typename Converter> const Converter* textToValueConverterOf(const QXVParameterRange& m)
{
    const auto* function = m.textToValue.target<QXVTextToValueFunction<Converter>>();
    return function != nullptr ? &function->converter : nullptr;
}

// Where a mapping's two converters live when both are of the class its kind
// names; nulls for a function of any other class.
inline std::pair<const void*, const void*> converterAddressesOf(const QXVParameterRange& m)
{
    QXVConverterKind kind{};
    if (!QXVConverterNames::findKind(m.converterName, kind))
        return {nullptr, nullptr};
#define QXV_KIND(Kind)                                                                                       \
    case QXVConverterKind::Kind:                                                                             \
        return {valueToTextConverterOf<QXVTextToValue_##Kind>(m),                                            \
                textToValueConverterOf<QXVTextToValue_##Kind>(m)};
    switch (kind)
    {
        QXV_KIND(Percent)
        QXV_KIND(PercentScaled)
        QXV_KIND(PercentScaledBipolar)
        QXV_KIND(Degrees)
        QXV_KIND(Hz)
        QXV_KIND(Decibel)
        QXV_KIND(DecibelNoSilence)
        QXV_KIND(Time)
        QXV_KIND(TimeInverted)
        QXV_KIND(Generic)
        QXV_KIND(GenericSigned)
        QXV_KIND(NoteNameToMidiNote)
        QXV_KIND(NoteNameToMidiNoteBipolar)
        QXV_KIND(ScaleDegrees)
        QXV_KIND(FreqRatio)
        QXV_KIND(LFOShapes)
        QXV_KIND(Pan)
        QXV_KIND(StereoPercentPlusOne)
        QXV_KIND(SyncRate)
        QXV_KIND(SyncRateWhole)
        QXV_KIND(SyncRateTriplet)
        QXV_KIND(SyncRateDotted)
        QXV_KIND(SyncRateInverted)
        QXV_KIND(SyncRateWholeInverted)
        QXV_KIND(SyncRateTripletInverted)
        QXV_KIND(SyncRateDottedInverted)
        QXV_KIND(SyncRateZeroStart)
        QXV_KIND(SyncRateZeroStartFree)
        QXV_KIND(SyncRateBipolar)
        QXV_KIND(SyncRateBipolarInverted)
        QXV_KIND(SyncSpeed)
        QXV_KIND(NoteNameToMidiNoteWrapped)
        QXV_KIND(VoiceCount)
        QXV_KIND(ValueOverOne)
    }
#undef QXV_KIND
    return {nullptr, nullptr};
}
} // namespace tessaly::test
