/*
 * Builds the menu entries for frame rate, window size, oversampling, block size, playback resets,
 * internal BPM and OpenGL. An entry pairs an action that stores a choice with a test that reads
 * the stored value back for the tick, so no selection is kept in the menu itself. The values live
 * in three places: the settings store, the processor's global properties tree and the session
 * tree. Key, default and value conversion have to agree between the two lambdas of an entry, or
 * the tick would not match what a click stores. Window size and OpenGL also post a message after
 * storing.
 */
#include "QXVGlobalSettingsPopupMenu.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

#include <array>

namespace
{
constexpr std::array<const char*, 3> oversamplingLabels{"Off", "2x", "4x"};
} // namespace

void QXVGlobalSettingsPopupMenu::addFrameRateMenu()
{
    juce::PopupMenu sub;
    // The position in the label list is what gets stored, so reordering the labels would change
    // the meaning of saved settings.
    for (int index = 0; index < QXVSettingRules::frameRateLabels().size(); ++index)
        sub.addItem(_createFrameRateItem(index));
    addSubMenu("Frame rate", sub, true);
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createFrameRateItem(int index)
{
    const auto key = globalSettingsKeys().FRAME_RATE_INDEX;
    return _createItem(
        QXVSettingRules::frameRateLabels()[index],
        [this, key, index]
        {
            if (auto* store = settings())
                store->setProperty(key, index);
        },
        [this, key, index]
        {
            const auto* store = settings();
            // An unset value reads as 0, so the first label is ticked until a choice is made.
            return store != nullptr && QXVSettingRules::intValue(store->getProperty(key, {}), 0) == index;
        });
}

void QXVGlobalSettingsPopupMenu::addWindowSizeMenu()
{
    juce::PopupMenu sub;
    for (int index = 0; index < static_cast<int>(QXVSettingRules::editorScaleItems.size()); ++index)
        sub.addItem(_createResizeUiItem(index));
    addSubMenu("Window size", sub, true);
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createResizeUiItem(int index)
{
    // Unlike the frame rate, the scale itself is stored and not its index, so the list can be
    // reordered without changing saved settings.
    const double scale = QXVSettingRules::editorScaleItems[static_cast<size_t>(index)];
    const auto key = globalSettingsKeys().EDITOR_SCALE_FACTOR;
    return _createItem(
        QXVSettingRules::editorScaleLabel(scale),
        [this, key, scale]
        {
            if (auto* store = settings())
                store->setProperty(key, scale);
            // Posted after the store has the new scale, so a listener that reads the setting finds
            // it. It goes out even when the same size is picked again.
            post(QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED);
        },
        [this, key, scale]
        {
            const auto* store = settings();
            return store != nullptr &&
                   QXVSettingRules::isEditorScaleItemTicked(scale, store->getProperty(key, {}));
        });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createOversamplingItem(int choice)
{
    const auto key = graphStateKeys().OversamplingFactor;
    // A choice outside the table gets an empty label instead of reading past its end: 1 gives
    // "2x", 3 gives an empty text.
    const auto label = choice >= 0 && choice < static_cast<int>(oversamplingLabels.size())
                           ? juce::String(oversamplingLabels[static_cast<size_t>(choice)])
                           : juce::String();
    return _createItem(
        label,
        [this, key, choice]
        {
            auto* properties =
                processorInterface != nullptr ? processorInterface->getGlobalProperties() : nullptr;
            if (properties == nullptr)
                return;
            // Limited to the allowed range before it is stored, so a choice below 0 is written as
            // 0.
            const int value = juce::jlimit(0, QXVGraphStateDefaults::maxOversamplingFactor, choice);
            // An unset property counts as the default, so choosing the default while nothing is
            // stored writes nothing.
            const int stored =
                QXVSettingRules::intValue(properties->tree[key], QXVGraphStateDefaults::oversamplingFactor);
            // The mirror raises the change flag after the value is in place.
            if (stored != value)
                properties->tree.setProperty(key, value, nullptr);
        },
        [this, key, choice]
        {
            auto* properties =
                processorInterface != nullptr ? processorInterface->getGlobalProperties() : nullptr;
            return properties != nullptr &&
                   QXVSettingRules::intValue(properties->tree[key],
                                             QXVGraphStateDefaults::oversamplingFactor) == choice;
        });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createBlockSizeItem(int index)
{
    const auto key = graphStateKeys().InternalBlockSize;
    // Shared by the action and the tick, so both see the same index. Without a processor or its
    // properties it answers with the default, which keeps the tick test free of null checks.
    const auto storedIndex = [this, key]
    {
        auto* properties =
            processorInterface != nullptr ? processorInterface->getGlobalProperties() : nullptr;
        return properties != nullptr ? QXVSettingRules::intValue(properties->tree[key],
                                                                 QXVGraphStateDefaults::internalBlockSize)
                                     : QXVGraphStateDefaults::internalBlockSize;
    };
    return _createItem(
        juce::String(QXVGlobalProperties::internalBlockSizeForIndex(index)),
        [this, key, index, storedIndex]
        {
            auto* properties =
                processorInterface != nullptr ? processorInterface->getGlobalProperties() : nullptr;
            // The null test is still needed here, because storedIndex hides a missing tree behind
            // the default. Indices are compared, not sizes, and picking the stored one again sets
            // nothing.
            if (properties != nullptr && storedIndex() != index)
                properties->tree.setProperty(key, index, nullptr);
        },
        [index, storedIndex]
        {
            // Compares the sizes and not the indices, so a stored index that maps to the same size
            // as this item still ticks it.
            return QXVGlobalProperties::internalBlockSizeForIndex(index) ==
                   QXVGlobalProperties::internalBlockSizeForIndex(storedIndex());
        });
}

void QXVGlobalSettingsPopupMenu::addPlaybackResettingMenu()
{
    const auto& keys = playbackSettingsKeys();
    const std::array<std::pair<const char*, juce::Identifier>, 2> entries{
        {{"Reset on start", keys.NODE_START_RESET}, {"Reset on stop", keys.NODE_STOP_RESET}}};
    // Matched to the entries above by position; a new entry needs its default at the same place
    // here.
    const std::array<bool, 2> defaults{QXVPlaybackSettingDefaults::nodeStartReset,
                                       QXVPlaybackSettingDefaults::nodeStopReset};
    juce::PopupMenu sub;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto key = entries[i].second;
        const bool fallback = defaults[i];
        sub.addItem(_createItem(
            entries[i].first,
            [this, key, fallback]
            {
                // The toggle and the tick use the same fallback. With a fallback of true and
                // nothing stored, the item shows ticked and the first click stores false.
                if (auto* store = settings())
                    store->setProperty(key, !store->getBool(key, fallback));
            },
            [this, key, fallback] { return readSetting(key, fallback); }));
    }
    addSubMenu("Playback behavior", sub, true);
}

void QXVGlobalSettingsPopupMenu::addGlobalBPMScalarMenu()
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    // The lambdas capture this tree instead of the menu. A ValueTree copy refers to the same
    // shared data, so setting the property on the copy changes the session's own tree. Without a
    // session the tree is invalid: the action does nothing and the tick test gets an empty value.
    auto tree = session != nullptr ? session->tree : juce::ValueTree();
    const auto key = sessionKeys().GLOBAL_BPM_SCALAR;
    juce::PopupMenu sub;
    for (const double scalar : QXVSettingRules::bpmScalarItems)
        sub.addItem(_createItem(
            QXVSettingRules::bpmScalarLabel(scalar),
            [tree, key, scalar]() mutable
            {
                if (tree.isValid())
                    tree.setProperty(key, scalar, nullptr);
            },
            [tree, key, scalar]
            { return QXVSettingRules::isBpmScalarItemTicked(scalar, tree.getProperty(key)); }));
    addSubMenu("Internal BPM", sub, true);
}

void QXVGlobalSettingsPopupMenu::addEnableOpenGLItem()
{
    const auto key = globalSettingsKeys().ENABLE_OPEN_GL;
    addItem(_createItem(
        "Enable OpenGL",
        [this, key]
        {
            // The new value is worked out from the stored one, with 0 standing for unset, and the
            // tick reads it with the same default. The message follows the write, so listeners
            // find the new value.
            if (auto* store = settings())
                store->setProperty(key, QXVSettingRules::toggledOpenGLValue(store->getProperty(key, 0)));
            post(QXVMessageNames::ENABLE_OPEN_GL_CHANGED);
        },
        [this, key]
        {
            const auto* store = settings();
            return store != nullptr && QXVSettingRules::attachesOpenGL(store->getProperty(key, 0));
        }));
}
