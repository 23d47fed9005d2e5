/*
 * Drives a dropdown as a user, a host and a node would, and checks its layout, its styles, what a
 * choice writes, how the arrows step and what its menus do. The fixture builds a processor
 * instance and one dropdown on it for each test; bindings go to a property of node 52 or to a
 * stepped choice parameter. A choice sent with an asynchronous notification is written when the
 * message loop runs, so the tests select, settle and then read. Right clicks are made as mouse
 * events, and MenuHook stands in for the user who answers the menu.
 */
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLabel.h"

#include <QXVBinaryData.h>

#include <future>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::parameterShapes;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
const juce::Identifier testProperty{"UI_TEST_CHOICE"};

// The dropdown is given the instance's processor, so TearDown destroys it while the instance still
// lives. A test may reset it sooner; the second reset then does nothing, but box() must not be
// called in between because it dereferences the pointer.
class DropdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dropdown = std::make_unique<QXVDropdown>(instance.processor.get());
        dropdown->setSize(200, 24);
    }
    void TearDown() override { dropdown.reset(); }

    QXVDropdownBase& box() { return dropdown->getDropdownBase(); }
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    juce::ValueTree node() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }
    QXVSessionInfo& session() { return *instance.processor->getSessionInfo(); }
    // Ids run on from firstId while indexes start at 0: addItems(3, 10) gives ids 10, 11 and 12 at
    // indexes 0, 1 and 2. The first id must not be 0, which a JUCE combo box keeps for "nothing
    // selected".
    void addItems(int count, int firstId = 1)
    {
        for (int i = 0; i < count; ++i)
            box().addItem("Item " + juce::String(firstId + i), firstId + i);
    }
    // Lets the combo box's asynchronous change notification arrive.
    static void settle() { runMessageLoopFor(5); }
    // Looks the label up on each call, because a combo box creates a new one when its
    // look-and-feel changes. A pointer kept across _updateLookAndFeel may therefore dangle. Gives
    // null when no child is such a label.
    QXVLabel* textBox()
    {
        for (auto* c : box().getChildren())
            if (auto* label = dynamic_cast<QXVLabel*>(c))
                return label;
        return nullptr;
    }

    // Declared first so that the folders are in place before the instance is built and outlast it,
    // as members are destroyed in reverse order.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVDropdown> dropdown;
};
} // namespace

TEST_F(DropdownTest, DarkPrimaryLaysOutArrowsTextSeparatorsAndDropArrow)
{
    // With a margin of 5 and buttons 15 wide, the left one starts at 5 and the right one at 200 -
    // 5 - 15 = 180. The text inset of 15 then puts the box at 5 + 15 + 15 = 35 and leaves 200 - 2
    // * 35 = 130 for its width.
    EXPECT_EQ(dropdown->getPreviousButton().getBounds(), juce::Rectangle<int>(5, 0, 15, 24));
    EXPECT_EQ(dropdown->getNextButton().getBounds(), juce::Rectangle<int>(180, 0, 15, 24));
    EXPECT_EQ(box().getBounds(), juce::Rectangle<int>(35, 0, 130, 24));
    EXPECT_EQ(dropdown->getStyle().getDropArrowCentre(200, 24), juce::Point<int>(164, 12));
    EXPECT_EQ(dropdown->getShadow().getStyle(), 10);
    EXPECT_TRUE(dropdown->getShadow().isDrawingEnabled());

    // The style alone, so that no child covers what it draws.
    QXVDD_DarkPrimary style;
    juce::Image image(juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g(image);
        style.paint(g, {0, 0, 200, 24}, dropdown->getOutline(), false, {}, nullptr);
    }
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 1), 0xff434c5a, 6)) << "body top";
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 22), 0xff353d47, 6)) << "body bottom";

    // Without the body: the 1-pixel lines at x 25 and 175 half cover the
    // pixel columns on either side, from 0.2 h to 0.8 h.
    QXVDD_FlatText flat;
    // Switched on by hand so that the lines can be measured against clear pixels, with no body
    // behind them.
    flat.drawSeparators = true;
    juce::Image lines(juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g(lines);
        flat.paint(g, {0, 0, 200, 24}, {}, false, {}, nullptr);
    }
    for (int x : {24, 25, 174, 175})
    {
        SCOPED_TRACE(x);
        // Alpha is forced to full here so that the colour is compared alone; the next check takes
        // the alpha, where 0x80 is half of 255.
        EXPECT_TRUE(colourIs(pixelAt(lines, x, 12) | 0xff000000u, 0xff6f788a));
        EXPECT_NEAR(static_cast<int>(pixelAt(lines, x, 12) >> 24), 0x80, 2);
        // At a height of 24 the lines run from 4.8 to 19.2, so rows 3 and 20 are the nearest ones
        // checked that must stay clear.
        EXPECT_EQ(pixelAt(lines, x, 3) >> 24, 0u) << "nothing above 0.2 h";
        EXPECT_EQ(pixelAt(lines, x, 20) >> 24, 0u) << "nothing below 0.8 h";
    }
    // The cut-out covers x 140 to 169, which keeps the separator at 174 and 175 out of the
    // measured bounds. Its x starts again at 0, hence the 140 added back below.
    const auto arrow = paintedBounds(lines.getClippedImage({140, 0, 30, 24}), 100);
    EXPECT_EQ(arrow.getCentreX() + 140, 164);
    EXPECT_EQ(arrow.getCentreY(), 12);
    EXPECT_NEAR(arrow.getWidth(), 11, 1);
    EXPECT_NEAR(arrow.getHeight(), 7, 1);
}

TEST_F(DropdownTest, EachStyleHasItsFields)
{
    using namespace QXVBinaryData;
    // One row per look, its number being the value cast to QXVDropdownLook::Look. The icons are
    // held as pointers to the embedded data, so the checks below compare addresses and not SVG
    // text.
    const struct
    {
        int number, inset, justification;
        bool arrows;
        int margin, width;
        bool separators, dropArrow;
        juce::uint32 arrowColour, hoverColour;
        bool shadow;
        int shadowStyle;
        const char *previous, *next, *drop;
        bool dims;
    } cases[] = {
        {0, 15, 33, true, 5, 15, true, true, 0xffe4e4eb, 0xffa6aec0, true, 10, Arrow_Icon_Left_svg,
         Arrow_Icon_Right_svg, Arrow_Down_svg, false},
        {1, 0, 36, true, 5, 15, true, true, 0xffe4e4eb, 0xffa6aec0, true, 10, Arrow_Icon_Left_svg,
         Arrow_Icon_Right_svg, Arrow_Down_svg, false},
        {2, 0, 36, false, 5, 15, false, true, 0xffe4e4eb, 0xffa6aec0, false, 10, Arrow_Icon_Left_svg,
         Arrow_Icon_Right_svg, Arrow_Down_svg, true},
        {3, 0, 36, false, 0, 0, false, false, 0xffe4e4eb, 0xffa6aec0, false, 10, Arrow_Icon_Left_svg,
         Arrow_Icon_Right_svg, Arrow_Icon_Down_Small_2_svg, true},
        {4, 0, 36, true, 0, 15, false, false, 0xff6f788a, 0xfff2f2f5, false, 10, Dropdown_Left_Medium_svg,
         Dropdown_Right_Medium_svg, Arrow_Down_svg, true},
        {5, 0, 36, true, 2, 15, false, false, 0xff6f788a, 0xfff2f2f5, true, 19, Dropdown_Left_Small_svg,
         Dropdown_Right_Small_svg, Arrow_Down_svg, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        // A new dropdown for each row, so that nothing set by the previous look can make a check
        // pass.
        QXVDropdown d(instance.processor.get());
        d.setSize(200, 24);
        d.setStyle(static_cast<QXVDropdownLook::Look>(c.number));
        const auto& s = d.getStyle();
        EXPECT_EQ(s.textInset, c.inset);
        EXPECT_EQ(s.textJustification, c.justification);
        EXPECT_EQ(s.arrowButtonsVisible, c.arrows);
        EXPECT_EQ(d.getPreviousButton().isVisible(), c.arrows);
        EXPECT_EQ(s.arrowMargin, c.margin);
        EXPECT_EQ(s.arrowButtonWidth, c.width);
        EXPECT_EQ(s.drawSeparators, c.separators);
        EXPECT_EQ(s.drawDropArrow, c.dropArrow);
        EXPECT_EQ(s.arrowColour.getARGB(), c.arrowColour);
        EXPECT_EQ(s.arrowHoverColour.getARGB(), c.hoverColour);
        EXPECT_EQ(s.shadowEnabled, c.shadow);
        EXPECT_EQ(d.getShadow().isDrawingEnabled(), c.shadow);
        EXPECT_EQ(s.shadowStyle, c.shadowStyle);
        EXPECT_EQ(d.getShadow().getStyle(), c.shadowStyle);
        EXPECT_EQ(s.previousIconSvg.data, c.previous);
        EXPECT_EQ(s.nextIconSvg.data, c.next);
        EXPECT_EQ(s.dropArrowSvg.data, c.drop);
        // The style's fields alone prove little: the icon, colour, visibility and shadow are also
        // read from the child components they have to reach.
        EXPECT_EQ(d.getPreviousButton().style->icon.getRawData(), c.previous);
        EXPECT_EQ(d.getNextButton().style->icon.getRawData(), c.next);
        EXPECT_EQ(d.getPreviousButton().style->colourOff.getARGB(), c.arrowColour);
        EXPECT_EQ(d.getDropdownBase().dimTextOnHover, c.dims);
        // The arrow buttons' own style number is 3 for all six looks and does not follow the
        // dropdown's number.
        EXPECT_EQ(d.getPreviousButton().styleNumber, 3);
    }
}

TEST_F(DropdownTest, FlatTextWithLabelShowsThePrefixAcrossTheFullWidth)
{
    dropdown->setStyle(QXVDropdownLook::FlatTextWithLabel);
    dropdown->getStyle().labelText = "Mode";
    dropdown->getStyle().labelColour = juce::Colour(0xff8d7aff);
    // The prefix and its colour were set after setStyle, so they have to be applied to the text
    // box separately.
    dropdown->_updateLookAndFeel();
    addItems(3);
    box().setSelectedId(2, juce::dontSendNotification);
    EXPECT_EQ(box().getBounds(), juce::Rectangle<int>(0, 0, 200, 24));
    EXPECT_FALSE(dropdown->getPreviousButton().isVisible());
    ASSERT_NE(textBox(), nullptr);
    // The attributed text is the one from the last paint, so the dropdown is painted once and the
    // image is dropped.
    snapshotOf(*dropdown);
    EXPECT_EQ(textBox()->getLastAttributedText().getText(), "Mode  Item 2");
}

TEST_F(DropdownTest, TextColourTakesEffectOnlyThroughUpdateLookAndFeel)
{
    dropdown->getStyle().textColour = juce::Colour(0xffff0000);
    ASSERT_NE(textBox(), nullptr);
    EXPECT_EQ(textBox()->textColour.getARGB(), 0xfff2f2f5u);
    dropdown->_updateLookAndFeel();
    // Fetched again, since the update may have replaced the label that was checked above.
    ASSERT_NE(textBox(), nullptr);
    EXPECT_EQ(textBox()->textColour.getARGB(), 0xffff0000u);
}

TEST_F(DropdownTest, PopupOptionsAreWiderOneColumnAndMovedByTheOffset)
{
    juce::Component parent;
    parent.setBounds(100, 100, 400, 100);
    parent.addAndMakeVisible(*dropdown);
    dropdown->setBounds(20, 30, 200, 24);
    auto* label = textBox();
    ASSERT_NE(label, nullptr);
    auto* lf = dropdown->getDropdownLookAndFeel();
    const auto plain = lf->getOptionsForComboBoxPopupMenu(box(), *label);
    EXPECT_EQ(box().getWidth(), 130);
    // The menu is at least 1.2 times as wide as the box: 130 * 1.2 = 156, and 200 * 1.2 = 240 for
    // the wider box below.
    EXPECT_EQ(plain.getMinimumWidth(), 156);
    EXPECT_EQ(plain.getMaximumNumColumns(), 1);
    EXPECT_EQ(plain.getStandardItemHeight(), 21);

    // A box without a dropdown around it has no arrows or inset taken off, so its width is exactly
    // the 200 it is given.
    QXVDropdownBase wide(instance.processor.get());
    wide.setSize(200, 24);
    QXVDD_LookAndFeel wideLf(instance.processor.get(), dropdown->getStyle());
    EXPECT_EQ(wideLf.getOptionsForComboBoxPopupMenu(wide, *label).getMinimumWidth(), 240);

    dropdown->getStyle().popupOffsetY = 4;
    dropdown->_updateLookAndFeel();
    // The label fetched before the update must not be used any longer.
    label = textBox();
    const auto moved = dropdown->getDropdownLookAndFeel()->getOptionsForComboBoxPopupMenu(box(), *label);
    // Comparing with the moved old area checks that the offset changes the position and leaves the
    // size alone.
    EXPECT_EQ(moved.getTargetScreenArea(), plain.getTargetScreenArea().translated(0, 4));
    // The fixture's dropdown outlives this local parent, so it is taken out before the parent
    // goes.
    parent.removeChildComponent(dropdown.get());
}

TEST_F(DropdownTest, FlatStylesDimTheTextUnderThePointer)
{
    for (int number = 0; number < 6; ++number)
    {
        SCOPED_TRACE(number);
        QXVDropdown d(instance.processor.get());
        d.setStyle(static_cast<QXVDropdownLook::Look>(number));
        QXVLabel* label = nullptr;
        for (auto* c : d.getDropdownBase().getChildren())
            if (auto* l = dynamic_cast<QXVLabel*>(c))
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->dimOnHover, number >= 2 && number <= 4);
    }
}

// The brightest pixel of the text box, as drawn with the pointer over the text
// or away from it: styles 2 to 4 draw it at 5/7 of the text colour.
TEST_F(DropdownTest, OnScreenTheFlatStylesDrawTheHoveredTextDimmed)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    juce::Component window;
    window.setSize(260, 64);
    tessaly::test::UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    for (int number = 0; number < 6; ++number)
    {
        SCOPED_TRACE(number);
        QXVDropdown d(instance.processor.get());
        d.setStyle(static_cast<QXVDropdownLook::Look>(number));
        d.getDropdownBase().addItem("MMMMMMMM", 1);
        d.getDropdownBase().setSelectedId(1, juce::dontSendNotification);
        d.setBounds(20, 20, 200, 24);
        window.addAndMakeVisible(d);
        QXVLabel* label = nullptr;
        for (auto* c : d.getDropdownBase().getChildren())
            if (auto* l = dynamic_cast<QXVLabel*>(c))
                label = l;
        ASSERT_NE(label, nullptr);
        // Letter edges are blended and partly clear, so only fully opaque pixels count. The sum
        // starts at -1 so that even black would be taken; with no opaque pixel at all the result
        // is a clear colour, which fails the comparison.
        const auto brightest = [label]
        {
            const auto image = snapshotOf(*label);
            juce::Colour best;
            int bestSum = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto c = image.getPixelAt(x, y);
                    const int sum = c.getRed() + c.getGreen() + c.getBlue();
                    if (c.getAlpha() == 0xff && sum > bestSum)
                    {
                        bestSum = sum;
                        best = c;
                    }
                }
            return best.getARGB();
        };
        // The dropdown starts at 20, 20, so this point is in the window but off the text.
        driver.hover(window, {5.0f, 5.0f});
        const auto away = brightest();
        EXPECT_TRUE(colourIs(away, label->textColour.getARGB(), 3)) << "the text colour itself";
        driver.hover(*label);
        ASSERT_TRUE(label->isMouseOver(false));
        // The cast cuts the fraction off: 0xf2 is 242, and 5/7 of it is 172.86, which becomes 172.
        // The tolerance of 3 in the comparison absorbs such rounding.
        const auto dim = [](juce::uint8 c) { return static_cast<juce::uint32>(c * QXVLabel::hoverDimming); };
        const auto t = label->textColour;
        const juce::uint32 dimmed =
            0xff000000u | dim(t.getRed()) << 16 | dim(t.getGreen()) << 8 | dim(t.getBlue());
        EXPECT_TRUE(colourIs(brightest(), number >= 2 && number <= 4 ? dimmed : away, 3));
        // The next round puts its dropdown in the same place, so this one leaves the window before
        // it is destroyed.
        window.removeChildComponent(&d);
    }
}

TEST_F(DropdownTest, AChoiceParameterSelectsByIndexAndAChoiceWritesOneGesture)
{
    const int index = parameterShapes().steppedChoice;
    ASSERT_GE(index, 0);
    auto& p = parameter(index);
    addItems(6);
    box().attachToParameter(index);
    // Registered after the binding, so that whatever attaching reports is not among the recorded
    // events.
    RecordingProcessorListener host(*instance.processor);
    p.setValue(QXVParameter::toNormalised(p.getActiveRange(), 3.0f));
    EXPECT_EQ(box().getSelectedItemIndex(), 3);
    // The selection follows the host at once, but a notification could still be pending. Settling
    // gives it the chance to write back, which is what the empty list rules out.
    settle();
    EXPECT_TRUE(host.events.empty()) << "a host change writes nothing back";
    host.events.clear();

    box().setSelectedItemIndex(4, juce::sendNotificationAsync);
    settle();
    const auto written = QXVParameter::toNormalised(p.getActiveRange(), 4.0f);
    // The whole list is compared, so a second gesture, a repeated value or a value outside begin
    // and end would fail.
    const std::vector<juce::String> expected{"begin " + juce::String(index),
                                             "value " + juce::String(index) + " " + juce::String(written, 3),
                                             "end " + juce::String(index)};
    EXPECT_EQ(host.events, expected);
}

TEST_F(DropdownTest, ItemIdsOrIndexesAreWrittenToPropertiesAndParameters)
{
    addItems(8);
    box().useItemIds = true;
    box().attachToProperty(52, testProperty);
    box().setSelectedId(7, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 7);
    // Id 0 means no selection in a JUCE combo box, so it is what gets written by id; the box that
    // works by index writes -1 for the same state.
    box().setSelectedId(0, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 0) << "nothing selected by id";

    QXVDropdown byIndex(instance.processor.get());
    for (int i = 1; i <= 3; ++i)
        byIndex.getDropdownBase().addItem(juce::String(i), i);
    byIndex.getDropdownBase().attachToProperty(52, testProperty);
    // Index 2 is the item with id 3, so the expected 2 shows that the index was written and not
    // the id.
    byIndex.getDropdownBase().setSelectedItemIndex(2, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 2);
    byIndex.getDropdownBase().setSelectedItemIndex(-1, juce::sendNotificationAsync);
    settle();
    EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), -1) << "nothing selected by index";

    const int index = parameterShapes().steppedChoice;
    auto& p = parameter(index);
    QXVDropdown onParameter(instance.processor.get());
    for (int i = 1; i <= 8; ++i)
        onParameter.getDropdownBase().addItem(juce::String(i), i);
    onParameter.getDropdownBase().useItemIds = true;
    onParameter.getDropdownBase().attachToParameter(index);
    onParameter.getDropdownBase().setSelectedId(7, juce::sendNotificationAsync);
    settle();
    // Id 7 sits at index 6, so a write by index would give a different normalised value.
    EXPECT_FLOAT_EQ(p.getValue(), QXVParameter::toNormalised(p.getActiveRange(), 7.0f));
    node().removeProperty(testProperty, nullptr);
}

TEST_F(DropdownTest, ArrowsStepOverDisabledAndSkippedItemsAndWrap)
{
    addItems(5);
    // Two ways to be passed over: id 3 is really disabled, while id 4 stays enabled and is skipped
    // by the arrows alone.
    box().setItemEnabled(3, false);
    box().arrowSkippedItemIds.insert(4);
    const auto next = [&]
    {
        // triggerClick posts the click instead of running it, so the loop has to turn before the
        // selection can be read.
        dropdown->getNextButton().triggerClick();
        runMessageLoopFor(2);
    };
    const auto previous = [&]
    {
        dropdown->getPreviousButton().triggerClick();
        runMessageLoopFor(2);
    };

    next();
    EXPECT_EQ(box().getSelectedItemIndex(), 0) << "nothing selected: next gives index 0";
    box().setSelectedItemIndex(-1, juce::dontSendNotification);
    previous();
    EXPECT_EQ(box().getSelectedId(), 5) << "nothing selected: previous gives the last";
    box().setSelectedId(2, juce::dontSendNotification);
    // From id 2 the step passes 3 and 4 and lands on 5. The next one wraps round to 1, and
    // previous wraps back from 1 to 5.
    next();
    EXPECT_EQ(box().getSelectedId(), 5);
    next();
    EXPECT_EQ(box().getSelectedId(), 1);
    previous();
    EXPECT_EQ(box().getSelectedId(), 5);
    // Stepping must leave the enabled states as it found them: 4 can still be chosen from the
    // menu, and 3 is still disabled.
    EXPECT_TRUE(box().isItemEnabled(4)) << "a skipped id is enabled again";
    EXPECT_FALSE(box().isItemEnabled(3));

    for (int id = 1; id <= 5; ++id)
        box().setItemEnabled(id, false);
    box().setSelectedId(2, juce::dontSendNotification);
    // With nothing to land on, the search has to end after one round and keep the selection
    // instead of looping.
    next();
    EXPECT_EQ(box().getSelectedId(), 2) << "every item disabled";
    box().clearItems();
    settle();
    next();
    EXPECT_EQ(box().getSelectedItemIndex(), -1) << "no items";
}

TEST_F(DropdownTest, ArrowsFindEnabledItemsByTheirOwnIds)
{
    // Ids 10 to 12 sit at indexes 0 to 2, so a step that took an index for an id would find no
    // item.
    addItems(3, 10);
    box().setSelectedId(10, juce::dontSendNotification);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
    {
        box().stepNext();
        seen.push_back(box().getSelectedId());
    }
    EXPECT_EQ(seen, (std::vector<int>{11, 12, 10}));

    box().clearItems();
    // Ids with gaps, the first two disabled: from 8 the steps give 12, 16 and 24, then wrap past 2
    // and 4 back to 8.
    for (int id : {2, 4, 8, 12, 16, 24})
        box().addItem(juce::String(id), id);
    box().setItemEnabled(2, false);
    box().setItemEnabled(4, false);
    box().setSelectedId(8, juce::dontSendNotification);
    seen.clear();
    for (int i = 0; i < 4; ++i)
    {
        box().stepNext();
        seen.push_back(box().getSelectedId());
    }
    EXPECT_EQ(seen, (std::vector<int>{12, 16, 24, 8}));
    settle();
}

TEST_F(DropdownTest, TickSubMenuParentsTicksTheEntryHoldingTheSelection)
{
    juce::PopupMenu first, second;
    first.addItem(11, "a");
    second.addItem(21, "b");
    box().getRootMenu()->addSubMenu("First", first);
    box().getRootMenu()->addSubMenu("Second", second);
    // Id 21 exists only inside the second submenu, so the tick has to be found by searching the
    // submenus' items.
    box().setSelectedId(21, juce::dontSendNotification);
    box().tickParentsOfSelection();
    auto describe = QXVMenus::describe(*box().getRootMenu());
    ASSERT_EQ(describe.size(), 2u);
    EXPECT_FALSE(describe[0].ticked);
    EXPECT_TRUE(describe[1].ticked);
    box().setSelectedId(11, juce::dontSendNotification);
    // The second call must also take the old tick off "Second", not just add one to "First". The
    // description is a snapshot, so it is read again afterwards.
    box().tickParentsOfSelection();
    describe = QXVMenus::describe(*box().getRootMenu());
    EXPECT_TRUE(describe[0].ticked);
    EXPECT_FALSE(describe[1].ticked);
}

TEST_F(DropdownTest, TheLockMenuLocksAPropertyAndTheTextShowsBrackets)
{
    MenuHook hook;
    addItems(3);
    box().attachToProperty(52, testProperty);
    box().setSelectedId(2, juce::dontSendNotification);
    // The event goes straight to the box, so no window or real pointer is needed.
    const auto rightClick = [&]
    {
        const auto mods = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
        box().mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                         mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box(), &box(),
                                         juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                         juce::Time::getCurrentTime(), 1, false));
    };
    rightClick();
    ASSERT_TRUE(hook.hasMenu());
    EXPECT_EQ(hook.topLevel(), "Lock");
    hook.answer(QXVDropdownBase::lockMenuId);
    EXPECT_TRUE(isNodePropertyLocked(session(), 52, testProperty));
    ASSERT_NE(textBox(), nullptr);
    EXPECT_EQ(textBox()->getDisplayedText(), "[Item 2]");
    rightClick();
    EXPECT_EQ(hook.topLevel(), "Unlock");
    // An answer of 0 is how a JUCE popup menu reports that it was dismissed without a choice.
    hook.answer(0);
    EXPECT_TRUE(isNodePropertyLocked(session(), 52, testProperty)) << "a dismissed menu changes nothing";

    // The property is still locked here; switching the context menu off hides the brackets without
    // unlocking it.
    box().contextMenuEnabled = false;
    EXPECT_EQ(textBox()->getDisplayedText(), "Item 2") << "no brackets without the context menu";
    // Emptied so that hasMenu speaks for the next click alone and not for the menus shown earlier.
    hook.menus.clear();
    rightClick();
    EXPECT_FALSE(hook.hasMenu());
    setNodePropertyLocked(session(), 52, testProperty, false);
}

TEST_F(DropdownTest, AParameterBindingOpensTheParameterContextMenu)
{
    MenuHook hook;
    addItems(6);
    box().attachToParameter(parameterShapes().steppedChoice);
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    box().mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, mods,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box(), &box(),
                                     juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                     juce::Time::getCurrentTime(), 1, false));
    ASSERT_TRUE(hook.hasMenu());
    // A property binding offers the lock alone; a parameter binding has Reset in front of it.
    EXPECT_EQ(hook.topLevel(), "Reset, Lock");
}

TEST_F(DropdownTest, APressOnAnArrowDoesNotRunOnMouseDown)
{
    int presses = 0;
    dropdown->onMouseDown = [&](const juce::MouseEvent&) { ++presses; };
    const auto press = [&](juce::Component& c)
    {
        // The event is handed to the dropdown with the pressed child as its component, as a
        // listener for nested children would receive it. That component is what tells an arrow
        // from the box.
        dropdown->mouseDown(juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            &c, &c, juce::Time::getCurrentTime(), {2.0f, 2.0f}, juce::Time::getCurrentTime(), 1, false));
    };
    press(dropdown->getPreviousButton());
    press(dropdown->getNextButton());
    EXPECT_EQ(presses, 0);
    press(box());
    EXPECT_EQ(presses, 1);
}

TEST_F(DropdownTest, APropertyWrittenCallbackRunsUnderTheNodeLock)
{
    auto* nodeObject = instance.processor->getAudioGraphManager()->getNode(52);
    ASSERT_NE(nodeObject, nullptr);
    addItems(3);
    box().attachToProperty(52, testProperty);
    // Starts as true, the failing value, so that a callback that never runs cannot look like a
    // held lock.
    bool otherThreadGotLock = true, callbackRan = false;
    box().onPropertyWritten = [&]
    {
        callbackRan = true;
        // JUCE's CriticalSection can be entered again by the thread that holds it, so trying from
        // the callback itself would always succeed. Another thread has to try, and it is joined
        // before the callback returns because it writes to locals.
        std::thread other(
            [&]
            {
                otherThreadGotLock = nodeObject->getCallbackLock().tryEnter();
                if (otherThreadGotLock)
                    nodeObject->getCallbackLock().exit();
            });
        other.join();
        EXPECT_EQ(static_cast<int>(node().getProperty(testProperty)), 1) << "written before the callback";
    };
    box().setSelectedItemIndex(1, juce::sendNotificationAsync);
    settle();
    EXPECT_TRUE(callbackRan);
    EXPECT_FALSE(otherThreadGotLock);
    node().removeProperty(testProperty, nullptr);
}

// The render thread does not wait for the node lock the callback holds: its
// block returns at once with the synth silent, and the synth sounds again after.
TEST_F(DropdownTest, ARenderBlockDuringTheCallbackDoesNotWaitForTheNodeLock)
{
    constexpr int blockSize = 512;
    auto& processor = *instance.processor;
    processor.setRateAndBufferSizeDetails(48000.0, blockSize);
    // The processor must be prepared for this rate and block size before processBlock is called.
    processor.prepareToPlay(48000.0, blockSize);
    auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getAudioGraphManager()->getNode(52));
    ASSERT_NE(synth, nullptr);
    synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.5f, 440.0f);
    // The level of one block rendered as the host's audio thread renders it.
    const auto renderLevel = [&processor]
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        // Cleared first, so that the level measured comes from the processor and not from leftover
        // memory.
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        return juce::jmax(buffer.getMagnitude(0, 0, blockSize), buffer.getMagnitude(1, 0, blockSize));
    };
    // The tone need not reach full level in the first block, so up to the given number are
    // rendered, stopping at the first one above 0.1.
    const auto audibleWithin = [&renderLevel](int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            if (renderLevel() > 0.1f)
                return true;
        return false;
    };
    ASSERT_TRUE(audibleWithin(50)) << "the test tone sounds before";

    addItems(3);
    box().attachToProperty(52, testProperty);
    bool returned = false;
    // No magnitude is negative, so -1 cannot pass for silence if the callback never runs.
    float levelUnderLock = -1.0f;
    box().onPropertyWritten = [&]
    {
        // The async policy forces a separate thread. A deferred task would run inside get on this
        // thread, which already holds the lock and could enter it again.
        auto block = std::async(std::launch::async, renderLevel);
        returned = block.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        levelUnderLock = block.get(); // waits once the lock is free, should the block not have returned
    };
    box().setSelectedItemIndex(1, juce::sendNotificationAsync);
    settle();
    EXPECT_TRUE(returned) << "the block waited for the lock";
    EXPECT_EQ(levelUnderLock, 0.0f) << "the locked synth outputs silence";
    EXPECT_TRUE(audibleWithin(50)) << "and sounds again afterwards";
    synth->setTestSignal(QXVTessalyNode::TestSignal::none, 0.0f, 440.0f);
    processor.releaseResources();
    node().removeProperty(testProperty, nullptr);
}

TEST(DropdownFadeTest, AFadedChoiceIsBracketedByFadeOutAndFadeIn)
{
    ScopedTestFolders folders;
    Journal journal;
    auto counting = std::make_unique<CountingProcessor>();
    counting->journal = &journal;
    // Kept before ownership moves into the instance; the pointer stays valid as long as the
    // instance lives.
    auto* processor = counting.get();
    Instance instance(std::move(counting));
    const int index = parameterShapes().steppedChoice;
    // The processor and the listener write to one journal, so fades and host events appear in the
    // order they happened.
    RecordingProcessorListener host(*processor, &journal);
    QXVDropdown d(processor);
    for (int i = 1; i <= 6; ++i)
        d.getDropdownBase().addItem(juce::String(i), i);
    d.getDropdownBase().fadeOutputOnChange = true;
    d.getDropdownBase().attachToParameter(index);
    // Drops whatever the binding recorded, so that the first entry belongs to the choice.
    journal.entries.clear();
    d.getDropdownBase().setSelectedItemIndex(2, juce::sendNotificationAsync);
    runMessageLoopFor(5);
    // At least three entries mean that something was recorded between the two fades; without this
    // the test would pass on fades that bracket nothing.
    ASSERT_GE(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries.front(), "fade-out");
    EXPECT_EQ(journal.entries.back(), "fade-in");
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);
}

TEST_F(DropdownTest, DestroyedWithItsMenuOpenThenAnsweredWritesNothing)
{
    MenuHook hook;
    addItems(3);
    box().attachToProperty(52, testProperty);
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    box().mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, mods,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &box(), &box(),
                                     juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                     juce::Time::getCurrentTime(), 1, false));
    ASSERT_TRUE(hook.hasMenu());
    // The box goes while its menu still waits for an answer, so the late answer must neither lock
    // the property nor touch the destroyed box. From here on only the instance may be used.
    dropdown.reset();
    hook.answer(QXVDropdownBase::lockMenuId);
    EXPECT_FALSE(isNodePropertyLocked(session(), 52, testProperty));
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0);
    // The fixture's dropdown was the only one in this test, so a count above 0 would mean that a
    // box was kept alive by the open menu.
    EXPECT_EQ(QXVDropdownBase::getNumInstances(), 0);
}
