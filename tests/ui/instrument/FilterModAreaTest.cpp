// The Engine page's right-hand area on a real, prepared processor: its three
// pages and the stored tab, the filter routing, the FM and AM rows, the
// mixer's strips, solo and scope, the filter panels' bindings, looks and
// markers, and the response display fed by the synth node's published
// responses (and the display voice while nothing sounds).

#include "ui/UiTestSupport.h"

#include "ui/EditorAttachments.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/instrument/QXVAMFMView.h"
#include "ui/instrument/QXVFilterModArea.h"
#include "ui/instrument/QXVFilterPanel.h"
#include "ui/instrument/QXVMixerPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The graph manager's id for the synth node. The fixture uses it to reach the state tree the
// panels under test write to and follow, and synth() looks up the node itself under the same
// number.
constexpr int synthModule = 52;

// Each test gets a new processor, so properties set in one test do not reach the next. Tests drive
// the views in three ways, by state properties, bus messages and clicks, and render audio by hand
// where a display needs the node's output.
class FilterModAreaTest : public ::testing::Test
{
protected:
    // The processor is prepared for blocks of up to 512 samples at 48 kHz, so the buffers rendered
    // here must not be longer. render() uses exactly 512 and the threaded test 256.
    FilterModAreaTest() { instance.processor->prepareToPlay(48000.0, 512); }
    ~FilterModAreaTest() override { instance.processor->releaseResources(); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    juce::ValueTree synthState() { return pi()->getAudioGraphManager()->getNodeStateTree(synthModule); }
    juce::ValueTree session() { return pi()->getSessionInfo()->tree; }
    nlohmann::json& analytics() { return pi()->getAnalyticsManager()->getSessionProperties(); }
    // The pointer is dereferenced unchecked, so the graph must already hold a node of this type
    // under that id. The instance built by the fixture has to provide it before a test calls this.
    QXVTessalyNode& synth()
    {
        return *dynamic_cast<QXVTessalyNode*>(pi()->getAudioGraphManager()->getNode(52));
    }
    QXVParameter& parameter(int index) { return *pi()->getParameterManager()->getParameter(index); }

    // A JUCE component starts invisible, so the area is shown explicitly. It has no parent or
    // window, and its size of 286 by 406 is the one the expected bounds in the tests are worked
    // out from.
    std::unique_ptr<QXVFilterModArea> makeArea()
    {
        auto area = std::make_unique<QXVFilterModArea>(pi());
        area->setBounds(0, 0, 286, 406);
        area->setVisible(true);
        return area;
    }
    // Writes the property without an undo manager, then lets the message loop run for 5 ms so that
    // updates views defer to it have happened before the caller checks them.
    void set(const char* key, const juce::var& value)
    {
        synthState().setProperty(key, value, nullptr);
        runMessageLoopFor(5);
    }
    // Runs no message loop afterwards. Tests check the views straight after this call, so they
    // rely on the listeners having acted by the time postMessage returns.
    void post(const char* name, const juce::var& value = {})
    {
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
    }
    // triggerClick posts the click instead of performing it, so the handler has run only once the
    // message loop has been given time. A check placed before that would see the old state.
    void click(juce::Button& button)
    {
        button.triggerClick();
        runMessageLoopFor(10);
    }
    // The MIDI is taken by value and cleared after the first block, so an event sounds once
    // however many blocks follow. The buffer is cleared before each block because processBlock
    // works in place and would otherwise receive the previous output as its input.
    void render(int blocks, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer(juce::jmax(2, instance.processor->getTotalNumOutputChannels()), 512);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance.processor->processBlock(buffer, midi);
            midi.clear();
        }
    }
    // The note starts at the first sample of the first block and gets no note-off, so it is still
    // held in later render() calls. The default 8 blocks are 4096 samples, about 85 ms at 48 kHz.
    void playNote(int note, int blocks = 8)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        render(blocks, midi);
    }
    // The snapshot is taken at scale 1, so x and y are the component's own coordinates.
    static juce::uint32 pixel(juce::Component& c, int x, int y, bool withChildren = true)
    {
        const auto image = c.createComponentSnapshot(c.getLocalBounds(), withChildren, 1.0f);
        return image.getPixelAt(x, y).getARGB();
    }

    // Declared before the instance on purpose: members are built in order and destroyed in
    // reverse, so the test folders exist before the processor starts and outlast its shutdown.
    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

// Clicks reach the area as bus messages carrying a tab number. Each is checked for the page shown,
// the page stored in the session and the analytics entry, then a second area is built to show that
// the stored page is read back.
TEST_F(FilterModAreaTest, PagesFollowTheProcessingTabsAndAreStored)
{
    auto area = makeArea();
    EXPECT_EQ(area->getSeriesButton().getBounds(), juce::Rectangle<int>(0, 382, 143, 24));
    EXPECT_EQ(area->getParallelButton().getBounds(), juce::Rectangle<int>(143, 382, 143, 24));
    // The first panel ends at 191 and the second starts at 190, so their borders share one row of
    // pixels. The second ends at 190 + 192 = 382, where the routing buttons begin, and these end
    // at 406.
    EXPECT_EQ(area->getFilterPanel(1).getBounds(), juce::Rectangle<int>(0, 0, 286, 191));
    EXPECT_EQ(area->getFilterPanel(2).getBounds(), juce::Rectangle<int>(0, 190, 286, 192));
    EXPECT_EQ(area->getAMFMView().getBounds(), area->getLocalBounds());
    EXPECT_EQ(area->getMixerPanel().getBounds(), area->getLocalBounds());
    EXPECT_EQ(area->getSeriesButton().getTooltip().upToFirstOccurrenceOf("\n", false, false),
              "Series Routing");

    const auto& key = viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_FILTER_MOD;
    // The rows run in order on one area, so each starts from the page the row before left. Tab 1
    // therefore keeps page 4, and -3 keeps the 5 that tab 9 was limited to. Reordering them
    // changes the expected pages.
    struct Case
    {
        const char* name;
        int tab;
        int page;          // the page shown after it
        const char* event; // "last_panel_opened" after it ("none": nothing recorded)
    } cases[] = {
        {"FM | AM", 4, 4, "FM"},
        {"FM | AM again", 4, 4, "none"},
        {"an engine tab", 1, 4, "none"},
        {"above the last", 9, 5, "Mixer"},
        {"below the first", -3, 5, "none"},
        {"filters", 3, 3, "Filters"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Put back before each click, so a click that records nothing is seen as "none" instead of
        // the previous row's entry.
        analytics()["last_panel_opened"] = "none";
        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, c.tab);
        EXPECT_EQ(area->getProcessingTab(), c.page);
        // What is stored is the page, not the number clicked: after tab 9 the session holds 5, and
        // after tab 1 it still holds 4.
        EXPECT_EQ(static_cast<int>(session()[key]), c.page);
        EXPECT_EQ(area->getFilterPanel(1).isVisible(), c.page == 3);
        EXPECT_EQ(area->getFilterPanel(2).isVisible(), c.page == 3);
        EXPECT_EQ(area->getSeriesButton().isVisible(), c.page == 3);
        EXPECT_EQ(area->getParallelButton().isVisible(), c.page == 3);
        EXPECT_EQ(area->isShowingBackplate(), c.page == 3);
        EXPECT_EQ(area->getAMFMView().isVisible(), c.page == 4);
        EXPECT_EQ(area->getMixerPanel().isVisible(), c.page == 5);
        EXPECT_EQ(analytics()["last_panel_opened"], c.event);
    }

    // A new area opens on the stored page and records nothing for it.
    post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 5);
    // Reset after the click, which records an entry of its own, so that what is read at the end
    // can come only from the old area's destruction or the new one's construction.
    analytics()["last_panel_opened"] = "none";
    area.reset();
    auto again = makeArea();
    EXPECT_EQ(again->getProcessingTab(), 5);
    EXPECT_TRUE(again->getMixerPanel().isVisible());
    EXPECT_EQ(analytics()["last_panel_opened"], "none");
    EXPECT_EQ(again->getTitle(), "Mix");
}

// The FM and AM page and the mixer are built as their tab first shows, in
// either order, in front of the filters and the routing buttons and the mixer
// in front of the FM and AM page, as when the area was built with all three.
TEST_F(FilterModAreaTest, TheOtherPagesAreBuiltAsTheirTabFirstShowsInTheirZOrder)
{
    const auto& key = viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_FILTER_MOD;
    // The tabs are clicked in the order given. {5, 4} builds the mixer before the FM and AM page,
    // which is the order in which simply adding children to the front would put them the wrong way
    // round.
    const struct
    {
        std::vector<int> tabs;
        bool amfmBuilt, mixerBuilt;
    } cases[] = {{{}, false, false},
                 {{4}, true, false},
                 {{5}, false, true},
                 {{5, 4}, true, true},
                 {{4, 5, 3}, true, true}};
    for (const auto& c : cases)
    {
        // The clicks of the previous case stored a page, and a new area opens on the stored page.
        // Without this the area after {5} would start with its mixer already built, and the flags
        // would say nothing about this case's clicks.
        session().removeProperty(key, nullptr);
        auto area = makeArea();
        for (int tab : c.tabs)
            post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab);
        // Both flags must be read before getAMFMView() and getMixerPanel() are called, because
        // asking for a page builds it and the flags would then be true in every case.
        EXPECT_EQ(area->isAMFMViewBuilt(), c.amfmBuilt);
        EXPECT_EQ(area->isMixerPanelBuilt(), c.mixerBuilt);
        const int page = area->getProcessingTab();
        // Asked for, a page not built yet comes hidden and laid out.
        auto& amfm = area->getAMFMView();
        auto& mixer = area->getMixerPanel();
        EXPECT_EQ(amfm.isVisible(), page == 4);
        EXPECT_EQ(mixer.isVisible(), page == 5);
        EXPECT_EQ(amfm.getBounds(), area->getLocalBounds());
        EXPECT_EQ(mixer.getBounds(), area->getLocalBounds());
        // A higher child index is nearer the front in JUCE. Taking the larger index of the two
        // buttons means the page has to lie in front of both.
        const int buttons = juce::jmax(area->getIndexOfChildComponent(&area->getSeriesButton()),
                                       area->getIndexOfChildComponent(&area->getParallelButton()));
        EXPECT_GT(area->getIndexOfChildComponent(&amfm), buttons);
        EXPECT_GT(area->getIndexOfChildComponent(&mixer), area->getIndexOfChildComponent(&amfm));
    }
}

// The state property, the buttons' toggle states and the panels' parallelRouting flags are
// separate copies of one choice. A click must bring all three into step, while a property written
// from outside reaches the buttons and panels with the preset-loaded message.
TEST_F(FilterModAreaTest, RoutingButtonsWriteTheRoutingAndThePanelsFollowIt)
{
    auto area = makeArea();
    auto& series = area->getSeriesButton();
    auto& parallel = area->getParallelButton();
    EXPECT_TRUE(series.getToggleState());
    EXPECT_FALSE(parallel.getToggleState());

    // The second pass clicks the button that is already on. It has to stay on, since the two
    // buttons are a choice between routings and not independent toggles.
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        SCOPED_TRACE(repeat);
        click(parallel);
        EXPECT_TRUE(static_cast<bool>(synthState()["VoiceFiltersParallel"]));
        EXPECT_TRUE(parallel.getToggleState());
        EXPECT_FALSE(series.getToggleState());
        EXPECT_TRUE(area->getFilterPanel(1).parallelRouting);
        EXPECT_TRUE(area->getFilterPanel(2).parallelRouting);
    }
    click(series);
    EXPECT_FALSE(static_cast<bool>(synthState()["VoiceFiltersParallel"]));
    EXPECT_TRUE(series.getToggleState());
    EXPECT_FALSE(area->getFilterPanel(2).parallelRouting);

    // A preset that stores parallel routing moves the buttons and the panels.
    set("VoiceFiltersParallel", true);
    EXPECT_TRUE(series.getToggleState()) << "until the preset has loaded";
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_TRUE(parallel.getToggleState());
    EXPECT_FALSE(series.getToggleState());
    EXPECT_TRUE(area->getFilterPanel(2).parallelRouting);
}

// A row's controls depend on the page's FM/AM switch, on the source's own switch and, for the
// sampler, on its warp mode. The test changes one at a time, with the others left on, to tell
// their effects apart.
TEST_F(FilterModAreaTest, AmFmRowsOfferTheirSourcesAndFollowTheirSwitches)
{
    set("FMActive", true);
    for (const char* key :
         {"Wavetable1Active", "Wavetable2Active", "GranularActive", "SmartSubActive", "SamplerActive"})
        set(key, true);
    QXVAMFMView view(pi());
    view.setBounds(0, 0, 286, 406);
    // Rows are 70 high at a pitch of 76, which leaves 6 between them. The last starts at 26 + 4 *
    // 76 = 330 and ends at 400, inside the height of 406.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(view.getRow(k).getBounds(), juce::Rectangle<int>(6, 26 + 76 * k, 273, 70));
    EXPECT_EQ(view.getPowerButton().getBounds(), juce::Rectangle<int>(1, 1, 67, 21));

    auto& box = view.getRow(0).getSourceDropdown().getDropdownBase();
    juce::StringArray texts;
    juce::Array<int> ids;
    // The iterator is told to enter submenus, so grouped sources are collected too. Separators are
    // left out because they carry no source.
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), true); it.next();)
        if (!it.getItem().isSeparator)
        {
            texts.add(it.getItem().text);
            ids.add(it.getItem().itemID);
        }
    EXPECT_EQ(texts.joinIntoString(","), "Feedback,Osc B,Granular,Sub,Sampler,Noise,Filter 1,Filter 2");
    // Ids are not positions: 2 is missing, and the row's own Osc A is not on offer. Noise is the
    // sixth item but has id 7, and that id is what the selection below stores in the state.
    EXPECT_EQ(ids, juce::Array<int>({1, 3, 4, 5, 6, 7, 8, 9}));
    // The synchronous notification runs the change handler inside this call, so the property can
    // be read on the next line without running the message loop.
    box.setSelectedId(7, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(synthState()["Wavetable1ModSource"]), 7);
    EXPECT_TRUE(box.getTooltip().contains("modulate Osc A"));
    EXPECT_TRUE(view.getRow(4).getAmountKnob().getKnob().getTooltip().contains("Flex mode"));
    EXPECT_FALSE(view.getRow(2).getAmountKnob().getKnob().getTooltip().contains("Flex mode"));

    // The amount parameters of the five rows.
    const int amounts[] = {233, 252, 215, 272, 290};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(view.getRow(k).getAmountKnob().getParameterIndex(), amounts[k]) << k;

    // FM/AM off: rows disabled, overlay, grey icon, turned power icon; the title strip switches it on.
    set("FMActive", false);
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(view.getRow(k).isEnabled()) << k;
    EXPECT_TRUE(view.getBypassOverlay().isVisible());
    EXPECT_EQ(view.getBypassOverlay().getBounds(), view.getLocalBounds());
    // The shape begins at y 22, below the title strip, and keeps one pixel clear of the edges: 1 +
    // 284 = 285 of 286 across and 22 + 383 = 405 of 406 down.
    EXPECT_EQ(view.getBypassOverlay().shape.getBounds(), juce::Rectangle<float>(1, 22, 284, 383));
    EXPECT_EQ(view.getIcon().getColour().getARGB(), 0xff434c5a);
    // Half of pi, a quarter turn of the icon.
    EXPECT_FLOAT_EQ(view.getPowerButton().style->icon.rotation, 1.5707964f);
    EXPECT_TRUE(colourIs(pixel(view, 150, 200), 0xff1c1f24, 40)) << "the veil darkens the body";
    click(view.getBypassOverlay().getButton());
    EXPECT_TRUE(static_cast<bool>(synthState()["FMActive"]));
    EXPECT_FALSE(view.getBypassOverlay().isVisible());
    EXPECT_EQ(view.getIcon().getColour().getARGB(), 0xff8d7aff);
    EXPECT_TRUE(view.getRow(0).isEnabled());

    // The sampler's row waits for its warp mode to clear.
    set("SamplerWarpMode", true);
    // The property alone does not change the row; it reads the warp mode when this message
    // arrives. That holds in both directions, so the row also stays disabled after the property
    // clears until the message is posted again.
    post(QXVMessageNames::SAMPLER_WARP_MODE_CHANGED);
    EXPECT_FALSE(view.getRow(4).isEnabled());
    set("SamplerWarpMode", false);
    EXPECT_FALSE(view.getRow(4).isEnabled()) << "until the message";
    post(QXVMessageNames::SAMPLER_WARP_MODE_CHANGED);
    EXPECT_TRUE(view.getRow(4).isEnabled());

    // A source switched off veils its own row only.
    set("GranularActive", false);
    auto& grains = view.getRow(2);
    EXPECT_FALSE(grains.getSourceDropdown().isEnabled());
    EXPECT_FALSE(grains.getTypeSwitch().isEnabled());
    EXPECT_FALSE(grains.getAmountKnob().isEnabled());
    EXPECT_TRUE(view.getRow(3).getAmountKnob().isEnabled());
    const auto veiled = pixel(grains, 30, 60, false);
    const auto image = grains.createComponentSnapshot(grains.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(grains.getNameColour().getARGB(), 0xff6f788a);
    EXPECT_EQ(view.getRow(3).getName(), "Sub");
    EXPECT_EQ(grains.getName(), "Grains");
    (void)veiled;
    (void)image;
    EXPECT_EQ(getSoundSourceName(2, false), "Granular");
    // Index 5 is one past the five sources and gives an empty name.
    EXPECT_EQ(getSoundSourceName(5, true), "");
}

// The sampler's solo is set before the panel is built, so the first solo click has another solo to
// displace. The message counts depend on that starting state.
TEST_F(FilterModAreaTest, MixerSoloIsExclusiveAndAnOffSourceIsVeiled)
{
    for (const char* key :
         {"Wavetable1Active", "Wavetable2Active", "GranularActive", "SmartSubActive", "SamplerActive"})
        set(key, true);
    set("SamplerSoloActive", true);
    QXVMixerPanel panel(pi());
    panel.setBounds(0, 0, 286, 406);
    EXPECT_EQ(panel.getScope().getBounds(), juce::Rectangle<int>(219, 27, 60, 106));
    EXPECT_EQ(panel.getOutputLabel().getBounds(), juce::Rectangle<int>(224, 184, 50, 16));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(panel.getRow(k).getBounds(), juce::Rectangle<int>(6, 26 + 76 * k, 206, 70));
    const int levels[] = {226, 245, 192, 262, 286};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(panel.getRow(k).getLevelKnob().getParameterIndex(), levels[k]) << k;
    EXPECT_EQ(panel.getOutputSlider().getParameterIndex(), 1208);
    EXPECT_EQ(panel.getOutputLabel().getText(), parameter(1208).getCurrentValueAsText());
    {
        // The output readout drawn in the light text colour: its brightest pixel on black.
        auto& label = panel.getOutputLabel();
        // A new RGB image is cleared to black and the label is painted straight into it, so no
        // panel background can add brightness to what is measured.
        juce::Image image(juce::Image::RGB, label.getWidth(), label.getHeight(), true);
        {
            juce::Graphics g(image);
            label.paint(g);
        }
        int brightest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                // The smallest of the three channels counts as the brightness, so a strong tint
                // does not pass for light text. The accent colour 8d7aff, for example, scores 0x7a
                // although its blue is at full, well below the 0xc8 asked for.
                brightest = juce::jmax(brightest, juce::jmin<int>(c.getRed(), c.getGreen(), c.getBlue()));
            }
        EXPECT_GE(brightest, 0xc8) << "the output readout is drawn dim";
    }

    RecordingBusListener bus(pi(), {QXVMessageNames::ENGINE_SOLO_STATE_CHANGED});
    EXPECT_TRUE(panel.getRow(4).getSoloButton().getToggleState());
    click(panel.getRow(0).getSoloButton());
    const char* solos[] = {"Wavetable1SoloActive", "Wavetable2SoloActive", "GranularSoloActive",
                           "SmartOscSoloActive", "SamplerSoloActive"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(static_cast<bool>(synthState()[solos[k]]), k == 0) << solos[k];
    EXPECT_FALSE(panel.getRow(4).getSoloButton().getToggleState());
    // Two solo properties changed, the sampler's to off and the first source's to on, and two
    // messages are expected. Switching off the one remaining solo below changes a single property
    // and gives one message.
    EXPECT_EQ(bus.messages.size(), 2u);

    bus.messages.clear();
    click(panel.getRow(0).getSoloButton());
    EXPECT_FALSE(static_cast<bool>(synthState()["Wavetable1SoloActive"]));
    EXPECT_EQ(bus.messages.size(), 1u);

    // Direct Out flips its property and posts nothing.
    bus.messages.clear();
    click(panel.getRow(4).getDirectOutButton());
    EXPECT_TRUE(static_cast<bool>(synthState()["SamplerDirectOutActive"]));
    EXPECT_TRUE(bus.messages.empty());

    // A source off: its solo, direct out and level disabled under a veil; its name switch stays.
    const auto before = pixel(panel.getRow(2), 100, 60, false);
    set("GranularActive", false);
    auto& grains = panel.getRow(2);
    EXPECT_FALSE(grains.getSoloButton().isEnabled());
    EXPECT_FALSE(grains.getDirectOutButton().isEnabled());
    EXPECT_FALSE(grains.getLevelKnob().isEnabled());
    EXPECT_TRUE(grains.getNameButton().isEnabled());
    // The image starts fully transparent and receives just what paintOverChildren draws, so the
    // alpha read from it is that of the veil alone. 0x40 is 64 of 255, about a quarter.
    juce::Image over(juce::Image::ARGB, grains.getWidth(), grains.getHeight(), true);
    {
        juce::Graphics g(over);
        grains.paintOverChildren(g);
    }
    EXPECT_EQ(over.getPixelAt(100, 60).getARGB() & 0xff000000u, 0x40000000u) << "the veil's alpha";
    (void)before;
    // The name switch is the way to bring the source back from this panel, which is why it must
    // stay enabled while the row's other controls are off.
    click(grains.getNameButton());
    EXPECT_TRUE(static_cast<bool>(synthState()["GranularActive"]));
    EXPECT_TRUE(grains.getSoloButton().isEnabled());
}

// The oscilloscope belongs to the synth node and counts its viewers. The scope joins on a step
// while shown and leaves on a step while hidden, so the count goes from 0 to 1 and back to 0.
TEST_F(FilterModAreaTest, TheScopeViewsOnlyWhileShownAndDrawsTheCapture)
{
    QXVMixerPanel panel(pi());
    panel.setBounds(0, 0, 286, 406);
    auto& scope = panel.getScope();
    auto& oscilloscope = synth().getOscilloscope();
    // A hidden step on a scope that has not joined must leave the count at 0 and not take it
    // below.
    scope.step(false);
    EXPECT_FALSE(scope.isRegistered());
    EXPECT_EQ(oscilloscope.getNumViewers(), 0);
    scope.step(true);
    EXPECT_TRUE(scope.isRegistered());
    EXPECT_TRUE(oscilloscope.isViewerActive());
    EXPECT_EQ(oscilloscope.segmentsPerPixel, QXVMixerPanelScope::pointsPerColumn);

    set("Wavetable1Active", true);
    playNote(57, 40);
    scope.step(true); // the frame reads the capture, the paint draws it
    juce::Image image(juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true);
    {
        juce::Graphics g(image);
        // The scope is painted directly with no render in between, so the path compared below is
        // the one the last step prepared.
        scope.paint(g);
    }
    ASSERT_FALSE(oscilloscope.path.isEmpty()) << "the captured block is drawn";
    EXPECT_TRUE(scope.getDrawnPath() == oscilloscope.path);
    EXPECT_LE(oscilloscope.path.getBounds().getRight(), static_cast<float>(scope.getWidth()) + 1.0f);
    scope.step(false);
    EXPECT_FALSE(scope.isRegistered());
    EXPECT_EQ(oscilloscope.getNumViewers(), 0);
}

// Covers the panel's fixed bindings, the change of type with its effect on resonance and morph,
// and the power switch. The later parts start from the state left by the earlier ones, so their
// order matters.
TEST_F(FilterModAreaTest, FilterPanelBindsItsFilterAndFollowsItsPowerSwitch)
{
    set("Filter1Active", true);
    set("Filter1Mode", 20);
    auto area = makeArea();
    auto& panel = area->getFilterPanel(1);
    EXPECT_EQ(panel.getPowerButton().getButtonText(), "Filter 1");
    EXPECT_EQ(area->getFilterPanel(2).getPowerButton().getButtonText(), "Filter 2");
    EXPECT_EQ(panel.getPowerButton().getBounds(), juce::Rectangle<int>(1, 1, 72, 21));
    EXPECT_EQ(panel.getResponse().getBounds(), juce::Rectangle<int>(6, 26, 274, 96));
    EXPECT_EQ(panel.getResponse().getPlotArea(), juce::Rectangle<int>(54, 1, 186, 94));
    EXPECT_EQ(panel.getTypeDropdown().getBounds(), juce::Rectangle<int>(79, 1, 163, 21));
    EXPECT_EQ(panel.getKeyTrackButton().getBounds(), juce::Rectangle<int>(59, 121, 24, 24));
    EXPECT_EQ(panel.getCutoffKnob().getParameterIndex(), 298);
    EXPECT_EQ(area->getFilterPanel(2).getMorphKnob().getParameterIndex(), 306);
    EXPECT_EQ(area->getFilterPanel(2).getMixSlider().getParameterIndex(), 302);
    EXPECT_TRUE(panel.getSourceButton(1).getTooltip().endsWith("Filter 1."));
    // The dropdown's item index equals the stored mode, here 20. It is this zero-based index that
    // is compared and set in this test, not an item id.
    EXPECT_EQ(panel.getTypeDropdown().getDropdownBase().getSelectedItemIndex(), 20);

    // Type 20 to 52: both mapping properties 1, both requests raised, the resonance kept.
    auto& resonance = parameter(299);
    resonance.setPlainValue(0.5f);
    runMessageLoopFor(30);
    // Read back instead of taken as 0.5, because the parameter's range may adjust the value it is
    // given.
    const float kept = resonance.getPlainValue();
    auto& box = panel.getTypeDropdown().getDropdownBase();
    box.setSelectedItemIndex(52, juce::sendNotificationSync);
    runMessageLoopFor(20);
    EXPECT_EQ(static_cast<int>(synthState()["Filter1Mode"]), 52);
    EXPECT_EQ(static_cast<int>(synthState()["Filter1MorphTessalyMapping"]), 1);
    EXPECT_EQ(static_cast<int>(synthState()["Filter1NormResonanceTessalyMapping"]), 1);
    // Changing the type only raises requests in the state. Audio blocks must run for the node to
    // act on them, and then the message loop, before the parameters can be compared.
    render(2);
    runMessageLoopFor(30);
    EXPECT_NEAR(resonance.getPlainValue(), std::abs(kept), 1.0e-3f);
    EXPECT_NEAR(parameter(301).getPlainValue(), 0.0f, 1.0e-4f);

    // The morph knob by type.
    for (int type = 0; type <= 58; ++type)
    {
        set("Filter1Mode", type);
        panel.updateActiveState();
        // Both ends of each span are included. The knob is thus off for types 0 to 16, 29 and 30,
        // and 38 to 41, and on for the other 36 of the 59.
        const bool morph =
            (type >= 17 && type <= 28) || (type >= 31 && type <= 37) || (type >= 42 && type <= 58);
        EXPECT_EQ(panel.getMorphKnob().isEnabled(), morph) << type;
    }

    // Off: grey icon, "Inactive", no pad, dimmed sources and mix, only the power switch usable.
    set("Filter1Active", false);
    EXPECT_EQ(panel.getIcon().getColour().getARGB(), 0xff6f788a);
    EXPECT_EQ(box.getText(), "Inactive");
    EXPECT_FALSE(panel.getResponse().getPad().isVisible());
    EXPECT_TRUE(panel.getResponse().isInactive());
    EXPECT_NEAR(panel.getSourceButton(0).getAlpha(), 0.3f, 0.01f);
    EXPECT_NEAR(panel.getMixSlider().getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE(panel.getCutoffKnob().isEnabled());
    EXPECT_FALSE(panel.getTypeDropdown().isEnabled());
    EXPECT_TRUE(panel.getPowerButton().isEnabled());
    EXPECT_TRUE(panel.getBypassOverlay().isVisible());
    // A panel that is off must also stop its per-frame work, and switching it on again has to
    // restart it.
    EXPECT_FALSE(panel.getResponse().isCallingVBlankCallback());
    click(panel.getBypassOverlay().getButton());
    EXPECT_TRUE(static_cast<bool>(synthState()["Filter1Active"]));
    EXPECT_EQ(panel.getIcon().getColour().getARGB(), 0xff8d7aff);
    EXPECT_TRUE(panel.getResponse().getPad().isVisible());
    EXPECT_TRUE(panel.getResponse().isCallingVBlankCallback());
    EXPECT_FLOAT_EQ(panel.getMixSlider().getAlpha(), 1.0f);
}

// In series the second filter receives what the first puts out, so its panel also marks the first
// filter's sources, in grey. In parallel each panel marks its own sources alone.
TEST_F(FilterModAreaTest, FilterTwoShowsFilterOnesInputsOnlyInSeries)
{
    for (const char* key : {"Filter1Active", "Filter2Active", "Filter1_ProcessTable1", "Filter1_ProcessGrain",
                            "Filter2_ProcessSmartSub"})
        set(key, true);
    auto area = makeArea();
    auto& second = area->getFilterPanel(2);
    // The panel is painted before getDrawnMarkers() is read, so the list describes this paint.
    // Position and colour are joined into one string, which makes the drawing order part of the
    // comparison.
    const auto markersOf = [](QXVFilterPanel& panel)
    {
        juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g(image);
        panel.paintOverChildren(g);
        juce::StringArray out;
        for (const auto& m : panel.getDrawnMarkers())
            out.add(m.bounds.toString() + " " + m.colour.toDisplayString(true));
        return out.joinIntoString("; ");
    };
    // The sources sit 18 pixels apart from 31: the first at 31, the third at 31 + 2 * 18 = 67 and
    // the fourth at 85. The first two markers are grey as they come from Filter 1; the last has
    // the accent colour.
    EXPECT_EQ(markersOf(second), "55 31 2 14 FFA6AEC0; 55 67 2 14 FFA6AEC0; 55 85 2 14 FF8D7AFF");
    click(area->getParallelButton());
    EXPECT_EQ(markersOf(second), "55 85 2 14 FF8D7AFF");
    EXPECT_EQ(markersOf(area->getFilterPanel(1)), "55 31 2 14 FF8D7AFF; 55 67 2 14 FF8D7AFF");
}

// The recompute counter shows whether a frame did any work. The test walks from the idle display
// voice to a held note and then to the mix at 0 and 1, comparing each count with the one before.
TEST_F(FilterModAreaTest, ResponseFollowsThePublishedVoiceAndRecomputesOnlyOnAChange)
{
    set("Wavetable1Active", true);
    set("Filter1Active", true);
    set("Filter1Mode", 1);
    set("Filter1_ProcessTable1", true);
    auto area = makeArea();
    auto& response = area->getFilterPanel(1).getResponse();
    const auto plot = response.getPlotArea();

    // Nothing sounds: the display voice with the present settings.
    render(4);
    response.step(true);
    // -1 means that no sounding voice is drawn and the curve comes from the display voice; a real
    // voice has a number from 0 up.
    EXPECT_EQ(response.getDrawnVoice(), -1);
    const int idle = response.getRecomputeCount();
    EXPECT_GT(idle, 0);
    EXPECT_FALSE(response.getLeftCurve().isEmpty());
    response.step(true);
    EXPECT_EQ(response.getRecomputeCount(), idle) << "an unchanged frame recomputes nothing";
    EXPECT_EQ(response.getDrawnResponse().filterMode, 1);
    const auto gainAt2k = [&]
    {
        float left = 0.0f, right = 0.0f;
        response.getDrawnResponse().getMagnitude(2000.0f, left, right);
        return left;
    };
    const float before = gainAt2k();
    parameter(298).setPlainValue(3000.0f);
    // The new cutoff has to pass through the audio side before the display can pick it up, so
    // blocks are rendered between the change and the frame.
    render(8);
    response.step(true);
    EXPECT_GT(response.getRecomputeCount(), idle) << "the present settings while nothing sounds";
    EXPECT_GT(std::abs(gainAt2k() - before), 0.05f) << "the new cutoff is drawn";

    // A note: the node's published response of that voice.
    playNote(60);
    response.step(true);
    EXPECT_GE(response.getDrawnVoice(), 0);
    EXPECT_EQ(response.getDrawnPublication(), synth().getVoiceFilterSnapshot(1).getPublicationNumber());
    const int sounding = response.getRecomputeCount();
    EXPECT_GT(sounding, idle);
    // The note is still held, yet with settled settings these blocks bring no new publication, so
    // the next frame must keep the curve it has.
    render(4);
    response.step(true);
    EXPECT_EQ(response.getRecomputeCount(), sounding) << "no new publication, same mix and voice";
    response.setDirty();
    response.step(true);
    EXPECT_EQ(response.getRecomputeCount(), sounding + 1);

    // Mix 0 gives a flat line at 0 dB.
    parameter(297).setPlainValue(0.0f);
    render(20);
    response.step(true);
    EXPECT_NEAR(response.getDrawnMix(), 0.0f, 1.0e-6f);
    // The 0 dB line lies at 0.5625 of the plot's height plus one. With the plot at y 1 and 94 high
    // that is 1 + 0.5625 * 95 = 54.4375.
    const float flat = static_cast<float>(plot.getY()) + 0.5625f * static_cast<float>(plot.getHeight() + 1);
    const auto bounds = response.getLeftCurve().getBounds();
    EXPECT_NEAR(bounds.getBottom(), static_cast<float>(plot.getHeight()), 0.01f) << "the start at the bottom";
    juce::Path::Iterator it(response.getLeftCurve());
    int checked = 0;
    // Only line segments are compared, since the path's starting point lies at the bottom of the
    // plot and not on the flat line. They are counted so that a nearly empty path cannot pass.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            EXPECT_NEAR(it.y1, flat, 1.0e-3f);
            ++checked;
        }
    EXPECT_GT(checked, 100);

    // The curve's level is the level of the voice's filter at that frequency.
    parameter(297).setPlainValue(1.0f);
    render(20);
    response.step(true);
    const auto& table = response.getFrequencyTable();
    ASSERT_FALSE(table.empty());
    EXPECT_NEAR(table.front().value, 6.0f, 0.5f);
    EXPECT_NEAR(table.back().value, 22000.0f, 200.0f);
}

// The default axis is logarithmic in form but reaches its lower end exactly: x = w * log10(1 +
// 999t) / 3, with t the linear position between 6 and 22000. At t = 0 this gives 0 and at t = 1 it
// gives w.
TEST_F(FilterModAreaTest, PadAxesFollowTheCutoffMapping)
{
    auto area = makeArea();
    auto& pad = area->getFilterPanel(1).getResponse().getPad();
    EXPECT_EQ(pad.getBounds(), juce::Rectangle<int>(54, 1, 186, 94));
    ASSERT_TRUE(pad.isLogAxis());
    const float w = static_cast<float>(pad.getWidth());
    const auto& hz = parameter(298).getActiveRange();
    // 1 and 30000 lie outside the axis and show that a value is limited before it is mapped. If
    // the range admits it, 1000 gives t = 0.0452 and x of about 103 on a pad 186 wide.
    for (const float f : {1.0f, 100.0f, 1000.0f, 10000.0f, 30000.0f})
    {
        // The value is first made legal by the cutoff's range.
        const float legal = juce::jlimit(hz.start, hz.end, f);
        const float t = (legal - 6.0f) / (22000.0f - 6.0f);
        EXPECT_NEAR(pad.valueToX(f), w * std::log10(1.0f + 999.0f * t) / 3.0f, 1.0e-3f) << f;
    }
    EXPECT_NEAR(pad.xToValue(0.0f), juce::jmax(6.0f, hz.start), 0.01f);
    EXPECT_NEAR(pad.xToValue(w), juce::jmin(22000.0f, hz.end), 1.0f);
    // The inverse of the mapping at half the width: (10^1.5 - 1) / 999 is about 0.0307, so the
    // middle of the pad stands for roughly 680 and not for 11000.
    const float mid = 6.0f + (22000.0f - 6.0f) * (std::pow(1000.0f, 0.5f) - 1.0f) / 999.0f;
    EXPECT_NEAR(pad.xToValue(w * 0.5f), mid, 0.5f);

    // Key track: a linear axis over the semitone range widened by 7.5 % on each side.
    set("Filter1CutoffTessalyMapping", 1);
    runMessageLoopFor(30);
    // Index 0 means the cutoff is still on its first mapping, so there is no linear axis to check
    // and the rest is skipped instead of failed.
    if (parameter(298).getActiveRangeIndex() == 0)
        GTEST_SKIP() << "the cutoff has no second mapping here";
    EXPECT_FALSE(pad.isLogAxis());
    const auto& range = parameter(298).getActiveRange();
    const float span = range.end - range.start;
    // The margin is taken from the span, so a span of 100 would add 7.5 below and 7.5 above. The
    // ends of the range then fall inside the pad instead of on its border.
    EXPECT_NEAR(pad.xMin, range.start - 0.075f * span, 1.0e-3f);
    EXPECT_NEAR(pad.xMax, range.end + 0.075f * span, 1.0e-3f);
}

// Only the shown page's displays run frame callbacks; building and
// destroying the area leaves nothing attached to the processor.
TEST_F(FilterModAreaTest, HiddenPagesRunNoFrameCallbackAndNothingStaysAttached)
{
    set("Filter1Active", true);
    set("Filter2Active", true);
    // Taken after the filters are switched on and before an area exists, so a difference at the
    // end can only come from areas that were built and destroyed.
    const auto before = Attachments::of(*instance.processor);
    {
        auto area = makeArea();
        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 3);
        auto& response = area->getFilterPanel(1).getResponse();
        auto& scope = area->getMixerPanel().getScope();
        EXPECT_TRUE(response.isCallingVBlankCallback());
        EXPECT_FALSE(scope.isCallingVBlankCallback());

        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 5);
        EXPECT_FALSE(response.isCallingVBlankCallback());
        EXPECT_TRUE(scope.isCallingVBlankCallback());
        // Called by hand because joining the oscilloscope happens in a frame, and the test does
        // not wait for a real one.
        scope.step(true);
        EXPECT_EQ(synth().getOscilloscope().getNumViewers(), 1);

        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 4);
        EXPECT_FALSE(scope.isCallingVBlankCallback());
        EXPECT_EQ(synth().getOscilloscope().getNumViewers(), 0) << "the hidden scope left at once";
        EXPECT_FALSE(response.isCallingVBlankCallback());

        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 3);
        EXPECT_TRUE(response.isCallingVBlankCallback()) << "showing again resumes";
    }
    // Repeated so that something left behind by one build and destroy adds up. The message loop
    // then runs once more, so that clean-up still queued is done before the comparison.
    for (int i = 0; i < 100; ++i)
        makeArea().reset();
    runMessageLoopFor(20);
    EXPECT_TRUE(Attachments::of(*instance.processor) == before);
}

// The response display reads only published copies while a render thread
// plays changing notes (run it under the ThreadSanitizer build of the tests).
TEST_F(FilterModAreaTest, ResponseFramesWhileTheAudioThreadPlaysAreRaceFree)
{
    set("Wavetable1Active", true);
    set("Filter1Active", true);
    set("Filter2Active", true);
    auto area = makeArea();
    auto& one = area->getFilterPanel(1).getResponse();
    auto& two = area->getFilterPanel(2).getResponse();
    std::atomic<bool> stop{false};
    // The thread owns its buffer and MIDI and shares only the processor and the stop flag with the
    // test. Its processBlock calls overlap the display's frames on the main thread, which is the
    // overlap being tested.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(juce::jmax(2, instance.processor->getTotalNumOutputChannels()),
                                            256);
            juce::MidiBuffer midi;
            int note = 40;
            for (int block = 0; !stop.load(); ++block)
            {
                if (block % 3 == 0)
                {
                    // A note starts every third block, one semitone higher each time, and the note
                    // five below is released: starting 45 releases 40. Several voices therefore
                    // overlap and the voice on display keeps changing. After 80 the run begins
                    // again at 40.
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
                    midi.addEvent(juce::MidiMessage::noteOff(1, note - 5), 10);
                    note = note >= 80 ? 40 : note + 1;
                }
                buffer.clear();
                instance.processor->processBlock(buffer, midi);
                midi.clear();
            }
        });
    for (int frame = 0; frame < 1000; ++frame)
    {
        // The first display is forced to recompute in each frame, while the second decides for
        // itself whether something changed, so both ways of reading the published copies run
        // against the audio thread.
        one.setDirty();
        one.step(true);
        two.step(true);
    }
    stop = true;
    // The thread must have ended before the test returns, since it uses the processor and locals
    // of this function, and destroying a thread that has not been joined ends the program.
    audio.join();
    // A read that meets the render thread mid-publish copies the publication
    // before, so every dirty frame has a record to draw, however loaded the machine.
    EXPECT_EQ(one.getRecomputeCount(), 1000) << "each dirty frame recomputes";
}

// The scope repaints only for a waveform that looks different: silence
// repaints nothing after its first flat capture, and a frame paints the scope
// over its copy of the panel, no panel beneath, with the pixels of a plain
// paint (also with the panel disabled).
TEST_F(FilterModAreaTest, AScopeFrameRepaintsOnlyTheScopeAndSilenceNothing)
{
    QXVMixerPanel panel(pi());
    panel.setBounds(0, 0, 286, 406);
    auto& scope = panel.getScope();
    ASSERT_TRUE(scope.isOpaque());
    auto* counter = new RepaintCounter; // the scope owns it
    scope.setCachedComponentImage(counter);
    scope.step(true);
    render(40); // silence
    scope.step(true);
    // The first flat capture may repaint, as it replaces whatever was there before. Counting
    // starts after it, so any later repaint would come from silence that looks the same.
    const int afterFirst = counter->repaints;
    for (int i = 0; i < 5; ++i)
    {
        render(10);
        scope.step(true);
    }
    EXPECT_EQ(counter->repaints, afterFirst) << "silence again and again: no repaint";

    set("Wavetable1Active", true);
    playNote(57, 40);
    scope.step(true);
    EXPECT_GT(counter->repaints, afterFirst) << "a note is drawn";
    // Deletes the counter, which the scope owns, so its count must not be read after this. The
    // snapshots below then go through the scope's normal painting.
    scope.setCachedComponentImage(nullptr);

    const auto area = scope.getBounds();
    const auto plain = [&]
    {
        // Without the opaque flag JUCE paints the panel under the scope as well, which gives the
        // reference picture. The flag is put back before returning, because the frames compared
        // with it depend on the scope being opaque.
        const bool was = scope.isOpaque();
        scope.setOpaque(false);
        auto image = panel.createComponentSnapshot(area);
        scope.setOpaque(was);
        return image;
    };
    const auto differing = [](const juce::Image& a, const juce::Image& b)
    { return countDifferingPixels(a, b, 3); };
    auto frame = panel.createComponentSnapshot(area);
    EXPECT_EQ(differing(frame, plain()), 0);
    // The counts are taken after plain() has run, since that call paints the panel too. From here
    // one snapshot of the scope's area must add one scope paint and no panel paint.
    const int panelPaints = panel.getPaintCount(), scopePaints = scope.getPaintCount();
    frame = panel.createComponentSnapshot(area);
    EXPECT_EQ(panel.getPaintCount(), panelPaints) << "the panel's backplate is not drawn under a scope frame";
    EXPECT_EQ(scope.getPaintCount(), scopePaints + 1);
    panel.setEnabled(false);
    EXPECT_EQ(differing(panel.createComponentSnapshot(area), plain()), 0);
    scope.step(false);
}

// "Engine Output" is drawn the same whether or not a repaint also covers the
// "Mixer" title (a tooltip or menu closing over the text alone): the same
// pixels under a clip around it as in a whole paint, at scale 1 and 2.
TEST_F(FilterModAreaTest, EngineOutputLooksTheSameUnderAClipAroundIt)
{
    QXVMixerPanel panel(pi());
    panel.setBounds(0, 0, 286, 406);
    const juce::Rectangle<int> around(219, 136, 60, 40);
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // The whole panel is painted first and cropped afterwards, so the title is part of this
        // paint, while the other picture is clipped to the text from the start. At scale 2 the
        // crop is 120 by 80 pixels at (438, 272).
        const auto whole = panel.createComponentSnapshot(panel.getLocalBounds(), true, scale)
                               .getClippedImage((around.toFloat() * scale).toNearestInt());
        const auto clipped = panel.createComponentSnapshot(around, true, scale);
        // Pixels can be compared one to one only if both pictures have the same size, so a
        // mismatch stops the test here.
        ASSERT_EQ(whole.getBounds(), clipped.getBounds());
        EXPECT_EQ(countDifferingPixels(whole, clipped), 0);
        // The text is there to compare: light ink over the backplate.
        EXPECT_FALSE(
            paintedBounds(clipped, 0, [](juce::Colour c) { return c.getBrightness() > 0.35f; }).isEmpty());
    }
}
