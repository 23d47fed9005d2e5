/*
 * Puts an editor on the desktop as its own window, feeds its peer made-up mouse events, and checks
 * which drag messages the processor's bus carries and what a menu's late answer does once the
 * editor is closed. The fixture adds a draggable child to the main view and starts recording once
 * the window shows. The tests then press and drag, and either release the button or close the
 * editor. The recorder is attached to the processor, not the editor, so it can still hear what is
 * posted after the editor has gone. Without a display the tests are skipped.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "ui/toolkit/QXVDropdown.h"

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Starts a drag from its nearest drag-and-drop container when it is dragged.
struct DragSource : juce::Component
{
    // Called again for each move while the button is held, so the check for an active drag keeps
    // later moves from starting a second one.
    void mouseDrag(const juce::MouseEvent&) override
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this))
            if (!container->isDragAndDropActive())
                container->startDragging("test drag", this);
    }
};

// The editor as a window of its own, driven through its peer.
class EditorDragOnScreenTest : public ::testing::Test
{
protected:
    // The settings are written before the Instance is built, and the window is showing before
    // recording begins. The peer that mouse() sends through exists only once addToDesktop() has
    // run.
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
        source = std::make_unique<DragSource>();
        source->setBounds(100, 100, 60, 40);
        editor->getMainView()->addAndMakeVisible(*source);
        editor->setTopLeftPosition(60, 60);
        editor->addToDesktop(0);
        editor->setVisible(true);
        tessaly::test::dispatchUntil([&] { return editor->isShowing(); }, 3000);
        bus = std::make_unique<RecordingBusListener>(
            instance->processor.get(),
            std::initializer_list<const char*>{QXVMessageNames::GLOBAL_DRAG_STARTED,
                                               QXVMessageNames::GLOBAL_DRAG_FINISHED});
    }
    // GoogleTest runs this after a skipped SetUp too, when nothing was built, hence the null
    // checks. instance->editor is asked before the raw editor pointer is used, because that
    // pointer dangles once a test has closed the editor itself.
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        bus.reset();
        if (instance != nullptr && instance->editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        source.reset();
        instance.reset();
    }

    void mouse(juce::Point<float> inEditor, bool down)
    {
        const auto buttons =
            down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        // The button state is also kept globally, for code that asks currentModifiers instead of
        // the event. TearDown clears it so that no held button leaks into the next test.
        juce::ModifierKeys::currentModifiers = buttons;
        time += 20;
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inEditor, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }
    juce::StringArray names() const
    {
        juce::StringArray all;
        for (const auto& m : bus->messages)
            all.add(m.name);
        return all;
    }
    // The press lands at the centre of the source: 100 + 60 / 2 = 130 and 100 + 40 / 2 = 120. Five
    // moves of (10, 8) then end at (180, 160), outside its bounds and well past a click's jitter.
    void pressAndDrag()
    {
        mouse({130.0f, 120.0f}, false);
        mouse({130.0f, 120.0f}, true);
        for (int i = 1; i <= 5; ++i)
            mouse({130.0f + 10.0f * static_cast<float>(i), 120.0f + 8.0f * static_cast<float>(i)}, true);
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<DragSource> source;
    std::unique_ptr<RecordingBusListener> bus;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F(EditorDragOnScreenTest, ADragIsAnnouncedWhenItStartsAndEnds)
{
    pressAndDrag();
    ASSERT_TRUE(editor->isDragAndDropActive());
    EXPECT_EQ(names(), juce::StringArray({"GLOBAL_DRAG_STARTED"}));
    mouse({190.0f, 160.0f}, false);
    tessaly::test::dispatchUntil([&] { return !editor->isDragAndDropActive(); }, 2000);
    // The drag is already over here; the extra time lets a repeated or late message arrive and
    // fail the exact comparison below.
    runMessageLoopFor(50);
    EXPECT_EQ(names(), juce::StringArray({"GLOBAL_DRAG_STARTED", "GLOBAL_DRAG_FINISHED"}));
    for (const auto& m : bus->messages)
        for (const auto* value : {&m.value1, &m.value2, &m.value3, &m.value4})
            EXPECT_TRUE(value->isVoid()) << m.name;
}

TEST_F(EditorDragOnScreenTest, ClosingDuringADragPostsNothingMore)
{
    pressAndDrag();
    ASSERT_TRUE(editor->isDragAndDropActive());
    editor->removeFromDesktop();
    instance->closeEditor();
    source.reset();
    juce::ModifierKeys::currentModifiers = {};
    // Closing may leave work queued, so the loop runs before the names are compared. A finish
    // message sent during or after the close would show up as a second entry.
    runMessageLoopFor(100);
    EXPECT_EQ(names(), juce::StringArray({"GLOBAL_DRAG_STARTED"})) << "nothing from the closed editor";
}

TEST_F(EditorDragOnScreenTest, ClosingWithADropdownMenuOpenDoesNothingWhenTheMenuAnswers)
{
    auto dropdown = std::make_unique<QXVDropdown>(instance->processor.get());
    dropdown->setBounds(300, 300, 200, 24);
    auto& box = dropdown->getDropdownBase();
    box.addItem("One", 1);
    box.addItem("Two", 2);
    box.setSelectedId(1, juce::dontSendNotification);
    int changes = 0;
    box.onChange = [&] { ++changes; };
    editor->getMainView()->addAndMakeVisible(*dropdown);
    box.showPopup();
    // The menu opens asynchronously: wait for it, not for a fixed time.
    tessaly::test::dispatchUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 3000);
    ASSERT_GT(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the menu is open";

    // Closing dismisses the menu before the views and their looks go (a look
    // deleted under an open menu is a framework assertion, which fails the
    // test); its answer arrives once the dropdown is gone.
    editor->removeFromDesktop();
    instance->closeEditor();
    // The test owns the dropdown, so it outlives its parent view and is deleted here, before the
    // loop delivers the menu's answer.
    dropdown.reset();
    runMessageLoopFor(100);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ(changes, 0);
}
