// The flanger's view on slot A of a real processor: the layout computed from
// the children's own sizes, menus and stored values, free and scale mode,
// voicing, voice count and bypass rules, the scale link and lock, the voice
// display against the node's published record, the keyboard strip's keys
// and highlights, style colours (also out of range), and the view around a
// render thread and a closing editor.

#include "ui/effects/PhaserFlangerTestRig.h"

#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "ui/MenuHook.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVSarnetFlangerDisplay.h"
#include "ui/effects/QXVSarnetFlangerView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// The tests drive a flanger view against a real node and check that the state tree, parameters,
// global settings and controls stay in step. Set-up stores a known starting point: free mode, two
// voices and no scale link. Most tests then make a view, change something by click or by writing
// the state, run the message loop so that posted updates arrive, and read controls or pixels back.
// For the display, rendering makes the node publish a record and a snapshot paints from it, so a
// render comes before the picture it is compared with.
constexpr int flangerType = 5;
constexpr int manipulatorModule = 51;

class SarnetFlangerView : public EffectSlotRig
{
protected:
    void SetUp() override
    {
        useEffect(flangerType);
        // A ValueTree copy refers to the same data, so these writes reach the node's state.
        auto s = state();
        // True means free mode: the flanger follows its frequency and not a scale.
        s.setProperty("ScaleModeBypassed", true, nullptr);
        s.setProperty("ScaleType", 0, nullptr);
        s.setProperty("FlangerMode", 0, nullptr);
        s.setProperty("VoicingMode", 1, nullptr);
        s.setProperty("ModBypass", true, nullptr);
        setPlain("NumVoices", 2.0f);
        setPlain("WidthAmount", 0.0f);
        setPlain("VoiceSpread", 0.0f);
        setPlain("FeedbackNorm", 0.0f);
        setPlain("DampingAmount", 0.0f);
        // The link flag is kept in the global settings and not in the node's state, so the writes
        // above do not reset it.
        flanger().setScaleLinking(false);
        runMessageLoopFor(10);
    }
    std::unique_ptr<QXVSarnetFlangerView> make(bool connect = true)
    {
        // Without connect the view is built but not tied to the node, which one test needs.
        return makeView<QXVSarnetFlangerView>(flangerType, connect);
    }
    QXVSarnetFlangerNode& flanger() const
    {
        // The result is dereferenced unchecked, so this may be called only while the slot holds
        // the flanger.
        return *dynamic_cast<QXVSarnetFlangerNode*>(graph().getNode(module));
    }
    void setMode(QXVSarnetFlangerView& view, bool free)
    {
        state().setProperty("ScaleModeBypassed", free, nullptr);
        // Listeners react to the stored mode while the loop runs; the explicit update then settles
        // visibility and enablement before the caller checks them.
        runMessageLoopFor(20);
        view.updateBypassState();
    }
    QXVSarnetFlangerNode::ViewState lastRecord() const
    {
        QXVSarnetFlangerNode::ViewState s;
        // Copies the node's last published record, which does not change until another block is
        // rendered.
        flanger().getViewSnapshot().read(s);
        return s;
    }
};

// Whether any pixel of the area is close to the colour (RGB, alpha above a floor).
bool anyPixelNear(const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour, int tolerance)
{
    // Clipped to the picture, so an area that lies wholly outside it finds nothing and gives
    // false.
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Nearly transparent pixels are skipped, and the rest are made opaque so that the
            // comparison is about colour and not about how strongly it was drawn.
            if (c.getAlpha() > 0x40 &&
                coloursMatch(c.withAlpha(static_cast<juce::uint8>(0xff)).getARGB(), colour, tolerance))
                return true;
        }
    return false;
}
} // namespace

TEST_F(SarnetFlangerView, TheLayoutFollowsTheChildrensOwnSizes)
{
    auto view = make();
    EXPECT_EQ(view->getEffectName(), "Sarnet Flanger");
    auto& v = *view;
    // The sizes are asserted first because the positions below are worked out from them; with
    // other sizes the fixed numbers would mean nothing.
    ASSERT_EQ(v.frequencyKnob->getWidth(), 144);
    ASSERT_EQ(v.frequencyKnob->getHeight(), 108);
    ASSERT_EQ(v.spanKnob->getWidth(), 110);
    ASSERT_EQ(v.stereoKnob->getWidth(), 88);
    // The frequency knob is centred in the view: 373 - 72 = 301. The tune button, the stereo knob
    // and others are placed from this x.
    const int fx = 746 / 2 - v.frequencyKnob->getWidth() / 2;
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        {v.lfoPanel.get(), {10, 35, 177, 356}},
        {v.display.get(), {196, 36, 457, 140}},
        {v.keyboard.get(), {196, 175, 457, 19}},
        {v.voicesReadout.get(), {654, 48, 81, 42}},
        {v.styleDropdown.get(), {654, 153, 81, 23}},
        {v.tuneButton.get(), {fx + v.frequencyKnob->getWidth() / 2 - 36, 361, 72, 18}},
        {v.scaleModeButton.get(), {560, 203, 24, 24}},
        {v.scaleControls.get(), {560, 227, 112, 88}},
        {v.voicingDropdown.get(), {673, 269, 62, 20}},
        {v.scaleLinkButton.get(), {646, 230, 24, 24}},
    };
    for (const auto& [child, bounds] : placed)
        EXPECT_EQ(child->getBounds(), bounds) << bounds.toString();
    EXPECT_EQ(v.frequencyKnob->getPosition(), juce::Point<int>(fx, 242));
    EXPECT_EQ(v.frequencyKnob->getPosition(), juce::Point<int>(301, 242));
    // Both knobs have the same place, which works because one mode shows the frequency and the
    // other the pitch.
    EXPECT_EQ(v.pitchKnob->getPosition(), v.frequencyKnob->getPosition());
    EXPECT_EQ(v.tuneButton->getBounds(), juce::Rectangle<int>(337, 361, 72, 18));
    // The knob overlaps the frequency knob's box by 6 pixels: 301 - 88 + 6 = 219.
    EXPECT_EQ(v.stereoKnob->getPosition(), juce::Point<int>(fx - v.stereoKnob->getWidth() + 6, 217));
    EXPECT_EQ(v.stereoKnob->getPosition(), juce::Point<int>(219, 217));
    EXPECT_EQ(v.spanKnob->getPosition(), juce::Point<int>(208, 291));
    EXPECT_EQ(v.dampingKnob->getPosition(), juce::Point<int>(439, 217));
    EXPECT_EQ(v.feedbackKnob->getPosition(), juce::Point<int>(428, 291));
    EXPECT_EQ(v.noteRateKnob->getPosition(), juce::Point<int>(604, 314));
    auto& scale = *v.scaleControls;
    EXPECT_EQ(scale.getRootNoteDropdown().getBounds(), juce::Rectangle<int>(27, 16, 58, 36));
    EXPECT_EQ(scale.getScaleTypeButton().getBounds(), juce::Rectangle<int>(0, 58, 112, 16));
    // These bounds are relative to the scale controls at (560, 227). In the view the lock button
    // lies at (646, 230), exactly where the link button is, so the two may not show together.
    EXPECT_EQ(scale.getScaleLockButton().getBounds(), juce::Rectangle<int>(86, 3, 24, 24));

    const std::pair<juce::Component*, const char*> titles[] = {
        {v.voicesReadout.get(), "Voices"},      {v.voicingDropdown.get(), "Voicing"},
        {v.frequencyKnob.get(), "Frequency"},   {v.pitchKnob.get(), "Pitch"},
        {v.tuneButton.get(), "Frequency Tune"}, {v.spanKnob.get(), "Span"},
        {v.feedbackKnob.get(), "Feedback"},     {v.styleDropdown.get(), "Style"},
        {v.stereoKnob.get(), "Stereo"},         {v.dampingKnob.get(), "Damping"},
        {v.noteRateKnob.get(), "Note Rate"},    {v.scaleModeButton.get(), "Scale Mode"},
        {v.scaleLinkButton.get(), "Scale Link"}};
    for (const auto& [child, title] : titles)
        EXPECT_EQ(titleOf(*child), title);
    EXPECT_EQ(titleOf(scale.getScaleLockButton()), "Scale Lock");
    EXPECT_EQ(titleOf(scale.getScaleTypeButton()), "Scale Type");
    EXPECT_TRUE(getControlTooltip(v.lfoPanel->getDepthKnob()).contains("Frequency and Pitch controls"));
    EXPECT_TRUE(getControlTooltip(*v.spanKnob)
                    .startsWith("Span\n\nSpread each voice's pitch across musical intervals"));
    EXPECT_TRUE(getControlTooltip(v.scaleControls->getScaleLockButton())
                    .endsWith("persist when loading new presets."));
    EXPECT_TRUE(v.scaleLinkButton->style->icon.hasData());
    EXPECT_EQ(v.scaleLinkButton->style->colourOn.getARGB(), 0xff8d7affu);
    EXPECT_TRUE(parameter("Frequency")->convertValueOnMappingChange.load());
}

TEST_F(SarnetFlangerView, MenusStoreItemIdsForVoicingAndIndexesForStyle)
{
    auto view = make();
    auto& voicing = view->voicingDropdown->getDropdownBase();
    // The ids are stored as they are, not as positions in the menu. The stored value starts at 1
    // and a dropdown reports changes alone, so 1 comes last, where selecting it is a change again.
    for (const auto& [id, stored] : std::vector<std::pair<int, int>>{{12, 12}, {2, 2}, {7, 7}, {1, 1}})
    {
        voicing.setSelectedId(id, juce::sendNotificationSync);
        runMessageLoopFor(10);
        EXPECT_EQ(static_cast<int>(state()["VoicingMode"]), stored) << voicing.getText();
    }
    EXPECT_EQ(voicing.getItemText(voicing.indexOfItemId(12)), "Add9");
    EXPECT_EQ(voicing.getItemText(voicing.indexOfItemId(2)), "Penta.");

    // The style and the pitch mode are written inside one output fade each.
    auto& style = view->styleDropdown->getDropdownBase();
    // The counters keep running from earlier work, so the checks compare against the values at
    // this point.
    const int fadeOuts = counting().fadeOuts, fadeIns = counting().fadeIns;
    style.setSelectedId(3, juce::sendNotificationSync);
    runMessageLoopFor(10);
    EXPECT_EQ(style.getText(), "Vapor");
    // Unlike the voicing, the style is stored as an index, one below the item id: id 3 is stored
    // as 2.
    EXPECT_EQ(static_cast<int>(state()["FlangerMode"]), 2);
    EXPECT_EQ(counting().fadeOuts, fadeOuts + 1);
    EXPECT_EQ(counting().fadeIns, fadeIns + 1);
    const bool free = view->isFreeMode();
    click(*view->scaleModeButton);
    EXPECT_EQ(static_cast<bool>(state()["ScaleModeBypassed"]), !free);
    // One more than after the style change, so the click caused a single fade out, matched by a
    // single fade in.
    EXPECT_EQ(counting().fadeOuts, fadeOuts + 2);
    EXPECT_EQ(counting().fadeIns, fadeIns + 2);
}

TEST_F(SarnetFlangerView, FreeAndScaleModeSwitchWhatShowsAndWhatIsEnabled)
{
    auto view = make();
    auto& v = *view;
    const auto scaleSection = [&]
    {
        return std::vector<juce::Component*>{v.scaleControls.get(), v.noteRateKnob.get(),
                                             v.scaleLinkButton.get(), &v.scaleControls->getRootNoteDropdown(),
                                             &v.scaleControls->getScaleTypeButton()};
    };
    // Free.
    setMode(v, true);
    EXPECT_TRUE(v.isFreeMode());
    EXPECT_TRUE(v.frequencyKnob->isVisible());
    EXPECT_TRUE(v.tuneButton->isVisible());
    EXPECT_FALSE(v.pitchKnob->isVisible());
    for (auto* c : scaleSection())
        EXPECT_FALSE(c->isEnabled());
    EXPECT_FALSE(v.keyboard->isScaleActive());
    EXPECT_FALSE(v.scaleControls->getScaleLockButton().isVisible()) << "the link button takes its place";

    // Scale mode.
    setMode(v, false);
    // Runs the view's message handler at once instead of waiting for a posted message. It is given
    // null, so it may not look into the message.
    v.handleMessage(nullptr);
    EXPECT_FALSE(v.frequencyKnob->isVisible());
    EXPECT_FALSE(v.tuneButton->isVisible());
    EXPECT_TRUE(v.pitchKnob->isVisible());
    for (auto* c : scaleSection())
        EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(v.keyboard->isScaleActive());
    EXPECT_FALSE(v.scaleControls->getScaleLockButton().isVisible());

    // The dimming box drawn over the children, on white: only in free mode,
    // top corners square, bottom corners rounded.
    const auto overWhite = [&]
    {
        // The overlay is painted by itself on a white picture, so that each pixel shows the
        // dimming and nothing of the children.
        juce::Image image(juce::Image::ARGB, 746, 431, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        v.paintOverChildren(g);
        return image;
    };
    // The expected colour is computed by laying the translucent dim colour over white, the same
    // blend the painting makes.
    const auto dimmedWhite =
        juce::Colours::white.overlaidWith(juce::Colour(QXVSarnetFlangerView::dimColour)).getARGB();
    auto over = overWhite();
    EXPECT_TRUE(colourIs(pixelAt(over, 720, 380), 0xffffffffu, 1)) << "scale mode";
    setMode(v, true);
    over = overWhite();
    EXPECT_TRUE(colourIs(pixelAt(over, 720, 380), dimmedWhite, 2));
    EXPECT_TRUE(colourIs(pixelAt(over, 560, 227), dimmedWhite, 2)) << "square top corner";
    EXPECT_TRUE(colourIs(pixelAt(over, 735, 227), dimmedWhite, 2)) << "square top corner";
    // The outermost bottom pixels stay white because the rounding cuts them off, while the
    // matching top pixels above are fully dimmed.
    EXPECT_TRUE(colourIs(pixelAt(over, 560, 389), 0xffffffffu, 1)) << "rounded bottom corner";
    EXPECT_TRUE(colourIs(pixelAt(over, 735, 389), 0xffffffffu, 1)) << "rounded bottom corner";
    // One pixel left of the box; together with (560, 227) being dimmed this fixes the left edge.
    EXPECT_TRUE(colourIs(pixelAt(over, 559, 300), 0xffffffffu, 1));
    EXPECT_TRUE(colourIs(pixelAt(over, 700, 391), 0xffffffffu, 1));
    setMode(v, false);

    // The flanger's own scale chromatic: no voicing, "Off" in its place and a dimmed caption.
    state().setProperty("ScaleType", -1, nullptr);
    runMessageLoopFor(20);
    v.updateBypassState();
    EXPECT_FALSE(v.voicingDropdown->isVisible());
    const auto off = snapshotOf(v);
    // The text is looked for in the rectangle the hidden dropdown leaves free. The tolerance is
    // wide because thin letters seldom reach their full colour.
    EXPECT_TRUE(anyPixelNear(off, {673, 269, 62, 20}, 0xffe4e4ebu, 60));
    state().setProperty("ScaleType", 2, nullptr);
    runMessageLoopFor(20);
    v.updateBypassState();
    EXPECT_TRUE(v.voicingDropdown->isVisible());
    EXPECT_TRUE(anyPixelNear(snapshotOf(v), {673, 257, 62, 12}, 0xffa6aec0u, 40)) << "the caption";

    // Voice count.
    for (const auto& [voices, wide] :
         std::vector<std::pair<float, bool>>{{1.0f, false}, {2.0f, true}, {8.0f, true}})
    {
        setPlain("NumVoices", voices);
        runMessageLoopFor(10);
        v.updateBypassState();
        // Width and span work between voices, so a single voice disables both knobs.
        EXPECT_EQ(v.stereoKnob->isEnabled(), wide) << voices;
        EXPECT_EQ(v.spanKnob->isEnabled(), wide) << voices;
    }

    // Bypassed, then the flanger's own rules again.
    setPlain("NumVoices", 1.0f);
    runMessageLoopFor(10);
    // The voice count was set to 1 first, so that leaving bypass can be told apart from simply
    // enabling everything: the stereo knob has to stay disabled.
    v.bypassed = true;
    v.updateBypassState();
    for (auto* child : v.getChildren())
        EXPECT_EQ(child->isEnabled(), child == &v.getBackplate());
    v.bypassed = false;
    v.updateBypassState();
    EXPECT_TRUE(v.noteRateKnob->isEnabled());
    EXPECT_FALSE(v.stereoKnob->isEnabled());
    EXPECT_TRUE(v.feedbackKnob->isEnabled());
}

TEST_F(SarnetFlangerView, TheLinkSwitchesTheScaleSourceAndAMessageRereadsIt)
{
    auto view = make();
    auto& v = *view;
    setMode(v, false);
    auto& settings = *pi()->getGlobalInfo();
    const auto key = flanger().getScaleLinkingId();
    // The key ends with the module number, so each flanger slot keeps its own link flag.
    ASSERT_EQ(key.toString(), "SCALE_LINKING_ACTIVE_" + juce::String(module));
    ASSERT_FALSE(v.scaleLinkButton->getToggleState());

    auto manipulator = graph().getNodeStateTree(manipulatorModule);
    // Module 51 gets root 2 and type 1 while the flanger keeps root 7 and type 0, so a value read
    // from the wrong source cannot pass.
    manipulator.setProperty("ScaleRoot", 2, nullptr);
    manipulator.setProperty("ScaleType", 1, nullptr);
    setPlain("RootNote", 7.0f);
    state().setProperty("ScaleType", 0, nullptr);
    runMessageLoopFor(20);

    click(*v.scaleLinkButton);
    runMessageLoopFor(30);
    // The fallback is the opposite of the expected value here and after unlinking, so a missing
    // key fails the check instead of passing by chance.
    EXPECT_TRUE(static_cast<bool>(settings.getProperty(key, false)));
    EXPECT_TRUE(flanger().isScaleLinkingActive());
    auto& root = v.scaleControls->getRootNoteDropdown().getDropdownBase();
    // Root item ids are one above the stored note: root 2 is item 3.
    EXPECT_EQ(root.getSelectedId(), 3) << "module 51's root D";
    EXPECT_EQ(v.scaleControls->getScaleType(), 1);
    EXPECT_EQ(v.scaleControls->getBoundProperty(), juce::Identifier("ScaleType"));
    EXPECT_EQ(v.scaleControls->firstTreeId(), manipulatorModule);

    // A root chosen while linked reaches both.
    root.setSelectedId(5, juce::sendNotificationSync);
    runMessageLoopFor(20);
    // Item 5 is stored as root 4, in module 51's tree and in the flanger's own parameter. The
    // flanger thus keeps that root when the link is taken off.
    EXPECT_EQ(static_cast<int>(manipulator["ScaleRoot"]), 4);
    EXPECT_NEAR(parameter("RootNote")->getPlainValue(), 4.0f, 1.0e-3f);

    // Off again: the flanger's own root and type.
    click(*v.scaleLinkButton);
    runMessageLoopFor(30);
    EXPECT_FALSE(static_cast<bool>(settings.getProperty(key, true)));
    EXPECT_FALSE(flanger().isScaleLinkingActive());
    EXPECT_EQ(v.scaleControls->firstTreeId(), module);
    EXPECT_EQ(v.scaleControls->getScaleType(), 0);

    // Set elsewhere: each of the three messages re-reads it without a click.
    for (const char* name : {QXVMessageNames::SCALE_CHANGED, QXVMessageNames::PRESET_LOAD_FINISHED,
                             QXVMessageNames::SUB_PRESET_LOAD_FINISHED})
    {
        // Asks for the opposite of the present state each time, so every message has something to
        // change: on, then off, then on.
        const bool wanted = !v.scaleLinkButton->getToggleState();
        // Writing the setting does not go through the button, so the view has to learn of it from
        // the message.
        settings.setProperty(key, wanted);
        pi()->getMessageManager()->postMessage(name, {}, {}, {}, {});
        runMessageLoopFor(30);
        EXPECT_EQ(v.scaleLinkButton->getToggleState(), wanted) << name;
        EXPECT_EQ(v.scaleControls->firstTreeId(), wanted ? manipulatorModule : module) << name;
    }
    // The last message left the link on, and the global setting should not carry over into other
    // work.
    flanger().setScaleLinking(false);
}

TEST_F(SarnetFlangerView, TheScaleLockLocksEveryEntryOfTheNodesLists)
{
    auto view = make();
    setMode(*view, false);
    auto& session = *pi()->getSessionInfo();
    auto& lock = view->scaleControls->getScaleLockButton();
    // With empty lists the loops below would check nothing and still pass, so both are required to
    // have entries.
    ASSERT_FALSE(flanger().getLockableParameterIds().empty());
    ASSERT_FALSE(flanger().getLockableProperties().empty());
    // The first click must lock everything and the second unlock it again; locked is the state
    // expected after the click.
    for (const bool locked : {true, false})
    {
        click(lock);
        runMessageLoopFor(20);
        for (const auto& id : flanger().getLockableParameterIds())
            EXPECT_EQ(isParameterLocked(session, id), locked) << id;
        // A property entry carries its own module number, since a lock is held per module and
        // property.
        for (const auto& [m, property] : flanger().getLockableProperties())
            EXPECT_EQ(isNodePropertyLocked(session, m, property), locked) << property.toString();
    }
}

TEST_F(SarnetFlangerView, BeforeConnectingClicksOnlyToggleAndTheKeyboardStays)
{
    auto view = make(false);
    auto& v = *view;
    v.updateBypassState();
    const int keyboardPaints = v.keyboard->getPaintCount();
    const bool active = v.keyboard->isScaleActive();
    click(*v.scaleLinkButton);
    // The button flips on screen, but with no connection the node's link must stay as it was.
    EXPECT_TRUE(v.scaleLinkButton->getToggleState());
    EXPECT_FALSE(flanger().isScaleLinkingActive());
    // The starting mode is read and not assumed, and the checks below are written relative to it.
    const bool free = v.isFreeMode();
    click(*v.scaleModeButton);
    EXPECT_EQ(v.isFreeMode(), !free);
    EXPECT_EQ(v.frequencyKnob->isVisible(), !free);
    EXPECT_EQ(v.pitchKnob->isVisible(), free);
    EXPECT_EQ(v.noteRateKnob->isEnabled(), free);
    EXPECT_EQ(v.keyboard->isScaleActive(), active);
    (void)snapshotOf(*v.keyboard);
    // The snapshot itself may paint the keyboard once; anything beyond that would mean the clicks
    // had redrawn it.
    EXPECT_LE(v.keyboard->getPaintCount(), keyboardPaints + 1);
}

TEST_F(SarnetFlangerView, TheDisplayDrawsTheLastBlocksVoicesOnTheNoteAxis)
{
    QXVSarnetFlangerDisplay display(pi());
    display.setSize(457, 140);
    // Seven pixels are left free on each side of 457, and the remaining 443 are shared by 128
    // notes, about 3.46 pixels each.
    const float d = 443.0f / 128.0f;
    // 440 Hz is note 69, drawn at the middle of its slot: 7 + 69.5 * 3.461 = 247.5.
    EXPECT_NEAR(QXVSarnetFlangerNoteAxis::frequencyToX(440.0f, 457.0f), 7.0f + 69.5f * d, 1.0e-3f);
    EXPECT_NEAR(QXVSarnetFlangerNoteAxis::frequencyToX(440.0f, 457.0f), 247.5f, 0.05f);

    QXVSarnetFlangerNode::ViewState one;
    one.numVoices = 1;
    // The two frequencies differ by an octave, so the upper mark and the lower mark can be told
    // apart by x.
    one.voices[0] = {440.0f, 880.0f, 1.0f, 0};
    display.buildMarks(one, 0.0f, 0.0f);
    ASSERT_EQ(display.getMarks().size(), 2u);
    EXPECT_NEAR(display.getMarks()[0].x, 247.5f, 0.05f);
    EXPECT_FLOAT_EQ(display.getMarks()[0].y, 7.0f);
    // 880 Hz is twelve notes higher, note 81, which gives about 289.1. Its mark belongs to the
    // lower half, which starts 70 pixels further down.
    EXPECT_NEAR(display.getMarks()[1].x, 7.0f + 81.5f * d, 1.0e-3f);
    EXPECT_FLOAT_EQ(display.getMarks()[1].y, 77.0f);
    EXPECT_FLOAT_EQ(display.getMarks()[0].colourPosition, 0.0f);

    // A voice panned to one side keeps both marks until the second argument moves fully away from
    // one of them: 1 leaves the upper mark, -1 the lower one.
    one.voices[0].panSide = -1;
    display.buildMarks(one, 1.0f, 0.0f);
    ASSERT_EQ(display.getMarks().size(), 1u);
    EXPECT_FLOAT_EQ(display.getMarks()[0].y, 7.0f) << "the right mark is dropped";
    display.buildMarks(one, -1.0f, 0.0f);
    ASSERT_EQ(display.getMarks().size(), 1u);
    EXPECT_FLOAT_EQ(display.getMarks()[0].y, 77.0f) << "the left mark is dropped";

    // Pan sides from the configured count.
    EXPECT_EQ(QXVSarnetFlangerNode::panSideOf(0, 3), 0);
    EXPECT_EQ(QXVSarnetFlangerNode::panSideOf(1, 3), -1);
    EXPECT_EQ(QXVSarnetFlangerNode::panSideOf(2, 3), 1);
    EXPECT_EQ(QXVSarnetFlangerNode::panSideOf(0, 4), -1);
    EXPECT_EQ(QXVSarnetFlangerNode::panSideOf(3, 4), 1);
    EXPECT_EQ(QXVSarnetFlangerDisplay::alphaOf(0.0f), 0);
    // 0.5 * 255 is 127.5 and rounds up to 128. Values above 1 stop at 255 instead of wrapping
    // round.
    EXPECT_EQ(QXVSarnetFlangerDisplay::alphaOf(0.5f), 128);
    EXPECT_EQ(QXVSarnetFlangerDisplay::alphaOf(2.0f), 255);

    // Nothing at all without a node.
    const auto empty = snapshotOf(display);
    EXPECT_TRUE(paintedBounds(empty).isEmpty());
}

TEST_F(SarnetFlangerView, TheDisplaysMarksAndTeethMatchTheNodesRecordInEachStyle)
{
    setPlain("NumVoices", 1.0f);
    setPlain("Frequency", 440.0f);
    auto view = make();
    auto& display = *view->display;
    const auto rendered = [&]
    {
        // Rendering makes the node publish a fresh record; without it the picture would still show
        // the settings of an earlier block.
        render(std::vector<float>(4096, 0.0f));
        // The audio thread rests between blocks here: the paint shows the last block's record.
        const auto image = snapshotOf(display);
        const auto record = lastRecord();
        // Compared byte for byte: the display has to hold exactly the published record, not values
        // it worked out again from the parameters.
        EXPECT_EQ(std::memcmp(&record, &display.getShownState(), sizeof(record)), 0);
        return image;
    };

    // Feedback 0: only the 2-pixel pitch lines, one mark in each half in the style's first colour.
    auto image = rendered();
    auto record = lastRecord();
    ASSERT_EQ(record.numVoices, 1);
    EXPECT_EQ(record.voices[0].panSide, 0);
    ASSERT_EQ(display.getMarks().size(), 2u);
    const int x = static_cast<int>(display.getMarks()[0].x);
    // The bounds take in the marks of both halves. A width of 4 or less therefore also shows that
    // the two lines share one x, as they must with no stereo width.
    const auto lit = paintedBounds(image, 0x80);
    EXPECT_LE(lit.getWidth(), 4) << lit.toString();
    EXPECT_TRUE(colourIs(image.getPixelAt(x, 40).withAlpha(static_cast<juce::uint8>(0xff)).getARGB(),
                         0xff8d7affu, 6));

    // Feedback 1, damping 0: teeth half the width wide, drawn to the right of each line.
    setPlain("FeedbackNorm", 1.0f);
    image = rendered();
    // Teeth are fainter than the pitch line, so the alpha floor drops from 0x80 to 8 here.
    const auto teeth = paintedBounds(image, 8);
    EXPECT_GT(teeth.getWidth(), 150) << teeth.toString();
    // Half of 457 is 228.5, so the teeth may reach about 230 pixels to the right of the line and
    // hardly anything to its left.
    EXPECT_LE(teeth.getRight(), x + 230) << teeth.toString();
    EXPECT_GE(teeth.getX(), x - 2);

    // The styles' first colours, and stored values out of range read as the node clamps them.
    setPlain("FeedbackNorm", 0.0f);
    // The range is 0 to 2: a stored 7 must look like style 2 and a stored -2 like style 0.
    for (const auto& [stored, colour] : std::vector<std::pair<int, juce::uint32>>{
             {1, 0xff3676d4u}, {2, 0xff9d55b6u}, {7, 0xff9d55b6u}, {-2, 0xff8d7affu}})
    {
        state().setProperty("FlangerMode", stored, nullptr);
        runMessageLoopFor(10);
        image = rendered();
        EXPECT_TRUE(
            colourIs(image.getPixelAt(x, 40).withAlpha(static_cast<juce::uint8>(0xff)).getARGB(), colour, 6))
            << stored;
        // The handler passes the style on to the keyboard, which must get the clamped value and
        // not the stored one.
        view->handleMessage(nullptr);
        EXPECT_EQ(view->keyboard->getStyle(), QXVSarnetFlangerStyleColours::clampStyle(stored));
    }

    // Released, the node draws nothing more, whatever it published last.
    graph().getNode(module)->releaseResources();
    EXPECT_TRUE(paintedBounds(snapshotOf(display)).isEmpty());
}

TEST_F(SarnetFlangerView, TheKeyboardLightsTheScaleInTheStylesColourAndRedrawsOnlyWhenPushed)
{
    QXVSarnetFlangerKeyboard keyboard(pi());
    keyboard.setSize(457, 19);
    // More than the 128 notes of the axis, because the keys run on into the margins at both sides.
    EXPECT_EQ(keyboard.getWhiteKeys().size() + keyboard.getBlackKeys().size(), 133u);
    const float d = 443.0f / 128.0f;
    // Note -3 (A) is the first white key; G# below it is black, so it starts half a slot early.
    EXPECT_NEAR(keyboard.getWhiteKeys().front().area.getX(), 7.0f - 3.5f * d, 1.0e-3f);
    // The pitch class has to wrap for notes below zero: -3 becomes 9, an A, where a plain C++
    // remainder would give -3.
    EXPECT_EQ(keyboard.getWhiteKeys().front().pitchClass, 9);

    // Major on D.
    keyboard.setScaleActive(true);
    keyboard.setStyle(2);
    keyboard.setScale(2, 0, QXVScaleControlsComponentBase::getScaleMask(0));
    keyboard.setDegrees({0, 1, 2, 3, 4, 5, 6});
    for (int q = 0; q < 12; ++q)
    {
        // D major holds C sharp, which lies below the root when counted from C, so q == 1 tests
        // that the scale wraps round the octave.
        const bool inDMajor = q == 2 || q == 4 || q == 6 || q == 7 || q == 9 || q == 11 || q == 1;
        EXPECT_EQ(keyboard._isNoteHighlighted(q), inDMajor) << q;
    }
    // Pixels: a lit white key (E of octave 5), a lit black key (F#), an unlit white (F).
    const auto image = snapshotOf(keyboard);
    const auto centreOfNote = [&](int note, bool black)
    {
        const float x = 7.0f + (static_cast<float>(note) + 0.5f) * d;
        // White keys are sampled near the bottom at y = 16, below the reach of the black keys,
        // which are sampled at y = 5.
        return juce::Point<int>(static_cast<int>(x), black ? 5 : 16);
    };
    const auto over = [](juce::uint32 base, juce::uint32 top)
    { return juce::Colour(base).overlaidWith(juce::Colour(top)).getARGB(); };
    auto at = centreOfNote(64, false);
    // The highlight is the style colour at about half strength over the key, so a lit key is
    // compared with the blend and not with the colour itself.
    EXPECT_TRUE(
        colourIs(pixelAt(image, at.x, at.y), over(QXVSarnetFlangerKeyboard::whiteColour, 0x809d55b6u), 4));
    at = centreOfNote(66, true);
    EXPECT_TRUE(
        colourIs(pixelAt(image, at.x, at.y), over(QXVSarnetFlangerKeyboard::blackColour, 0x9f9d55b6u), 4));
    at = centreOfNote(65, false);
    EXPECT_TRUE(colourIs(pixelAt(image, at.x, at.y), QXVSarnetFlangerKeyboard::whiteColour, 4));

    // A five-note scale numbered 0, 1, 2, 4, 5 leaves its degree-5 note unlit.
    const int pentatonic = 9;
    keyboard.setScale(0, pentatonic, QXVScaleControlsComponentBase::getScaleMask(pentatonic));
    // Counts the notes in the mask separately from the notes lit, since the two are meant to
    // differ here: five in the scale, four lit, and A is the dark one.
    int lit = 0, scaleNotes = 0;
    for (int q = 0; q < 12; ++q)
    {
        scaleNotes += keyboard.getScale().mask[static_cast<size_t>(q)];
        lit += keyboard._isNoteHighlighted(q) ? 1 : 0;
    }
    EXPECT_EQ(scaleNotes, 5);
    EXPECT_EQ(lit, 4);
    EXPECT_FALSE(keyboard._isNoteHighlighted(9)) << "A, degree 5";

    // Inside a view: the keyboard keeps its picture while the display animates.
    auto view = make();
    setMode(*view, false);
    view->handleMessage(nullptr);
    (void)snapshotOf(*view);
    // Counted after a first snapshot, so a paint still owed from the set-up is not charged to the
    // animation.
    const int paints = view->keyboard->getPaintCount();
    for (int frame = 0; frame < 20; ++frame)
    {
        render(std::vector<float>(512, 0.0f));
        // Each round gives the display a new record and a forced step, then paints the whole view,
        // keyboard included; the keyboard must come from its kept picture every time.
        view->display->step(true);
        (void)snapshotOf(*view);
    }
    EXPECT_EQ(view->keyboard->getPaintCount(), paints);
    EXPECT_GT(view->display->getPaintCount(), 0);
}

TEST_F(SarnetFlangerView, ClosingWithTheScaleMenuOpenAndAnimatingBesideARenderThreadAreSafe)
{
    {
        MenuHook menus;
        auto view = make();
        setMode(*view, false);
        click(view->scaleControls->getScaleTypeButton());
        runMessageLoopFor(10);
        ASSERT_TRUE(menus.hasMenu());
        // The view dies while its menu is open, so the answer below arrives for an owner that is
        // gone and must change nothing: the type stays 0 and does not become 3.
        view.reset();
        menus.answer(QXVScaleControlsComponentBase::menuIdForType(3));
        runMessageLoopFor(10);
        EXPECT_EQ(static_cast<int>(state()["ScaleType"]), 0);
    }

    auto view = make();
    const auto skipped = skippedBlocksWhile(
        [&](int round)
        {
            view->display->step(true);
            (void)snapshotOf(*view->display);
            // Clicks come in rounds 0, 5 and so on up to 35, eight for each button, so mode and
            // link are switched both ways while audio runs.
            if (round % 5 == 0)
            {
                click(*view->scaleLinkButton);
                click(*view->scaleModeButton);
            }
            // Cycles through 0, 0.25, 0.5 and 0.75, so the shape of the teeth changes from round
            // to round.
            setPlain("FeedbackNorm", static_cast<float>(round % 4) / 4.0f);
        },
        40);
    // A skipped block would mean that painting or a click had held up the render thread.
    EXPECT_EQ(skipped, 0u);
    flanger().setScaleLinking(false);
}
