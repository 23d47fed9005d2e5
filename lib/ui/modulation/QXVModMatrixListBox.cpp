#include "QXVModMatrixListBox.h"

#include "constants/QXVFonts.h"
#include "constants/QXVNodeStateIds.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/QXVModulationManager.h"
#include "managers/QXVModulationStates.h"
#include "managers/QXVParameterManager.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

//==============================================================================
QXVModMatrixModulatorMenu::QXVModMatrixModulatorMenu(QXVProcessorInterface* p) : processorInterface(p) {}

juce::String QXVModMatrixModulatorMenu::sourceName(QXVProcessorInterface* processorInterface, int k)
{
    const int module = k + 3;
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (auto* node = graph != nullptr ? graph->getNode(module) : nullptr)
        return node->getModuleDisplayName();
    return moduleDisplayNameForNumber(module);
}

void QXVModMatrixModulatorMenu::rebuild(const std::vector<int>& offeredSources)
{
    menu = {};
    menu.addItem(allId, "All");
    menu.addSeparator();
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
                if (parameter == nullptr || !parameter->isModulatable() || excludedParameters.count(p) != 0)
                    continue;
                const auto name = parameter->getName(256);
                if (!name.startsWith(group.matchPrefix))
                    continue;
                bool excluded = false;
                for (const auto& prefix : group.excludedPrefixes)
                    excluded = excluded || (prefix.isNotEmpty() && name.startsWith(prefix));
                if (!excluded)
                    sub.addItem(p + 2, name);
            }
        if (sub.getNumItems() > 0)
            menu.addSubMenu(group.title, sub);
    }
}

//==============================================================================
QXVModMatrixLookAndFeel::QXVModMatrixLookAndFeel() : QXVLookAndFeel(KeepFontCaches{}) {}

//==============================================================================
QXVModMatrixListBox::QXVModMatrixListBox(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), listBox({}, this)
{
    auto* modulation = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr;
    matrixState = modulation != nullptr ? &modulation->getMatrixState() : nullptr;
    listBox.setRowHeight(rowHeight);
    listBox.updateContent();
    auto& bar = listBox.getVerticalScrollBar();
    bar.setAutoHide(true);
    listBox.setLookAndFeel(&look);
    listBox.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0x00e4e4eb));
    listBox.setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xffa6aec0));
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00ffffff));
    listBox.setColour(juce::ListBox::outlineColourId, juce::Colour(0x00ffffff));
    listBox.setColour(juce::ListBox::textColourId, juce::Colour(0xfff2f2f5));
    addAndMakeVisible(listBox);

    modulatorMenu = std::make_unique<QXVModMatrixModulatorMenu>(processorInterface);
    destinationMenu = std::make_unique<QXVModMatrixDestinationMenu>(processorInterface);

    if (auto* parameters =
            processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr)
    {
        listened.reserve(1408);
        for (int i = 0; i < QXVParameterManager::numParameters; ++i)
            if (auto* parameter = parameters->getParameter(i);
                parameter != nullptr && parameter->isModulatable())
            {
                parameter->addListener(this);
                listened.push_back(parameter);
            }
    }
}

QXVModMatrixListBox::~QXVModMatrixListBox()
{
    // First of all: automation after this point must not reach a list that is going.
    detachFromParameters();
    listBox.setLookAndFeel(nullptr);
}

void QXVModMatrixListBox::detachFromParameters()
{
    for (auto* parameter : listened)
        parameter->removeListener(this);
    listened.clear();
}

void QXVModMatrixListBox::dropCachedRows()
{
    rowsCached = false;
}

void QXVModMatrixListBox::rebuildRows()
{
    ++rebuildCount;
    rowsCached = true;
    std::vector<int> offered;
    for (int k = 0; k < QXVParameter::numModulationSources; ++k)
        offered.push_back(k);
    modulatorMenu->rebuild(offered);
    destinationMenu->rebuild();
    listBox.updateContent();
    repaint();
}

void QXVModMatrixListBox::paintListBoxItem(int, juce::Graphics&, int, int, bool) {}

void QXVModMatrixListBox::paint(juce::Graphics& g)
{
    if (listBox.getModel() != nullptr && listBox.getModel()->getNumRows() > 0)
        return;
    g.setColour(juce::Colour(0xffa6aec0));
    g.setFont(QXVFonts::inter12());
    g.drawText("No modulation routings", getLocalBounds().removeFromTop(rowHeight),
               juce::Justification::centred, true);
}

void QXVModMatrixListBox::resized()
{
    listBox.setBounds(getLocalBounds());
}

void QXVModMatrixListBox::parameterValueChanged(const juce::String&)
{
    ++parameterCallbacks;
    if (isShownInWindow(*this))
        listBox.repaint();
}

void QXVModMatrixListBox::modulatorConnectionChanged(const juce::String&, int)
{
    dropCachedRows();
    if (isShownInWindow(*this))
        rebuildRows();
}
