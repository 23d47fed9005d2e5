#include "QXVStateKeys.h"

#include "constants/QXVNodeKindConstants.h"

QXVStateKey makeStateKey(const juce::String& text, QXVValueType writtenType, const juce::var& initial,
                         QXVValueType readType)
{
    return {makeConstantKey(text), writtenType, convertStateValue(initial, writtenType), readType};
}

QXVStateKey boolStateKey(const juce::String& text, bool initial)
{
    return makeStateKey(text, QXVValueType::Bool, initial, QXVValueType::Bool);
}

QXVStateKey intStateKey(const juce::String& text, int initial)
{
    return makeStateKey(text, QXVValueType::Int, initial, QXVValueType::Int);
}

QXVStateKey realStateKey(const juce::String& text, double initial)
{
    return makeStateKey(text, QXVValueType::Real, initial, QXVValueType::Real);
}

QXVStateKey textStateKey(const juce::String& text, const juce::String& initial)
{
    return makeStateKey(text, QXVValueType::Text, initial, QXVValueType::Text);
}

juce::var convertStateValue(const juce::var& value, QXVValueType type)
{
    switch (type)
    {
    case QXVValueType::Bool:
        return static_cast<bool>(value);
    case QXVValueType::Int:
        return static_cast<int>(value);
    case QXVValueType::Real:
        return static_cast<double>(value);
    case QXVValueType::Text:
        return value.toString();
    }
    return value;
}

void writeInitialState(juce::ValueTree& tree, const QXVStateKeyTable& table)
{
    for (const auto& row : table)
        tree.setProperty(row.id, row.initial, nullptr);
}

juce::var readState(const juce::ValueTree& tree, const QXVStateKey& row)
{
    if (const auto* stored = tree.getPropertyPointer(row.id))
        return convertStateValue(*stored, row.readType);
    return convertStateValue(row.initial, row.readType);
}

const QXVStateKey* findStateKey(const QXVStateKeyTable& table, const juce::Identifier& id)
{
    for (const auto& row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}
