/*
 * Builds the settings menu out of items that each carry their own action and, where they show a
 * state, a test for it. Choices end up in one of three places: the global settings (default view),
 * the synth node's state tree (engine items) or the message bus (walkthroughs). Settings, managers
 * and the node are looked up when a callback runs, so an absent one makes the choice do nothing.
 * The state tree behind the processed MIDI item is the exception, being taken as the menu is
 * built.
 */
#include "QXVTessalyGlobalSettingsPopupMenu.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVSynthKeys.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <array>

namespace
{
// The "Default view" entries in menu order and the views they choose.
constexpr std::array<const char*, 3> defaultViewNames{"Play", "Engine", "Explore"};
// Page numbers as the main view counts them, paired by position with the names above: "Play"
// stores 3, "Engine" 0 and "Explore" 2. Page 1, the effects page, has no entry. Both arrays must
// change together.
constexpr std::array<int, 3> defaultViewNumbers{3, 0, 2};
const juce::StringArray glideModeNames{"Legato", "Release", "Always"};

// Property names in the synth node's state. The rate is written under this one but read back
// through QXVSynthKeys::VoiceControlRate, so both must name the same property or the mark would
// not follow the choice.
const juce::Identifier voiceControlRate("VoiceControlRate");
const juce::Identifier glideMode("GlideMode");
const juce::Identifier limitToOneVoicePerNote("LimitToOneVoicePerNote");
const juce::Identifier outputProcessedMidi("OutputProcessedMidi");
const juce::Identifier addModWheelToMPESlide("AddModWheelToMPESlide");

// Null without a processor, a graph or a node under that number, and also when the node there is
// of another type. Callers ask again each time instead of keeping the pointer.
QXVTessalyNode* synthNode(QXVProcessorInterface* processor)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr
               ? dynamic_cast<QXVTessalyNode*>(graph->getNode(QXVTessalyGlobalSettingsPopupMenu::synthModule))
               : nullptr;
}
} // namespace

// Appends without clearing first, so a second call on the same object would list every entry
// twice. The order of the calls is the order on screen, and each sub-menu is filled before it is
// added.
void QXVTessalyGlobalSettingsPopupMenu::fill()
{
    addInitializePresetItem("Default");
    addSeparator();

    juce::PopupMenu presets;
    presets.addItem(_createShowUserPresetsItem(false, {}));
    presets.addSeparator();
    presets.addItem(_createNewUserPackItem());
    presets.addItem(_createRescanPresetFoldersItem());
    presets.addSeparator();
    presets.addItem(_createInstallFactoryPacksItem());
    presets.addItem(_createLocateFactoryFolderItem());
    presets.addSeparator();
    presets.addItem(_createEmbedSessionContentItem());
    presets.addItem(_createEmbedPresetContentItem());
    addSubMenu("Presets and content", presets, true);
    addSeparator();

    _createViewManualItem();
    juce::PopupMenu walkthroughs;
    // The position counts in the full list of names, not from the first entry shown, because the
    // label and the start step are both looked up by it.
    for (int position = firstWalkthroughInMenu; position < walkthroughNames().size(); ++position)
        walkthroughs.addItem(_createWalkthroughItem(position));
    addSubMenu("Walkthrough", walkthroughs, true);
    _createSupportSubMenu({}, -1);
    addSeparator();

    addGlobalBPMScalarMenu();
    juce::PopupMenu oversampling;
    for (int choice = 0; choice < 3; ++choice)
        oversampling.addItem(_createOversamplingItem(choice));
    addSubMenu("Oversampling", oversampling, true);
    addAudioEngineSubMenu();
    addPlaybackResettingMenu();
    addSeparator();

    juce::PopupMenu views;
    for (int position = 0; position < static_cast<int>(defaultViewNames.size()); ++position)
        views.addItem(_createDefaultViewItem(position));
    addSubMenu("Default view", views, true);
    addWindowSizeMenu();
    addFrameRateMenu();
    addEnableOpenGLItem();
    addSeparator();

    // Developer entries (each adds nothing outside developer mode).
    addDevProcessorProfilingItem();
    addDevStandaloneTestSampleItem();
    addDevTakeScreenshotItem();
    addDevEnvironmentSubMenu();
}

int QXVTessalyGlobalSettingsPopupMenu::walkthroughStartStep(int position) noexcept
{
    // The result is posted as the first value of BEGIN_ONBOARDING: position 1 starts at step 2,
    // position 2 at step 8.
    return position == 1 ? 2 : position == 2 ? 8 : 0;
}

juce::PopupMenu::Item QXVTessalyGlobalSettingsPopupMenu::_createWalkthroughItem(int position)
{
    const auto& names = walkthroughNames();
    // A position outside the list gives an empty label instead of reading past the names.
    const auto label = position >= 0 && position < names.size() ? names[position] : juce::String();
    const int step = walkthroughStartStep(position);
    return _createItem(label,
                       [processor = processorInterface, step]
                       {
                           auto* issues =
                               processor != nullptr ? processor->getActionableIssueManager() : nullptr;
                           if (issues == nullptr)
                               return;
                           // The confirmation holds only the processor interface, which
                           // outlives the issue queue; the menu may be gone by then.
                           const auto confirm = [processor, step]
                           {
                               // The preset is loaded before the walkthrough is announced, so its
                               // first step meets the default preset. The processor needs no test
                               // here: this callback is only made once an issue manager was
                               // obtained from it.
                               if (auto* presets = processor->getPresetManager())
                                   presets->getPresetActions().loadDefaultPreset("DEFAULT.xml");
                               if (auto* bus = processor->getMessageManager())
                                   bus->postMessage(QXVMessageNames::BEGIN_ONBOARDING, step, {}, {}, {});
                           };
                           issues->addIssue(std::make_shared<QXVIssues::CancelConfirm>(
                                                processor, "Begin walkthrough",
                                                "Starting the walkthrough resets the preset that is loaded.",
                                                "Are you sure you wish to continue?", confirm, nullptr,
                                                "Continue", "Cancel"),
                                            true, true);
                       });
}

juce::PopupMenu::Item QXVTessalyGlobalSettingsPopupMenu::_createDefaultViewItem(int position)
{
    // Clamped before it indexes the arrays: -1 becomes 0 ("Play") and 7 becomes 2 ("Explore").
    const auto index =
        static_cast<size_t>(juce::jlimit(0, static_cast<int>(defaultViewNames.size()) - 1, position));
    const int view = defaultViewNumbers[index];
    const auto key = viewKeys().DEFAULT_VIEW;
    // Both callbacks hold this menu object, unlike the walkthrough's, so it has to be alive
    // whenever either runs.
    return _createItem(
        defaultViewNames[index],
        [this, key, view]
        {
            // Only the setting: the page on screen stays.
            if (auto* store = settings())
                store->setProperty(key, view);
        },
        [this, key, view]
        {
            // With nothing stored the fallback 0 applies, which marks "Engine"; without a settings
            // store no entry is marked.
            const auto* store = settings();
            return store != nullptr && QXVSettingRules::intValue(store->getProperty(key, {}), 0) == view;
        });
}

// The -1 returned without the synth equals none of the indices 0 to 5, so no rate is marked then.
int QXVTessalyGlobalSettingsPopupMenu::appliedControlRate() const
{
    auto* node = synthNode(processorInterface);
    if (node == nullptr)
        return -1;
    // The stored index, which the voices take at the node's next block (their
    // own fields belong to the rendering thread).
    return node->getStateInt(QXVSynthKeys::VoiceControlRate);
}

juce::PopupMenu::Item QXVTessalyGlobalSettingsPopupMenu::_createEngineControlRateItem(int index)
{
    // The label shows the number of steps the voices' table gives for this index, but what gets
    // stored and compared is the index itself.
    return _createItem(
        juce::String(QXVTessalySynthVoice::controlStepsForRateIndex(index)),
        [this, index]
        {
            auto* node = synthNode(processorInterface);
            if (node == nullptr)
                return;
            // The node's next block hands the stored index to the voices,
            // whose interval fields belong to the rendering thread.
            nodeStateTree(synthModule).setProperty(voiceControlRate, index, nullptr);
        },
        [this, index] { return appliedControlRate() == index; });
}

// The helpers are handed the local menu, so their items land in this sub-menu and not at the top
// level.
void QXVTessalyGlobalSettingsPopupMenu::addAudioEngineSubMenu()
{
    juce::PopupMenu engine;
    addNodePropertySubmenu("Glide mode", glideModeNames, synthModule, glideMode, false, &engine);
    addNodePropertyItem("Limit to one voice per note", synthModule, limitToOneVoicePerNote, false, &engine);

    // A juce::ValueTree refers to shared data, so the copies held by the two callbacks below read
    // and write the node's own state. The action is mutable because setting a property needs a
    // non-const tree.
    auto tree = nodeStateTree(synthModule);
    engine.addItem(_createItem(
        "Output processed MIDI",
        [this, tree]() mutable
        {
            // Without a valid state tree the choice does nothing, and the test below falls back to
            // false.
            if (!tree.isValid())
                return;
            // A property that was never set counts as off, so the first choice stores true; after
            // that the stored value is flipped.
            const bool now = tree.hasProperty(outputProcessedMidi)
                                 ? !QXVSettingRules::boolValue(tree[outputProcessedMidi], false)
                                 : true;
            // Stored before the routing is updated, so whatever reads the property during that
            // update finds the new value.
            tree.setProperty(outputProcessedMidi, now, nullptr);
            if (processorInterface != nullptr)
                processorInterface->updateMidiOutputRouting();
        },
        [tree] { return QXVSettingRules::boolValue(tree[outputProcessedMidi], false); }));

    addNodePropertyItem("Add mod wheel to MPE slide", synthModule, addModWheelToMPESlide, false, &engine);
    engine.addSeparator();

    juce::PopupMenu rates;
    for (int index = 0; index < 6; ++index)
        rates.addItem(_createEngineControlRateItem(index));
    engine.addSubMenu("Engine control rate", rates, true);
    juce::PopupMenu blocks;
    for (int index = 0; index < 6; ++index)
        blocks.addItem(_createBlockSizeItem(index));
    engine.addSubMenu("Internal block size", blocks, true);
    engine.addSeparator();
    // Added last, once the rates and block sizes are inside it.
    addSubMenu("Audio engine", engine, true);
}
