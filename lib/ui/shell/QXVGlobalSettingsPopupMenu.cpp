/*
 * Builds the general entries of the settings menu and holds what each one does when chosen.
 * Building only makes items: _createItem of the base class files a click action and an optional
 * tick test under the next id, and the action waits there until runItem calls it. Preset, job and
 * content managers are fetched through processorInterface at that moment and tested for null
 * first. The tick tests read the processor, logger or settings afresh, so a change made elsewhere
 * shows at the next tick refresh.
 */
#include "QXVGlobalSettingsPopupMenu.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVSiteLinks.h"
#include "managers/support/QXVSupportPackage.h"
#include "services/QXVProcessorInterface.h"

const char* const QXVGlobalSettingsPopupMenu::factoryFolderChooserTitle =
    "Choose New Factory Folder Location";

// Nothing is cleared first, so a second call on the same object would append every entry again
// under new ids. Ids follow the calls below: "Initialize preset" gets 1 and "Show user presets" 2
// on a fresh menu. The next id goes to the manual when it is offered, otherwise to "Get help", so
// no id may be treated as a fixed number.
void QXVGlobalSettingsPopupMenu::fillGeneral()
{
    addInitializePresetItem("Default");
    addItem(_createShowUserPresetsItem(false, {}));
    addSeparator();
    _createViewManualItem();
    _createSupportSubMenu({}, -1);
    addSeparator();
    addWindowSizeMenu();
    addFrameRateMenu();
    addEnableOpenGLItem();
    addSeparator();
    addDevStandaloneTestSampleItem();
    addDevProcessorProfilingItem();
    addDevTakeScreenshotItem();
}

// The name is captured by value because the action runs long after this call has returned.
void QXVGlobalSettingsPopupMenu::addInitializePresetItem(const juce::String& presetName)
{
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
// A free function that takes the processor as an argument, so the menu item needs to pass on only
// its captured values. Without a processor or preset manager it ends silently, with no notice.
void initializeSubPreset(QXVProcessorInterface* processor, const juce::String& kind, int moduleNumber)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    const auto file = getUserSubPresetsFolder(kind).getChildFile("DEFAULT.xml");
    // The file is read and checked before the output fades, so a broken one
    // leaves the sound alone; the load releases its own fade.
    if (file.existsAsFile() &&
        actions.loadSubPreset(file, actions.getStandardSubPresetLoadFunction(moduleNumber), kind, true))
        return;
    QXVGlobalSettingsPopupMenuBase::queueIssue(
        processor,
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

// The folder is worked out at the click, not while the menu is built. The lambda does not capture
// the menu, as neither folder lookup needs the processor. The kind is ignored when forSubPresets
// is false.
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

// The action only posts a message; opening the popup is left to whoever listens for it. Without a
// message manager the click has no effect.
juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createNewUserPackItem()
{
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

// The job is created only once a pool is found, and it is handed over as a shared pointer, so it
// does not depend on the life of this menu.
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

// The click writes the opposite of what the processor reports now: if it reports true, false is
// stored. The tick test asks the same getter, which keeps the tick and the toggle in step.
juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createEmbedSessionContentItem()
{
    return _createItem(
        "Embed session content",
        [this]
        {
            // settings() returns null when there is no processor, so a non-null store also proves
            // that processorInterface may be used below.
            if (auto* store = settings())
                store->setProperty("SHOULD_BUNDLE_SESSION_CONTENT",
                                   !processorInterface->shouldBundleSessionContent());
        },
        [this] { return processorInterface != nullptr && processorInterface->shouldBundleSessionContent(); });
}

// Same pattern as the session item, with its own key and getter, so the two choices are
// independent.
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

// Looks at the first character only: "0.9.2" gives false, while "1.0.0" and "10.2" give true.
bool QXVGlobalSettingsPopupMenu::offersManual(const juce::String& versionText)
{
    return !versionText.startsWith("0");
}

void QXVGlobalSettingsPopupMenu::_createViewManualItem()
{
    // Decided while the menu is built, so the entry is left out altogether rather than shown
    // disabled, and the items made after it move up by one id.
    if (!offersManual(getVersionText()))
        return;
    addItem(_createItem("View manual",
                        [this] { QXVSiteLinks::openWebPage(QXVSiteLinks::manualPage(settings())); }));
}

//==============================================================================
void QXVGlobalSettingsPopupMenu::_createSupportSubMenu(const juce::String& subPresetKind, int moduleNumber)
{
    // The items placed here are still made by this menu's _createItem, so they draw from the same
    // id sequence and runItem finds them although they sit one level down.
    juce::PopupMenu sub;
    sub.addItem(_createContactSupportItem());
    sub.addItem(_createPackageSupportFilesItem(subPresetKind, moduleNumber));
    sub.addSeparator();
    sub.addItem(_createViewLogsItem());
    sub.addSubMenu("Log settings", _createLogSettingsSubMenu(), true);
    // addSubMenu takes the menu by value, so the sub-menu has to be complete before this call; an
    // item added to the local variable afterwards would not appear.
    addSubMenu("Support", sub, true);
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createContactSupportItem()
{
    return _createItem("Get help",
                       [this] { QXVSiteLinks::openWebPage(QXVSiteLinks::supportPage(settings())); });
}

// Kind and module number are copied into the action and handed on unchanged when it runs.
juce::PopupMenu::Item
QXVGlobalSettingsPopupMenu::_createPackageSupportFilesItem(const juce::String& subPresetKind,
                                                           int moduleNumber)
{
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
    // The position of a label is also the threshold it sets, so the order of the labels must match
    // the numeric values of the logger's levels. The third label, for example, has level 2:
    // choosing it calls setThreshold(2), and it is ticked while getThreshold() converts to 2. As
    // the logger has one threshold, at most one level is ticked.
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
                // Without a logger no level is ticked.
                auto* logger = processorInterface != nullptr ? processorInterface->getLogger() : nullptr;
                return logger != nullptr && static_cast<int>(logger->getThreshold()) == level;
            }));
    return sub;
}

juce::PopupMenu::Item QXVGlobalSettingsPopupMenu::_createLogCrashReportsItem()
{
    // Copied into both lambdas, so the toggle and the tick test read the same setting.
    const auto key = globalSettingsKeys().CRASH_LOG;
    return _createItem(
        "Log crash reports",
        [this, key]
        {
            // The fallback must equal the one in the tick test below. With the setting absent both
            // read false: the item shows no tick and the first click turns reporting on.
            const bool now = !readSetting(key, false);
            // The logger goes first because it also applies the choice; the store is written
            // directly only when there is no logger, so the value is not written twice.
            if (auto* logger = processorInterface != nullptr ? processorInterface->getLogger() : nullptr)
                logger->setCrashReportsEnabled(now); // stores CRASH_LOG too
            else if (auto* store = settings())
                store->setProperty(key, now);
        },
        [this, key] { return readSetting(key, false); });
}
