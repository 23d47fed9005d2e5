#pragma once

#include "core/QXVMessageThread.h"
#include "core/QXVSafeListenerList.h"
#include "services/QXVProcessorAccess.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The selection state that the modulation views share: which modulation
// source is highlighted or selected, what the mod matrix shows and filters,
// and which modulator's quick view is open. The modulation manager owns one of
// each. Modulators are numbered 0 to 46; modulator k is module k + 3.
//
// The fields belong to the message thread: a call made on another thread is
// posted there (and dropped when the state is gone by then). Listeners are
// always told on the message thread.

// Whether modulator k (0..46) has a connection in the graph.
bool modulatorHasConnections(QXVProcessorInterface* processorInterface, int k);
// Whether parameter p is modulatable and modulator k (0..46) feeds its ModIn k.
bool isModulatorConnectedTo(QXVProcessorInterface* processorInterface, int p, int k);

// Runs `change` at once on the message thread (or when there is none), else
// posts it there for as long as the owner lives; true when it was posted.
template <typename Owner> bool postToMessageThread(Owner* owner, std::function<void(Owner&)> change)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || qxv::isMessageThreadOrLocked())
        return false;
    juce::MessageManager::callAsync(
        [weak = juce::WeakReference<Owner>(owner), change = std::move(change)]
        {
            if (auto* self = weak.get())
                change(*self);
        });
    return true;
}

class QXVModulationHighlightState : public QXVProcessorAccess
{
public:
    class Listener
    {
    public:
        // Adds itself to the highlight state of the processor's modulation manager.
        explicit Listener(QXVProcessorInterface* processorInterface);
        virtual void modulationHighlightChanged() = 0;

        QXVProcessorInterface* const processorInterface;

    protected:
        ~Listener();
    };

    explicit QXVModulationHighlightState(QXVProcessorInterface* processorInterface);
    ~QXVModulationHighlightState() override;

    void setHighlightedModulator(int k);
    void unhighlightModulator(int k);
    void setDefaultModToHighlight(int k);
    void resetToDefaultHighlight();
    void setSelectedModulator(int k);
    void resetSelectedModulator();
    // Forgets k as highlighted and last highlighted once it has no connections.
    void sanitizeModulationHighlightState(int k);

    // The modulator a control of parameter p shows: the preferred one when it
    // feeds p, else the lowest one that does, else -1.
    int getDisplayedModulator(int p);
    // The highlighted modulator when it has connections, else the selected
    // one, else the last highlighted one when it has connections, else the default.
    int getPreferredModulator();

    int getHighlightedModulator() const noexcept { return highlightedModulator; }
    int getLastHighlightedModulator() const noexcept { return lastHighlightedModulator; }
    int getSelectedModulator() const noexcept { return selectedModulator; }
    int getDefaultModulator() const noexcept { return defaultModulator; }

    void addListener(Listener* listener) { listeners.addListener(listener); }
    void removeListener(Listener* listener) { listeners.removeListener(listener); }
    int getNumListeners() const noexcept { return listeners.size(); }

private:
    void notify();

    int highlightedModulator = -1;
    int lastHighlightedModulator = -1;
    int selectedModulator = -1;
    int defaultModulator = -1;
    QXVSafeListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVModulationHighlightState)
};

class QXVModulationMatrixState : public QXVProcessorAccess
{
public:
    class Listener
    {
    public:
        // Adds itself to the matrix state of the processor's modulation manager.
        explicit Listener(QXVProcessorInterface* processorInterface);
        virtual ~Listener();
        virtual void selectedModulatorChanged() = 0;
        virtual void selectedParameterChanged() = 0;
        virtual void modulatorIDFilterChanged() {}
        virtual void parameterIDFilterChanged() {}

        QXVProcessorInterface* const processorInterface;
    };

    explicit QXVModulationMatrixState(QXVProcessorInterface* processorInterface);
    ~QXVModulationMatrixState() override;

    void setSelectedModulator(int k, juce::Rectangle<float> area, juce::Path outline);
    void setSelectedParameter(int p, juce::Rectangle<float> area, juce::Rectangle<float> secondaryArea);
    void setGlobalMatrixSelected(juce::Rectangle<float> area, juce::Path outline);
    // The two filters are never both set.
    void setModulatorIDFilter(int k);
    void setParameterIDFilter(int p);
    // Follows a modulator that moved from one number to another.
    void migrateModulator(int from, int to);
    // No global matrix, modulator or parameter selected, and no areas; the
    // listeners hear of both selections when anything was set.
    void clearSelection();

    bool isGlobalMatrixSelected() const noexcept { return globalMatrixSelected; }
    int getSelectedModulator() const noexcept { return selectedModulator; }
    int getSelectedParameter() const noexcept { return selectedParameter; }
    int getModulatorIDFilter() const noexcept { return modulatorIDFilter; }
    int getParameterIDFilter() const noexcept { return parameterIDFilter; }
    // While set, the mod matrix lists every routing whatever the two filters
    // hold (they keep their values). Message thread.
    void setFilterBypass(bool bypassed) noexcept { filterBypass = bypassed; }
    bool isFilterBypassed() const noexcept { return filterBypass; }
    const juce::Rectangle<float>& getSelectedArea() const noexcept { return selectedArea; }
    const juce::Path& getSelectedOutline() const noexcept { return selectedOutline; }
    const juce::Rectangle<float>& getSelectedSecondaryArea() const noexcept { return selectedSecondaryArea; }

    void addListener(Listener* listener) { listeners.addListener(listener); }
    void removeListener(Listener* listener) { listeners.removeListener(listener); }
    int getNumListeners() const noexcept { return listeners.size(); }

private:
    void notify(void (Listener::*operation)());
    // The module of a parameter's definition, -1 for an index outside the table.
    static int moduleOfParameter(int p);

    bool globalMatrixSelected = false;
    int selectedModulator = -1;
    int selectedParameter = -1;
    int modulatorIDFilter = -1;
    int parameterIDFilter = -1;
    bool filterBypass = false;
    juce::Rectangle<float> selectedArea;
    juce::Path selectedOutline;
    juce::Rectangle<float> selectedSecondaryArea;
    QXVSafeListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVModulationMatrixState)
};

class QXVModulatorQuickViewState : public QXVProcessorAccess
{
public:
    explicit QXVModulatorQuickViewState(QXVProcessorInterface* processorInterface);

    // Right after a modulation from k to p was added: asks the open quick view
    // of another modulator to show k (the quick-view message, value 1 = k).
    void showModulatorQuickView(int p, int k);

    // The modulators that have a quick view, and the one whose view is shown (-1).
    std::vector<int> quickViewModulators;
    int shownModulator = -1;
};
