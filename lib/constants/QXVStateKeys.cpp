/*
 * Builds the rows that describe a node's state properties, writes their initial values into a
 * ValueTree, and turns stored values back into typed, limited ones. The typed builders go through
 * makeStateKey; withLegalRange and withChoiceRange then set the range fields on a copy of the row.
 * On reading, readState looks the property up and hands the pointer to readStateValue, where the
 * row's fields alone decide between fallback, limit and truncation.
 */
#include "QXVStateKeys.h"

#include "constants/QXVNodeKindConstants.h"
#include "constants/QXVSettingsKeys.h"

#include <cmath>
#include <limits>
#include <utility>

QXVStateKey makeStateKey(const juce::String& text, QXVValueType writtenType, const juce::var& initial,
                         QXVValueType readType)
{
    // The initial value is converted to the written type here and to the read type when a read
    // falls back on it: a row written as Int 0 and read as Bool yields false.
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

QXVStateKey withLegalRange(QXVStateKey row, double minimum, double maximum, QXVBelowRange below)
{
    jassert(minimum <= maximum);
    jassert(row.readType == QXVValueType::Int || row.readType == QXVValueType::Real);
    row.hasLegalRange = true;
    row.minimum = minimum;
    row.maximum = maximum;
    row.belowReadsMaximum = below == QXVBelowRange::maximum;
    return row;
}

QXVStateKey withChoiceRange(QXVStateKey row, int first, int last)
{
    jassert(row.readType == QXVValueType::Int);
    row = withLegalRange(std::move(row), first, last);
    // hasLegalRange is set as well, but readStateValue tests this flag first: with choices 0 to 2,
    // a stored 5 reads as the initial value, not as 2.
    row.outsideReadsInitial = true;
    return row;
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

juce::var readStateValue(const juce::var* stored, const QXVStateKey& row)
{
    if (stored == nullptr)
        return convertStateValue(row.initial, row.readType);
    const bool numeric = row.readType == QXVValueType::Int || row.readType == QXVValueType::Real;
    if (!numeric)
        return convertStateValue(*stored, row.readType);
    if (!row.hasLegalRange && row.readType == QXVValueType::Int)
    {
        if (!stored->isDouble())
            return convertStateValue(*stored, row.readType);
        // A real is no int until it is one: not a number reads as the initial
        // value, a huge one as the nearest int (a plain cast is undefined there).
        const double real = *stored;
        if (!std::isfinite(real))
            return convertStateValue(row.initial, row.readType);
        return static_cast<int>(juce::jlimit(static_cast<double>(std::numeric_limits<int>::min()),
                                             static_cast<double>(std::numeric_limits<int>::max()), real));
    }

    const auto number = QXVSettingRules::numericValue(*stored);
    if (!number)
        return convertStateValue(row.initial, row.readType);
    double value = *number;
    if (row.outsideReadsInitial)
    {
        // Truncating before the comparison keeps a fraction just past the last choice: with 0 to
        // 2, 2.9 becomes 2 and stays, while 3.0 falls back.
        value = std::trunc(value);
        if (value < row.minimum || value > row.maximum)
            return convertStateValue(row.initial, row.readType);
    }
    if (row.hasLegalRange)
        value = row.belowReadsMaximum && value < row.minimum ? row.maximum
                                                             : juce::jlimit(row.minimum, row.maximum, value);
    if (row.readType == QXVValueType::Real)
        return value;
    // An Int row gets here only with a legal range, but its bounds are doubles and may exceed int,
    // so this second limit keeps the cast defined.
    value = juce::jlimit(static_cast<double>(std::numeric_limits<int>::min()),
                         static_cast<double>(std::numeric_limits<int>::max()), value);
    return static_cast<int>(value);
}

juce::var readState(const juce::ValueTree& tree, const QXVStateKey& row)
{
    return readStateValue(tree.getPropertyPointer(row.id), row);
}

// The first matching row wins. The result points into the table, so it is valid only while the
// table lives and is not resized.
const QXVStateKey* findStateKey(const QXVStateKeyTable& table, const juce::Identifier& id)
{
    for (const auto& row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}
