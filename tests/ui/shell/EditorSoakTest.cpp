// The editor opened and closed many times on a processor that renders on its
// own thread, and closed while each of its popups, menus, jobs and drags is
// under way: afterwards nothing of it stays attached to the processor, the
// bus, the parameters, the desktop or the drawn curves, and no late answer,
// timer or posted call finds a deleted view.
#include "ui/EditorAttachments.h"
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "managers/modulation/QXVModulationManager.h"
#include "support/HostSimulator.h"
#include "support/UiDriver.h"
#include "ui/browser/QXVTessalyPresetPopup.h"
#include "ui/instrument/QXVTessalyFloatingPresetView.h"
#include "ui/modulation/QXVModMatrixListBox.h"
#include "ui/modulation/QXVModMatrixView.h"
#include "ui/modulation/QXVModulationDragSource.h"
#include "ui/modulation/QXVModulatorPopupView.h"
#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTessalyModulatorPopupView.h"
#include "ui/sources/QXVCreateWavetablePanel.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/sources/QXVWavetableDisplay.h"
#include "ui/sources/QXVWavetableDisplayControls.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;
using tessaly::test::waitUntilNoJobs;

namespace
{
constexpr int enginePage = 0;
constexpr int cutoff1 = 298;     // filter 1 cutoff
constexpr int slot1Envelope = 5; // modulation source of module 8
constexpr int slot1Curve = 7;    // module 10

template <typename T> T* firstIn(juce::Component& root, const std::function<bool(T&)>& wanted = {})
{
    if (auto* t = dynamic_cast<T*>(&root))
        if (!wanted || wanted(*t))
            return t;
    for (auto* child : root.getChildren())
        if (auto* found = firstIn<T>(*child, wanted))
            return found;
    return nullptr;
}

// Whether the editor shows one of its pages (the start page has gone).
bool anyPageVisible(QXVTessalyMainView& main)
{
    for (auto* page : main.getPages())
        if (page != nullptr && page->isVisible())
            return true;
    return false;
}

// A short 220 Hz recording for the slicer.
juce::File writeTone(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    juce::AudioBuffer<float> audio(1, 44100);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(
            0, i,
            0.8f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / 44100.0)));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

// A left press delivered to the component itself.
void press(juce::Component& c)
{
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> at(c.getWidth() * 0.5f, c.getHeight() * 0.5f);
    c.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at,
                                 juce::Time::getCurrentTime(), 1, false));
}

class EditorSoak : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        host = std::make_unique<HostSimulator>(*instance.processor, 48000.0, 512);
        host->prepare();
        host->startThread(true);
        ASSERT_TRUE(host->waitForBlocks(4));
        // One opening first: what the first editor makes once for the
        // process (fonts, caches, the desktop's own objects) is not a leak.
        instance.openEditor();
        instance.closeEditor();
        runMessageLoopFor(30);
        before = Attachments::of(*instance.processor);
    }
    void TearDown() override
    {
        instance.closeEditor();
        host->stopThread();
        waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000);
        runMessageLoopFor(20);
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {})
    {
        pi()->getMessageManager()->postMessage(name, v1, v2, {}, {});
    }

    // An editor whose start page has arrived, with the notice queue hidden.
    QXVTessalyMainView& openSettled()
    {
        auto& main = *instance.openEditor().getMainView();
        EXPECT_TRUE(dispatchUntil([&] { return anyPageVisible(main); }, 3000));
        main.getActionableIssueView().setVisible(false);
        return main;
    }
    void showPage(QXVTessalyMainView& main, int page)
    {
        post(QXVMessageNames::SHOW_VIEW, page);
        ASSERT_TRUE(
            dispatchUntil([&] { return main.getPages()[static_cast<size_t>(page)]->isVisible(); }, 3000));
    }

    // Closes the editor, lets every late call run, and compares the counts.
    void closeAndExpectNothingLeft(const std::string& what)
    {
        instance.closeEditor();
        runMessageLoopFor(60);
        const auto after = Attachments::of(*instance.processor);
        EXPECT_TRUE(after == before) << what << ": " << after.differencesFrom(before);
        EXPECT_GT(host->blocksRun.load(), 0);
    }

    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<HostSimulator> host;
    Attachments before;
};
} // namespace

// A hundred openings and closings, most of them before the editor settled,
// while the processor renders; every tenth one with its views shown.
TEST_F(EditorSoak, AHundredOpeningsOnARenderingProcessorLeaveNothingAttached)
{
    const auto start = std::chrono::steady_clock::now();
    int openParameterListeners = 0, openRegistrations = 0;
    for (int round = 0; round < 100; ++round)
    {
        auto& main = *instance.openEditor().getMainView();
        if (round % 10 == 0)
        {
            ASSERT_TRUE(dispatchUntil([&] { return anyPageVisible(main); }, 3000));
            post(QXVMessageNames::SHOW_VIEW, round / 10 % QXVTessalyMainView::numViews);
            post(QXVMessageNames::OPEN_MOD_MATRIX);
            runMessageLoopFor(10);
            const auto open = Attachments::of(*instance.processor);
            openParameterListeners = static_cast<int>(open.parameterListeners);
            for (int r : open.registrations)
                openRegistrations += r;
        }
        else if (round % 3 == 0)
            runMessageLoopFor(1);
        instance.closeEditor();
    }
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ soak ] 100 openings and closings took " << static_cast<int>(ms) << " ms\n";
    // The counts see what an open editor attaches.
    EXPECT_GT(openParameterListeners, before.parameterListeners);
    int registrationsBefore = 0;
    for (int r : before.registrations)
        registrationsBefore += r;
    EXPECT_GT(openRegistrations / 10, registrationsBefore);
    closeAndExpectNothingLeft("after 100 rounds");
}

// Closed with each popup, menu and job open: nothing stays attached, and the
// answers that arrive late reach nobody.
TEST_F(EditorSoak, ClosingWithEachPopupMenuOrJobOpenLeavesNothingBehind)
{
    struct Case
    {
        const char* name;
        // Opens the thing on the settled editor; returns a late answer to
        // give after the editor closed (or nothing).
        std::function<std::function<void()>(QXVTessalyMainView&)> open;
    };
    MenuHook menus;
    FileChooserHook choosers;
    const auto tone = writeTone(folders.root().getChildFile("fixtures").getChildFile("tone.wav"));
    ASSERT_TRUE(tone.existsAsFile());

    const std::vector<Case> cases = {
        {"the modulator popup",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, slot1Envelope, 0);
             EXPECT_TRUE(dispatchUntil([&] { return main.getModulatorPopupView().isVisible(); }, 3000));
             return {};
         }},
        {"the modulator popup on a drawn curve",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             post(QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW, slot1Curve, 0);
             EXPECT_TRUE(dispatchUntil([&] { return main.getModulatorPopupView().isVisible(); }, 3000));
             runMessageLoopFor(20);
             EXPECT_GT(numDrawnCurveListeners(*instance.processor), before.curveListeners)
                 << "the curve editor listens to its model";
             return {};
         }},
        {"the preset popup",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             auto& popup = main.getFloatingPresetView().getPopup();
             popup.getSelectorButton().triggerClick();
             EXPECT_TRUE(dispatchUntil([&] { return popup.isBrowserOpen(); }, 3000));
             runMessageLoopFor(20);
             return {};
         }},
        {"the mod matrix",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             post(QXVMessageNames::OPEN_MOD_MATRIX);
             EXPECT_TRUE(dispatchUntil([&] { return main.getModMatrixView().isVisible(); }, 3000));
             return {};
         }},
        {"a menu of the mod matrix",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             // A routing, so that the list has a row of its own.
             pi()->getModulationManager()->addModulation(cutoff1, slot1Envelope, true);
             post(QXVMessageNames::OPEN_MOD_MATRIX);
             EXPECT_TRUE(dispatchUntil([&] { return main.getModMatrixView().isVisible(); }, 3000));
             runMessageLoopFor(20);
             auto& matrix = main.getModMatrixView();
             // A row's first menu button when the list draws rows of
             // components, else the panel's modulator filter.
             auto& list = *firstIn<QXVModMatrixListBox>(matrix);
             juce::Button* rowButton = nullptr;
             for (int row = 0; row < list.getListBox().getModel()->getNumRows() && rowButton == nullptr;
                  ++row)
                 if (auto* rowComponent = list.getListBox().getComponentForRowNumber(row))
                     rowButton = firstIn<juce::Button>(*rowComponent, [](juce::Button& b)
                                                       { return b.isShowing() && b.isEnabled(); });
             const auto menusBefore = menus.menus.size();
             if (rowButton != nullptr)
                 rowButton->triggerClick();
             if (rowButton == nullptr ||
                 !dispatchUntil([&] { return menus.menus.size() > menusBefore; }, 1000))
                 matrix.getPanel().getModulatorFilterButton().triggerClick();
             EXPECT_TRUE(dispatchUntil([&] { return menus.menus.size() > menusBefore; }, 3000));
             return [&]
             {
                 if (!menus.hasMenu())
                     return;
                 // The first real entry: a source, a destination or a filter.
                 int id = 0;
                 for (const auto& item : menus.lastItems())
                     if (!item.separator && !item.hasSubMenu && item.id > 1)
                     {
                         id = item.id;
                         break;
                     }
                 menus.answer(id);
             };
         }},
        {"a content popup",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             showPage(main, enginePage);
             auto* panel = firstIn<QXVOscillatorPanel>(main, [](QXVOscillatorPanel& p)
                                                       { return p.getOscillatorIndex() == 1; });
             if (panel == nullptr)
             {
                 ADD_FAILURE() << "no oscillator panel";
                 return {};
             }
             auto& popup = panel->getContentPopup();
             popup.selectorButton->triggerClick();
             EXPECT_TRUE(dispatchUntil([&] { return popup.isBrowserOpen(); }, 3000));
             runMessageLoopFor(20);
             return {};
         }},
        {"the create-wavetable panel slicing",
         [&](QXVTessalyMainView& main) -> std::function<void()>
         {
             showPage(main, enginePage);
             auto* panel = firstIn<QXVOscillatorPanel>(main, [](QXVOscillatorPanel& p)
                                                       { return p.getOscillatorIndex() == 1; });
             if (panel == nullptr)
             {
                 ADD_FAILURE() << "no oscillator panel";
                 return {};
             }
             auto& controls = panel->getDisplayControls();
             controls.getDisplay().getSlicingButton().triggerClick();
             auto& create = controls.getCreateWavetablePanel();
             EXPECT_TRUE(dispatchUntil([&] { return create.isVisible(); }, 3000));
             // The slicer holds at its first stage until it is told to stop.
             auto reached = std::make_shared<std::atomic<bool>>(false);
             create.slicingJob->onStageForTesting = [reached](int stage, const juce::String&)
             {
                 if (stage != 1)
                     return;
                 *reached = true;
                 const auto end = juce::Time::getMillisecondCounter() + 3000;
                 while (!QXVWaveSlicer_Tessaly::shouldStop() && juce::Time::getMillisecondCounter() < end)
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
             };
             // A press on the synth cell asks for a file; the chooser answers the tone.
             const auto asked = choosers.pending.size();
             press(*create.sliceSynthCell);
             EXPECT_TRUE(dispatchUntil([&] { return choosers.pending.size() > asked; }, 3000));
             if (choosers.pending.size() > asked)
                 choosers.answer(tone);
             EXPECT_TRUE(dispatchUntil([&] { return reached->load(); }, 15000)) << "the slicing job runs";
             auto job = create.slicingJob;
             return [job, this]
             {
                 // The job outlives the panel and hands its wavetable to
                 // the oscillator's node, not to the closed view.
                 EXPECT_TRUE(waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
                 runMessageLoopFor(30);
                 EXPECT_EQ(job->getNumHandOversDelivered(), job->getNumHandOversQueued());
             };
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& main = openSettled();
        const auto late = c.open(main);
        const auto t0 = std::chrono::steady_clock::now();
        instance.closeEditor();
        const auto closeMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(closeMs, 1000.0) << "closing waits for nothing";
        if (late)
            late();
        closeAndExpectNothingLeft(c.name);
        if (HasFatalFailure())
            return;
    }
}

// Closed in the middle of each drag, with the editor in a host's window: a
// modulation drag pressed and moved but not dropped, an Alt copy drag of a
// tile, and files hovering over the wavetable display.
TEST_F(EditorSoak, OnScreenClosingDuringEachDragLeavesNothingBehind)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    const auto tone = writeTone(folders.root().getChildFile("fixtures").getChildFile("tone.wav"));
    struct Case
    {
        const char* name;
        std::function<void(QXVTessalyMainView&, UiDriver&, juce::Component& window)> start;
    };
    const auto showing = [](auto& c) { return c.isShowing() && c.getWidth() > 4 && c.getHeight() > 4; };
    const std::vector<Case> cases = {
        {"a modulation drag half done",
         [&](QXVTessalyMainView& main, UiDriver& driver, juce::Component&)
         {
             auto* source = firstIn<QXVModulationDragSource>(main, showing);
             ASSERT_NE(source, nullptr);
             const auto centre = UiDriver::centreOf(*source);
             driver.press(*source, centre);
             for (int i = 1; i <= 6; ++i)
                 driver.drag(*source, centre + juce::Point<float>(8.0f * i, -10.0f * i));
             runMessageLoopFor(20);
         }},
        {"an Alt copy drag of a tile",
         [&](QXVTessalyMainView& main, UiDriver& driver, juce::Component&)
         {
             std::vector<QXVSingleModDisplay*> tiles;
             for (int slot = 1; slot <= 3; ++slot)
                 if (auto* tile =
                         firstIn<QXVSingleModDisplay>(main, [&](QXVSingleModDisplay& t)
                                                      { return showing(t) && t.getSlotNumber() == slot; }))
                     tiles.push_back(tile);
             ASSERT_GE(tiles.size(), 2u);
             auto& from = tiles.back()->getDragSource();
             const auto centre = UiDriver::centreOf(from);
             driver.press(from, centre, juce::ModifierKeys::leftButtonModifier,
                          juce::ModifierKeys(juce::ModifierKeys::altModifier));
             const auto target = from.getLocalPoint(tiles.front(), UiDriver::centreOf(*tiles.front()));
             for (int i = 1; i <= 6; ++i)
                 driver.drag(from, centre + (target - centre) * (static_cast<float>(i) / 6.0f));
             runMessageLoopFor(20);
         }},
        {"files hovering over the wavetable display",
         [&](QXVTessalyMainView& main, UiDriver&, juce::Component& window)
         {
             showPage(main, enginePage);
             auto* panel = firstIn<QXVOscillatorPanel>(main, [](QXVOscillatorPanel& p)
                                                       { return p.getOscillatorIndex() == 1; });
             ASSERT_NE(panel, nullptr);
             auto& controls = panel->getDisplayControls();
             ASSERT_TRUE(controls.isShowing());
             juce::ComponentPeer::DragInfo info;
             info.files.add(tone.getFullPathName());
             for (int i = 0; i < 4; ++i)
             {
                 info.position = window.getLocalPoint(&controls, controls.getLocalBounds().getCentre()) +
                                 juce::Point<int>(i * 3, 0);
                 window.getPeer()->handleDragMove(info);
                 runMessageLoopFor(10);
             }
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The host's window holds the editor; the editor goes while the
        // window stays on screen, as a host closes it.
        juce::Component window;
        auto& editor = instance.openEditor();
        window.setSize(editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible(editor);
        {
            UiDriver driver(window);
            ASSERT_TRUE(driver.isReady());
            auto& main = *editor.getMainView();
            ASSERT_TRUE(dispatchUntil([&] { return anyPageVisible(main); }, 3000));
            main.getActionableIssueView().setVisible(false);
            UiDriver::settle(30);
            c.start(main, driver, window);
            if (HasFatalFailure())
                return;
            std::cout << "[ soak ] " << c.name << ": a drag "
                      << (editor.isDragAndDropActive() ? "is" : "is not") << " under way at the closing\n";
            instance.closeEditor();
            runMessageLoopFor(30);
            // The gesture ends on the window that is left.
            driver.release(window, {5.0f, 5.0f});
            if (auto* peer = window.getPeer())
                peer->handleDragExit({});
            UiDriver::settle(30);
        }
        closeAndExpectNothingLeft(c.name);
    }
}
