#pragma once

#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "ui/modulation/QXVModMatrixDestinationGroups.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QXVModulationMatrixState;
class QXVModMatrixRow;

// The mod matrix's filter menu of modulators: "All" (id 1), a separator, then
// one entry (id k + 2, the module's display name) for each offered
// modulation source k, and a separator after every source of the separator
// set whether it had an entry or not. Message thread.
class QXVModMatrixModulatorMenu
{
public:
    static constexpr int allId = 1;

    explicit QXVModMatrixModulatorMenu(QXVProcessorInterface* processorInterface);

    // Rebuilds the menu from the offered sources (ascending, 0 .. 46).
    void rebuild(const std::vector<int>& offeredSources);
    // The display name of modulation source k's module (k + 3), as its node
    // gives it (the MIDI sources follow the MPE mode); the table's otherwise.
    static juce::String sourceName(QXVProcessorInterface* processorInterface, int k);
    const juce::PopupMenu& getMenu() const noexcept { return menu; }

    std::set<int> separatorSources;

private:
    QXVProcessorInterface* const processorInterface;
    juce::PopupMenu menu;
};

// The mod matrix's menu of destinations: "All" (id 1), a separator, then one
// sub-menu per destination group listing its modules' modulatable parameters
// (id p + 2) whose display names pass the group's prefixes, leaving out the
// excluded ones and any group where nothing qualifies. Without groups it lists
// every counting node of the graph: a node with one parameter as a plain
// entry, one with more as a sub-menu of its modulatable parameters by name.
class QXVModMatrixDestinationMenu
{
public:
    static constexpr int allId = 1;

    explicit QXVModMatrixDestinationMenu(QXVProcessorInterface* processorInterface);

    void addGroup(const QXVModMatrixDestinationGroup& group) { groups.push_back(group); }
    void addSeparator();
    void excludeParameter(int parameterIndex) { excludedParameters.insert(parameterIndex); }

    const std::vector<QXVModMatrixDestinationGroup>& getGroups() const noexcept { return groups; }
    const std::set<int>& getExcludedParameters() const noexcept { return excludedParameters; }

    void rebuild();
    const juce::PopupMenu& getMenu() const noexcept { return menu; }

private:
    void rebuildFromGroups();
    void rebuildFromNodes();

    QXVProcessorInterface* const processorInterface;
    std::vector<QXVModMatrixDestinationGroup> groups;
    std::set<int> excludedParameters;
    juce::PopupMenu menu;
};

// The look of the routing list: the editor's look with thin scroll bars.
class QXVModMatrixLookAndFeel : public QXVLookAndFeel
{
public:
    QXVModMatrixLookAndFeel();
    int getDefaultScrollbarWidth() override { return scrollBarWidth; }

    bool roundedScrollBar = true;
    int scrollBarWidth = 7;
};

// One routing as a plain record: the row's copy of what the modulation
// manager holds. -1 stands for no source, destination or depth source.
struct QXVModulationRecord
{
    bool connected = false;
    int modulator = -1;
    int parameter = -1;
    float amount = 0.0f;
    bool bypass = false;
    bool bipolar = false;
    float skew = 0.0f;
    int depthModulator = -1;
    float depthRange = 0.0f;
    bool hasDepthModulation = false;

    static QXVModulationRecord blank(int modulator = -1, int parameter = -1);
    static QXVModulationRecord from(const QXVModulationManager::ModulationInfo& info);
    // Same routing: source, destination and depth source.
    bool sameRouting(const QXVModulationRecord& other) const noexcept
    {
        return modulator == other.modulator && parameter == other.parameter &&
               depthModulator == other.depthModulator;
    }
};

// Adjusts a copy of a choice menu before it is shown: the first entry takes
// the first text and is ticked for id 1; every later entry (in sub-menus too)
// is ticked when its id is the selected one and, with a check, enabled when
// the check accepts its id; a sub-menu is ticked when one of its entries is
// and enabled while it holds an enabled entry.
void prepareChoiceMenu(juce::PopupMenu& menu, int selectedId, const std::function<bool(int)>& check,
                       const juce::String& firstText);

// The mod matrix's routing list: one row (QXVModMatrixRow) per routing of the
// selection and filters of the matrix state, grouped by source and ordered by
// destination name, and one blank row for a new routing while the selection
// leaves its source or destination open. It listens to every modulatable
// parameter for connection changes (registered once, detached first of all in
// its destructor) and prebuilds the source and destination menus that the
// rows and the panel copy. It rebuilds only while it is visible itself.
// Message thread.
class QXVModMatrixListBox : public juce::ListBoxModel, public QXVComponent, public QXVParameter::Listener
{
public:
    static constexpr int rowHeight = 49;

    explicit QXVModMatrixListBox(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixListBox() override;

    // Empties routings: the next rebuild gathers them afresh from the graph.
    void dropCachedRows();
    // Gathers (when empty) or refreshes the routings, adds the blank row,
    // updates the list and refills both menus; nothing while hidden.
    void rebuildRows();
    int getRebuildCount() const noexcept { return rebuildCount; }
    int getNumListenedParameters() const noexcept { return static_cast<int>(listened.size()); }
    int getParameterCallbackCount() const noexcept { return parameterCallbacks; }

    QXVModMatrixModulatorMenu& getModulatorMenu() noexcept { return *modulatorMenu; }
    QXVModMatrixDestinationMenu& getDestinationMenu() noexcept { return *parameterMenu; }
    juce::ListBox& getListBox() noexcept { return list; }
    // Whether the node of a module counts: it belongs to no processor group,
    // or it is its group's selected node.
    bool nodeCounts(int moduleNumber) const;
    // The row component showing a row index, null when it is not on screen.
    QXVModMatrixRow* getRowComponent(int rowIndex) const;

    // juce::ListBoxModel
    int getNumRows() override { return static_cast<int>(routings.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int rowNumber, bool isRowSelected,
                                            juce::Component* existingComponentToUpdate) override;

    void resized() override;

    // QXVParameter::Listener (message thread). Values are not the list's business.
    void parameterValueChanged(const juce::String& parameterID) override;
    void parameterMappingChanged(const juce::String& parameterID) override;
    void modulatorConnectionChanged(const juce::String& parameterID, int modulatorIndex) override;

    juce::ListBox list;
    QXVModulationMatrixState* matrixState = nullptr;
    std::vector<QXVModulationRecord> routings;
    std::unique_ptr<QXVModMatrixModulatorMenu> modulatorMenu;
    std::unique_ptr<QXVModMatrixDestinationMenu> parameterMenu;
    QXVModMatrixLookAndFeel lookAndFeel;
    QXVShadowRenderer rowShadowRenderer;
    bool suspendConnectionUpdates = false;

private:
    void detachFromParameters();
    void gatherRoutings();
    void refreshRoutings();
    void placeBlankRow();
    // The index of a parameter ID in the parameter table, -1 when absent.
    static int parameterIndexOf(const juce::String& parameterID);
    bool isRoutingConnected(int parameterIndex, int k) const;

    struct ListenedParameter
    {
        QXVParameter* parameter = nullptr;
        int index = -1;
        int module = 0;
        int modInputChannel = -1;
        juce::String name;
    };
    std::vector<ListenedParameter> listened;
    int rebuildCount = 0;
    int parameterCallbacks = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixListBox)
};
