/*
 * Runs the strip that bypasses a rack bank and saves, picks and steps through its presets. The
 * bank holds the real state: clicks change it or hand work to the sub-preset actions, and the
 * power button and name are then set again from it. Graph rebuilds and preset messages trigger the
 * same updates when the change came from elsewhere. Saving goes from the file chooser through
 * saveToFile, which builds one tree for the bank and its groups and takes over the new name only
 * once the file is written.
 */
#include "ui/rack/QXVFullRackMenu.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVPalette.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"

#include <QXVBinaryData.h>

namespace
{
void setPresetColours(QXVButton& button)
{
    auto& style = *button.style;
    style.colourOff = QXVPalette::grey4;
    style.colourOffOver = QXVPalette::grey2;
    style.colourOn = QXVPalette::yellow1;
    style.colourOnOver = QXVPalette::yellow2;
}

std::unique_ptr<QXVButton> makeIconButton(QXVProcessorInterface* processor, int style, const char* icon,
                                          int iconSize, const juce::String& tooltip)
{
    auto button = std::make_unique<QXVButton>(processor);
    button->setStyle(style);
    button->setClickingTogglesState(false);
    setButtonIcon(*button, icon, static_cast<size_t>(iconSize));
    setPresetColours(*button);
    button->setTooltip(tooltip);
    return button;
}

// Looked up anew on each use; null without a processor or preset manager, so callers must check
// before using it.
QXVSubPresetActions* actionsOf(QXVProcessorInterface* processor)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    return presets != nullptr ? &presets->getSubPresetActions() : nullptr;
}
} // namespace

QXVFullRackMenu::QXVFullRackMenu(QXVProcessorInterface* processorInterface, int bankIndex)
    : QXVComponent(processorInterface)
{
    setComponentID("FullRackMenu");
    graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    bank = graph != nullptr ? graph->getProcessorGroupBank(bankIndex) : nullptr;
    using Safe = juce::Component::SafePointer<QXVFullRackMenu>;

    // Clicking does not toggle the button by itself, so its lit state comes from the bank alone.
    powerButton = createIconButton(processorInterface);
    powerButton->setClickingTogglesState(false);
    powerButton->setToggleState(bank != nullptr && bank->globallyBypassed, juce::dontSendNotification);
    powerButton->setTooltip(QXVEffectHelpTexts::effectRack().effectRackBypass);
    powerButton->onClick = [safe = Safe(this)]
    {
        if (safe == nullptr || safe->bank == nullptr)
            return;
        // No output fade: the rack bypass switches at once.
        safe->bank->globallyBypassed = !safe->bank->globallyBypassed;
        // The flag is flipped before the rebuild, since rebuildConnections takes no argument that
        // could tell it the new state. The button is set last, from the bank.
        safe->bank->rebuildConnections();
        safe->powerButton->setToggleState(safe->bank->globallyBypassed, juce::dontSendNotification);
    };
    addAndMakeVisible(*powerButton);

    saveButton = makeIconButton(processorInterface, 4, QXVBinaryData::Save_Effect_Topbar_svg,
                                QXVBinaryData::Save_Effect_Topbar_svgSize, "Save Rack Preset");
    saveButton->onClick = [safe = Safe(this)]
    {
        if (safe != nullptr)
            safe->save();
    };
    addAndMakeVisible(*saveButton);

    nameButton = createTextOneButton(processorInterface);
    nameButton->setClickingTogglesState(false);
    nameButton->style->font = QXVFonts::inter12();
    setPresetColours(*nameButton);
    nameButton->setTooltip("Tessaly Preset");
    nameButton->onClick = [safe = Safe(this)]
    {
        if (safe != nullptr)
            safe->showPresetPopup(safe->nameButton.get());
    };
    _refreshName();
    addAndMakeVisible(*nameButton);

    previousButton = makeIconButton(processorInterface, 4, QXVBinaryData::Arrow_Icon_Left_svg,
                                    QXVBinaryData::Arrow_Icon_Left_svgSize, "Previous Preset");
    previousButton->onClick = [safe = Safe(this)]
    {
        if (safe != nullptr)
            safe->loadAdjacent(-1);
    };
    addAndMakeVisible(*previousButton);

    nextButton = makeIconButton(processorInterface, 4, QXVBinaryData::Arrow_Icon_Right_svg,
                                QXVBinaryData::Arrow_Icon_Right_svgSize, "Next Preset");
    nextButton->onClick = [safe = Safe(this)]
    {
        if (safe != nullptr)
            safe->loadAdjacent(+1);
    };
    addAndMakeVisible(*nextButton);

    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
    // Registered last because graphRebuilt uses powerButton, which must exist by then.
    if (graph != nullptr)
        graph->addGraphListener(this);
}

QXVFullRackMenu::~QXVFullRackMenu()
{
    if (graph != nullptr)
        graph->removeGraphListener(this);
    // A chooser still open holds a callback with a raw pointer to this menu, so it is dropped
    // before the members go. Clearing masterReference then turns weak references to the menu null.
    chooser.reset();
    masterReference.clear();
}

// The returned function captures the bank pointer and not the menu, so it does not need the menu
// to stay alive, but the bank must outlive it. It returns false, leaving the bank untouched, when
// there is no bank or the tree's type is not rootType.
std::function<bool(const juce::ValueTree&)> QXVFullRackMenu::_loadFunction() const
{
    auto* target = bank;
    return [target](const juce::ValueTree& tree)
    {
        if (target == nullptr || !tree.hasType(rootType))
            return false;
        target->loadFullRackSubPreset(tree);
        return true;
    };
}

// The current preset is identified by the text on the name button, which is the title-cased form
// of the bank's name; step is -1 for the previous and +1 for the next.
void QXVFullRackMenu::loadAdjacent(int step)
{
    if (auto* actions = actionsOf(getProcessorInterface()))
        actions->loadAdjacentSubPreset(kindName, nameButton->getButtonText(), _loadFunction(), rootType,
                                       step);
}

void QXVFullRackMenu::showPresetPopup(juce::Button* anchor)
{
    if (auto* actions = actionsOf(getProcessorInterface()))
        actions->showSubPresetMenu(kindName, _loadFunction(), anchor);
}

void QXVFullRackMenu::save()
{
    QXVFileChoosers::Request request;
    request.title = "Save preset";
    request.start = getUserSubPresetsFolder(kindName);
    // Created up front so that the chooser has an existing folder to start in.
    request.start.createDirectory();
    request.patterns = "*.xml";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;
    // Returns before the user has chosen; a cancelled chooser yields an empty File, and nothing is
    // saved.
    QXVFileChoosers::launchAsync(chooser, request, this,
                                 [this](const juce::File& chosen)
                                 {
                                     if (chosen != juce::File())
                                         saveToFile(chosen);
                                 });
}

// Yields a root holding Bank_Settings followed by one Processor_Group_i per group, each with
// Processor_Group_Settings and Node_Settings. Without a bank or actions the root comes back empty.
// Calling it also renames the live selected nodes, so a caller that may fail has to restore them,
// as saveToFile does.
juce::ValueTree QXVFullRackMenu::createRackPresetTree(const juce::String& name)
{
    juce::ValueTree root(rootType);
    auto* actions = actionsOf(getProcessorInterface());
    if (bank == nullptr || actions == nullptr)
        return root;
    // Works on a copy, so the new name goes into the preset and not into the live bank.
    auto settings = bank->toValueTree().createCopy();
    juce::ValueTree bankSettings("Bank_Settings");
    bankSettings.copyPropertiesAndChildrenFrom(settings, nullptr);
    bankSettings.setProperty(bank->nameKey, name, nullptr);
    root.appendChild(bankSettings, nullptr);

    for (int i = 0; i < bank->groups.size(); ++i)
    {
        // A null group still gets its slot with two empty children, so the number in each slot's
        // name stays equal to the group's index.
        auto* group = bank->groups[i];
        juce::ValueTree slot("Processor_Group_" + juce::String(i));
        juce::ValueTree groupSettings("Processor_Group_Settings");
        if (group != nullptr)
            groupSettings.copyPropertiesAndChildrenFrom(group->state.createCopy(), nullptr);
        slot.appendChild(groupSettings, nullptr);
        juce::ValueTree nodeSettings("Node_Settings");
        if (group != nullptr)
            nodeSettings.copyPropertiesAndChildrenFrom(
                actions->createSubPresetTree(group->getSelectedNodeModuleNumber(), name), nullptr);
        slot.appendChild(nodeSettings, nullptr);
        root.appendChild(slot, nullptr);
    }
    return root;
}

bool QXVFullRackMenu::saveToFile(const juce::File& file)
{
    auto* actions = actionsOf(getProcessorInterface());
    if (bank == nullptr || actions == nullptr || graph == nullptr)
        return false;
    const auto name = file.getFileNameWithoutExtension();

    // Building the tree names the selected nodes after the preset; a refused
    // save puts their names back, so nothing claims a file that was not written.
    std::vector<std::pair<juce::ValueTree, juce::var>> heldNames;
    // Must run before createRackPresetTree, which overwrites these names. A ValueTree is a handle
    // to shared data, so writing to a held state later reaches the live node.
    for (auto* group : bank->groups)
        if (group != nullptr)
            if (auto state = graph->getNodeStateTree(group->getSelectedNodeModuleNumber()); state.isValid())
                heldNames.emplace_back(state, state.getProperty(QXVNodeStateIds::subPresetName()));

    auto tree = createRackPresetTree(name);
    if (!actions->saveSubPreset(tree, file, QXVMessageNames::FULL_RACK_SUB_PRESET_SAVED))
    {
        for (auto& [state, held] : heldNames)
        {
            // A void value means the node had no name property at all; removing it restores that,
            // where setting it would leave an empty property behind.
            if (held.isVoid())
                state.removeProperty(QXVNodeStateIds::subPresetName(), nullptr);
            else
                state.setProperty(QXVNodeStateIds::subPresetName(), held, nullptr);
        }
        return false;
    }
    // Reached only after a successful write. The name is refreshed directly because handleMessage
    // does not react to the message name passed to saveSubPreset above.
    bank->name = name;
    _refreshName();
    return true;
}

// Needs nameButton to exist. Without a bank the text stays as it is, and an unchanged name causes
// no repaint.
void QXVFullRackMenu::_refreshName()
{
    if (bank == nullptr)
        return;
    const auto text = toTitleCase(bank->name, false, true);
    if (text != nameButton->getButtonText())
    {
        nameButton->setButtonText(text);
        nameButton->repaint();
    }
}

void QXVFullRackMenu::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_SAVED)
        _refreshName();
}

void QXVFullRackMenu::graphRebuilt()
{
    // Sent without notification, because a notified change would run onClick and flip the bypass
    // again.
    if (bank != nullptr)
        powerButton->setToggleState(bank->globallyBypassed, juce::dontSendNotification);
}

void QXVFullRackMenu::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    outline.clear();
    // Only the top left corner is rounded. The half-pixel inset lets the 1 pixel stroke in paint
    // fill whole pixels.
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(w - 1, 0)),
                                static_cast<float>(juce::jmax(h - 1, 0)), 9.0f, 9.0f, true, false, false,
                                false);
    powerButton->setBounds(1, 1, 34, h - 2);
    // The previous button ends where the name begins at any height: w / 2 - h - 40 + h - 16 = w /
    // 2 - 56. At 226 by 36 it spans 37 to 57, the name 57 to 169 and the next button 169 to 189,
    // where the save button starts. That last x is fixed, so another width breaks the join.
    previousButton->setBounds(w / 2 - h - 40, 0, h - 16, h - 1);
    nameButton->setBounds(w / 2 - 56, 0, 112, h);
    nextButton->setBounds(w / 2 + 56, 0, h - 16, h - 1);
    saveButton->setBounds(189, 1, 38, h - 2);
}

void QXVFullRackMenu::paint(juce::Graphics& g)
{
    // The outline stays empty until resized has run, so there is nothing to draw before that.
    if (outline.isEmpty())
        return;
    g.setColour(QXVPalette::grey10);
    g.fillPath(outline);
    g.setColour(QXVPalette::grey7);
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}
