#include "EditorWalk.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVMenus.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVContentPopupBase.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace tessaly::gallery
{
namespace
{
std::string readableName(const std::type_info& type)
{
#if defined(__GNUG__)
    int status = 0;
    char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && text != nullptr ? std::string(text) : std::string(type.name());
    std::free(text);
    return name;
#else
    std::string name = type.name();
    for (const char* prefix : {"class ", "struct "})
        if (name.rfind(prefix, 0) == 0)
            name = name.substr(std::char_traits<char>::length(prefix));
    return name;
#endif
}

const char* const packNames[] = {"Velvet Keys", "Dust Archive", "Night Modular", "Field Notes"};
const char* const recordNames[] = {"Warm Pad",    "Tape Keys",  "Dust Bells",   "Hollow Bass",
                                   "Glass Pluck", "Slow Choir", "Rubber Lead",  "Air Drone",
                                   "Metal Sweep", "Soft Arp",   "Broken Organ", "Night Strings"};

// Four packs of three records of one kind in the local database.
template <typename T> void seedKind(QXVProcessorInterface* processor)
{
    auto& storage = processor->getDatabaseManager()->getAccess().storage();
    for (int p = 0; p < 4; ++p)
    {
        typename QXVContentKind<T>::Pack pack;
        pack.uuid = "walk-pack-" + std::to_string(p);
        pack.name = packNames[p];
        pack.author_id = "72726a5a-ed38-0000-0000-000000000000";
        pack.factory = p != 3;
        pack.default_content = p == 0;
        storage.replace(pack);
    }
    for (int i = 0; i < 12; ++i)
    {
        T record;
        record.uuid = "walk-" + record.taggable_type + "-" + std::to_string(i);
        record.pack_id = "walk-pack-" + std::to_string(i % 4);
        record.name = recordNames[i];
        record.display_name = recordNames[i];
        record.factory = i % 4 != 3;
        record.downloaded = true;
        storage.replace(record);
    }
}

bool isBlank(const juce::Image& image)
{
    const auto first = image.getPixelAt(0, 0).getARGB();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getARGB() != first)
                return false;
    return true;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}
} // namespace

namespace
{
void collectVisible(juce::Component& component, std::set<std::string>& into)
{
    if (!component.isVisible())
        return;
    into.insert(readableName(typeid(component)));
    for (auto* child : component.getChildren())
        collectVisible(*child, into);
}
} // namespace

// The root counts as showing whether or not it is on the desktop (the walk
// runs without a display); below it only what is visible up to the root.
void collectShowingClasses(juce::Component& root, std::set<std::string>& into)
{
    into.insert(readableName(typeid(root)));
    for (auto* child : root.getChildren())
        collectVisible(*child, into);
}

// The view classes that have a gallery sheet of their own, taken from the
// sheets of tests/gallery/*Sheets.h and the gallery TESTs that render them:
// each sheet's subject (a page, panel, popup or view of the editor's areas),
// and the views a composed sheet renders for their own sake (the ten effect
// views, the three pickers, the rows of the browser). The toolkit's widget
// sheets (buttons, knobs, labels, markers, menus, fonts, icons, meters) are
// left out: they show in every step. Three classes with sheets are left out
// because no view of the editor places or shows them yet: the play page's
// visualiser views QXVSpectrumView and QXVOscilloscopeView, and the main
// view's QXVHighlightOverlay, which nothing makes visible. A sheet added
// later adds its class here, as does a view once the editor shows it.
const std::vector<std::string>& classesWithSheets()
{
    static const std::vector<std::string> classes{
        // shell
        "QXVTessalyMainView", "QXVTessalyTopBar", "QXVAccountView", "QXVActionableIssueView",
        "QXVTessalyPresetSaveView", "QXVTessalyFloatingPresetView", "QXVCreateUserPackView",
        "QXVTessalyOnboardingView", "QXVTessalyPresetPopup", "QXVTessalyPresetPopupSearchBar",
        "QXVTessalyModulatorPopupView",
        // play
        "QXVTessalyPlayView", "QXVTessalyPlayViewEngineGroup", "QXVTessalyPlayViewMacroGroup",
        "QXVTessalyPlayViewXYPad", "QXVLeftBarNavigator", "QXVModulationToolbar",
        // keyboard
        "QXVBottomPanel", "QXVTessalyKeyboard", "QXVModWheelPanel", "QXVKeyboardTab", "QXVArpeggiatorPanel",
        "QXVChordGenPanel", "QXVScaleDegreePanel", "QXVGlideAndScalePanel", "QXVKeysModPopup",
        "QXVSingleKeyModView",
        // browser
        "QXVBrowserView", "QXVBrowserTabBar", "QXVBrowserSearchControls", "QXVBrowserCategories",
        "QXVBrowserTags", "QXVBrowserTextBar", "QXVContentView", "QXVPackRowContainer", "QXVPrimaryRecordRow",
        // rack and effects
        "QXVEffectsView", "QXVFullRackMenu", "QXVDraggableEffectChainPanel", "QXVTessalyEffectSelector",
        "QXVEffectPanelPresetBar", "QXVCoreEffectLfoPanel", "QXVPlenthReverbView", "QXVTarvoChorusView",
        "QXVNimbrelDelayView", "QXVQuillaneCompressorView", "QXVMultiJorvinDistortionView",
        "QXVPardunePhaserView", "QXVSarnetFlangerView", "QXVGraddoShifterView", "QXVDorrelFilterView",
        "QXVVelkorEQView",
        // instrument and sources
        "QXVInstrumentView", "QXVInstrumentTabBar", "QXVFilterModArea", "QXVOscillatorPanel",
        "QXVWavetableDisplay", "QXVWavetableContentPopup", "QXVCreateWavetablePanel", "QXVSamplerPanel",
        "QXVSamplerContentPopup", "QXVGranulatorPanel", "QXVGranularSamplerContentPopup",
        "QXVGrainShapeDisplay", "QXVSmartOscPanel",
        // modulation
        "QXVModMatrixView", "QXVADSRContainer", "QXVSynthEnvelopeFollowerContainer", "QXVWaveformDisplay",
        "QXVClickableWavetableContainer", "QXVClickableWavetableComponent", "QXVModMatrixPanel",
        "QXVModMatrixSelectionOverlay", "QXVModMatrixButton", "QXVModMatrixRow", "QXVModMatrixPropertySlider",
        "QXVModMatrixSkewWidget", "QXVModulationDragSource", "QXVModResponse", "QXVSingleModDisplay",
        "QXVMultiModDisplay", "QXVSingleADSRView", "QXVSingleCurveView", "QXVSingleEnvFollowView",
        "QXVSingleMorphLFOView"};
    return classes;
}

juce::File EditorWalk::folder()
{
    return juce::File(juce::String::fromUTF8(TESSALY_GALLERY_DIR)).getChildFile("walk");
}

EditorWalk::EditorWalk()
{
    // The back-end answers its health check as unavailable: the browser runs
    // on the local catalogue below, and nothing leaves the machine.
    fake.setHealth(tessaly::test::FakeBackend::Health::unavailable);
    fake.setFallback(tessaly::test::FakeAnswer::withStatus(503));
    fake.acceptEvents();

    processorHolder = std::make_unique<TessalyAudioProcessor>();
    auto* settings = processorHolder->getGlobalInfo();
    settings->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    seedKind<QXVDBPreset>(processorHolder.get());
    seedKind<QXVDBWavetable>(processorHolder.get());
    seedKind<QXVDBSample>(processorHolder.get());

    processorHolder->setRateAndBufferSizeDetails(48000.0, 480);
    processorHolder->prepareToPlay(48000.0, 480);
    startRendering();
    tessaly::test::waitUntilNoJobs(*processorHolder->getThreadPoolManager(), 10000);
    // The start-up searches may have run before the catalogue was written:
    // searched again, as after a rescan of the library.
    processorHolder->getBackendContentManager()->resetAllQueries();
    tessaly::test::waitUntilNoJobs(*processorHolder->getThreadPoolManager(), 10000);

    editorWindow = dynamic_cast<TessalyAudioProcessorEditor*>(processorHolder->createEditorIfNeeded());
    EXPECT_NE(editorWindow, nullptr);
    settle(100);
    clearNotices();
    folder().createDirectory();
}

EditorWalk::~EditorWalk()
{
    for (int waited = 0; writers.getNumJobs() > 0 && waited < 60000; waited += 5)
        juce::Thread::sleep(5);
    EXPECT_EQ(failedWrites.load(), 0) << "pictures not written to " << folder().getFullPathName();
    if (editorWindow != nullptr)
    {
        processorHolder->editorBeingDeleted(editorWindow);
        delete editorWindow;
        editorWindow = nullptr;
    }
    settle(20);
    stopRendering();
    processorHolder->releaseResources();
    tessaly::test::waitUntilNoJobs(*processorHolder->getThreadPoolManager(), 10000);
    processorHolder.reset();
}

// Blocks of silence at the pace of real time, as a host's audio thread renders them.
void EditorWalk::startRendering()
{
    rendering = true;
    renderThread = std::thread(
        [this]
        {
            juce::AudioBuffer<float> buffer(juce::jmax(2, processorHolder->getTotalNumOutputChannels()), 480);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();
            while (rendering)
            {
                buffer.clear();
                processorHolder->processBlock(buffer, midi);
                midi.clear();
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
}

void EditorWalk::stopRendering()
{
    rendering = false;
    if (renderThread.joinable())
        renderThread.join();
}

// The encoding takes most of a step's time: it runs beside the walk.
void EditorWalk::write(const juce::Image& image, const juce::String& fileName)
{
    const auto file = folder().getChildFile(fileName);
    writers.addJob(
        [image, file, this]
        {
            if (!writePng(image, file))
                failedWrites.fetch_add(1);
        });
}

// The test folders hold no factory content, whose notice would cover every
// page: the walk answers the queue away before it starts.
void EditorWalk::clearNotices()
{
    if (auto* issues = processor().getActionableIssueManager())
        for (const auto& queued : issues->getIssues())
            issues->removeIssue(queued);
    settle(20);
}

void EditorWalk::post(const char* name, const juce::var& v1, const juce::var& v2, const juce::var& v3,
                      const juce::var& v4)
{
    processor().getMessageManager()->postMessage(name, v1, v2, v3, v4);
    settle();
}

void EditorWalk::settle(int milliseconds)
{
    tessaly::test::runMessageLoopFor(milliseconds);
}

void EditorWalk::click(juce::Button& button, int settleMs)
{
    EXPECT_TRUE(button.isEnabled()) << button.getName();
    button.triggerClick();
    settle(settleMs);
}

void EditorWalk::mouseClick(juce::Component& component, juce::ModifierKeys mods,
                            std::optional<juce::Point<float>> at)
{
    const auto point = at.value_or(component.getLocalBounds().toFloat().getCentre());
    const auto now = juce::Time::getCurrentTime();
    const auto buttons = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
    const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), point, buttons, 0.0f, 0.0f,
                                0.0f, 0.0f, 0.0f, &component, &component, now, point, now, 1, false);
    component.mouseDown(down);
    const juce::MouseEvent up(juce::Desktop::getInstance().getMainMouseSource(), point, mods, 0.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, &component, &component, now, point, now, 1, false);
    component.mouseUp(up);
    settle();
}

void EditorWalk::capture(const juce::String& name)
{
    SCOPED_TRACE(name.toStdString());
    ++steps;
    const auto started = std::chrono::steady_clock::now();
    collectShowingClasses(editor(), seen);
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* popup = juce::Desktop::getInstance().getComponent(i);
            popup != nullptr && popup != &editor())
            collectShowingClasses(*popup, seen);

    for (int scale : {1, 2})
    {
        const auto image =
            editor().createComponentSnapshot(editor().getLocalBounds(), true, static_cast<float>(scale));
        ASSERT_EQ(image.getWidth(), editor().getWidth() * scale);
        EXPECT_FALSE(isBlank(image)) << name << " renders blank at scale " << scale;
        write(image, name + "@" + juce::String(scale) + "x.png");
    }
    if (std::getenv("TESSALY_WALK_TIMES") != nullptr)
        std::cout
            << "  " << name << ": "
            << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count()
            << " ms" << std::endl;
}

void EditorWalk::captureMenu(const juce::String& name, const juce::StringArray& openSubMenus)
{
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(menuHook.hasMenu()) << name << ": no menu opened";
    ++steps;
    // Each column one menu: the top level, then each named sub-menu.
    std::vector<std::vector<QXVMenus::Item>> columns{menuHook.lastItems()};
    for (const auto& sub : openSubMenus)
    {
        const QXVMenus::Item* item = nullptr;
        for (const auto& column : columns)
            if ((item = QXVMenus::findItem(column, sub)) != nullptr)
                break;
        ASSERT_NE(item, nullptr) << name << ": no sub-menu " << sub;
        columns.push_back(item->subMenu);
    }
    QXVLookAndFeel look;
    const auto measure = [&](const std::vector<QXVMenus::Item>& items, int& width, int& height)
    {
        width = 120;
        height = 8;
        for (const auto& item : items)
        {
            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize(item.text, item.separator, 21, w, h);
            width = juce::jmax(width, w + 16);
            height += h;
        }
    };
    int total = 16, tallest = 0;
    for (const auto& column : columns)
    {
        int w = 0, h = 0;
        measure(column, w, h);
        total += w + 16;
        tallest = juce::jmax(tallest, h);
    }
    for (int scale : {1, 2})
    {
        juce::Image image(juce::Image::ARGB, total * scale, (tallest + 32) * scale, true);
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
            g.fillAll(juce::Colour(0xff1c1f24));
            int x = 16;
            for (size_t c = 0; c < columns.size(); ++c)
            {
                int width = 0, height = 0;
                measure(columns[c], width, height);
                const juce::Graphics::ScopedSaveState saved(g);
                g.setOrigin(x, 16);
                look.drawPopupMenuBackground(g, width, height);
                int y = 4;
                for (const auto& item : columns[c])
                {
                    int w = 0, h = 0;
                    look.getIdealPopupMenuItemSize(item.text, item.separator, 21, w, h);
                    const bool open = item.hasSubMenu && openSubMenus.contains(item.text);
                    look.drawPopupMenuItem(g, {0, y, width, h}, item.separator, item.enabled, open,
                                           item.ticked, item.hasSubMenu, item.text, {}, nullptr, nullptr);
                    y += h;
                }
                x += width + 16;
            }
        }
        EXPECT_FALSE(isBlank(image)) << name;
        write(image, name + "@" + juce::String(scale) + "x.png");
    }
}
} // namespace tessaly::gallery
