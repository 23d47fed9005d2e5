/*
 * Checks a group of start, end and loop markers against the parameters it is bound to, once with
 * the sampler's indexes and once with the granular ones. The fixture prepares a processor
 * instance, sets the three parameters, and only then binds a 400 by 100 pixel group to them.
 * Changes are tested in both directions: simulated mouse events move markers and must arrive as
 * parameter values, and parameter changes must move markers. The mouse handlers are called
 * directly, so no window or real pointer is involved. One pixel is 1/400 = 0.0025 of the sample,
 * which links the pixel positions and values expected throughout.
 */
#include "ui/UiTestSupport.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVStartEndMarkerGroup.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// The two owners' bindings: the synth node's local indexes of start, end and
// loop start, and the property that ties the loop start to the start.
struct Owner
{
    // Becomes the last part of the test's name, so it must be unique among the owners and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Positions in the node's own parameter list, not the processor-wide indexes that the host
    // sees.
    int start, end, loopStart;
    // Must not be null, since its first character is read to tell whether there is a property at
    // all.
    const char* syncProperty;
};
const Owner sampler{"sampler", 95, 96, 97, "SamplerSyncStandardAndLoopPhases"};
const Owner granular{"granular", 5, 6, 7, ""};

// With a width of 400 the starting values fall on whole pixels: 0.25 is 100 and 0.75 is 300.
constexpr int groupWidth = 400;
constexpr int groupHeight = 100;
const auto leftButton = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);

// The owner's waveform view: a dark plate with the markers drawn over it.
struct WaveformView : juce::Component
{
    // Not owned. Painting only tests for null, so the pointer has to be cleared before any paint
    // that follows the group's destruction.
    QXVStartEndMarkerGroup* group = nullptr;
    // Handed to the group on each paint. It decides whether the start line also crosses the loop
    // strip at the top.
    bool startFullHeight = true;
    void paint(juce::Graphics& g) override
    {
        // An opaque black ground lets the pixel checks tell an untouched pixel, exactly
        // 0xff000000, from a drawn one.
        g.fillAll(juce::Colours::black);
        if (group != nullptr)
            group->drawMarkers(g, startFullHeight);
    }
};

// Gives every test a freshly built processor, view and bound group; the test parameter says which
// owner's indexes are used.
class SampleMarkersTest : public ::testing::TestWithParam<Owner>
{
protected:
    void SetUp() override
    {
        // JUCE keeps the rate and block size apart from prepareToPlay, so they are set first and
        // are already right when the processor prepares itself.
        instance.processor->setRateAndBufferSizeDetails(48000.0, 512);
        instance.processor->prepareToPlay(48000.0, 512);
        // Switched off before binding, so every test begins with the loop start independent of the
        // start.
        setSync(false);
        group = std::make_unique<QXVStartEndMarkerGroup>(instance.processor.get());
        // The size comes before the binding, because marker positions are value times width.
        group->setSize(groupWidth, groupHeight);
        group->waveformView = &view;
        view.group = group.get();
        view.setSize(groupWidth, groupHeight);
        view.addAndMakeVisible(*group);
        // Start and loop start begin at the same value, 0.25, so both markers stand at pixel 100
        // until a test separates them.
        setPlain(owner().start, 0.25f);
        setPlain(owner().end, 0.75f);
        setPlain(owner().loopStart, 0.25f);
        group->connectToParameters(owner().start, owner().end, owner().loopStart, syncId());
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on an unbound group.
        ASSERT_TRUE(group->isBound());
    }
    void TearDown() override
    {
        // The group goes first, while the processor whose parameters it is bound to still exists.
        // Where a test has already reset it, this second reset does nothing.
        group.reset();
        instance.processor->releaseResources();
        // The current modifiers are a static in JUCE and outlive the fixture; clearing them keeps
        // a button or key state from reaching the next test.
        juce::ModifierKeys::currentModifiers = {};
    }

    const Owner& owner() const { return GetParam(); }
    juce::Identifier syncId() const
    {
        // A juce::Identifier may not be built from an empty string, so that case takes the default
        // constructor and yields a null identifier.
        return *owner().syncProperty != 0 ? juce::Identifier(owner().syncProperty) : juce::Identifier();
    }
    // Both owners' parameters live in this one node. The pointer is dereferenced unchecked, so the
    // processor instance must contain it.
    QXVProcessorNodeBase& node() { return *instance.processor->getAudioGraphManager()->getNode(52); }
    QXVParameter& parameter(int local)
    {
        // The index is not range-checked; pass only indexes that the node has.
        return *node().parameterHandler->parameters[static_cast<size_t>(local)];
    }
    void setPlain(int local, float plain)
    {
        // setValueNotifyingHost expects 0 to 1, so the plain value is converted through the
        // parameter's active range first. Listeners are told, which is how a bound group learns of
        // the change.
        auto& p = parameter(local);
        p.setValueNotifyingHost(QXVParameter::toNormalised(p.getActiveRange(), plain));
    }
    void setSync(bool on)
    {
        // Uses the sampler's property name for both owners on purpose of the comparison: with the
        // granular binding the property really changes on the node, and the group must not react
        // to it.
        node().nodeState.setProperty(juce::Identifier(sampler.syncProperty), on, nullptr);
    }

    // A mouse event on `on` at a position given in the group's coordinates,
    // the button having gone down at `down`.
    juce::MouseEvent event(juce::Component& on, juce::Point<int> at, juce::Point<int> down,
                           juce::ModifierKeys mods = leftButton)
    {
        // One time stamp serves as both event time and press time.
        const auto now = juce::Time::getCurrentTime();
        // The event is first built in the group's coordinates and then converted to the target's.
        // Group x 100 on a start marker whose left edge is at 93 becomes 7. The conversion uses
        // the marker's position at the moment of the call, so the event for each step must be
        // created after the previous handler has moved the marker. An event that has not left the
        // press point is marked as not dragged.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, group.get(), group.get(), now, down.toFloat(), now, 1,
                                at != down)
            .getEventRelativeTo(&on);
    }
    // Presses on a marker at its centre, drags it to x (group coordinates) and releases.
    void dragMarker(QXVSampleMarker& marker, int x, juce::ModifierKeys mods = leftButton)
    {
        // Taken once, in group coordinates, before the marker starts to move. Pressing at the
        // centre makes x the position asked for the centre, without a grab offset to allow for.
        const juce::Point<int> from{marker.getCentreX(), marker.getBounds().getCentreY()};
        const juce::Point<int> to{x, from.y};
        marker.mouseDown(event(marker, from, from, mods));
        marker.mouseDrag(event(marker, to, from, mods));
        // A release reports no button down but keeps held keys such as shift, so a modifier lasts
        // through the whole gesture.
        marker.mouseUp(event(marker, to, from, mods.withoutMouseButtons()));
    }
    // Presses on the group at `from`, drags to `to` in one step and releases.
    void dragGroup(juce::Point<int> from, juce::Point<int> to)
    {
        // The group itself stays put during the drag, so its events need no adjustment between the
        // steps.
        group->mouseDown(event(*group, from, from));
        group->mouseDrag(event(*group, to, from));
        group->mouseUp(event(*group, to, from, {}));
    }
    float plain(int local) { return parameter(local).getPlainValue(); }

    // Member order matters: the folders are constructed before the processor instance and
    // destroyed after it, and the group, declared last, is destroyed first.
    ScopedTestFolders folders;
    Instance instance;
    WaveformView view;
    std::unique_ptr<QXVStartEndMarkerGroup> group;
};

std::string ownerName(const ::testing::TestParamInfo<Owner>& info)
{
    // Gives names such as Owners/SampleMarkersTest.CursorsShowWhatADragWouldMove/sampler.
    return info.param.name;
}
} // namespace

// Runs each TEST_P of the fixture twice, once per owner; a further owner only has to be added to
// this list.
INSTANTIATE_TEST_SUITE_P(Owners, SampleMarkersTest, ::testing::Values(sampler, granular), ownerName);

TEST_P(SampleMarkersTest, BindingPlacesTheMarkersAtTheParameters)
{
    // Compares addresses: the group must hold the node's own parameter objects.
    EXPECT_EQ(group->getStartParameter(), &parameter(owner().start));
    EXPECT_EQ(group->getEndParameter(), &parameter(owner().end));
    EXPECT_EQ(group->getLoopStartParameter(), &parameter(owner().loopStart));
    EXPECT_EQ(group->getStartMarker().getCentreX(), 100);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 300);
    // A marker is 14 pixels wide and centred on its value, so its left edge is 100 - 7 = 93.
    EXPECT_EQ(group->getStartMarker().getBounds(), juce::Rectangle<int>(93, 0, 14, 100));
    EXPECT_FALSE(group->getLoopStartMarker().isVisible());

    group->setShowLoopMarkers(true);
    // In loop mode the top 7 pixels belong to the loop strip, so the start marker moves down by 7
    // and loses as much height.
    EXPECT_EQ(group->getStartMarker().getBounds(), juce::Rectangle<int>(93, 7, 14, 93)) << "below the strip";
    EXPECT_EQ(group->getLoopStartMarker().getBounds(), juce::Rectangle<int>(93, 0, 14, 7));
    // The loop end has no parameter of its own; its handle stands at the end's position.
    EXPECT_EQ(group->getLoopEndMarker().getCentreX(), 300);
    EXPECT_TRUE(group->getLoopEndMarker().isVisible());

    QXVStartEndMarkerGroup unbound(instance.processor.get());
    // Start and loop start are valid here, so a single bad index is enough to leave the group
    // unbound.
    unbound.connectToParameters(owner().start, 100000, owner().loopStart, syncId());
    EXPECT_FALSE(unbound.isBound()) << "an index the node does not have";
}

TEST_P(SampleMarkersTest, StartAndEndKeepFourteenPixelsApart)
{
    // The start stands at 100, so the end stops at 100 + 14 = 114 instead of reaching 20.
    dragMarker(group->getEndMarker(), 20);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 114);
    EXPECT_NEAR(plain(owner().end), 114.0f / groupWidth, 1e-5f);

    dragMarker(group->getStartMarker(), 390);
    EXPECT_EQ(group->getStartMarker().getCentreX(), 100) << "the end stands at 114";
    dragMarker(group->getEndMarker(), 350);
    dragMarker(group->getStartMarker(), 399);
    // The same limit from the other side: 350 - 14 = 336.
    EXPECT_EQ(group->getStartMarker().getCentreX(), 336);
    EXPECT_NEAR(plain(owner().start), 336.0f / groupWidth, 1e-5f);

    // In loop mode the end also keeps clear of the loop start.
    group->setShowLoopMarkers(true);
    dragMarker(group->getStartMarker(), 40);
    // Puts the loop start at pixel 200. The end may then go no lower than the larger of 40 + 14
    // and 200 + 14, which is 214.
    setPlain(owner().loopStart, 0.5f);
    dragMarker(group->getEndMarker(), 60);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 214);
    dragMarker(group->getLoopEndMarker(), 0);
    EXPECT_EQ(group->getLoopEndMarker().getCentreX(), 214) << "the loop end alike";
    dragMarker(group->getLoopStartMarker(), 399);
    // With the end at 214 the loop start is held at 214 - 14 = 200, where it already stood.
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), 200);

    // Outside loop mode an end dragged onto the hidden loop start pushes it back.
    group->setShowLoopMarkers(false);
    // The loop start still stands at 200. Being hidden it does not block the end, and is moved to
    // 150 - 14 = 136 to keep the spacing.
    dragMarker(group->getEndMarker(), 150);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 150);
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), 136);
    EXPECT_NEAR(plain(owner().loopStart), 136.0f / groupWidth, 1e-5f);
}

TEST_P(SampleMarkersTest, DragsSnapToHalfBeatsOnlyWhenAllowed)
{
    struct Case
    {
        const char* what;
        bool enabled;
        float bpm, seconds;
        bool shift;
        bool snaps;
    };
    // At 120 BPM a beat lasts 0.5 s and a half beat 0.25 s. A sample of 1 s therefore holds
    // exactly two beats and snaps, while 0.99 s holds 1.98 and does not.
    const Case cases[] = {
        {"120 BPM, 2 s: steps of 0.125", true, 120.0f, 2.0f, false, true},
        {"exactly two beats", true, 120.0f, 1.0f, false, true},
        {"shift held", true, 120.0f, 2.0f, true, false},
        {"under two whole beats", true, 120.0f, 0.99f, false, false},
        {"snapping not enabled", false, 120.0f, 2.0f, false, false},
        {"no tempo", true, 0.0f, 2.0f, false, false},
        {"no sample", true, 120.0f, 0.0f, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        group->snapEnabled = c.enabled;
        group->tempoBpm = c.bpm;
        group->sampleLengthSeconds = c.seconds;
        const auto mods = c.shift ? leftButton.withFlags(juce::ModifierKeys::shiftModifier) : leftButton;
        // The 0.25 s is correct only at 120 BPM, the tempo of every case that snaps; a snapping
        // case at another tempo needs its own step. The zero for a missing sample is never divided
        // by, because such a case expects the raw value.
        const float step = c.seconds > 0.0f ? 0.25f / c.seconds : 0.0f;
        // For 2 s, 170 / 400 = 0.425 is 3.4 steps of 0.125 and rounds to 3, giving 0.375; 23
        // rounds down to 0 and 61 to 0.125. The end at pixel 300 is far enough away not to limit
        // any of them.
        for (int x : {23, 61, 170})
        {
            SCOPED_TRACE(x);
            dragMarker(group->getStartMarker(), x, mods);
            // Read after the release, so the flag must keep the outcome of the drag that has just
            // finished.
            EXPECT_EQ(group->snapActive, c.snaps);
            const float raw = static_cast<float>(x) / groupWidth;
            const float expected = c.snaps ? std::round(raw / step) * step : raw;
            EXPECT_NEAR(group->startValue, expected, 1e-5f);
            EXPECT_NEAR(plain(owner().start), expected, 1e-5f);
        }
    }

    // An end near the sample's end takes 1 when 1 is nearer than the nearest
    // half beat (2.1 s: half beats every 0.119, the last at 0.952).
    group->snapEnabled = true;
    // The last case above left the sample length at zero, so the snapping inputs are set anew.
    group->tempoBpm = 120.0f;
    group->sampleLengthSeconds = 2.1f;
    // 396 / 400 = 0.99 lies 0.01 from 1 but about 0.038 from the half beat at 0.952, so 1 wins.
    dragMarker(group->getEndMarker(), 396);
    EXPECT_EQ(group->endValue, 1.0f);
    EXPECT_EQ(group->getEndMarker().getCentreX(), groupWidth);
    // 386 / 400 = 0.965 lies about 0.013 from 0.952 and 0.035 from 1, so the eighth half beat
    // wins.
    dragMarker(group->getEndMarker(), 386);
    EXPECT_NEAR(group->endValue, 8.0f * 0.25f / 2.1f, 1e-5f) << "the half beat is nearer";
}

TEST_P(SampleMarkersTest, TheLoopStartFollowsTheStartOnlyWithTheSyncProperty)
{
    group->setShowLoopMarkers(true);
    // Changed after the binding, so the group has to notice the property change by itself.
    setSync(true);
    const bool syncs = *owner().syncProperty != 0;
    EXPECT_EQ(group->syncLoopToStart, syncs);

    dragMarker(group->getStartMarker(), 60);
    EXPECT_NEAR(plain(owner().start), 0.15f, 1e-5f);
    // 60 / 400 = 0.15. Without the sync the loop start keeps the 0.25 from SetUp.
    EXPECT_NEAR(plain(owner().loopStart), syncs ? 0.15f : 0.25f, 1e-5f);
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), syncs ? 60 : 100);

    // The link works both ways: dragging the loop start takes the start along to 200 / 400 = 0.5.
    dragMarker(group->getLoopStartMarker(), 200);
    EXPECT_NEAR(plain(owner().loopStart), 0.5f, 1e-5f);
    EXPECT_NEAR(plain(owner().start), syncs ? 0.5f : 0.15f, 1e-5f);
    EXPECT_EQ(group->getStartMarker().getCentreX(), syncs ? 200 : 60);

    // The loop-end handle moves the end, and the end marker with it.
    dragMarker(group->getLoopEndMarker(), 340);
    EXPECT_NEAR(plain(owner().end), 0.85f, 1e-5f);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 340);
    EXPECT_EQ(group->getEndMarker().getY(), 7);

    // Switching the property off stops the following.
    setSync(false);
    EXPECT_FALSE(group->syncLoopToStart);
    dragMarker(group->getStartMarker(), 20);
    // The loop start was left at 0.5 for both owners, so one expectation fits both.
    EXPECT_NEAR(plain(owner().loopStart), 0.5f, 1e-5f);
}

TEST_P(SampleMarkersTest, ADragSetsAllThreeQuietlyAndTellsTheHostOfTheDraggedOne)
{
    // Created after SetUp, so it records nothing of the initial parameter changes.
    RecordingProcessorListener host(*instance.processor);
    dragMarker(group->getEndMarker(), 320);
    // The host knows the parameter by its processor-wide index, so the local one cannot be used
    // here.
    const int index = parameter(owner().end).getParameterIndex();
    const std::vector<juce::String> expected{"begin " + juce::String(index),
                                             "value " + juce::String(index) + " 0.800",
                                             "end " + juce::String(index)};
    // The whole list is compared: a second value event, or any event for the start or loop start,
    // fails the test.
    EXPECT_EQ(host.events, expected);
    EXPECT_NEAR(plain(owner().start), 0.25f, 1e-5f);
    EXPECT_NEAR(plain(owner().end), 0.8f, 1e-5f);
    EXPECT_NEAR(plain(owner().loopStart), 0.25f, 1e-5f);

    // Automation of one parameter moves only its own marker: the end, changed
    // behind the group's back, stays where it was drawn.
    host.events.clear();
    // The group is deliberately not told, so the value is 0.5 while its marker still stands at
    // 320.
    parameter(owner().end).setValueIgnoringListener(0.5f, group.get());
    setPlain(owner().start, 0.1f);
    EXPECT_EQ(group->getStartMarker().getCentreX(), 40);
    // Had the group re-read all its parameters when the start changed, the end would have jumped
    // to 200.
    EXPECT_EQ(group->getEndMarker().getCentreX(), 320);
    setPlain(owner().end, 0.6f);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 240);
    EXPECT_EQ(group->getLoopEndMarker().getCentreX(), 240);
    EXPECT_EQ(group->getStartMarker().getCentreX(), 40);
}

TEST_P(SampleMarkersTest, TheRegionAndTheLoopStripMoveWithoutSqueezing)
{
    // A drag to the right by more than the region is wide keeps its width.
    setPlain(owner().end, 0.5f);
    // The region spans 100 to 200 and moves by 150. Moving the start alone against the old end
    // would stop it at 200 - 14 = 186, so start and end have to be shifted together.
    dragGroup({150, 50}, {300, 50});
    EXPECT_EQ(group->getStartMarker().getCentreX(), 250);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 350);
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), 250) << "the hidden loop start moves along";
    EXPECT_FALSE(group->draggingRegion);

    // 0.5 ... 0.9 dragged right by 0.3 of the width stops at the edge whole.
    setPlain(owner().start, 0.5f);
    setPlain(owner().end, 0.9f);
    // The drag asks for 120 / 400 = 0.3, but only 1 - 0.9 = 0.1 is left, so both ends move by 0.1.
    dragGroup({300, 50}, {420, 50});
    EXPECT_NEAR(plain(owner().start), 0.6f, 1e-5f);
    EXPECT_NEAR(plain(owner().end), 1.0f, 1e-5f);
    dragGroup({300, 50}, {-100, 50});
    EXPECT_NEAR(plain(owner().start), 0.0f, 1e-5f);
    EXPECT_NEAR(plain(owner().end), 0.4f, 1e-5f) << "the left edge keeps the length too";
    // The loop start was at 250, went to 290 with the previous drag's 0.1, and now moves by the
    // allowed -0.6, or -240 pixels, to 50.
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), 50) << "the hidden loop start by the same offset";

    // The loop strip moves both loop markers, and stops where the loop end
    // would come within 14 pixels of the start.
    dragGroup({50, 50}, {150, 50});
    group->setShowLoopMarkers(true);
    setPlain(owner().loopStart, 0.3f);
    ASSERT_EQ(group->getStartMarker().getCentreX(), 100);
    ASSERT_EQ(group->getLoopEndMarker().getCentreX(), 260);
    // A press at y 3 falls in the 7 pixel strip and takes hold of the loop, here 120 to 260. Both
    // loop markers move by 60, and the end goes along because it shares the loop end's parameter.
    dragGroup({130, 3}, {190, 3});
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), 180);
    EXPECT_EQ(group->getLoopEndMarker().getCentreX(), 320);
    EXPECT_EQ(group->getEndMarker().getCentreX(), 320);
    EXPECT_NEAR(plain(owner().end), 0.8f, 1e-5f);
    EXPECT_NEAR(plain(owner().loopStart), 0.45f, 1e-5f);
    EXPECT_EQ(group->getStartMarker().getCentreX(), 100) << "the start stays";
    // The start now stands at 240, so the loop end may not pass 254. Of the 170 pixels asked for
    // only 320 - 254 = 66 are granted, and the loop start moves by the same 66, from 180 to 114.
    setPlain(owner().start, 0.6f);
    dragGroup({200, 3}, {30, 3});
    EXPECT_EQ(group->getLoopStartMarker().getCentreX(), 114);
    EXPECT_EQ(group->getLoopEndMarker().getCentreX(), 254);
}

TEST_P(SampleMarkersTest, CursorsShowWhatADragWouldMove)
{
    const juce::MouseCursor hand(juce::MouseCursor::DraggingHandCursor), none(juce::MouseCursor::NoCursor),
        normal(juce::MouseCursor::NormalCursor), rightEdge(juce::MouseCursor::RightEdgeResizeCursor),
        leftEdge(juce::MouseCursor::LeftEdgeResizeCursor);
    group->setShowLoopMarkers(true);
    // Separates the loop, 200 to 300, from the region, 100 to 300, so that the two can be hovered
    // apart.
    setPlain(owner().loopStart, 0.5f);

    // Holds references only, so the markers and cursors must outlive the loop, as the locals above
    // do.
    struct MarkerCase
    {
        QXVSampleMarker& marker;
        const juce::MouseCursor& cursor;
    };
    for (const auto& c :
         {MarkerCase{group->getStartMarker(), rightEdge}, MarkerCase{group->getEndMarker(), leftEdge},
          MarkerCase{group->getLoopStartMarker(), rightEdge},
          MarkerCase{group->getLoopEndMarker(), leftEdge}})
    {
        const juce::Point<int> at{c.marker.getCentreX(), c.marker.getBounds().getCentreY()};
        c.marker.mouseEnter(event(c.marker, at, at, {}));
        EXPECT_TRUE(c.marker.getMouseCursor() == c.cursor);
        c.marker.mouseDown(event(c.marker, at, at));
        EXPECT_TRUE(c.marker.getMouseCursor() == none) << "hidden while dragging";
        c.marker.mouseUp(event(c.marker, at, at, {}));
        // The release happens over the marker, so its resize cursor returns; only leaving it
        // brings back the normal one.
        EXPECT_TRUE(c.marker.getMouseCursor() == c.cursor);
        c.marker.mouseExit(event(c.marker, at, at, {}));
        EXPECT_TRUE(c.marker.getMouseCursor() == normal);
    }

    // Moves the pointer with no button held, which changes the hover state without starting a
    // drag.
    const auto moveTo = [this](juce::Point<int> at) { group->mouseMove(event(*group, at, at, {})); };
    moveTo({150, 50});
    EXPECT_TRUE(group->getMouseCursor() == hand) << "over the region";
    EXPECT_TRUE(group->isRegionHovered());
    moveTo({350, 50});
    EXPECT_TRUE(group->getMouseCursor() == normal) << "past the end";
    // x 150 lies within the region, but in the strip's height only the loop's own span counts.
    moveTo({150, 3});
    EXPECT_TRUE(group->getMouseCursor() == normal) << "the strip outside the loop";
    moveTo({250, 3});
    EXPECT_TRUE(group->getMouseCursor() == hand) << "over the loop strip";
    EXPECT_TRUE(group->isLoopStripHovered());
    EXPECT_FALSE(group->isRegionHovered());

    // Pressed without a move beforehand, while the strip is still the hovered part, so the press
    // itself must make the region count as hovered.
    group->mouseDown(event(*group, {150, 50}, {150, 50}));
    EXPECT_TRUE(group->getMouseCursor() == none);
    EXPECT_TRUE(group->isRegionHovered()) << "while the region is dragged";
    group->mouseUp(event(*group, {150, 50}, {150, 50}, {}));
    EXPECT_TRUE(group->getMouseCursor() == hand);
    group->mouseExit(event(*group, {150, 50}, {150, 50}, {}));
    EXPECT_TRUE(group->getMouseCursor() == normal);
    EXPECT_FALSE(group->isRegionHovered());
}

TEST_P(SampleMarkersTest, MarkersAreDrawnInTheMarkerColourWithAHoveredLoopStrip)
{
    const auto marker = QXVStartEndMarkerGroup::markerColour;
    // Drawing at double scale checks that lines and flags keep their places in logical
    // coordinates.
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // Turns a position in the view into the matching pixel of the scaled image: (104, 3) is
        // read at (208, 6) for scale 2.
        const auto at = [scale](int x, int y)
        { return juce::Point<int>(juce::roundToInt(x * scale), juce::roundToInt(y * scale)); };
        auto image = snapshotOf(view, scale);
        auto p = at(100, 50);
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), marker)) << "the start line";
        p = at(104, 3);
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), marker)) << "the start's top flag points right";
        // The mirror point on the other side of the line stays black, which proves the flag's
        // direction.
        p = at(96, 3);
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), 0xff000000));
        p = at(296, 96);
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), marker)) << "the end's bottom flag points left";
        p = at(200, 50);
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), 0xff000000));
    }

    group->setShowLoopMarkers(true);
    // The strip now runs from 160 to 300, so x 200 is inside it, and the start line at 100 is
    // clear of it.
    setPlain(owner().loopStart, 0.4f);
    auto image = snapshotOf(view);
    EXPECT_TRUE(colourIs(pixelAt(image, 200, 3), 0xff000000)) << "the strip is only outlined";
    EXPECT_TRUE(colourIs(pixelAt(image, 200, 0), marker)) << "its outline";
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 2), marker)) << "the start over the full height";

    group->mouseMove(event(*group, {200, 3}, {200, 3}, {}));
    ASSERT_TRUE(group->isLoopStripHovered());
    image = snapshotOf(view);
    // Over black, 0x40 / 0xff leaves about a quarter of each channel of the marker colour.
    EXPECT_TRUE(colourIs(pixelAt(image, 200, 3), 0xff39393b)) << "filled at alpha 0x40";

    view.startFullHeight = false;
    image = snapshotOf(view);
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 2), 0xff000000)) << "the start below the strip";
}

TEST_P(SampleMarkersTest, AGroupOutlivedByItsParametersOrTooNarrowIsHarmless)
{
    // Without a width a pixel position cannot be turned into a value, so the drag must leave the
    // parameter at 0.75.
    group->setSize(0, groupHeight);
    dragMarker(group->getEndMarker(), 20);
    EXPECT_NEAR(plain(owner().end), 0.75f, 1e-5f) << "nothing written without a width";

    group->setSize(20, groupHeight); // narrower than the markers' spacing
    // At 20 pixels the values 0.25 and 0.75 lie only 10 pixels apart, less than the 14 kept
    // elsewhere. Only the range is checked here: whatever the limits make of these drags, values
    // must stay within 0 to 1.
    dragMarker(group->getEndMarker(), 0);
    dragMarker(group->getStartMarker(), 20);
    for (float v : {group->startValue, group->endValue, plain(owner().start), plain(owner().end)})
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;

    // Fetched before the group goes; the parameter belongs to the processor's node and outlives
    // the group.
    auto* start = &parameter(owner().start);
    group.reset();
    view.group = nullptr;
    // Would call into the destroyed group if it were still registered as a listener.
    start->setValueNotifyingHost(0.3f); // nobody listens any more
    // There is no value to compare; reaching this point without a crash is the result.
    SUCCEED();
}
