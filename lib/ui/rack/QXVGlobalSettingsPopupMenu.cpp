/*
 * Builds popup menus of settings whose entries act through closures. _createItem gives an item its
 * id and stores the action and the tick test under it; runItem maps a chosen id back to the
 * action, and _updateTickedItems runs the tests and writes the ticks into the menu tree. The
 * remaining methods supply labels and closures, which mostly look up the processor interface and
 * its managers at click time, so an absent manager turns the click into nothing. Values live in
 * the global settings, in node and global property trees of the audio graph, and in the session
 * tree. Developer items check dev mode while the menu is built.
 */
#include "QXVGlobalSettingsPopupMenu.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "core/QXVFileAccess.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVGlobalProperties.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/rack/QXVSupportPackage.h"

#include <array>
#include <mutex>

QXVGlobalSettingsPopupMenuBase::QXVGlobalSettingsPopupMenuBase(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVGlobalSettingsPopupMenuBase::~QXVGlobalSettingsPopupMenuBase()
{
    // From here on, weak references to this menu read null. The sample chooser's callback relies
    // on this, since it can run after the menu is gone.
    masterReference.clear();
}

// The item is returned without being added anywhere, so the caller decides whether it goes into
// this menu or a submenu. Its id is valid only for the menu object that created it, because the
// lists behind the id belong to that object.
juce::PopupMenu::Item QXVGlobalSettingsPopupMenuBase::_createItem(const juce::String& label,
                                                                  std::function<void()> action,
                                                                  std::function<bool()> isTicked)
{
    // Ids count from 1 in creation order: with two items stored, the next one gets 3. Zero stays
    // free because the menu framework uses it for "nothing chosen".
    const int id = static_cast<int>(tickedItemCallbacks.size()) + 1;
    // Both lists grow by one entry per call, even when the action or the tick test is empty. This
    // keeps id - 1 a valid index into itemActions.
    tickedItemCallbacks.push_back({id, std::move(isTicked)});
    itemActions.push_back(std::move(action));
    juce::PopupMenu::Item item(label);
    item.itemID = id;
    item.isEnabled = true;
    // The tick is not computed here; it stays off until _updateTickedItems runs.
    item.isTicked = false;
    return item;
}

namespace
{
// Sets the tick of each item in this menu and, by recursion, in its submenus. The vector is
// indexed by item id, not by position in the menu.
void tickAll(juce::PopupMenu& menu, const std::vector<bool>& ticked)
{
    // The iterator is built without its recursive option and visits one level only, so the
    // submenus need the call below.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            tickAll(*item.subMenu, ticked);
        // Separators and submenu headings do not take part: the tests for a positive id and for no
        // submenu come before the vector is read. An id beyond the vector is unticked rather than
        // read out of range.
        const auto index = static_cast<size_t>(item.itemID);
        item.isTicked = item.itemID > 0 && item.subMenu == nullptr && index < ticked.size() && ticked[index];
    }
}

bool hasBlank(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isWhitespace(*p))
            return true;
    return false;
}
} // namespace

void QXVGlobalSettingsPopupMenuBase::_updateTickedItems()
{
    // Every test runs once, in creation order; then the whole tree is walked.
    std::vector<bool> ticked(tickedItemCallbacks.size() + 1, false);
    // The vector has one slot more than there are items, since ids start at 1: three items use
    // slots 1 to 3 and slot 0 stays false. An entry without a test keeps false, which also clears
    // an old tick.
    for (const auto& entry : tickedItemCallbacks)
        if (entry.isTicked)
            ticked[static_cast<size_t>(entry.itemId)] = entry.isTicked();
    tickAll(*this, ticked);
}

// Returns whether the id belongs to this menu, not whether anything happened: a known id with an
// empty action still gives true. With five items, ids 1 to 5 map to indices 0 to 4, while 0 (menu
// dismissed) and 6 give false.
bool QXVGlobalSettingsPopupMenuBase::runItem(int itemId)
{
    if (itemId <= 0 || itemId > static_cast<int>(itemActions.size()))
        return false;
    // A copy: the action may outlive its entry (it may rebuild views).
    const auto action = itemActions[static_cast<size_t>(itemId - 1)];
    // Calling an empty std::function would throw.
    if (action)
        action();
    return true;
}

// Looked up afresh on each call, so closures do not hold a store pointer from the time the menu
// was built. Callers must handle null.
QXVGlobalInfo* QXVGlobalSettingsPopupMenuBase::settings() const
{
    return processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
}

bool QXVGlobalSettingsPopupMenuBase::isDevMode() const
{
    const auto* store = settings();
    return store != nullptr && store->isDevFeaturesMode();
}

// An invalid tree stands for "no processor interface or no graph", and callers test isValid before
// writing. Copies of a ValueTree refer to the same data, so closures can capture the result by
// value and still see later changes.
juce::ValueTree QXVGlobalSettingsPopupMenuBase::nodeStateTree(int moduleNumber) const
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(moduleNumber) : juce::ValueTree();
}

// Sends a message with one value and leaves the other arguments empty. Without a message bus the
// message is dropped silently.
void QXVGlobalSettingsPopupMenuBase::post(const juce::String& name, const juce::var& value1) const
{
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(name, value1, {}, {}, {});
}

// Adds a toggle for a named flag, but only in dev mode. The key's text serves both as the name of
// the flag and as the source of the label, with underscores turned into blanks.
void QXVGlobalSettingsPopupMenuBase::addDevFeatureItem(const juce::Identifier& key,
                                                       const juce::String& message)
{
    auto* store = settings();
    const auto name = key.toString();
    if (store == nullptr || !store->isDevFeaturesMode())
        return;
    // Only names that are equal to their upper-case form and free of whitespace get an item.
    // "MY_FLAG_2" passes, since digits and underscores do not change, while "My_Flag" and "MY
    // FLAG" are skipped without a message.
    if (name.isEmpty() || hasBlank(name) || name != name.toUpperCase())
        return;
    // Building the menu registers an unknown flag as off; a flag that already exists keeps its
    // value.
    if (!store->hasDevFeature(name))
        store->setDevFeature(name, false);
    const auto label = "Dev | " + toSentenceCase(name.replaceCharacter('_', ' '), true);
    addItem(_createItem(
        label,
        [this, name, message]
        {
            auto* s = settings();
            if (s == nullptr)
                return;
            // The value is read again at the click, so the toggle starts from the current state
            // and not from the one shown when the menu was built.
            const bool now = !s->getDevFeature(name);
            s->setDevFeature(name, now);
            // An empty message means the change is not announced. The flag is stored before the
            // post, so a receiver that reads the store finds the new value.
            if (message.isNotEmpty())
                post(message, now);
        },
        [this, name]
        {
            const auto* s = settings();
            return s != nullptr && s->getDevFeature(name);
        }));
}

// Adds a toggle for a boolean property of one module's state tree. Without a target the item goes
// into this menu itself; its action and tick test are stored here in either case.
void QXVGlobalSettingsPopupMenuBase::addNodePropertyItem(const juce::String& label, int moduleNumber,
                                                         const juce::Identifier& property, bool defaultValue,
                                                         juce::PopupMenu* target)
{
    auto tree = nodeStateTree(moduleNumber);
    // Building the menu already writes the default into a tree that lacks the property. The null
    // undo manager keeps this write, and the later toggles, out of any undo history.
    if (tree.isValid() && !tree.hasProperty(property))
        tree.setProperty(property, defaultValue, nullptr);
    // One reader serves both the toggle and the tick test, so a click inverts exactly what the
    // tick shows, including when the default applies.
    const auto read = [tree, property, defaultValue]
    { return QXVSettingRules::boolValue(tree.getProperty(property), defaultValue); };
    auto item = _createItem(
        label,
        [this, tree, property, read]() mutable
        {
            if (tree.isValid())
                tree.setProperty(property, !read(), nullptr);
            // Refreshes the ticks at once so that the menu object matches the new value. The walk
            // starts at this menu, so it reaches items placed in a separate target only through a
            // submenu already added here.
            _updateTickedItems();
        },
        read);
    (target != nullptr ? *target : static_cast<juce::PopupMenu&>(*this)).addItem(std::move(item));
}

// Adds a submenu that works as a one-of-many choice. The property holds the position in the option
// list, not its text: with options "A", "B" and "C", choosing "C" writes 2. Reordering the options
// therefore changes the meaning of stored values.
void QXVGlobalSettingsPopupMenuBase::addNodePropertySubmenu(
    const juce::String& label, const juce::StringArray& options, int moduleNumber,
    const juce::Identifier& property, const juce::var& defaultValue, juce::PopupMenu* target)
{
    auto tree = nodeStateTree(moduleNumber);
    if (tree.isValid() && !tree.hasProperty(property))
        tree.setProperty(property, defaultValue, nullptr);
    // The default is reduced to an option index for the tick tests, with 0 as its own fallback.
    const int fallback = QXVSettingRules::intValue(defaultValue, 0);
    juce::PopupMenu sub;
    for (int option = 0; option < options.size(); ++option)
        sub.addItem(_createItem(
            options[option],
            [this, tree, property, option]() mutable
            {
                // Writes the index even if it is already set. The other options lose their tick in
                // the refresh below, since each test compares the stored index with its own.
                if (tree.isValid())
                    tree.setProperty(property, option, nullptr);
                _updateTickedItems();
            },
            [tree, property, option, fallback]
            { return QXVSettingRules::intValue(tree.getProperty(property), fallback) == option; }));
    (target != nullptr ? *target : static_cast<juce::PopupMenu&>(*this)).addSubMenu(label, sub, true);
}

//==============================================================================
const char* const QXVGlobalSettingsPopupMenu::factoryFolderChooserTitle =
    "Choose New Factory Folder Location";

namespace
{
// The position is the stored choice, not the factor: "4x" is choice 2.
constexpr std::array<const char*, 3> oversamplingLabels{"Off", "2x", "4x"};

// Lets tick tests run without a settings store; they then show the fallback.
bool readBool(const QXVGlobalInfo* store, const juce::Identifier& key, bool fallback)
{
    return store != nullptr ? store->getBool(key, fallback) : fallback;
}
} // namespace

// The order of the calls is the order on screen, and it also decides the item ids.
void QXVGlobalSettingsPopupMenu::fillGeneral()
{
    addInitializePresetItem("Default");
    addItem(_createShowUserPresetsItem(false, {}));
    addSeparator();
    _createViewManualItem();
    // There is no single module behind the general menu. The empty kind and -1 are passed on
    // unchanged to the support package collector.
    _createSupportSubMenu({}, -1);
    addSeparator();
    addWindowSizeMenu();
    addFrameRateMenu();
    addEnableOpenGLItem();
    // Outside dev mode the three calls after this add nothing.
    addSeparator();
    addDevStandaloneTestSampleItem();
    addDevProcessorProfilingItem();
    addDevTakeScreenshotItem();
}

void QXVGlobalSettingsPopupMenu::addInitializePresetItem(const juce::String& presetName)
{
    // The name is captured by value, because the reference passed in may be gone by the time the
    // item is clicked.
    addItem(_createItem("Initialize preset",
                        [this, presetName]
                        {
                            if (auto* presets = processorInterface != nullptr
                                                    ? processorInterface->getPresetManager()
                                                    : nullptr)
                                presets->getPresetActions().loadDefaultPreset(presetName);
                        }));
}

namespace
{
// Queues an issue with the processor's issue manager. Without a processor or a manager the issue
// is simply released.
void queueIssue(QXVProcessorInterface* processor, std::shared_ptr<QXVIssues::IssueBase> issue)
{
    if (auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr)
        issues->addIssue(std::move(issue), true, true);
}

// Loads the user's own default for one kind of sub-preset into the given module. If the file is
// absent or its load reports failure, the user gets a notice instead; without a preset manager
// nothing happens at all.
void initializeSubPreset(QXVProcessorInterface* processor, const juce::String& kind, int moduleNumber)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    // The default is found by file name alone, in the user folder for this kind.
    const auto file = getUserSubPresetsFolder(kind).getChildFile("DEFAULT.xml");
    // The file is read and checked before the output fades, so a broken one
    // leaves the sound alone; the load releases its own fade.
    if (file.existsAsFile() &&
        actions.loadSubPreset(file, actions.getStandardSubPresetLoadFunction(moduleNumber), kind, true))
        return;
    queueIssue(processor,
               std::make_shared<QXVIssues::Notification>(
                   processor, "Default preset not found", "Missing \"DEFAULT\" preset in the User folder.",
                   "Please save a \"DEFAULT\" preset and try again.", QXVIssues::warningTriangleIcon()));
}
} // namespace

void QXVGlobalSettingsPopupMenu::addInitializeSubPresetItem(const juce::String& subPresetKind,
                                                            int moduleNumber)
{
    addItem(_createItem("Initialize preset", [this, subPresetKind, moduleNumber]
                        { initializeSubPreset(processorInterface, subPresetKind, moduleNumber); }));
}

// The kind is used only when forSubPresets is true, so the general menu can pass an empty one. The
// folder is worked out at the click, not when the menu is built.
juce::PopupMenu::Item
QXVGlobalSettingsPopupMenu::_createShowUserPresetsItem(bool forSubPresets, const juce::String& subPresetKind)
{
    return _createItem("Show user presets",
                       [forSubPresets, subPresetKind]
                       {
                           QXVSiteLinks::revealInFileBrowser(forSubPresets
                                                                 ? getUserSubPresetsFolder(subPresetKind)
                                                                 : getUserPresetsFolder());
                       });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createNewUserPackItem()
{
    // Only announces the request on the message bus; the popup itself is up to whoever receives
    // the message.
    return _createItem("Create user pack", [this] { post(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP); });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createRescanPresetFoldersItem()
{
    return _createItem("Rescan preset folders",
                       [this]
                       {
                           // Queued as a pool job: the rescan reads every preset file.
                           if (auto* presets = processorInterface != nullptr
                                                   ? processorInterface->getPresetManager()
                                                   : nullptr)
                               presets->getPresetFolderActions().rescanUserPresetFoldersInJob(true);
                       });
}

// The installation is handed to the thread pool as a shared job, so the click handler returns
// without waiting for it. Without a pool nothing is started.
juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createInstallFactoryPacksItem()
{
    return _createItem(
        "Install factory packs",
        [this]
        {
            if (auto* pool =
                    processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr)
                pool->addJob(std::make_shared<QXVInstallDefaultContentJob>(processorInterface), {}, {});
        });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createLocateFactoryFolderItem()
{
    return _createItem("Locate factory folder",
                       [this]
                       {
                           // The manager's own chooser: asynchronous, and it hands the
                           // chosen folder to setFactoryFolder, which checks it.
                           if (auto* content = processorInterface != nullptr
                                                   ? processorInterface->getBackendContentManager()
                                                   : nullptr)
                               content->locateFactoryFolder(factoryFolderChooserTitle);
                       });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createEmbedSessionContentItem()
{
    return _createItem(
        "Embed session content",
        [this]
        {
            // A non-null store implies a non-null processor interface, since settings() gets the
            // one from the other. That is why processorInterface is used here without its own
            // test.
            if (auto* store = settings())
                store->setProperty("SHOULD_BUNDLE_SESSION_CONTENT",
                                   !processorInterface->shouldBundleSessionContent());
        },
        [this] { return processorInterface != nullptr && processorInterface->shouldBundleSessionContent(); });
}

// Works like the session item above, with its own key and query. The state is read through the
// processor interface but written to the settings store, so key and query must stay in step.
juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createEmbedPresetContentItem()
{
    return _createItem(
        "Embed preset content",
        [this]
        {
            if (auto* store = settings())
                store->setProperty("SHOULD_BUNDLE_PRESET_CONTENT",
                                   !processorInterface->shouldBundlePresetContent());
        },
        [this] { return processorInterface != nullptr && processorInterface->shouldBundlePresetContent(); });
}

// Decides by the first character alone: "0.9" gives false, "1.0" and "10.2" give true. When the
// answer is false, the manual item is left out of the menu rather than greyed out.
bool QXVGlobalSettingsPopupMenu::offersManual(const juce::String& versionText)
{
    return !versionText.startsWith("0");
}

void QXVGlobalSettingsPopupMenu::_createViewManualItem()
{
    if (!offersManual(getVersionText()))
        return;
    addItem(_createItem("View manual",
                        [this] { QXVSiteLinks::openWebPage(QXVSiteLinks::manualPage(settings())); }));
}

//==============================================================================
void QXVGlobalSettingsPopupMenu::_createSupportSubMenu(const juce::String& subPresetKind, int moduleNumber)
{
    // The submenu is filled completely before addSubMenu, which takes it by value; items added to
    // this local object afterwards would not show. The ids stay unique because all items here draw
    // them from the same lists.
    juce::PopupMenu sub;
    sub.addItem(_createContactSupportItem());
    sub.addItem(_createPackageSupportFilesItem(subPresetKind, moduleNumber));
    sub.addSeparator();
    sub.addItem(_createViewLogsItem());
    sub.addSubMenu("Log settings", _createLogSettingsSubMenu(), true);
    addSubMenu("Support", sub, true);
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createContactSupportItem()
{
    return _createItem("Get help",
                       [this] { QXVSiteLinks::openWebPage(QXVSiteLinks::supportPage(settings())); });
}

juce::PopupMenu::Item
QXVGlobalSettingsPopupMenu::_createPackageSupportFilesItem(const juce::String& subPresetKind,
                                                           int moduleNumber)
{
    // Kind and module number are captured by value and used only when the item is clicked, so no
    // support data is gathered while the menu is built.
    return _createItem("Collect support info", [this, subPresetKind, moduleNumber]
                       { collectSupportPackage(processorInterface, subPresetKind, moduleNumber); });
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createViewLogsItem()
{
    return _createItem("View logs", [] { QXVSiteLinks::revealInFileBrowser(getLogFile()); });
}

juce::PopupMenu QXVGlobalSettingsPopupMenu::_createLogSettingsSubMenu()
{
    juce::PopupMenu sub;
    sub.addItem(_createLogCrashReportsItem());
    sub.addSeparator();
    const auto& labels = QXVSettingRules::logLevelLabels();
    // The position in the label list is itself the threshold that is set and compared: the third
    // label sets 2. The labels must therefore stay in the order of the log levels' numeric values.
    for (int level = 0; level < labels.size(); ++level)
        sub.addItem(_createItem(
            labels[level],
            [this, level]
            {
                // The logger stores LOG_LEVEL under its own lock.
                if (auto* logger = processorInterface != nullptr ? processorInterface->getLogger() : nullptr)
                    logger->setThreshold(level);
            },
            [this, level]
            {
                auto* logger = processorInterface != nullptr ? processorInterface->getLogger() : nullptr;
                return logger != nullptr && static_cast<int>(logger->getThreshold()) == level;
            }));
    return sub;
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createLogCrashReportsItem()
{
    const auto key = globalSettingsKeys().CRASH_LOG;
    return _createItem(
        "Log crash reports",
        [this, key]
        {
            // The new value is worked out once, before either path stores it. With a logger the
            // logger does the storing; the direct write is only for the case without one, so the
            // setting is kept either way.
            const bool now = !readBool(settings(), key, false);
            if (auto* logger = processorInterface != nullptr ? processorInterface->getLogger() : nullptr)
                logger->setCrashReportsEnabled(now); // stores CRASH_LOG too
            else if (auto* store = settings())
                store->setProperty(key, now);
        },
        [this, key] { return readBool(settings(), key, false); });
}

//==============================================================================
void QXVGlobalSettingsPopupMenu::addFrameRateMenu()
{
    juce::PopupMenu sub;
    // The loop keeps the index within the label list, which _createFrameRateItem uses directly as
    // its label source.
    for (int index = 0; index < QXVSettingRules::frameRateLabels().size(); ++index)
        sub.addItem(_createFrameRateItem(index));
    addSubMenu("Frame rate", sub, true);
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createFrameRateItem(int index)
{
    // The setting holds the index of the entry, not the rate. With no usable value stored, index 0
    // applies and the first entry is ticked; with no store at all, none is.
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
            return store != nullptr && QXVSettingRules::intValue(store->getProperty(key, {}), 0) == index;
        });
}

void QXVGlobalSettingsPopupMenu::addWindowSizeMenu()
{
    juce::PopupMenu sub;
    // The bound comes from the same array that _createResizeUiItem indexes without a check of its
    // own.
    for (int index = 0; index < static_cast<int>(QXVSettingRules::editorScaleItems.size()); ++index)
        sub.addItem(_createResizeUiItem(index));
    addSubMenu("Window size", sub, true);
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createResizeUiItem(int index)
{
    // Unlike the frame rate, the scale itself is stored and not its index, so the list can be
    // reordered without changing a stored choice. The tick is left to a rule shared through
    // QXVSettingRules.
    const double scale = QXVSettingRules::editorScaleItems[static_cast<size_t>(index)];
    const auto key = globalSettingsKeys().EDITOR_SCALE_FACTOR;
    return _createItem(
        QXVSettingRules::editorScaleLabel(scale),
        [this, key, scale]
        {
            if (auto* store = settings())
                store->setProperty(key, scale);
            // Sent after the store is updated, so a receiver that reads the scale gets the new
            // one. Choosing the current size again sends it too.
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
    // A choice outside the label list gets an empty label instead of an out-of-range read.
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
            // The written value is held between 0 and the maximum, whatever choice the caller
            // passed.
            const int value = juce::jlimit(0, QXVGraphStateDefaults::maxOversamplingFactor, choice);
            // A missing property counts as the default here, so choosing the default while nothing
            // is stored leaves the tree untouched.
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
    // Shared by the action and the tick test so that both use the same default. Without global
    // properties it returns that default, so the matching entry is still ticked although a click
    // does nothing.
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
            // The property holds the index, while the label shows the block size it maps to.
            // Choosing the stored index again writes nothing, so listeners on the tree are not
            // triggered.
            if (properties != nullptr && storedIndex() != index)
                properties->tree.setProperty(key, index, nullptr);
        },
        [index, storedIndex]
        {
            // Compares sizes and not indices: if the stored index differs from this entry's but
            // maps to the same block size, the entry is still ticked.
            return QXVGlobalProperties::internalBlockSizeForIndex(index) ==
                   QXVGlobalProperties::internalBlockSizeForIndex(storedIndex());
        });
}

void QXVGlobalSettingsPopupMenu::addPlaybackResettingMenu()
{
    const auto& keys = playbackSettingsKeys();
    const std::array<std::pair<const char*, juce::Identifier>, 2> entries{
        {{"Reset on start", keys.NODE_START_RESET}, {"Reset on stop", keys.NODE_STOP_RESET}}};
    // Runs parallel to the entries above: the default at position 0 belongs to "Reset on start",
    // the one at 1 to "Reset on stop". Both arrays must be changed together.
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
                // Toggle and tick test use the same fallback, so the first click on a setting that
                // was never stored inverts the state the menu shows.
                if (auto* store = settings())
                    store->setProperty(key, !store->getBool(key, fallback));
            },
            [this, key, fallback] { return readBool(settings(), key, fallback); }));
    }
    addSubMenu("Playback behavior", sub, true);
}

void QXVGlobalSettingsPopupMenu::addGlobalBPMScalarMenu()
{
    // The session tree is fetched once, while the menu is built, and captured by the closures.
    // Without a session the tree is invalid: the entries still appear, but choosing one changes
    // nothing.
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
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
            // The stored value is not treated as a plain boolean. Both the toggle and the tick go
            // through QXVSettingRules, so new code that reads or writes this key should use the
            // same helpers.
            if (auto* store = settings())
                store->setProperty(key, QXVSettingRules::toggledOpenGLValue(store->getProperty(key, 0)));
            // Follows the write, so a receiver that checks the setting sees the new value.
            post(QXVMessageNames::ENABLE_OPEN_GL_CHANGED);
        },
        [this, key]
        {
            const auto* store = settings();
            return store != nullptr && QXVSettingRules::attachesOpenGL(store->getProperty(key, 0));
        }));
}

//==============================================================================
void QXVGlobalSettingsPopupMenu::addDevProcessorProfilingItem()
{
    addDevFeatureItem(graphStateKeys().PROCESSOR_PROFILING, QXVMessageNames::PROCESSOR_PROFILING_CHANGED);
}

namespace
{
// The test sample's start folder: "audio" of the nearest "brenvik_core" above
// the program, else the documents folder (the home folder when there is none).
juce::File testSampleStartFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    // Climbs until the name matches or the root is reached. The root is its own parent, which is
    // what ends the loop when no folder matches.
    while (folder.getFileName() != "brenvik_core" && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    // An empty File is not a directory, so a missing project folder and a missing "audio" folder
    // both lead to the fallback below.
    const auto audio = folder.getFileName() == "brenvik_core" ? folder.getChildFile("audio") : juce::File();
    if (audio.isDirectory())
        return audio;
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents
                                   : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}
} // namespace

void QXVGlobalSettingsPopupMenu::addDevStandaloneTestSampleItem()
{
    auto* processor = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    auto* store = settings();
    // Both sample items appear only when the program runs standalone and dev mode is on. The
    // wrapper type and the mode are checked while the menu is built.
    if (processor == nullptr || processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone ||
        store == nullptr || !store->isDevFeaturesMode())
        return;
    const auto& keys = globalSettingsKeys();
    // The flag that turns the sample on; the empty message means a toggle is stored but not
    // announced. The item added below only chooses the file.
    addDevFeatureItem(keys.PLAY_STANDALONE_TEST_SAMPLE, {});
    const auto key = keys.STANDALONE_TEST_SAMPLE_PATH_ID;
    addItem(_createItem(
        "Dev | Choose standalone test sample",
        [this, key]
        {
            QXVFileChoosers::Request request{"Test Sample choice", testSampleStartFolder(), "*.wav",
                                             juce::FileBrowserComponent::openMode |
                                                 juce::FileBrowserComponent::canSelectFiles};
            QXVFileChoosers::launchAsync(chooser, request, owner.getComponent(),
                                         [menu = juce::WeakReference<QXVGlobalSettingsPopupMenuBase>(this),
                                          key](const juce::File& chosen)
                                         {
                                             // The owner may outlive this menu.
                                             auto* self =
                                                 dynamic_cast<QXVGlobalSettingsPopupMenu*>(menu.get());
                                             // Two cases end here without a change: the menu is
                                             // gone, so the weak reference and the cast give null,
                                             // or no file was chosen, so the stored path stays.
                                             if (self != nullptr && chosen != juce::File())
                                                 if (auto* s = self->settings())
                                                     s->setProperty(key, chosen.getFullPathName());
                                         });
        },
        [this, key]
        {
            const auto* s = settings();
            const auto path = s != nullptr ? s->getProperty(key, {}).toString() : juce::String();
            // The tick shows that the stored path leads to an existing file, not that the sample
            // is switched on. The absolute-path test comes first because juce::File expects a full
            // path; it also rejects the empty text of an unset key.
            return juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
        }));
}

void QXVGlobalSettingsPopupMenu::addDevTakeScreenshotItem()
{
    const auto* store = settings();
    if (store == nullptr || !store->isDevFeaturesMode())
        return;
    addItem(_createItem("Dev | Take screenshot", [this] { post(QXVMessageNames::TAKE_UI_SCREENSHOT); }));
}

void QXVGlobalSettingsPopupMenu::addDevEnvironmentSubMenu()
{
    const auto* store = settings();
    if (store == nullptr || !store->isDevFeaturesMode())
        return;
    const auto key = globalSettingsKeys().POINT_TO_STAGING;
    juce::PopupMenu sub;
    // Two entries share one boolean: "Staging" stands for true, "Production" for false. An unset
    // key reads as false, so "Production" is ticked by default.
    for (const bool staging : {true, false})
        sub.addItem(_createItem(
            staging ? "Staging" : "Production",
            [this, key, staging]
            {
                auto* s = settings();
                // Choosing the environment already in use writes nothing.
                if (s != nullptr && s->getBool(key, false) != staging)
                    s->setProperty(key, staging);
            },
            [this, key, staging] { return readBool(settings(), key, false) == staging; }));
    addSubMenu("Dev | Environment", sub, true);
}

namespace
{
// Guards the override folder below; both functions that touch it take this lock first.
std::mutex resaveFolderMutex;
// The folder lives in a local static, created on first use. It returns a reference, so the caller
// must hold the mutex for as long as it uses the result.
juce::File& resaveFolderOverride()
{
    static juce::File folder;
    return folder;
}

juce::File resaveParentFolder()
{
    {
        // The folder is copied into the return value while the lock is held. The extra scope
        // releases the lock before the desktop lookup, which does not need it.
        const std::lock_guard<std::mutex> lock(resaveFolderMutex);
        if (resaveFolderOverride() != juce::File())
            return resaveFolderOverride();
    }
    return juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
}

const juce::Identifier metaKey("Meta");

// The tree as the sub-preset files are written: "Meta" (appended when
// missing) names the product and version; the framework's XML text (a
// declaration, lines wrapped at 60, CR LF), UTF-8 without a byte-order mark,
// written to a temporary file renamed over the target.
bool writeResavedSubPreset(juce::ValueTree& tree, const juce::File& target)
{
    auto meta = tree.getChildWithName(metaKey);
    if (!meta.isValid())
    {
        meta = juce::ValueTree(metaKey);
        tree.appendChild(meta, nullptr);
    }
    // Overwrites both values even if "Meta" came with the tree, so the file carries the version
    // that wrote it. Other properties of "Meta" are kept.
    meta.setProperty("PRODUCT_ID", "tessaly", nullptr);
    meta.setProperty("VERSION", versionNumberText, nullptr);
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;
    const auto text = xml->toString(); // holds the bytes that utf8 points into
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which must not go into the file: "abc" counts 4 and
    // 3 bytes are written. Empty text returns false and leaves the target alone.
    return text.isNotEmpty() && replaceFileWithBytes(target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

// Converts the files of one kind by loading each into the module and writing out the tree the
// module then yields. This replaces the module's current settings, and the source files are only
// read. A file that fails is counted and the run goes on.
void resaveAllSubPresets(QXVProcessorInterface* processor, const juce::String& kind, int moduleNumber)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    const auto load = actions.getStandardSubPresetLoadFunction(moduleNumber);
    // The kind becomes part of a folder name, so characters that file names may not contain are
    // removed first.
    const auto output =
        resaveParentFolder().getChildFile(juce::File::createLegalFileName("Resaved SubPresets - " + kind));
    // A folder left from an earlier run counts as success, and files of the same name in it are
    // then replaced.
    if (!output.createDirectory())
    {
        processor->log() << QXVLogLevel::WARN << "Resave all subpresets: cannot create "
                         << output.getFullPathName();
        return;
    }
    int written = 0, failed = 0;
    for (const auto& folderPath : listSubPresetFolders(kind))
    {
        const juce::File folder(folderPath);
        // The user's own folder is left out, whatever the case of its name.
        if (folder.getFileName().equalsIgnoreCase("User"))
            continue;
        // Only the path is formed here. The folder is created once a file has loaded, so a source
        // folder in which nothing loads leaves no empty folder behind.
        const auto targetFolder = output.getChildFile(folder.getFileName());
        for (const auto& path : findPresetFilesIn(folder))
        {
            const juce::File file(path);
            // Without the fade: every file of the kind passes through the module.
            if (!actions.loadSubPreset(file, load, kind, false))
            {
                ++failed;
                continue;
            }
            // Must follow a successful load, since the tree is taken from the module and not from
            // the file. The sub-preset is named after the file, without its extension.
            auto tree = actions.createSubPresetTree(moduleNumber, file.getFileNameWithoutExtension());
            // If the folder cannot be created, the write is not tried and the file counts as
            // failed.
            if (targetFolder.createDirectory() &&
                writeResavedSubPreset(tree, targetFolder.getChildFile(file.getFileName())))
                ++written;
            else
                ++failed;
        }
    }
    // Each file is counted once: of ten files, one that does not load and one that cannot be
    // written give "8 written, 2 skipped".
    processor->log() << QXVLogLevel::INFO << "Resave all subpresets: " << written << " written, " << failed
                     << " skipped, into " << output.getFullPathName();
    QXVSiteLinks::revealInFileBrowser(output);
}
} // namespace

// Returns the folder set before, so a test can restore it by passing it back. An empty File brings
// the desktop back into use.
juce::File QXVGlobalSettingsPopupMenu::setResaveFolderForTesting(const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock(resaveFolderMutex);
    return std::exchange(resaveFolderOverride(), folder);
}

void QXVGlobalSettingsPopupMenu::addDevResaveAllSubPresetsItem(const juce::String& subPresetKind,
                                                               int moduleNumber)
{
    // Checked once, while the menu is built: outside dev mode the item does not exist. The click
    // itself only queues a question, and the resave is carried in it as a callback.
    if (!isDevMode())
        return;
    addItem(_createItem("Dev | Resave all subpresets",
                        [processor = processorInterface, subPresetKind, moduleNumber]
                        {
                            // The confirmation holds only the processor interface: the menu
                            // may be gone when it is answered.
                            queueIssue(processor,
                                       std::make_shared<QXVIssues::CancelConfirm>(
                                           processor, "Resave all subpresets",
                                           "This will resave all non-User subpresets to the desktop.",
                                           "Are you sure you wish to continue?",
                                           [processor, subPresetKind, moduleNumber]
                                           { resaveAllSubPresets(processor, subPresetKind, moduleNumber); },
                                           nullptr, "Resave", "Cancel"));
                        }));
}
