/*
 * Turns values from the host, the editor and the session into a normalised value, a plain value
 * and one packed atomic word that the audio thread smooths towards. Setters store first and notify
 * afterwards: directly on the message thread, or through pending flags that
 * deliverPendingValueChange clears later. The active range index has to be stored before a target
 * is published, because publishTarget reads it to tag the value with its range. Range switches
 * work in two steps: selectRange changes the state under a lock, and deliverRangeNotices calls
 * listeners and the host after the lock is released. The rest builds and shares the property names
 * of the modulation settings for each modulator.
 */
#include "QXVParameter.h"

#include "core/QXVJuceCompat.h"
#include "core/QXVMessageThread.h"
#include "core/QXVServiceTicker.h"
#include "parameters/QXVNoteNames.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace
{
constexpr std::uint64_t jumpBit = 1;
constexpr int rangeShift = 8;
constexpr std::uint64_t rangeMask = 0xffff;

// The target's float bits, the range it is meant in and a jump flag, in one
// word, so that the audio thread never pairs a value with another range.
std::uint64_t packTarget(float value, bool jump, int range) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    // Layout: float bits in 32 to 63, range index in 8 to 23, jump flag in bit 0. The value 0.5
    // (0x3F000000) in range 2 with a jump packs to 0x3F00000000000201.
    return (static_cast<std::uint64_t>(bits) << 32) |
           ((static_cast<std::uint64_t>(range) & rangeMask) << rangeShift) | (jump ? jumpBit : 0);
}

int targetRange(std::uint64_t packed) noexcept
{
    // Gives 0 to 65535 whatever was packed, so readers pass it through clampRangeIndex before they
    // index the mappings.
    return static_cast<int>((packed >> rangeShift) & rangeMask);
}

float targetValue(std::uint64_t packed) noexcept
{
    const auto bits = static_cast<std::uint32_t>(packed >> 32);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

float limit01(float value) noexcept
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // no number gives 0
}

bool isMessageThread() noexcept
{
    // Without a message manager the answer is false, so notifyValueChanged then takes its flag
    // path instead of calling listeners directly.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && qxv::isMessageThreadOrLocked();
}

QXVParameterDefinition withAtLeastOneMapping(QXVParameterDefinition definition)
{
    // The range getters index the mappings without a check, so there has to be at least one entry
    // and the default index has to lie inside. With three mappings a default of 5 becomes 2; with
    // none, a 0 to 1 percent range is added and the default becomes 0.
    if (definition.mappings.isEmpty())
        definition.mappings.add(makeParameterRange(QXVConverterKind::Percent, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    definition.defaultMappingIndex =
        juce::jlimit(0, definition.mappings.size() - 1, definition.defaultMappingIndex);
    return definition;
}

// A shared definition that needs the fix-up above is copied first; a missing one is the empty record.
std::shared_ptr<const QXVParameterDefinition>
withAtLeastOneMapping(std::shared_ptr<const QXVParameterDefinition> definition)
{
    if (definition == nullptr)
        return std::make_shared<const QXVParameterDefinition>(
            withAtLeastOneMapping(QXVParameterDefinition{}));
    // A definition that already keeps the rules is handed back as the same object, so parameters
    // built from it go on sharing one record.
    if (!definition->mappings.isEmpty() && definition->defaultMappingIndex >= 0 &&
        definition->defaultMappingIndex < definition->mappings.size())
        return definition;
    return std::make_shared<const QXVParameterDefinition>(withAtLeastOneMapping(*definition));
}

// A pooled key of a text; the table's own keys when the text is the table's.
juce::Identifier keyFor(const juce::String& text, const juce::Identifier* tableKey)
{
    // Copying an existing Identifier skips the lookup in the global string pool. Empty text gives
    // a null Identifier, because JUCE does not accept an empty name for a valid one.
    if (tableKey != nullptr && tableKey->toString() == text)
        return *tableKey;
    return text.isNotEmpty() ? juce::Identifier(text) : juce::Identifier();
}

const juce::Identifier* tableIdKey(int index)
{
    const auto* layout = QXVParameterLayouts::find(index);
    return layout != nullptr ? &layout->idKey : nullptr;
}

const juce::Identifier* tableLocalNameKey(int index)
{
    const auto* layout = QXVParameterLayouts::find(index);
    return layout != nullptr ? &layout->localNameKey : nullptr;
}

// Tells whether values of this converter can be read as a duration or a frequency, which lets
// mappingChangeValue carry them across. Note names belong here because a note has a frequency. An
// unknown name counts as not time-like.
bool isTimeLike(const juce::Identifier& name)
{
    QXVConverterKind kind;
    if (!QXVConverterNames::findKind(name, kind))
        return false;
    switch (kind)
    {
    case QXVConverterKind::Hz:
    case QXVConverterKind::Time:
    case QXVConverterKind::SyncRate:
    case QXVConverterKind::SyncRateWhole:
    case QXVConverterKind::SyncRateDotted:
    case QXVConverterKind::SyncRateTriplet:
    case QXVConverterKind::SyncRateInverted:
    case QXVConverterKind::SyncRateZeroStart:
    case QXVConverterKind::SyncRateZeroStartFree:
    case QXVConverterKind::SyncRateWholeInverted:
    case QXVConverterKind::SyncRateDottedInverted:
    case QXVConverterKind::SyncRateTripletInverted:
    case QXVConverterKind::NoteNameToMidiNote:
        return true;
    default:
        return false;
    }
}

bool isKind(const juce::Identifier& name, QXVConverterKind kind)
{
    return name == QXVConverterNames::identifierOf(kind);
}

double noteOfFrequency(double hertz)
{
    // Equal temperament with A at 440 Hz as note 69, so 880 Hz gives 81. Zero hertz gives minus
    // infinity and a negative frequency gives no number; mappingChangeValue handles both results.
    return 12.0 * std::log2(hertz / 440.0) + 69.0;
}
} // namespace

QXVParameter::QXVParameter(QXVProcessorInterface* processorInterface, int index,
                           QXVParameterDefinition definitionToUse)
    : QXVParameter(
          processorInterface, index,
          std::make_shared<const QXVParameterDefinition>(withAtLeastOneMapping(std::move(definitionToUse))))
{
}

// The base class is initialised before the members, so it can still read definitionToUse, which is
// moved away only when sharedDefinition is set up. A null definition gives the base empty texts
// and version hint 0. The members below use the repaired record, hence sharedDefinition has to be
// initialised before definition and the keys.
QXVParameter::QXVParameter(QXVProcessorInterface* processorInterface, int index,
                           std::shared_ptr<const QXVParameterDefinition> definitionToUse)
    : juce::AudioProcessorParameterWithID(
          juce::ParameterID(definitionToUse != nullptr ? definitionToUse->parameterID : juce::String(),
                            definitionToUse != nullptr ? static_cast<int>(definitionToUse->versionHint) : 0),
          definitionToUse != nullptr ? definitionToUse->displayName : juce::String()),
      QXVProcessorAccess(processorInterface), globalIndex(index),
      sharedDefinition(withAtLeastOneMapping(std::move(definitionToUse))), definition(*sharedDefinition),
      idKey(keyFor(definition.parameterID, tableIdKey(index))),
      localNameKey(keyFor(definition.localName, tableLocalNameKey(index)))
{
    // Made before any other thread can take a weak reference.
    juce::WeakReference<QXVParameter> anchor(this);
    // JUCE creates the shared pointer behind weak references when the first one is taken, and
    // notifyValueChanged may take one on any thread.
    juce::ignoreUnused(anchor);

    // Has to come first: getActiveRange on the next line reads this index. The smoother starts at
    // the default value with no ramp, and its range matches the published target.
    activeRangeIndex.store(definition.defaultMappingIndex);
    const auto& range = getActiveRange();
    const float normalised = toNormalised(range, range.defaultValue);
    normalisedValue.store(normalised);
    plainValue.store(snapToRange(range, range.defaultValue));
    publishedTarget.store(packTarget(normalised, false, activeRangeIndex.load()));
    smoothedPresent = smoothedTarget = normalised;
    smoothedRange.store(activeRangeIndex.load());
}

QXVParameter::~QXVParameter()
{
    listeners.reset();
    // Turns the weak references held by posted messages into null, so a delivery that arrives
    // after this point does nothing.
    masterReference.clear();
}

//==============================================================================
float QXVParameter::toNormalised(const QXVParameterRange& range, float plain) noexcept
{
    const auto& r = range.range;
    const auto start = static_cast<float>(r.start);
    const auto end = static_cast<float>(r.end);
    // Clamping before the conversion keeps a custom curve from seeing values outside its range. No
    // number becomes the start, so the result is defined for every float.
    if (std::isnan(plain) || plain < start)
        plain = start;
    else if (plain > end)
        plain = end;
    return limit01(static_cast<float>(r.convertTo0to1(static_cast<double>(plain))));
}

float QXVParameter::toPlain(const QXVParameterRange& range, float normalised) noexcept
{
    const auto& r = range.range;
    // Limits first, then converts, then snaps. In an unskewed 0 to 10 range with step 1, 0.33
    // becomes 3.3 and then 3.
    return static_cast<float>(
        r.snapToLegalValue(r.convertFrom0to1(static_cast<double>(limit01(normalised)))));
}

float QXVParameter::snapToRange(const QXVParameterRange& range, float plain) noexcept
{
    const auto& r = range.range;
    if (std::isnan(plain))
        return static_cast<float>(r.start);
    return static_cast<float>(r.snapToLegalValue(static_cast<double>(plain)));
}

const QXVParameterRange& QXVParameter::getActiveRange() const noexcept
{
    // The index can be used unchecked because the constructor and selectRange store it clamped.
    // The acquire pairs with the release store in selectRange.
    return definition.mappings.getReference(activeRangeIndex.load(std::memory_order_acquire));
}

const QXVParameterRange& QXVParameter::getAudioRange() const noexcept
{
    // The range that came with the target the smoother took last, which may lag behind the active
    // range. Converting with the active one could pair an old position with a new range.
    return definition.mappings.getReference(smoothedRange.load(std::memory_order_relaxed));
}

int QXVParameter::clampRangeIndex(int index) const noexcept
{
    return index < 0 ? 0 : juce::jmin(index, definition.mappings.size() - 1);
}

//==============================================================================
float QXVParameter::getValue() const
{
    return normalisedValue.load(std::memory_order_relaxed);
}

void QXVParameter::setValue(float newValue)
{
    // No listener is excluded, and the host is not told back about the value.
    setValueIgnoringListener(newValue, nullptr);
}

float QXVParameter::getDefaultValue() const
{
    // Follows the active range, so the normalised default can move when the mapping is switched.
    const auto& range = getActiveRange();
    return toNormalised(range, range.defaultValue);
}

int QXVParameter::getNumSteps() const
{
    const auto& range = getActiveRange();
    // Counts both ends: 0 to 10 with an interval of 0.5 gives 20 + 1 = 21 steps. An interval of 0
    // means continuous, for which JUCE's default count is reported.
    if (range.interval > 0.0f)
        return static_cast<int>((range.end - range.start) / range.interval) + 1;
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String QXVParameter::getText(float normalised, int maximumLength) const
{
    juce::ignoreUnused(maximumLength);
    const auto& range = getActiveRange();
    // The value passes through toPlain, so the text shows the snapped value. The length limit is
    // not applied.
    return replaceAccidentalGlyphs(range.valueToText(toPlain(range, normalised), true));
}

float QXVParameter::getValueForText(const juce::String& text) const
{
    const auto& range = getActiveRange();
    const float plain = range.textToValue(text);
    // Text that parses to no finite number leaves the parameter where it is instead of moving it
    // to an end.
    if (!std::isfinite(plain))
        return getValue();
    return toNormalised(range, snapToRange(range, plain));
}

//==============================================================================
void QXVParameter::storeValue(float normalised) noexcept
{
    // Sets the three forms of the value without telling anyone; callers do the notifying. The
    // plain value comes from the active range, so after a switch the new index must already be
    // stored. The target is published without a jump, which lets the audio thread ramp to it.
    normalisedValue.store(normalised, std::memory_order_relaxed);
    plainValue.store(toPlain(getActiveRange(), normalised), std::memory_order_relaxed);
    publishTarget(normalised, false);
}

void QXVParameter::setValueIgnoringListener(float normalised, Listener* excluded)
{
    // Rejected rather than limited, since limit01 would turn infinity into 1 and no number into 0.
    if (!std::isfinite(normalised))
        return;
    storeValue(limit01(normalised));
    // Comes after the store, so a listener that reads the parameter in its callback gets the new
    // value.
    notifyValueChanged(excluded);
    valueDirty.store(true, std::memory_order_release);
    countChange();
}

void QXVParameter::keepStoredPlainValue(float plain) noexcept
{
    const auto& range = getActiveRange();
    // Converting to normalised and back can alter the last digits of a plain value. When the given
    // number maps to exactly the stored position, it replaces the converted one. The position does
    // not move, so nothing is published or notified; a number that maps elsewhere is ignored.
    if (std::isfinite(plain) && toNormalised(range, plain) == normalisedValue.load(std::memory_order_relaxed))
        plainValue.store(snapToRange(range, plain), std::memory_order_relaxed);
}

void QXVParameter::setPlainValue(float plain, Listener* excluded)
{
    if (!std::isfinite(plain))
        return;
    setValueIgnoringListener(toNormalised(getActiveRange(), plain), excluded);
}

void QXVParameter::setPlainValueNotifyingHost(float plain, Listener* excluded)
{
    if (!std::isfinite(plain))
        return;
    setPlainValue(plain, excluded);
    // Sent after the parameter's own listeners were told. It passes getValue(), the limited value
    // that was actually stored, not the argument.
    sendValueChangedMessageToListeners(getValue());
}

void QXVParameter::setPlainValueNotifyingHostLater(float plain)
{
    if (!std::isfinite(plain))
        return;
    // Off the message thread the host call is left to deliverPendingValueChange. Several calls
    // before that delivery merge into one notice with the latest value.
    if (isMessageThread())
    {
        setPlainValueNotifyingHost(plain);
        return;
    }
    // Raised before the change flag, so the delivery that the flag brings sees it.
    hostNoticePending.store(true, std::memory_order_release);
    setPlainValue(plain);
}

void QXVParameter::notifyValueChanged(Listener* excluded)
{
    // The exclusion holds for this direct path only. A deferred delivery does not remember it and
    // calls every listener.
    if (isMessageThread())
    {
        if (listeners != nullptr)
            listeners->callExcludingOnMessageThread(excluded, [this](Listener& l)
                                                    { l.parameterValueChanged(paramID); });
        return;
    }

    // Off the message thread: raise the flag only (no allocation, no lock).
    const bool alreadyPending = changePending.exchange(true, std::memory_order_acq_rel);
    if (auto* flag = managerChangeFlag.load(std::memory_order_acquire))
    {
        // A host's change: the manager's delivery comes with the next tick of
        // the service ticker, at once when it rests (wait-free from any thread).
        if (!flag->exchange(true, std::memory_order_acq_rel))
            QXVServiceTicker::noteActivity();
        // changePending stays raised, and it is what makes deliverPendingValueChange on this
        // parameter do its work when the manager's pass comes.
        return;
    }
    // Only the call that raised the flag posts, so a hundred changes before the delivery cost one
    // message.
    if (!alreadyPending)
    {
        juce::WeakReference<QXVParameter> weak(this);
        juce::MessageManager::callAsync(
            [weak]
            {
                if (auto* parameter = weak.get())
                    parameter->deliverPendingValueChange();
            });
    }
}

void QXVParameter::attachChangeFlag(std::atomic<bool>* anyPending) noexcept
{
    // The flag is not owned: it has to outlive its use here or be replaced first. A null pointer
    // brings back the posted message as the way of delivery.
    managerChangeFlag.store(anyPending, std::memory_order_release);
}

void QXVParameter::deliverPendingValueChange()
{
    // Cleared before the callbacks run, so a change that arrives during them raises it again and
    // gets its own delivery. A second call with nothing pending returns at once.
    if (!changePending.exchange(false, std::memory_order_acq_rel))
        return;
    if (listeners != nullptr)
        listeners->call([this](Listener& l) { l.parameterValueChanged(paramID); });
    if (hostNoticePending.exchange(false, std::memory_order_acq_rel))
        sendValueChangedMessageToListeners(getValue());
}

//==============================================================================
void QXVParameter::publishTarget(float normalised, bool jump) noexcept
{
    // A failed exchange reloads previous, so each try sees the latest jump bit. If 0.2 was
    // published with a jump and 0.7 follows before the audio thread looks, the word becomes 0.7
    // with the jump still set.
    auto previous = publishedTarget.load(std::memory_order_acquire);
    // A jump that the audio thread has not seen yet survives later targets.
    // The range is read again on every try: a switch published meanwhile
    // stored its index first.
    while (
        !publishedTarget.compare_exchange_weak(previous,
                                               packTarget(normalised, jump || (previous & jumpBit),
                                                          activeRangeIndex.load(std::memory_order_acquire)),
                                               std::memory_order_acq_rel, std::memory_order_acquire))
    {
    }
    countChange();
}

std::atomic<std::uint32_t>& QXVParameter::changeCount() noexcept
{
    // A function-local static gives all parameters one counter. It wraps to 0 after 4294967295, so
    // compare readings for being different, not for being larger.
    static std::atomic<std::uint32_t> count{0};
    return count;
}

void QXVParameter::setRampLength(int steps) noexcept
{
    // Counted in the same unit as the numSamples passed to the smoother. A ramp already running
    // keeps its step; the new length applies from the next target. Below 1 means targets are
    // reached at once.
    rampLength.store(steps, std::memory_order_relaxed);
    countChange();
}

void QXVParameter::jumpSmootherToValue() noexcept
{
    // Leaves the smoother's own fields alone: the jump happens when the audio thread next reads
    // the word. Safe use from other threads rests on that, unlike jumpSmootherToTarget.
    publishTarget(getValue(), true);
}

float QXVParameter::getNextSmoothedValue(int numSamples) noexcept
{
    // A value at rest converts to what it converted to last time (the range
    // conversions may run custom curves): the audio thread asks every block.
    const float normalised = advanceSmoothedNormalised(numSamples);
    const int range = smoothedRange.load(std::memory_order_relaxed);
    // Both have to match: after a switch the same 0.5 may mean 50 in a 0 to 100 range but 5 in a 0
    // to 10 range.
    if (normalised == lastConvertedNormalised && range == lastConvertedRange)
        return lastConvertedPlain;
    lastConvertedPlain = toPlain(getAudioRange(), normalised);
    lastConvertedNormalised = normalised;
    lastConvertedRange = range;
    return lastConvertedPlain;
}

// Moves the ramp on by a block and returns its value at the block's end. From 0 to 1 with length
// 100 the step is 0.01: a block of 64 gives 0.64 with 36 steps left, and the next block of 64
// lands on 1.
float QXVParameter::advanceSmoothedNormalised(int numSamples) noexcept
{
    auto published = publishedTarget.load(std::memory_order_acquire);
    const float target = targetValue(published);
    // Stored with every target read, even when the value is unchanged, so that a switch which
    // keeps the position still changes the conversion.
    smoothedRange.store(clampRangeIndex(targetRange(published)), std::memory_order_relaxed);
    if ((published & jumpBit) != 0)
    {
        smoothedPresent = smoothedTarget = target;
        stepsRemaining = 0;
        // One try is enough. It fails only when another target was published meanwhile; that one
        // inherited the jump bit, so the next call jumps to it.
        publishedTarget.compare_exchange_strong(published, published & ~jumpBit, std::memory_order_acq_rel);
    }
    else if (!qxv::compat::approximatelyEqual(target, smoothedTarget))
    {
        const int length = rampLength.load(std::memory_order_relaxed);
        if (length < 1)
        {
            smoothedPresent = smoothedTarget = target;
            stepsRemaining = 0;
        }
        else
        {
            // A new ramp starts from the present position and takes the full length again. At 0.64
            // with a new target of 0 and length 100, the step is -0.0064.
            smoothedTarget = target;
            stepsRemaining = length;
            smoothedStep = (smoothedTarget - smoothedPresent) / static_cast<float>(length);
        }
    }

    if (numSamples < stepsRemaining)
    {
        smoothedPresent += static_cast<float>(numSamples) * smoothedStep;
        stepsRemaining -= numSamples;
    }
    else
    {
        // Lands on the target itself, so rounding errors from the added steps do not remain. A
        // smoother at rest also comes through here and keeps its value.
        smoothedPresent = smoothedTarget;
        stepsRemaining = 0;
    }
    return smoothedPresent;
}

// Moves the smoother at once and returns the normalised target. It writes the fields that
// advanceSmoothedNormalised uses without a handshake, so the two must not run at the same time.
float QXVParameter::jumpSmootherToTarget() noexcept
{
    auto published = publishedTarget.load(std::memory_order_acquire);
    const float target = targetValue(published);
    smoothedRange.store(clampRangeIndex(targetRange(published)), std::memory_order_relaxed);
    smoothedPresent = smoothedTarget = target;
    stepsRemaining = 0;
    if ((published & jumpBit) != 0)
        publishedTarget.compare_exchange_strong(published, published & ~jumpBit, std::memory_order_acq_rel);
    return target;
}

//==============================================================================
double QXVParameter::hostBpm() const
{
    // Without a processor, tempo-based conversions assume 120 beats per minute.
    return processorInterface != nullptr ? static_cast<double>(processorInterface->getHostBpm()) : 120.0;
}

// Finds the plain value in the new range that means the same time or pitch as the old one. The
// result is neither limited nor snapped; selectRange does that. Where no conversion applies, the
// knob position is kept and read in the new range.
float QXVParameter::mappingChangeValue(const QXVParameterRange& from, const QXVParameterRange& to,
                                       float oldPlain, float normalised) const
{
    using Kind = QXVConverterKind;
    const auto& oldName = from.converterName;
    const auto& newName = to.converterName;
    const double tempo = hostBpm();
    const auto keepPosition = [&]
    { return static_cast<float>(to.range.convertFrom0to1(limit01(normalised))); };

    // Both sides have to be time-like: a percentage has no duration to carry over.
    if (!(isTimeLike(oldName) && isTimeLike(newName)))
        return keepPosition();

    double converted;
    const double old = oldPlain;
    // The order of the tests matters, as later ones rely on earlier ones having failed. A time of
    // 0.01 s becomes 100 Hz and so about note 43.35; 440 Hz becomes note 69; sync rates take the
    // index of the nearest rate. Pairs not listed, such as one sync rate kind to another, keep the
    // position.
    if (isKind(newName, Kind::Time))
        converted = mappedValueToSeconds(old, oldName, tempo);
    else if (isKind(oldName, Kind::Time) && isKind(newName, Kind::NoteNameToMidiNote))
        converted = noteOfFrequency(1.0 / old);
    else if (isKind(oldName, Kind::Time))
        converted = nearestSyncRateIndex(oldPlain, newName, static_cast<float>(tempo));
    else if (isKind(newName, Kind::Hz))
        converted = 1.0 / mappedValueToSeconds(old, oldName, tempo);
    else if (isKind(oldName, Kind::Hz) && isKind(newName, Kind::NoteNameToMidiNote))
        converted = noteOfFrequency(old);
    else if (isKind(oldName, Kind::Hz))
        converted = nearestSyncRateIndex(static_cast<float>(1.0 / old), newName, static_cast<float>(tempo));
    else
        return keepPosition();

    // No number keeps the position; an infinite one goes to the nearer end.
    if (std::isnan(converted))
        return keepPosition();
    // A time of 0 s going to notes gives plus infinity and ends at the higher limit; 0 Hz going to
    // notes gives minus infinity and ends at the lower one.
    if (std::isinf(converted))
        return converted > 0 ? std::max(to.start, to.end) : std::min(to.start, to.end);
    return static_cast<float>(converted);
}

bool QXVParameter::setTessalyMappingSkipModel(int rangeIndex)
{
    // The notices go out after selectRange has released its lock. They also cover an earlier
    // selectRange whose notices are still waiting, even when this call changes nothing and returns
    // false.
    const bool changed = selectRange(rangeIndex);
    deliverRangeNotices();
    return changed;
}

// Switches the range and leaves the notices pending, so a caller can finish other work before
// deliverRangeNotices. An index outside the table goes to the nearest one. It takes a mutex, so it
// does not belong on the audio thread.
bool QXVParameter::selectRange(int rangeIndex)
{
    const std::lock_guard<std::recursive_mutex> guard(mappingLock);

    const int index = clampRangeIndex(rangeIndex);
    const int previousIndex = activeRangeIndex.load();
    const auto& to = definition.mappings.getReference(index);

    if (index == previousIndex)
    {
        // Recording the name here means a later switch has a known meaning to convert from,
        // instead of being treated as the first one.
        mappingRecord.lastConverterName = to.converterName;
        return false;
    }

    const auto& from = definition.mappings.getReference(previousIndex);
    // Both are read before the switch, since the branches below overwrite them. The references
    // from and to stay valid because the mappings do not change here.
    const float oldPlain = getPlainValue();
    const float normalised = getValue();
    // From here on getActiveRange gives the new range, which storeValue and publishTarget below
    // depend on.
    activeRangeIndex.store(index, std::memory_order_release);
    countChange();
    mappingNoticePending = true;

    // A value that moves with the switch is stored now; its listeners and the
    // host are told by deliverRangeNotices.
    const auto storeSilently = [this, &to](float plain)
    {
        storeValue(toNormalised(to, plain));
        valueDirty.store(true, std::memory_order_release);
        countChange();
        valueNoticePending = true;
    };

    if (convertValueOnMappingChange.load())
    {
        // Copied, because the record is overwritten in the branches below.
        const auto oldName = mappingRecord.lastConverterName;
        mappingRecord.lastValue = oldPlain;
        if (oldName.isNull())
        {
            // The first switch only records what the value means from now on.
            mappingRecord.lastConverterName = to.converterName;
            mappingRecord.lastValue = snapToRange(to, oldPlain);
            // The normalised position stays, so only its plain reading is refreshed and no value
            // notice is left pending.
            plainValue.store(toPlain(to, normalised));
        }
        else if (oldName != to.converterName)
        {
            const float value = snapToRange(to, mappingChangeValue(from, to, oldPlain, normalised));
            storeSilently(value);
            mappingRecord.lastConverterName = to.converterName;
            mappingRecord.lastValue = value;
        }
        else
        {
            // Two ranges with the same converter need no change of meaning: the position stays and
            // is read in the new limits.
            plainValue.store(toPlain(to, normalised));
        }
    }
    else
    {
        // Keeps the position but stores it back snapped, which can move it. At 0.33, a new
        // unskewed 0 to 10 range with step 1 gives 3, and the position becomes 0.3.
        const float value = toPlain(to, normalised);
        storeSilently(value);
        mappingRecord.lastConverterName = to.converterName;
        mappingRecord.lastValue = value;
    }

    // A mapping switch never ramps.
    publishTarget(getValue(), true);
    return true;
}

void QXVParameter::deliverRangeNotices()
{
    bool mappingChanged = false, valueChanged = false;
    {
        const std::lock_guard<std::recursive_mutex> guard(mappingLock);
        // The flags are taken and cleared under the lock, but the callbacks run outside it, so a
        // slow listener does not hold up a switch on another thread. Two switches before this call
        // give one notice of each sort.
        mappingChanged = std::exchange(mappingNoticePending, false);
        valueChanged = std::exchange(valueNoticePending, false);
    }
    // Told before the value, so listeners already know the new range when the value notice
    // arrives.
    if (mappingChanged && listeners != nullptr)
        listeners->call([this](Listener& l) { l.parameterMappingChanged(paramID); });
    if (valueChanged)
    {
        notifyValueChanged(nullptr);
        sendValueChangedMessageToListeners(getValue());
    }
}

//==============================================================================
juce::Identifier QXVParameter::getModulationPropertyId(int kind, int modulatorIndex) const
{
    if (kind < 0 || kind >= numModulationSettings || !definition.isModulatable)
        return {};
    const auto& ids = getModulatorPropertyIds();
    if (modulatorIndex >= 0 && modulatorIndex < static_cast<int>(ids.size()))
    {
        const auto& registered = ids[static_cast<size_t>(modulatorIndex)][static_cast<size_t>(kind)];
        if (registered.isValid())
            return registered;
    }
    // The order has to match the kind numbers, as kind indexes this array directly.
    const juce::String* bases[numModulationSettings] = {&definition.modAmountID, &definition.modBypassID,
                                                        &definition.modBiPolarID, &definition.modRemapSkewID,
                                                        &definition.depthModRangeID};
    // Reached when no registered name exists for this index. A base of "x" and modulator 3 give
    // "x3", built and pooled again on every call.
    return juce::Identifier(*bases[kind] + juce::String(modulatorIndex));
}

void QXVParameter::setModulatorPropertyIds(std::shared_ptr<const ModulatorPropertyIds> ids)
{
    // This table and modulationNames replace each other: the setter called last decides, and the
    // other is released. References from getModulatorPropertyIds may end with it.
    modulatorPropertyIds = std::move(ids);
    modulationNames = nullptr;
}

void QXVParameter::setModulationNames(std::shared_ptr<const QXVModulationNames> names)
{
    modulationNames = std::move(names);
    modulatorPropertyIds = nullptr;
}

void QXVParameter::setModulatorPropertyIds(ModulatorPropertyIds ids)
{
    setModulatorPropertyIds(std::make_shared<const ModulatorPropertyIds>(std::move(ids)));
}

const QXVParameter::ModulatorPropertyIds& QXVParameter::getModulatorPropertyIds() const
{
    static const ModulatorPropertyIds none;
    if (modulatorPropertyIds != nullptr)
        return *modulatorPropertyIds;
    // bySource pools the names on first use, so that cost is paid when they are first asked for.
    // With neither source set, an empty table is returned.
    return modulationNames != nullptr ? modulationNames->bySource() : none;
}

//==============================================================================
std::shared_ptr<const QXVModulationNames> QXVModulationNames::shared(const Bases& bases)
{
    // The sets made so far in this process, by their five bases: a later
    // registration (another instance) shares the set, pooled once. The rows
    // and parameters hold their own references, which outlive these (a
    // plug-in library may be unloaded and loaded again: nothing here may leak).
    static std::mutex madeLock;
    static std::map<juce::String, std::shared_ptr<const QXVModulationNames>> made;
    juce::String key;
    // The line break after each base keeps different sets apart: without it "ab", "c" and "a",
    // "bc" would give the same key.
    for (const auto& base : bases)
        key << base << '\n';
    const std::lock_guard<std::mutex> guard(madeLock);
    auto& entry = made[key];
    if (entry == nullptr)
        entry = std::make_shared<const QXVModulationNames>(bases);
    return entry;
}

const std::array<std::vector<juce::Identifier>, QXVModulationNames::numKinds>&
QXVModulationNames::byKind() const
{
    // Shares its once-flag with bySource, so whichever is called first fills both tables, and
    // concurrent callers wait until they are complete.
    std::call_once(pooled, [this] { pool(); });
    return kinds;
}

const QXVModulationNames::BySource& QXVModulationNames::bySource() const
{
    std::call_once(pooled, [this] { pool(); });
    return sources;
}

void QXVModulationNames::pool() const
{
    // Every name shares its kind's base, so names made from the sorted
    // suffixes come out sorted; they are placed back by source number.
    const auto& sorted = sortedSourceSuffixes();
    const auto& positions = sourceSuffixPositions();
    sources.assign(static_cast<size_t>(numSources), {});
    for (size_t t = 0; t < static_cast<size_t>(numKinds); ++t)
    {
        std::vector<juce::Identifier> interned;
        interned.reserve(static_cast<size_t>(numSources));
        for (int j = 0; j < numSources; ++j)
            interned.emplace_back(bases[t] + sorted[j]);
        auto& list = kinds[t];
        list.resize(static_cast<size_t>(numSources));
        for (size_t k = 0; k < static_cast<size_t>(numSources); ++k)
        {
            // With 12 sources the sorted suffixes run 0, 1, 10, 11, 2 and so on. The name of
            // source 2 is then at position 4 and that of source 10 at position 2.
            list[k] = interned[static_cast<size_t>(positions[k])];
            sources[k][t] = list[k];
        }
    }
}

const juce::StringArray& QXVModulationNames::sortedSourceSuffixes()
{
    static const juce::StringArray suffixes = []
    {
        juce::StringArray texts;
        for (int k = 0; k < numSources; ++k)
            texts.add(juce::String(k));
        // Compares as text, not by number, so 10 comes before 2. pool depends on this order.
        std::sort(texts.begin(), texts.end(),
                  [](const juce::String& a, const juce::String& b) { return a.compare(b) < 0; });
        return texts;
    }();
    return suffixes;
}

const std::array<int, QXVModulationNames::numSources>& QXVModulationNames::sourceSuffixPositions()
{
    static const std::array<int, numSources> positions = []
    {
        std::array<int, numSources> table{};
        const auto& sorted = sortedSourceSuffixes();
        // Inverts the sorted list: the suffix at place i names a source, and that source's entry
        // becomes i. Each number occurs once, so every entry is filled.
        for (int i = 0; i < numSources; ++i)
            table[static_cast<size_t>(sorted[i].getIntValue())] = i;
        return table;
    }();
    return positions;
}

void QXVParameter::sendModulatorConnectionChangedMessage(int modulatorIndex)
{
    // A connection change marks the parameter dirty although its value stays the same. The
    // listeners are called directly, with no deferral to the message thread.
    valueDirty.store(true, std::memory_order_release);
    countChange();
    if (listeners != nullptr)
        listeners->call([this, modulatorIndex](Listener& l)
                        { l.modulatorConnectionChanged(paramID, modulatorIndex); });
}

void QXVParameter::sendLockStateChangedMessage()
{
    // Unlike a connection change, this leaves valueDirty and the change count alone.
    if (listeners != nullptr)
        listeners->call([this](Listener& l) { l.parameterLockStateChanged(paramID); });
}

void QXVParameter::addListener(Listener* listener)
{
    // The list is made with the first listener, which is why the other uses test it for null.
    // notifyValueChanged reads it on the message thread only, so listeners should be added there
    // too.
    if (listeners == nullptr)
        listeners = std::make_unique<QXVSafeListenerList<Listener>>();
    listeners->addListener(listener);
}

void QXVParameter::removeListener(Listener* listener)
{
    if (listeners != nullptr)
        listeners->removeListener(listener);
}
