// The smart sub oscillator panel on a real processor: its layout, what each
// control is bound to, the dropdowns' stored positions, the panel switched
// off and on (controls, strip, overlay, icon, label, waveform text), the
// drive amount's enablement, the direct-out text and the bus messages.

#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/MenuHook.h"
#include "ui/sources/QXVEngineArea.h"
#include "ui/sources/QXVSmartOscPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <memory>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
constexpr int synthModule = 52;

// The processor is a CountingProcessor, whose fadeOuts and fadeIns tally the output fades, so a
// test can see that a switch was written inside one.
class SmartOscPanelTest : public ::testing::Test
{
protected:
    CountingProcessor& processor() { return *counting; }
    juce::ValueTree synthState() { return processor().getAudioGraphManager()->getNodeStateTree(synthModule); }

    std::unique_ptr<QXVSmartOscPanel> makePanel()
    {
        auto panel = std::make_unique<QXVSmartOscPanel>(counting);
        panel->setBounds(0, 0, QXVSmartOscPanel::panelWidth, QXVSmartOscPanel::panelHeight);
        panel->setVisible(true);
        return panel;
    }
    // Writes the property straight into the state, not through a control, and lets the message
    // loop run for 5 ms so that listeners handled asynchronously have caught up.
    void setActive(bool on)
    {
        synthState().setProperty("SmartSubActive", on, nullptr);
        runMessageLoopFor(5);
    }
    void post(const juce::String& name)
    {
        processor().getMessageManager()->postMessage(name, juce::var(), {}, {}, {});
    }

    ScopedTestFolders folders;
    Instance instance{std::make_unique<CountingProcessor>()};
    // Points into the instance, which keeps ownership, and is declared after it because members
    // are initialised in order of declaration. The folders come first for the same reason: they
    // exist before the processor and outlive it.
    CountingProcessor* counting = dynamic_cast<CountingProcessor*>(instance.processor.get());
};
} // namespace

TEST_F(SmartOscPanelTest, ChildrenSitInTheirPlacesAndAreBoundToTheirParametersAndProperties)
{
    auto panel = makePanel();
    EXPECT_EQ(panel->getName(), "Sub Oscillator");
    EXPECT_EQ(panel->getPowerButton().getBounds(), juce::Rectangle<int>(1, 1, 67, 21));
    EXPECT_EQ(panel->getPowerButton().getButtonText(), "Sub");
    EXPECT_EQ(panel->getPowerButton().getTooltip(), "Sub Bypass");
    EXPECT_EQ(panel->getSubWaveformDropdown().getBounds(), juce::Rectangle<int>(83, 1, 174, 21));
    EXPECT_EQ(panel->getDisplayControls().getBounds(), juce::Rectangle<int>(6, 26, 328, 141));
    EXPECT_EQ(panel->getDirectOutButton().getBounds(), juce::Rectangle<int>(138, 201, 65, 17));
    EXPECT_EQ(panel->getBypassOverlay().getBounds(), panel->getLocalBounds());
    // The overlay covers the whole panel, while its button spans just the header, 340 by 23, in
    // which both the power button and the waveform dropdown lie.
    EXPECT_EQ(panel->getBypassOverlay().getButton().getBounds(), juce::Rectangle<int>(0, 0, 340, 23));

    struct Knob
    {
        const char* what;
        QXVKnobContainer& knob;
        juce::Point<int> topLeft;
        int index;
        int style;
    };
    // The entries hold references to the panel's own knobs, so the panel has to outlive the table.
    // Position and parameter index are checked together, which catches two knobs that were
    // swapped.
    const Knob knobs[] = {
        {"detune", panel->getDetuneKnob(), {48, 167}, 267, 5},
        {"detune modulation", panel->getDetuneModulationKnob(), {203, 167}, 268, 5},
        {"spectra", panel->getSpectraKnob(), {13, 258}, 266, 4},
        {"knock amount", panel->getKnockAmountKnob(), {89, 258}, 269, 4},
        {"knock decay", panel->getKnockDecayKnob(), {163, 258}, 270, 4},
        {"drive amount", panel->getDriveAmountKnob(), {239, 258}, 271, 4},
        {"pitch", panel->getPitchKnob(), {13, 337}, 263, 5},
        {"fine tune", panel->getFineTuneKnob(), {89, 337}, 264, 5},
        {"width", panel->getWidthKnob(), {163, 337}, 265, 5},
        {"level", panel->getLevelKnob(), {239, 337}, 262, 5},
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.knob.getPosition(), k.topLeft);
        EXPECT_EQ(k.knob.getKnob().getParameterIndex(), k.index);
    }
    EXPECT_TRUE(panel->getPitchKnob().getKnob().useIntervalOverride);
    EXPECT_EQ(panel->getPitchKnob().getKnob().intervalOverride, 1.0f);

    // The dropdowns under their knobs, 72 x 17 at y 242, centred (integer halving).
    const std::pair<QXVDropdown*, QXVKnobContainer*> under[] = {
        {&panel->getSpectraModeDropdown(), &panel->getSpectraKnob()},
        {&panel->getDriveTypeDropdown(), &panel->getDriveAmountKnob()}};
    // 36 is half the dropdown's width of 72, so its middle is placed on the knob's middle. Halving
    // the knob's width drops a remainder, so an odd width puts the dropdown half a pixel to the
    // left.
    for (const auto& [dropdown, knob] : under)
        EXPECT_EQ(dropdown->getBounds(),
                  juce::Rectangle<int>(knob->getX() + knob->getWidth() / 2 - 36, 242, 72, 17));

    const std::pair<juce::Component*, const char*> properties[] = {
        {&panel->getPowerButton(), "SmartSubActive"},
        {&panel->getSubWaveformDropdown().getDropdownBase(), "SmartOscConfigType"},
        {&panel->getSpectraModeDropdown().getDropdownBase(), "SmartOscSpectrumMode"},
        {&panel->getDriveTypeDropdown().getDropdownBase(), "SmartOscDriveType"},
        {&panel->getDirectOutButton(), "SmartOscDirectOutActive"}};
    // The table keeps plain components because the controls have different types. The cast goes
    // sideways from the component to the binding base they share, which is resolved at run time
    // from the real object.
    for (const auto& [control, name] : properties)
        EXPECT_EQ(dynamic_cast<QXVValueTreeControlBase*>(control)->getBoundProperty().toString(), name);
    for (auto* carrier : panel->getTooltipCarriers())
        EXPECT_TRUE(dynamic_cast<juce::SettableTooltipClient*>(carrier)->getTooltip().isNotEmpty());
}

TEST_F(SmartOscPanelTest, DropdownsStoreThePositionOfTheirItemsWithoutTheSeparator)
{
    // The sub is switched on first: switched off, the dropdowns are disabled and the waveform
    // reads "Inactive", as the next test shows.
    setActive(true);
    auto panel = makePanel();
    struct Case
    {
        QXVDropdown& dropdown;
        const char* property;
        juce::String text;
        int stored;
    };
    // Each dropdown is given two different positions in turn, so a value that was there already
    // cannot pass for a stored one in both rows. In the drive list Noise is 6 and Soft is 1; with
    // the separator counted they would be 7 and 2.
    const Case cases[] = {
        {panel->getSubWaveformDropdown(), "SmartOscConfigType", "Stacked Multi", 6},
        {panel->getSubWaveformDropdown(), "SmartOscConfigType", "Smooth", 0},
        {panel->getSpectraModeDropdown(), "SmartOscSpectrumMode", "Mix", 4},
        {panel->getSpectraModeDropdown(), "SmartOscSpectrumMode", "Tilt", 0},
        {panel->getDriveTypeDropdown(), "SmartOscDriveType", "Noise", 6},
        {panel->getDriveTypeDropdown(), "SmartOscDriveType", "Soft", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto& box = c.dropdown.getDropdownBase();
        int id = 0;
        // Looks the id up by the item's text, so the test does not depend on how ids are numbered.
        // 0 is left when nothing matches, and the assertion below stops there, since JUCE treats 0
        // as no selection.
        for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
            if (it.getItem().text == c.text)
                id = it.getItem().itemID;
        ASSERT_GT(id, 0);
        box.setSelectedId(id, juce::sendNotificationSync);
        runMessageLoopFor(5);
        EXPECT_EQ(static_cast<int>(synthState()[c.property]), c.stored);
    }
    juce::StringArray drive;
    for (juce::PopupMenu::MenuItemIterator it(*panel->getDriveTypeDropdown().getDropdownBase().getRootMenu());
         it.next();)
        drive.add(it.getItem().isSeparator ? juce::String("-") : it.getItem().text);
    EXPECT_EQ(drive.joinIntoString(", "), "Off, -, Soft, Solid, Pinch, Sine, Fold, Noise");

    // Drive "Off" disables the amount; any other type enables it.
    for (const auto& [type, enabled] : {std::pair<int, bool>{0, false}, {3, true}, {0, false}, {6, true}})
    {
        // Off comes round twice, the second time after type 3, so the knob is seen going from
        // enabled to disabled and not just starting that way.
        synthState().setProperty("SmartOscDriveType", type, nullptr);
        runMessageLoopFor(5);
        EXPECT_EQ(panel->getDriveAmountKnob().isEnabled(), enabled) << type;
    }
}

TEST_F(SmartOscPanelTest, SwitchedOffOnlyThePowerButtonWorksAndTheWaveformReadsInactive)
{
    synthState().setProperty("SmartOscConfigType", 4, nullptr);
    setActive(true);
    auto panel = makePanel();
    auto& waveform = panel->getSubWaveformDropdown().getDropdownBase();
    EXPECT_EQ(waveform.getText(), "Stacked Saw");
    const auto onImage = snapshotOf(*panel);
    EXPECT_TRUE(colourIs(panel->getHeaderIcon().getColour().getARGB(), 0xff8d7aff, 0));

    setActive(false);
    EXPECT_FALSE(panel->isSubOn());
    EXPECT_EQ(waveform.getText(), "Inactive");
    EXPECT_EQ(static_cast<int>(synthState()["SmartOscConfigType"]), 4) << "nothing written";
    for (auto* child : panel->getChildren())
    {
        SCOPED_TRACE(child->getName());
        const bool usable = child == &panel->getPowerButton() || child == &panel->getBypassOverlay();
        EXPECT_EQ(child->isEnabled(), usable);
    }
    auto& controls = panel->getDisplayControls();
    EXPECT_TRUE(controls.inactive);
    EXPECT_FALSE(controls.getDisplay().isVisible());
    EXPECT_FALSE(controls.getDisplay().isEnabled());
    for (auto* child : controls.getChildren())
    {
        if (child != &controls.getDisplay())
        {
            // The dimmed alpha is 77 / 255, about 0.302. JUCE keeps a component's alpha in 8 bits,
            // so the tolerance of 0.005 covers one step of 1 / 255 = 0.0039. The display is left
            // out because it is hidden, not dimmed.
            EXPECT_NEAR(child->getAlpha(), 1.0f - 178.0f / 255.0f, 0.005f) << child->getName();
        }
    }
    EXPECT_TRUE(panel->getBypassOverlay().isVisible());
    EXPECT_TRUE(colourIs(panel->getHeaderIcon().getColour().getARGB(), 0xff6f788a, 0));
    EXPECT_NEAR(panel->getPowerButton().style->icon.rotation, juce::MathConstants<float>::halfPi, 1e-6f);

    // "Direct Out" is drawn at alpha 0xbf: its brightest pixels dim.
    const auto offImage = snapshotOf(*panel);
    // Searches the label's area for its brightest pixel, which is more likely to lie inside a
    // letter than on a softened edge. 0xbf is 191 / 255, about 0.75 of full strength.
    const auto brightest = [](const juce::Image& image)
    {
        float best = 0.0f;
        for (int y = 183; y < 195; ++y)
            for (int x = 140; x < 200; ++x)
                best = juce::jmax(best, image.getPixelAt(x, y).getBrightness());
        return best;
    };
    // Also guards the search area: had it missed the text, there would be no bright pixel to find
    // and the comparison below would say little.
    EXPECT_GT(brightest(onImage), 0.8f);
    EXPECT_LT(brightest(offImage), brightest(onImage) - 0.1f);

    // A changed waveform while off is shown once the sub is on again.
    synthState().setProperty("SmartOscConfigType", 6, nullptr);
    runMessageLoopFor(5);
    // Calls the button's handler directly. The checks follow without running the message loop, so
    // the state, the text and the visibility have to change within this call.
    panel->getBypassOverlay().getButton().onClick();
    EXPECT_TRUE(static_cast<bool>(synthState()["SmartSubActive"]));
    EXPECT_EQ(waveform.getText(), "Stacked Multi");
    EXPECT_FALSE(panel->getBypassOverlay().isVisible());
    EXPECT_TRUE(controls.getDisplay().isVisible());
    EXPECT_EQ(controls.getOctaveReadout().getAlpha(), 1.0f);
    EXPECT_TRUE(panel->getLevelKnob().isEnabled());
    // Equal counts mean that a fade out has its fade in, so the output is not left faded down
    // after the switch.
    EXPECT_EQ(processor().fadeOuts, processor().fadeIns);
    EXPECT_GE(processor().fadeOuts, 1) << "the switch is written inside an output fade";
}

TEST_F(SmartOscPanelTest, APressOnTheWaveformDropdownOrTheHeaderStripSwitchesOnOnScreen)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    setActive(false);
    auto panel = makePanel();
    UiDriver driver(*panel);
    ASSERT_TRUE(driver.isReady());
    // x = 170 lies on the waveform dropdown, which spans 83 to 257. 300 lies to the right of it
    // but still inside the overlay's header button, 340 wide and 23 high.
    for (const juce::Point<float> at : {juce::Point<float>(170.0f, 11.0f), juce::Point<float>(300.0f, 11.0f)})
    {
        SCOPED_TRACE(at.toString());
        setActive(false);
        UiDriver::settle(UiDriver::separateClicksMs);
        driver.click(*panel, at);
        ASSERT_TRUE(dispatchUntil([&] { return static_cast<bool>(synthState()["SmartSubActive"]); }, 1000));
        EXPECT_TRUE(panel->isSubOn());
        EXPECT_NE(panel->getSubWaveformDropdown().getDropdownBase().getText(), "Inactive");
    }
    // On, a press on the dropdown keeps the sub on.
    panel->getSubWaveformDropdown().onMouseDown(
        juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {90.0f, 10.0f}, {}, 0.0f, 0.0f,
                         0.0f, 0.0f, 0.0f, &panel->getSubWaveformDropdown(), &panel->getSubWaveformDropdown(),
                         juce::Time(), {90.0f, 10.0f}, juce::Time(), 1, false));
    EXPECT_TRUE(panel->isSubOn());
    // A menu opened by the press could outlive the panel, so it is closed here and the message
    // loop gets time to finish that.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor(20);
}

TEST_F(SmartOscPanelTest, DirectOutFollowsItsPropertyAndOnlyAFinishedPresetLoadRefreshes)
{
    setActive(true);
    auto panel = makePanel();
    auto& button = panel->getDirectOutButton();
    for (bool on : {true, false, true})
    {
        synthState().setProperty("SmartOscDirectOutActive", on, nullptr);
        runMessageLoopFor(5);
        EXPECT_EQ(button.getButtonText(), on ? "On" : "Off");
    }

    const int before = panel->getRefreshCount();
    for (const auto* other :
         {QXVMessageNames::SUB_PRESET_LOAD_FINISHED, QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED})
        post(other);
    // An event that must not happen cannot be awaited, so the loop runs for a fixed time before
    // the count is compared. The wanted message further down is waited for, up to 1000 ms.
    runMessageLoopFor(20);
    EXPECT_EQ(panel->getRefreshCount(), before) << "other names are ignored";
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    ASSERT_TRUE(dispatchUntil([&] { return panel->getRefreshCount() > before; }, 1000));
    EXPECT_EQ(panel->getRefreshCount(), before + 1);
}

TEST_F(SmartOscPanelTest, TheEngineAreaShowsThePanelWholeOnTheSubAndSamplerTab)
{
    QXVEngineArea area(counting);
    area.setBounds(0, 0, 700, 446);
    area.setVisible(true);
    auto& panel = area.getSmartOscPanel();
    EXPECT_EQ(panel.getWidth(), QXVSmartOscPanel::panelWidth);
    EXPECT_EQ(panel.getHeight(), QXVSmartOscPanel::panelHeight);
    // Two columns of 340 with a margin of 7: the sampler panel starts at 7 + 340 + 7 = 354.
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(7, 7, 340, 406)) << "the left column";
    // getBounds() leaves out a component's transform, so a panel scaled to fit could pass the size
    // checks above; this one excludes that.
    EXPECT_TRUE(panel.getTransform().isIdentity());
    EXPECT_EQ(area.getSamplerPanel().getBounds(), juce::Rectangle<int>(354, 7, 340, 406));
}
