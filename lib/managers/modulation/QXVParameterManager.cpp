/*
 * Builds the host parameters from the shared definition table, looks them up by index, ID or
 * module, saves and restores their values as state trees, and passes on value changes made off the
 * message thread. Creation fills three indexes over the same parameter objects, and the getters,
 * the savers and the restorers all work through them. On a restore, each child's stored plain
 * value is limited to the active mapping's range, normalised and set, and whatever could not be
 * taken as stored is tallied into one warning. Changes raise one flag shared by all the
 * parameters, which the periodic duty started in the constructor polls and clears. The parameters
 * must be created before a state is applied, since children that find no parameter are skipped.
 */
#include "QXVParameterManager.h"

#include "constants/QXVModuleIds.h"
#include "core/QXVJuceCompat.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVSessionInfo.h"
#include "parameters/QXVParameterTable.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
const juce::Identifier& parametersType()
{
    static const juce::Identifier type("Parameters");
    return type;
}

const juce::Identifier& mappedValueKey()
{
    static const juce::Identifier key("mapped_value");
    return key;
}

const juce::Identifier& unmappedValueKey()
{
    static const juce::Identifier key("unmapped_value");
    return key;
}

juce::ValueTree stateChild(const juce::Identifier& type, const QXVParameter& parameter)
{
    juce::ValueTree child(type);
    child.setProperty(unmappedValueKey(), static_cast<double>(parameter.getValue()), nullptr);
    child.setProperty(mappedValueKey(), static_cast<double>(parameter.getPlainValue()), nullptr);
    return child;
}

// Reads a stored property as a double. Text is parsed, a missing property counts as 0, and the
// result may still be non-finite, so readStoredValue checks it before use.
double storedNumber(const juce::var* value)
{
    if (value == nullptr)
        return 0.0; // a child without a value applies 0, limited to the range
    if (value->isString())
    {
        // A plain decimal number as this system writes it is read without the
        // framework's general parse (which ends in the same correctly rounded
        // conversion); any other text the framework's way.
        const auto& text = value->toString();
        const auto* begin = text.toRawUTF8();
        const auto* end = begin + text.getNumBytesAsUTF8();
        // from_chars would also accept "inf" and "nan", so the first character after an optional
        // minus must be a digit. The parse still starts at begin and keeps the sign: "-0.5" gives
        // -0.5. Text that is not consumed to its end, such as "12 Hz", or a number out of double's
        // range goes to getDoubleValue instead.
        const auto first = begin != end && *begin == '-' ? begin + 1 : begin;
        double number = 0.0;
        if (first != end && *first >= '0' && *first <= '9')
            if (const auto [stop, error] = std::from_chars(begin, end, number);
                error == std::errc() && stop == end)
                return number;
        return text.getDoubleValue();
    }
    return static_cast<double>(*value);
}

// A static empty list, so that getModuleParameters can return a reference for a module number
// outside its table.
const std::vector<QXVParameter*>& noParameters()
{
    static const std::vector<QXVParameter*> none;
    return none;
}
} // namespace

QXVParameterManager::QXVParameterManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), parameters(static_cast<size_t>(numParameters), nullptr)
{
    // Started last, when the indexes exist. Until create fills them the parameter list holds null
    // pointers, which deliverPendingChanges skips.
    delivery.start();
}

QXVParameterManager::~QXVParameterManager()
{
    // The duty calls back into this object, so it is stopped before the parameters are detached
    // and the members are destroyed. The loop below still reaches parameters in the owned list,
    // because members go only after this body.
    delivery.stop();
    // Host-owned parameters outlive the manager; they stop raising its flag.
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->attachChangeFlag(nullptr);
}

// Shared by both createParameters overloads, which differ only in who takes ownership through
// addToHost. The manager's indexes hold raw pointers in either case, so the parameters have to
// live as long as the manager uses them.
template <typename AddToHost> void QXVParameterManager::create(AddToHost&& addToHost)
{
    const auto& ids = QXVModuleIds::parameterIds();
    for (int index = 0; index < numParameters; ++index)
    {
        // A slot that is already filled is left alone, so a second call makes no duplicates.
        if (parameters[static_cast<size_t>(index)] != nullptr)
            continue;
        auto parameter =
            std::make_unique<QXVParameter>(processorInterface, index, getSharedParameterDefinition(index));
        // The raw pointer is taken before the unique_ptr is moved away. The change flag is
        // attached before the hand-over, so a change made from then on already raises the
        // manager's flag.
        auto* raw = parameter.get();
        raw->attachChangeFlag(&anyChangePending);
        addToHost(std::move(parameter));
        parameters[static_cast<size_t>(index)] = raw;
        byId[ids[index]] = raw;
        // A module number of 0 or below, or beyond the array (176 entries, so 1 to 175 are
        // listed), gets no module list. Such a parameter is still found by index and by ID.
        const int module = raw->getModuleNumber();
        if (module > 0 && module < static_cast<int>(byModule.size()))
            byModule[static_cast<size_t>(module)].push_back(raw);
    }
    // The table need not list a module's rows in local order, so each list is sorted once here.
    // Rows with the same local index keep their table order.
    for (auto& list : byModule)
        std::stable_sort(list.begin(), list.end(),
                         [](const QXVParameter* a, const QXVParameter* b)
                         { return a->getLocalIndex() < b->getLocalIndex(); });
}

void QXVParameterManager::createParameters(juce::AudioProcessor& processor)
{
    // addParameter takes ownership of the raw pointer, hence the release.
    create([&processor](std::unique_ptr<QXVParameter> parameter)
           { processor.addParameter(parameter.release()); });
}

void QXVParameterManager::createParameters()
{
    owned.reserve(static_cast<size_t>(numParameters));
    create([this](std::unique_ptr<QXVParameter> parameter) { owned.push_back(std::move(parameter)); });
}

// Counts the distinct IDs registered, so it is 0 until the parameters are created.
int QXVParameterManager::getNumParameters() const noexcept
{
    return static_cast<int>(byId.size());
}

const std::vector<QXVParameter*>& QXVParameterManager::getModuleParameters(int moduleNumber) const
{
    if (moduleNumber <= 0 || moduleNumber >= static_cast<int>(byModule.size()))
        return noParameters();
    return byModule[static_cast<size_t>(moduleNumber)];
}

QXVParameter* QXVParameterManager::getParameter(int index) const
{
    if (index < 0 || index >= numParameters)
        return nullptr;
    return parameters[static_cast<size_t>(index)];
}

QXVParameter* QXVParameterManager::getParameter(const juce::String& parameterID) const
{
    const auto found = byId.find(parameterID);
    return found != byId.end() ? found->second : nullptr;
}

float QXVParameterManager::getModulatedValue(int index) const
{
    const auto* parameter = getParameter(index);
    if (parameter == nullptr)
        return 0.0f;
    // The offset is added in normalised units and the sum limited: a value of 0.8 with an offset
    // of 0.5 gives 1.0, and 0.2 with -0.5 gives 0.0.
    return juce::jlimit(0.0f, 1.0f, parameter->getValue() + getNodeModulationOffset(*parameter));
}

float QXVParameterManager::getModulatedPlainValue(int index) const
{
    const auto* parameter = getParameter(index);
    if (parameter == nullptr)
        return 0.0f;
    return QXVParameter::toPlain(parameter->getActiveRange(), getModulatedValue(index));
}

bool QXVParameterManager::isParameterLocked(const QXVParameter& parameter) const
{
    // The session tree belongs to the message thread; the audio thread never asks.
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    // The leading :: selects the free function, which the member of the same name would otherwise
    // hide.
    return session != nullptr && ::isParameterLocked(*session, parameter.getParameterID());
}

float QXVParameterManager::getNodeModulationOffset(const QXVParameter& parameter) const
{
    // The node's handler publishes the sum of the parameter's routings once per block.
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (graph == nullptr || !parameter.isModulatable())
        return 0.0f;
    return graph->getModulationOffset(parameter.getModuleNumber(), parameter.getLocalIndex());
}

juce::ValueTree QXVParameterManager::getNodeState(int moduleNumber)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(moduleNumber) : juce::ValueTree();
}

//==============================================================================
juce::ValueTree QXVParameterManager::getState() const
{
    juce::ValueTree state(parametersType());
    // Children are appended in table order, which lets applyState match them by position without a
    // map lookup.
    for (const auto* parameter : parameters)
        if (parameter != nullptr)
            state.appendChild(stateChild(parameter->getIdKey(), *parameter), nullptr);
    return state;
}

juce::ValueTree QXVParameterManager::getModuleState(int moduleNumber) const
{
    juce::ValueTree state(parametersType());
    for (const auto* parameter : getModuleParameters(moduleNumber))
        state.appendChild(stateChild(parameter->getLocalNameKey(), *parameter), nullptr);
    return state;
}

void QXVParameterManager::warn(const juce::String& text) const
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << text;
    else
        writeLogLineDirect(text, QXVLogLevel::WARN);
}

// The stored plain value of a child (NaN when it has none).
static float storedPlain(const juce::ValueTree& child)
{
    return static_cast<float>(storedNumber(child.getPropertyPointer(mappedValueKey())));
}

juce::String QXVParameterManager::RestoreTally::summary() const
{
    juce::StringArray parts;
    // Picks singular or plural. One clamped value and two unknown children read "Parameter state:
    // 1 value out of range clamped (first: ...), 2 children that name no parameter skipped".
    const auto values = [](int n) { return juce::String(n) + (n == 1 ? " value" : " values"); };
    if (clamped > 0)
        parts.add(values(clamped) + " out of range clamped (first: " + firstClamped + ")");
    if (notFinite > 0)
        parts.add(values(notFinite) + " with no finite mapped_value skipped (first: " + firstNotFinite + ")");
    if (unknown > 0)
        parts.add(juce::String(unknown) +
                  (unknown == 1 ? " child that names no parameter" : " children that name no parameter") +
                  " skipped");
    return parts.isEmpty() ? juce::String() : "Parameter state: " + parts.joinIntoString(", ");
}

bool QXVParameterManager::readStoredValue(const juce::ValueTree& child, const QXVParameter& parameter,
                                          float& normalised, RestoreTally& tally) const
{
    const double stored = storedNumber(child.getPropertyPointer(mappedValueKey()));
    // Checked before the limiting below, because a NaN compares false with both ends of a range
    // and would pass through it. The parameter then keeps its present value, as the callers skip
    // the child on false.
    if (!std::isfinite(stored))
    {
        if (tally.notFinite++ == 0)
            tally.firstNotFinite = parameter.getParameterID();
        return false;
    }
    const auto& range = parameter.getActiveRange();
    const double limited =
        juce::jlimit(static_cast<double>(range.range.start), static_cast<double>(range.range.end), stored);
    // The counter is raised only when the limit moved the value, and only the first such parameter
    // is named. With a range of 20 to 20000, a stored 25000 becomes 20000 and is counted, while
    // 440 is not.
    if (limited != stored && tally.clamped++ == 0)
        tally.firstClamped = parameter.getParameterID();
    normalised = QXVParameter::toNormalised(range, static_cast<float>(limited));

    // The stored normalised value, when it stands for the same plain value, is
    // taken as it was written (the float round trip may move it by a step).
    const double unmapped = storedNumber(child.getPropertyPointer(unmappedValueKey()));
    // In a range of 0 to 10 with steps of 1, a stored plain 3 with an unmapped 0.32 keeps 0.32,
    // since both snap to 3; an unmapped 0.5 stands for 5 and is dropped for the computed value. A
    // missing unmapped value reads as 0 and so counts only where 0 stands for the same plain
    // value.
    if (std::isfinite(unmapped) && unmapped >= 0.0 && unmapped <= 1.0 &&
        qxv::compat::approximatelyEqual(QXVParameter::toPlain(range, static_cast<float>(unmapped)),
                                        QXVParameter::snapToRange(range, static_cast<float>(limited))))
        normalised = static_cast<float>(unmapped);
    return true;
}

void QXVParameterManager::setState(const juce::ValueTree& state, bool overrideLocks)
{
    applyState(state, overrideLocks, nullptr);
}

void QXVParameterManager::setStateOfKeptTrees(const juce::ValueTree& state)
{
    applyState(state, true, &keptReads);
}

// Shared by setState and setStateOfKeptTrees. With a kept list, entry n remembers the child last
// read at position n, so an unchanged child is neither parsed nor set again.
void QXVParameterManager::applyState(const juce::ValueTree& state, bool overrideLocks,
                                     std::vector<KeptRead>* kept)
{
    if (!state.isValid() || !state.hasType(parametersType()))
    {
        warn("Parameter state ignored: not a \"Parameters\" tree");
        return;
    }
    // Entries that remain keep their earlier reads; added ones start with an invalid child and so
    // match nothing.
    if (kept != nullptr)
        kept->resize(static_cast<size_t>(state.getNumChildren()));
    RestoreTally tally;
    size_t position = 0;
    for (const auto& child : state)
    {
        auto* memo = kept != nullptr && position < kept->size() ? &(*kept)[position] : nullptr;
        // A state written here lists the parameters in order: the child at a
        // parameter's position names it (pooled names compare at once).
        auto* parameter = position < parameters.size() && parameters[position] != nullptr &&
                                  parameters[position]->getIdKey() == child.getType()
                              ? parameters[position]
                              : getParameter(child.getType().toString());
        // Advanced before any continue, so that a skipped child still takes up its place.
        // Otherwise the children after it would miss the lookup by position and be compared with
        // the wrong kept entries.
        ++position;
        if (parameter == nullptr)
        {
            ++tally.unknown;
            continue;
        }
        if (!overrideLocks && isParameterLocked(*parameter))
            continue;
        float normalised = 0.0f, stored = 0.0f;
        const int range = parameter->getActiveRangeIndex();
        // Comparing trees tests whether both refer to the same underlying node, not whether their
        // contents are equal. The range must match too, because the remembered normalised value
        // holds only for the mapping it was computed in.
        if (memo != nullptr && memo->child == child && memo->parameter == parameter && memo->range == range)
        {
            // Read before, in the same mapping: nothing to do when the parameter still holds it.
            if (parameter->getValue() == memo->normalised && parameter->getPlainValue() == memo->heldPlain)
                continue;
            normalised = memo->normalised;
            stored = memo->storedPlain;
        }
        else
        {
            // Cleared before the read, so that a child whose value is rejected leaves no older
            // entry behind.
            if (memo != nullptr)
                *memo = {};
            if (!readStoredValue(child, *parameter, normalised, tally))
                continue;
            stored = storedPlain(child);
        }
        // The host is told only in a restore that respects locks, and only of a value that really
        // moved. A nearly equal value is still set, without a notice.
        if (!overrideLocks && !qxv::compat::approximatelyEqual(normalised, parameter->getValue()))
            parameter->setValueNotifyingHost(normalised);
        else
            parameter->setValue(normalised);
        // Has to follow the set, since it refers to the value now held. The parameter decides
        // whether to keep the stored number, which is why the entry below records getPlainValue as
        // well as the stored value.
        parameter->keepStoredPlainValue(stored);
        if (memo != nullptr)
            *memo = {child, parameter, normalised, stored, parameter->getPlainValue(), range};
    }
    // One line for the whole state, however many values it could not take as stored.
    if (const auto summary = tally.summary(); summary.isNotEmpty())
        warn(summary);
}

// Takes any valid tree, whatever its type. A child that matches no local name is passed over and
// not counted in the tally.
void QXVParameterManager::setModuleState(const juce::ValueTree& state, int moduleNumber)
{
    if (!state.isValid())
    {
        warn("Module parameter state ignored: not a valid tree");
        return;
    }
    const auto& moduleParameters = getModuleParameters(moduleNumber);
    RestoreTally tally;
    for (const auto& child : state)
    {
        // The loop goes on after a match, so every unlocked parameter of the module with that
        // local name receives the value.
        for (auto* parameter : moduleParameters)
        {
            if (parameter->getLocalNameKey() != child.getType() || isParameterLocked(*parameter))
                continue;
            float normalised = 0.0f;
            if (!readStoredValue(child, *parameter, normalised, tally))
                continue;
            if (qxv::compat::approximatelyEqual(normalised, parameter->getValue()))
                parameter->setValue(normalised);
            else
                parameter->setValueNotifyingHost(normalised);
            parameter->keepStoredPlainValue(storedPlain(child));
        }
    }
    if (const auto summary = tally.summary(); summary.isNotEmpty())
        warn(summary);
}

//==============================================================================
bool QXVParameterManager::serveDelivery()
{
    // The flag is only read here. It stays raised while a burst waits, and deliverPendingChanges
    // is what clears it.
    if (!anyChangePending.load(std::memory_order_acquire))
        return false;
    // Within a burst the changes wait for the burst interval since the last
    // delivery (half a tick of slack for the timer's jitter).
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The threshold is 60 - 20 / 2 = 50 ms: ticks 20 and 40 ms after a delivery wait, and the one
    // near 60 ms delivers even if it comes a few milliseconds early. The start value of
    // lastDeliveryMs lies so far back that the first change is not held up.
    if (now - lastDeliveryMs < burstDeliveryIntervalMs - changeDeliveryIntervalMs / 2)
        return true;
    lastDeliveryMs = now;
    deliverPendingChanges();
    return true;
}

void QXVParameterManager::deliverPendingChanges()
{
    // The flag is cleared before the walk. A change made during it raises the flag again and is
    // picked up by a later tick, whereas clearing afterwards could lose it.
    if (!anyChangePending.exchange(false, std::memory_order_acq_rel))
        return;
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->deliverPendingValueChange();
}

// Does nothing when there is no processor, no parameter manager or no parameter with that ID.
void sendParameterLockStateChanged(QXVProcessorInterface* processor, const juce::String& parameterID)
{
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (auto* parameter = parameters != nullptr ? parameters->getParameter(parameterID) : nullptr)
        parameter->sendLockStateChangedMessage();
}
