// The curve editor's container (cursor tools, their settings per node and
// the layout), the tool preview and the curve preset bar.
#include "CurveEditorFixture.h"

#include "constants/QXVFonts.h"
#include "core/QXVSupportFolders.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "ui/FileChooserHook.h"
#include "ui/MenuHook.h"
#include "ui/modulation/QXVClickableWavetableContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterLabel.h"

using namespace tessaly::test::ui;
using namespace tessaly::test::ui::curve;

namespace
{
using Container = QXVClickableWavetableContainer_Synth;

// Adds containers to the curve fixture. The fixture's own editor stays alive beside them and
// shares the same node curve.
class CurveContainer : public CurveEditorFixture
{
protected:
    void SetUp() override
    {
        CurveEditorFixture::SetUp();
        // No tool settings of earlier tests.
        auto& tree = pi()->getGlobalInfo()->getValueTree();
        // Module 14 belongs to modulator 11, used by the per-node test: a module is its modulator
        // plus 3, as 10 is for 7. Left-over keys would make a container restore old settings
        // instead of taking its first-use defaults.
        for (int module : {curveModule, 14})
            for (auto key : {Container::cursorModeKey(module), Container::invertKey(module),
                             Container::slopeKey(module)})
                tree.removeProperty(key, nullptr);
    }
    // The modulator is set last, on a container that already has its size. 998 x 142 is the size
    // the layout expectations are worked out for.
    std::unique_ptr<Container> make(int modulator = curveModulator)
    {
        auto c = std::make_unique<Container>(pi());
        c->setSize(998, 142);
        c->setModulatorID(modulator);
        return c;
    }
    juce::var setting(const juce::Identifier& key)
    {
        // The void default lets a test tell a key that was never stored from one stored as 0 or
        // false.
        return pi()->getGlobalInfo()->getProperty(key, juce::var());
    }
    // The tool buttons should behave as one group, so tests expect exactly 1 whichever tool is
    // chosen.
    static int buttonsOn(Container& c)
    {
        int on = 0;
        for (auto& b : c.cursorButtons)
            on += b->getToggleState() ? 1 : 0;
        return on;
    }
};

juce::uint32 argb(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}
} // namespace

TEST_F(CurveContainer, FirstUseSelectsTheMouseToolAndStoresModeAndSlope)
{
    auto c = make();
    EXPECT_TRUE(c->cursorButtons[0]->getToggleState());
    EXPECT_EQ(buttonsOn(*c), 1);
    EXPECT_EQ(c->cursorMode, 0);
    EXPECT_EQ(c->slopeReadout->getSlider().getValue(), 0.0);
    // The mouse tool has no slope to set, so the readout is disabled although its 0 is stored.
    EXPECT_FALSE(c->slopeReadout->isEnabled());
    EXPECT_EQ(static_cast<int>(setting(Container::cursorModeKey(curveModule))), 0);
    EXPECT_EQ(static_cast<double>(setting(Container::slopeKey(curveModule))), 0.0);
    // Only mode and slope are written on first use; the invert key stays absent until something
    // sets it.
    EXPECT_TRUE(setting(Container::invertKey(curveModule)).isVoid());
    EXPECT_EQ(c->curveEditor->pointSize, 7.0f);

    // Layout.
    EXPECT_EQ(c->curveEditor->getBounds(), juce::Rectangle<int>(317, 0, 476, 142));
    EXPECT_EQ(c->cursorButtons[0]->getBounds(), juce::Rectangle<int>(807, 7, 39, 21));
    // The last button is one column to the right and four rows down: its top is 7 + 108 = 115 and
    // its bottom 136, within the height of 142.
    EXPECT_EQ(c->cursorButtons[9]->getBounds(), juce::Rectangle<int>(854, 7 + 27 * 4, 39, 21));
    EXPECT_EQ(c->singleStepDisplay->getBounds(), juce::Rectangle<int>(907, 25, 80, 69));
    EXPECT_EQ(c->slopeReadout->getBounds(), juce::Rectangle<int>(910, 99, 75, 14));
    EXPECT_EQ(c->invertButton->getBounds(), juce::Rectangle<int>(927, 121, 40, 14));
    EXPECT_EQ(c->controlArea->getBounds(), juce::Rectangle<int>(222, 0, 95, 142));
    EXPECT_EQ(c->presetBar->getBounds(), juce::Rectangle<int>(5, 3, 211, 20));

    // The slope readout draws its caption beside the value, in percent.
    auto& look = c->slopeReadout->getLookAndFeelOfSlider();
    EXPECT_EQ(look.caption, "Slope");
    EXPECT_EQ(look.captionColour.getARGB(), 0xffa6aec0u);
    const auto shown = look.makeText(0.5f).getText();
    EXPECT_TRUE(shown.contains("Slope")) << shown;
    EXPECT_TRUE(shown.contains("50%")) << shown;
    // The reverse direction: typed text in percent comes back as a fraction.
    EXPECT_NEAR(look.textToValue("30%"), 0.3f, 1e-6f);
}

// The preset name is in the editor's label face (not the system's), and the
// grid dropdowns hand the highlight to their look-and-feel as its label
// colour while their numbers keep the light text colour.
TEST_F(CurveContainer, ThePresetNameUsesTheLabelFontAndTheGridDropdownsTakeTheHighlight)
{
    auto c = make();
    const auto& font = c->presetBar->nameButton->style->font;
    EXPECT_EQ(font.getTypefaceName(), QXVFonts::inter10().getTypefaceName());
    // Equality also covers height and style, which the typeface name alone would let through.
    EXPECT_TRUE(font == QXVFonts::inter10()) << font.toString();
    for (auto* dropdown :
         {c->controlArea->horizontalGridDropdown.get(), c->controlArea->verticalGridDropdown.get()})
    {
        auto* look = dropdown->getDropdownLookAndFeel();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->labelColour.getARGB(), 0xff8d7affu);
        EXPECT_EQ(look->textColour.getARGB(), 0xfff2f2f5u);
    }
}

TEST_F(CurveContainer, ToolsSetTheirSlopeInvertMirrorsAndSettingsStayPerNode)
{
    auto c = make();
    for (int i = 0; i < 10; ++i)
    {
        // triggerClick only queues the click, so the loop must run before the button's state can
        // be checked.
        c->cursorButtons[static_cast<size_t>(i)]->triggerClick();
        tessaly::test::runMessageLoopFor(2);
        EXPECT_EQ(buttonsOn(*c), 1) << i;
        EXPECT_TRUE(c->cursorButtons[static_cast<size_t>(i)]->getToggleState()) << i;
    }
    c->cursorButtons[5]->triggerClick(); // sine
    tessaly::test::runMessageLoopFor(2);
    // A button's index is not its mode number: button 5 gives mode 8, and button 2 gives mode 3,
    // or 2 when inverted.
    EXPECT_EQ(c->cursorMode, 8);
    EXPECT_EQ(c->curveEditor->cursorMode, 8);
    EXPECT_EQ(c->slopeReadout->getSlider().getValue(), 0.5);
    EXPECT_TRUE(c->slopeReadout->isEnabled());
    // The readout's reset value follows the tool, so a reset returns to this tool's default of
    // 0.5.
    EXPECT_EQ(c->slopeReadout->resetValue, 0.5f);
    EXPECT_TRUE(c->slopeReadout->resetEnabled);

    c->cursorButtons[2]->triggerClick(); // saw down
    tessaly::test::runMessageLoopFor(2);
    EXPECT_EQ(c->cursorMode, 3);
    // Synchronous notification makes the editor's slope current by the next line, without running
    // the loop.
    c->slopeReadout->getSlider().setValue(0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(c->curveEditor->slopeAmount, 0.3f);
    c->invertButton->triggerClick();
    tessaly::test::runMessageLoopFor(2);
    EXPECT_TRUE(c->cursorButtons[2]->getToggleState());
    EXPECT_EQ(buttonsOn(*c), 1);
    EXPECT_EQ(c->cursorMode, 2); // saw up on the same button
    // Choosing a tool loads its default slope, but inverting keeps the one the user set.
    EXPECT_NEAR(c->slopeReadout->getSlider().getValue(), 0.3, 1e-9);
    EXPECT_EQ(static_cast<int>(setting(Container::cursorModeKey(curveModule))), 2);
    EXPECT_TRUE(static_cast<bool>(setting(Container::invertKey(curveModule))));
    EXPECT_NEAR(static_cast<double>(setting(Container::slopeKey(curveModule))), 0.3, 1e-6);

    // Another modulator keeps its own; a new container of this one restores.
    auto other = make(11);
    // Modulator 11 has nothing stored, so it starts from the mouse tool while the first container
    // holds mode 2.
    EXPECT_EQ(other->cursorMode, 0);
    EXPECT_FALSE(other->invertButton->getToggleState());
    // The first container goes before its successor is built, so the values found there can only
    // come from the stored settings.
    c.reset();
    auto again = make();
    EXPECT_EQ(again->cursorMode, 2);
    EXPECT_TRUE(again->invertButton->getToggleState());
    EXPECT_TRUE(again->cursorButtons[2]->getToggleState());
    EXPECT_NEAR(again->slopeReadout->getSlider().getValue(), 0.3, 1e-6);
}

TEST_F(CurveContainer, ThePreviewDrawsTheArrowOrOneCellAndChangesNoCurve)
{
    auto c = make();
    c->setInverted(false);
    c->cursorButtons[0]->triggerClick(); // the mouse tool, whatever was stored before
    tessaly::test::runMessageLoopFor(2);
    auto& preview = *c->singleStepDisplay;
    // Copies of both curves, the node's and the container's display curve, taken before any
    // preview is painted.
    const auto nodeBefore = curve().getPoints();
    const auto ownBefore = c->displayCurve->getPoints();

    auto image = preview.createComponentSnapshot(preview.getLocalBounds(), true, 1.0f);
    // The arrow's box is 32 x 21 pixels around the middle of the 80 x 69 preview. Pixels are
    // sorted into inside and outside; the outermost row and column on each side are skipped.
    int violetInside = 0, violetOutside = 0;
    for (int y = 1; y < 68; ++y)
        for (int x = 1; x < 79; ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // Violet needs strong blue, some red and green at least 0x30 below blue. The accent
            // 8d7aff passes, as 0x7a is well under 0xff - 0x30 = 0xcf; the light text f2f2f5
            // fails, as its green is nearly as high as its blue.
            const bool violet = p.getBlue() > 0x90 && p.getRed() > 0x60 && p.getGreen() < p.getBlue() - 0x30;
            const bool inside = x >= 24 && x < 56 && y >= 24 && y < 45;
            (inside ? violetInside : violetOutside) += violet ? 1 : 0;
        }
    EXPECT_GT(violetInside, 10); // the arrow
    EXPECT_EQ(violetOutside, 0);

    c->cursorButtons[7]->triggerClick(); // triangle: a one-cell preview
    tessaly::test::runMessageLoopFor(2);
    const auto first = preview.createComponentSnapshot(preview.getLocalBounds(), true, 2.0f);
    const auto second = preview.createComponentSnapshot(preview.getLocalBounds(), true, 2.0f);
    // Equal snapshots show that painting does not advance anything from one picture to the next;
    // one pixel of the exact accent colour shows that the cell was drawn at all.
    bool same = true, drawn = false;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
        {
            same = same && argb(first, x, y) == argb(second, x, y);
            drawn = drawn || argb(first, x, y) == 0xff8d7affu;
        }
    EXPECT_TRUE(same);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(curve().getPoints(), nodeBefore);
    EXPECT_EQ(c->displayCurve->getPoints(), ownBefore);
    EXPECT_FALSE(preview.isCallingVBlankCallback());
}

// Walks through the bar's whole preset cycle: showing a name, saving, stepping with wrap-around,
// then the menu and its late answer. The steps build on each other, since each adds files that
// later counts include.
TEST_F(CurveContainer, ThePresetBarShowsStepsSavesAndListsCurvePresets)
{
    auto c = make();
    auto& bar = *c->presetBar;
    auto state = pi()->getAudioGraphManager()->getNodeStateTree(curveModule);
    // Stored in lower case to show that the bar capitalises each word for display only.
    state.setProperty("EnvelopeName", "lead pluck", nullptr);
    bar.modulatorChanged(curveModulator, curveModule);
    EXPECT_EQ(bar.nameButton->getButtonText(), "Lead Pluck");

    // Three user presets, saved through the bar.
    const auto user = getUserSubPresetsFolder("Curve Shapes");
    ASSERT_TRUE(user.createDirectory());
    // The names carry no extension; saving adds .xml, as the read-back below shows. The last one
    // saved becomes the current preset.
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        ASSERT_TRUE(bar.saveTo(user.getChildFile(name)));
    tessaly::test::runMessageLoopFor(5);
    const auto saved = juce::parseXML(user.getChildFile("Gamma.xml"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getTagName(), "CurvePreset");
    EXPECT_EQ(saved->getStringAttribute("EnvelopeName"), "Gamma");
    EXPECT_EQ(bar.nameButton->getButtonText(), "Gamma");

    // Stepping installs the four factory presets, whose folder comes first.
    bar.step(1); // from the last: the first
    tessaly::test::runMessageLoopFor(5);
    EXPECT_EQ(bar.nameButton->getButtonText(), "Gate Pattern");
    bar.step(-1); // from the first: the last
    tessaly::test::runMessageLoopFor(5);
    EXPECT_EQ(bar.nameButton->getButtonText(), "Gamma");
    // A name that matches no preset has no position to step from, so a step forward starts at the
    // first.
    state.setProperty("EnvelopeName", "nothing like it", nullptr);
    bar.modulatorChanged(curveModulator, curveModule);
    bar.step(1);
    tessaly::test::runMessageLoopFor(5);
    EXPECT_EQ(bar.nameButton->getButtonText(), "Gate Pattern");

    // The menu: ids across folders, "Show user folder" last.
    ASSERT_TRUE(getSubPresetsSubfolder("Curve Shapes").getChildFile("Factory").createDirectory());
    // A copy of a user preset serves as a fifth factory file, beside the four installed by
    // stepping.
    ASSERT_TRUE(
        user.getChildFile("Alpha.xml")
            .copyFileTo(
                getSubPresetsSubfolder("Curve Shapes").getChildFile("Factory").getChildFile("Ramp.xml")));
    std::map<int, juce::String> files;
    int showId = 0;
    const auto items = QXVMenus::describe(bar.buildPresetMenu(files, showId));
    // Ids run on from one folder to the next: 1 to 5 for the factory files, 6 to 8 for the user
    // files, so the folder entry gets 9.
    EXPECT_EQ(files.size(), 8u); // five factory presets, three user ones
    EXPECT_EQ(showId, 9);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Factory");
    EXPECT_EQ(items[0].subMenu[0].id, 1);
    EXPECT_EQ(items[1].text, "User");
    EXPECT_EQ(items[1].subMenu[0].id, 6);
    EXPECT_EQ(items.back().text, "Show user folder");

    // A menu answered after the bar is gone does nothing.
    MenuHook menus;
    bar.showPresetMenu();
    ASSERT_TRUE(menus.hasMenu());
    // The container and its bar are destroyed while the menu is still open, so the answer must not
    // reach into the bar.
    c.reset();
    EXPECT_NO_THROW(menus.answer(1));
}

// A curve preset named ".XML" is listed as one named ".xml" is.
TEST_F(CurveContainer, ThePresetMenuListsXmlFilesInAnyLetterCase)
{
    auto c = make();
    const auto user = getUserSubPresetsFolder("Curve Shapes");
    ASSERT_TRUE(user.createDirectory());
    // The text file has the same content as the others, so only its extension can keep it out.
    for (const char* name : {"A.xml", "B.XML", "C.Xml", "D.txt"})
        ASSERT_TRUE(user.getChildFile(name).replaceWithText("<CurvePreset/>"));
    std::map<int, juce::String> files;
    int showId = 0;
    const auto items = QXVMenus::describe(c->presetBar->buildPresetMenu(files, showId));
    const auto* folder = QXVMenus::findItem(items, "User");
    ASSERT_NE(folder, nullptr);
    juce::StringArray names;
    for (const auto& item : folder->subMenu)
        names.add(item.text);
    EXPECT_EQ(names, (juce::StringArray{"A", "B", "C"}));
}

TEST_F(CurveContainer, ASaveDialogAnsweredAfterTheEditorClosedWritesNothing)
{
    FileChooserHook dialogs;
    auto c = make();
    c->presetBar->showSaveDialog();
    // The dialog outlives the bar that opened it; the answer comes only after the bar is
    // destroyed.
    c.reset();
    const auto target = getUserSubPresetsFolder("Curve Shapes").getChildFile("Late.xml");
    dialogs.answer(target);
    EXPECT_FALSE(target.existsAsFile());
}

// The rate and level knobs are bound as whole knob containers: the value
// label under each shows the parameter's name, the assignment menu knows the
// parameter and a dropped macro makes a routing.
TEST_F(CurveContainer, TheRateAndLevelKnobsShowTheirNamesAndTakeADroppedMacro)
{
    auto c = make();
    const auto list = pi()->getParameterManager()->getModuleParameters(curveModule);
    // Rate and level are the module's first two parameters, and both are indexed below.
    ASSERT_GE(list.size(), 2u);
    auto* modulation = pi()->getModulationManager();
    // Taken once before the loop, so the names are judged as drawn before a macro is connected to
    // either knob.
    const auto image = snapshotOf(*c);
    const struct
    {
        QXVKnobContainer& knob;
        QXVParameter& parameter;
        const char* name;
    } rows[] = {{*c->rateKnob, *list[0], "Rate"}, {*c->levelKnob, *list[1], "Level"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int index = row.parameter.getGlobalIndex();
        EXPECT_EQ(row.knob.getParameterIndex(), index);
        // The container, its inner knob, the value label and the assignment menu each hold the
        // index themselves; if one were missed, that part would act on another parameter or none.
        EXPECT_EQ(row.knob.getKnob().getParameterIndex(), index);
        auto& label = row.knob.getValueLabel();
        EXPECT_EQ(label.getParameterIndex(), index);
        EXPECT_TRUE(label.isVisible());
        EXPECT_EQ(label.getText(), juce::String(row.name));
        EXPECT_EQ(row.knob.getAssignmentDropdown().parameterIndex, index);
        // The name is drawn: bright text pixels inside the label's area.
        const auto area = c->getLocalArea(&label, label.getLocalBounds());
        int bright = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                bright += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
        EXPECT_GT(bright, 40);

        // Macro 1 dropped on the knob.
        juce::Component source;
        juce::var description;
        description.append("modulation source");
        description.append(0);
        const juce::DragAndDropTarget::SourceDetails details(description, &source, {});
        // Shows that macro 1, modulator 0, is still free for this parameter, so the connection
        // found afterwards comes from the drop.
        ASSERT_TRUE(modulation->canAddModulation(index, 0));
        EXPECT_TRUE(row.knob.isInterestedInDragSource(details));
        row.knob.itemDropped(details);
        const auto connected = modulation->getConnectedModulators(index);
        EXPECT_NE(std::find(connected.begin(), connected.end(), 0), connected.end());
    }
}

TEST_F(CurveContainer, BuildingAndDestroyingTheContainerLeavesNoListenerOrControlBehind)
{
    // A baseline rather than zero, as other buttons may exist already; only the difference
    // matters.
    const int buttons = QXVButton::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        auto c = make();
        // Changes the editor's own points without a commit, so each container is destroyed with an
        // edit pending.
        c->curveEditor->points.getReference(0).endY = 0.1f * static_cast<float>(i % 10);
    }
    EXPECT_EQ(QXVButton::getNumInstances(), buttons);
    // The curve and the bus reach no destroyed editor.
    EXPECT_NO_THROW(curve().setPoints(flat({{0, 0.4f}, {1, 0.4f}})));
    curve().setHorizontalGridDivisions(8);
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, {}, {}, {}, {});
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    tessaly::test::runMessageLoopFor(10);
    auto state = pi()->getAudioGraphManager()->getNodeStateTree(curveModule);
    state.setProperty("TriggerMode", 1, nullptr);
    state.setProperty("RateTessalyMapping", 0, nullptr);
}
