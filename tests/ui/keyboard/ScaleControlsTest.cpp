/*
 * Checks scale controls built on QXVScaleControlsComponentBase against a live plugin instance:
 * scale tables, the scale type menu, the root dropdown and the lock button. A small subclass binds
 * the controls to one node, so a choice made on screen can be read back from that node's state
 * tree and a lock from the session. The tests either write state and pump the message loop before
 * reading the controls, or click a control, answer the captured menu and then wait for the bus
 * message. Stored changes and user choices are kept apart because only the latter are expected to
 * be announced.
 */
#include "ui/UiTestSupport.h"

#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/MenuHook.h"
#include "ui/keyboard/QXVScaleControlsComponentBase.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Bindings, locks and state reads share this node id; if one used another id, the tests would read
// a tree the controls never write.
constexpr int manipulator = 51;

// The controls bound as an owner binds them: the type to "ScaleType" and the
// root dropdown to "ScaleRoot" of the MIDI manipulator; a chosen type is
// written back into the node state, the lock goes into the session.
struct BoundScaleControls : QXVScaleControlsComponentBase
{
    explicit BoundScaleControls(QXVProcessorInterface* p) : QXVScaleControlsComponentBase(p)
    {
        attachToProperty(manipulator, "ScaleType");
        getRootNoteDropdown().getDropdownBase().attachToProperty(manipulator, "ScaleRoot");
        // Runs after both bindings, so the first text and lock state come from the bound node; the
        // menu test reads the button text with no message loop in between.
        _updateScaleDisplay();
        _updateScaleLockButton();
    }
    // Counts calls before writing, so choosing the type already stored still raises the count
    // although the property keeps its value.
    void applyScaleType(int type) override
    {
        ++typesApplied;
        setPropertyValue(type);
    }
    // Locks or unlocks both properties together; the lock test sets one of them directly to reach
    // the mixed states.
    void setScaleLocked(bool locked) override
    {
        auto* session = getTreeProcessor()->getSessionInfo();
        setNodePropertyLocked(*session, manipulator, "ScaleType", locked);
        setNodePropertyLocked(*session, manipulator, "ScaleRoot", locked);
    }
    // Runs when a test calls setSize. The layout fits the 100 by 64 used there: the type button
    // ends at y 60 and the lock at x 96.
    void resized() override
    {
        getRootNoteDropdown().setBounds(0, 0, 80, 32);
        getScaleTypeButton().setBounds(0, 36, 80, 24);
        getScaleLockButton().setBounds(84, 0, 12, 12);
    }
    int typesApplied = 0;
};

class ScaleControlsTest : public ::testing::Test
{
protected:
    // A ValueTree is a handle to shared, reference-counted data, so setting a property on the
    // returned copy changes the node's real state.
    juce::ValueTree node()
    {
        return instance.processor->getAudioGraphManager()->getNodeStateTree(manipulator);
    }
    QXVSessionInfo& session() { return *instance.processor->getSessionInfo(); }

    // Declaration order matters: the folders are set up before the instance starts and outlive it,
    // and the menu hook is destroyed first.
    ScopedTestFolders folders;
    Instance instance;
    MenuHook menus;
};

TEST(ScaleControlsTables, MasksAndShortNamesFollowTheScaleTable)
{
    // Each named type's mask agrees with the engine's own table, and counts its notes.
    const int noteCounts[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 5, 5, 7, 7, 7, 6, 6, 5, 7, 7};
    // The bound matches the 19 entries of noteCounts, which is indexed by type; a new type needs
    // an entry there too.
    for (int type = 0; type <= 18; ++type)
    {
        SCOPED_TRACE(type);
        const auto mask = QXVScaleControlsComponentBase::getScaleMask(type);
        EXPECT_EQ(mask, QXVScale::defaultMask(type));
        EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), noteCounts[type]);
        EXPECT_EQ(mask[0], 1) << "the root is in every scale";
    }
    const auto chromatic = QXVScaleControlsComponentBase::getScaleMask(-1);
    EXPECT_EQ(std::count(chromatic.begin(), chromatic.end(), 1), 12);
    // The mask lookup does not clamp: 19 gives an empty mask, while a stored type above the range
    // is shown as 18.
    for (int outside : {-2, 19, 100})
    {
        const auto none = QXVScaleControlsComponentBase::getScaleMask(outside);
        EXPECT_EQ(std::count(none.begin(), none.end(), 1), 0) << outside;
    }
    EXPECT_EQ(QXVScaleControlsComponentBase::getScaleName(-1), "Chromatic");
    EXPECT_EQ(QXVScaleControlsComponentBase::getScaleName(11), "Phrygian Dominant");
    EXPECT_EQ(QXVScaleControlsComponentBase::getScaleName(18), "Super Locrian");
}

TEST_F(ScaleControlsTest, TheMenuListsTheSevenNoteScalesAndTicksThePresentGroup)
{
    BoundScaleControls controls(instance.processor.get());
    controls.setSize(100, 64);
    EXPECT_EQ(controls.getScaleTypeButton().getButtonText(), "Major") << "a missing type reads as Major";

    // Type 0 belongs to no submenu, so it covers the case where no group is ticked; the others
    // cover the three groups.
    for (int type : {0, 2, 3, 13, 17, 5, 18})
    {
        SCOPED_TRACE(type);
        node().setProperty("ScaleType", type, nullptr);
        runMessageLoopFor(5);
        controls.getScaleTypeButton().triggerClick();
        // ASSERT leaves the test when no menu came up, before the lookups below dereference what
        // find returns.
        ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
        EXPECT_EQ(menus.topLevel(), "Major, Minor, Modes >, Harmonic >, Dominant >");
        const bool harmonic = type == 2 || type == 3 || type == 13 || type == 17;
        EXPECT_EQ(menus.find("Harmonic")->ticked, harmonic);
        EXPECT_EQ(menus.find("Modes")->ticked, type >= 4 && type <= 8);
        EXPECT_EQ(menus.find("Dominant")->ticked, type == 11 || type == 12 || type == 18);
        EXPECT_TRUE(menus.find(QXVScaleControlsComponentBase::menuIdForType(type))->ticked);
        EXPECT_EQ(menus.find("Chromatic"), nullptr);
        EXPECT_EQ(menus.find("Pentatonic"), nullptr);
        // Zero is the result JUCE menus give when dismissed without a choice, so real items need
        // other ids.
        menus.answer(0);
        EXPECT_EQ(static_cast<int>(node().getProperty("ScaleType")), type) << "dismissed: unchanged";
    }
}

TEST_F(ScaleControlsTest, AChosenTypeIsStoredShownAndAnnouncedEvenWhenUnchanged)
{
    RecordingBusListener bus(instance.processor.get(), {"SCALE_CHANGED"});
    BoundScaleControls controls(instance.processor.get());
    controls.setSize(100, 64);
    // Menu ids lie two above the type, for example 20 for type 18 and 5 for type 3. The repeated
    // 13 chooses the type already stored, which must still be applied and announced.
    const struct
    {
        int menuId;
        int type;
        const char* shown;
    } cases[] = {{20, 18, "Super Locrian"},
                 {13, 11, "Phrygian Dom."},
                 {13, 11, "Phrygian Dom."},
                 {5, 3, "Harm. Minor"},
                 {8, 6, "Lydian"}};
    int applied = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menuId);
        // Without this, the message from the previous case would end the wait below at once.
        bus.messages.clear();
        controls.getScaleTypeButton().triggerClick();
        ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
        menus.answer(c.menuId);
        EXPECT_EQ(controls.typesApplied, ++applied);
        EXPECT_EQ(static_cast<int>(node().getProperty("ScaleType")), c.type);
        EXPECT_EQ(controls.getScaleType(), c.type);
        EXPECT_EQ(controls.getScale().mask, QXVScale::defaultMask(c.type));
        EXPECT_EQ(controls.getScaleTypeButton().getButtonText(), c.shown);
        EXPECT_EQ(controls.getScaleTypeButton().getState(), juce::Button::buttonNormal);
        ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 1000));
        // Leaves time for a second announcement to arrive, so that the count of one also rules out
        // duplicates.
        runMessageLoopFor(10);
        EXPECT_EQ(bus.messages.size(), 1u);
    }
}

TEST_F(ScaleControlsTest, StoredTypesAreClampedAndTheRootFollowsTheDropdown)
{
    RecordingBusListener bus(instance.processor.get(), {"SCALE_CHANGED"});
    BoundScaleControls controls(instance.processor.get());
    const struct
    {
        juce::var stored;
        const char* shown;
        int type;
    } cases[] = {{-1, "Chromatic", -1}, {-7, "Chromatic", -1}, {25, "Super Locrian", 18}, {4, "Dorian", 4}};
    // Out-of-range values go to the nearest end: -7 reads as -1 and 25 as 18, while 4 passes
    // unchanged.
    for (const auto& c : cases)
    {
        node().setProperty("ScaleType", c.stored, nullptr);
        runMessageLoopFor(5);
        EXPECT_EQ(controls.getScaleTypeButton().getButtonText(), c.shown) << c.stored.toString();
        EXPECT_EQ(controls.getScaleType(), c.type);
    }
    node().removeProperty("ScaleType", nullptr);
    runMessageLoopFor(5);
    EXPECT_EQ(controls.getScaleTypeButton().getButtonText(), "Major");
    // An absence can only be checked after giving late messages time to come. The empty list also
    // ensures that the wait further down is ended by the root choice.
    runMessageLoopFor(10);
    EXPECT_TRUE(bus.messages.empty()) << "stored changes are not announced";

    auto& combo = controls.getRootNoteDropdown().getDropdownBase();
    ASSERT_EQ(combo.getNumItems(), 12);
    EXPECT_EQ(combo.getItemText(6), juce::String(juce::CharPointer_UTF8("F\xe2\x99\xaf")));
    // Dropdown ids start at 1 and roots at 0, so id 7 stores root 6.
    combo.setSelectedId(7); // as the user's choice arrives: asynchronously
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 1000));
    EXPECT_EQ(static_cast<int>(node().getProperty("ScaleRoot")), 6);
    EXPECT_EQ(controls.getScale().root, 6);
    // The type was removed above, so the scale is major, with steps 0, 2, 4, 5, 7, 9 and 11. Moved
    // up by 6 and wrapped at 12, step 0 lands on 6 and step 11 on 5, while 7 would need step 1.
    EXPECT_EQ(controls.getScale().absoluteMask[6], 1) << "F sharp is the root";
    EXPECT_EQ(controls.getScale().absoluteMask[7], 0) << "G is not in F sharp major";
    EXPECT_EQ(controls.getScale().absoluteMask[5], 1) << "E sharp is";
}

TEST_F(ScaleControlsTest, TheLockFollowsEitherBindingAndAClickAnnouncesItsState)
{
    RecordingBusListener bus(instance.processor.get(), {"SCALE_LOCK_CHANGED"});
    BoundScaleControls controls(instance.processor.get());
    controls.setSize(100, 64);
    EXPECT_FALSE(controls.getScaleLockButton().getToggleState());

    setNodePropertyLocked(session(), manipulator, "ScaleType", true);
    runMessageLoopFor(5);
    // Refreshed by hand, so the check is about how the button combines the two locks, not about
    // when it updates.
    controls._updateScaleLockButton();
    EXPECT_TRUE(controls.getScaleLockButton().getToggleState()) << "only the type locked";

    // From the mixed state a click unlocks: the button was on, turns off, and both properties end
    // up unlocked, including the root that never was locked.
    controls.getScaleLockButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 1000));
    EXPECT_FALSE(controls.getScaleLockButton().getToggleState());
    EXPECT_FALSE(static_cast<bool>(bus.messages.back().value1));
    runMessageLoopFor(5);
    EXPECT_FALSE(isNodePropertyLocked(session(), manipulator, "ScaleType"));
    EXPECT_FALSE(isNodePropertyLocked(session(), manipulator, "ScaleRoot"));
    controls._updateScaleLockButton();
    EXPECT_FALSE(controls.getScaleLockButton().getToggleState());

    bus.messages.clear();
    controls.getScaleLockButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 1000));
    EXPECT_TRUE(static_cast<bool>(bus.messages.back().value1));
    runMessageLoopFor(5);
    EXPECT_TRUE(isNodePropertyLocked(session(), manipulator, "ScaleType"));
    EXPECT_TRUE(isNodePropertyLocked(session(), manipulator, "ScaleRoot"));

    // Leaves only the root locked, the mirror of the first mixed state.
    setNodePropertyLocked(session(), manipulator, "ScaleType", false);
    runMessageLoopFor(5);
    controls._updateScaleLockButton();
    EXPECT_TRUE(controls.getScaleLockButton().getToggleState()) << "the root alone still locks";
}

TEST_F(ScaleControlsTest, AControlDeletedWithItsMenuOpenIgnoresTheLateAnswer)
{
    const auto before = node().getProperty("ScaleType");
    auto controls = std::make_unique<BoundScaleControls>(instance.processor.get());
    controls->setSize(100, 64);
    controls->getScaleTypeButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return menus.hasMenu(); }, 1000));
    controls.reset();
    // 20 is a valid choice, the id of type 18, so a callback that still acted after the deletion
    // would show up as a changed property.
    menus.answer(20);
    runMessageLoopFor(10);
    EXPECT_EQ(node().getProperty("ScaleType"), before);
}
} // namespace
