/*
 * Builds the chorus, distortion, phaser, compressor, EQ and filter views through the rack's
 * factory and compares them with literal tables. Helpers turn each control into a short string for
 * its look and another for the property it drives, so a change of order, style, tooltip or binding
 * shows up as a differing row. Further steps work the controls and read the result back from the
 * node's state tree, the global settings or the view. The tests share one processor, so what one
 * of them writes stays there for the next. Anything that travels as a message needs the message
 * loop to run before it can be checked.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "ui/effects/QXVQuillaneCompressorView.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

using namespace tessaly::test::ui;

namespace
{
// Slot A's modules of the effects these views show.
constexpr int chorusA = 56, filterA = 58, eqA = 59, distortionA = 60, phaserA = 61, compressorA = 63;

// A control as "<kind> <style>" with a toggle's caption, then "|" and the
// first line of its tooltip.
juce::String describe(juce::Component& c)
{
    // The casts are tried from top to bottom and the first that succeeds names the control, so a
    // class placed further down is reached only if the ones above don't match. A control that
    // matches none still gives a row, "other", which keeps the rows aligned with the controls.
    juce::String kind;
    if (auto* knob = dynamic_cast<QXVKnobContainer*>(&c))
        kind = "knob " + juce::String(knob->getStyle());
    else if (auto* button = dynamic_cast<QXVButton*>(&c))
        kind = "button " + juce::String(button->styleNumber) +
               (button->getButtonText().isNotEmpty() ? " '" + button->getButtonText() + "'" : juce::String());
    else if (auto* dropdown = dynamic_cast<QXVDropdown*>(&c))
    {
        // Taking the address lets a failed cast give null; a cast on the reference would throw
        // instead. Here too the first match decides, and the words are this test's own labels for
        // the style classes.
        auto* style = &dropdown->getStyle();
        kind = dynamic_cast<QXVDD_FlatTextCentered*>(style) != nullptr ? "dropdown 4"
               : dynamic_cast<QXVDD_FlatText*>(style) != nullptr       ? "dropdown flat"
               : dynamic_cast<QXVDD_DarkPrimary*>(style) != nullptr    ? "dropdown default"
                                                                       : "dropdown other";
    }
    else if (dynamic_cast<QXVValueReadoutSlider*>(&c) != nullptr)
        kind = "readout";
    else if (auto* radio = dynamic_cast<QXVTwoOptionRadioButton*>(&c))
        kind = juce::String(radio->styleNumber == QXVTwoOptionLook::Horizontal ? "switch horizontal"
                            : radio->styleNumber == QXVTwoOptionLook::Vertical ? "switch vertical"
                                                                               : "switch other") +
               " " + radio->firstOptionText + "/" + radio->secondOptionText;
    else if (dynamic_cast<QXVCoreEffectLfoPanel*>(&c) != nullptr)
        kind = "lfo";
    else if (dynamic_cast<QXVVelkorEQView::QXVYScaleOption*>(&c) != nullptr)
        kind = "gain scale";
    else if (dynamic_cast<QXVDorrelFilterResponseView*>(&c) != nullptr)
        kind = "response";
    else
        kind = "other";
    // Without a newline the whole tooltip is kept, and without a tooltip the row ends in a bare
    // "|", as in "lfo|" for the phaser.
    return kind + "|" + getControlTooltip(c).upToFirstOccurrenceOf("\n", false, false);
}

std::vector<juce::String> describeAll(const QXVEffectPanelBase& view)
{
    // Keeps the order of getControls(), so the row at index i describes the control at index i.
    // bindingsOf() does the same, and the two tables of a test can be read side by side.
    std::vector<juce::String> rows;
    for (auto* c : view.getControls())
        rows.push_back(describe(*c));
    return rows;
}

juce::String bindingOf(juce::Component& c)
{
    // A dropdown isn't asked itself: the combo box inside it holds the binding.
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&c))
        return dropdown->getDropdownBase().getBoundProperty().toString();
    // An id such as "<module>_Morph" is cut to "Morph", so the tables hold for whatever module the
    // view is connected to. A parameter control with an empty id falls through to the value tree
    // test below.
    if (auto* p = dynamic_cast<QXVParameterControlBase*>(&c);
        p != nullptr && p->getOwnParameterId().isNotEmpty())
        return p->getOwnParameterId().fromLastOccurrenceOf("_", false, false);
    if (auto* v = dynamic_cast<QXVValueTreeControlBase*>(&c))
        return v->getBoundProperty().toString();
    // Controls without a binding, such as the page tabs or the filter's response, appear as an
    // empty string in the tables.
    return {};
}

std::vector<juce::String> bindingsOf(const QXVEffectPanelBase& view)
{
    std::vector<juce::String> all;
    for (auto* c : view.getControls())
        all.push_back(bindingOf(*c));
    return all;
}

// The menu of a combo box as "text=id" with "-" for a separator.
juce::StringArray menuOf(juce::ComboBox& box)
{
    juce::StringArray items;
    // The iterator descends into submenus, so entries at every depth land in one flat list.
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        // An entry that opens a submenu is left out, because its children are listed by the
        // iterator anyway and it isn't a choice itself.
        if (item.isSeparator)
            items.add("-");
        else if (item.subMenu == nullptr)
            items.add(item.text + "=" + juce::String(item.itemID));
    }
    return items;
}

class EffectViewConstruction : public ::testing::Test
{
protected:
    // Made once before the first test and deleted after the last. Tests therefore must not assume
    // fresh node state: they compare with a value read beforehand or set the value they start
    // from.
    static void SetUpTestSuite() { instance = new Instance(); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    static juce::ValueTree stateOf(int module)
    {
        return pi()->getAudioGraphManager()->getNodeStateTree(module);
    }

    // Makes the factory's view for a node type and hands it over as the concrete class. The type
    // picks the view while the module picks the node it works on, so the two must belong together:
    // 4 goes with chorusA, 12 with filterA. A module of -1 leaves the view unconnected.
    template <typename View> std::unique_ptr<View> make(int type, int module = -1)
    {
        auto made = QXVTessalyEffectPanel::_createEffectPanelForType(pi(), type);
        auto* view = dynamic_cast<View*>(made.get());
        EXPECT_NE(view, nullptr);
        // Ownership moves from the base pointer to the typed one; without the release both would
        // delete the same view.
        made.release();
        std::unique_ptr<View> owned(view);
        if (view != nullptr && module >= 0)
        {
            // The number comes first, so that connecting already finds the module the view stands
            // for.
            view->nodeId = module;
            view->connectToNode();
        }
        if (view != nullptr)
            view->setSize(746, 432);
        return owned;
    }
    static Instance* instance;
};
Instance* EffectViewConstruction::instance = nullptr;

using Rows = std::vector<juce::String>;
} // namespace

TEST_F(EffectViewConstruction, ChorusControlsInOrderWithTheirKindsStylesAndTooltips)
{
    auto view = make<QXVTarvoChorusView>(4, chorusA);
    EXPECT_EQ(
        describeAll(*view),
        (Rows{"button 0 'Sync'|Rate Sync", "knob 5|LFO Rate", "knob 0|Modulation Depth", "knob 0|Time",
              "knob 3|Width", "dropdown flat|Voices", "knob 3|Feedback", "button 12 'Smooth'|Chorus Mode",
              "dropdown 4|Filter Mode", "knob 4|Highpass", "knob 4|Lowpass", "button 3|Modulation Bypass",
              "knob 5|LFO Randomize", "button 3|Chorus Filter"}));
    // Row by row the counterpart of the table above: "Sync" in the first row switches
    // ModRateTessalyMapping, "Voices" in the sixth sets VoiceCountOption.
    EXPECT_EQ(bindingsOf(*view),
              (Rows{"ModRateTessalyMapping", "ModRate", "ModDepth", "TimeNorm", "Width", "VoiceCountOption",
                    "Feedback", "SmoothModeActive", "CrossoverModeActive", "HPFreq", "LPFreq", "ModBypass",
                    "ModRandomize", "FilterBypass"}));
    // The rows hold just the first line of a tooltip, so text further down has to be looked up in
    // the full one.
    EXPECT_TRUE(getControlTooltip(*view->depthKnob).contains("the effect"));
    // The mix knob isn't among getControls(), hence the separate check. Its property is "DryWet"
    // here but "WetDry" in the EQ.
    EXPECT_EQ(bindingOf(view->getMixKnob()), "DryWet");
}

TEST_F(EffectViewConstruction, ChoosingTwelveVoicesStoresItsIndexForTheNode)
{
    auto view = make<QXVTarvoChorusView>(4, chorusA);
    auto& box = view->voicesDropdown->getDropdownBase();
    // The item ids are the voice counts themselves, whereas the node stores the position in the
    // list.
    EXPECT_EQ(menuOf(box).joinIntoString(" "), "2=2 4=4 8=8 12=12 16=16 24=24");
    // The synchronous notification runs the listeners inside this call, so the state can be read
    // on the next line. Id 12 is the fourth of 2, 4, 8, 12 and is stored as 3.
    box.setSelectedId(12, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(stateOf(chorusA).getProperty("VoiceCountOption")), 3);
    // The first entry must give 0, which shows that the stored index counts from zero.
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(stateOf(chorusA).getProperty("VoiceCountOption")), 0);
    EXPECT_EQ(menuOf(view->filterModeDropdown->getDropdownBase()).joinIntoString(" "),
              "Filter=1 Multi-Band=2");
}

TEST_F(EffectViewConstruction, DistortionControlsLinkedShapesAndPages)
{
    auto view = make<QXVMultiJorvinDistortionView>(6, distortionA);
    EXPECT_EQ(describeAll(*view), (Rows{"dropdown default|Positive Distortion Type",
                                        "dropdown default|Negative Distortion Type",
                                        "knob 0|Positive Distortion Shape",
                                        "knob 0|Negative Distortion Shape",
                                        "button 10|Shape Link",
                                        "button 10|Shape Link",
                                        "knob 4|Blend",
                                        "knob 5|Input Drive",
                                        "button 10|Auto Gain",
                                        "knob 5|Squash",
                                        "button 0 'Two-Stage'|Two-Stage",
                                        "switch horizontal Hard/Smooth|Blend Mode",
                                        "button 3|Tone",
                                        "button 0 'Tune'|Resonance Tune",
                                        "knob 5|Resonance",
                                        "knob 5|Resonance Frequency",
                                        "knob 5|Damping Filter",
                                        "knob 5|Bass Boost",
                                        "button 27|Multi-Jorvin View",
                                        "button 28|Multi-Band View"}));
    // Both "Shape Link" rows name the same property, which is what ties the two buttons together.
    // The two page tabs at the end have none, since the page is kept in the global settings and
    // not in the node.
    EXPECT_EQ(bindingsOf(*view), (Rows{"PositiveDistType",
                                       "NegativeDistType",
                                       "PositiveShape",
                                       "NegativeShape",
                                       "LinkDistShapes",
                                       "LinkDistShapes",
                                       "BlendPosition",
                                       "DriveGain",
                                       "AutoGainCompActive",
                                       "Squash",
                                       "NumberOfStages",
                                       "SmoothBlendModeActive",
                                       "FiltersBypass",
                                       "ResonanceFreqTessalyMapping",
                                       "ResonanceGain",
                                       "ResonanceFreq",
                                       "Damping",
                                       "BassBoost",
                                       "",
                                       ""}));

    // Either link button toggles the one link; the other shows it.
    const bool before = view->secondShapeLinkButton->getToggleState();
    // triggerClick() only posts the click, so the button changes while the message loop runs
    // below, not in this call.
    view->firstShapeLinkButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // Compared with the earlier reading and not with a fixed value, because the link lives in the
    // shared node state. The single click leaves it flipped for later tests.
    EXPECT_NE(view->secondShapeLinkButton->getToggleState(), before);
    EXPECT_EQ(view->firstShapeLinkButton->getToggleState(), view->secondShapeLinkButton->getToggleState());

    // The page choice is remembered per module in the global settings.
    const juce::Identifier key("MB_VIEW_ACTIVE_" + juce::String(distortionA));
    view->multiBandPageTab->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(view->getPage(), 1);
    EXPECT_TRUE(view->multiBandPageTab->getToggleState());
    EXPECT_FALSE(view->singlePageTab->getToggleState());
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check. The read after selectPage(0) uses true for the same reason.
    EXPECT_TRUE(static_cast<bool>(pi()->getGlobalInfo()->getProperty(key, false)));
    // A second view for the same module must open on page 1 by itself, which it can only know from
    // the stored setting.
    auto again = make<QXVMultiJorvinDistortionView>(6, distortionA);
    EXPECT_EQ(again->getPage(), 1);
    // Checks the way back to the first page and also leaves the stored setting at false.
    again->selectPage(0);
    EXPECT_FALSE(static_cast<bool>(pi()->getGlobalInfo()->getProperty(key, true)));
}

TEST_F(EffectViewConstruction, PhaserControlsPadNotchesModesAndBlendLines)
{
    auto view = make<QXVPardunePhaserView>(7, phaserA);
    EXPECT_EQ(describeAll(*view),
              (Rows{"knob 0|Center Frequency", "knob 3|Bend", "knob 3|Center Spread", "knob 9|Mod Balance",
                    "knob 4|Stereo", "knob 3|Feedback", "button 10|Cross-Feedback", "readout|Notches",
                    "dropdown flat|Phaser Mode", "lfo|"}));
    // "Center Spread" moves Spread, "Stereo" moves CenterSpread.
    EXPECT_EQ(bindingsOf(*view),
              (Rows{"CenterFreq", "Bend", "Spread", "ModBalance", "CenterSpread", "Feedback",
                    "CrossFeedbackActive", "NumberOfNotches", "PhaserMode", ""}));
    // Separators take no id: the ids run from 1 to 7 across the three groups.
    EXPECT_EQ(menuOf(view->phaserModeDropdown->getDropdownBase()).joinIntoString(", "),
              "Classic=1, Inverted=2, Clean=3, -, Low Pass=4, High Pass=5, Band Pass=6, -, Disperse=7");

    // Whole numbers from 1 to 24 only.
    auto& notches = view->notchesSlider->getSlider();
    // Each pair is the value asked for and the value kept: 3.4 rounds down to 3 and 7.6 up to 8,
    // while 0 and 40 are held at the ends, 1 and 24.
    for (const auto& [asked, kept] : std::vector<std::pair<double, double>>{
             {0.0, 1.0}, {3.4, 3.0}, {7.6, 8.0}, {24.0, 24.0}, {40.0, 24.0}})
    {
        notches.setValue(asked, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(notches.getValue(), kept) << asked;
    }

    auto& pad = *view->notchDisplay->pad;
    EXPECT_EQ(pad.handleStyle, 2);
    // The vertical range reaches 0.05 beyond 0 and 1 on either side, so a handle at an extreme
    // value doesn't sit right on the pad's edge.
    EXPECT_FLOAT_EQ(pad.yMin, -0.05f);
    EXPECT_FLOAT_EQ(pad.yMax, 1.05f);
    EXPECT_FLOAT_EQ(pad.valueLabelWidth, 58.0f);

    // The panel's own row is "lfo|" without a tooltip; the text belongs to the depth knob inside
    // it.
    EXPECT_EQ(getControlTooltip(view->lfoPanel->getDepthKnob()), QXVPardunePhaserView::lfoDepthTooltip());
    EXPECT_TRUE(QXVPardunePhaserView::lfoDepthTooltip().contains(
        "Bend, Center, and Spread. Use Mod Balance to set the mix"));

    // The blend lines lie over the controls but every click reaches what lies beneath.
    view->resized();
    // With the lines hidden, notes what lies at the centre of each control. getComponentAt() gives
    // the innermost component there, which may be a child of the control, so the later comparison
    // is with this record and not with the control.
    std::vector<juce::Component*> beneath;
    view->blendLines->setVisible(false);
    for (auto* control : view->getControls())
        beneath.push_back(view->getComponentAt(control->getBounds().getCentre()));
    view->blendLines->setVisible(true);
    // Fixes the area the lines cover, x 262 to 540 and y 321 to 354. If they had no size or lay
    // elsewhere, the comparison below would pass without testing anything.
    ASSERT_EQ(view->blendLines->getBounds(), juce::Rectangle<int>(262, 321, 278, 33));
    // Now that the lines are visible, each point must still lead to the component noted before.
    // That holds only if the lines don't claim the mouse there.
    for (size_t i = 0; i < beneath.size(); ++i)
        EXPECT_EQ(view->getComponentAt(view->getControls()[i]->getBounds().getCentre()), beneath[i])
            << describe(*view->getControls()[i]);
}

TEST_F(EffectViewConstruction, CompressorControlsBandsAdaptiveTimeAndLabels)
{
    auto view = make<QXVQuillaneCompressorView>(10, compressorA);
    EXPECT_EQ(
        describeAll(*view),
        (Rows{"dropdown flat|Compressor Bands", "button 12 'Stereo'|Stereo Mode", "readout|Channel Link",
              "knob 4|Attack Time", "knob 4|Release Time", "readout|Adaptive Time", "knob 5|Downward Ratio",
              "knob 5|Upward Ratio", "knob 5|Downward Threshold", "knob 5|Upward Threshold",
              "readout|Soft Knee", "knob 4|Tilt", "knob 4|Makeup Gain"}));
    // The "Compressor Bands" dropdown is bound to NumberOfCrossovers, so what it shows and what it
    // stores differ by one.
    EXPECT_EQ(
        bindingsOf(*view),
        (Rows{"NumberOfCrossovers", "MidSideActive", "ChannelLinkAmount", "AttackSec", "ReleaseSec",
              "AdaptiveTimeAmount", "DownwardRatioScalar", "UpwardRatioScalar", "DownwardThresholdOffset",
              "UpwardThresholdOffset", "SoftKneeDB", "ThresholdTiltDB", "MakeupGainDB"}));
    EXPECT_EQ(menuOf(view->bandCountDropdown->getDropdownBase()).joinIntoString(" "),
              "1=1 2=2 3=3 4=4 5=5 6=6");

    // Both ratio knobs carry the same short caption under different tooltips, and so do the
    // threshold knobs.
    for (auto* knob : {view->downwardRatioKnob.get(), view->upwardRatioKnob.get()})
        EXPECT_EQ(knob->getValueLabel().customText, "Ratio");
    for (auto* knob : {view->downwardThresholdKnob.get(), view->upwardThresholdKnob.get()})
        EXPECT_EQ(knob->getValueLabel().customText, "Threshold");

    // -100 % to 100 %, back to 50 % on reset.
    auto& adaptive = *view->adaptiveTimeReadout;
    EXPECT_DOUBLE_EQ(adaptive.getSlider().getMinimum(), -1.0);
    EXPECT_DOUBLE_EQ(adaptive.getSlider().getMaximum(), 1.0);
    // Moves the value well away from 0.5 first, so that the reset has something to undo.
    adaptive.getSlider().setValue(-0.8, juce::sendNotificationSync);
    adaptive.resetToDefault(false);
    EXPECT_NEAR(static_cast<double>(stateOf(compressorA).getProperty("AdaptiveTimeAmount")), 0.5, 1e-6);

    // A band count choice reaches the display, which applies that count's crossovers.
    const int before = view->getBandCountChanges();
    // Four bands have three crossovers between them, so id 4 is stored as 3. A combo box reports
    // only a change, so the choice must differ from the one already selected.
    view->bandCountDropdown->getDropdownBase().setSelectedId(4, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // Greater than before, not exactly one more: the test leaves open how many times a single
    // choice is counted.
    EXPECT_GT(view->getBandCountChanges(), before);
    EXPECT_EQ(static_cast<int>(stateOf(compressorA).getProperty("NumberOfCrossovers")), 3);
    // Stops the test here if there is no display, since the next line dereferences it.
    ASSERT_NE(view->display, nullptr);
    EXPECT_EQ(view->display->getRememberedCount(), 3);
}

TEST_F(EffectViewConstruction, EqControlsRoutingAndGainScale)
{
    auto view = make<QXVVelkorEQView>(11, eqA);
    EXPECT_EQ(describeAll(*view),
              (Rows{"knob 3|Morph", "knob 3|Shift", "knob 3|Pinch", "knob 3|Spread", "knob 3|Scale",
                    "switch vertical Series/Parallel|Routing Mode", "button 10|Filter Solo",
                    "button 10|Adaptive Q", "gain scale|Gain Scale"}));
    // Captions and properties don't always share a word: "Shift" drives Offset, and "Routing Mode"
    // drives ParallelMode. The gain scale has no binding and reports through a callback instead.
    EXPECT_EQ(bindingsOf(*view), (Rows{"Morph", "Offset", "Pinch", "Spread", "Scale", "ParallelMode",
                                       "SoloFilterDifference", "AdaptiveQMode", ""}));
    EXPECT_EQ(bindingOf(view->getMixKnob()), "WetDry");

    auto& box = view->gainScaleOption->getDropdown().getDropdownBase();
    EXPECT_EQ(menuOf(box).joinIntoString(", "), "6 dB=1, 18 dB=2, 36 dB=3");
    // Without the editor nothing receives the range; with it, the item's index.
    box.setSelectedId(2, juce::sendNotificationSync);
    // Lets the first choice run its course while setGainRange is still empty, so it can't be
    // delivered late to the callback set below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    std::vector<std::pair<int, bool>> ranges;
    view->setGainRange = [&ranges](int index, bool notify) { ranges.emplace_back(index, notify); };
    // Id 3 is the third item, so the callback gets index 2 and true as its second argument.
    box.setSelectedId(3, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    // Exactly one call: the choice made before the callback was set isn't sent afterwards.
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(2, true));
}

TEST_F(EffectViewConstruction, FilterControlsTypeMenuReadoutsAndResponse)
{
    auto view = make<QXVDorrelFilterView>(12, filterA);
    EXPECT_EQ(
        describeAll(*view),
        (Rows{"dropdown 4|Filter Type", "knob 0|Cutoff", "knob 0|Morph", "knob 0|Resonance", "knob 3|Spread",
              "knob 3|Amp Mod", "knob 3|Crossover Frequency", "button 3|Low Crossover",
              "button 0 'Mono Lows'|Mono Lows", "knob 4|Cutoff Follow", "knob 4|Morph Follow",
              "readout|Attack Time", "readout|Release Time", "button 0 'Tune'|Cutoff Tune", "response|"}));
    EXPECT_EQ(bindingsOf(*view),
              (Rows{"FilterMode", "Cutoff", "Morph", "NormResonance", "Spread", "AmpMod", "LowCrossoverFreq",
                    "LowBandBypass", "MonoLowBandActive", "CutoffFollow", "MorphFollow", "FollowAttack",
                    "FollowRelease", "CutoffTessalyMapping", ""}));

    int types = 0;
    // Counts the real choices only. Separators are skipped here, and submenu headings were already
    // left out by menuOf().
    for (const auto& item : menuOf(view->typeDropdown->getDropdownBase()))
        types += item != "-" ? 1 : 0;
    EXPECT_EQ(types, 59);

    // Each row holds the readout, its lowest and highest value, the skew, the reset value and the
    // caption.
    const std::vector<std::tuple<QXVValueReadoutSlider*, double, double, double, double, const char*>>
        readouts{
            {view->followAttackReadout.get(), 0.0001, 0.5, 0.5, 0.005, "Attack"},
            {view->followReleaseReadout.get(), 0.001, 1.0, 0.25, 0.25, "Release"},
        };
    for (const auto& [readout, low, high, skew, reset, title] : readouts)
    {
        auto& slider = readout->getSlider();
        EXPECT_DOUBLE_EQ(slider.getSkewFactor(), skew) << title;
        // Asks for a value beyond each end and expects the limit. For the attack, 0.00001 becomes
        // 0.0001 and 1.5 becomes 0.5.
        slider.setValue(low / 10.0, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(slider.getValue(), low) << title;
        slider.setValue(high * 3.0, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(slider.getValue(), high) << title;
        // The reset value is stored as a float, so the expected double is narrowed before the
        // comparison.
        EXPECT_FLOAT_EQ(readout->resetValue, static_cast<float>(reset)) << title;
        EXPECT_TRUE(readout->resetEnabled) << title;
        EXPECT_EQ(readout->getLookAndFeelOfSlider().caption, title);
    }

    auto& pad = *view->response->pad;
    EXPECT_EQ(pad.handleStyle, 2);
    EXPECT_FLOAT_EQ(pad.xMin, 6.0f);
    EXPECT_FLOAT_EQ(pad.xMax, 22000.0f);
    // Compares pointers: the response must use the very parameter object the crossover knob is
    // bound to, not one that merely has the same value.
    EXPECT_EQ(view->response->crossoverParameter, view->crossoverKnob->getBoundParameter());
}

namespace
{
// Counts the writes of one property of a tree.
struct WriteCounter : juce::ValueTree::Listener
{
    // Keeps its own handle to the tree, because a listener is registered with one ValueTree object
    // and hears changes only as long as that object exists.
    WriteCounter(juce::ValueTree t, juce::Identifier k) : tree(std::move(t)), key(std::move(k))
    {
        tree.addListener(this);
    }
    ~WriteCounter() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& changed) override
    {
        // ValueTree sends nothing when a property is set to the value it already has, so this
        // counts changes. Changes in child trees arrive here as well, and only the property name
        // is compared.
        count += changed == key ? 1 : 0;
    }
    juce::ValueTree tree;
    juce::Identifier key;
    int count = 0;
};
} // namespace

TEST_F(EffectViewConstruction, TheFilterTypeSetsTheNodesRangesOnlyWhenTheyChange)
{
    auto view = make<QXVDorrelFilterView>(12, filterA);
    auto state = stateOf(filterA);
    auto* parameters = pi()->getParameterManager();
    // Parameter ids are the module's id, an underscore and the property name, the form that
    // bindingOf() cuts apart.
    const auto id = QXVModuleIds::moduleIdForNumber(filterA);
    auto* morph = parameters->getParameter(id + "_Morph");
    auto* resonance = parameters->getParameter(id + "_NormResonance");
    ASSERT_NE(morph, nullptr);
    ASSERT_NE(resonance, nullptr);

    // type, morph mapping after, resonance mapping after (from a state of 0 and 0)
    const std::vector<std::tuple<int, int, int>> cases{
        {50, 0, 1}, {59, 0, 0}, {51, 1, 1}, {58, 1, 1}, {37, 0, 0}, {38, 0, 1},
    };
    for (const auto& [type, morphAfter, resonanceAfter] : cases)
    {
        // Each case starts from 0 and 0, whatever the case before it left behind.
        state.setProperty("MorphTessalyMapping", 0, nullptr);
        state.setProperty("NormResonanceTessalyMapping", 0, nullptr);
        // Created after the two resets, so those aren't counted. They live for one pass of the
        // loop and unregister at its end.
        WriteCounter morphWrites(state, "MorphTessalyMapping"),
            resonanceWrites(state, "NormResonanceTessalyMapping");
        int refreshes = 0;
        view->bypassed = false;
        // Serves as a marker: the knob is disabled by hand, and finding it enabled after the call
        // proves that the refresh ran.
        view->cutoffKnob->setEnabled(false); // the refresh enables it again
        view->filterTypeChanged(type);
        refreshes += view->cutoffKnob->isEnabled() ? 1 : 0;
        EXPECT_EQ(static_cast<int>(state.getProperty("MorphTessalyMapping")), morphAfter) << type;
        EXPECT_EQ(static_cast<int>(state.getProperty("NormResonanceTessalyMapping")), resonanceAfter) << type;
        // The expected mapping doubles as the expected count, since going from 0 to 1 is one
        // change and staying at 0 is none. Type 51 gives one for each property, type 59 none for
        // either.
        EXPECT_EQ(morphWrites.count, morphAfter) << type;
        EXPECT_EQ(resonanceWrites.count, resonanceAfter) << type;
        // The node's parameters follow at once.
        EXPECT_EQ(morph->getActiveRangeIndex(), morphAfter) << type;
        EXPECT_EQ(resonance->getActiveRangeIndex(), resonanceAfter) << type;
        // Holds for types 59 and 37 too, where neither mapping changes: the refresh doesn't depend
        // on a new range.
        EXPECT_EQ(refreshes, 1) << type;
    }
}
