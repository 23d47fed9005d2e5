/*
 * Turns bus messages into visibility, filters, selection and list contents of the matrix.
 * handleMessage picks the reaction, and opening and closing both pass through setVisible, which
 * acts on a real change of visibility alone. Selection and filters live in the modulation
 * manager's matrix state, not here, so the panel's list has to be rebuilt after they are changed
 * from this side.
 */
#include "ui/modulation/QXVModMatrixView.h"

#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVProcessorInterface.h"

namespace
{
int moduleOfParameter(int p)
{
    // A negative index never reaches the lookup; it and an unknown parameter both give -1.
    const auto* layout = p >= 0 ? QXVParameterLayouts::find(p) : nullptr;
    return layout != nullptr ? layout->moduleNumber : -1;
}

// A module number as a modulation source (module k + 3), -1 when it is none.
int sourceOfModule(const juce::var& value)
{
    // Value 5 gives source 2; value 2 gives -1 and is refused.
    const int k = static_cast<int>(value) - 3;
    return k >= 0 && k < QXVParameter::numModulationSources ? k : -1;
}
} // namespace

QXVModMatrixView::QXVModMatrixView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The second argument keeps clicks on for the children; without it neither the panel nor the
    // overlay would get a press.
    setInterceptsMouseClicks(false, true);
    panel = std::make_unique<QXVModMatrixPanel>(processorInterface);
    addAndMakeVisible(*panel);
    // Added after the panel, so it lies above it. It keeps the plain pointer it is given, so the
    // panel must outlive it.
    overlay = std::make_unique<QXVModMatrixSelectionOverlay>(processorInterface, panel.get());
    addAndMakeVisible(*overlay);

    for (const char* name :
         {QXVMessageNames::OPEN_MOD_MATRIX, QXVMessageNames::CLOSE_MOD_MATRIX,
          QXVMessageNames::PRESET_LOAD_STARTED, QXVMessageNames::HIDE_ALL_FLOATING_PANELS,
          QXVMessageNames::SELECTED_PROCESSOR_CHANGED, QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED})
        listenForMessage(name);
    // Hidden at start, and the list with it.
    setListVisible(false);
}

QXVModMatrixView::~QXVModMatrixView()
{
    // Messages stop first, since handleMessage uses the panel and the overlay. The overlay goes
    // before the panel it points to.
    unlistenAll();
    overlay.reset();
    panel.reset();
}

QXVModulationMatrixState* QXVModMatrixView::matrixState() const
{
    // Looked up on each call and not kept. The result may be null, and the callers then leave the
    // state alone.
    auto* modulation =
        getProcessorInterface() != nullptr ? getProcessorInterface()->getModulationManager() : nullptr;
    return modulation != nullptr ? &modulation->getMatrixState() : nullptr;
}

void QXVModMatrixView::resized()
{
    // The panel gets no bounds here, because the overlay places it.
    overlay->setBounds(getLocalBounds());
}

void QXVModMatrixView::setListVisible(bool visible)
{
    auto& list = panel->getListBox();
    list.setVisible(visible);
    list.getListBox().setVisible(visible);
}

void QXVModMatrixView::setVisible(bool shouldBeVisible)
{
    // A second open message while the view is open must not rebuild the list or report another
    // opening.
    if (shouldBeVisible == isVisible())
        return;
    QXVComponent::setVisible(shouldBeVisible);
    setListVisible(shouldBeVisible);
    if (shouldBeVisible)
    {
        // Gathered at each opening, after the list has been made visible.
        panel->rebuildList();
        panel->_updateFilterControls();
        if (auto* analytics =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getAnalyticsManager() : nullptr)
        {
            nlohmann::json properties = {{"name", "Mod Matrix"}};
            analytics->trackInterfaceEvent("panel_opened", std::move(properties));
        }
    }
    else
    {
        clearSelection();
    }
    overlay->getAnimatedHighlight().setCallVBlankCallback(shouldBeVisible);
}

void QXVModMatrixView::clearFilters()
{
    auto* state = matrixState();
    if (state == nullptr)
        return;
    // -1 stands for no filter.
    state->setModulatorIDFilter(-1);
    if (state->getParameterIDFilter() != -1)
        state->setParameterIDFilter(-1);
}

void QXVModMatrixView::clearSelection()
{
    if (auto* state = matrixState())
        state->clearSelection();
}

void QXVModMatrixView::processorReplaced(int moduleNumber)
{
    auto* state = matrixState();
    if (state == nullptr)
        return;
    bool changed = false;
    // The p >= 0 test matters: moduleOfParameter gives -1 for no parameter, which would match a
    // module number of -1. The filter below is tested the same way.
    if (const int p = state->getSelectedParameter(); p >= 0 && moduleOfParameter(p) == moduleNumber)
    {
        // The interface needs no null test here, since matrixState() found a state through it. The
        // selection is cleared directly as well, without relying on the close message.
        if (auto* bus = getProcessorInterface()->getMessageManager())
            bus->postMessage(QXVMessageNames::CLOSE_MOD_MATRIX, {}, {}, {}, {});
        clearSelection();
        changed = true;
    }
    if (const int f = state->getParameterIDFilter(); f >= 0 && moduleOfParameter(f) == moduleNumber)
    {
        clearFilters();
        changed = true;
    }
    // One rebuild serves both cases.
    if (changed)
        panel->rebuildList();
}

void QXVModMatrixView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::OPEN_MOD_MATRIX)
    {
        setVisible(true);
    }
    else if (name == QXVMessageNames::CLOSE_MOD_MATRIX || name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS)
    {
        setVisible(false);
    }
    else if (name == QXVMessageNames::PRESET_LOAD_STARTED)
    {
        setVisible(false);
        // setVisible returns early when the view is already hidden, so the selection is cleared
        // explicitly below, together with the filters.
        clearFilters();
        clearSelection();
        panel->rebuildList();
        panel->_updateFilterControls();
    }
    else if (name == QXVMessageNames::SELECTED_PROCESSOR_CHANGED)
    {
        processorReplaced(static_cast<int>(message->value2));
    }
    else if (name == QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED)
    {
        // A swap from a module that is no modulation source moves nothing:
        // "no modulator" must not turn into the new one.
        const int from = sourceOfModule(message->value1), to = sourceOfModule(message->value2);
        if (from >= 0)
            if (auto* state = matrixState())
                state->migrateModulator(from, to);
    }
}
