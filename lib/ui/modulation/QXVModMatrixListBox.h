#pragma once

#include "managers/QXVParameter.h"
#include "ui/play/QXVModMatrixDestinationGroups.h"
#include "ui/shell/QXVLookAndFeel.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <vector>

class QXVModulationMatrixState;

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

// The mod matrix's filter menu of destinations: "All" (id 1), a separator,
// then one sub-menu per destination group listing its modules' modulatable
// parameters (id p + 2) whose display names pass the group's prefixes, and
// leaving out the excluded ones and any group where nothing qualifies.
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
    int rowHeight = 32;
    int scrollBarWidth = 4;
};

// The mod matrix's routing list. It listens to every modulatable parameter
// (so that rows follow automation and routing changes) and detaches from all
// of them in its destructor, before anything else of it goes. Its rows and
// their drawing come with the modulation editors; until then it lists no
// routing and says so. Message thread.
class QXVModMatrixListBox : public juce::ListBoxModel, public QXVComponent, public QXVParameter::Listener
{
public:
    static constexpr int rowHeight = 49;

    explicit QXVModMatrixListBox(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixListBox() override;

    // Forgets the rows built so far; the next rebuild builds them anew.
    void dropCachedRows();
    // Rebuilds the rows for the matrix state's filters and refills both menus.
    void rebuildRows();
    int getRebuildCount() const noexcept { return rebuildCount; }
    int getNumListenedParameters() const noexcept { return static_cast<int>(listened.size()); }
    int getParameterCallbackCount() const noexcept { return parameterCallbacks; }

    QXVModMatrixModulatorMenu& getModulatorMenu() noexcept { return *modulatorMenu; }
    QXVModMatrixDestinationMenu& getDestinationMenu() noexcept { return *destinationMenu; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    // juce::ListBoxModel
    int getNumRows() override { return 0; }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // QXVParameter::Listener (message thread): repaints the shown list only.
    void parameterValueChanged(const juce::String& parameterID) override;
    void modulatorConnectionChanged(const juce::String& parameterID, int modulatorIndex) override;

private:
    void detachFromParameters();

    juce::ListBox listBox;
    QXVModMatrixLookAndFeel look;
    QXVModulationMatrixState* matrixState = nullptr;
    std::unique_ptr<QXVModMatrixModulatorMenu> modulatorMenu;
    std::unique_ptr<QXVModMatrixDestinationMenu> destinationMenu;
    std::vector<QXVParameter*> listened;
    bool rowsCached = false;
    int rebuildCount = 0;
    int parameterCallbacks = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixListBox)
};
