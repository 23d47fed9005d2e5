/*
 * Keeps one cached value for each row of a key table and lets callers read it by row number. The
 * constructor sorts the rows into four typed vectors and notes in `slots` where each value went;
 * `bind` then ties the values to a state tree. Reads go from the plain getters through the typed
 * pointer getters to `slot`, which checks row and type. Until `bind` has run, the values follow no
 * tree.
 */
#include "QXVCachedStateSet.h"

namespace
{
// Each value has its own heap allocation, so its address stays the same while the vector grows.
template <typename Value> size_t addValue(std::vector<std::unique_ptr<Value>>& values)
{
    values.push_back(std::make_unique<Value>());
    return values.size() - 1;
}
} // namespace

// Slots run parallel to the table: rows Int, Real, Int give {Int, 0}, {Real, 0}, {Int, 1}. Each
// row must add exactly one slot, or later rows would read the wrong value. The table is held by
// reference and must outlive the set.
QXVCachedStateSet::QXVCachedStateSet(const QXVStateKeyTable& table) : keys(table)
{
    slots.reserve(table.size());
    for (const auto& row : table)
    {
        switch (row.readType)
        {
        case QXVValueType::Bool:
            slots.push_back({row.readType, addValue(bools)});
            break;
        case QXVValueType::Int:
            slots.push_back({row.readType, addValue(ints)});
            break;
        case QXVValueType::Real:
            slots.push_back({row.readType, addValue(floats)});
            break;
        case QXVValueType::Text:
            slots.push_back({row.readType, addValue(texts)});
            break;
        }
    }
}

void QXVCachedStateSet::bind(juce::ValueTree& tree)
{
    jassert(!QXVRealtimeScope::isActive());
    for (size_t r = 0; r < keys.size(); ++r)
    {
        const auto& row = keys[r];
        // Passing no undo manager keeps this write out of any undo history.
        tree.setProperty(row.id, row.initial, nullptr);
        const auto& s = slots[r];
        switch (s.type)
        {
        case QXVValueType::Bool:
            bools[s.index]->referTo(tree, row);
            break;
        case QXVValueType::Int:
            ints[s.index]->referTo(tree, row);
            break;
        case QXVValueType::Real:
            floats[s.index]->referTo(tree, row);
            break;
        case QXVValueType::Text:
            texts[s.index]->referTo(tree, row);
            break;
        }
    }
}

int QXVCachedStateSet::indexOf(const juce::Identifier& key) const noexcept
{
    // A linear search in which the first match wins. The -1 for an unknown key can go straight to
    // a getter, since `slot` rejects negative rows.
    for (size_t r = 0; r < keys.size(); ++r)
        if (keys[r].id == key)
            return static_cast<int>(r);
    return -1;
}

const QXVCachedStateSet::Slot* QXVCachedStateSet::slot(int row, QXVValueType type) const noexcept
{
    if (row < 0 || row >= size())
        return nullptr;
    const auto& s = slots[static_cast<size_t>(row)];
    // An index is valid only in the vector of its own type, so a mismatch must give null.
    return s.type == type ? &s : nullptr;
}

const QXVCachedInt* QXVCachedStateSet::intValue(int row) const noexcept
{
    const auto* s = slot(row, QXVValueType::Int);
    return s != nullptr ? ints[s->index].get() : nullptr;
}

const QXVCachedBool* QXVCachedStateSet::boolValue(int row) const noexcept
{
    const auto* s = slot(row, QXVValueType::Bool);
    return s != nullptr ? bools[s->index].get() : nullptr;
}

const QXVCachedFloat* QXVCachedStateSet::floatValue(int row) const noexcept
{
    const auto* s = slot(row, QXVValueType::Real);
    return s != nullptr ? floats[s->index].get() : nullptr;
}

const QXVCachedText* QXVCachedStateSet::textValue(int row) const noexcept
{
    const auto* s = slot(row, QXVValueType::Text);
    return s != nullptr ? texts[s->index].get() : nullptr;
}

int QXVCachedStateSet::getInt(int row) const noexcept
{
    const auto* value = intValue(row);
    return value != nullptr ? value->get() : 0;
}

bool QXVCachedStateSet::getBool(int row) const noexcept
{
    const auto* value = boolValue(row);
    return value != nullptr && value->get();
}

float QXVCachedStateSet::getFloat(int row) const noexcept
{
    const auto* value = floatValue(row);
    return value != nullptr ? value->get() : 0.0f;
}

juce::String QXVCachedStateSet::getText(int row) const
{
    const auto* value = textValue(row);
    return value != nullptr ? value->get() : juce::String();
}
