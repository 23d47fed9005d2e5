/*
 * Keeps the modulation routings shown as matrix rows and fills the two choice menus. Everything
 * meets in rebuildRows: it gathers the routings from the graph when the cache is empty and
 * otherwise refreshes the cached ones, adds a blank row, updates the list box and rebuilds both
 * menus. Listeners on the modulatable parameters report changes of connection or mapping, which
 * lead back to the same rebuild. Throughout, modulation source k is module k + 3, and a menu
 * entry's id is its index plus 2.
 */
#include "QXVModMatrixListBox.h"

#include "QXVModMatrixRow.h"

#include "constants/QXVEditorGrids.h"
#include "constants/QXVFonts.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVMacroNode.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <map>

//==============================================================================
QXVModMatrixModulatorMenu::QXVModMatrixModulatorMenu(QXVProcessorInterface* p) : processorInterface(p) {}

juce::String QXVModMatrixModulatorMenu::sourceName(QXVProcessorInterface* processorInterface, int k)
{
    const int module = k + 3;
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    // The node's own display name wins; the name by module number serves when there is no graph or
    // no such node.
    if (auto* node = graph != nullptr ? graph->getNode(module) : nullptr)
        return node->getModuleDisplayName();
    return moduleDisplayNameForNumber(module);
}

namespace
{
constexpr int noGroup = QXVProcessorNodeBase::noProcessorGroup;

bool countsInGraph(QXVAudioGraphManagerInterface& graph, int module)
{
    // A negative group rules the module out. One outside any group counts, and of a group's
    // modules only the selected one does.
    const int group = graph.getNodeProcessorGroup(module);
    if (group < 0)
        return false;
    return group == noGroup || graph.getSelectedModuleOfGroup(group) == module;
}

// Code-point order, case-sensitive.
bool namesAscending(const juce::String& a, const juce::String& b)
{
    return a.compare(b) < 0;
}
} // namespace

void QXVModMatrixModulatorMenu::rebuild(const std::vector<int>& offeredSources)
{
    menu = {};
    menu.addItem(allId, "All");
    menu.addSeparator();
    // Walks the sources and offeredSources side by side, so offeredSources must be ascending: in
    // {5, 2} the 2 would never be reached. With {0, 4}, ids 2 and 6 are added.
    size_t next = 0;
    for (int k = 0; k < QXVParameter::numModulationSources; ++k)
    {
        while (next < offeredSources.size() && offeredSources[next] < k)
            ++next;
        if (next < offeredSources.size() && offeredSources[next] == k)
            menu.addItem(k + 2, sourceName(processorInterface, k));
        // The framework's menu drops a separator that would follow another.
        if (separatorSources.count(k) != 0)
            menu.addSeparator();
    }
}

//==============================================================================
QXVModMatrixDestinationMenu::QXVModMatrixDestinationMenu(QXVProcessorInterface* p) : processorInterface(p) {}

void QXVModMatrixDestinationMenu::addSeparator()
{
    QXVModMatrixDestinationGroup separator;
    separator.isSeparator = true;
    groups.push_back(separator);
}

void QXVModMatrixDestinationMenu::rebuild()
{
    menu = {};
    menu.addItem(allId, "All");
    menu.addSeparator();
    // The nodes are listed directly only as long as no group has been added.
    if (groups.empty())
        rebuildFromNodes();
    else
        rebuildFromGroups();
}

void QXVModMatrixDestinationMenu::rebuildFromGroups()
{
    auto* parameters = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    for (const auto& group : groups)
    {
        if (group.isSeparator)
        {
            menu.addSeparator();
            continue;
        }
        juce::PopupMenu sub;
        for (int module : group.modules)
            for (int p : parameterIndexesForModule(module))
            {
                auto* parameter = parameters != nullptr ? parameters->getParameter(p) : nullptr;
                // A parameter is offered only if it exists, can be modulated and has not been
                // excluded by index.
                if (parameter == nullptr || !parameter->isModulatable() || excludedParameters.count(p) != 0)
                    continue;
                const auto name = parameter->getName(256);
                if (!name.startsWith(group.matchPrefix))
                    continue;
                bool excluded = false;
                // Every string starts with the empty one, so an empty prefix is ignored here;
                // otherwise it would exclude the whole group.
                for (const auto& prefix : group.excludedPrefixes)
                    excluded = excluded || (prefix.isNotEmpty() && name.startsWith(prefix));
                // The offset keeps ids below 2 free for the first entry: parameter 0 gets id 2.
                if (!excluded)
                    sub.addItem(p + 2, name);
            }
        // A group whose parameters were all filtered out leaves no empty sub-menu behind.
        if (sub.getNumItems() > 0)
            menu.addSubMenu(group.title, sub);
    }
}

void QXVModMatrixDestinationMenu::rebuildFromNodes()
{
    auto* parameters = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameters == nullptr || graph == nullptr)
        return;
    for (auto* node : graph->getAllNodes())
    {
        if (node == nullptr || !countsInGraph(*graph, node->moduleNumber))
            continue;
        juce::String title = node->getModuleDisplayName();
        if (title.isEmpty())
        {
            // Falls back to the class-like id: QXVFooNode would give "Foo". An id without "QXV"
            // gives an empty string, and the module number is used below.
            const auto id = QXVModuleIds::moduleIdForNumber(node->moduleNumber);
            title = id.fromFirstOccurrenceOf("QXV", false, false).upToLastOccurrenceOf("Node", false, false);
        }
        if (title.isEmpty())
            title = "Node " + juce::String(node->moduleNumber);
        const bool isMacro = dynamic_cast<QXVMacroNode*>(node) != nullptr;
        // A macro's parameter is shown under the module's own display name instead of the
        // parameter's.
        const auto textOf = [&](QXVParameter& parameter)
        { return isMacro ? node->getModuleDisplayName() : parameter.getDefinition().displayName; };

        auto indexes = parameterIndexesForModule(node->moduleNumber);
        // A module with a single parameter becomes a plain entry instead of a sub-menu with one
        // line; if that parameter cannot be offered, the module is left out.
        if (indexes.size() == 1)
        {
            auto* parameter = parameters->getParameter(indexes[0]);
            if (parameter != nullptr && parameter->isModulatable() &&
                excludedParameters.count(indexes[0]) == 0)
                menu.addItem(indexes[0] + 2, textOf(*parameter));
            continue;
        }
        std::vector<std::pair<juce::String, int>> named;
        for (int p : indexes)
            if (auto* parameter = parameters->getParameter(p);
                parameter != nullptr && parameter->isModulatable() && excludedParameters.count(p) == 0)
                named.emplace_back(parameter->getDefinition().displayName, p);
        // The stable sort keeps parameters of equal name in the order the module lists them.
        std::stable_sort(named.begin(), named.end(),
                         [](const auto& a, const auto& b) { return namesAscending(a.first, b.first); });
        juce::PopupMenu sub;
        for (const auto& [name, p] : named)
            sub.addItem(p + 2, isMacro ? node->getModuleDisplayName() : name);
        if (sub.getNumItems() > 0)
            menu.addSubMenu(title, sub);
    }
}

//==============================================================================
QXVModMatrixLookAndFeel::QXVModMatrixLookAndFeel() : QXVLookAndFeel(KeepFontCaches{}) {}

//==============================================================================
QXVModulationRecord QXVModulationRecord::blank(int modulator, int parameter)
{
    // An index of -1 leaves that end of the routing open; the other fields keep their defaults, as
    // there is no connection to read yet.
    QXVModulationRecord record;
    record.modulator = modulator;
    record.parameter = parameter;
    return record;
}

QXVModulationRecord QXVModulationRecord::from(const QXVModulationManager::ModulationInfo& info)
{
    QXVModulationRecord record;
    record.connected = info.valid;
    record.modulator = info.modulatorIndex;
    record.parameter = info.parameterIndex;
    record.amount = info.amount;
    record.bypass = info.bypass;
    record.bipolar = info.biPolar;
    record.skew = info.remapSkew;
    // Without depth modulation this becomes -1, so a comparison with a source index, which is 0 or
    // more, cannot match it.
    record.depthModulator = info.depth.hasDepth ? info.depth.depthModulatorIndex : -1;
    record.depthRange = info.depth.depthRange;
    record.hasDepthModulation = info.depth.hasDepth;
    return record;
}

//==============================================================================
void prepareChoiceMenu(juce::PopupMenu& menu, int selectedId, const std::function<bool(int)>& check,
                       const juce::String& firstText)
{
    // A menu holding nothing but separators is left untouched.
    bool hasEntry = false;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
        hasEntry = hasEntry || !it.getItem().isSeparator;
    if (!hasEntry)
        return;

    // Shared by top-level and sub-menu entries, so both are ticked and enabled by the same rule.
    const auto prepareEntry = [&](juce::PopupMenu::Item& item)
    {
        item.isTicked = item.itemID == selectedId;
        // Ids below 2 (the none entry) are always offered.
        if (check && item.itemID >= 2)
            item.isEnabled = check(item.itemID);
    };

    bool first = true;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader)
            continue;
        // The first real entry stands for no choice: it takes the caller's text and is ticked for
        // id 1 whatever its own id is, and `check` is never asked about it.
        if (first)
        {
            first = false;
            item.text = firstText;
            item.isTicked = selectedId == 1;
            continue;
        }
        if (item.subMenu == nullptr)
        {
            prepareEntry(item);
            continue;
        }
        bool anyTicked = false;
        // Goes one level deep; a sub-menu inside a sub-menu would be treated as an ordinary entry.
        for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu, false); sub.next();)
        {
            auto& entry = sub.getItem();
            if (entry.isSeparator || entry.isSectionHeader)
                continue;
            prepareEntry(entry);
            anyTicked = anyTicked || entry.isTicked;
        }
        // The parent mirrors its children: a tick leads the user to the current choice, and with
        // no child left to choose the sub-menu cannot be opened.
        item.isTicked = anyTicked;
        item.isEnabled = item.subMenu->containsAnyActiveItems();
    }
}

//==============================================================================
QXVModMatrixListBox::QXVModMatrixListBox(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), list({}, nullptr)
{
    auto* modulation = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
    // Stays null without a modulation manager, so each use has to test it.
    matrixState = modulation != nullptr ? &modulation->getMatrixState() : nullptr;
    list.setModel(this);
    list.setRowHeight(rowHeight);
    list.updateContent();

    auto& viewport = *list.getViewport();
    // The third argument keeps vertical scrolling possible while the bar is not shown; horizontal
    // scrolling is off altogether.
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setScrollBarThickness(lookAndFeel.scrollBarWidth);
    list.getVerticalScrollBar().setAutoHide(true);
    list.setLookAndFeel(&lookAndFeel);

    list.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00e4e4eb));
    list.setColour(juce::ScrollBar::thumbColourId, QXVPalette::grey4);
    list.getVerticalScrollBar().setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00e4e4eb));
    list.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, QXVPalette::grey4);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00ffffff));
    list.setColour(juce::ListBox::outlineColourId, juce::Colour(0x00ffffff));
    list.setColour(juce::ListBox::textColourId, QXVPalette::grey1);
    addAndMakeVisible(list);

    modulatorMenu = std::make_unique<QXVModMatrixModulatorMenu>(processorInterface);
    parameterMenu = std::make_unique<QXVModMatrixDestinationMenu>(processorInterface);

    // Registered once, for the life of the list.
    if (auto* parameters =
            processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr)
    {
        listened.reserve(1408);
        for (int i = 0; i < QXVParameterManager::numParameters; ++i)
            if (auto* parameter = parameters->getParameter(i);
                parameter != nullptr && parameter->isModulatable())
            {
                parameter->addListener(this);
                // The module, input channel and name are stored along with the pointer, so
                // gatherRoutings can filter and sort without asking each parameter again.
                listened.push_back({parameter, i, parameter->getModuleNumber(),
                                    parameter->getModInputChannel(), parameter->getDefinition().displayName});
            }
    }
}

QXVModMatrixListBox::~QXVModMatrixListBox()
{
    // First of all: notices after this point must not reach a list that is going.
    detachFromParameters();
    // The rows go before the renderer their shadows share.
    routings.clear();
    list.updateContent();
    // The list is a member and outlives this body, so it must let go of the model and the look it
    // points to before they are destroyed.
    list.setModel(nullptr);
    list.setLookAndFeel(nullptr);
}

void QXVModMatrixListBox::detachFromParameters()
{
    for (auto& entry : listened)
        entry.parameter->removeListener(this);
    // Emptying the list makes a second call harmless.
    listened.clear();
}

bool QXVModMatrixListBox::nodeCounts(int moduleNumber) const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr && countsInGraph(*graph, moduleNumber);
}

int QXVModMatrixListBox::parameterIndexOf(const juce::String& parameterID)
{
    // Gives -1 for an unknown id, which the callers test for.
    return QXVModuleIds::parameterIds().indexOf(parameterID);
}

bool QXVModMatrixListBox::isRoutingConnected(int p, int k) const
{
    return isModulatorConnectedTo(getProcessorInterface(), p, k);
}

void QXVModMatrixListBox::dropCachedRows()
{
    // An empty cache is what makes the next rebuildRows read the graph again. Call this after a
    // change of selection or filter: cached rows are only refreshed, never filtered anew.
    routings.clear();
}

void QXVModMatrixListBox::gatherRoutings()
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    if (graph == nullptr || modulation == nullptr)
        return;

    // The modules that have a modulatable parameter, once each.
    std::vector<int> modules;
    // Skipping direct repeats only keeps the list short; the sort and unique below remove the
    // others.
    for (const auto& entry : listened)
        if (modules.empty() || modules.back() != entry.module)
            modules.push_back(entry.module);
    std::sort(modules.begin(), modules.end());
    modules.erase(std::unique(modules.begin(), modules.end()), modules.end());

    std::vector<size_t> order;
    for (int k = 0; k < QXVParameter::numModulationSources; ++k)
    {
        const int source = k + 3;
        if (!countsInGraph(*graph, source))
            continue;
        // Only the modules the source feeds at all are asked channel by channel.
        std::vector<int> fed;
        // Taken in order from the sorted modules, so `fed` is sorted too, as the binary search
        // below requires.
        for (int module : modules)
            if (graph->areNodesConnected(source, module))
                fed.push_back(module);
        if (fed.empty())
            continue;
        order.clear();
        for (size_t i = 0; i < listened.size(); ++i)
        {
            const auto& entry = listened[i];
            // Each parameter owns a run of input channels, one per source: with a first channel of
            // 40, source 5 arrives on channel 45. The source's side is always its output channel
            // 0.
            if (std::binary_search(fed.begin(), fed.end(), entry.module) &&
                graph->isConnected(source, 0, entry.module, entry.modInputChannel + k))
                order.push_back(i);
        }
        // Sorts within one source only, so the rows come out grouped by source and then by
        // parameter name.
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b)
                         { return namesAscending(listened[a].name, listened[b].name); });
        for (size_t i : order)
            routings.push_back(QXVModulationRecord::from(modulation->getModulation(listened[i].index, k)));
    }

    // Without a matrix state there is nothing to filter by, and all the routings stay.
    if (matrixState == nullptr)
        return;
    const int m = matrixState->getSelectedModulator();
    const int f = matrixState->getModulatorIDFilter();
    const int q = matrixState->getSelectedParameter();
    const int g = matrixState->getParameterIDFilter();
    const bool b = matrixState->isFilterBypassed();
    // For each end a direct selection comes before the filter, and the filter counts only while it
    // is not bypassed. The result -1 means that this end is not limited.
    const int source = m >= 0 ? m : (f >= 0 && !b ? f : -1);
    const int destination = q >= 0 ? q : (g >= 0 && !b ? g : -1);
    routings.erase(std::remove_if(routings.begin(), routings.end(),
                                  [source, destination](const QXVModulationRecord& r)
                                  {
                                      // A source that only drives the depth of a routing keeps it
                                      // too: with source 2, a record with modulator 7 and depth
                                      // modulator 2 stays, while one with modulator 7 and no depth
                                      // modulator goes.
                                      if (source >= 0 && r.modulator != source && r.depthModulator != source)
                                          return true;
                                      return destination >= 0 && r.parameter != destination;
                                  }),
                   routings.end());
}

void QXVModMatrixListBox::refreshRoutings()
{
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    if (modulation == nullptr)
        return;
    for (auto& record : routings)
        if (record.connected && isRoutingConnected(record.parameter, record.modulator))
            record = QXVModulationRecord::from(modulation->getModulation(record.parameter, record.modulator));
}

void QXVModMatrixListBox::placeBlankRow()
{
    int s = -1;
    int d = -1;
    if (matrixState != nullptr)
    {
        const int m = matrixState->getSelectedModulator();
        const int q = matrixState->getSelectedParameter();
        // One selection is enough to set both filters aside: with a modulator selected and no
        // parameter, d stays -1 even if a parameter filter is set.
        if (m >= 0 || q >= 0)
        {
            s = m;
            d = q;
        }
        else if (!matrixState->isFilterBypassed())
        {
            s = matrixState->getModulatorIDFilter();
            d = matrixState->getParameterIDFilter();
        }
    }
    // With both ends fixed there is nothing left to choose, so no blank row is added.
    if (s >= 0 && d >= 0)
        return;
    // Removes the blank row of the previous rebuild, which would otherwise pile up. With s 4 and d
    // -1, the rows (4, -1) and (-1, -1) go and one new (4, -1) is added at the end. A routing with
    // both ends set cannot match, as s or d is negative here.
    routings.erase(std::remove_if(routings.begin(), routings.end(),
                                  [s, d](const QXVModulationRecord& r) {
                                      return (r.modulator == s && r.parameter == d) ||
                                             (r.modulator < 0 && r.parameter < 0);
                                  }),
                   routings.end());
    routings.push_back(QXVModulationRecord::blank(s, d));
}

void QXVModMatrixListBox::rebuildRows()
{
    // A hidden list does no work, so rebuildRows has to be called again once it is shown.
    if (!isVisible())
        return;
    ++rebuildCount;
    // The blank row counts as content as well, so after the first rebuild that adds one the cache
    // is refreshed until something clears it.
    if (routings.empty())
        gatherRoutings();
    else
        refreshRoutings();
    // Must come before updateContent, so that the list box already counts the new row.
    placeBlankRow();
    list.updateContent();

    // Built in ascending order, as the modulator menu's rebuild needs it.
    std::vector<int> offered;
    for (int k = 0; k < QXVParameter::numModulationSources; ++k)
        if (nodeCounts(k + 3))
            offered.push_back(k);
    modulatorMenu->rebuild(offered);
    parameterMenu->rebuild();
}

// Left empty because each row is a component that draws itself.
void QXVModMatrixListBox::paintListBoxItem(int, juce::Graphics&, int, int, bool) {}

juce::Component* QXVModMatrixListBox::refreshComponentForRow(int rowNumber, bool, juce::Component* existing)
{
    // The list box gives up `existing` on this call, so a component that is not returned has to be
    // deleted here.
    if (rowNumber < 0 || rowNumber >= getNumRows())
    {
        delete existing;
        return nullptr;
    }
    // While scrolling, the list box hands back a row made for another line; it is reused and
    // simply loaded with the new record.
    auto* row = dynamic_cast<QXVModMatrixRow*>(existing);
    if (row == nullptr)
    {
        delete existing;
        row = new QXVModMatrixRow(getProcessorInterface(), this);
    }
    row->refreshFromRecord(rowNumber, routings[static_cast<size_t>(rowNumber)]);
    // The renderer belongs to this list and is used by every row, so it has to outlive them all.
    row->backplate->getShadow().useSharedRenderer(&rowShadowRenderer);
    return row;
}

QXVModMatrixRow* QXVModMatrixListBox::getRowComponent(int rowIndex) const
{
    // Null when the list box holds no component for that row, as for one scrolled far out of view.
    return dynamic_cast<QXVModMatrixRow*>(list.getComponentForRowNumber(rowIndex));
}

void QXVModMatrixListBox::resized()
{
    list.setBounds(getLocalBounds());
}

void QXVModMatrixListBox::parameterValueChanged(const juce::String&)
{
    // A new value changes no routing, so it is only counted and the rows stay as they are.
    ++parameterCallbacks;
}

void QXVModMatrixListBox::parameterMappingChanged(const juce::String& parameterID)
{
    if (!isVisible())
        return;
    const int p = parameterIndexOf(parameterID);
    if (p < 0)
        return;
    // Only a parameter that appears in a row needs a rebuild. The loop must end right after it,
    // because rebuildRows changes `routings` and would leave the iteration invalid.
    for (const auto& record : routings)
        if (record.parameter == p)
        {
            rebuildRows();
            return;
        }
}

void QXVModMatrixListBox::modulatorConnectionChanged(const juce::String& parameterID, int k)
{
    // While this is set, connection notices are dropped, not queued: the cache stays as it was, so
    // whoever sets it must bring the rows up to date afterwards.
    if (suspendConnectionUpdates)
        return;
    const int p = parameterIndexOf(parameterID);
    if (p < 0 || k < 0 || k >= QXVParameter::numModulationSources)
        return;
    const auto matches = [p, k](const QXVModulationRecord& r)
    { return r.parameter == p && r.modulator == k; };
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    // Asks the graph for the present state, since the notice itself does not say whether the
    // connection was made or removed.
    if (modulation != nullptr && isRoutingConnected(p, k))
    {
        const auto record = QXVModulationRecord::from(modulation->getModulation(p, k));
        auto found = std::find_if(routings.begin(), routings.end(), matches);
        // A known routing is overwritten where it stands, so its row does not jump; a new one goes
        // to the end and is not sorted in.
        if (found != routings.end())
            *found = record;
        else
            routings.push_back(record);
    }
    else
    {
        routings.erase(std::remove_if(routings.begin(), routings.end(), matches), routings.end());
    }
    // The cache has already been corrected, so this normally only refreshes it; if the last record
    // was just erased, the routings are gathered anew from the graph.
    rebuildRows();
}
