#pragma once

#include "constants/QXVStateKeys.h"
#include "nodes/QXVReadOnlyCachedValue.h"

#include <memory>
#include <vector>

// The cached values of one node's state keys, one per row of its key table,
// of the row's read type (text, bool, int; reals are cached as floats).
// Constructed unbound; `bind` follows the node-state rule.
class QXVCachedStateSet
{
public:
    explicit QXVCachedStateSet(const QXVStateKeyTable& table);

    // For each row in order: writes its initial value into the tree (a stored
    // value is replaced), then binds the row's cached value to the tree.
    // Not on the audio thread.
    void bind(juce::ValueTree& tree);

    int size() const noexcept { return static_cast<int>(slots.size()); }
    const QXVStateKeyTable& getKeys() const noexcept { return keys; }
    // The row of a key, -1 when the table has none.
    int indexOf(const juce::Identifier& key) const noexcept;

    // A row's cached value (any thread; text not on the audio thread). A row
    // of another type, or no row, reads 0, false, 0.0 or "".
    int getInt(int row) const noexcept;
    bool getBool(int row) const noexcept;
    float getFloat(int row) const noexcept;
    juce::String getText(int row) const;

    // The cached value objects, null for a row of another type.
    const QXVCachedInt* intValue(int row) const noexcept;
    const QXVCachedBool* boolValue(int row) const noexcept;
    const QXVCachedFloat* floatValue(int row) const noexcept;
    const QXVCachedText* textValue(int row) const noexcept;

private:
    struct Slot
    {
        QXVValueType type;
        size_t index;
    };
    const Slot* slot(int row, QXVValueType type) const noexcept;

    const QXVStateKeyTable& keys;
    std::vector<Slot> slots;
    std::vector<std::unique_ptr<QXVCachedInt>> ints;
    std::vector<std::unique_ptr<QXVCachedBool>> bools;
    std::vector<std::unique_ptr<QXVCachedFloat>> floats;
    std::vector<std::unique_ptr<QXVCachedText>> texts;

    JUCE_DECLARE_NON_COPYABLE(QXVCachedStateSet)
};
