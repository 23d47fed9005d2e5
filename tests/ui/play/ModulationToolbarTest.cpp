/*
 * Checks the modulation strip: the matrix button, the amp envelope, nine modulator slots and a
 * grid of six key sources. Layout and colours are read straight from the components or from
 * snapshots. Behaviour is driven by bus messages and one direct mouse press, with a witness
 * listener telling when a message has gone through. The last test builds the strip and the left
 * bar repeatedly and compares listener counts, because both attach themselves to objects that
 * outlive them.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/play/QXVLeftBarNavigator.h"
#include "ui/play/QXVModulationToolbar.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
using Corner = QXVSingleModDisplay::Corner;

// Holds a toolbar on a bare processor, at the same bounds the main view gives it.
class ModulationToolbarTest : public ::testing::Test
{
protected:
    ModulationToolbarTest()
    {
        toolbar = std::make_unique<QXVModulationToolbar>(pi());
        toolbar->setBounds(80, 496, 1020, 73);
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // The node state of module 52, which carries the key modulation mode.
    juce::ValueTree synth() { return pi()->getAudioGraphManager()->getNodeStateTree(52); }
    // Posts a message and waits until a witness heard it.
    void post(const char* name, juce::var value = {})
    {
        // Has to listen before the message is posted, or the wait could miss it.
        RecordingBusListener witness(pi(), {name});
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
        // On failure this leaves only the helper; the test itself goes on.
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    QXVKeyModDisplay& keys() { return toolbar->getKeyModDisplay(); }
    // Collects the six labels in grid order, the top row first, so one string comparison covers
    // them all.
    juce::StringArray captions()
    {
        juce::StringArray all;
        for (int i = 0; i < 6; ++i)
            all.add(keys().getDisplay(i).getPreview().getLabel());
        return all;
    }

    ScopedTestFolders folders;
    Instance instance;
    // Declared last and so destroyed first, while the processor it uses still exists.
    std::unique_ptr<QXVModulationToolbar> toolbar;
};
} // namespace

// Fixes the layout together with the wiring behind it: which modulator each display shows and
// drags, and which of its corners are rounded.
TEST_F(ModulationToolbarTest, ChildrenSitWhereTheStripPutsThemWithTheirSourcesAndCorners)
{
    // The four children run from x 13 to 859 + 148 = 1007, which leaves the same margin of 13 at
    // the right end of the 1020 wide strip.
    EXPECT_EQ(toolbar->getModMatrixButton().getBounds(), juce::Rectangle<int>(13, 6, 16, 60));
    EXPECT_EQ(toolbar->getAmpEnvelopeDisplay().getBounds(), juce::Rectangle<int>(35, 6, 78, 60));
    EXPECT_EQ(toolbar->getSlotDisplays().getBounds(), juce::Rectangle<int>(127, 6, 718, 60));
    EXPECT_EQ(toolbar->getKeyModDisplay().getBounds(), juce::Rectangle<int>(859, 6, 148, 60));
    EXPECT_TRUE(toolbar->isReady());

    auto& amp = toolbar->getAmpEnvelopeDisplay();
    // The macros take sources 0 to 3, so the amp envelope is source 4.
    EXPECT_EQ(amp.getModulator(), 4);
    EXPECT_EQ(amp.getDragSource().getModulationSourceIndex(), 4);
    EXPECT_EQ(amp.getPreview().getModulatorIndex(), 4);
    EXPECT_EQ(amp.getSize(), QXVSingleModDisplay::large);
    EXPECT_TRUE(amp.getShadow().isDrawingEnabled());
    EXPECT_EQ(amp.getShadow().getStyle(), 19);
    EXPECT_TRUE(amp.isAmpEnvelope);
    EXPECT_TRUE(amp.getPreview().alwaysAnimate);
    EXPECT_FALSE(amp.getDropdown().isVisible());
    EXPECT_EQ(amp.corners, (std::array<bool, 4>{true, true, true, true}));

    auto& slots = toolbar->getSlotDisplays();
    // Fatal, because the loops below ask for displays 0 to 8.
    ASSERT_EQ(slots.getNumDisplays(), 9);
    EXPECT_TRUE(slots.getShadow().isDrawingEnabled());
    EXPECT_EQ(slots.getShadow().getStyle(), 19);
    auto* graph = pi()->getAudioGraphManager();
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        auto& d = slots.getDisplay(i);
        // Slots are numbered from 1 for the user, while their group ids count from 0.
        EXPECT_EQ(d.getSlotNumber(), i + 1);
        EXPECT_EQ(d.groupId, i);
        // Modules and modulators are numbered 3 apart: a group with module 8 selected shows
        // modulator 5.
        EXPECT_EQ(d.getModulator(), graph->getProcessorGroup(i)->getSelectedNodeModuleNumber() - 3);
        // Sources 5 to 40 lie between the amp envelope at 4 and the first key source at 41.
        EXPECT_GE(d.getModulator(), 5);
        EXPECT_LE(d.getModulator(), 40);
        EXPECT_FALSE(d.getShadow().isDrawingEnabled());
        EXPECT_TRUE(d.drawOutline);
        EXPECT_EQ(d.getDropdownX(), 21);
        EXPECT_EQ(d.getDropdown().getBounds(), juce::Rectangle<int>(21, 1, 58, 19));
        const bool first = i == 0, last = i == 8;
        // The order is top left, bottom left, top right, bottom right. Slot 0 therefore rounds its
        // left side, slot 8 its right side, and those between round nothing.
        EXPECT_EQ(d.corners, (std::array<bool, 4>{first, first, last, last}));
        EXPECT_EQ(d.getWidth(), 78);
        // Each slot is 78 wide with a gap of 2, and 8 * 80 + 78 gives the row's width of 718.
        EXPECT_EQ(d.getX(), i * 80);
    }
    // A set drops duplicates, so nine entries mean that no two slots share a modulator.
    std::set<int> distinct;
    for (int i = 0; i < 9; ++i)
        distinct.insert(slots.getDisplay(i).getModulator());
    EXPECT_EQ(distinct.size(), 9u) << "each slot shows its own modulator";

    auto& button = toolbar->getModMatrixButton();
    EXPECT_EQ(button.getCaption(), "Matrix");
    EXPECT_TRUE(button.isVertical);
    EXPECT_EQ(button.getTooltip(), "Global Modulation Matrix");
    EXPECT_EQ(button.getShadow().getStyle(), 19);
    EXPECT_TRUE(button.getShadow().isDrawingEnabled());
    // The light caption pixels stand taller than wide: it reads upwards.
    const auto caption =
        paintedBounds(snapshotOf(button), 0, [](juce::Colour c) { return c.getBrightness() > 0.7f; });
    EXPECT_GT(caption.getHeight(), caption.getWidth()) << "the caption reads upwards";
    EXPECT_TRUE(juce::Rectangle<int>(0, 0, 16, 60).contains(caption));
}

TEST_F(ModulationToolbarTest, TheKeyGridLaysOutSixSmallDisplaysUnderOneGradient)
{
    auto& grid = keys();
    EXPECT_TRUE(grid.getShadow().isDrawingEnabled());
    EXPECT_EQ(grid.getShadow().getStyle(), 19);
    // Inset by half a pixel on each side, so that a line one pixel wide fills whole pixels at the
    // edge of the 148 by 60 grid.
    EXPECT_EQ(grid.getOutline().getBounds(), juce::Rectangle<float>(0.5f, 0.5f, 147.0f, 59.0f));
    // Neighbours share one pixel: the first column covers x 0 to 49 and the second starts at 49.
    // The top row covers y 0 to 30 and the bottom row starts at 30, so the lines between them are
    // not drawn double.
    const juce::Rectangle<int> cells[] = {{0, 0, 50, 31},  {49, 0, 50, 31},  {98, 0, 50, 31},
                                          {0, 30, 50, 30}, {49, 30, 50, 30}, {98, 30, 50, 30}};
    // In the same corner order as for the slots; only the four outer tiles round one corner each,
    // so the grid looks like a single box.
    const std::array<bool, 4> corners[] = {{true, false, false, false},  {false, false, false, false},
                                           {false, false, true, false},  {false, true, false, false},
                                           {false, false, false, false}, {false, false, false, true}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        auto& d = grid.getDisplay(i);
        EXPECT_EQ(d.getBounds(), cells[i]);
        // The key sources follow one another from 41 to 46.
        EXPECT_EQ(d.getModulator(), 41 + i);
        EXPECT_EQ(d.getSize(), QXVSingleModDisplay::small);
        EXPECT_EQ(d.corners, corners[i]);
        EXPECT_TRUE(d.hasCustomOutlineGradient);
    }
    // The tiles' separators (x 19 of each) draw one gradient across the grid: the top of the
    // top row and the bottom of the bottom row hold its two ends.
    const auto image = snapshotOf(grid);
    // The middle column starts at x 49, so its separator is at 49 + 19 = 68.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 68, 2), 0xff6f788a, 6));
    EXPECT_TRUE(coloursMatch(pixelAt(image, 68, 57), 0xff434c5a, 6));
    // Just above the point where the rows meet, the colour must be about halfway between the two
    // ends. If each tile drew its own gradient, it would already be close to the lower end here.
    const auto mid = juce::Colour(pixelAt(image, 68, 29));
    EXPECT_TRUE(
        coloursMatch(mid.getARGB(),
                     juce::Colour(0xff6f788a).interpolatedWith(juce::Colour(0xff434c5a), 0.5f).getARGB(), 8))
        << "no seam between the rows";

    // A short grid: the top row takes the full height, the bottom at most 30.
    grid.setSize(148, 20);
    // At a height of 20 both rows are 20 high and lie on top of each other at y 0.
    EXPECT_EQ(grid.getDisplay(0).getBounds(), juce::Rectangle<int>(0, 0, 50, 20));
    EXPECT_EQ(grid.getDisplay(4).getBounds(), juce::Rectangle<int>(49, 0, 50, 20));
}

// Switches the key modulation mode back and forth and checks the captions and the turned word
// beside the grid after each step.
TEST_F(ModulationToolbarTest, CaptionsAndTheKeyWordFollowTheKeyModulationMode)
{
    struct Row
    {
        juce::var mode;
        const char* message;
        const char* captions;
        const char* word;
        float x;
    };
    // The first row has no message and checks the state straight after construction. The mode
    // change message and a finished preset load must both lead to a fresh look at the mode.
    const Row rows[] = {
        {juce::var(), nullptr, "Key,Vel,PB,Mod,Aft,Off", "Key", 843.0f},
        {true, QXVMessageNames::KEY_MODS_MPE_MODE_CHANGED, "Key,Stk,Gld,Sld,Prs,Lft", "MPE", 842.0f},
        {false, QXVMessageNames::PRESET_LOAD_FINISHED, "Key,Vel,PB,Mod,Aft,Off", "Key", 843.0f},
        {true, QXVMessageNames::PRESET_LOAD_FINISHED, "Key,Stk,Gld,Sld,Prs,Lft", "MPE", 842.0f},
    };
    juce::Path modsBefore;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.captions);
        if (row.message != nullptr)
        {
            // The property is set before the message goes out, so that whoever reads the mode on
            // hearing it finds the new value.
            synth().setProperty("MPEKeyModsActive", row.mode, nullptr);
            post(row.message, row.mode);
        }
        EXPECT_EQ(captions().joinIntoString(","), row.captions);
        EXPECT_EQ(toolbar->getKeyModeText(), row.word);

        // The word is set from (x, 39) and turned upwards about its centre.
        juce::GlyphArrangement glyphs;
        // Lays the word out flat as a reference for the label.
        glyphs.addLineOfText(QXVModulationToolbar::labelFont(), row.word, row.x, 39.0f);
        juce::Path flat;
        glyphs.createPath(flat);
        const auto expected = flat.getBounds();
        const auto label = toolbar->getKeyModeLabel().getBounds();
        // A quarter turn about the centre keeps the centre and swaps width and height, which is
        // why the last two checks compare crosswise.
        EXPECT_NEAR(label.getCentreX(), expected.getCentreX(), 0.01f);
        EXPECT_NEAR(label.getCentreY(), expected.getCentreY(), 0.01f);
        EXPECT_NEAR(label.getWidth(), expected.getHeight(), 0.01f);
        EXPECT_NEAR(label.getHeight(), expected.getWidth(), 0.01f);
    }
    const auto mods = toolbar->getModsLabel().getBounds();
    EXPECT_GT(mods.getHeight(), mods.getWidth());
    EXPECT_NEAR(mods.getCentreX(), 106.0f + mods.getHeight() / 2.0f, 2.0f) << "set from x 106";

    // Both words are filled in the muted text colour.
    const auto image = snapshotOf(*toolbar);
    // Keeps only pixels within a small tolerance of the muted colour, as smoothed glyph edges take
    // on shades in between.
    const auto painted =
        paintedBounds(image, 0, [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffa6aec0, 3); });
    EXPECT_TRUE(painted.intersects(mods.getSmallestIntegerContainer()));
}

// Opening a popup for any one key source marks all six displays, so the grid acts as a unit.
TEST_F(ModulationToolbarTest, AKeySourcePopupSelectsTheWholeGridAndAnyOtherDeselectsIt)
{
    std::array<int, 6> calls{};
    // Counts per display, to show that each one reports a change and not every message.
    for (int i = 0; i < 6; ++i)
        keys().getDisplay(i).onSelected = [&calls, i] { ++calls[static_cast<size_t>(i)]; };
    struct Row
    {
        const char* message;
        juce::var value;
        bool selected;
    };
    // Sources 41 to 46 belong to the grid. 42 selects it, 46 finds it selected, 5 clears it, 41
    // selects it again, and the close message, which carries no value, clears it.
    const Row rows[] = {{QXVMessageNames::MODULATOR_POPUP_OPENED, 42, true},
                        {QXVMessageNames::MODULATOR_POPUP_OPENED, 46, true},
                        {QXVMessageNames::MODULATOR_POPUP_OPENED, 5, false},
                        {QXVMessageNames::MODULATOR_POPUP_OPENED, 41, true},
                        {QXVMessageNames::MODULATOR_POPUP_CLOSED, juce::var(), false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.value));
        post(row.message, row.value);
        for (int i = 0; i < 6; ++i)
        {
            auto& d = keys().getDisplay(i);
            EXPECT_EQ(d.selected, row.selected);
            // Caption and preview label have to change colour together, light when selected and
            // muted otherwise.
            EXPECT_EQ(d.getDropdown().getStyle().textColour.getARGB(),
                      row.selected ? 0xffe4e4ebu : 0xffa6aec0u);
            EXPECT_EQ(d.getPreview().getLabelColour().getARGB(), row.selected ? 0xffe4e4ebu : 0xffa6aec0u);
        }
    }
    // The selection goes from off to on at the first and the fourth row, so the count is 2,
    // although three messages named a key source.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(calls[static_cast<size_t>(i)], 2)
            << "once per change to selected, not again while selected";
}

TEST_F(ModulationToolbarTest, TheMatrixButtonOpensTheMatrixAndLightsUntilItCloses)
{
    auto& button = toolbar->getModMatrixButton();
    RecordingBusListener bus(pi(), {QXVMessageNames::OPEN_MOD_MATRIX});
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent up(source, centre, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                              0.0f, 0.0f, 0.0f, 0.0f, &button, &button, now, centre, now, 1, false);
    // The press alone opens the matrix; no release is sent.
    button.mouseDown(up);
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000));
    EXPECT_TRUE(button.isOpen);
    // The button goes dark on the close message, whoever sends it, and not on a second press.
    post(QXVMessageNames::CLOSE_MOD_MATRIX);
    EXPECT_FALSE(button.isOpen);
}

TEST_F(ModulationToolbarTest, TheStripDrawsAtBothScalesAndRepaintsNothingWhileIdle)
{
    for (const float scale : {1.0f, 2.0f})
    {
        // At scale 2 the 1020 wide strip gives an image 2040 wide.
        const auto image = snapshotOf(*toolbar, scale);
        EXPECT_EQ(image.getWidth(), juce::roundToInt(1020 * scale));
        EXPECT_FALSE(paintedBounds(image).isEmpty());
    }
    auto counter = std::make_unique<RepaintCounter>();
    auto* raw = counter.get();
    // Hands the counter over to the toolbar, which deletes it when the image is replaced below;
    // raw may be read only until then.
    toolbar->setCachedComponentImage(counter.release());
    // The amp envelope's preview is set to animate all the time, yet an idle strip must not ask
    // for a single repaint.
    runMessageLoopFor(300);
    EXPECT_EQ(raw->repaints, 0);
    toolbar->setCachedComponentImage(nullptr);
}

// Building and dropping the two strips again and again leaves no parameter, highlight or matrix
// listener behind.
TEST(MainViewStripsLifetime, StripsBuiltAndDroppedLeaveNoListenerBehind)
{
    ScopedTestFolders folders;
    Instance instance;
    auto* pi = instance.processor.get();
    auto* modulation = pi->getModulationManager();
    auto& macro = *pi->getParameterManager()->getParameter(0);
    // The starting counts are taken once the instance is complete, because its own parts may be
    // listening already.
    const int parameterListeners = macro.getNumListeners();
    const int highlightListeners = modulation->getHighlightState().getNumListeners();
    const int matrixListeners = modulation->getMatrixState().getNumListeners();
    // Over twenty rounds even one forgotten listener per strip adds up to a clear difference.
    for (int i = 0; i < 20; ++i)
    {
        auto bar = std::make_unique<QXVLeftBarNavigator>(pi);
        auto toolbar = std::make_unique<QXVModulationToolbar>(pi);
        // These checks show that the strips really do attach; without them, equal counts at the
        // end would prove nothing.
        ASSERT_GT(macro.getNumListeners(), parameterListeners) << "the bar's first knob";
        ASSERT_GT(modulation->getHighlightState().getNumListeners(), highlightListeners);
        ASSERT_EQ(modulation->getMatrixState().getNumListeners(), matrixListeners + 1) << "the matrix button";
        // Queued while both strips exist, so that in the rounds without a loop run they are still
        // pending when the strips go away.
        pi->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, 3, {}, {}, {});
        pi->getMessageManager()->postMessage(QXVMessageNames::MODULATOR_POPUP_OPENED, 42, {}, {}, {});
        if (i % 2 == 0)
            runMessageLoopFor(5); // some are dropped with messages still on their way
    }
    // The last round, i = 19, did not run the loop, so its messages are delivered only now, after
    // their strips are gone.
    runMessageLoopFor(20);
    EXPECT_EQ(macro.getNumListeners(), parameterListeners);
    EXPECT_EQ(modulation->getHighlightState().getNumListeners(), highlightListeners);
    EXPECT_EQ(modulation->getMatrixState().getNumListeners(), matrixListeners);
}
