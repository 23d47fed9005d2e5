#pragma once

#include "constants/QXVConverterNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// One mapping of a parameter: a value range in real units with the converter
// that writes and reads its texts. A parameter has one to five mappings and
// shows its value through the one in force.
struct QXVParameterRange
{
    using ValueToText = std::function<juce::String(float value, bool withUnit)>;
    using TextToValue = std::function<float(const juce::String& text)>;

    juce::Identifier converterName; // the kind ("Percent", "Hz", ...), a pooled identifier
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f; // 0 continuous, 1 for indexes and counts
    float skew = 1.0f;     // for the curve kinds ("Hz", "TimeInverted") the curve's decades
    float defaultValue = 0.0f;
    // The normalised mapping of host values: the floats above widened to
    // double, or the custom curve of "Hz" and "TimeInverted".
    juce::NormalisableRange<double> range;
    // Each holds its own copy of a converter of the named kind.
    ValueToText valueToText;
    TextToValue textToValue;
};

// What a parameter is, fixed for the life of the processor. Built afresh by
// getParameterDefinition for every request.
struct QXVParameterDefinition
{
    juce::String shortName;   // knob label
    juce::String displayName; // name shown to the host
    juce::String parameterID; // module ID, "_", localName
    juce::int32 moduleNumber = 0;
    juce::int32 localIndex = 0;
    juce::String localName; // name inside its node; names its children in module trees
    juce::int32 versionHint = 0;
    bool isModulatable = false;
    juce::int32 modInputChannel = -1; // first modulation input of the node, -1 when not modulatable
    // localName + "ModAmount", "ModBypass", "ModBiPolar", "ModRemapSkew", "DepthModRange";
    // empty when not modulatable.
    juce::String modAmountID;
    juce::String modBypassID;
    juce::String modBiPolarID;
    juce::String modRemapSkewID;
    juce::String depthModRangeID;
    juce::int32 defaultMappingIndex = 0;
    bool hasMappingChoice = false;   // two or more mappings
    juce::Identifier mappingStateID; // localName + "TessalyMapping" when hasMappingChoice
    juce::Array<QXVParameterRange> mappings;
};

// A mapping of a kind: its floats, its normalised range (the kind's curve for
// "Hz" and "TimeInverted", whose decades are `skew`) and a converter pair,
// each function holding its own converter built from a copy of the range.
// With `symmetricSkew` the skew bends symmetrically about the middle.
QXVParameterRange makeParameterRange(QXVConverterKind kind, float start, float end, float interval,
                                     float skew, float defaultValue, bool symmetricSkew = false);

// The function objects that a mapping's valueToText and textToValue hold,
// each with its own converter (a QXVTextToValue_ class).
template <typename Converter> struct QXVValueToTextFunction
{
    Converter converter;
    juce::String operator()(float value, bool withUnit) const { return converter(value, withUnit); }
};

template <typename Converter> struct QXVTextToValueFunction
{
    Converter converter;
    float operator()(const juce::String& text) const { return converter(text); }
};

// The converter functions of a kind over a range.
void bindConverter(QXVConverterKind kind, const juce::NormalisableRange<double>& range,
                   QXVParameterRange::ValueToText& valueToText, QXVParameterRange::TextToValue& textToValue);
