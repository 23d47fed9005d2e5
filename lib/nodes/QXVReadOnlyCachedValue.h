#pragma once

#include "constants/QXVStateKeys.h"
#include "core/QXVRealtime.h"
#include "graph/QXVRestWake.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <type_traits>

// One atomic cell and nothing else, with its memory orders fixed by the type.
// A copy is a load of the other cell followed by a separate store.
template <typename T, std::memory_order LoadOrder = std::memory_order_relaxed,
          std::memory_order StoreOrder = std::memory_order_relaxed>
class QXVAtomicWrapper
{
public:
    QXVAtomicWrapper() noexcept : cell(T{}) {}
    QXVAtomicWrapper(T value) noexcept : cell(value) {}
    QXVAtomicWrapper(const QXVAtomicWrapper& other) noexcept : cell(other.cell.load(LoadOrder)) {}

    QXVAtomicWrapper& operator=(const QXVAtomicWrapper& other) noexcept
    {
        cell.store(other.cell.load(LoadOrder), StoreOrder);
        return *this;
    }
    QXVAtomicWrapper& operator=(T value) noexcept
    {
        cell.store(value, StoreOrder);
        return *this;
    }

    operator T() const noexcept { return cell.load(LoadOrder); }
    T load() const noexcept { return cell.load(LoadOrder); }

private:
    std::atomic<T> cell;
};

template <typename T> struct QXVIsAtomicWrapper : std::false_type
{
};
template <typename T, std::memory_order L, std::memory_order S>
struct QXVIsAtomicWrapper<QXVAtomicWrapper<T, L, S>> : std::true_type
{
};

using QXVAtomicInt = QXVAtomicWrapper<int>;
using QXVAtomicBool = QXVAtomicWrapper<bool>;
using QXVAtomicFloat = QXVAtomicWrapper<float>;

// How a tree property becomes each wrapper: the var's integer, boolean and
// double conversions (the double narrowed to float).
namespace juce
{
template <> struct VariantConverter<QXVAtomicInt>
{
    static QXVAtomicInt fromVar(const var& v) { return static_cast<int>(v); }
    static var toVar(const QXVAtomicInt& t) { return t.load(); }
};

template <> struct VariantConverter<QXVAtomicBool>
{
    static QXVAtomicBool fromVar(const var& v) { return static_cast<bool>(v); }
    static var toVar(const QXVAtomicBool& t) { return t.load(); }
};

template <> struct VariantConverter<QXVAtomicFloat>
{
    static QXVAtomicFloat fromVar(const var& v) { return static_cast<float>(static_cast<double>(v)); }
    static var toVar(const QXVAtomicFloat& t) { return static_cast<double>(t.load()); }
};
} // namespace juce

// A node setting mirrored from one property of a state tree: the value
// follows the property (the default while it is absent) on the thread that
// changes it, and the audio thread reads it without a lock. There is no way to
// set it: the property is written instead. Bound to a state key, every read of
// the property follows the key's rule (readStateValue: its legal range, no
// number as the key's initial value).
//
// Value is one of the three wrappers above or juce::String; the text kind is
// not for the audio thread.
template <typename Value> class QXVReadOnlyCachedValue : public juce::CachedValue<Value>
{
public:
    QXVReadOnlyCachedValue() = default;
    QXVReadOnlyCachedValue& operator=(const Value&) = delete;

    // Binds to the property (never with an undo manager): stops listening to
    // the tree bound before, reads the property or takes the default, and
    // listens to the new tree. Not on the audio thread. Binding the same tree
    // twice leaves one listener.
    void referTo(juce::ValueTree& tree, const juce::Identifier& property, const Value& defaultValue)
    {
        jassert(!QXVRealtimeScope::isActive());
        rule = nullptr;
        juce::CachedValue<Value>::referTo(tree, property, nullptr, defaultValue);
    }

    // Binds to a state key's property with the key's initial value as the
    // default and its read rule. The key must outlive the binding.
    void referTo(juce::ValueTree& tree, const QXVStateKey& key)
    {
        jassert(!QXVRealtimeScope::isActive());
        rule = &key;
        const auto fallback =
            juce::VariantConverter<Value>::fromVar(convertStateValue(key.initial, key.readType));
        juce::CachedValue<Value>::referTo(tree, key.id, nullptr, fallback);
        reread();
    }

    // The cached value: one relaxed load for the numeric kinds.
    auto get() const noexcept
    {
        if constexpr (QXVIsAtomicWrapper<Value>::value)
            return juce::CachedValue<Value>::get().load();
        else
            return juce::CachedValue<Value>::get();
    }

    using juce::CachedValue<Value>::getPropertyID;
    using juce::CachedValue<Value>::getValueTree;
    using juce::CachedValue<Value>::getDefault;

private:
    // Takes over the property listener of the framework's cached value, so
    // that a key's rule applies to every change as well.
    void valueTreePropertyChanged(juce::ValueTree& changedTree,
                                  const juce::Identifier& changedProperty) override
    {
        if (changedProperty == getPropertyID() && changedTree == getValueTree())
        {
            reread();
            // A resting render sequence renders again to take the new value.
            QXVRestWake::wake();
        }
    }

    void reread()
    {
        if (rule == nullptr)
        {
            juce::CachedValue<Value>::forceUpdateOfCachedValue();
            return;
        }
        const auto* stored = getValueTree().getPropertyPointer(rule->id);
        juce::CachedValue<Value>::operator*() =
            juce::VariantConverter<Value>::fromVar(readStateValue(stored, *rule));
    }

    const QXVStateKey* rule = nullptr;

    // Read-only: writes go to the tree.
    using juce::CachedValue<Value>::setValue;
    using juce::CachedValue<Value>::resetToDefault;
    using juce::CachedValue<Value>::setDefault;
    using juce::CachedValue<Value>::operator*;
    using juce::CachedValue<Value>::operator->;
    using juce::CachedValue<Value>::getPropertyAsValue;
};

using QXVCachedInt = QXVReadOnlyCachedValue<QXVAtomicInt>;
using QXVCachedBool = QXVReadOnlyCachedValue<QXVAtomicBool>;
using QXVCachedFloat = QXVReadOnlyCachedValue<QXVAtomicFloat>;
using QXVCachedText = QXVReadOnlyCachedValue<juce::String>;
