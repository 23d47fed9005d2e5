#pragma once

#include "ui/shell/QXVGlobalSettingsPopupMenuBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The general settings items: presets and content, the manual, support, the
// display, the audio engine and playback settings, and the developer items.
// Builders named add... put their entry into this menu; _create... return an
// item for the caller to place. The display, engine and playback items are
// defined in QXVGlobalSettingsPopupMenuEngine.cpp, the developer items in
// QXVGlobalSettingsPopupMenuDev.cpp.
class QXVGlobalSettingsPopupMenu : public QXVGlobalSettingsPopupMenuBase
{
public:
    using QXVGlobalSettingsPopupMenuBase::QXVGlobalSettingsPopupMenuBase;

    // The entries of a plain top bar's menu, in order (once per menu object).
    void fillGeneral();

    // Presets and content.
    void addInitializePresetItem(const juce::String& presetName);
    // "Initialize preset" of one module: loads "DEFAULT.xml" of the kind's
    // user folder into the module behind an output fade; a missing, unreadable
    // or foreign file gives the notice "Default preset not found" instead.
    void addInitializeSubPresetItem(const juce::String& subPresetKind, int moduleNumber);
    juce::PopupMenu::Item _createShowUserPresetsItem(bool forSubPresets, const juce::String& subPresetKind);
    juce::PopupMenu::Item _createNewUserPackItem();
    juce::PopupMenu::Item _createRescanPresetFoldersItem();
    juce::PopupMenu::Item _createInstallFactoryPacksItem();
    juce::PopupMenu::Item _createLocateFactoryFolderItem();
    juce::PopupMenu::Item _createEmbedSessionContentItem();
    juce::PopupMenu::Item _createEmbedPresetContentItem();

    // The manual (only when the version text does not begin with "0").
    void _createViewManualItem();
    static bool offersManual(const juce::String& versionText);

    // "Support": help page, support info, logs and log settings.
    void _createSupportSubMenu(const juce::String& subPresetKind, int moduleNumber);
    juce::PopupMenu::Item _createContactSupportItem();
    juce::PopupMenu::Item _createPackageSupportFilesItem(const juce::String& subPresetKind, int moduleNumber);
    juce::PopupMenu::Item _createViewLogsItem();
    juce::PopupMenu _createLogSettingsSubMenu();
    juce::PopupMenu::Item _createLogCrashReportsItem();

    // Display, engine and playback.
    void addFrameRateMenu();
    juce::PopupMenu::Item _createFrameRateItem(int index);
    void addWindowSizeMenu();
    juce::PopupMenu::Item _createResizeUiItem(int index);
    juce::PopupMenu::Item _createOversamplingItem(int choice);
    juce::PopupMenu::Item _createBlockSizeItem(int index);
    void addPlaybackResettingMenu();
    void addGlobalBPMScalarMenu();
    void addEnableOpenGLItem();

    // Developer items (developer mode only).
    void addDevProcessorProfilingItem();
    void addDevStandaloneTestSampleItem();
    void addDevTakeScreenshotItem();
    void addDevEnvironmentSubMenu();
    // After a confirmation, loads every sub-preset of the kind outside the
    // "User" folder into the module and writes it again, as the module now
    // saves it, into "Resaved SubPresets - <kind>" on the desktop.
    void addDevResaveAllSubPresetsItem(const juce::String& subPresetKind, int moduleNumber);

    // Where the resaved sub-presets go: the desktop, or the folder set here
    // (tests; an empty file restores the desktop). Returns the previous one.
    static juce::File setResaveFolderForTesting(const juce::File& folder);

    // The title of the factory folder chooser.
    static const char* const factoryFolderChooserTitle;
};
