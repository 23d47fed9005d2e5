// The wavetable oscillator panel on a real processor: what each control of
// oscillator 1 and 2 is bound to, the display's stored view mode, the two
// effect menus and the positions they store, the unison colour, the display
// flags of the unison controls, the panel switched off and on (overlay,
// header strip, output fade, icon), the bus messages of each oscillator and
// the picker's "Get more".

#include "ui/UiTestSupport.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/MenuHook.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/sources/QXVOscillatorPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <cmath>
#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
constexpr int synthModule = 52;

// Fixture around a CountingProcessor, which counts output fades and can write them into a journal.
// Tests change state from two sides, as the host does through setPlain and straight in the state
// tree, then run the message loop and look at what the panel made of it.
class OscillatorPanelTest : public ::testing::Test
{
protected:
    CountingProcessor& processor() { return *counting; }
    QXVProcessorInterface* pi() { return counting; }
    juce::ValueTree synthState() { return processor().getAudioGraphManager()->getNodeStateTree(synthModule); }
    juce::ValueTree session() { return processor().getSessionInfo()->tree; }
    QXVParameter& parameter(int index) { return *processor().getParameterManager()->getParameter(index); }
    // Converts from the parameter's own units to the 0 to 1 that setValueNotifyingHost takes,
    // using the range active now. It does not run the message loop, so callers do that before they
    // look at the panel.
    void setPlain(int index, float plain)
    {
        auto& p = parameter(index);
        p.setValueNotifyingHost(QXVParameter::toNormalised(p.getActiveRange(), plain));
    }

    // A panel of that oscillator at its own size, shown (repaints reach a shown component only).
    std::unique_ptr<QXVOscillatorPanel> makePanel(int n)
    {
        auto panel = std::make_unique<QXVOscillatorPanel>(pi());
        // The number is given before the panel gets its size and is shown. With a number other
        // than 1 or 2 the panel is still built, but its controls stay unbound.
        panel->setOscillatorIndex(n);
        panel->setBounds(0, 0, QXVOscillatorPanel::panelWidth, QXVOscillatorPanel::panelHeight);
        panel->setVisible(true);
        return panel;
    }
    // Puts a message on the processor's bus. Callers wait with dispatchUntil, since they look for
    // its effect only once the message loop has run.
    void post(const juce::String& name, juce::var value = {})
    {
        processor().getMessageManager()->postMessage(name, value, {}, {}, {});
    }
    // Writes the property itself, for example Wavetable1Active, so the power button takes no part.
    // The short run of the message loop lets the panel follow.
    void setActive(int n, bool on)
    {
        synthState().setProperty("Wavetable" + juce::String(n) + "Active", on, nullptr);
        runMessageLoopFor(5);
    }
    bool storedActive(int n)
    {
        return static_cast<bool>(synthState().getProperty("Wavetable" + juce::String(n) + "Active"));
    }

    ScopedTestFolders folders;
    // The order of these members matters: the folders outlive the processor, and counting is
    // initialised from instance. counting owns nothing.
    Instance instance{std::make_unique<CountingProcessor>()};
    CountingProcessor* counting = dynamic_cast<CountingProcessor*>(instance.processor.get());
};

// Writes each change of a property of the tree into the journal.
struct PropertyJournal : juce::ValueTree::Listener
{
    // JUCE keeps listeners on the ValueTree object they were added to, not on the data it shares
    // with other handles. The tree is therefore kept as a member, and the destructor unregisters
    // from that same object.
    PropertyJournal(juce::ValueTree t, Journal& j) : tree(std::move(t)), journal(j)
    {
        tree.addListener(this);
    }
    ~PropertyJournal() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        journal.add("write " + property.toString());
    }
    juce::ValueTree tree;
    Journal& journal;
};

// Stands in for a component's cached image and counts the repaints the
// component asks for, drawing nothing.
struct RepaintRequestCounter : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // Returning false tells the component that the repaint ends here, so nothing is passed up
        // to the parent or the window. The request is counted and has no other effect.
        ++requests;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++requests;
        return false;
    }
    void releaseResources() override {}
    int requests = 0;
};

juce::String hex(juce::uint32 c)
{
    // Padded to eight digits so that leading zeros stay and two colours compare digit by digit in
    // a failure text: 0xff becomes 0x000000ff.
    return "0x" + juce::String::toHexString(static_cast<juce::int64>(c)).paddedLeft('0', 8);
}

// The mean brightness (0..255) of a block of the image.
double brightness(const juce::Image& image, juce::Rectangle<int> area)
{
    // Averages red, green and blue with equal weight and ignores alpha, so a pixel of 255, 128, 1
    // counts as 128. An empty area gives 0 rather than a division by zero.
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            sum += (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}
} // namespace

// Walks both oscillators with one table, then tries numbers outside the pair. The table and the
// array of controls are matched by position alone, so a new row and its control have to go in at
// the same place.
TEST_F(OscillatorPanelTest, EachControlIsBoundToItsOscillatorAndAnOtherNumberBindsNothing)
{
    struct Row
    {
        const char* what;
        int index1, index2;
        const char* idSuffix;
    };
    // The second index is the first plus 19 in each row, for example 230 and 249. The last column
    // completes the id: position on oscillator 2 is QXVTessalyNode_Main_Wavetable2Pos.
    const Row parameters[] = {
        {"position", 230, 249, "Pos"},
        {"wave amount", 231, 250, "TimeWarp"},
        {"warp amount", 232, 251, "SpectralWarp"},
        {"voices", 217, 236, "UnisonCount"},
        {"detune", 234, 253, "UnisonDetune"},
        {"width", 235, 254, "UnisonSpread"},
        {"pitch", 228, 247, "Pitch"},
        {"fine tune", 229, 248, "FineTune"},
        {"level", 226, 245, "Level"},
        {"pan", 227, 246, "Pan"},
        {"octave", 218, 237, "OctaveTune"},
        {"semitone", 219, 238, "SemitoneTune"},
        {"free note", 220, 239, "FreeTuningNote"},
        {"ratio", 221, 240, "RatioTuning"},
        {"scale offset", 222, 241, "ScaleTuningOffset"},
        {"start phase", 223, 242, "StartPhase"},
        {"phase random", 224, 243, "PhaseRandom"},
        {"window shape", 225, 244, "WindowShape"},
    };
    for (int n : {1, 2})
    {
        SCOPED_TRACE(n);
        auto panel = makePanel(n);
        auto& controls = panel->getDisplayControls();
        const QXVParameterControlBase* bound[] = {&panel->getPositionKnob(),
                                                  &panel->getWaveEffectAmountKnob(),
                                                  &panel->getWarpEffectAmountKnob(),
                                                  &panel->getUnisonVoicesReadout(),
                                                  &panel->getUnisonDetuneKnob(),
                                                  &panel->getUnisonWidthKnob(),
                                                  &panel->getPitchKnob(),
                                                  &panel->getFineTuneKnob(),
                                                  &panel->getLevelKnob(),
                                                  &panel->getPanKnob(),
                                                  &controls.getOctaveReadout(),
                                                  &controls.getSemitoneReadout(),
                                                  &controls.getFreeNoteReadout(),
                                                  &controls.getRatioReadout(),
                                                  &controls.getScaleOffsetReadout(),
                                                  &controls.getStartPhaseReadout(),
                                                  &controls.getPhaseRandomReadout(),
                                                  &controls.getWindowShapeReadout()};
        for (size_t i = 0; i < std::size(parameters); ++i)
        {
            const auto& row = parameters[i];
            SCOPED_TRACE(row.what);
            EXPECT_EQ(bound[i]->getParameterIndex(), n == 1 ? row.index1 : row.index2);
            EXPECT_EQ(bound[i]->getOwnParameterId(),
                      "QXVTessalyNode_Main_Wavetable" + juce::String(n) + row.idSuffix);
        }

        // These settings are properties in the synth node's state tree, not parameters, so they
        // are checked by tree id and property name, such as Wavetable1TuningMode.
        const std::pair<const QXVValueTreeControlBase*, const char*> properties[] = {
            {&panel->getWaveEffectDropdown().getDropdownBase(), "TimeWarpMode"},
            {&panel->getWarpEffectDropdown().getDropdownBase(), "SpectralWarpMode"},
            {&panel->getActiveButton(), "Active"},
            {&controls.getTuningModeDropdown().getDropdownBase(), "TuningMode"},
            {&controls.getInterpolateFramesButton(), "InterpolateFrames"},
            {&controls.getFundamentalButton(), "FundamentalActive"}};
        for (const auto& [control, suffix] : properties)
        {
            EXPECT_EQ(control->firstTreeId(), synthModule) << suffix;
            EXPECT_EQ(control->getBoundProperty().toString(), "Wavetable" + juce::String(n) + suffix);
        }

        const juce::String name = n == 1 ? "Osc A" : "Osc B";
        EXPECT_EQ(panel->getActiveButton().getButtonText(), name);
        EXPECT_EQ(panel->getActiveButton().getTooltip(), name + " Bypass");
        EXPECT_EQ(panel->getContentPopup().stateKeyPrefix, "WAVETABLE_POPUP_" + juce::String(n));
        EXPECT_EQ(panel->getContentPopup().oscillatorIndex, n);
        EXPECT_FALSE(panel->getContentPopup().isBrowserOpen());
        EXPECT_EQ(controls.getCreateWavetablePanel().getMessageNames().joinIntoString(","),
                  "NEW_WAVETABLE_LOADED_" + juce::String(n) + ",WAVESLICER_SUGGESTED_PITCH_COMPUTED_" +
                      juce::String(n) + ",CREATE_WAVETABLE_PANEL_EXIT_VIEW_" + juce::String(n));
        EXPECT_TRUE(controls.getDisplay().isCallingVBlankCallback());
        EXPECT_EQ(controls.getDisplay().oscillatorIndex, n);
        EXPECT_EQ(panel->getPitchKnob().getKnob().useIntervalOverride, true);
        EXPECT_EQ(panel->getPitchKnob().getKnob().intervalOverride, 1.0f) << "whole semitones";
        EXPECT_EQ(panel->getHeaderIcon().getRawData(),
                  static_cast<const void*>(n == 1 ? QXVBinaryData::wavetable_tab_icon_svg
                                                  : QXVBinaryData::wavetable_tab_icon_2_svg));
        EXPECT_EQ(panel->getBypassOverlay().icon.getRawData(),
                  static_cast<const void*>(n == 1 ? QXVBinaryData::Wavetable_A_Bypass_Icon_svg
                                                  : QXVBinaryData::Wavetable_B_Bypass_Icon_svg));
        // Only the selected tuning readout shows (mode 0: the semitones).
        EXPECT_TRUE(controls.getSemitoneReadout().isVisible());
        EXPECT_FALSE(controls.getRatioReadout().isVisible());
        synthState().setProperty("Wavetable" + juce::String(n) + "TuningMode", 2, nullptr);
        runMessageLoopFor(5);
        EXPECT_TRUE(controls.getRatioReadout().isVisible());
        EXPECT_FALSE(controls.getSemitoneReadout().isVisible());
        synthState().setProperty("Wavetable" + juce::String(n) + "TuningMode", 0, nullptr);
    }

    // Numbers other than 1 and 2 must not fall back to one of the oscillators. The name stays
    // empty, so the tooltip is only the suffix with its leading space.
    for (int n : {0, 3, -1})
    {
        SCOPED_TRACE(n);
        auto panel = makePanel(n);
        EXPECT_EQ(panel->getActiveButton().getButtonText(), "");
        EXPECT_EQ(panel->getActiveButton().getTooltip(), " Bypass");
        EXPECT_FALSE(panel->getPositionKnob().isListening());
        EXPECT_FALSE(panel->getUnisonVoicesReadout().isListening());
        EXPECT_TRUE(panel->getActiveButton().getBoundProperty().isNull());
        EXPECT_TRUE(panel->getWaveEffectDropdown().getDropdownBase().getBoundProperty().isNull());
        // The list can hold two kinds of control. A parameter control shows that it is unbound by
        // not listening, a state tree control by a null property name. A control of neither kind
        // is passed over.
        for (auto* control : panel->getDisplayControls().getControls())
        {
            if (auto* p = dynamic_cast<QXVParameterControlBase*>(control))
            {
                EXPECT_FALSE(p->isListening());
            }
            if (auto* t = dynamic_cast<QXVValueTreeControlBase*>(control))
            {
                EXPECT_TRUE(t->getBoundProperty().isNull());
            }
        }
    }
}

TEST_F(OscillatorPanelTest, ChildrenSitInTheirPlacesWithTheirStylesAndHelpTexts)
{
    auto panel = makePanel(1);
    EXPECT_EQ(panel->getDisplayControls().getBounds(), juce::Rectangle<int>(6, 26, 328, 141));
    EXPECT_EQ(panel->getActiveButton().getBounds(), juce::Rectangle<int>(1, 1, 67, 21));
    EXPECT_EQ(panel->getUnisonVoicesReadout().getBounds(), juce::Rectangle<int>(138, 201, 65, 17));
    EXPECT_EQ(panel->getContentPopup().getBounds(), juce::Rectangle<int>(0, 0, 340, 21));
    EXPECT_EQ(panel->getBypassOverlay().getBounds(), panel->getLocalBounds());
    // The button is 23 pixels high over the full width, two more than the closed picker. The shape
    // checked next starts at 22 and is 383 high, so it ends at 405, one pixel short of the panel's
    // 406.
    EXPECT_EQ(panel->getBypassOverlay().getButton().getBounds(), juce::Rectangle<int>(0, 0, 340, 23));
    // The overlay covers everything below the 21-pixel header, inside the 1-pixel rim.
    EXPECT_EQ(panel->getBypassOverlay().shape.getBounds(),
              juce::Rectangle<float>(1.0f, 22.0f, 338.0f, 383.0f));

    // Knob, left, top and style number. Sizes are not listed; the check that the panel contains
    // the knob catches one that reaches over the edge.
    const std::tuple<QXVKnobContainer*, int, int, int> knobs[] = {
        {&panel->getUnisonDetuneKnob(), 48, 167, 4},
        {&panel->getUnisonWidthKnob(), 203, 167, 4},
        {&panel->getWaveEffectAmountKnob(), 25, 271, 5},
        {&panel->getPositionKnob(), 116, 236, 0},
        {&panel->getWarpEffectAmountKnob(), 228, 271, 5},
        {&panel->getPitchKnob(), 13, 337, 5},
        {&panel->getFineTuneKnob(), 89, 337, 5},
        {&panel->getPanKnob(), 163, 337, 5},
        {&panel->getLevelKnob(), 239, 337, 5}};
    for (const auto& [knob, x, y, style] : knobs)
    {
        SCOPED_TRACE(knob->getOwnParameterId());
        EXPECT_EQ(knob->getPosition(), juce::Point<int>(x, y));
        EXPECT_EQ(knob->getStyle(), style);
        EXPECT_TRUE(panel->getLocalBounds().contains(knob->getBounds()));
    }
    // The dropdown is 80 wide and centred on its knob, so its left edge is the knob's centre minus
    // 40. Computing it from the knob keeps the check valid if the knob's width changes.
    const auto& wave = panel->getWaveEffectAmountKnob().getBounds();
    EXPECT_EQ(panel->getWaveEffectDropdown().getBounds(),
              juce::Rectangle<int>(wave.getX() + wave.getWidth() / 2 - 40, 254, 80, 17));
    const auto& warp = panel->getWarpEffectAmountKnob().getBounds();
    EXPECT_EQ(panel->getWarpEffectDropdown().getBounds(),
              juce::Rectangle<int>(warp.getX() + warp.getWidth() / 2 - 40, 254, 80, 17));
    EXPECT_EQ(panel->getActiveButton().styleNumber, 24);

    const auto& wt = QXVHelpTexts::wavetableOscillator();
    const auto& unison = QXVHelpTexts::unison();
    const auto& source = QXVHelpTexts::soundSourceControls();
    // In the same order as getTooltipCarriers returns them. The loop runs over the carriers, so
    // this list needs an entry for each of them.
    const juce::String expected[] = {wt.position,         wt.waveEffectType,   wt.waveEffectAmount,
                                     wt.warpEffectType,   wt.warpEffectAmount, unison.unisonVoices,
                                     unison.unisonDetune, unison.unisonWidth,  source.pitch,
                                     source.fineTune,     source.level,        source.pan};
    const auto carriers = panel->getTooltipCarriers();
    for (size_t i = 0; i < carriers.size(); ++i)
    {
        SCOPED_TRACE(static_cast<int>(i));
        auto* client = dynamic_cast<juce::TooltipClient*>(carriers[i]);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getTooltip(), expected[i]);
    }
}

// One session serves all the cases, so each round first puts the key into the wanted state and
// only then builds the panel, whose display reads it. The range applies to the shown mode alone: a
// stored 7 is shown as 3, and the session still holds 7.
TEST_F(OscillatorPanelTest, TheDisplaysViewModeIsKeptInTheSessionWithinItsRange)
{
    const struct
    {
        const char* what;
        juce::var stored;
        int viewMode;
    } cases[] = {{"missing", {}, 0}, {"2", 2, 2}, {"7", 7, 3}, {"-1", -1, 0}, {"a text", "x", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::Identifier key("WAVETABLE_DISPLAY_1");
        if (c.stored.isVoid())
            session().removeProperty(key, nullptr);
        else
            session().setProperty(key, c.stored, nullptr);
        auto panel = makePanel(1);
        EXPECT_EQ(panel->getDisplayControls().getDisplay().viewModeKey, key);
        EXPECT_EQ(panel->getDisplayControls().getDisplay().viewMode, c.viewMode);
        ASSERT_TRUE(session().hasProperty(key));
        if (c.stored.isVoid())
        {
            EXPECT_EQ(static_cast<int>(session().getProperty(key)), 0) << "created as 0";
        }
        else
            EXPECT_EQ(session().getProperty(key), c.stored) << "a stored value stays";
    }
}

// Opens both menus to look at their items and dismisses them, then makes real choices and follows
// each one into the state tree and the caption.
TEST_F(OscillatorPanelTest, EffectMenusListTheirItemsStorePositionsAndNameTheChoice)
{
    MenuHook menus;
    auto panel = makePanel(1);
    const auto choose = [&](QXVDropdown& dropdown, int id)
    {
        auto& combo = dropdown.getDropdownBase();
        // The count is taken before the popup opens, since the menu arrives through the message
        // loop and earlier ones stay in the list. Waiting for a larger count makes sure the answer
        // goes to the new menu.
        const auto before = menus.menus.size();
        combo.showPopup();
        // A failed ASSERT in a lambda leaves only the lambda. The loop over the cases goes on to
        // its own checks.
        ASSERT_TRUE(dispatchUntil([&] { return menus.menus.size() > before; }, 1000));
        menus.answer(id);
        ASSERT_TRUE(dispatchUntil([&] { return combo.getSelectedId() == id; }, 1000));
        runMessageLoopFor(5);
    };

    panel->getWaveEffectDropdown().getDropdownBase().showPopup();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_EQ(menus.topLevel(), "None, -, Pitch >, Shape >, Time >, Fold >, Reduce >");
    EXPECT_EQ(menus.find(20)->text, "Redux");
    EXPECT_EQ(menus.find(2)->text, "Scan");
    EXPECT_EQ(menus.find(21)->text, "Chop");
    // 0 is what JUCE reports for a menu closed without a choice, so this picks no item.
    menus.answer(0);
    runMessageLoopFor(5);

    panel->getWarpEffectDropdown().getDropdownBase().showPopup();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    EXPECT_EQ(menus.topLevel(), "None, -, Filter >, Spectral >, Formant >, Harmonic >, Clip >");
    // Two items carry the text Shift, with ids 15 and 19. The text alone cannot tell them apart,
    // so the cases below choose by id.
    EXPECT_EQ(menus.find(15)->text, "Shift");
    EXPECT_EQ(menus.find(19)->text, "Shift");
    EXPECT_EQ(menus.find(24)->text, "Maximize");
    menus.answer(0);
    runMessageLoopFor(5);

    // The stored position is the item id minus one: id 20 is stored as 19. JUCE combo boxes keep
    // id 0 for nothing selected, so None has id 1 and is stored as 0. None comes last for each
    // menu, so its empty caption has to replace a real one.
    const struct
    {
        QXVDropdown* dropdown;
        const char* property;
        int id, stored;
        const char* name;
    } cases[] = {
        // The caption is the choice's category; "None" has none (drawn as "Time" or "Spectral").
        {&panel->getWaveEffectDropdown(), "Wavetable1TimeWarpMode", 20, 19, "Reduce"},
        {&panel->getWaveEffectDropdown(), "Wavetable1TimeWarpMode", 2, 1, "Pitch"},
        {&panel->getWaveEffectDropdown(), "Wavetable1TimeWarpMode", 1, 0, ""},
        {&panel->getWarpEffectDropdown(), "Wavetable1SpectralWarpMode", 19, 18, "Harmonic"},
        {&panel->getWarpEffectDropdown(), "Wavetable1SpectralWarpMode", 8, 7, "Spectral"},
        {&panel->getWarpEffectDropdown(), "Wavetable1SpectralWarpMode", 1, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.property) + " " + c.name);
        choose(*c.dropdown, c.id);
        EXPECT_EQ(static_cast<int>(synthState().getProperty(c.property)), c.stored);
        const auto& shown = c.dropdown == &panel->getWaveEffectDropdown() ? panel->getWaveEffectName()
                                                                          : panel->getWarpEffectName();
        EXPECT_EQ(shown, c.name);
    }
}

TEST_F(OscillatorPanelTest, TheUnisonColourRunsFromYellowToRedOverTheVoicesRangeFromAnySource)
{
    auto panel = makePanel(1);
    auto& readout = panel->getUnisonVoicesReadout();
    ASSERT_EQ(readout.getSlider().getMaximum(), 16.0);
    // The blend is the number of voices divided by 16, not its distance from 1. One voice gives
    // 1/16 and is already slightly off the plain yellow, 8 give 0.5, and 16 give 1, the full red.
    const struct
    {
        float voices;
        juce::uint32 colour;
    } cases[] = {
        {16.0f, 0xffff4647},
        {1.0f, juce::Colour(0xfffbcb15).interpolatedWith(juce::Colour(0xffff4647), 1.0f / 16.0f).getARGB()},
        {8.0f, juce::Colour(0xfffbcb15).interpolatedWith(juce::Colour(0xffff4647), 0.5f).getARGB()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.voices);
        setPlain(217, c.voices); // as the host would
        runMessageLoopFor(5);
        EXPECT_EQ(readout.getSlider().getValue(), c.voices);
        EXPECT_EQ(hex(panel->getUnisonColour().getARGB()), hex(c.colour));
        // The colour has to arrive in several places: the panel's own value, two fields of the
        // slider's look and the label. A missed one would leave part of the readout in the old
        // colour.
        auto& look = readout.getLookAndFeelOfSlider();
        EXPECT_EQ(hex(look.textColour.getARGB()), hex(c.colour));
        EXPECT_EQ(hex(look.normalTextColour.getARGB()), hex(c.colour));
        EXPECT_EQ(hex(readout.getLabel().findColour(juce::Label::textColourId).getARGB()), hex(c.colour));

        // Drawn: the readout's value text carries the colour (its brightest red-dominant pixel).
        const auto image = readout.createComponentSnapshot(readout.getLocalBounds(), true, 2.0f);
        // One matching pixel is enough, and a small difference is tolerated because glyph edges
        // are blended with the background. Drawing at double scale gives the strokes more solid
        // pixels.
        bool found = false;
        for (int y = 0; y < image.getHeight() && !found; ++y)
            for (int x = 0; x < image.getWidth() && !found; ++x)
                found = coloursMatch(image.getPixelAt(x, y).getARGB(), c.colour, 6);
        EXPECT_TRUE(found) << "the value is drawn in " << hex(c.colour);
    }
}

// A knob drag reaches the host as one gesture of one parameter, on either oscillator.
TEST_F(OscillatorPanelTest, AKnobDragReachesTheHostAsOneGesture)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    for (const int n : {1, 2})
    {
        SCOPED_TRACE(n);
        auto panel = makePanel(n);
        // Switched on first, because the knobs of an oscillator that is off are disabled and take
        // no mouse input.
        setActive(n, true);
        UiDriver driver(*panel);
        ASSERT_TRUE(driver.isReady());
        RecordingProcessorListener host(processor());
        for (auto* container : {&panel->getPositionKnob(), &panel->getLevelKnob()})
        {
            host.events.clear();
            auto& knob = container->getKnob();
            const auto centre = UiDriver::centreOf(knob);
            driver.press(knob, centre);
            // Five moves of 6 pixels upwards, ending at -30, where the button is released. However
            // many values they cause, there must be one begin and one end around them.
            for (int i = 1; i <= 5; ++i)
                driver.drag(knob, centre + juce::Point<float>(0.0f, -6.0f * static_cast<float>(i)));
            driver.release(knob, centre + juce::Point<float>(0.0f, -30.0f));
            UiDriver::settle(30);
            juce::StringArray begins, ends;
            int values = 0;
            for (const auto& e : host.events)
            {
                if (e.startsWith("begin "))
                    begins.add(e.fromFirstOccurrenceOf(" ", false, false));
                else if (e.startsWith("end "))
                    ends.add(e.fromFirstOccurrenceOf(" ", false, false));
                else if (e.startsWith("value "))
                    ++values;
            }
            ASSERT_EQ(begins.size(), 1);
            ASSERT_EQ(ends.size(), 1);
            EXPECT_EQ(begins[0], ends[0]);
            EXPECT_GT(values, 0);
        }
    }
}

// The unison controls talk to the display through two flags: needsRedraw asks for a new picture at
// the next frame, and showUnisonSpread is up while one of them is being dragged. The test first
// waits for other repaints to die down, then counts repaint requests over host changes, direct
// callbacks and a real drag.
TEST_F(OscillatorPanelTest, UnisonControlsOnlyFlagTheDisplayAndNeverRepaintIt)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    auto panel = makePanel(1);
    setActive(1, true);
    UiDriver driver(*panel);
    ASSERT_TRUE(driver.isReady());
    auto& display = panel->getDisplayControls().getDisplay();
    ASSERT_TRUE(dispatchUntil([&] { return display.getPaintCount() > 0; }, 2000)) << "drawn once";
    // The processor's start-up jobs and the switch-on's own refreshes (some
    // asynchronous) are over before counting: under load they land late.
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 10000));
    UiDriver::settle(200);
    // The display's own frame callback honours the flag and repaints; held
    // still here, so that only what the unison controls do is seen.
    display.setCallVBlankCallback(false);
    // Every repaint the display itself asks for passes its cached image (the
    // window system's own exposures do not).
    auto* requests = new RepaintRequestCounter();
    // The component takes ownership of the counter and deletes it when the image is replaced at
    // the end of the test. The raw pointer can be read only until then.
    display.setCachedComponentImage(requests);
    requests->requests = 0; // installing it repaints once

    // Lowers needsRedraw after each check, so that the next step has to raise it again.
    // showUnisonSpread is left as it is, since the end of a drag must lower that one itself.
    const auto expectFlags = [&](bool redraw, bool adjusting, const char* what)
    {
        EXPECT_EQ(display.needsRedraw, redraw) << what;
        EXPECT_EQ(display.showUnisonSpread, adjusting) << what;
        display.needsRedraw = false;
    };
    auto& detune = panel->getUnisonDetuneKnob();
    auto& width = panel->getUnisonWidthKnob();
    auto& voices = panel->getUnisonVoicesReadout().getSlider();

    // Changes coming from the host side ask for a new picture but do not count as a drag, so the
    // second flag stays down.
    setPlain(234, 0.7f);
    runMessageLoopFor(5);
    expectFlags(true, false, "detune changed");
    setPlain(235, 0.3f);
    runMessageLoopFor(5);
    expectFlags(true, false, "width changed");
    setPlain(217, 4.0f);
    runMessageLoopFor(5);
    expectFlags(true, false, "voices changed");

    // The casts give the list one element type. Calling the callbacks directly tests the wiring
    // without mouse input; the detune knob then gets a real drag as well.
    for (juce::Slider* slider : {static_cast<juce::Slider*>(&detune.getKnob()),
                                 static_cast<juce::Slider*>(&width.getKnob()), &voices})
    {
        slider->onDragStart();
        expectFlags(true, true, "drag start");
        slider->onDragEnd();
        expectFlags(true, false, "drag end");
    }
    // A real drag of the detune knob.
    driver.press(detune.getKnob(), UiDriver::centreOf(detune.getKnob()));
    EXPECT_TRUE(display.showUnisonSpread);
    driver.drag(detune.getKnob(), UiDriver::centreOf(detune.getKnob()) + juce::Point<float>(0.0f, -30.0f));
    driver.release(detune.getKnob(), UiDriver::centreOf(detune.getKnob()) + juce::Point<float>(0.0f, -30.0f));
    expectFlags(true, false, "after a drag");
    EXPECT_EQ(requests->requests, 0) << "the display waits for its own frame";
    UiDriver::settle(200);
    display.setCachedComponentImage(nullptr);
}

TEST_F(OscillatorPanelTest, SwitchedOffOnlyThePowerButtonWorksAndTheOverlayDimsTheBody)
{
    auto panel = makePanel(1);
    setActive(1, true);
    const auto onImage = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(hex(panel->getHeaderIcon().getColour().getARGB()), hex(0xff8d7aff));
    EXPECT_FALSE(panel->getBypassOverlay().isVisible());
    EXPECT_EQ(panel->getActiveButton().style->icon.rotation, 0.0f);
    // Opened while the oscillator is on, so that its closing can be put down to the switch-off.
    panel->getContentPopup().setBrowserOpen(true);

    setActive(1, false);
    EXPECT_FALSE(panel->isOscillatorOn());
    // Goes through the direct children, so a control added later is held to the same rule:
    // disabled while off, unless it is the power button or the overlay, which must still take the
    // click that switches on again.
    for (auto* child : panel->getChildren())
    {
        SCOPED_TRACE(child->getName());
        if (child == &panel->getActiveButton() || child == &panel->getBypassOverlay())
        {
            EXPECT_TRUE(child->isEnabled());
        }
        else
            EXPECT_FALSE(child->isEnabled());
    }
    EXPECT_TRUE(panel->getBypassOverlay().isVisible());
    auto& controls = panel->getDisplayControls();
    EXPECT_TRUE(controls.oscillatorOff);
    EXPECT_TRUE(controls.getDisplay().oscillatorOff);
    EXPECT_FALSE(controls.getDisplay().isEnabled());
    // The display is disabled but keeps its full alpha, while the octave readout fades. JUCE keeps
    // a component's alpha in 8 bits, so 0.3 comes back only approximately, hence the tolerance.
    EXPECT_EQ(controls.getDisplay().getAlpha(), 1.0f);
    EXPECT_NEAR(controls.getOctaveReadout().getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE(panel->getContentPopup().isBrowserOpen()) << "the picker closes";
    EXPECT_EQ(panel->getContentPopup().getBounds().getHeight(), 21);
    EXPECT_EQ(panel->getContentPopup().selectorButton->getButtonText(), "Inactive");
    EXPECT_EQ(hex(panel->getHeaderIcon().getColour().getARGB()), hex(0xff6f788a));
    EXPECT_NEAR(panel->getActiveButton().style->icon.rotation, juce::MathConstants<float>::halfPi, 1e-6f);

    // Measured: the body under the header is darker, the header strip is not covered.
    const auto offImage = panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f);
    // A bright knob face under the overlay, and a part of the strip that no control covers.
    const auto body = panel->getPositionKnob().getBounds().reduced(4);
    const juce::Rectangle<int> header(265, 3, 45, 15);
    // Brightness runs from 0 to 255. The body must lose more than 3 steps, and the strip may
    // differ by no more than 2, which allows for small drawing differences.
    EXPECT_LT(brightness(offImage, body), brightness(onImage, body) - 3.0);
    EXPECT_NEAR(brightness(offImage, header), brightness(onImage, header), 2.0);

    setActive(1, true);
    EXPECT_FALSE(panel->getBypassOverlay().isVisible());
    EXPECT_TRUE(panel->getPositionKnob().isEnabled());
    EXPECT_EQ(controls.getOctaveReadout().getAlpha(), 1.0f);
    EXPECT_NE(panel->getContentPopup().selectorButton->getButtonText(), "Inactive");
    EXPECT_EQ(hex(panel->getHeaderIcon().getColour().getARGB()), hex(0xff8d7aff));
}

// Records the write of the property and the fades around it in one journal, so that their order
// can be checked and not only their number.
TEST_F(OscillatorPanelTest, AClickOnTheHeaderStripSwitchesOnInsideTheOutputFade)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    auto panel = makePanel(1);
    setActive(1, false);
    UiDriver driver(*panel);
    ASSERT_TRUE(driver.isReady());
    Journal journal;
    // Created after setActive, so that the write made there is not in the journal.
    PropertyJournal writes(synthState(), journal);
    processor().journal = &journal;
    processor().fadeOuts = processor().fadeIns = 0;

    // Outside the power button and the picker's controls, in the 23-pixel strip.
    const juce::Point<float> strip(290.0f, 11.0f);
    // Proves first that the point belongs to the overlay's button, so the click really tests the
    // strip and not a control lying on it.
    EXPECT_EQ(panel->getComponentAt(strip.toInt()), &panel->getBypassOverlay().getButton());
    driver.click(*panel, strip);
    ASSERT_TRUE(dispatchUntil([&] { return storedActive(1); }, 1000));
    EXPECT_TRUE(panel->isOscillatorOn());
    EXPECT_FALSE(panel->getBypassOverlay().isVisible());
    EXPECT_EQ(processor().fadeOuts, 1);
    EXPECT_EQ(processor().fadeIns, 1);
    // The property has to change between the two fades, while the output is down, so that the
    // switch is not heard as a jump.
    EXPECT_EQ(journal.joined(), "fade-out, write Wavetable1Active, fade-in");

    // On: the strip does nothing (the overlay is gone; the overlay's button does nothing either).
    UiDriver::settle(UiDriver::separateClicksMs);
    EXPECT_NE(panel->getComponentAt(strip.toInt()), &panel->getBypassOverlay().getButton());
    driver.click(*panel, strip);
    runMessageLoopFor(20);
    // Called directly, because the hidden button can no longer be clicked. With the oscillator on,
    // its handler must change nothing and start no second fade.
    panel->getBypassOverlay().getButton().onClick();
    EXPECT_TRUE(storedActive(1));
    EXPECT_EQ(processor().fadeOuts, 1);

    // The power button switches off, inside its fade, and the icon turns a quarter.
    UiDriver::settle(UiDriver::separateClicksMs);
    // A pause comes before this click, as two clicks close together would count as a double click.
    driver.click(panel->getActiveButton());
    ASSERT_TRUE(dispatchUntil([&] { return !storedActive(1); }, 1000));
    EXPECT_EQ(processor().fadeOuts, 2);
    EXPECT_EQ(processor().fadeIns, 2);
    EXPECT_TRUE(panel->getBypassOverlay().isVisible());
    EXPECT_NEAR(panel->getActiveButton().style->icon.rotation, juce::MathConstants<float>::halfPi, 1e-6f);
    // The journal is local while the processor belongs to the fixture and lives longer, so the
    // pointer is taken back here.
    processor().journal = nullptr;
}

// Two panels share one bus. A message that names an oscillator switches on or updates just that
// one, while the effect captions are refreshed on both.
TEST_F(OscillatorPanelTest, BusMessagesReachTheirOscillatorsPanelOnlyAndBothRefresh)
{
    auto panel1 = makePanel(1);
    auto panel2 = makePanel(2);
    setActive(1, false);
    setActive(2, false);

    post(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2);
    ASSERT_TRUE(dispatchUntil([&] { return storedActive(2); }, 1000));
    runMessageLoopFor(5);
    EXPECT_TRUE(panel2->isOscillatorOn());
    EXPECT_FALSE(panel1->isOscillatorOn());
    EXPECT_FALSE(storedActive(1));

    // Stored from elsewhere: after the next message both panels name the choices.
    auto& display1 = panel1->getDisplayControls().getDisplay();
    auto& display2 = panel2->getDisplayControls().getDisplay();
    synthState().setProperty("Wavetable1TimeWarpMode", 5, nullptr);      // "Skew"
    synthState().setProperty("Wavetable2SpectralWarpMode", 23, nullptr); // "Maximize"
    runMessageLoopFor(5);
    post(QXVMessageNames::newWavetableLoaded(2));
    ASSERT_TRUE(dispatchUntil([&] { return display2.getImmediateFrameUpdates() == 1; }, 1000));
    runMessageLoopFor(10);
    EXPECT_EQ(display1.getImmediateFrameUpdates(), 0);
    // The message named oscillator 2, yet panel 1 has its caption updated too. The tree stores
    // item positions and the caption shows the category: position 5 is under Shape, position 23
    // under Clip.
    EXPECT_EQ(panel1->getWaveEffectName(), "Shape");
    EXPECT_EQ(panel2->getWarpEffectName(), "Clip");

    post(QXVMessageNames::newWavetableLoaded(1));
    post(QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1);
    // Waits for the effect of the message posted last, then runs on a little so that the one
    // before it is handled as well.
    ASSERT_TRUE(dispatchUntil([&] { return storedActive(1); }, 1000));
    runMessageLoopFor(10);
    // Both counts are 1: each display counted the loaded message with its own number, and the
    // dispatch messages added nothing.
    EXPECT_EQ(display1.getImmediateFrameUpdates(), 1);
    EXPECT_EQ(display2.getImmediateFrameUpdates(), 1);
    EXPECT_TRUE(panel1->isOscillatorOn());
}

TEST_F(OscillatorPanelTest, GetMoreOpensTheWavetableBrowserThenClosesThePicker)
{
    auto panel = makePanel(2);
    setActive(2, true);
    auto& picker = panel->getContentPopup();
    picker.setBrowserOpen(true);
    // An open picker covers the whole panel; closed, it shrinks back to the 21-pixel header.
    ASSERT_EQ(picker.getBounds(), panel->getLocalBounds());
    RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_VIEW, QXVMessageNames::BROWSER_VIEW_TAB_CLICKED});

    picker.getMoreButton->onClick();
    // The picker must be closed as soon as the click handler returns, before the message loop has
    // run. The messages are read after the wait that follows.
    EXPECT_FALSE(picker.isBrowserOpen());
    EXPECT_EQ(picker.getBounds(), juce::Rectangle<int>(0, 0, 340, 21));
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 2; }, 1000));
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::SHOW_VIEW);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 2);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::BROWSER_VIEW_TAB_CLICKED);
    EXPECT_EQ(static_cast<int>(bus.messages[1].value1), 1);
    for (const auto& m : bus.messages)
        EXPECT_TRUE(m.value2.isVoid() && m.value3.isVoid() && m.value4.isVoid());

    // The picker's arrows: the next button's colours, copied to the previous one.
    const auto* next = picker.nextButton->style.get();
    const auto* previous = picker.previousButton->style.get();
    // The next button is held against fixed colours and the previous one against the next, so a
    // copy that misses a state shows up here.
    EXPECT_EQ(hex(next->colourOff.getARGB()), hex(0xff6f788a));
    EXPECT_EQ(hex(next->colourOffOver.getARGB()), hex(0xfff2f2f5));
    EXPECT_EQ(previous->colourOff, next->colourOff);
    EXPECT_EQ(previous->colourOffOver, next->colourOffOver);
    EXPECT_EQ(previous->colourOn, next->colourOn);
    EXPECT_EQ(previous->colourOnOver, next->colourOnOver);
}

TEST_F(OscillatorPanelTest, TheEngineAreaPlacesBothPanelsWholeSideBySide)
{
    QXVEngineArea area(pi());
    area.setSize(700, 446);
    for (int n : {1, 2})
    {
        auto& panel = area.getWavetablePanel(n);
        // Panel 1 spans 7 to 347 and panel 2 spans 354 to 694, which leaves a gap of 7 between
        // them and 6 pixels at the right of the 700. Downwards both end at 413 of 446.
        EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(n == 1 ? 7 : 354, 7, 340, 406));
        EXPECT_TRUE(panel.getTransform().isIdentity()) << "the panel keeps its own layout, unscaled";
        EXPECT_TRUE(area.getLocalBounds().contains(panel.getBounds()));
    }
    EXPECT_LE(area.getWavetablePanel(1).getRight(), area.getWavetablePanel(2).getX()) << "side by side";
}
