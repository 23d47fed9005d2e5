#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// Kind of value a state key holds.
enum class QXVValueType
{
    Bool,
    Int,
    Real,
    Text
};

// One non-automatable property of a node's state tree: its pooled key, the
// type its initial value is written as, that value, and the type every read
// converts to. The two types differ where a node writes one kind of number and
// reads another (the MIDI modulators' curve points are written as ints and read
// as reals).
//
// A number read with a legal range is limited to it, and a stored value that
// is no finite number reads as the initial value: the tree comes from presets
// and states made elsewhere. A choice (a mode or a source number, where the
// nearest legal number would mean something else) reads a number outside its
// range as the initial value instead. A few counts read a number below their
// range as the range's top (a negative notch count means "all of them").
// Switches and texts have no range.
struct QXVStateKey
{
    juce::Identifier id;
    QXVValueType writtenType;
    juce::var initial;
    QXVValueType readType;
    bool hasLegalRange = false;
    double minimum = 0.0;
    double maximum = 0.0;
    bool outsideReadsInitial = false;
    bool belowReadsMaximum = false;
};

// A node kind's state keys in the order the node writes them.
using QXVStateKeyTable = std::vector<QXVStateKey>;

// Row builders; the key text must not be empty. The initial value is stored
// as the written type.
QXVStateKey makeStateKey(const juce::String& text, QXVValueType writtenType, const juce::var& initial,
                         QXVValueType readType);
QXVStateKey boolStateKey(const juce::String& text, bool initial);
QXVStateKey intStateKey(const juce::String& text, int initial);
QXVStateKey realStateKey(const juce::String& text, double initial);
QXVStateKey textStateKey(const juce::String& text, const juce::String& initial);
// What a number below a row's legal range reads as.
enum class QXVBelowRange
{
    minimum,
    maximum
};

// The row with its legal range (minimum <= initial <= maximum).
QXVStateKey withLegalRange(QXVStateKey row, double minimum, double maximum,
                           QXVBelowRange below = QXVBelowRange::minimum);
// An integer row that is a choice among first..last (first <= initial <= last).
QXVStateKey withChoiceRange(QXVStateKey row, int first, int last);

// A value converted to the given type. Trees restored from XML hold texts, and
// a write over an equal value of another type keeps the stored type
// (var(1) == var(1.0), "1" == true), so reads never trust the stored type.
juce::var convertStateValue(const juce::var& value, QXVValueType type);

// Writes every initial value in table order through setProperty, without undo.
// A property that already holds an equal value is left alone and notifies nobody.
void writeInitialState(juce::ValueTree& tree, const QXVStateKeyTable& table);

// The row's property converted to its read type; the initial value when absent.
// A row with a legal range reads no finite number as its initial value and
// limits others to the range (an int read truncates after the limit), a
// choice reads a number outside its range (after truncation) as its initial
// value; a real read that is no finite number is the initial value for every
// row, and so is a stored real that is no finite number for an int row
// without a range.
juce::var readState(const juce::ValueTree& tree, const QXVStateKey& row);
// The same for a stored value (null: absent).
juce::var readStateValue(const juce::var* stored, const QXVStateKey& row);

// The row of a key, or null when the table has none.
const QXVStateKey* findStateKey(const QXVStateKeyTable& table, const juce::Identifier& id);
