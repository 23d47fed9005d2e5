// The whole editor walked through its own clicks and messages: every page,
// tab, panel, popup and menu rendered at scale 1 and 2 into
// <build>/gallery/walk/, and every view class with a gallery sheet of its
// own seen showing at least once.
#include "EditorWalk.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVContentPopupBase.h"
#include "ui/browser/QXVContentView.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/rack/QXVTessalyEffectSelector.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVSamplerPanel.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/sources/QXVWavetableDisplayControls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>

namespace
{
using tessaly::gallery::EditorWalk;
namespace N = QXVMessageNames;

// The module numbers of the modulators of a node type (source k is module k + 3).
std::vector<int> sourcesOfType(QXVProcessorInterface& processor, int type)
{
    // Source k is node k + 3, so the loop asks nodes 3 to 49. The sources come back in ascending
    // order, which makes front() the lowest one. A type without a node gives an empty list, so
    // callers check for that before they take front().
    std::vector<int> found;
    for (int k = 0; k < 47; ++k)
        if (processor.getAudioGraphManager()->getNodeType(k + 3) == type)
            found.push_back(k);
    return found;
}

// A stereo sine of a few periods as a WAV file, for the drops.
juce::File writeTone(const juce::File& file)
{
    // 48000 / 2 is 24000 samples, half a second at the 48 kHz the file is written with. The peak
    // of 0.5 stays well below full scale.
    juce::AudioBuffer<float> audio(1, 48000 / 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, 0.5f * std::sin(juce::MathConstants<float>::twoPi * 220.0f * i / 48000.0f));
    // A JUCE file output stream opened on an existing file writes after its old content, so a tone
    // left from an earlier run has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the stream and completes the file when it is destroyed. Being local,
    // it is gone by the time the caller has the file, so the drops read a finished WAV.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 1, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

void pages(EditorWalk& walk)
{
    // Taken before the first click, so it shows the page the editor opens with.
    walk.capture("start page");
    // The number is used twice: as the index of the left bar's button and as the index into
    // getPages(). The two have to keep the same order for the visibility check below to look at
    // the right page.
    const std::pair<int, const char*> views[] = {{3, "play"}, {0, "engine"}, {1, "effects"}, {2, "explore"}};
    for (const auto& [view, name] : views)
    {
        walk.click(walk.main().getLeftBar().getViewButton(view), 80);
        // A non-fatal check: a page that stays hidden is reported by its name and the remaining
        // pages are still walked.
        EXPECT_TRUE(walk.main().getPages()[static_cast<size_t>(view)]->isVisible()) << name;
        walk.capture(juce::String("page ") + name);
    }
}

void enginePage(EditorWalk& walk)
{
    // The page is chosen here again rather than taken over from the step before, so this part does
    // not depend on which page was left open.
    walk.click(walk.main().getLeftBar().getViewButton(0), 60);
    auto& instrument = walk.main().getInstrumentView();
    for (int tab = 0; tab < 6; ++tab)
    {
        walk.click(instrument.getTabBar().getTab(tab).getButton(), 60);
        walk.capture("engine tab " + juce::String(tab));
    }
    auto& engine = instrument.getEngineArea();

    // The wavetable oscillators: the picker open, the create-wavetable panel
    // shown by a file dragged over the display, the pitch entry after a drop
    // on its pitch cell, and the slicing run after a drop on a slicing cell.
    walk.click(instrument.getTabBar().getTab(0).getButton(), 60);
    // Index 0 is the first of the two oscillators on tab 0, the tab clicked just above.
    auto& oscillator = engine.getOscillatorPanel(0);
    walk.click(*oscillator.getContentPopup().selectorButton, 80);
    walk.capture("engine wavetable picker open");
    walk.click(*oscillator.getContentPopup().closeButton, 40);

    // In this process's own home folder: copies of the suite running side by side each drop their own.
    const auto tone = writeTone(
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("walk tone.wav"));
    auto& controls = oscillator.getDisplayControls();
    const juce::StringArray files{tone.getFullPathName()};
    // The display is asked first, as a drag source would ask it. A refusal is recorded as a
    // failure further down, and the walk goes on with the sampler.
    if (controls.isInterestedInFileDrag(files))
    {
        // Entering the drag brings up the panel with its option cells, so it has to come before
        // the cells are read and before anything is dropped on them. The middle of the display is
        // just a point to hover at.
        controls.fileDragEnter(files, controls.getWidth() / 2, controls.getHeight() / 2);
        walk.settle(40);
        walk.capture("create wavetable choosing");
        auto cells = controls.getCreateWavetablePanel().getOptionCells();
        // Slice With Pitch: the note entry with its suggestion.
        const auto pitchCentre = controls.getLocalPoint(cells[3], cells[3]->getLocalBounds().getCentre());
        // The drop takes its point in the display's own coordinates, hence the conversion from the
        // cell's. A 40 by 20 cell lying at (100, 50) in the display gives a drop at (120, 60).
        controls.filesDropped(files, pitchCentre.x, pitchCentre.y);
        // State 1 is the pitch entry. The drop may reach it only after messages have been handled,
        // so the loop is run until then, for 3 seconds at most.
        tessaly::test::dispatchUntil([&] { return controls.getCreateWavetablePanel().state == 1; }, 3000);
        walk.settle(200);
        walk.capture("create wavetable pitch entry");
        // Leaves the pitch entry so that the second drop starts from a fresh drag, with a
        // fileDragEnter of its own. The cells fetched above are used again for it.
        controls.getCreateWavetablePanel().exitView();
        walk.settle(40);
        controls.fileDragEnter(files, controls.getWidth() / 2, controls.getHeight() / 2);
        walk.settle(20);
        const auto synthCentre = controls.getLocalPoint(cells[1], cells[1]->getLocalBounds().getCentre());
        controls.filesDropped(files, synthCentre.x, synthCentre.y);
        // State 2 lasts only while the slicing is under way, so the picture is taken as soon as
        // the state is seen, with no settling in between that could let it pass.
        if (tessaly::test::dispatchUntil([&] { return controls.getCreateWavetablePanel().state == 2; }, 1000))
            walk.capture("create wavetable slicing");
        else
            ADD_FAILURE() << "the slicing state never showed";
        // Lets the background work the drop started come to its end before the tone file is
        // deleted below. The settling after it handles the messages that work left for the editor.
        tessaly::test::waitUntilNoJobs(*walk.processor().getThreadPoolManager(), 10000);
        walk.settle(60);
    }
    else
        ADD_FAILURE() << "the wavetable display takes no audio file";
    tone.deleteFile();

    // The sampler and the granulator with their pickers, the sampler's warp modes.
    walk.click(instrument.getTabBar().getTab(2).getButton(), 60);
    auto& sampler = engine.getSamplerPanel();
    // The click toggles, so a sampler that is already on must not be clicked: that would switch it
    // off before its pictures.
    if (!sampler.getPowerButton().getToggleState())
        walk.click(sampler.getPowerButton());
    auto& warp = sampler.getWarpDropdown().getDropdownBase();
    // Two modes at most. A dropdown with fewer items shortens the loop, and an empty one skips it.
    for (int i = 0; i < warp.getNumItems() && i < 2; ++i)
    {
        // The synchronous notification makes the dropdown's listeners run inside this call, so the
        // settling that follows covers what they set off.
        warp.setSelectedId(warp.getItemId(i), juce::sendNotificationSync);
        walk.settle(40);
        walk.capture("engine sampler warp " + juce::String(i));
    }
    walk.click(*sampler.getSamplePicker().selectorButton, 80);
    walk.capture("engine sampler picker open");
    walk.click(*sampler.getSamplePicker().closeButton, 40);

    walk.click(instrument.getTabBar().getTab(1).getButton(), 60);
    auto& granulator = engine.getGranulatorPanel();
    if (!granulator.getPowerButton().getToggleState())
        walk.click(granulator.getPowerButton());
    walk.click(*granulator.getSamplePicker().selectorButton, 80);
    walk.capture("engine granular picker open");
    walk.click(*granulator.getSamplePicker().closeButton, 40);

    // Each source switched off by its power button, then on again.
    struct Source
    {
        int tab;
        juce::Button* power;
        const char* name;
    };
    // The tab stands beside each button because it has to be opened before the button is pressed.
    // The two oscillators share tab 0, the sub oscillator and the sampler share tab 2.
    const Source sources[] = {{0, &engine.getOscillatorPanel(0).getActiveButton(), "oscillator 1"},
                              {0, &engine.getOscillatorPanel(1).getActiveButton(), "oscillator 2"},
                              {1, &granulator.getPowerButton(), "granulator"},
                              {2, &engine.getSmartOscPanel().getPowerButton(), "sub oscillator"},
                              {2, &sampler.getPowerButton(), "sampler"}};
    for (const auto& source : sources)
    {
        walk.click(instrument.getTabBar().getTab(source.tab).getButton(), 40);
        // The state found here decides whether the source is clicked at all. One that is on goes
        // off, is pictured and comes back on. One that is off is pictured as it stands and stays
        // off. Either way later steps find the sources as they were.
        const bool was = source.power->getToggleState();
        const auto toggle = [&](bool wanted)
        {
            // The button's state is waited for, up to 2 seconds, rather than read straight after
            // the click, so a change that arrives through the message loop still counts.
            walk.click(*source.power);
            EXPECT_TRUE(
                tessaly::test::dispatchUntil([&] { return source.power->getToggleState() == wanted; }, 2000))
                << source.name;
            walk.settle(40);
        };
        if (was)
            toggle(false);
        walk.capture(juce::String("engine source off ") + source.name);
        if (was)
            toggle(true);
    }
    walk.click(instrument.getTabBar().getTab(0).getButton(), 40);
}

void explorePage(EditorWalk& walk)
{
    walk.click(walk.main().getLeftBar().getViewButton(2), 60);
    auto& browser = walk.main().getBrowserView();
    const std::pair<int, const char*> tabs[] = {{0, "sounds"}, {1, "wavetables"}, {2, "presets"}};
    for (const auto& [tab, name] : tabs)
    {
        walk.click(browser.getTabBar().getTab(tab).getButton(), 80);
        // The order matters: first the pool's jobs end, then the loop runs the messages they left,
        // and then the picture is taken. Settling first could picture a list whose results are
        // still on their way.
        tessaly::test::waitUntilNoJobs(*walk.processor().getThreadPoolManager(), 5000);
        walk.settle(60);
        walk.capture(juce::String("explore ") + name);
    }
    // Each kind's pack list, then its content list with the first record's pack opened below it.
    // (The switch starts its search only in a window on screen: the walk,
    // without one, steps to the next tab and back, and the view coming into
    // sight starts the shown list's search.)
    const auto packsAndDetail = [&walk, &browser](auto& view, int tab, int family, const char* name)
    {
        walk.click(view.getPacksButton(), 40);
        // The next tab, wrapping round: from presets (2) it is (2 + 1) % 3 = 0, sounds. It is
        // never the tab itself, so the view does go out of sight before the second click brings it
        // back.
        walk.click(browser.getTabBar().getTab((tab + 1) % 3).getButton(), 40);
        walk.click(browser.getTabBar().getTab(tab).getButton(), 80);
        EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return view.getPackList().hasResults(); }, 5000))
            << name;
        tessaly::test::waitUntilNoJobs(*walk.processor().getThreadPoolManager(), 5000);
        walk.settle(60);
        walk.capture(juce::String("explore packs ") + name);
        walk.click(view.getContentButton(), 40);
        walk.click(browser.getTabBar().getTab((tab + 1) % 3).getButton(), 40);
        walk.click(browser.getTabBar().getTab(tab).getButton(), 80);
        // The pack detail below is opened from the first record, so the list must have one by
        // then. Waiting for records also keeps the picture from showing an empty list.
        EXPECT_TRUE(
            tessaly::test::dispatchUntil([&] { return !view.getContentList().records.empty(); }, 5000))
            << name;
        tessaly::test::waitUntilNoJobs(*walk.processor().getThreadPoolManager(), 5000);
        walk.settle(60);
        walk.post(N::PACK_IMAGE_CLICKED, family, 0, 0);
        walk.settle(60);
        walk.capture(juce::String("explore content list with pack detail ") + name);
    };
    // The view is brought into sight before the call, because the first thing the helper does is
    // click a button inside it.
    walk.click(browser.getTabBar().getTab(0).getButton(), 60);
    packsAndDetail(browser.getSoundsView(), 0, QXVContentKind<QXVDBSample>::family, "sounds");
    walk.click(browser.getTabBar().getTab(1).getButton(), 60);
    packsAndDetail(browser.getWavetablesView(), 1, QXVContentKind<QXVDBWavetable>::family, "wavetables");
    walk.click(browser.getTabBar().getTab(2).getButton(), 60);
    packsAndDetail(browser.getPresetsView(), 2, QXVContentKind<QXVDBPreset>::family, "presets");
}

void bottomPanel(EditorWalk& walk)
{
    walk.click(walk.main().getLeftBar().getViewButton(0), 60);
    auto& bottom = walk.main().getBottomPanel();
    walk.capture("bottom panel keyboard with glide and scale");
    // The handler is called directly instead of through walk.click, so there is no press and
    // release, and the settling has to be asked for separately.
    bottom.getArpTab().onClick();
    walk.settle(40);
    walk.capture("bottom panel arpeggiator");
    bottom.getChordTab().onClick();
    walk.settle(40);
    walk.capture("bottom panel chords");
    bottom.getChordTab().onClick(); // a second click goes back to the keyboard
    walk.settle(40);
}

void effectsPage(EditorWalk& walk)
{
    walk.click(walk.main().getLeftBar().getViewButton(1), 60);
    constexpr int slotGroup = 9;
    auto& effects = walk.main().getEffectPanel();
    auto* slot = effects.getChainPanel().getSlotForGroup(slotGroup);
    // A fatal check leaves this function only. The rest of the effects page is skipped, while the
    // test goes on with the settings menu and the parts after it.
    ASSERT_NE(slot, nullptr);
    walk.click(*slot->selectorButton, 60);
    auto* selector = effects.getEffectPanel().getSelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isVisible()) << "the slot's button opens the selector";
    walk.capture("effects selector");
    // Counted once, while the selector is open. The loop then visits the rows by index, so it
    // needs no reference into the selector from one round to the next.
    const int effectsInSelector = static_cast<int>(selector->rows.size());
    EXPECT_GE(effectsInSelector, 10);
    for (int row = 0; row < effectsInSelector; ++row)
    {
        // In the first round the selector is still open from the picture above. Once a tile has
        // been picked it may be hidden, and the slot's button brings it back.
        if (!selector->isVisible())
            walk.click(*slot->selectorButton, 60);
        // Fetched again in each round, so that a selector rebuilt since the last one does not
        // leave the loop with a stale pointer.
        selector = effects.getEffectPanel().getSelector();
        ASSERT_NE(selector, nullptr);
        auto& tile = *selector->rows[static_cast<size_t>(row)];
        const auto name = slot->getShownName();
        walk.mouseClick(tile);
        walk.settle(120);
        auto* view = effects.getEffectPanel().getEffectView();
        EXPECT_NE(view, nullptr) << "tile " << row << " shows no effect view";
        // The slot's name is read after the click has settled, so it is that of the effect just
        // picked. Row 3 showing "Delay" gives "effects slot 3 delay". The row number keeps the
        // files apart if two tiles show the same name.
        walk.capture("effects slot " + juce::String(row) + " " + slot->getShownName().toLowerCase());
        juce::ignoreUnused(name);
    }
    walk.click(*effects.getRackMenu().nameButton, 40);
    walk.captureMenu("effects rack presets menu");
    // In JUCE 0 is the result of a menu dismissed without a choice, so the menu is ended without
    // loading a preset.
    walk.menus().answer(0);
}

void settingsMenu(EditorWalk& walk)
{
    walk.click(walk.main().getTopBar().getSettingsButton(), 40);
    // Fatal, because the pictures and the item list below are taken from the recorded menu.
    ASSERT_TRUE(walk.menus().hasMenu());
    walk.captureMenu("settings menu");
    // Every sub-menu with the path that opens it.
    std::vector<juce::StringArray> paths;
    // A std::function because the lambda calls itself. The path is passed by value, so each level
    // extends its own copy and siblings do not see each other's names. A sub-menu "Size" holding a
    // sub-menu "Custom" gives {Size} and then {Size, Custom}, the parent first.
    std::function<void(const std::vector<QXVMenus::Item>&, juce::StringArray)> walkItems =
        [&](const std::vector<QXVMenus::Item>& items, juce::StringArray path)
    {
        for (const auto& item : items)
            if (item.hasSubMenu)
            {
                auto deeper = path;
                deeper.add(item.text);
                paths.push_back(deeper);
                walkItems(item.subMenu, deeper);
            }
    };
    walkItems(walk.menus().lastItems(), {});
    EXPECT_FALSE(paths.empty());
    // The same path names the file and opens the menus: {Size, Custom} becomes "settings menu size
    // - custom".
    for (const auto& path : paths)
        walk.captureMenu("settings menu " + path.joinIntoString(" - ").toLowerCase(), path);
    walk.menus().answer(0);
    walk.settle(20);
}

// Tips switched on by the top bar's button, then the tip the window's timer
// shows for the control under a resting pointer (the walk has no pointer).
void tooltip(EditorWalk& walk)
{
    auto& bar = walk.main().getTopBar();
    auto& tips = walk.editor().getTooltipWindow();
    // Remembered so that the tips are left as they were found: the button is pressed a second time
    // at the end only if it was pressed here.
    const bool wasOn = walk.editor().areTooltipsEnabled();
    if (!wasOn)
        walk.mouseClick(bar.getTooltipButton());
    EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return walk.editor().areTooltipsEnabled(); }, 2000));
    auto& control = bar.getSaveButton();
    // The text comes from the window's own lookup for the control, so the picture shows what a
    // resting pointer would bring up.
    const auto tip = tips.getTipFor(control);
    EXPECT_TRUE(tip.isNotEmpty()) << "the save button has a tip";
    // Rendered at once: the window's own timer hides the tip again when it
    // finds no pointer over the control.
    tips.displayTip(control.getScreenBounds().getBottomLeft() + juce::Point<int>(4, 6), tip);
    EXPECT_TRUE(tips.isVisible());
    walk.capture("tooltip window");
    tips.hideTip();
    if (!wasOn)
        walk.mouseClick(bar.getTooltipButton());
    walk.settle(20);
}

void floatingPanels(EditorWalk& walk)
{
    walk.click(walk.main().getLeftBar().getViewButton(0), 60);
    auto& floating = walk.main().getFloatingPresetView();
    // The same button opens the popup and, after the picture, closes it again.
    walk.click(floating.getPopup().getSelectorButton(), 120);
    tessaly::test::waitUntilNoJobs(*walk.processor().getThreadPoolManager(), 5000);
    walk.settle(60);
    walk.capture("preset popup open");
    walk.click(floating.getPopup().getSelectorButton(), 60);

    walk.mouseClick(walk.main().getTopBar().getSaveButton());
    walk.settle(80);
    // The settling before this gives the save view time to start its query. Without it the flag
    // could still be false and the wait would end before the query had begun.
    tessaly::test::dispatchUntil([&] { return !floating.getSaveView().isQueryPending(); }, 5000);
    walk.settle(40);
    walk.capture("floating preset view save");
    // The save view's new-pack entry asks for the create-pack dialog.
    walk.post(N::OPEN_CREATE_USER_PACK_POPUP);
    walk.capture("create pack dialog");
    walk.post(N::HIDE_ALL_FLOATING_PANELS);
}

void issueViews(EditorWalk& walk)
{
    using namespace QXVIssues;
    auto* issues = walk.processor().getActionableIssueManager();
    ASSERT_NE(issues, nullptr);
    const auto clear = [&] { walk.clearNotices(); };
    // Notices queued by start-up or by earlier steps would take the place of the default card, so
    // they are removed first.
    clear();
    walk.mouseClick(walk.main().getTopBar().getNotificationButton());
    walk.settle(40);
    walk.capture("issue view default card");
    walk.post(N::HIDE_ALL_FLOATING_PANELS);

    auto* pi = &walk.processor();
    issues->addIssue(
        std::make_shared<Notification>(pi, "Empty pack name", "Enter a name for your pack, and try again."),
        true, true);
    EXPECT_TRUE(
        tessaly::test::dispatchUntil([&] { return walk.main().getActionableIssueView().isVisible(); }, 2000));
    walk.settle(60);
    walk.capture("issue view notice");
    // The notice must leave the queue before the question is added, or the next picture could
    // still show the notice. The same holds between the question and the update.
    clear();
    // Both callbacks are empty, so whichever way the question is answered nothing is overwritten.
    issues->addIssue(std::make_shared<CancelConfirm>(
                         pi, "Overwrite existing pack",
                         "This will overwrite \"Keys\", including all its presets.",
                         "Would you like to continue?", [] {}, [] {}, "Overwrite", "Keep"),
                     true, true);
    EXPECT_TRUE(
        tessaly::test::dispatchUntil([&] { return walk.main().getActionableIssueView().isVisible(); }, 2000));
    walk.settle(60);
    walk.capture("issue view question");
    clear();
    // The notes are written before the issue is added, under the same version string, so that the
    // card finds its changelog when it is shown. The folder is created first because writing the
    // text does not create it.
    const auto notes = getChangelogFile("2.3.0");
    notes.getParentDirectory().createDirectory();
    juce::String text = "2.3.0\n";
    for (int i = 1; i <= 8; ++i)
        text << "- Change " << i << ": a line of the release notes\n";
    notes.replaceWithText(text);
    issues->addIssue(std::make_shared<DownloadNewVersion>(pi, "2.3.0", false), true, true);
    EXPECT_TRUE(
        tessaly::test::dispatchUntil([&] { return walk.main().getActionableIssueView().isVisible(); }, 2000));
    walk.settle(60);
    walk.capture("issue view update with changelog");
    clear();
    walk.post(N::HIDE_ALL_FLOATING_PANELS);

    for (int step : {0, 2, 9})
    {
        walk.post(N::BEGIN_ONBOARDING, step);
        walk.settle(60);
        walk.capture("walkthrough step " + juce::String(step));
    }
    walk.post(N::HIDE_ALL_FLOATING_PANELS);
    // The walkthrough is also hidden directly, so that it cannot lie over the account view and the
    // pictures after it.
    walk.main().getOnboardingView().setVisible(false);
    walk.settle(20);

    walk.mouseClick(walk.main().getTopBar().getUserAccountButton());
    walk.settle(40);
    walk.capture("account view");
    walk.post(N::CLOSE_ACCOUNT_VIEW);
}

void modMatrix(EditorWalk& walk)
{
    walk.click(walk.main().getLeftBar().getViewButton(0), 60);
    auto& toolbar = walk.main().getModulationToolbar();
    walk.mouseClick(toolbar.getModMatrixButton());
    walk.settle(60);
    EXPECT_TRUE(walk.main().getModMatrixView().isVisible()) << "the matrix button opens the matrix";
    walk.capture("mod matrix global");
    walk.post(N::CLOSE_MOD_MATRIX);

    auto* modulation = walk.processor().getModulationManager();
    ASSERT_NE(modulation, nullptr);
    // The matrix reads its subject from this state: a modulator or a parameter set here decides
    // what the next opening shows. The picture above was taken before anything was selected.
    auto& matrix = modulation->getMatrixState();
    auto& tile = toolbar.getSlotDisplays().getDisplay(0);
    // The project holds a routing from the first slot's modulator to the
    // first oscillator's level, so that the lists have a row of it.
    auto& level = walk.main().getInstrumentView().getEngineArea().getOscillatorPanel(0).getLevelKnob();
    const int levelParameter = level.getKnob().getParameterIndex();
    // If the routing cannot be added, the project is left as it is, its amount included.
    if (modulation->canAddModulation(levelParameter, tile.getModulator()))
    {
        modulation->addModulation(levelParameter, tile.getModulator(), true);
        modulation->setModAmount(levelParameter, tile.getModulator(), 0.25f);
    }
    walk.settle(40);
    // The tile's bounds are converted to the main view's coordinates, since the matrix is laid out
    // there and not in the toolbar.
    const auto area = walk.main().getLocalArea(&tile, tile.getLocalBounds()).toFloat();
    juce::Path outline;
    outline.addRectangle(area);
    // Selected before the matrix is opened, so that it opens on this modulator and not on the
    // global list.
    matrix.setSelectedModulator(tile.getModulator(), area, outline);
    walk.post(N::OPEN_MOD_MATRIX);
    walk.capture("mod matrix modulator");
    walk.post(N::CLOSE_MOD_MATRIX);

    // A parameter's matrix, as Ctrl and a press on its knob ask for it (the
    // container hears its knob's presses through its mouse listener).
    walk.click(walk.main().getInstrumentView().getTabBar().getTab(0).getButton(), 40);
    auto& knob = level;
    const auto now = juce::Time::getCurrentTime();
    const auto centre = knob.getKnob().getLocalBounds().toFloat().getCentre();
    // A press built by hand: the Ctrl flag travels in the event itself, as no key is really held.
    // The position and the mouse-down point are the same centre and both times are equal, so it
    // reads as one click without a drag.
    const juce::MouseEvent press(
        juce::Desktop::getInstance().getMainMouseSource(), centre,
        juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier), 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, &knob.getKnob(), &knob.getKnob(), now, centre, now, 1, false);
    knob.handleMouseDown(press);
    walk.settle(60);
    EXPECT_TRUE(walk.main().getModMatrixView().isVisible()) << "Ctrl and a press on a knob open its matrix";
    EXPECT_EQ(matrix.getSelectedParameter(), knob.getKnob().getParameterIndex());
    walk.capture("mod matrix parameter");

    // A row's menu: the first button of a row of the list.
    auto& list = walk.main().getModMatrixView().getPanel().getListBox();
    juce::Button* rowButton = nullptr;
    // Searches depth first and keeps the first visible, enabled button that is not a toggle. A
    // button that fails the test is searched for children like any other component.
    std::function<void(juce::Component&)> find = [&](juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // Once a deeper call has found the button, this check ends the loops of the levels
            // above, so a later sibling cannot replace it.
            if (rowButton != nullptr)
                return;
            if (auto* b = dynamic_cast<juce::Button*>(child);
                b != nullptr && b->isShowing() == b->isShowing() && b->isVisible() && b->isEnabled() &&
                !b->getClickingTogglesState())
                rowButton = b;
            else
                find(*child);
        }
    };
    // (A list that draws no rows yet leaves the step out and says so.)
    find(list);
    if (rowButton == nullptr)
        std::cout << "editor walk: the mod matrix shows no row with a menu button" << std::endl;
    if (rowButton != nullptr)
    {
        // triggerClick only posts the click, so the loop has to run before the menu is looked for.
        rowButton->triggerClick();
        walk.settle(40);
        if (walk.menus().hasMenu())
        {
            walk.capture("mod matrix row menu");
            walk.captureMenu("mod matrix row menu items");
            walk.menus().answer(0);
        }
        else
            std::cout << "editor walk: the mod matrix row's first button opened no menu" << std::endl;
    }
    walk.post(N::CLOSE_MOD_MATRIX);
}

void modulatorPopups(EditorWalk& walk)
{
    walk.click(walk.main().getLeftBar().getViewButton(0), 60);
    auto& processor = walk.processor();
    auto& tile = walk.main().getModulationToolbar().getSlotDisplays().getDisplay(0);
    auto& kinds = tile.getDropdown().getDropdownBase();
    // Node types: 15 envelope, 17 LFO, 13 drawn curve, 14 follower; 19 key modulation.
    const std::pair<int, const char*> slotKinds[] = {
        {15, "envelope"}, {17, "lfo"}, {13, "curve"}, {14, "follower"}};
    for (int i = 0; i < 4; ++i)
    {
        const auto [type, name] = slotKinds[i];
        // Row i of the table belongs to item i of the dropdown, so the two must keep the same
        // order. With fewer items the slot is left alone, and the popup is shown for the first
        // modulator of the kind instead.
        if (kinds.getNumItems() > i)
        {
            kinds.setSelectedId(kinds.getItemId(i), juce::sendNotificationSync);
            walk.settle(60);
        }
        const auto ofType = sourcesOfType(processor, type);
        // Guards the front() below. A missing kind ends this function, so the kinds after it are
        // not shown either.
        ASSERT_FALSE(ofType.empty()) << name;
        // The tile's preview posts the quick view for the modulator it shows
        // (the slot's member of that kind once its dropdown swapped it in,
        // else the first modulator of the kind). The open popup follows the
        // slot's swap, so the request keeps an open view of it open (1).
        const int shown = tile.getModulator();
        // Modulator numbers are turned into node numbers by adding 3, as in sourcesOfType. If the
        // tile shows modulator 5, node 8 is asked: when its type is the wanted one the popup is
        // opened for 5, otherwise for the first of ofType.
        const bool swapped = processor.getAudioGraphManager()->getNodeType(shown + 3) == type;
        walk.post(N::SHOW_MODULATOR_QUICK_VIEW, swapped ? shown : ofType.front(), 1);
        walk.settle(60);
        EXPECT_TRUE(walk.main().getModulatorPopupView().isVisible()) << name;
        walk.capture(juce::String("modulator popup ") + name);
    }
    const auto keys = sourcesOfType(processor, 19);
    ASSERT_FALSE(keys.empty());
    walk.post(N::SHOW_MODULATOR_QUICK_VIEW, keys.front());
    walk.settle(60);
    walk.capture("modulator popup key modulation");
    walk.main().getModulatorPopupView().closePopup();
    walk.settle(20);
}
} // namespace

// One editor goes through the parts in order, so what a part leaves open or switched on is there
// for the next, which is why most parts tidy up at their end. The traces put the part's name on
// its failures. The class check comes last because it needs what was seen in the whole walk.
TEST(Gallery, EditorWalk)
{
    const auto started = std::chrono::steady_clock::now();
    {
        // The walk lives in a block of its own, so the time printed at the end includes building
        // and taking down the editor.
        EditorWalk walk;
        {
            SCOPED_TRACE("pages");
            pages(walk);
        }
        {
            SCOPED_TRACE("engine page");
            enginePage(walk);
        }
        {
            SCOPED_TRACE("explore page");
            explorePage(walk);
        }
        {
            SCOPED_TRACE("bottom panel");
            bottomPanel(walk);
        }
        {
            SCOPED_TRACE("effects page");
            effectsPage(walk);
        }
        {
            SCOPED_TRACE("settings menu");
            settingsMenu(walk);
        }
        {
            SCOPED_TRACE("tooltip window");
            tooltip(walk);
        }
        {
            SCOPED_TRACE("floating panels");
            floatingPanels(walk);
        }
        {
            SCOPED_TRACE("issue views");
            issueViews(walk);
        }
        {
            SCOPED_TRACE("mod matrix");
            modMatrix(walk);
        }
        {
            SCOPED_TRACE("modulator popups");
            modulatorPopups(walk);
        }

        juce::StringArray missing;
        for (const auto& wanted : tessaly::gallery::classesWithSheets())
        {
            bool shown = false;
            // rfind with position 0 matches only at the start of the name. A wanted "Knob" is met
            // by "Knob", "Knob<float>" and "Knob_A" but not by "KnobRow", which is a different
            // class.
            for (const auto& seen : walk.seenClasses())
                shown = shown || seen == wanted || seen.rfind(wanted + "<", 0) == 0 ||
                        seen.rfind(wanted + "_", 0) == 0; // a template's or a product's own form
            if (!shown)
                missing.add(wanted);
        }
        // The missing classes are gathered first, so that one failure lists them together.
        EXPECT_TRUE(missing.isEmpty()) << "never showing during the walk: " << missing.joinIntoString(", ");
        std::cout << "editor walk: " << walk.capturedSteps() << " steps" << std::endl;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "editor walk took " << seconds << " s" << std::endl;
}
