/*
 * Keeps track of which modulator is emphasised, what the modulation matrix has selected or
 * filtered, and when a quick view is requested. The highlight and matrix setters first offer the
 * call to postToMessageThread; when it returns true they stop, and the posted lambda runs the same
 * method again with the captured arguments. After that they store the new values and notify their
 * listeners, with guards that drop some repeated calls. Connections are looked up in the graph at
 * the time of asking, not cached here. In the stored indexes -1 means none.
 */
#include "QXVModulationStates.h"

#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>

namespace
{
constexpr int numModulators = QXVModulationManager::numModulationSources;

// Keeps -1 (none) and other out-of-range indexes away from the + 3 offset below; unchecked, -1
// would ask the graph about module 2.
bool isModulator(int k) noexcept
{
    return k >= 0 && k < numModulators;
}

QXVModulationManager* managerOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getModulationManager() : nullptr;
}
} // namespace

bool modulatorHasConnections(QXVProcessorInterface* processor, int k)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return isModulator(k) && graph != nullptr && graph->hasConnections(k + 3);
}

bool isModulatorConnectedTo(QXVProcessorInterface* processor, int p, int k)
{
    if (processor == nullptr || !isModulator(k))
        return false;
    auto* parameters = processor->getParameterManager();
    auto* graph = processor->getAudioGraphManager();
    const auto* parameter = parameters != nullptr ? parameters->getParameter(p) : nullptr;
    // For k = 5 this looks for module 8, output 0, connected into the parameter's ModIn base
    // channel + 5. A missing parameter or graph, or a parameter that is not modulatable, counts as
    // not connected.
    return parameter != nullptr && graph != nullptr && parameter->isModulatable() &&
           graph->isConnected(k + 3, 0, parameter->getModuleNumber(), parameter->getModInputChannel() + k);
}

//==============================================================================
QXVModulationHighlightState::Listener::Listener(QXVProcessorInterface* processor)
    : processorInterface(processor)
{
    // Without a processor or manager the listener is simply not registered, and it does not try
    // again later.
    if (auto* manager = managerOf(processorInterface))
        manager->getHighlightState().addListener(this);
}

QXVModulationHighlightState::Listener::~Listener()
{
    // Looks the manager up again instead of keeping a pointer, so nothing is dereferenced when the
    // processor returns null for it by now.
    if (auto* manager = managerOf(processorInterface))
        manager->getHighlightState().removeListener(this);
}

QXVModulationHighlightState::QXVModulationHighlightState(QXVProcessorInterface* processor)
    : QXVProcessorAccess(processor)
{
    // JUCE creates the shared pointer behind weak references on first use. Taking one here makes
    // it exist before another thread can ask for one.
    juce::WeakReference<QXVModulationHighlightState> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVModulationHighlightState::~QXVModulationHighlightState()
{
    // Done before the members are destroyed, so that weak references still held elsewhere read
    // null from here on.
    masterReference.clear();
}

void QXVModulationHighlightState::notify()
{
    listeners.call([](Listener& listener) { listener.modulationHighlightChanged(); });
}

void QXVModulationHighlightState::setHighlightedModulator(int k)
{
    if (postToMessageThread<QXVModulationHighlightState>(this, [k](auto& self)
                                                         { self.setHighlightedModulator(k); }))
        return;
    // Only a source that currently feeds something can be highlighted, and a repeat of the current
    // one causes no notification.
    if (!isModulator(k) || !modulatorHasConnections(processorInterface, k) || k == highlightedModulator)
        return;
    highlightedModulator = k;
    // Outlives unhighlightModulator(), so getPreferredModulator() can still fall back to this
    // source once the highlight itself is gone.
    lastHighlightedModulator = k;
    notify();
}

void QXVModulationHighlightState::unhighlightModulator(int k)
{
    if (postToMessageThread<QXVModulationHighlightState>(this,
                                                         [k](auto& self) { self.unhighlightModulator(k); }))
        return;
    // Only the current holder can clear the highlight. If 5 was highlighted after 4, a late call
    // for 4 leaves 5 in place.
    if (k != highlightedModulator)
        return;
    highlightedModulator = -1;
    notify();
}

void QXVModulationHighlightState::setDefaultModToHighlight(int k)
{
    if (postToMessageThread<QXVModulationHighlightState>(this, [k](auto& self)
                                                         { self.setDefaultModToHighlight(k); }))
        return;
    defaultModulator = k;
    notify();
}

void QXVModulationHighlightState::resetToDefaultHighlight()
{
    if (postToMessageThread<QXVModulationHighlightState>(this,
                                                         [](auto& self) { self.resetToDefaultHighlight(); }))
        return;
    highlightedModulator = -1;
    // Overwrites the remembered source as well; otherwise the last highlighted one would still
    // come before the default.
    lastHighlightedModulator = defaultModulator;
    notify();
}

void QXVModulationHighlightState::setSelectedModulator(int k)
{
    if (postToMessageThread<QXVModulationHighlightState>(this,
                                                         [k](auto& self) { self.setSelectedModulator(k); }))
        return;
    // Both must match before the call is dropped: with 4 selected but 7 highlighted, selecting 4
    // again brings the highlight back to 4. Unlike setHighlightedModulator(), no connection is
    // required.
    if (k == highlightedModulator && k == selectedModulator)
        return;
    highlightedModulator = k;
    selectedModulator = k;
    notify();
}

void QXVModulationHighlightState::resetSelectedModulator()
{
    if (postToMessageThread<QXVModulationHighlightState>(this,
                                                         [](auto& self) { self.resetSelectedModulator(); }))
        return;
    // The highlight set together with the selection stays until it is cleared separately.
    selectedModulator = -1;
    notify();
}

// Meant to run after connections of k were removed: while k still feeds something, nothing
// changes. Otherwise k is dropped as current and as remembered highlight; the selected and default
// modulators are not touched.
void QXVModulationHighlightState::sanitizeModulationHighlightState(int k)
{
    if (postToMessageThread<QXVModulationHighlightState>(this, [k](auto& self)
                                                         { self.sanitizeModulationHighlightState(k); }))
        return;
    if (modulatorHasConnections(processorInterface, k))
        return;
    if (highlightedModulator == k)
        highlightedModulator = -1;
    if (lastHighlightedModulator == k)
        lastHighlightedModulator = -1;
    notify();
}

// Order of precedence: highlighted, selected, last highlighted, default. The first and third count
// only while they have connections; the selected and default ones are returned unchecked, so the
// result may be unconnected or -1.
int QXVModulationHighlightState::getPreferredModulator()
{
    if (modulatorHasConnections(processorInterface, highlightedModulator))
        return highlightedModulator;
    if (selectedModulator != -1)
        return selectedModulator;
    if (modulatorHasConnections(processorInterface, lastHighlightedModulator))
        return lastHighlightedModulator;
    return defaultModulator;
}

// Narrows the preferred modulator down to one that really feeds p. If 12 is preferred but p is fed
// by 3 and 20, the result is 3, the lowest connected index; with no source it is -1.
int QXVModulationHighlightState::getDisplayedModulator(int p)
{
    const int preferred = getPreferredModulator();
    if (isModulatorConnectedTo(processorInterface, p, preferred))
        return preferred;
    for (int k = 0; k < numModulators; ++k)
        if (isModulatorConnectedTo(processorInterface, p, k))
            return k;
    return -1;
}

//==============================================================================
QXVModulationMatrixState::Listener::Listener(QXVProcessorInterface* processor) : processorInterface(processor)
{
    if (auto* manager = managerOf(processorInterface))
        manager->getMatrixState().addListener(this);
}

QXVModulationMatrixState::Listener::~Listener()
{
    if (auto* manager = managerOf(processorInterface))
        manager->getMatrixState().removeListener(this);
}

QXVModulationMatrixState::QXVModulationMatrixState(QXVProcessorInterface* processor)
    : QXVProcessorAccess(processor)
{
    juce::WeakReference<QXVModulationMatrixState> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVModulationMatrixState::~QXVModulationMatrixState()
{
    masterReference.clear();
}

// Takes a pointer to a Listener method, so one helper serves the different change callbacks.
void QXVModulationMatrixState::notify(void (Listener::*operation)())
{
    listeners.call([operation](Listener& listener) { (listener.*operation)(); });
}

int QXVModulationMatrixState::moduleOfParameter(int p)
{
    const auto* layout = QXVParameterLayouts::find(p);
    return layout != nullptr ? layout->moduleNumber : -1;
}

void QXVModulationMatrixState::setSelectedModulator(int k, juce::Rectangle<float> area, juce::Path outline)
{
    if (postToMessageThread<QXVModulationMatrixState>(this, [k, area, outline](auto& self)
                                                      { self.setSelectedModulator(k, area, outline); }))
        return;
    // Selecting a real modulator ends a parameter or whole-matrix selection. A negative k skips
    // this, so deselecting a modulator does not deselect a parameter.
    if (k >= 0)
    {
        globalMatrixSelected = false;
        if (selectedParameter != -1)
        {
            selectedParameter = -1;
            notify(&Listener::selectedParameterChanged);
        }
    }
    // A repeat is dropped only while a non-empty area is stored. With an empty one, the same k may
    // still supply its area and outline; with a non-empty one, a new area for the same k is
    // ignored.
    if (k == selectedModulator && selectedArea.getWidth() > 0.0f && selectedArea.getHeight() > 0.0f)
        return;
    selectedModulator = k;
    selectedArea = area;
    selectedOutline = std::move(outline);
    notify(&Listener::selectedModulatorChanged);
}

void QXVModulationMatrixState::setSelectedParameter(int p, juce::Rectangle<float> area,
                                                    juce::Rectangle<float> secondaryArea)
{
    if (postToMessageThread<QXVModulationMatrixState>(this, [p, area, secondaryArea](auto& self)
                                                      { self.setSelectedParameter(p, area, secondaryArea); }))
        return;
    // Mirrors setSelectedModulator(): a valid parameter displaces the modulator and whole-matrix
    // selections, a negative p leaves them.
    if (p >= 0)
    {
        globalMatrixSelected = false;
        if (selectedModulator != -1)
        {
            selectedModulator = -1;
            notify(&Listener::selectedModulatorChanged);
        }
    }
    if (p == selectedParameter && selectedArea.getWidth() > 0.0f && selectedArea.getHeight() > 0.0f)
        return;
    selectedParameter = p;
    selectedArea = area;
    // The secondary area keeps its x position but takes its vertical extent from the main area.
    // With area y 10 and height 20, a secondary area at y 50 with height 5 ends up at y 10 with
    // height 20. The top goes first because setTop() keeps the bottom edge and so alters the
    // height. A negative main height gives the upper edge and height 0.
    secondaryArea.setTop(juce::jmin(area.getY(), area.getBottom()));
    secondaryArea.setHeight(juce::jmax(area.getHeight(), 0.0f));
    selectedSecondaryArea = secondaryArea;
    selectedOutline.clear();
    notify(&Listener::selectedParameterChanged);
}

void QXVModulationMatrixState::setGlobalMatrixSelected(juce::Rectangle<float> area, juce::Path outline)
{
    if (postToMessageThread<QXVModulationMatrixState>(this, [area, outline](auto& self)
                                                      { self.setGlobalMatrixSelected(area, outline); }))
        return;
    // The complete new state is stored before either callback, so listeners to both see the same
    // result. They are told even when nothing was selected before.
    globalMatrixSelected = true;
    selectedModulator = -1;
    selectedParameter = -1;
    selectedArea = area;
    selectedOutline = std::move(outline);
    notify(&Listener::selectedModulatorChanged);
    notify(&Listener::selectedParameterChanged);
}

void QXVModulationMatrixState::setModulatorIDFilter(int k)
{
    if (postToMessageThread<QXVModulationMatrixState>(this,
                                                      [k](auto& self) { self.setModulatorIDFilter(k); }))
        return;
    if (k == modulatorIDFilter)
        return;
    // Stored before the parameter filter is dropped, so listeners to the first callback already
    // see both new values.
    modulatorIDFilter = k;
    if (k >= 0 && parameterIDFilter != -1)
    {
        parameterIDFilter = -1;
        notify(&Listener::parameterIDFilterChanged);
    }
    notify(&Listener::modulatorIDFilterChanged);
}

void QXVModulationMatrixState::setParameterIDFilter(int p)
{
    if (postToMessageThread<QXVModulationMatrixState>(this,
                                                      [p](auto& self) { self.setParameterIDFilter(p); }))
        return;
    if (p == parameterIDFilter)
        return;
    // Must be stored before the nested call. Passing -1 there fails the k >= 0 test, so the new
    // parameter filter is not cleared again. With modulator filter 4 and p = 100, the modulator
    // callback comes first, then the parameter one; if no modulator filter was set, only the
    // latter is sent.
    parameterIDFilter = p;
    if (p >= 0)
        setModulatorIDFilter(-1);
    notify(&Listener::parameterIDFilterChanged);
}

void QXVModulationMatrixState::clearSelection()
{
    if (postToMessageThread<QXVModulationMatrixState>(this, [](auto& self) { self.clearSelection(); }))
        return;
    // Taken before the fields are reset, so that clearing an already empty selection stays silent.
    // The two filters are not part of the selection and remain.
    const bool wasSet = globalMatrixSelected || selectedModulator != -1 || selectedParameter != -1 ||
                        !selectedArea.isEmpty() || !selectedOutline.isEmpty() ||
                        !selectedSecondaryArea.isEmpty();
    globalMatrixSelected = false;
    selectedModulator = -1;
    selectedParameter = -1;
    selectedArea = {};
    selectedOutline.clear();
    selectedSecondaryArea = {};
    if (!wasSet)
        return;
    notify(&Listener::selectedModulatorChanged);
    notify(&Listener::selectedParameterChanged);
}

void QXVModulationMatrixState::migrateModulator(int from, int to)
{
    if (postToMessageThread<QXVModulationMatrixState>(this, [from, to](auto& self)
                                                      { self.migrateModulator(from, to); }))
        return;
    if (from == to)
        return;
    // The selection follows the modulator to its new index while its stored area and outline stay
    // as they were.
    if (selectedModulator == from)
    {
        selectedModulator = to;
        notify(&Listener::selectedModulatorChanged);
    }
    if (modulatorIDFilter == from)
        setModulatorIDFilter(to);

    // Parameters of the moved module are not translated to new indexes; their selection and filter
    // are dropped instead. With from = 5, this concerns parameters of module 8. Indexes beyond the
    // modulators give -1, which matches no module found in the layout.
    const int movedModule = from < numModulators ? from + 3 : -1;
    if (selectedParameter >= 0 && moduleOfParameter(selectedParameter) == movedModule)
    {
        setSelectedParameter(-1, {}, {});
        if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
    }
    if (parameterIDFilter >= 0 && moduleOfParameter(parameterIDFilter) == movedModule)
    {
        parameterIDFilter = -1;
        notify(&Listener::parameterIDFilterChanged);
    }
}

//==============================================================================
QXVModulatorQuickViewState::QXVModulatorQuickViewState(QXVProcessorInterface* processor)
    : QXVProcessorAccess(processor)
{
}

void QXVModulatorQuickViewState::showModulatorQuickView(int p, int k)
{
    if (p < 0 || k < 0 || !isModulatorConnectedTo(processorInterface, p, k))
        return;
    // Besides feeding p, k must be listed in quickViewModulators, and a different modulator must
    // currently be shown.
    if (std::find(quickViewModulators.begin(), quickViewModulators.end(), k) == quickViewModulators.end())
        return;
    if (shownModulator < 0 || shownModulator == k)
        return;
    const auto* layout = QXVParameterLayouts::find(p);
    // Refuses parameters that belong to the shown modulator itself: with 4 shown, those of module
    // 7.
    if (layout != nullptr && layout->moduleNumber == shownModulator + 3)
        return;
    // The processor needs no null check here, since isModulatorConnectedTo() already returned
    // false for a null one.
    auto* graph = processorInterface->getAudioGraphManager();
    if (graph == nullptr || graph->getNodeType(k + 3) < 0)
        return;
    // Only requests the switch by message; shownModulator is not changed here.
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, k, {}, {}, {});
}
