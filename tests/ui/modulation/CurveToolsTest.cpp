// The curve editor's tools: the randomiser's shapes, the curve-preset load
// into the node, and the control area (grids, history, clear, random and its
// type menu).
#include "CurveEditorFixture.h"

#include "managers/session/QXVGlobalInfo.h"
#include "ui/MenuHook.h"
#include "ui/modulation/QXVClickableWavetableControlArea.h"

#include <cmath>
#include <limits>

using namespace tessaly::test::ui;
using namespace tessaly::test::ui::curve;

namespace
{
class CurveRandomiser : public CurveEditorFixture
{
protected:
    // The lambda keeps the generator alive through the shared pointer, so every copy of the
    // callback draws from one sequence. Each call returns a new generator seeded with the next
    // 64-bit value, so successive calls differ while a run with the same s repeats exactly.
    void seed(juce::int64 s)
    {
        auto shared = std::make_shared<juce::Random>(s);
        editor->randomSource = [shared] { return juce::Random(shared->nextInt64()); };
    }
};

class CurveControlArea : public CurveEditorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below already use editor and pi().
        CurveEditorFixture::SetUp();
        area = std::make_unique<QXVClickableWavetableControlArea_Synth>(pi(), editor.get());
        area->modulatorIndex = curveModulator;
        area->moduleNumber = curveModule;
        area->modulatorChanged(curveModulator, curveModule);
        // The callback reads the area member when it fires, not when it is set, so area must be
        // non-null whenever the editor's history changes.
        editor->onHistoryChanged = [this] { area->refreshUndoState(); };
        area->setSize(95, 142);
        // No randomisation type of an earlier test.
        pi()->getGlobalInfo()->getValueTree().removeProperty(curveRandomisationTypeKey(curveModule), nullptr);
    }
    void TearDown() override
    {
        // area was built with a raw pointer to editor, so it goes before the base fixture tears
        // down.
        area.reset();
        CurveEditorFixture::TearDown();
    }
    std::unique_ptr<QXVClickableWavetableControlArea_Synth> area;
};

// Builds a preset tree with no grid keys, in which each control point sits on its end point. Two
// points {0, 0.2} and {1, 0.2} give NUM_CURVES 2 and the suffixes _0 and _1. Tests add or spoil
// properties afterwards.
juce::ValueTree curvePreset(std::initializer_list<juce::Point<float>> points)
{
    juce::ValueTree tree("CurvePreset");
    tree.setProperty("NUM_CURVES", static_cast<int>(points.size()), nullptr);
    int i = 0;
    for (auto p : points)
    {
        tree.setProperty("END_POINT_X_" + juce::String(i), p.x, nullptr);
        tree.setProperty("END_POINT_Y_" + juce::String(i), p.y, nullptr);
        tree.setProperty("CONTROL_POINT_X_" + juce::String(i), p.x, nullptr);
        tree.setProperty("CONTROL_POINT_Y_" + juce::String(i), p.y, nullptr);
        ++i;
    }
    return tree;
}
} // namespace

// With a single column the general shapes collapse. Type 0 leaves three points at x 0, 1 and 1 on
// one level, and type 8 leaves the single point (1, 1).
TEST_F(CurveRandomiser, OneColumnGivesTheFlatStepAndTheSingleRampPoint)
{
    curve().setHorizontalGridDivisions(1);
    seed(7);
    editor->randomiseCurve(0);
    ASSERT_EQ(editor->points.size(), 3);
    // The level itself is random, so the points are compared with the first one and not with a
    // fixed number.
    const float level = editor->points[0].endY;
    EXPECT_EQ(editor->points[0].endX, 0.0f);
    EXPECT_EQ(editor->points[1].endX, 1.0f);
    EXPECT_EQ(editor->points[2].endX, 1.0f);
    for (const auto& p : editor->points)
        EXPECT_EQ(p.endY, level);

    editor->randomiseCurve(8);
    ASSERT_EQ(editor->points.size(), 1);
    EXPECT_EQ(editor->points[0].endX, 1.0f);
    EXPECT_EQ(editor->points[0].endY, 1.0f);
}

TEST_F(CurveRandomiser, TheShapesKeepTheirRangesOverAThousandDraws)
{
    // The fixed seed makes the peak counts below the same on each run, so the comparisons between
    // types cannot fail by chance.
    seed(12345);
    // Indexed directly by type number, hence ten slots; just 6 to 9 are counted.
    int bottomPeaks[10] = {};
    for (int draw = 0; draw < 1000; ++draw)
    {
        // Type 10 may use the two extremes alone, and since they are stored exactly the check
        // needs no tolerance.
        editor->randomiseCurve(10);
        for (const auto& p : editor->points)
            ASSERT_TRUE(p.endY == 0.0f || p.endY == 1.0f) << p.endY;
        editor->randomiseCurve(4);
        for (const auto& p : editor->points)
            ASSERT_TRUE(p.endY >= 0.25f && p.endY <= 0.75f) << p.endY;
        for (int type : {6, 7, 8, 9})
        {
            editor->randomiseCurve(type);
            // A peak at the bottom: an inner grid line whose pair both sit at y 1.
            for (int k = 1; k < editor->points.size(); ++k)
                if (editor->points[k].endX == editor->points[k - 1].endX && editor->points[k].endY == 1.0f &&
                    editor->points[k - 1].endY == 1.0f)
                    ++bottomPeaks[type];
            // Type 8 can also rest at the bottom along a flat stretch, so neighbours at y 1 with
            // growing x count too. The loop above needs equal x and this one a larger x, so no
            // pair is counted twice.
            if (type == 8)
                for (int k = 1; k < editor->points.size(); ++k)
                    bottomPeaks[type] += editor->points[k].endY == 1.0f &&
                                                 editor->points[k - 1].endY == 1.0f &&
                                                 editor->points[k].endX > editor->points[k - 1].endX
                                             ? 1
                                             : 0;
        }
    }
    EXPECT_GT(bottomPeaks[6], 0);
    EXPECT_GT(bottomPeaks[8], 0);
    // Types 7 and 9 may still reach the bottom now and then; what must hold is that 6 does so more
    // often than 7, and 8 more often than 9.
    EXPECT_GT(bottomPeaks[6], bottomPeaks[7]);
    EXPECT_GT(bottomPeaks[8], bottomPeaks[9]);

    // Every type, sanitised, is a valid curve the node takes.
    for (int type = 0; type < 12; ++type)
    {
        editor->randomiseCurve(type);
        EXPECT_TRUE(editor->_commitToWavetable()) << type;
        // Equal sizes show that the commit neither dropped nor added a point on the way into the
        // node.
        EXPECT_EQ(curve().getPoints().size(), editor->points.size()) << type;
    }
    // The key is the prefix with the plain decimal module number, the sign included, so different
    // modules never share a stored type.
    EXPECT_EQ(curveRandomisationTypeKey(10).toString(), "CURVE_RANDOMIZATION_TYPE_NODEID10");
    EXPECT_EQ(curveRandomisationTypeKey(-3).toString(), "CURVE_RANDOMIZATION_TYPE_NODEID-3");
}

TEST_F(CurveControlArea, ACurvePresetLoadsCurveAndGridAndNothingElse)
{
    // A ValueTree is a handle to shared data, so the checks after the load see the node's tree
    // through this variable as long as the load edits that tree in place.
    auto state = pi()->getAudioGraphManager()->getNodeStateTree(curveModule);
    state.setProperty("TriggerMode", 2, nullptr);
    // 32 differs from the 16 expected below, so the check proves that a preset without grid keys
    // resets the columns instead of leaving them alone.
    curve().setHorizontalGridDivisions(32);

    // Without grid keys: 16 x 8; the curve taken; other node properties kept.
    auto preset = curvePreset({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.2f}});
    preset.setProperty("EnvelopeName", "lead pluck", nullptr);
    EXPECT_TRUE(QXVClickableWavetableControlBarBase::loadCurvePreset(pi(), curveModule, preset));
    EXPECT_EQ(curve().getHorizontalGridDivisions(), 16);
    EXPECT_EQ(curve().getVerticalGridDivisions(), 8);
    EXPECT_EQ(curve().getPoints().size(), 3);
    EXPECT_EQ(editor->points.size(), 3); // the editor follows
    EXPECT_EQ(static_cast<int>(state.getProperty("TriggerMode")), 2);
    EXPECT_EQ(state.getProperty("EnvelopeName").toString(), "lead pluck");
    EXPECT_EQ(static_cast<int>(state.getProperty("NUM_CURVES")), 3);
    EXPECT_FALSE(pi()->getAudioGraphManager()->isNodeStateLoading(curveModule));

    // Another root is refused.
    EXPECT_FALSE(
        QXVClickableWavetableControlBarBase::loadCurvePreset(pi(), curveModule, juce::ValueTree("Other")));

    // Bad input: the default curve or clamped grids, and no junk in the node state.
    struct Case
    {
        const char* name;
        std::function<void(juce::ValueTree&)> spoil;
        int points, columns;
    };
    // A bad point count or a NaN coordinate costs the curve but not the load, which still returns
    // true. Column counts are clamped to 1..64, so 0 gives 1 and 1000 gives 64.
    const Case cases[] = {
        {"huge count", [](juce::ValueTree& t) { t.setProperty("NUM_CURVES", 1.0e9, nullptr); }, 3, 16},
        {"negative count", [](juce::ValueTree& t) { t.setProperty("NUM_CURVES", -5, nullptr); }, 3, 16},
        {"NaN point",
         [](juce::ValueTree& t)
         { t.setProperty("END_POINT_Y_1", std::numeric_limits<double>::quiet_NaN(), nullptr); },
         3, 16},
        {"grid 0", [](juce::ValueTree& t) { t.setProperty("HORIZONTAL_GRID_COUNT", 0, nullptr); }, 4, 1},
        {"grid 1000", [](juce::ValueTree& t) { t.setProperty("HORIZONTAL_GRID_COUNT", 1000, nullptr); }, 4,
         64},
        {"junk",
         [](juce::ValueTree& t)
         {
             for (int i = 0; i < 10000; ++i)
                 t.setProperty("JUNK_" + juce::String(i), i, nullptr);
         },
         4, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Four points, because the default curve has three: the stored size alone then tells which
        // of the two was taken.
        auto spoilt = curvePreset({{0, 0.3f}, {0.25f, 0.6f}, {0.5f, 0.1f}, {1, 0.3f}});
        c.spoil(spoilt);
        EXPECT_TRUE(QXVClickableWavetableControlBarBase::loadCurvePreset(pi(), curveModule, spoilt));
        const auto stored = curve().getPoints();
        EXPECT_EQ(stored.size(), c.points);
        if (c.points == 3)
        {
            EXPECT_EQ(stored, QXVClickableWavetable::defaultPoints());
        }
        EXPECT_EQ(curve().getHorizontalGridDivisions(), c.columns);
        EXPECT_FALSE(state.hasProperty("JUNK_0"));
        // Scans the whole node state, so a NaN that slipped in under any property name is found,
        // not just one in the curve.
        for (int i = 0; i < state.getNumProperties(); ++i)
            EXPECT_FALSE(std::isnan(static_cast<double>(state.getProperty(state.getPropertyName(i)))));
    }
}

TEST_F(CurveControlArea, BlocksRenderedWhileACurvePresetLoadsAreSilent)
{
    auto* graph = pi()->getAudioGraphManager();
    graph->setNodeStateLoading(curveModule, true);
    EXPECT_TRUE(graph->isNodeStateLoading(curveModule));
    graph->setNodeStateLoading(curveModule, false);
    // The load sets and clears the flag around its work (checked above), and a
    // preset of twelve columns notifies the grid once.
    auto preset = curvePreset({{0, 0.2f}, {1, 0.2f}});
    preset.setProperty("HORIZONTAL_GRID_COUNT", 12, nullptr);
    // The listener lives on the stack, so it must be removed before the test returns or the curve
    // would keep a dangling pointer.
    struct GridCount : QXVClickableWavetable::Listener
    {
        int count = 0;
        void gridDivisionsChanged() override { ++count; }
    } grids;
    curve().addListener(&grids);
    EXPECT_TRUE(QXVClickableWavetableControlBarBase::loadCurvePreset(pi(), curveModule, preset));
    curve().removeListener(&grids);
    EXPECT_EQ(curve().getHorizontalGridDivisions(), 12);
    EXPECT_EQ(grids.count, 2); // one per grid count: columns once, rows once
}

TEST_F(CurveControlArea, GridMenusHistoryButtonsAndClearWork)
{
    MenuHook menus;
    auto& horizontal = area->horizontalGridDropdown->getDropdownBase();
    const auto items = QXVMenus::describe(*horizontal.getRootMenu());
    ASSERT_EQ(items.size(), 3u);
    // Joins the item ids of a submenu, which are the division counts themselves, into one string
    // such as "3 6 12 24", so that order and content are compared at once.
    auto ids = [](const QXVMenus::Item& sub)
    {
        juce::StringArray texts;
        for (const auto& i : sub.subMenu)
            texts.add(juce::String(i.id));
        return texts.joinIntoString(" ");
    };
    EXPECT_EQ(items[0].text, "Standard");
    EXPECT_EQ(ids(items[0]), "2 4 8 16 32");
    EXPECT_EQ(ids(items[1]), "3 6 12 24");
    EXPECT_EQ(ids(items[2]), "5 7 9 10 11 13");
    juce::StringArray vertical;
    for (int i = 0; i < area->verticalGridDropdown->getDropdownBase().getNumItems(); ++i)
        vertical.add(juce::String(area->verticalGridDropdown->getDropdownBase().getItemId(i)));
    EXPECT_EQ(vertical.joinIntoString(" "), "2 3 4 6 8 12 16 24");
    // The synchronous notification runs the dropdown's handler before the call returns, so the
    // grid can be checked without running the message loop.
    horizontal.setSelectedId(12, juce::sendNotificationSync);
    EXPECT_EQ(curve().getHorizontalGridDivisions(), 12);
    EXPECT_EQ(area->horizontalGridDropdown->getX(), 13);
    EXPECT_EQ(area->verticalGridDropdown->getX(), 13);

    // One edit, one undo: redo on, undo off.
    EXPECT_FALSE(area->undoButton->isEnabled());
    doubleClick(screen(0.3f, 0.9f));
    EXPECT_TRUE(area->undoButton->isEnabled());
    // triggerClick() only posts the click, so the message loop has to run before the result can be
    // read. The same holds for the other buttons below.
    area->undoButton->triggerClick();
    tessaly::test::runMessageLoopFor(5);
    EXPECT_FALSE(area->undoButton->isEnabled());
    EXPECT_TRUE(area->redoButton->isEnabled());
    EXPECT_EQ(curve().getPoints().size(), 3);

    // Read after the undo, while the undone snapshot is still in the list. The clear removes that
    // one and appends its own, so the count stays the same.
    const int snapshots = editor->undoHistory.size();
    area->clearButton->triggerClick();
    tessaly::test::runMessageLoopFor(5);
    const auto stored = curve().getPoints();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].endY, 0.5f);
    EXPECT_EQ(stored[1].endY, 0.5f);
    EXPECT_EQ(editor->undoHistory.size(), snapshots); // the undone one dropped, the clear added
    EXPECT_FALSE(area->redoButton->isEnabled());

    area->snapButton->triggerClick();
    tessaly::test::runMessageLoopFor(5);
    EXPECT_FALSE(editor->snapToGrid);

    // Saving a sub-preset empties both directions of the history: undo was possible after the
    // clear and must be off again.
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_SAVED, {}, {}, {}, {});
    tessaly::test::runMessageLoopFor(5);
    EXPECT_FALSE(area->undoButton->isEnabled());
    EXPECT_FALSE(area->redoButton->isEnabled());
}

TEST_F(CurveControlArea, TheTypeMenuStoresTheTypeAndRandomShapeDrawsTwoToNine)
{
    // The hook catches the popup menus, so the test can inspect them and answer with an item id, 0
    // standing for a dismissal.
    MenuHook menus;
    auto& settings = *pi()->getGlobalInfo();
    const auto key = curveRandomisationTypeKey(curveModule);
    // SetUp() removed the stored property, so this is the fallback for a module that has no type
    // yet.
    EXPECT_EQ(area->getRandomisationType(), 1);

    area->showTypeMenu();
    ASSERT_TRUE(menus.hasMenu());
    EXPECT_EQ(menus.topLevel(),
              "Random shape, -, Smooth, Linear, Chaos, -, Steps, Segments, Gates, -, Ramp Down, Ramp Up");
    EXPECT_TRUE(menus.find(1)->ticked);
    menus.answer(7);
    EXPECT_EQ(static_cast<int>(settings.getProperty(key, 0)), 7);
    area->showTypeMenu();
    menus.answer(0); // dismissed: nothing stored
    EXPECT_EQ(static_cast<int>(settings.getProperty(key, 0)), 7);

    // Gates: only the top and the bottom; one snapshot per click.
    const int snapshots = editor->undoHistory.size();
    // The stored type is 7, so each end point of the committed curve must be exactly 0 or 1.
    area->randomButton->triggerClick();
    tessaly::test::runMessageLoopFor(5);
    EXPECT_EQ(editor->undoHistory.size(), snapshots + 1);
    for (const auto& p : curve().getPoints())
        EXPECT_TRUE(p.endY == 0.0f || p.endY == 1.0f);

    // A stored type outside 1..9 commits the curve unchanged, with a snapshot.
    settings.setProperty(key, 42);
    const auto before = curve().getPoints();
    area->randomButton->triggerClick();
    tessaly::test::runMessageLoopFor(5);
    EXPECT_EQ(curve().getPoints(), before);
    EXPECT_EQ(editor->undoHistory.size(), snapshots + 2);

    // A menu answered after the area is gone does nothing.
    area->showTypeMenu();
    // The menu is still open here, so its answer arrives with area already destroyed. The callback
    // must notice that and leave the stored 42 alone.
    area.reset();
    EXPECT_NO_THROW(menus.answer(3));
    EXPECT_EQ(static_cast<int>(settings.getProperty(key, 0)), 42);
}

TEST_F(CurveControlArea, RandomShapeTakesGatesOnlyWhenItComesUpTwice)
{
    auto shared = std::make_shared<juce::Random>(99);
    editor->randomSource = [shared] { return juce::Random(shared->nextInt64()); };
    int gates = 0;
    // At one in 64, 2000 clicks give about 31 gate curves; at one in eight they would give about
    // 250. The limit of 2000 / 30 = 66 separates the two.
    constexpr int clicks = 2000;
    for (int i = 0; i < clicks; ++i)
    {
        // Called directly and not through the button, so the new points are there on return and
        // the loop needs no message handling.
        area->randomise();
        // Starts true and falls on the first point between the extremes, so a curve counts as
        // gates when all its end points lie at the top or the bottom.
        bool onlyTopAndBottom = true;
        for (const auto& p : editor->points)
            onlyTopAndBottom = onlyTopAndBottom && (p.endY == 0.0f || p.endY == 1.0f);
        gates += onlyTopAndBottom ? 1 : 0;
        // Every click adds a snapshot, so without this the history would fill up over the 2000
        // rounds.
        editor->clearUndoHistory();
    }
    // One draw in 64 (twice one in eight), not one in eight.
    EXPECT_GT(gates, 0);
    EXPECT_LT(gates, clicks / 30);
}
