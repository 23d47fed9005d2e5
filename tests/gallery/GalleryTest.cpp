/*
 * Builds the plugin's interface pieces as sheet components and hands them to renderSheet, with a
 * name to tell the results apart. A test that needs the plugin first creates a GalleryInstance and
 * passes the address of its processor to the sheet or main view, so the instance must outlive it;
 * declaring it first guarantees that, because locals are destroyed in reverse order. Tests that
 * show several states either reuse one instance or create a new one per state, which decides
 * whether changes made for one picture carry into the next. A second group of tests renders
 * nothing through renderSheet and instead compares live-object or listener counts before, during
 * and after a hundred rounds of building and destroying sheets.
 */
#include "ArpeggiatorPanelSheets.h"
#include "BottomPanelSheets.h"
#include "BrowserSheets.h"
#include "ChordPanelSheets.h"
#include "ContentPopupSheets.h"
#include "ContentViewSheets.h"
#include "ControlSheets.h"
#include "EditorLookSheets.h"
#include "EffectChainSheets.h"
#include "EffectPanelBaseSheets.h"
#include "EffectViewSheets.h"
#include "EffectsPageDragSheets.h"
#include "EffectsViewSheets.h"
#include "GalleryRender.h"
#include "GallerySheets.h"
#include "KeyboardSheets.h"
#include "KnobSheets.h"
#include "MainViewSheets.h"
#include "MarkerSheets.h"
#include "PadSheets.h"
#include "PagesSheets.h"
#include "PlayViewSheets.h"
#include "PopupSheets.h"
#include "SaveViewSheets.h"
#include "ScalePanelSheets.h"
#include "ShellSheets.h"
#include "StripSheets.h"
#include "SupportSheets.h"
#include "TessalyAudioProcessor.h"
#include "TopBarSheets.h"
#include "VisualiserSheets.h"
#include "WheelTabSheets.h"
#include "WidgetSheets.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "support/ParameterShapes.h"
#include "support/ScopedTestFolders.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVStartEndMarkerGroup.h"

#include <gtest/gtest.h>

// This sheet is built without a processor, so no GalleryInstance is needed.
TEST(Gallery, Icons)
{
    tessaly::gallery::IconSheet sheet;
    renderSheet(sheet, "icons");
}

TEST(Gallery, EditorLook)
{
    tessaly::gallery::EditorLookSheet sheet;
    renderSheet(sheet, "editor look");
}

TEST(Gallery, Fonts)
{
    tessaly::gallery::FontSheet sheet;
    renderSheet(sheet, "fonts");
}

TEST(Gallery, Labels)
{
    // Declared before the sheet so that it is destroyed after it; the sheet is given a raw pointer
    // to this processor.
    GalleryInstance instance;
    tessaly::gallery::LabelSheet sheet(&instance.processor);
    renderSheet(sheet, "labels");
}

TEST(Gallery, TextField)
{
    GalleryInstance instance;
    tessaly::gallery::TextFieldSheet sheet(&instance.processor);
    renderSheet(sheet, "text field");
}

TEST(Gallery, Buttons)
{
    GalleryInstance instance;
    tessaly::gallery::ButtonSheet sheet(&instance.processor);
    renderSheet(sheet, "buttons");
}

TEST(Gallery, Knobs)
{
    GalleryInstance instance;
    tessaly::gallery::KnobSheet sheet(&instance.processor);
    // A fatal check: a sheet without containers ends the test here rather than producing an empty
    // picture.
    ASSERT_GT(sheet.getNumContainers(), 0);
    renderSheet(sheet, "knobs");
}

TEST(Gallery, Markers)
{
    GalleryInstance instance;
    tessaly::gallery::MarkerSheet sheet(&instance.processor);
    // A non-fatal check, so the picture is still rendered when the number of groups has changed.
    EXPECT_EQ(sheet.getNumGroups(), 5);
    renderSheet(sheet, "markers");
}

// The marker sheet built and destroyed a hundred times leaves no group behind
// and no listener on the parameters it bound.
TEST(Gallery, MarkerSheetLeavesNothingBehind)
{
    GalleryInstance instance;
    // The baseline is read after the instance exists but before the first sheet, so the loop
    // measures the sheets alone.
    const int groups = QXVStartEndMarkerGroup::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        // The sheet lives for one round of the loop; its destructor has run before the next round
        // builds another.
        tessaly::gallery::MarkerSheet sheet(&instance.processor);
        // Checks the count while the sheet is alive, against the sheet's own figure. With a
        // baseline of 0 and the five groups expected by the Markers test, it is 5 in every round.
        // One group left behind would make it 6 in the second round, and the assertion would stop
        // the test there.
        ASSERT_EQ(QXVStartEndMarkerGroup::getNumInstances(), groups + sheet.getNumGroups());
    }
    EXPECT_EQ(QXVStartEndMarkerGroup::getNumInstances(), groups);
    // The comparison with the baseline would also pass if groups had existed beforehand. This one
    // requires that the instance itself made none and that none were left over from earlier in the
    // process.
    EXPECT_EQ(groups, 0);
}

TEST(Gallery, Meters)
{
    GalleryInstance instance;
    // Asks for the parameter before building the sheet, through a static call that needs only the
    // processor. A negative index ends the test here.
    ASSERT_GE(tessaly::gallery::MeterSheet::meteredParameter(&instance.processor), 0);
    tessaly::gallery::MeterSheet sheet(&instance.processor);
    renderSheet(sheet, "meters");
}

TEST(Gallery, Menus)
{
    GalleryInstance instance;
    tessaly::gallery::MenuSheet sheet(&instance.processor);
    // The expected number belongs to the sheet's contents and has to change with them.
    EXPECT_EQ(sheet.getNumMenus(), 3);
    renderSheet(sheet, "menus");
}

TEST(Gallery, ModulationControls)
{
    GalleryInstance instance;
    tessaly::gallery::ModulationControlsSheet sheet(&instance.processor);
    renderSheet(sheet, "modulation controls");
}

TEST(Gallery, Dropdowns)
{
    GalleryInstance instance;
    tessaly::gallery::DropdownSheet sheet(&instance.processor);
    // ControlSheetsLeaveNothingBehind relies on the same 12, so the two numbers must be changed
    // together.
    EXPECT_EQ(sheet.getNumDropdowns(), 12);
    renderSheet(sheet, "dropdowns");
}

TEST(Gallery, SwitchesAndReadouts)
{
    GalleryInstance instance;
    tessaly::gallery::SwitchSheet sheet(&instance.processor);
    renderSheet(sheet, "switches and readouts");
}

TEST(Gallery, Displays)
{
    GalleryInstance instance;
    // Set before the sheet is constructed, so the rate and block size are already in place when
    // its displays are built.
    instance.processor.setRateAndBufferSizeDetails(48000.0, 512); // as a host runs it, for the meter's menu
    tessaly::gallery::DisplaySheet sheet(&instance.processor);
    renderSheet(sheet, "displays");
}

TEST(Gallery, AccountView)
{
    GalleryInstance instance;
    tessaly::gallery::AccountViewSheet sheet(&instance.processor);
    renderSheet(sheet, "account view");
}

TEST(Gallery, TopBar)
{
    GalleryInstance instance;
    tessaly::gallery::TopBarSheet sheet(&instance.processor);
    renderSheet(sheet, "top bar");
}

TEST(Gallery, SettingsMenu)
{
    GalleryInstance instance;
    tessaly::gallery::SettingsMenuSheet sheet(&instance.processor);
    renderSheet(sheet, "settings menu");
}

TEST(Gallery, SaveView)
{
    GalleryInstance instance;
    tessaly::gallery::SaveViewSheet sheet(&instance.processor);
    renderSheet(sheet, "save view");
}

TEST(Gallery, GlideAndScalePanel)
{
    GalleryInstance instance;
    tessaly::gallery::GlideAndScaleSheet sheet(&instance.processor);
    renderSheet(sheet, "glide and scale panel");
}

TEST(Gallery, ScaleDegreePanel)
{
    GalleryInstance instance;
    tessaly::gallery::ScaleDegreeSheet sheet(&instance.processor);
    renderSheet(sheet, "scale degree panel");
}

// The control sheets built and destroyed a hundred times leave no combo box
// or button behind.
TEST(Gallery, ControlSheetsLeaveNothingBehind)
{
    GalleryInstance instance;
    // Both baselines are taken with the instance alive and no sheet built, the state the counts
    // must return to after the loop.
    const int boxes = QXVDropdownBase::getNumInstances();
    const int buttons = QXVButton::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        // All three sheets are alive together on one processor, so each round also covers their
        // being bound at the same time. They are destroyed in reverse order when the round ends.
        tessaly::gallery::DropdownSheet dropdowns(&instance.processor);
        tessaly::gallery::SwitchSheet switches(&instance.processor);
        tessaly::gallery::DisplaySheet displays(&instance.processor);
        // The 12 are the dropdown sheet's own, so this also requires that the switch and display
        // sheets add nothing to the count.
        ASSERT_EQ(QXVDropdownBase::getNumInstances(), boxes + 12);
    }
    EXPECT_EQ(QXVDropdownBase::getNumInstances(), boxes);
    // Buttons are compared only here, after the last round, as their number during a round is not
    // fixed by this test.
    EXPECT_EQ(QXVButton::getNumInstances(), buttons);
}

// The widget sheets built and destroyed a hundred times leave no label,
// button or button style behind (a LeakSanitizer build checks the memory).
TEST(Gallery, WidgetSheetsLeaveNothingBehind)
{
    GalleryInstance instance;
    // Three separate counters, because a label or button could be freed while its style object
    // stays behind.
    const int labels = QXVLabel::getNumInstances(), buttons = QXVButton::getNumInstances(),
              styles = QXVButtonStyleBase::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        tessaly::gallery::LabelSheet labelSheet(&instance.processor);
        tessaly::gallery::TextFieldSheet fieldSheet(&instance.processor);
        tessaly::gallery::ButtonSheet buttonSheet(&instance.processor);
        // The label and text field sheets are alive here too, so the check holds only if every
        // additional button belongs to the button sheet. The next line asks the same of labels and
        // the label sheet.
        ASSERT_EQ(QXVButton::getNumInstances(), buttons + buttonSheet.getNumButtons());
        ASSERT_EQ(QXVLabel::getNumInstances(), labels + labelSheet.getNumLabels());
    }
    EXPECT_EQ(QXVLabel::getNumInstances(), labels);
    EXPECT_EQ(QXVButton::getNumInstances(), buttons);
    EXPECT_EQ(QXVButtonStyleBase::getNumInstances(), styles);
    // The baselines must themselves be zero, so the instance holds none of these objects. One sum
    // covers all three, since a count of live objects does not go below zero.
    EXPECT_EQ(labels + buttons + styles, 0);
}

// The knob sheet built and destroyed a hundred times leaves no container,
// look, layer or randomisation bar behind.
TEST(Gallery, KnobSheetLeavesNothingBehind)
{
    GalleryInstance instance;
    // Containers, layer groups, layers and bars are counted separately, so a failure tells which
    // kind was left behind.
    const int containers = QXVKnobContainer::getNumInstances(),
              groups = QXVKnobLayerGroupBase::getNumInstances(), layers = QXVKnobLayerBase::getNumInstances(),
              bars = QXVRandomizationSlider::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        tessaly::gallery::KnobSheet sheet(&instance.processor);
        ASSERT_EQ(QXVKnobContainer::getNumInstances(), containers + sheet.getNumContainers());
        // The first round also paints the sheet into an image, which is dropped at once. Objects
        // created only during painting therefore come under the counts after the loop as well;
        // without this, the test would cover construction and destruction alone.
        if (i == 0)
            (void)sheet.createComponentSnapshot(sheet.getLocalBounds());
    }
    EXPECT_EQ(QXVKnobContainer::getNumInstances(), containers);
    EXPECT_EQ(QXVKnobLayerGroupBase::getNumInstances(), groups);
    EXPECT_EQ(QXVKnobLayerBase::getNumInstances(), layers);
    EXPECT_EQ(QXVRandomizationSlider::getNumInstances(), bars);
    // Nothing may exist before the first sheet either, which catches objects held by the instance
    // or left from earlier in the process.
    EXPECT_EQ(containers + groups + layers + bars, 0);
}

TEST(Gallery, XYPad)
{
    GalleryInstance instance;
    tessaly::gallery::XYPadSheet sheet(&instance.processor);
    // Non-fatal, so a changed number of pads is reported and the picture is still made.
    EXPECT_EQ(sheet.getNumPads(), 14);
    renderSheet(sheet, "xy pad");
}

TEST(Gallery, PlayViewEngineRows)
{
    GalleryInstance instance;
    tessaly::gallery::EngineRowSheet sheet(&instance.processor);
    renderSheet(sheet, "play view engine rows");
}

TEST(Gallery, OnScreenKeyboard)
{
    GalleryInstance instance;
    tessaly::gallery::KeyboardSheet sheet(&instance.processor);
    renderSheet(sheet, "on-screen keyboard");
}

TEST(Gallery, PlayViewMacroGroups)
{
    GalleryInstance instance;
    tessaly::gallery::MacroGroupSheet sheet(&instance.processor);
    renderSheet(sheet, "play view macro groups");
}

TEST(Gallery, PlayViewXYPads)
{
    for (bool merged : {false, true})
    {
        // A new instance for each arrangement, so nothing the merged sheet sees was changed by the
        // separate one.
        GalleryInstance instance;
        tessaly::gallery::XYPadGroupSheet sheet(&instance.processor, merged);
        renderSheet(sheet, merged ? "play view xy pads merged" : "play view xy pads apart");
    }
}

TEST(Gallery, BrowserSearchControls)
{
    // Two pack settings times three kinds gives six pictures, each from its own instance.
    for (bool pack : {false, true})
        for (int kind = 0; kind < 3; ++kind)
        {
            // Adds the kind to the message of any failure in this round, which the loop would
            // otherwise leave unclear.
            SCOPED_TRACE(kind);
            GalleryInstance instance;
            tessaly::gallery::SearchControlsSheet sheet(&instance.processor, kind, pack);
            // Indexed by kind, so the order must match the numbers the sheet takes. Kind 1 with
            // pack set is rendered as "browser bar wavetables packs".
            const char* names[] = {"sounds", "wavetables", "presets"};
            renderSheet(sheet, juce::String("browser bar ") + names[kind] + (pack ? " packs" : ""));
        }
}

TEST(Gallery, BrowserTabs)
{
    GalleryInstance instance;
    tessaly::gallery::BrowserTabSheet sheet(&instance.processor);
    renderSheet(sheet, "browser tabs");
}

TEST(Gallery, BrowserWidgets)
{
    GalleryInstance instance;
    tessaly::gallery::BrowserWidgetSheet sheet(&instance.processor);
    renderSheet(sheet, "browser widgets");
}

TEST(Gallery, PlayView)
{
    using Shown = tessaly::gallery::PlayViewSheet::Shown;
    // Each state is paired with its picture's name, so a new state needs one more row here and no
    // change to the loop.
    const std::pair<Shown, const char*> sheets[] = {{Shown::defaultPreset, "play view default"},
                                                    {Shown::factoryPack, "play view factory pack"},
                                                    {Shown::userPack, "play view user pack"},
                                                    {Shown::markersMoved, "play view markers moved"}};
    for (const auto& [shown, name] : sheets)
    {
        // Created inside the loop because the states differ in what the processor holds; a shared
        // instance would carry one state into the next sheet.
        GalleryInstance instance;
        tessaly::gallery::PlayViewSheet sheet(&instance.processor, shown);
        renderSheet(sheet, name);
    }
}

TEST(Gallery, BandpassDisplay)
{
    GalleryInstance instance;
    tessaly::gallery::BandpassSheet sheet(&instance.processor);
    renderSheet(sheet, "band-pass");
}

// The pad sheets built and destroyed a hundred times leave no listener on
// the parameters they bound.
TEST(Gallery, PadSheetsLeaveNothingBehind)
{
    GalleryInstance instance;
    auto* parameters = instance.processor.getParameterManager();
    // The index is looked up through the test support's parameter shapes instead of being written
    // out as a number.
    auto* frequency = parameters->getParameter(tessaly::test::parameterShapes().shifterFeedbackFrequency);
    // Fatal, because the pointer is dereferenced on the following lines.
    ASSERT_NE(frequency, nullptr);
    // Listener counts before any sheet exists. The parameters belong to the instance and outlive
    // the sheets, so a listener that was not removed would still be counted after the loop.
    const int listening = frequency->getNumListeners(),
              macro = parameters->getParameter(0)->getNumListeners();
    for (int i = 0; i < 100; ++i)
    {
        tessaly::gallery::XYPadSheet pads(&instance.processor);
        tessaly::gallery::BandpassSheet displays(&instance.processor);
        // With both sheets alive the frequency parameter has exactly four more listeners than
        // before. If one stayed registered after a round, the next would see five more and the
        // test would stop.
        ASSERT_EQ(frequency->getNumListeners(), listening + 4) << "one pad per display";
    }
    EXPECT_EQ(frequency->getNumListeners(), listening);
    // Parameter 0 is compared only after the loop, so the number of listeners it gains during a
    // round is left open.
    EXPECT_EQ(parameters->getParameter(0)->getNumListeners(), macro);
}

TEST(Gallery, Visualisers)
{
    GalleryInstance instance;
    {
        // The inner blocks end each sheet's life before the next is built, so the two are never
        // bound to the processor together.
        tessaly::gallery::SpectrumSheet sheet(&instance.processor);
        renderSheet(sheet, "spectrum analyser");
    }
    {
        tessaly::gallery::ScopeSheet sheet(&instance.processor);
        renderSheet(sheet, "oscilloscope");
    }
}

TEST(Gallery, ArpeggiatorPanel)
{
    GalleryInstance instance;
    tessaly::gallery::ArpeggiatorPanelSheet sheet(&instance.processor);
    renderSheet(sheet, "arpeggiator panel");
}

TEST(Gallery, WheelsAndKeyboardTabs)
{
    GalleryInstance instance;
    tessaly::gallery::WheelTabSheet sheet(&instance.processor);
    renderSheet(sheet, "wheels and keyboard tabs");
}

TEST(Gallery, SupportNotice)
{
    GalleryInstance instance;
    tessaly::gallery::SupportNoticeSheet sheet(&instance.processor);
    renderSheet(sheet, "support notice");
}

TEST(Gallery, ChordPanel)
{
    GalleryInstance instance;
    tessaly::gallery::ChordPanelSheet sheet(&instance.processor);
    renderSheet(sheet, "chord generator");
}

TEST(Gallery, MainViewStrips)
{
    GalleryInstance instance;
    {
        tessaly::gallery::LeftBarSheet sheet(&instance.processor);
        renderSheet(sheet, "left bar");
    }
    // Both toolbar variants use the instance that the left bar sheet used; the flag goes to the
    // sheet's constructor, and only the sheet is rebuilt.
    for (const bool mpe : {false, true})
    {
        tessaly::gallery::ToolbarSheet sheet(&instance.processor, mpe);
        renderSheet(sheet, mpe ? "modulation toolbar, MPE" : "modulation toolbar");
    }
}

TEST(Gallery, BottomPanel)
{
    // Indexed by look, so the entries must stay in the order of the sheet's numbers, and the loop
    // bound must match their count.
    const char* names[] = {"bottom panel", "bottom panel chord", "bottom panel arp",
                           "bottom panel play view"};
    for (int look = 0; look < 4; ++look)
    {
        GalleryInstance instance;
        tessaly::gallery::BottomPanelSheet sheet(&instance.processor, look);
        renderSheet(sheet, names[look]);
    }
}

TEST(Gallery, EnginePageExplorePageAndModMatrix)
{
    // One instance serves the three sheets, and the blocks make sure each sheet is gone before the
    // next is constructed.
    GalleryInstance instance;
    {
        tessaly::gallery::InstrumentViewSheet sheet(&instance.processor);
        renderSheet(sheet, "engine page");
    }
    {
        tessaly::gallery::BrowserViewSheet sheet(&instance.processor);
        renderSheet(sheet, "explore page");
    }
    {
        tessaly::gallery::ModMatrixSheet sheet(&instance.processor);
        renderSheet(sheet, "mod matrix");
    }
}

// The whole window as the product composes it: the Play page, then the Engine
// and Explore pages as the left bar shows them.
TEST(Gallery, MainView)
{
    GalleryInstance instance;
    QXVTessalyMainView view(&instance.processor);
    // The view gets its size here, as no sheet surrounds it to lay it out.
    view.setSize(1100, 720);
    // Lets messages queued while the view was built be handled before the first picture is taken.
    tessaly::test::runMessageLoopFor(50);
    // The order matters because one view is switched through all the rows: the Engine page is
    // shown coming from Play, and Explore coming from Engine.
    const std::pair<int, const char*> pages[] = {
        {3, "main view"}, {0, "main view engine"}, {2, "main view explore"}};
    for (const auto& [page, name] : pages)
    {
        // The table holds plain integers, so the cast must be given numbers that exist in the Page
        // enum.
        view.showView(static_cast<QXVMainPage::Page>(page));
        renderSheet(view, name);
    }
}

// The modulator popup open over the Engine page (a key source, the amplitude
// envelope), and the create-pack dialog empty and with a name.
TEST(Gallery, ModulatorPopupAndCreatePackDialog)
{
    GalleryInstance instance;
    QXVTessalyMainView view(&instance.processor);
    view.setSize(1100, 720);
    tessaly::test::runMessageLoopFor(50);
    // The number selects the modulator and also ends the picture's name, as in "main view engine,
    // modulator popup 42".
    for (int k : {42, 4})
    {
        tessaly::gallery::showEnginePageWithModulatorPopup(view, k);
        renderSheet(view, "main view engine, modulator popup " + juce::String(k));
    }
    // The dialog is shown on the same view after the popup pictures, first without a name and then
    // with one.
    for (bool withName : {false, true})
    {
        tessaly::gallery::showCreatePackDialog(view, withName);
        renderSheet(view, withName ? "main view create pack dialog, named" : "main view create pack dialog");
    }
}

#include "OnboardingSheets.h"

// The whole editor with the walkthrough on a welcome, an engine and an
// explore step, and the highlight overlay with an outline.
TEST(Gallery, Walkthrough)
{
    GalleryInstance instance;
    // The first number is the walkthrough step handed to the sheet. The name repeats it, so both
    // must be edited together.
    const std::pair<int, const char*> steps[] = {
        {0, "walkthrough step 0"}, {2, "walkthrough step 2"}, {9, "walkthrough step 9"}};
    for (const auto& [step, name] : steps)
    {
        tessaly::gallery::WalkthroughSheet sheet(&instance.processor, step);
        renderSheet(sheet, name);
    }
    // The overlay sheet takes no processor and is independent of the instance above.
    tessaly::gallery::HighlightOverlaySheet overlay;
    renderSheet(overlay, "highlight overlay");
}

// The browser's content views of the three kinds, each with its pack list and
// its content list, with results, with none and while searching, and inside a pack.
TEST(Gallery, ContentViews)
{
    GalleryInstance instance;
    // Indexed by kind: 0 is samples, 1 wavetables and 2 presets.
    const char* names[] = {"content view samples", "content view wavetables", "content view presets"};
    for (int kind = 0; kind < 3; ++kind)
    {
        tessaly::gallery::ContentViewSheet sheet(&instance.processor, kind);
        renderSheet(sheet, names[kind]);
    }
}

// The composed editor on each of its four pages, and with the mod matrix open over the Engine page.
TEST(Gallery, MainViewPages)
{
    const std::pair<int, const char*> pages[] = {{0, "main view page engine"},
                                                 {1, "main view page effects"},
                                                 {2, "main view page explore"},
                                                 {3, "main view page play"}};
    for (const auto& [page, name] : pages)
    {
        // Each page starts from a fresh instance, unlike MainView, which switches pages within a
        // single view.
        GalleryInstance instance;
        tessaly::gallery::MainViewPageSheet sheet(&instance.processor, page, false);
        renderSheet(sheet, name);
    }
    // The instances in the loop have gone out of scope, so this is a new one. The last argument,
    // false for the plain pages, opens the mod matrix here.
    GalleryInstance instance;
    tessaly::gallery::MainViewPageSheet sheet(&instance.processor, 0, true);
    renderSheet(sheet, "main view mod matrix open");
}

// The effects page: slot A empty (the selector), with the chorus playing and
// bypassed, then the rack strip.
TEST(Gallery, EffectsView)
{
    GalleryInstance instance;
    {
        // Must come before the slot is changed below, since this picture shows slot A while it is
        // still empty.
        tessaly::gallery::EffectsViewSheet sheet(&instance.processor);
        // Gives the new sheet time to handle pending messages before it is rendered.
        tessaly::test::runMessageLoopFor(60);
        renderSheet(sheet, "effects view selector");
    }
    // Slot A with the chorus, playing and then bypassed (veiled).
    auto& slotA = *instance.processor.getAudioGraphManager()->getProcessorGroup(9);
    // Searches the group for the member with node type 4 and makes it active by its position, so
    // the test does not depend on the order of the members. With no match the active slot stays as
    // it was.
    for (int i = 0; i < slotA.members.size(); ++i)
        if (slotA.getMember(i)->nodeType == 4)
            slotA.setActiveSlot(i);
    for (const bool bypassed : {false, true})
    {
        // Set before the sheet is constructed, so each sheet is built on a slot already in the
        // state to be shown.
        slotA.setBypassed(bypassed);
        tessaly::gallery::EffectsViewSheet sheet(&instance.processor);
        tessaly::test::runMessageLoopFor(60);
        renderSheet(sheet, bypassed ? "effects view chorus bypassed" : "effects view chorus");
    }
    {
        // Uses the state the loop leaves behind, in which slot A was last set to bypassed.
        tessaly::gallery::RackStripSheet sheet(&instance.processor);
        renderSheet(sheet, "rack strip");
    }
}

TEST(Gallery, EffectChain)
{
    GalleryInstance instance;
    tessaly::gallery::EffectChainSheet sheet(&instance.processor);
    renderSheet(sheet, "effect chain");
}

// The ten effect views as the rack shows them: the six built views, the four
// frames, and the six built views bypassed.
TEST(Gallery, EffectViews)
{
    GalleryInstance instance;
    {
        // The numbers choose the effects. This list and the one for the frames together cover 3 to
        // 12 without overlap, which gives the ten views.
        tessaly::gallery::EffectViewSheet sheet(&instance.processor, {4, 6, 7, 10, 11, 12}, 3);
        renderSheet(sheet, "effect views");
    }
    {
        tessaly::gallery::EffectViewSheet sheet(&instance.processor, {3, 5, 8, 9}, 2);
        renderSheet(sheet, "effect view frames");
    }
    {
        // The same six as the first sheet, so the two pictures can be compared; the final
        // argument, omitted above, asks for the bypassed look.
        tessaly::gallery::EffectViewSheet sheet(&instance.processor, {4, 6, 7, 10, 11, 12}, 3, true);
        renderSheet(sheet, "effect views bypassed");
    }
}

#include "PresetStripSheets.h"

#include <tuple>

// The preset strip over the top bar on the Engine and Play pages (its two
// colourings), and its panel open over the Engine page.
TEST(Gallery, PresetStrip)
{
    GalleryInstance instance;
    QXVTessalyMainView view(&instance.processor);
    view.setSize(1100, 720);
    tessaly::test::runMessageLoopFor(50);
    // Page, whether the panel is open, and the picture's name. The open panel comes last, so both
    // closed pictures are taken before the shared view has had it open.
    const std::tuple<int, bool, const char*> sheets[] = {
        {0, false, "preset strip engine"}, {3, false, "preset strip play"}, {0, true, "preset popup open"}};
    for (const auto& [page, open, name] : sheets)
    {
        tessaly::gallery::showPresetStrip(view, page, open);
        renderSheet(view, name);
    }
}

// The bare effect view base (plain, bypassed, meters lit) and its sub-preset bar.
TEST(Gallery, EffectPanelBase)
{
    GalleryInstance instance;
    {
        // The first sheet is destroyed at the end of its block, before the preset bar is built on
        // the same processor.
        tessaly::gallery::EffectPanelBaseSheet sheet(&instance.processor);
        renderSheet(sheet, "effect panel base");
    }
    {
        tessaly::gallery::EffectPresetBarSheet sheet(&instance.processor);
        renderSheet(sheet, "effect preset bar");
    }
}

// The effects page while a slot of its chain is dragged, without and with Alt.
TEST(Gallery, EffectsPageDrag)
{
    GalleryInstance instance;
    tessaly::gallery::EffectsPageDragSheet sheet(&instance.processor);
    // Both drag states, without and with Alt, are in this single picture.
    renderSheet(sheet, "effects page drag");
}

#include "LfoBlockSheets.h"

// The effects' LFO block on slot A's phaser: running, bypassed, toggles on.
TEST(Gallery, LfoBlock)
{
    GalleryInstance instance;
    // The processor is prepared before the sheet is built, so the block is created on a processor
    // that already has a sample rate and block size.
    instance.processor.prepareToPlay(48000.0, 512);
    {
        tessaly::gallery::LfoBlockSheet sheet(&instance.processor);
        renderSheet(sheet, "lfo block");
    }
    // Called after the inner block, so the sheet is gone before the processor lets go of its
    // playback resources.
    instance.processor.releaseResources();
}

// The content pickers of the three kinds, closed and open at both sizes, on a
// database with packs and rows and on an empty one.
TEST(Gallery, ContentPopups)
{
    for (const bool populated : {true, false})
    {
        // One instance for each case, so the rows of the populated database cannot show up in the
        // empty one.
        GalleryInstance instance;
        tessaly::gallery::ContentPopupSheet sheet(&instance.processor, populated);
        renderSheet(sheet, populated ? "content popups" : "content popups empty");
    }
}
