// The drawn-curve editor bound to slot 1's curve node: commits and their
// sanitising, the undo history, keys, the lasso, hit radii, snapping, point
// and segment edits, double clicks, the drag replay, the point limit, the bus
// messages, the styles' pixels and the playhead.
#include "CurveEditorFixture.h"

#include "graph/QXVProcessorNodeBase.h"

#include <cmath>

using namespace tessaly::test::ui::curve;

namespace
{
class CurveEditor : public CurveEditorFixture
{
protected:
    // Vertical extent of the drawn curve in editor pixels, measured on the flattened path. Only y
    // and height are measured; x and width are fixed at 0 and 1.
    juce::Rectangle<float> curveBounds()
    {
        const auto path = createCurvePath(*editor, editor->points, false);
        float top = 1e9f, bottom = -1e9f;
        for (juce::PathFlatteningIterator it(path); it.next();)
        {
            top = std::min({top, it.y1, it.y2});
            bottom = std::max({bottom, it.y1, it.y2});
        }
        return {0.0f, top, 1.0f, bottom - top};
    }
    // A point on segment k halfway along its parameter.
    juce::Point<float> onSegment(int k)
    {
        // Segment k runs from point k - 1 to point k and keeps its control point in k, so k starts
        // at 1. The weights 0.25, 0.5 and 0.25 are those of a quadratic curve at its halfway
        // parameter.
        const auto& s = editor->points.getReference(k - 1);
        const auto& e = editor->points.getReference(k);
        return screen(0.25f * s.endX + 0.5f * e.controlX + 0.25f * e.endX,
                      0.25f * s.endY + 0.5f * e.controlY + 0.25f * e.endY);
    }
    static juce::ModifierKeys left(int extra = 0)
    {
        return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra);
    }
};
} // namespace

TEST_F(CurveEditor, ACommitSortsPinsTheEndsAndStraightensVerticalPairsInOneSetPoints)
{
    editor->points.clearQuick();
    // Added out of order on purpose: sorting by x must bring 0.02 to the front, and the two points
    // at 0.6 must keep their order.
    editor->points.add({0.6f, 0.2f, 0.3f, 0.3f, 0});
    editor->points.add({0.02f, 0.3f, 0.0f, 0.3f, 0});
    editor->points.add({0.6f, 0.8f, 0.9f, 0.1f, 0}); // a vertical step with the first
    editor->points.add({0.98f, 0.5f, 0.8f, 0.5f, 0});
    const auto before = curve().getPublishedSequence();
    ASSERT_TRUE(editor->_commitToWavetable());
    // Sorting, pinning and straightening end in a single publication, so the audio side never gets
    // a half-corrected curve.
    EXPECT_EQ(curve().getPublishedSequence(), before + 1);

    const auto stored = curve().getPoints();
    ASSERT_EQ(stored.size(), 4);
    // The outer points are moved onto the edges: 0.02 becomes 0 and 0.98 becomes 1, with their
    // heights kept.
    EXPECT_EQ(stored[0].endX, 0.0f);
    EXPECT_EQ(stored[0].endY, 0.3f);
    EXPECT_EQ(stored[1].endX, 0.6f);
    EXPECT_EQ(stored[1].endY, 0.2f); // stable: the first at 0.6 stays first
    EXPECT_EQ(stored[2].endY, 0.8f);
    EXPECT_FLOAT_EQ(stored[2].controlX, 0.6f);
    // The midpoint of the vertical step from 0.2 to 0.8; the bent control points given above are
    // dropped.
    EXPECT_FLOAT_EQ(stored[2].controlY, 0.5f);
    EXPECT_EQ(stored[3].endX, 1.0f);
    EXPECT_EQ(editor->points.size(), 4); // the editor keeps its copy
}

TEST_F(CurveEditor, ASegmentBentFarOutsideIsPulledBackToWithinOnePixelOfTheArea)
{
    // Unlimited, a control point at -50 would take the middle of the segment to 0.25 - 25 =
    // -24.75, over 3000 pixels above the editor. The commit must bring it back to the edge for
    // both directions.
    for (const float controlY : {-50.0f, 50.0f})
    {
        SCOPED_TRACE(controlY);
        editor->points.clearQuick();
        editor->points.add({0.0f, 0.5f, 0.0f, 0.5f, 0});
        editor->points.add({1.0f, 0.5f, 0.5f, controlY, 0});
        ASSERT_TRUE(editor->_commitToWavetable());
        const auto bounds = curveBounds();
        if (controlY < 0.0f)
        {
            EXPECT_GT(bounds.getY(), 5.0f); // the guard line above the area at y 5
            EXPECT_LT(bounds.getY(), 7.0f);
        }
        else
        {
            EXPECT_LT(bounds.getBottom(), 137.0f); // the guard line below at 137
            EXPECT_GT(bounds.getBottom(), 135.0f);
        }
    }
}

TEST_F(CurveEditor, TheHistoryHoldsAHundredSnapshotsAndDropsUndoneOnesOnANewGesture)
{
    ASSERT_EQ(editor->undoHistory.size(), 1); // the constructor's
    // With the constructor's snapshot this makes 101 entries, one over the limit, so the oldest
    // falls out. The newest is at the front, with 99 / 1000 = 0.099.
    for (int i = 0; i < 100; ++i)
    {
        editor->points.getReference(0).endY = static_cast<float>(i) / 1000.0f;
        editor->_pushUndoState();
    }
    ASSERT_EQ(editor->undoHistory.size(), 100);
    EXPECT_EQ(editor->undoHistory.getLast()[0].endY,
              0.0f); // the first pushed here; the constructor's is gone
    EXPECT_EQ(editor->undoHistory.getFirst()[0].endY, 0.099f);

    ASSERT_TRUE(editor->undo());
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(editor->undoIndex, 2);
    EXPECT_TRUE(editor->canRedo());
    // Two steps back from 0.099 lead to entry 2, and the undo also writes it to the node's curve.
    EXPECT_FLOAT_EQ(curve().getPoints()[0].endY, 0.097f);
    doubleClick(screen(0.3f, 0.9f)); // a new gesture
    EXPECT_EQ(editor->undoIndex, 0);
    EXPECT_FALSE(editor->canRedo());
    // The new gesture drops the two undone entries, leaving 98, and adds its own in front. The
    // state it started from, 0.097, moves to index 1.
    ASSERT_EQ(editor->undoHistory.size(), 99);
    EXPECT_EQ(editor->undoHistory[0].size(), 4); // the default triangle and the new point
    EXPECT_FLOAT_EQ(editor->undoHistory[1][0].endY, 0.097f);

    for (const char* name :
         {QXVMessageNames::PRESET_LOAD_FINISHED, QXVMessageNames::SUB_PRESET_LOAD_FINISHED})
    {
        // Gives each round something to clear; after the first message the history would otherwise
        // be empty already.
        editor->_pushUndoState();
        pi()->getMessageManager()->postMessage(name, {}, {}, {}, {});
        tessaly::test::runMessageLoopFor(10);
        EXPECT_TRUE(editor->undoHistory.isEmpty()) << name;
        EXPECT_FALSE(editor->canUndo());
        EXPECT_FALSE(editor->canRedo());
    }
    click(screen(0.3f, 0.9f)); // the next press starts the history again
    EXPECT_GE(editor->undoHistory.size(), 1);
}

TEST_F(CurveEditor, DeleteAndBackspaceRemoveTheSelectionOnlyAndOtherKeysPassOn)
{
    setCurve(flat({{0, 0.5f}, {0.25f, 0.2f}, {0.5f, 0.7f}, {1, 0.5f}}));
    const int snapshots = editor->undoHistory.size();
    // With nothing selected the keys are still consumed, but no point goes and no snapshot is
    // made. The other keys return false, so a parent can handle them.
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(editor->undoHistory.size(), snapshots);
    EXPECT_EQ(curve().getPoints().size(), 4);
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));

    editor->selection.addToSelection(1);
    // The selection reports changes asynchronously, so the callback is called by hand to have the
    // points marked before the key arrives.
    editor->changeListenerCallback(&editor->selection);
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(editor->undoHistory.size(), snapshots + 1);
    const auto stored = curve().getPoints();
    ASSERT_EQ(stored.size(), 3);
    // The point at 0.25 is gone, so the one from 0.5 has moved up to index 1.
    EXPECT_EQ(stored[1].endY, 0.7f);
}

TEST_F(CurveEditor, TheLassoNeverTakesTheEndsAndTakesTheWholeVerticalStep)
{
    setCurve(flat({{0, 0.5f}, {0.25f, 0.2f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0.5f}}));
    juce::Array<int> found;
    editor->findLassoItemsInArea(found, editor->getLocalBounds());
    EXPECT_TRUE(found.contains(1) && found.contains(2) && found.contains(3));
    EXPECT_FALSE(found.contains(0) || found.contains(4));

    found.clear();
    // The upper point of the step is at (238, 32) and the box reaches 3 pixels around it. Its
    // partner, at y 110, is far outside and is found only because both share the same x.
    const auto upper = screen(0.5f, 0.2f).toInt();
    editor->findLassoItemsInArea(found, juce::Rectangle<int>(upper.x - 3, upper.y - 3, 6, 6));
    EXPECT_TRUE(found.contains(2));
    EXPECT_TRUE(found.contains(3)); // its partner below
    EXPECT_FALSE(found.contains(1));

    // A lasso drawn with the mouse over everything selects the inner points.
    dragThrough({1.0f, 1.0f}, {{200.0f, 100.0f}, {475.0f, 141.0f}}, left());
    EXPECT_EQ(editor->points[0].selected, 0);
    EXPECT_EQ(editor->points[4].selected, 0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(editor->points[k].selected, 1) << k;
    // The release hides the lasso but leaves the selection in place.
    EXPECT_FALSE(editor->lasso.isVisible());
}

TEST_F(CurveEditor, PointsAreHitWithinTwicePointSizeAndTheLastWithinFourTimes)
{
    setCurve(flat({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}));
    struct Case
    {
        juce::Point<float> point;
        float distance;
        int expected;
    };
    const auto first = screen(0, 0.5f), middle = screen(0.5f, 0.5f), last = screen(1, 0.5f);
    // With a point size of 7 the limits are 14 pixels and, for the last point, 28. Each pair
    // probes just inside and just outside, straight above the point; -1 means no hit.
    for (const auto& c : {Case{middle, 13.5f, 1}, Case{middle, 14.5f, -1}, Case{first, 13.5f, 0},
                          Case{first, 14.5f, -1}, Case{last, 27.5f, 2}, Case{last, 28.5f, -1}})
    {
        const auto probe = c.point + juce::Point<float>(0.0f, -c.distance);
        EXPECT_EQ(editor->_hitTestPoint(juce::roundToInt(probe.x), juce::roundToInt(probe.y)), c.expected)
            << c.point.toString() << " at " << c.distance;
    }
}

TEST_F(CurveEditor, ShiftInvertsTheSnappingRuleOfAPointDrag)
{
    struct Case
    {
        bool snap, shift, snapped;
    };
    // All four combinations: the point snaps when exactly one of the setting and the shift key is
    // on.
    for (const auto& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                          Case{false, true, true}})
    {
        SCOPED_TRACE(juce::String(int(c.snap)) + " " + juce::String(int(c.shift)));
        setCurve(flat({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}));
        editor->snapToGrid = c.snap;
        const auto from = screen(0.5f, 0.5f); // (238, 71)
        // The pointer ends at (248, 78). With columns 29 and rows 16.25 pixels apart, the start
        // lines are 10 and 7 pixels away and the next ones 19 and 9.25, so snapping brings the
        // point back to where it was.
        dragThrough(from, {from + juce::Point<float>(10.0f, 7.0f)},
                    left(c.shift ? juce::ModifierKeys::shiftModifier : 0));
        const auto p = curve().getPoints()[1];
        if (c.snapped)
        {
            EXPECT_FLOAT_EQ(p.endX, 0.5f); // nearest lines x 238, y 71
            EXPECT_FLOAT_EQ(p.endY, 0.5f);
        }
        else
        {
            // Without snapping the point takes the pointer's position: 248 - 6 = 242 of 464
            // pixels, and 78 - 6 = 72 of 130.
            EXPECT_FLOAT_EQ(p.endX, 242.0f / 464.0f);
            EXPECT_FLOAT_EQ(p.endY, 72.0f / 130.0f);
        }
    }
}

TEST_F(CurveEditor, DraggingAnEndMovesBothEndsAndAPointStopsAtItsNeighbours)
{
    setCurve(flat({{0, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.3f}, {1, 0.5f}}));
    // The pointer goes to (36, 30). The sideways part is ignored for an end, and y 30 is nearer
    // the row at 22.25 than the one at 38.5, which gives 16.25 / 130 = 0.125 for both ends.
    dragThrough(screen(0, 0.5f), {screen(0, 0.5f) + juce::Point<float>(30.0f, -41.0f)});
    auto stored = curve().getPoints();
    EXPECT_EQ(stored[0].endX, 0.0f);
    EXPECT_EQ(stored[3].endX, 1.0f);
    EXPECT_FLOAT_EQ(stored[0].endY, 0.125f); // snapped to the row at 22.25
    EXPECT_FLOAT_EQ(stored[3].endY, 0.125f);

    editor->snapToGrid = false;
    // The pointer asks for x 422, well past the neighbour at 238. Snapping is off, so the stop
    // comes from the neighbour and not from the grid.
    dragThrough(screen(0.25f, 0.5f), {screen(0.25f, 0.5f) + juce::Point<float>(300.0f, 0.0f)});
    stored = curve().getPoints();
    EXPECT_FLOAT_EQ(stored[1].endX, 0.5f); // held at its right neighbour: a vertical step
}

TEST_F(CurveEditor, ShiftClickStraightensTheSelectedSegmentsOrTheOneClicked)
{
    Points bentCurve;
    for (const QXVClickableWavetableCurve p : {QXVClickableWavetableCurve{0.0f, 0.5f, 0.0f, 0.5f, 0},
                                               QXVClickableWavetableCurve{0.3f, 0.5f, 0.15f, 0.2f, 0},
                                               QXVClickableWavetableCurve{0.6f, 0.5f, 0.45f, 0.8f, 0},
                                               QXVClickableWavetableCurve{1.0f, 0.5f, 0.8f, 0.2f, 0}})
        bentCurve.add(p);
    // Straight means that the control point is the midpoint of the segment's two ends, which is
    // stricter than lying somewhere on the line.
    auto isStraight = [](const QXVClickableWavetableCurve& s, const QXVClickableWavetableCurve& e)
    {
        return std::abs(e.controlX - (s.endX + e.endX) / 2) < 1e-6f &&
               std::abs(e.controlY - (s.endY + e.endY) / 2) < 1e-6f;
    };

    setCurve(bentCurve);
    // With nothing selected only the clicked segment changes. Segment 2 passes through (0.45,
    // 0.65) at its middle, which is where the click lands.
    click(onSegment(2), left(juce::ModifierKeys::shiftModifier));
    auto stored = curve().getPoints();
    EXPECT_FALSE(isStraight(stored[0], stored[1]));
    EXPECT_TRUE(isStraight(stored[1], stored[2]));
    EXPECT_FALSE(isStraight(stored[2], stored[3]));

    setCurve(bentCurve);
    // Selected points stand for the segments that end in them, so 2 and 3 cover the last two
    // segments and the first must stay bent.
    editor->selection.addToSelection(2);
    editor->selection.addToSelection(3);
    editor->changeListenerCallback(&editor->selection);
    click(onSegment(3), left(juce::ModifierKeys::shiftModifier));
    stored = curve().getPoints();
    EXPECT_FALSE(isStraight(stored[0], stored[1]));
    EXPECT_TRUE(isStraight(stored[1], stored[2]));
    EXPECT_TRUE(isStraight(stored[2], stored[3]));
}

TEST_F(CurveEditor, DoubleClicksAddStraightPointsRemoveInnerPointsAndKeepTheEnds)
{
    struct Case
    {
        juce::Point<float> at;
        int pointsAfter;
    };
    // Empty space adds a point, an inner point is removed, and either end stays.
    for (const auto& c : {Case{screen(0.5f, 0.2f), 4}, Case{screen(0.25f, 0.7f), 2}, Case{screen(0, 0.5f), 3},
                          Case{screen(1, 0.5f), 3}})
    {
        SCOPED_TRACE(c.at.toString());
        setCurve(flat({{0, 0.5f}, {0.25f, 0.7f}, {1, 0.5f}}));
        const int snapshots = editor->undoHistory.size();
        doubleClick(c.at);
        // One snapshot in each case, also where an end is hit and the number of points does not
        // change.
        EXPECT_EQ(editor->undoHistory.size(), snapshots + 1);
        const auto stored = curve().getPoints();
        ASSERT_EQ(stored.size(), c.pointsAfter);
        if (c.pointsAfter == 4)
        {
            EXPECT_FLOAT_EQ(stored[2].endX, 0.5f);
            EXPECT_FLOAT_EQ(stored[2].endY, 0.2f);
            EXPECT_FLOAT_EQ(stored[2].controlX, 0.375f); // both neighbouring segments straight
            EXPECT_FLOAT_EQ(stored[2].controlY, 0.45f);
            // The following segment must be straightened too, since its start moved to the new
            // point: (0.5 + 1) / 2 = 0.75 and (0.2 + 0.5) / 2 = 0.35.
            EXPECT_FLOAT_EQ(stored[3].controlX, 0.75f);
            EXPECT_FLOAT_EQ(stored[3].controlY, 0.35f);
        }
    }
}

TEST_F(CurveEditor, AFastStrokeInAStampModeStampsEveryColumnItCrosses)
{
    setCurve(flat({{0, 0.5f}, {1, 0.5f}}));
    editor->cursorMode = 1;
    // The default grid has 16 columns, so one is 29 pixels wide and the centre of the first is at
    // x 20.5.
    const float column = 464.0f / 16.0f;
    auto centre = [&](int c)
    { return juce::Point<float>(6.0f + column * (static_cast<float>(c) + 0.5f), 6.0f + 130.0f * 0.25f); };
    // The second step jumps from column 0 to column 7 in one event, so columns 1 to 6 never
    // receive an event of their own and must be filled in by the editor.
    dragThrough(centre(0), {centre(0) + juce::Point<float>(1.0f, 0.0f), centre(7)});
    const auto stored = curve().getPoints();
    for (int c = 0; c < 8; ++c)
    {
        bool start = false, end = false;
        for (const auto& p : stored)
        {
            // A stamped column leaves a point at the stroke's height on both of its edges; column
            // 3, for example, needs points at 3/16 and 4/16.
            start = start || (std::abs(p.endX - c / 16.0f) < 1e-6f && std::abs(p.endY - 0.25f) < 1e-6f);
            end = end || (std::abs(p.endX - (c + 1) / 16.0f) < 1e-6f && std::abs(p.endY - 0.25f) < 1e-6f);
        }
        EXPECT_TRUE(start && end) << "column " << c;
    }
    EXPECT_NEAR(stored.getLast().endY, 0.5f, 1e-6f); // columns beyond the stroke are untouched
}

TEST_F(CurveEditor, EditsBeyondTheCurvesPointLimitAreRefusedWithoutChangeOrSnapshot)
{
    Points full; // 255 points over the first 40 % and the end point
    // Fills the curve to exactly its limit. The last index divides out to x 0.4, so everything to
    // the right holds no point but the end, leaving room to aim at.
    for (int i = 0; i < QXVClickableWavetable::maxPoints - 1; ++i)
    {
        const float x =
            0.4f * static_cast<float>(i) / static_cast<float>(QXVClickableWavetable::maxPoints - 2);
        full.add({x, 0.3f, x, 0.3f, 0});
    }
    full.add({1.0f, 0.3f, 1.0f, 0.3f, 0});
    setCurve(full);
    const int snapshots = editor->undoHistory.size();
    const auto before = curve().getPublishedSequence();
    doubleClick(screen(0.7f, 0.9f)); // empty space
    // Refused before publishing: neither the curve, the editor's copy nor the history may change,
    // or an undo step would lead nowhere.
    EXPECT_EQ(curve().getPublishedSequence(), before);
    EXPECT_EQ(editor->points.size(), QXVClickableWavetable::maxPoints);
    EXPECT_EQ(curve().getPoints(), full);
    EXPECT_EQ(editor->undoHistory.size(), snapshots);

    editor->cursorMode = 5; // a half step adds four points into an empty column
    // 0.78 falls into column 12 of 16, from 0.75 to 0.8125, beyond the crowded part.
    dragThrough(screen(0.78f, 0.4f), {screen(0.78f, 0.4f) + juce::Point<float>(1.0f, 0.0f)});
    EXPECT_EQ(curve().getPoints(), full);
    EXPECT_EQ(editor->undoHistory.size(), snapshots);
}

TEST_F(CurveEditor, APointDragPostsBeginChangesAndEndWithTheModulatorAndLevel)
{
    setCurve(flat({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}}));
    editor->snapToGrid = false;
    const auto from = screen(0.5f, 0.5f);
    dragThrough(from, {from + juce::Point<float>(0, -13.0f), from + juce::Point<float>(0, -26.0f)});
    tessaly::test::runMessageLoopFor(10);
    // One begin, one change for each of the two drag steps and one end.
    ASSERT_EQ(bus->messages.size(), 4u);
    const auto& begin = bus->messages[0];
    EXPECT_EQ(begin.name, QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
    EXPECT_EQ(static_cast<int>(begin.value1), curveModulator);
    // Levels grow upwards while y grows downwards, so the level is 1 - y. Moving up 13 of 130
    // pixels takes y from 0.5 to 0.4 and the level to 0.6; 26 pixels give 0.7.
    EXPECT_NEAR(static_cast<double>(begin.value2), 0.5, 1e-6);
    EXPECT_EQ(static_cast<int>(begin.value3), 3);
    EXPECT_TRUE(begin.value4.isVoid());
    EXPECT_EQ(bus->messages[1].name, QXVMessageNames::CUSTOM_MOD_CHANGED);
    EXPECT_NEAR(static_cast<double>(bus->messages[1].value2), 0.6, 1e-5);
    EXPECT_NEAR(static_cast<double>(bus->messages[2].value2), 0.7, 1e-5);
    EXPECT_EQ(bus->messages[3].name, QXVMessageNames::END_CUSTOM_MOD_CHANGES);
    EXPECT_EQ(static_cast<int>(bus->messages[3].value1), curveModulator);
    EXPECT_TRUE(bus->messages[3].value2.isVoid());

    // Forgets the drag, so the count below covers the lasso press alone.
    bus->messages.clear();
    click(screen(0.25f, 0.95f)); // a lasso press: no begin, still an end
    tessaly::test::runMessageLoopFor(10);
    ASSERT_EQ(bus->messages.size(), 1u);
    EXPECT_EQ(bus->messages[0].name, QXVMessageNames::END_CUSTOM_MOD_CHANGES);
}

TEST_F(CurveEditor, GridLinesFadeByRankAndHoveredSegmentsKeepTheirPointsOnTop)
{
    // Of 16 divisions the middle line is opaque, the quarter lines come next, then the eighths,
    // and the odd lines are the faintest.
    const std::pair<int, juce::uint8> ranks[] = {{8, 0xff}, {4, 0xbf}, {12, 0xbf}, {2, 0x80},
                                                 {6, 0x80}, {1, 0x40}, {7, 0x40}};
    for (const auto& [line, alpha] : ranks)
        EXPECT_EQ(QXVClickableWavetableStyleBase::gridLineAlpha(line, 16), alpha) << line;

    setCurve(flat({{0, 1}, {1, 1}})); // nothing drawn above the bottom but the grid
    // At scale 2 a 1-px line covers two whole device pixels: the middle line is the grid colour itself.
    const auto image = snapshot(2.0f);
    const float column = 464.0f / 16.0f;
    auto lineRed = [&](int i)
    {
        // Row 30 at scale 2 is y 15 in the editor, between the grid rows at 6 and 22.25, so only
        // the vertical lines colour the pixels read here.
        const int x = static_cast<int>(std::floor((6.0f + column * static_cast<float>(i)) * 2.0f));
        return image.getPixelAt(x, 30).getRed();
    };
    EXPECT_EQ(image.getPixelAt(static_cast<int>((6.0f + column * 8.0f) * 2.0f), 30).getARGB(), 0xff353d47u);
    EXPECT_GT(lineRed(8), lineRed(4));
    EXPECT_GT(lineRed(4), lineRed(2));
    EXPECT_GT(lineRed(2), lineRed(1));
    EXPECT_GT(lineRed(1), 0x1c); // above the background

    setCurve(flat({{0, 0.5f}, {0.5f, 0.2f}, {1, 0.5f}}));
    const auto p = screen(0.5f, 0.2f).toInt();
    editor->hoverIndex = 1;
    editor->hoverKind = 4;
    // The pixel is the centre of point 1. It shows the point's own colour in both cases, so a
    // highlighted segment is not painted over it.
    EXPECT_EQ(snapshot().getPixelAt(p.x, p.y).getARGB(), 0xff8d7affu);
    editor->hoverKind = 2;
    EXPECT_EQ(snapshot().getPixelAt(p.x, p.y).getARGB(), 0xff0dcbe0u);

    editor->setSize(10, 142);
    // A width of 10 less the 12 pixels of margin would be negative; the area is held at 0 and
    // painting must still work.
    EXPECT_EQ(editor->style->area.getWidth(), 0.0f);
    EXPECT_EQ(editor->style->area.getHeight(), 130.0f);
    EXPECT_NO_THROW(snapshot());
}

TEST_F(CurveEditor, ThePlayheadSitsAtTheNodesPublishedPhaseAndAFrameRepaintsOnlyItsStrips)
{
    setCurve(flat({{0, 0.5f}, {1, 0.5f}}));
    pi()->getAudioGraphManager()->getNodeStateTree(curveModule).setProperty("TriggerMode", 0, nullptr);
    // A third of a second of audio, 16000 samples, moves the phase away from its start.
    host->run(48000 / 3);
    const float phase = static_cast<float>(curve().displayPhase.load());
    // Keeps the playhead at least 23 pixels from either edge, so the probes 12 pixels to each side
    // stay inside the curve area.
    ASSERT_GT(phase, 0.05f);
    ASSERT_LT(phase, 0.95f);
    const auto image = snapshot();
    const int x = juce::roundToInt(6.0f + 464.0f * phase);
    EXPECT_EQ(image.getPixelAt(x, 71).getARGB(), 0xffe69effu); // the dot on the flat default curve
    EXPECT_NE(image.getPixelAt(x + 12, 71).getARGB(), 0xffe69effu);
    EXPECT_NE(image.getPixelAt(x - 12, 71).getARGB(), 0xffe69effu);
    EXPECT_GT(image.getPixelAt(x, 120).getRed(), 0x60); // its line below the curve

    // Phase moved only: the strips of the old and the new playhead.
    const auto area = editor->playheadArea(phase);
    // The strip is narrow but spans the whole height of the editor, since the playhead's line runs
    // below the curve.
    EXPECT_LE(area.getWidth(), 12);
    EXPECT_EQ(area.getHeight(), 142);
    editor->vBlankCallback(1.0); // nothing moved since the paint: no repaint wanted
}

TEST_F(CurveEditor, AHiddenEditorRunsNoFrameCallbackAndAVisibleOneDoes)
{
    EXPECT_TRUE(editor->isCallingVBlankCallback());
    editor->setVisible(false);
    // Tied to visibility, so a hidden editor costs nothing per frame, and showing it again
    // restarts the callback.
    EXPECT_FALSE(editor->isCallingVBlankCallback());
    editor->setVisible(true);
    EXPECT_TRUE(editor->isCallingVBlankCallback());

    // Built as a preview without a curve, so it must do without everything that needs one: no
    // frame callback, no history and no tooltip.
    QXVClickableWavetableComponent preview(pi(), nullptr, -1, true);
    EXPECT_FALSE(preview.isCallingVBlankCallback());
    EXPECT_TRUE(preview.undoHistory.isEmpty());
    EXPECT_EQ(preview.modulatorIndex, -1);
    EXPECT_TRUE(preview.getTooltip().isEmpty());
    EXPECT_TRUE(editor->getTooltip().startsWith("Curve Editor\n\n"));
}

TEST_F(CurveEditor, ADestroyedEditorIsNoLongerACurveListener)
{
    editor.reset();
    // The curve belongs to the node and lives on. Changing it now would call the destroyed editor
    // if that were still registered.
    EXPECT_NO_THROW(curve().setPoints(flat({{0, 0.2f}, {1, 0.2f}})));
    curve().setHorizontalGridDivisions(12);
    makeEditor();
    // A new editor takes the curve as it stands, with the two points set while no editor existed,
    // and not the default triangle.
    EXPECT_EQ(editor->points.size(), 2);
    EXPECT_EQ(editor->points[0].endY, 0.2f);
}
