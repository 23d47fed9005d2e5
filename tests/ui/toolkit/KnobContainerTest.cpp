/*
 * The knob container is checked without a window or mouse: the tests call its methods, feed it
 * messages and drops directly, and read pixels from pictures it is painted into. The fixture
 * supplies a processor instance and a container that is not yet attached, so a test attaches it
 * when it needs a parameter. Routings are then changed through the modulation manager, and the
 * container's controls, labels and rings are expected to follow. Menus are caught by a hook and
 * answered by id, and several tests destroy a linked object or an open menu's owner first to check
 * that nothing still reaches it.
 */
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVPropertyLabel.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int k = 3;     // the routing's modulator
constexpr int other = 4; // a second modulator
constexpr int depth = 5; // a depth modulator

// Attaching is left to each test, because the look and style tests examine the container before it
// has a parameter.
class KnobContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = parameters().getParameter(index);
        // Sets the value directly, giving each test the middle of the range to start from.
        p->setValue(0.5f);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
    }
    // The container goes while the processor it was built on still exists. Tests that have already
    // destroyed it leave an empty pointer here.
    void TearDown() override { container.reset(); }

    QXVModulationManager& modulation() { return *instance.processor->getModulationManager(); }
    QXVParameterManager& parameters() { return *instance.processor->getParameterManager(); }
    // The saved state of the graph node that the parameter belongs to. A copy taken before an
    // action can be compared with it afterwards to prove that nothing was written.
    juce::ValueTree node()
    {
        return instance.processor->getAudioGraphManager()->getNodeStateTree(p->getModuleNumber());
    }

    // Declared first, so the folders are in place before the instance starts and remain until it
    // has gone.
    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    std::unique_ptr<QXVKnobContainer> container;
};

// The angle (0 up, clockwise) of a proportion of the knob's rotary arc.
float angleOf(const QXVParameterKnob& knob, float proportion)
{
    // With the arc from 1.25 pi to 2.75 pi, 0 points to the lower left and 0.5 gives 2 pi, which
    // is straight up. Proportions above 1 are not clamped, so a test can probe beyond the end.
    const auto r = knob.getRotaryParameters();
    return r.startAngleRadians + (r.endAngleRadians - r.startAngleRadians) * proportion;
}

juce::Point<int> pointAt(juce::Point<float> centre, float radius, float angle)
{
    // Screen y grows downwards, hence the minus before the cosine. From the centre (55, 42) with
    // radius 23.5, the angle 2 pi leads to (55, 18.5) before rounding.
    return (centre + juce::Point<float>(radius * std::sin(angle), -radius * std::cos(angle))).roundToInt();
}
} // namespace

// Pins down the default geometry, which other tests rely on when they probe fixed pixels or click
// fixed points.
TEST_F(KnobContainerTest, ANewContainerHasTheGearLook)
{
    auto& c = *container;
    // 3 is the number of the gear look, which a new container has without any setStyle call.
    EXPECT_EQ(c.getStyle(), 3);
    EXPECT_EQ(c.getWidth(), 110);
    EXPECT_EQ(c.getHeight(), 89);
    EXPECT_EQ(c.getKnob().getBounds(), juce::Rectangle<int>(0, 0, 110, 72));
    EXPECT_EQ(c.getModulationSlider().getBounds(), juce::Rectangle<int>(7, 13, 15, 15));
    EXPECT_EQ(c.getAssignmentDropdown().getBounds(), juce::Rectangle<int>(7, 28, 15, 15));
    // The label starts at y 69 while the knob reaches down to 72, so the two overlap by 3 pixels.
    EXPECT_EQ(c.getValueLabel().getBounds(), juce::Rectangle<int>(11, 69, 88, 16));
    // Both labels share one place, so only one of them may be visible at a time.
    EXPECT_EQ(c.getPropertyLabel().getBounds(), c.getValueLabel().getBounds());
    EXPECT_TRUE(c.getValueLabel().isVisible());
    EXPECT_FALSE(c.getPropertyLabel().isVisible());

    auto& knob = c.getKnob();
    const auto rotary = knob.getRotaryParameters();
    // The sweep runs from 225 to 495 degrees, that is 270 degrees with the gap at the bottom.
    EXPECT_FLOAT_EQ(rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ(rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE(rotary.stopAtEnd);
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The number of pixels that a drag needs to cover the whole range.
    EXPECT_EQ(knob.getMouseDragSensitivity(), 185);
    EXPECT_EQ(knob.getSliderStyle(), juce::Slider::LinearVertical) << "rotary looks drag up and down";
    EXPECT_DOUBLE_EQ(knob.getVelocitySensitivity(), 1.0);
    EXPECT_EQ(knob.getVelocityThreshold(), 1);
    EXPECT_TRUE(knob.getVelocityModeIsSwappable()) << "shift switches to velocity mode";
    EXPECT_FALSE(knob.getSliderSnapsToMousePosition());

    auto* group = dynamic_cast<QXVRotaryGearKnobLayerGroup*>(knob.getLayerGroup());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getBounds(), knob.getLocalBounds());
    EXPECT_NE(dynamic_cast<QXVRotaryGearKnob*>(group->knob), nullptr);
    ASSERT_NE(group->rings, nullptr);
    EXPECT_EQ(group->rings->centre, juce::Point<float>(55.0f, 42.0f));
    (void)snapshotOf(c);
    // The radius is read after the snapshot above has painted the knob once.
    EXPECT_FLOAT_EQ(group->rings->ringRadius, 23.5f);
    EXPECT_TRUE(c.getCachedComponentImage() != nullptr) << "an idle gear knob draws through a buffer";
}

TEST_F(KnobContainerTest, SettingAStyleAgainBuildsOneFreshGroupThatTakesNoClicks)
{
    // Taken as a baseline rather than compared with fixed numbers. Equal counts afterwards mean
    // that the old group and its layers were deleted when the new ones were built.
    const int groups = QXVKnobLayerGroupBase::getNumInstances(), layers = QXVKnobLayerBase::getNumInstances();
    auto* before = container->getKnob().getLayerGroup();
    container->setStyle(QXVKnobLook::Gear);
    auto& knob = container->getKnob();
    auto* group = knob.getLayerGroup();
    // The old pointer is only compared, never followed, because its group is gone by now.
    EXPECT_NE(group, before);
    EXPECT_EQ(QXVKnobLayerGroupBase::getNumInstances(), groups);
    EXPECT_EQ(QXVKnobLayerBase::getNumInstances(), layers);
    int groupsAmongChildren = 0;
    for (auto* child : knob.getChildren())
        groupsAmongChildren += dynamic_cast<QXVKnobLayerGroupBase*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(groupsAmongChildren, 1);
    EXPECT_EQ(group->getNumLayers(), 2);

    // Both flags start as true, so a false result must have been written by the call.
    bool self = true, children = true;
    group->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    // The layers cover the whole knob, so any one of them that accepted clicks would swallow the
    // presses meant for the slider.
    for (int i = 0; i < group->getNumLayers(); ++i)
    {
        group->getLayer(i).getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self || children);
        EXPECT_EQ(group->getLayer(i).getBounds(), knob.getLocalBounds());
    }
    // A press anywhere on the face or the rings lands on the knob.
    container->setVisible(true);
    // The points are the centre, 27 pixels left of it and 26 above it. The knob sits at the
    // container's origin, so the coordinates are the same in both.
    for (const auto point : {juce::Point<int>(55, 42), juce::Point<int>(28, 42), juce::Point<int>(55, 16)})
        EXPECT_EQ(container->getComponentAt(point), &knob) << point.toString();

    // A number without a look keeps the present one.
    container->setStyle(static_cast<QXVKnobLook::Look>(99));
    // An unknown number must not even rebuild the present look, so the group pointer stays the
    // same too.
    EXPECT_EQ(container->getStyle(), 3);
    EXPECT_EQ(knob.getLayerGroup(), group);
}

TEST_F(KnobContainerTest, KeepSizeAndTheTransparentHalo)
{
    // With the flag set, choosing a style leaves the size alone. Clearing it lets the next
    // setStyle call restore 110 by 89.
    container->keepSize = true;
    container->setSize(200, 120);
    container->setStyle(QXVKnobLook::Gear);
    EXPECT_EQ(container->getWidth(), 200);
    EXPECT_EQ(container->getHeight(), 120);

    container->keepSize = false;
    container->setStyle(QXVKnobLook::Gear);
    EXPECT_EQ(container->getWidth(), 110);
    EXPECT_EQ(container->getHeight(), 89);

    // Without a halo colour the container's own paint leaves every pixel alone.
    juce::Image image(juce::Image::ARGB, 110, 89, true);
    {
        juce::Graphics g(image);
        // The slider is shown so that an empty picture is due to the missing halo colour and not
        // to a hidden slider.
        container->getModulationSlider().setVisible(true);
        // Calling paint directly draws the container alone, without its children, so any pixel
        // found comes from the container itself.
        container->paint(g);
    }
    EXPECT_TRUE(paintedBounds(image).isEmpty());
    container->haloColour = juce::Colour(0xff8d7aff);
    {
        juce::Graphics g(image);
        container->paint(g);
    }
    // The slider's area (7, 13, 15, 15) grown by 4 on each side gives (3, 9, 23, 23).
    EXPECT_EQ(paintedBounds(image), juce::Rectangle<int>(3, 9, 23, 23))
        << "the halo round the modulation slider";
}

namespace
{
// The brightest pixel of a picture, by its darkest channel.
juce::Colour brightestOf(const juce::Image& image)
{
    // Returned unchanged, as transparent black, if the picture has no opaque pixel.
    juce::Colour best;
    // Starting below 0 lets an opaque black pixel count as a result.
    int bestLevel = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Judging by the darkest channel favours light neutral colours: pure red scores 0, a
            // light grey scores its own level.
            const int level = juce::jmin(c.getRed(), c.getGreen(), c.getBlue());
            // Pixels that are partly transparent are left out, and on a tie the first one found is
            // kept.
            if (c.getAlpha() == 0xff && level > bestLevel)
            {
                bestLevel = level;
                best = c;
            }
        }
    return best;
}
} // namespace

TEST_F(KnobContainerTest, TheCaptionsAreDrawnInTheLooksLabelColour)
{
    container->attachToParameter(index);
    // A sample of rotary and horizontal looks, each of which must report the same light label
    // colour.
    const QXVKnobLook::Look looks[] = {QXVKnobLook::Gear, QXVKnobLook::MacroSmall, QXVKnobLook::DarkSteelMini,
                                       QXVKnobLook::HorizontalLarge, QXVKnobLook::HorizontalDryWet};
    for (const auto look : looks)
    {
        container->setStyle(look);
        const auto expected = container->getKnob().getLayerGroup()->getLabelColour();
        ASSERT_EQ(expected.getARGB(), 0xffe4e4ebu);
        // The two labels have different types, so both are cast to their common base to share one
        // loop.
        for (QXVLabel* label : {static_cast<QXVLabel*>(&container->getValueLabel()),
                                static_cast<QXVLabel*>(&container->getPropertyLabel())})
        {
            // The colour field alone does not prove what is drawn, so the label is painted and
            // measured as well.
            EXPECT_EQ(label->textColour.getARGB(), expected.getARGB()) << "look " << look;
            // Measured: the caption's text on a black ground reaches the light colour.
            label->setText("Cutoff", juce::dontSendNotification);
            // An RGB picture starts black and every pixel in it is opaque, so all of them are
            // compared. The minimum of 1 avoids an empty image for a look whose label has no size.
            juce::Image image(juce::Image::RGB, juce::jmax(1, label->getWidth()),
                              juce::jmax(1, label->getHeight()), true);
            {
                juce::Graphics g(image);
                label->paint(g);
            }
            const auto bright = brightestOf(image);
            // The caption colour's darkest channel is 0xe4, or 228. The limit of 0xc8, or 200,
            // leaves room for smoothed glyph edges that do not reach the full colour.
            EXPECT_GE(juce::jmin(bright.getRed(), bright.getGreen(), bright.getBlue()), 0xc8)
                << "look " << look << ": the caption is drawn dim, brightest pixel "
                << bright.toDisplayString(true);
        }
    }
}

// The controls are never updated by the test: each add or remove call with the last argument true
// must reach the attached container by itself.
TEST_F(KnobContainerTest, TheModulationControlsFollowTheRoutings)
{
    container->attachToParameter(index);
    auto& slider = container->getModulationSlider();
    auto& dropdown = container->getAssignmentDropdown();
    EXPECT_FALSE(slider.isVisible());
    EXPECT_FALSE(dropdown.isVisible());
    EXPECT_EQ(dropdown.parameterIndex, index);

    // The first routing shows the slider and binds it to that modulator's own property, so edits
    // go to this routing.
    modulation().addModulation(index, k, true);
    EXPECT_TRUE(slider.isVisible());
    EXPECT_FALSE(dropdown.isVisible()) << "one routing: no dropdown";
    EXPECT_EQ(slider.modulator, k);
    EXPECT_EQ(slider.parameterIndex, index);
    EXPECT_EQ(slider.getBoundProperty(), p->getModulationPropertyId(0, k));
    EXPECT_EQ(container->connectedCount, 1);

    // The dropdown serves to choose between routings, so it appears only when there are at least
    // two.
    modulation().addModulation(index, other, true);
    EXPECT_TRUE(dropdown.isVisible()) << "a second routing shows the dropdown";
    EXPECT_EQ(container->connectedCount, 2);

    modulation().removeModulation(index, k);
    modulation().removeModulation(index, other);
    EXPECT_FALSE(slider.isVisible());
    EXPECT_FALSE(dropdown.isVisible());
    // -1 stands for no modulator once the last routing is gone.
    EXPECT_EQ(slider.modulator, -1);
}

// The frames' list of routed modulators is taken once and kept while nothing
// changes; an added or removed routing (and a preset load) lists it again.
TEST_F(KnobContainerTest, TheListOfRoutedModulatorsIsKeptUntilARoutingChanges)
{
    container->attachToParameter(index);
    auto& c = *container;
    EXPECT_TRUE(c.getConnectedModulators().empty());
    // Read after the first listing, so the loop below must add nothing to it.
    const int listed = c.getNumConnectionListings();
    for (int frame = 0; frame < 60; ++frame)
        EXPECT_TRUE(c.getConnectedModulators().empty());
    EXPECT_EQ(c.getNumConnectionListings(), listed) << "idle frames list nothing";

    modulation().addModulation(index, k, true);
    EXPECT_EQ(c.getConnectedModulators(), std::vector<int>{k});
    modulation().addModulation(index, other, true);
    // Both modulators are expected, with the lower number first.
    EXPECT_EQ(c.getConnectedModulators(), (std::vector<int>{k, other}));
    // Taken after the reads above, so the list is already current when the second loop starts.
    const int afterAdding = c.getNumConnectionListings();
    for (int frame = 0; frame < 60; ++frame)
        c.getConnectedModulators();
    EXPECT_EQ(c.getNumConnectionListings(), afterAdding);

    modulation().removeModulation(index, k);
    // Removing the first routing must drop only that entry and keep the other.
    EXPECT_EQ(c.getConnectedModulators(), std::vector<int>{other});
    modulation().removeModulation(index, other);
    EXPECT_TRUE(c.getConnectedModulators().empty());

    // A routing made behind the notices' back (straight in the graph) is seen
    // too: it counts as a parameter change.
    modulation().addModulation(index, k, false);
    EXPECT_EQ(c.getConnectedModulators(), std::vector<int>{k});
    modulation().removeModulation(index, k);
    EXPECT_TRUE(c.getConnectedModulators().empty());
}

// A drop is tested in two steps, as JUCE would do it: first whether the container accepts the
// description, then the drop itself.
TEST_F(KnobContainerTest, TheDropTargetTakesModulationSourcesOnly)
{
    container->attachToParameter(index);
    auto& quickView = modulation().getQuickViewState();
    // The quick view lists two modulators and shows the second, so dropping the first should ask
    // it to switch.
    quickView.quickViewModulators = {k, other};
    quickView.shownModulator = other;
    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW});

    // Wraps a description with the container as the source component and an empty position, as
    // only the description matters here.
    const auto details = [this](juce::var description)
    { return juce::DragAndDropTarget::SourceDetails(description, container.get(), {}); };
    const auto source = [](juce::var first, juce::var second) {
        return juce::var(juce::Array<juce::var>{first, second});
    };
    // The tag alone is refused because the modulator number is missing. The next two fail on a
    // wrong tag and on a number that is too high.
    EXPECT_FALSE(container->isInterestedInDragSource(details("modulation source")));
    EXPECT_FALSE(container->isInterestedInDragSource(details(source("preset", k))));
    EXPECT_FALSE(container->isInterestedInDragSource(details(source("modulation source", 60))));
    EXPECT_TRUE(container->isInterestedInDragSource(details(source("modulation source", k))));

    // Plain and shift: unipolar; shift and alt: bipolar.
    const struct
    {
        // Each case uses its own modulator, since a routing that already exists would be refused
        // the second time.
        int modulator;
        juce::ModifierKeys keys;
        bool bipolar;
    } drops[] = {{k, {}, false},
                 {other, juce::ModifierKeys(juce::ModifierKeys::shiftModifier), false},
                 {depth,
                  juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier),
                  true}};
    for (const auto& drop : drops)
    {
        SCOPED_TRACE(drop.modulator);
        // itemDropped receives no key state, so the keys are placed in JUCE's global modifiers.
        // They are cleared right after the drop so that later cases and tests do not inherit them.
        juce::ModifierKeys::currentModifiers = drop.keys;
        container->itemDropped(details(source("modulation source", drop.modulator)));
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_TRUE(modulation().getModulation(index, drop.modulator).valid);
        EXPECT_GT(modulation().getModAmount(index, drop.modulator), 0.0f) << "the default amount";
        EXPECT_EQ(modulation().getModBiPolar(index, drop.modulator), drop.bipolar);
    }
    EXPECT_FALSE(container->isInterestedInDragSource(details(source("modulation source", k))))
        << "a routing that exists is refused";
    // Bus messages need the message loop. This runs it until two have arrived or 1000 ms have
    // passed.
    tessaly::test::dispatchUntil([&] { return bus.messages.size() >= 2; }, 1000);
    ASSERT_FALSE(bus.messages.empty()) << "the quick view is asked to show the dropped source";
    EXPECT_EQ(static_cast<int>(bus.messages.front().value1), k);
}

// One long sequence in which each step builds on the routings and the lock state left by the one
// before, so the order of the steps must be kept.
TEST_F(KnobContainerTest, TheContextMenuOffersTheParameterAndItsRoutings)
{
    MenuHook menus;
    container->attachToParameter(index);
    modulation().setModMatrixAvailable(true);
    modulation().addModulation(index, k, true);

    // The menu object is a temporary that is gone at the end of this line, while the menu itself
    // stays open until it is answered.
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    ASSERT_TRUE(menus.hasMenu());
    // In this text a "-" is a separator and ">" marks an item with a submenu.
    EXPECT_EQ(menus.topLevel(), "View in Mod Matrix, -, Add modulator >, Remove modulator >, -, Reset, Lock");
    // An item's id is the base plus the modulator's number, so the add and remove entries for
    // modulator 3 differ only in their base.
    const auto* connected = menus.find(QXVParameterContextMenu::firstAddId + k);
    ASSERT_NE(connected, nullptr);
    EXPECT_FALSE(connected->enabled) << "the connected source is greyed";
    const auto* addable = menus.find(QXVParameterContextMenu::firstAddId + other);
    ASSERT_NE(addable, nullptr);
    EXPECT_TRUE(addable->enabled);
    ASSERT_NE(menus.find(QXVParameterContextMenu::firstRemoveId + k), nullptr);
    // The removal submenu lists existing routings only, so a modulator without one has no entry at
    // all, unlike the greyed entry for adding.
    EXPECT_EQ(menus.find(QXVParameterContextMenu::firstRemoveId + other), nullptr);
    EXPECT_EQ(QXVMenus::getNumAnchors(), 1) << "the menu opens against an anchor at the pointer";

    // Adding: the routing, the quick view.
    modulation().getQuickViewState().quickViewModulators = {k, other};
    // A different modulator is shown at first, so adding the other one has to ask for a change.
    modulation().getQuickViewState().shownModulator = k;
    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::SHOW_MODULATOR_QUICK_VIEW});
    menus.answer(QXVParameterContextMenu::firstAddId + other);
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0) << "the anchor goes with the answer";
    EXPECT_TRUE(modulation().getModulation(index, other).valid);
    tessaly::test::dispatchUntil([&] { return !bus.messages.empty(); }, 1000);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), other);

    // Removing one.
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    menus.answer(QXVParameterContextMenu::firstRemoveId + other);
    EXPECT_FALSE(modulation().getModulation(index, other).valid);
    // The remaining routing is needed below, where the reset must clear it.
    EXPECT_TRUE(modulation().getModulation(index, k).valid);

    // Reset: every routing goes, then the default, with the host told.
    p->setValueNotifyingHost(0.9f);
    // Created after the value was set to 0.9, so the events it holds come from the reset.
    RecordingProcessorListener host(*instance.processor);
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    menus.answer(QXVParameterContextMenu::resetId);
    EXPECT_TRUE(modulation().getConnectedModulators(index).empty());
    EXPECT_FLOAT_EQ(p->getPlainValue(), p->getActiveRange().defaultValue);
    EXPECT_FALSE(host.events.empty());

    // Lock, then the menu offers Unlock.
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    menus.answer(QXVParameterContextMenu::lockId);
    EXPECT_TRUE(isParameterLocked(*instance.processor->getSessionInfo(), p->getParameterID()));
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    ASSERT_NE(menus.find(QXVParameterContextMenu::lockId), nullptr);
    // One id serves both directions, and only the item's text tells which one applies.
    EXPECT_EQ(menus.find(QXVParameterContextMenu::lockId)->text, "Unlock");
    // Dismissed, so the parameter stays locked and the menus below still say Unlock.
    menus.answer(0);

    // Without the mod matrix and routings: no item 1, no leading separator, no removal.
    modulation().setModMatrixAvailable(false);
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    // No routing is left after the reset, which is why the removal submenu is absent.
    EXPECT_EQ(menus.topLevel(), "Add modulator >, -, Reset, Unlock");
    menus.answer(0);

    // Without modulation (a dropdown's menu): Reset and the lock item only.
    QXVParameterContextMenu(*container, false).showAndApply(*container, juce::Point<int>(55, 42));
    // The second constructor argument decides whether the modulation entries are offered.
    EXPECT_EQ(menus.topLevel(), "Reset, Unlock");
    menus.answer(0);
}

// Checks what the matrix is told when it is opened from the menu: which parameter, and where its
// knob lies.
TEST_F(KnobContainerTest, ViewInModMatrixSelectsTheParameterWithTheKnobsAreas)
{
    MenuHook menus;
    container->attachToParameter(index);
    modulation().setModMatrixAvailable(true);
    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::OPEN_MOD_MATRIX});
    QXVParameterContextMenu(*container, true).showAndApply(*container, juce::Point<int>(55, 42));
    menus.answer(QXVParameterContextMenu::viewInModMatrixId);
    auto& matrix = modulation().getMatrixState();
    EXPECT_EQ(matrix.getSelectedParameter(), index);
    // Outside an editor the positions are the container's own (the matrix
    // state takes the second area's height from the first, empty here).
    EXPECT_FLOAT_EQ(matrix.getSelectedSecondaryArea().getX(), 24.0f) << "the gear's second area: x + 24";
    EXPECT_FLOAT_EQ(matrix.getSelectedSecondaryArea().getWidth(), 62.0f) << "width - 48";
    tessaly::test::dispatchUntil([&] { return !bus.messages.empty(); }, 1000);
    EXPECT_EQ(bus.messages.size(), 1u);
}

// Tries every menu id against a control that no longer exists, since each id leads to a different
// action and any of them could reach the dead container.
TEST_F(KnobContainerTest, AMenuAnsweredAfterItsControlWentChangesNothing)
{
    MenuHook menus;
    container->attachToParameter(index);
    modulation().setModMatrixAvailable(true);
    modulation().addModulation(index, k, true);
    // A deep copy, so later writes to the live tree do not change it.
    const auto state = node().createCopy();
    const float value = p->getValue();
    // Counted before the loop; equality at the end shows that no short-lived container was kept
    // alive by its menu.
    const int containers = QXVKnobContainer::getNumInstances();

    // Every id of the parameter menu, and of the modulation slider's menu.
    std::vector<int> ids{1, 2, 3};
    // The comma joins both calls into one loop statement. With the three fixed ids this gives 3 +
    // 2 * 47 = 97 answers.
    for (int i = 0; i < 47; ++i)
        ids.push_back(QXVParameterContextMenu::firstAddId + i),
            ids.push_back(QXVParameterContextMenu::firstRemoveId + i);
    for (int id : ids)
    {
        // A new container for each id, so that every answer meets a control destroyed while its
        // own menu was open.
        auto doomed = std::make_unique<QXVKnobContainer>(instance.processor.get());
        doomed->attachToParameter(index);
        QXVParameterContextMenu(*doomed, true).showAndApply(*doomed, juce::Point<int>(55, 42));
        doomed.reset();
        EXPECT_EQ(QXVMenus::getNumAnchors(), 0) << "the anchor went with its control";
        // Made after attaching and destroying the container, so that only the answer can put an
        // event in it.
        RecordingProcessorListener host(*instance.processor);
        menus.answer(id);
        EXPECT_TRUE(host.events.empty()) << id;
    }
    // The comparison covers the whole node after all the answers, so one stray write by any id is
    // enough to fail it.
    EXPECT_TRUE(node().isEquivalentTo(state)) << "no routing or setting was written";
    EXPECT_FLOAT_EQ(p->getValue(), value);
    EXPECT_FALSE(isParameterLocked(*instance.processor->getSessionInfo(), p->getParameterID()));
    EXPECT_EQ(QXVKnobContainer::getNumInstances(), containers);
}

TEST_F(KnobContainerTest, TheRingsShowTheValueAndTheDisplayedRouting)
{
    container->attachToParameter(index);
    auto& knob = container->getKnob();
    auto* group = dynamic_cast<QXVRotaryKnobLayerGroup*>(knob.getLayerGroup());
    ASSERT_NE(group, nullptr);
    // Only the rings, for clean probes.
    group->knob->setVisible(false);
    // At 0.5 the left half of the arc is filled and the right half is not, which gives each track
    // colour its own side to probe.
    p->setValue(0.5f);

    auto image = snapshotOf(knob);
    // Pixel 28 lies 27 to the left of the centre and 82 lies 27 to the right, both on the outer
    // track and not on the modulation ring.
    EXPECT_TRUE(colourIs(pixelAt(image, 28, 42), 0xffc9c9d2)) << "the filled track";
    // The arc's curvature leaves the pixel a little short of full coverage.
    EXPECT_TRUE(colourIs(pixelAt(image, 82, 42), 0xff6f788a, 6)) << "the remaining track";
    EXPECT_TRUE(colourIs(pixelAt(image, 55, 18), 0xffc9c9d2)) << "the pointer";

    const juce::Point<float> centre(55.0f, 42.0f);
    // Samples the modulation ring at its own radius of 23.5, at the place where a given proportion
    // of the range lies.
    const auto ringColourAt = [&](const juce::Image& im, float proportion)
    {
        const auto at = pointAt(centre, 23.5f, angleOf(knob, proportion));
        return pixelAt(im, at.x, at.y);
    };

    // Bipolar 0.2 at 0.5: the ring spans 0.3 .. 0.7, in the displayed colour.
    modulation().addModulation(index, k, true);
    modulation().setModAmount(index, k, 0.2f);
    modulation().setModBiPolar(index, k, true);
    modulation().getHighlightState().setSelectedModulator(k);
    image = snapshotOf(knob);
    for (float inside : {0.32f, 0.45f, 0.55f, 0.68f}) // the pointer covers 0.5
        EXPECT_TRUE(colourIs(ringColourAt(image, inside), 0xfffbcb15)) << inside;
    // The top byte of the colour is its opacity. 0 means nothing was painted there, which can be
    // told because the knob face is hidden.
    for (float outside : {0.27f, 0.73f})
        EXPECT_EQ(ringColourAt(image, outside) >> 24, 0u) << outside;

    // Arcs stop at the rotary ends whatever the amount.
    modulation().setModBiPolar(index, k, false);
    // The sum 0.9 + 1.0 passes the end of the range, so the arc must be cut at 1. It is probed at
    // 0.98 on the inside and at 1.04 and 1.1 in the gap.
    modulation().setModAmount(index, k, 1.0f);
    p->setValue(0.9f);
    image = snapshotOf(knob);
    EXPECT_TRUE(colourIs(ringColourAt(image, 0.98f), 0xfffbcb15));
    for (float beyond : {1.04f, 1.1f})
        EXPECT_EQ(ringColourAt(image, beyond) >> 24, 0u) << "nothing past the end at " << beyond;

    // A bypassed routing's ring is grey.
    modulation().setModBypass(index, k, true);
    // The bypass notice is sent explicitly, so the container hears of the change before the next
    // picture is taken.
    modulation().sendConnectionBypassChangedMessage(index, k);
    image = snapshotOf(knob);
    EXPECT_TRUE(colourIs(ringColourAt(image, 0.95f), 0xffa6aec0));
}

// Two containers with different routings react to the same highlight state, so a repaint that
// spreads to the wrong one can be counted.
TEST_F(KnobContainerTest, AHighlightChangeRepaintsOnlyRingsWhoseHighlightChanged)
{
    container->attachToParameter(index);
    modulation().addModulation(index, k, true);
    auto second = std::make_unique<QXVKnobContainer>(instance.processor.get());
    const int secondIndex = parameterShapes().another;
    second->attachToParameter(secondIndex);
    modulation().addModulation(secondIndex, other, true);

    // The casts are used without a check because both containers have the default gear look, whose
    // group is of this type.
    auto* firstRings = dynamic_cast<QXVRotaryKnobLayerGroup*>(container->getKnob().getLayerGroup())->rings;
    auto* secondRings = dynamic_cast<QXVRotaryKnobLayerGroup*>(second->getKnob().getLayerGroup())->rings;
    auto* firstCounter = new RepaintCounter();
    auto* secondCounter = new RepaintCounter();
    // Each rings component now owns its counter, which stays valid until the image is replaced.
    firstRings->setCachedComponentImage(firstCounter);
    secondRings->setCachedComponentImage(secondCounter);

    modulation().getHighlightState().setSelectedModulator(k);
    EXPECT_TRUE(firstRings->highlighted);
    EXPECT_GT(firstCounter->repaints, 0);
    EXPECT_FALSE(secondRings->highlighted);
    // A baseline instead of 0, since installing the counter has already caused a repaint.
    const int secondBefore = secondCounter->repaints;
    firstCounter->repaints = 0;
    // Highlighting k again changes no flag: no ring repaints for it.
    modulation().getHighlightState().setHighlightedModulator(k);
    // Modulator 3 is already the selected one, so the first ring's flag is true before and after
    // this call, and the second ring's stays false.
    EXPECT_EQ(firstCounter->repaints, 0);
    EXPECT_EQ(secondCounter->repaints, secondBefore);
    // Taking the counters out deletes them, so nothing may read them after this point.
    firstRings->setCachedComponentImage(nullptr);
    secondRings->setCachedComponentImage(nullptr);
    second.reset();
}

TEST_F(KnobContainerTest, AMacroKnobRelabelsTheKnobsOfItsRoutingsLive)
{
    // This container shows the routing of modulator 2 (a macro).
    container->attachToParameter(index);
    modulation().addModulation(index, 2, true);
    // With the parameter at 0.5, this amount and a macro value of 0.5 give 0.5 + 0.4 * 0.5 = 0.7,
    // the value expected on the label.
    modulation().setModAmount(index, 2, 0.4f);
    ASSERT_TRUE(container->getModulationSlider().isVisible());
    auto& label = container->getValueLabel();
    // The parameter formats the expected text itself, so the check does not depend on its unit.
    const auto text = [this](float v) { return p->getText(v, 1).trim(); };

    // Hands the message straight to the container, with no bus or waiting. The fields are the
    // modulator, the macro's value 0.5, the mode 3 and an optional parameter number that limits
    // who reacts.
    const auto send = [this](const char* name, int m, juce::var fourth)
    {
        QXVMessage message{name, m, 0.5, 3, fourth};
        container->handleMessage(&message);
    };
    send(QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES, 2, {});
    EXPECT_EQ(label.getText(), text(0.7f)) << "mode 3: the routing scaled by the macro's value";
    EXPECT_TRUE(container->customModulationText);
    // The closing message carries 0 instead of the modulator and must still end the live text.
    send(QXVMessageNames::END_CUSTOM_MOD_CHANGES, 0, {});
    EXPECT_FALSE(container->customModulationText);
    EXPECT_EQ(label.getText(), p->getShortName());

    // Another modulator, another parameter, or a hidden slider: the label stays.
    send(QXVMessageNames::CUSTOM_MOD_CHANGED, 1, {});
    // The modulator matches here, but the message names a different parameter.
    send(QXVMessageNames::CUSTOM_MOD_CHANGED, 2, index + 1);
    EXPECT_EQ(label.getText(), p->getShortName());
    container->getModulationSlider().setVisible(false);
    // Now the modulator fits and no parameter is named, so the hidden slider is the only reason to
    // ignore it.
    send(QXVMessageNames::CUSTOM_MOD_CHANGED, 2, {});
    EXPECT_EQ(label.getText(), p->getShortName());
    container->getModulationSlider().setVisible(true);
    // Naming the container's own parameter lets the message through, just as leaving it empty
    // does.
    send(QXVMessageNames::CUSTOM_MOD_CHANGED, 2, index);
    EXPECT_EQ(label.getText(), text(0.7f));
}

// The container and the bar point at each other without owning, so both orders of destruction are
// tried and each side must fall back to having no partner.
TEST_F(KnobContainerTest, ARandomisationBarDestroyedFirstCountsAsNone)
{
    container->attachToParameter(index);
    const int barIndex = parameterShapes().another;
    {
        QXVRandomizationSlider bar(instance.processor.get());
        bar.attachToParameter(barIndex);
        parameters().getParameter(barIndex)->setValue(0.4f);
        container->setRandomisationSlider(&bar);
        EXPECT_EQ(container->getRandomisationSlider(), &bar);
        // Linking from the container's side sets the bar's pointer back to it as well.
        EXPECT_EQ(bar.knobContainer.getComponent(), container.get());
        (void)snapshotOf(*container);
    }
    // Nobody unlinked the bar; leaving the block destroyed it, and both the container and its knob
    // must have noticed.
    EXPECT_EQ(container->getRandomisationSlider(), nullptr);
    EXPECT_EQ(container->getKnob().randomisationControl.getComponent(), nullptr);
    (void)snapshotOf(*container);
    // A frame and a label update are the paths that would consult the bar, so both are run without
    // one.
    container->handleFrame(1000.0);
    container->getValueLabel().updateText(QXVLabelMode::RandomisationAmount);

    // The other order: the bar outlives its container.
    QXVRandomizationSlider bar(instance.processor.get());
    bar.attachToParameter(barIndex);
    container->setRandomisationSlider(&bar);
    container.reset();
    EXPECT_EQ(bar.knobContainer.getComponent(), nullptr);
    // The bar still follows its parameter and is painted afterwards, now with no container to
    // refer to.
    parameters().getParameter(barIndex)->setValueNotifyingHost(0.2f);
    (void)snapshotOf(bar);
}
