// The curve editor's shape stamps: the nineteen shapes' points and control
// points in one grid column, the column found at and beyond the edges,
// restamping a column, and what a stamped curve does in the engine.
#include "CurveEditorFixture.h"

#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"

#include <cmath>
#include <functional>

using namespace tessaly::test::ui::curve;

namespace
{
using Curve = QXVClickableWavetableCurve;

class CurveStamps : public CurveEditorFixture
{
protected:
    void SetUp() override
    {
        CurveEditorFixture::SetUp();
        editor->resetToDefaultCurve(); // (0, 0.5) .. (1, 0.5): nothing inside any column
    }
    // Mouse position inside column c (of 16) at row level y (snapped).
    static juce::Point<float> inColumn(int c, float y)
    {
        // The numbers put the curve area at x 6 with columns 29 px wide, and at y 6 with a height
        // of 130 px. The 0.4 keeps the mouse clear of both column edges, and the 3 px keep it off
        // the row line, so only a snapping stamp returns exactly y. Column 4 at 0.25 gives (133.6,
        // 41.5), while the row line is at 38.5.
        return {6.0f + 29.0f * (static_cast<float>(c) + 0.4f), 6.0f + 130.0f * y + 3.0f};
    }
    // The points strictly between the two default end points.
    Points inner() const
    {
        Points result;
        // The first and last points are skipped by index, not by x, so stamped points on a
        // column's edges are included. A curve with just its two end points gives an empty result.
        for (int k = 1; k < editor->points.size() - 1; ++k)
            result.add(editor->points[k]);
        return result;
    }
};

// One shape of the tool table: its points for a cell x0..x1 (width w) at level L, slope s.
struct Shape
{
    int mode;
    // Gives the expected points from left to right, without the curve's two end points. Points
    // that share an x are listed in the order the curve passes through them.
    std::function<std::vector<Curve>(float x0, float x1, float w, float L, float s)> points;
};

// The control point lies on the point itself, so the segment leading here does not bend.
Curve straightAt(float x, float y)
{
    return {x, y, x, y, 0};
}
// The control point (cx, cy) belongs to the segment that ends at (x, y), not to the one that
// leaves it.
Curve at(float x, float y, float cx, float cy)
{
    return {x, y, cx, cy, 0};
}
} // namespace

TEST_F(CurveStamps, EachShapePutsItsPointsAndControlsIntoTheColumn)
{
    // y runs downwards: 1 is the bottom of the area, and the gate test below finds table value 0
    // there and 1 at y = 0.
    constexpr float B = 1.0f;
    const std::vector<Shape> shapes{
        {1,
         [](float x0, float x1, float, float L, float) {
             return std::vector<Curve>{straightAt(x0, L), straightAt(x1, L)};
         }},
        {2,
         [](float x0, float x1, float, float L, float s) {
             // Slope moves the control up or down the column's right edge. At s = 0 it sits on the
             // end point, which gives a straight ramp; at s = 1 it reaches the corner (x1, B).
             // With L = 0.25 and s = 0.5 its y is 0.625.
             return std::vector<Curve>{straightAt(x0, B), at(x1, L, x1, L + (1 - L) * s)};
         }},
        {3,
         [](float x0, float x1, float, float L, float s) {
             // Here the control runs down the left edge, from the start point at s = 0 to the
             // corner (x0, B) at s = 1.
             return std::vector<Curve>{straightAt(x0, L), at(x1, B, x0, L + (1 - L) * s)};
         }},
        {4,
         [](float x0, float x1, float w, float L, float)
         {
             const float xm = x0 + w / 2;
             // Two points on xm make the vertical step, and their order sets its direction: L
             // first, then B.
             return std::vector<Curve>{straightAt(x0, L), straightAt(xm, L), straightAt(xm, B),
                                       straightAt(x1, B)};
         }},
        {5,
         [](float x0, float x1, float w, float L, float)
         {
             const float xm = x0 + w / 2;
             return std::vector<Curve>{straightAt(x0, B), straightAt(xm, B), straightAt(xm, L),
                                       straightAt(x1, L)};
         }},
        {6,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2;
             // The left half holds L; the right half is mode 3's fall squeezed into half the
             // width.
             return std::vector<Curve>{straightAt(x0, L), straightAt(xm, L), at(x1, B, xm, L + (1 - L) * s)};
         }},
        {7,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2;
             return std::vector<Curve>{straightAt(x0, B), at(xm, L, xm, L + (1 - L) * s), straightAt(x1, L)};
         }},
        {8,
         [](float x0, float x1, float w, float L, float s)
         {
             // The controls overshoot the cell on purpose. A quadratic segment whose ends are both
             // on M gets only half way to its control, so D is the full height and not half of it.
             // With L = 0.25, M is 0.625 and the first control is at -0.125, which puts the crest
             // at 0.25, exactly L. The x offset k goes from 0 to half the column, so at s = 1 both
             // controls stand on xm.
             const float xm = x0 + w / 2, M = L + (1 - L) / 2, D = 1 - L, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, M), at(xm, M, x0 + k, M - D), at(x1, M, x1 - k, M + D)};
         }},
        {9,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2, M = L + (1 - L) / 2, D = 1 - L, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, M), at(xm, M, x0 + k, M + D), at(x1, M, x1 - k, M - D)};
         }},
        {10,
         [](float x0, float x1, float w, float L, float s)
         {
             // Each control keeps the level of the outer end of its half, so the curve leaves B
             // and arrives at L flat, with its steepest part around xm. At s = 0 the controls fall
             // on those outer ends and the shape is one straight line.
             const float xm = x0 + w / 2, M = L + (1 - L) / 2, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, B), at(xm, M, x0 + k, B), at(x1, L, x1 - k, L)};
         }},
        {11,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2, M = L + (1 - L) / 2, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, L), at(xm, M, x0 + k, L), at(x1, B, x1 - k, B)};
         }},
        {12,
         [](float x0, float x1, float w, float L, float s)
         {
             // Both controls stay at the peak's level and move away from xm as the slope grows: a
             // triangle at s = 0, a rounded hump at s = 1 when they stand above x0 and x1.
             const float xm = x0 + w / 2, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, B), at(xm, L, xm - k, L), at(x1, B, xm + k, L)};
         }},
        {13,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, L), at(xm, B, xm - k, B), at(x1, L, xm + k, B)};
         }},
        {14,
         [](float x0, float x1, float w, float L, float s)
         {
             // Four quarter-width segments meet at M on q1 and q3. Each control starts on the
             // extreme point of its segment and moves towards the quarter line by s, keeping that
             // extreme's level, so the bottom and the peak round off while the crossings at M stay
             // put.
             const float xm = x0 + w / 2, q1 = x0 + w / 4, q3 = x0 + 3 * w / 4, M = L + (1 - L) / 2;
             return std::vector<Curve>{straightAt(x0, B), at(q1, M, x0 + s * (q1 - x0), B),
                                       at(xm, L, xm - s * (xm - q1), L), at(q3, M, xm + s * (q3 - xm), L),
                                       at(x1, B, x1 - s * (x1 - q3), B)};
         }},
        {15,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2, q1 = x0 + w / 4, q3 = x0 + 3 * w / 4, M = L + (1 - L) / 2;
             return std::vector<Curve>{straightAt(x0, L), at(q1, M, x0 + s * (q1 - x0), L),
                                       at(xm, B, xm - s * (xm - q1), B), at(q3, M, xm + s * (q3 - xm), B),
                                       at(x1, L, x1 - s * (x1 - q3), L)};
         }},
        {16,
         [](float x0, float x1, float w, float L, float s)
         {
             const float q1 = x0 + w / 4;
             return std::vector<Curve>{straightAt(x0, L), straightAt(q1, L), at(x1, B, q1, L + (1 - L) * s)};
         }},
        {17,
         [](float x0, float x1, float w, float L, float s)
         {
             const float q3 = x0 + 3 * w / 4;
             return std::vector<Curve>{straightAt(x0, B), at(q3, L, q3, L + (1 - L) * s), straightAt(x1, L)};
         }},
        {18,
         [](float x0, float x1, float w, float L, float s)
         {
             // Unlike mode 12, the second control moves left along B rather than right along L, so
             // both halves change quickly first and then level out.
             const float xm = x0 + w / 2, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, B), at(xm, L, xm - k, L), at(x1, B, x1 - k, B)};
         }},
        {19,
         [](float x0, float x1, float w, float L, float s)
         {
             const float xm = x0 + w / 2, k = s * w / 2;
             return std::vector<Curve>{straightAt(x0, L), at(xm, B, xm - k, B), at(x1, L, x1 - k, L)};
         }},
    };
    // The loop only visits the rows present, so a dropped row would go unnoticed without this
    // check.
    ASSERT_EQ(shapes.size(), 19u);
    const float x0 = 4.0f / 16.0f, x1 = 5.0f / 16.0f, w = 1.0f / 16.0f, L = 0.25f;
    for (const auto& shape : shapes)
        for (const float s : {0.0f, 0.5f, 1.0f})
        {
            SCOPED_TRACE("mode " + juce::String(shape.mode) + " slope " + juce::String(s));
            // Needed on each pass, because a stamp keeps earlier points that lie on the column's
            // two edges and they would add to the count.
            editor->resetToDefaultCurve();
            editor->slopeAmount = s;
            const float level = editor->stamp(shape.mode, inColumn(4, L));
            EXPECT_FLOAT_EQ(level, L);
            const auto expected = shape.points(x0, x1, w, L, s);
            const auto got = inner();
            // Must stop the test on a mismatch, since the loop below indexes got by expected's
            // size.
            ASSERT_EQ(got.size(), static_cast<int>(expected.size()));
            for (size_t i = 0; i < expected.size(); ++i)
            {
                SCOPED_TRACE(static_cast<int>(i));
                const auto& g = got[static_cast<int>(i)];
                EXPECT_NEAR(g.endX, expected[i].endX, 1e-6f);
                EXPECT_NEAR(g.endY, expected[i].endY, 1e-6f);
                EXPECT_NEAR(g.controlX, expected[i].controlX, 1e-6f);
                EXPECT_NEAR(g.controlY, expected[i].controlY, 1e-6f);
                EXPECT_EQ(g.selected, 0);
            }
        }
}

TEST_F(CurveStamps, StampsBeyondTheAreaLandInTheEdgeColumnsAndRestampingKeepsTheOuterPoints)
{
    struct Case
    {
        float mouseX;
        float x0;
    };
    // The area spans x 6 to 470. The mouse at 470 divides to exactly 16, one past the last column,
    // and 3 gives about -0.1, which is column 0 or -1 depending on the rounding; both have to end
    // up in an edge column.
    for (const auto& c :
         {Case{470.0f, 15.0f / 16.0f}, Case{600.0f, 15.0f / 16.0f}, Case{-40.0f, 0.0f}, Case{3.0f, 0.0f}})
    {
        SCOPED_TRACE(c.mouseX);
        editor->resetToDefaultCurve();
        editor->stamp(1, {c.mouseX, 40.0f});
        const auto got = inner();
        ASSERT_GE(editor->points.size(), 3);
        bool found = false;
        for (const auto& p : editor->points)
            found = found || std::abs(p.endX - c.x0) < 1e-6f;
        EXPECT_TRUE(found);
        for (const auto& p : editor->points)
            EXPECT_TRUE(p.endX <= 1.0f && p.endX >= 0.0f);
    }

    // A second exclusive stamp in a column: of the first stamp's points only
    // its start on x0 and its end on x1 stay, around the new shape.
    editor->resetToDefaultCurve();
    editor->stamp(4, inColumn(6, 0.25f)); // half step: (x0, L) (xm, L) (xm, B) (x1, B)
    editor->stamp(1, inColumn(6, 0.5f));
    const float x0 = 6.0f / 16.0f, x1 = 7.0f / 16.0f;
    const auto got = inner();
    // The indexes below also fix the order of points sharing an x: old before new on x0, new
    // before old on x1. The curve thus still meets both neighbouring columns at the levels the
    // first stamp left there.
    ASSERT_EQ(got.size(), 4);
    EXPECT_FLOAT_EQ(got[0].endX, x0);
    EXPECT_FLOAT_EQ(got[0].endY, 0.25f); // the first stamp's start kept on x0
    EXPECT_FLOAT_EQ(got[1].endX, x0);
    EXPECT_FLOAT_EQ(got[1].endY, 0.5f);
    EXPECT_FLOAT_EQ(got[2].endX, x1);
    EXPECT_FLOAT_EQ(got[2].endY, 0.5f);
    EXPECT_FLOAT_EQ(got[3].endX, x1);
    EXPECT_FLOAT_EQ(got[3].endY, 1.0f); // the first stamp's end kept on x1, after the new one
}

TEST_F(CurveStamps, SinesMeetTheirNeighboursHalfwayAndBottomStampsAreFlat)
{
    editor->slopeAmount = 0.5f;
    editor->stamp(8, inColumn(3, 0.25f));
    auto got = inner();
    ASSERT_EQ(got.size(), 3);
    EXPECT_FLOAT_EQ(got[0].endY, 0.625f); // M = L + (1 - L) / 2
    EXPECT_FLOAT_EQ(got[2].endY, 0.625f);

    // With L equal to B the cell has no height: M is 1, D is 0 and each (1 - L) * s term vanishes,
    // so even the overshooting controls of modes 8 and 9 must lie on the bottom. The mouse is at y
    // 139, 3 px below the area, and the level must still come out as 1.
    for (int mode = 1; mode <= 19; ++mode)
    {
        SCOPED_TRACE(mode);
        editor->resetToDefaultCurve();
        editor->slopeAmount = 0.7f;
        EXPECT_FLOAT_EQ(editor->stamp(mode, inColumn(9, 1.0f)), 1.0f);
        for (const auto& p : inner())
        {
            EXPECT_FLOAT_EQ(p.endY, 1.0f);
            EXPECT_FLOAT_EQ(p.controlY, 1.0f);
        }
    }

    // Mode 15 is the dip that mirrors mode 14's bump.
    editor->resetToDefaultCurve();
    editor->stamp(15, inColumn(2, 0.25f));
    got = inner();
    ASSERT_EQ(got.size(), 5);
    EXPECT_FLOAT_EQ(got[0].endY, 0.25f);
    EXPECT_FLOAT_EQ(got[2].endY, 1.0f);
    EXPECT_FLOAT_EQ(got[4].endY, 0.25f);

    editor->resetToDefaultCurve();
    editor->slopeAmount = 0.3f;
    editor->stamp(2, inColumn(2, 0.25f));
    got = inner();
    ASSERT_EQ(got.size(), 2);
    EXPECT_FLOAT_EQ(got[1].controlX, 3.0f / 16.0f);
    // 0.25 + 0.225 = 0.475: a small slope leaves the control near the stamp's level.
    EXPECT_FLOAT_EQ(got[1].controlY, 0.25f + 0.75f * 0.3f);
}

TEST_F(CurveStamps, ShiftStampsAtTheUnsnappedHeight)
{
    struct Case
    {
        bool snap, shift;
        float level;
    };
    const float y = inColumn(0, 0.25f).y; // 3 px below the row line at 38.5
    // Shift inverts the snap setting, so the level is snapped when exactly one of the two is on.
    // Unsnapped, y = 41.5 gives 35.5 / 130, about 0.273.
    for (const auto& c : {Case{true, false, 0.25f}, Case{true, true, (y - 6.0f) / 130.0f},
                          Case{false, false, (y - 6.0f) / 130.0f}, Case{false, true, 0.25f}})
    {
        editor->resetToDefaultCurve();
        editor->snapToGrid = c.snap;
        editor->shiftHeld = c.shift;
        EXPECT_FLOAT_EQ(editor->stamp(1, inColumn(5, 0.25f)), c.level) << c.snap << c.shift;
    }
}

TEST_F(CurveStamps, AStampedGateReachesTheEngineOnceAColumn)
{
    // Steps 1, 0, 1, 0 ... across the sixteen columns, each by a press and a short drag.
    editor->cursorMode = 1;
    for (int c = 0; c < 16; ++c)
    {
        const auto at = inColumn(c, c % 2 == 0 ? 0.0f : 1.0f);
        // The press is 11.6 px into a 29 px column, so the 1 px drag stays in the same column and
        // must not touch the next one.
        dragThrough(at, {at + juce::Point<float>(1.0f, 0.0f)});
    }
    const auto table = curve().getBuiltTable();
    for (int c = 0; c < 16; ++c)
    {
        // The sixteen columns take 128 table entries each. Entry 64 is the middle, far from the
        // steps at the edges, where interpolation could blur the value.
        const float middle = table[static_cast<size_t>(c * 128 + 64)];
        EXPECT_NEAR(middle, c % 2 == 0 ? 1.0f : 0.0f, 1e-4f) << "column " << c;
    }

    auto* rate = pi()->getParameterManager()->getParameter("QXVSynthClickableEnvelopeNode_Mod_Slot_1_Rate");
    ASSERT_NE(rate, nullptr);
    rate->setTessalyMappingSkipModel(0); // in Hz, not tempo-synced
    rate->setPlainValueNotifyingHost(1.0f);
    pi()->getAudioGraphManager()->getNodeStateTree(curveModule).setProperty("TriggerMode", 0, nullptr);
    host->run(4800); // past the rate's smoothing
    // The run lengths below only hold at 1 Hz, where one pass takes a second and each column 62.5
    // ms.
    ASSERT_NEAR(curve().settings.rate, 1.0, 1e-4);

    auto& history = *node->getLevelHistory(0);
    QXVLevelHistory::Reader reader;
    // Drops what was recorded while the rate was settling, so the entries read below come from the
    // next second alone.
    history.skip(reader, history.getUnreadCount(reader));
    host->run(48000);
    std::vector<float> entries; // one per 10 ms, at most one a block
    while (auto v = history.readNext(reader))
        entries.push_back(*v);
    ASSERT_GE(entries.size(), 90u); // at least one per block of 512

    // Runs of entries at 0 between entries at 1; an entry read on a column
    // edge may fall between (the table's interpolation across the step).
    std::vector<int> lows;
    int run = 0, between = 0;
    for (float v : entries)
    {
        between += v < 0.999f && v > 0.001f ? 1 : 0;
        // A value between the levels ends a low run without being counted in it. A run still open
        // when the entries end is never stored.
        if (v < 0.001f)
            ++run;
        else if (run > 0)
        {
            lows.push_back(run);
            run = 0;
        }
    }
    EXPECT_LE(between, 16);     // at most one per edge
    ASSERT_GE(lows.size(), 7u); // eight low columns a second, the ends may be cut
    // The first and last stored runs are left out, as reading may have begun in the middle of a
    // low column.
    for (size_t i = 1; i + 1 < lows.size(); ++i)
    {
        // At one entry per 512 samples, about 10.7 ms, a column holds 5 or 6 entries, and one may
        // be lost to an edge.
        EXPECT_GE(lows[i], 4) << i; // 62.5 ms less the edges' entries
        EXPECT_LE(lows[i], 6) << i;
    }
}
