/*
 * Drives a value readout through hand-made mouse events, label text and menu answers, then checks
 * what reached the node property, the parameter, the session's locks or the modulation manager.
 * The fixture builds one readout on a processor instance, and each test binds it to a property of
 * node 52, to a parameter or to both. Typed values and bus messages are checked after the message
 * loop has run. Tests share the process-wide modifier keys, so these are cleared after each test.
 */
#include "ui/MenuHook.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <functional>

using namespace tessaly::test::ui;
using tessaly::test::parameterShapes;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// One name for every test, so TearDown can remove whatever a test wrote under it.
const juce::Identifier testProperty{"UI_TEST_READOUT"};

class ValueReadoutTest : public ::testing::Test
{
protected:
    // The readout gets a real size because the events are placed inside it at (10, 10) and some
    // tests draw it or look up what lies at its centre.
    void SetUp() override
    {
        readout = std::make_unique<QXVValueReadoutSlider>(instance.processor.get());
        readout->setSize(80, 20);
    }
    // The readout goes first, so it is no longer there to react when its property is removed.
    // Tests that have already destroyed it are fine, since resetting an empty pointer does
    // nothing.
    void TearDown() override
    {
        readout.reset();
        node().removeProperty(testProperty, nullptr);
        // The current modifiers are a static of JUCE; left set, they would leak into the next
        // test.
        juce::ModifierKeys::currentModifiers = {};
    }

    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    QXVModulationManager& modulation() { return *instance.processor->getModulationManager(); }
    // A ValueTree is a handle to shared data, so writing through the returned copy changes the
    // node's own state.
    juce::ValueTree node() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }
    QXVSessionInfo& session() { return *instance.processor->getSessionInfo(); }
    // A property readout over 0 to 10 in steps of 0.5.
    void bindToProperty()
    {
        // The steps of 0.5 decide the results further down: a reset value of 7.3 lands on 7.5, and
        // a typed 42 ends at 10.
        readout->getSlider().setNormalisableRange({0.0, 10.0, 0.5});
        readout->attachToProperty(52, testProperty);
    }
    // Hands a press and a release straight to the readout, bypassing JUCE's dispatch; the
    // component only fills the event's own fields, and null stands for the slider. Both calls get
    // the same event with equal start and end positions, so it counts as a click and not as a
    // drag.
    void click(int clicks, juce::ModifierKeys mods = {}, juce::Component* on = nullptr)
    {
        auto* c = on != nullptr ? on : &readout->getSlider();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, mods,
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, c, juce::Time::getCurrentTime(),
                                 {10.0f, 10.0f}, juce::Time::getCurrentTime(), clicks, false);
        readout->mouseDown(e);
        readout->mouseUp(e);
    }
    // Gives the text for a fixed 2.5, whatever value the slider holds, so that only captions,
    // brackets and order vary.
    juce::String drawnText() { return readout->getLookAndFeelOfSlider().makeText(2.5f).getText(); }

    // Declaration order matters: the folders exist before the instance is built and outlive it,
    // and the readout, which holds the processor's raw pointer, is destroyed before the instance.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVValueReadoutSlider> readout;
};

const auto rightButton = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);

// The editor takes the keyboard focus, which needs a window.
class ValueReadoutOnScreen : public ValueReadoutTest
{
protected:
    // The base SetUp has to run first, as it creates the readout that is put on the desktop here.
    void SetUp() override
    {
        ValueReadoutTest::SetUp();
        readout->setTopLeftPosition(100, 100);
        readout->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        readout->setVisible(true);
    }
};
} // namespace

TEST_F(ValueReadoutOnScreen, AClickOpensTheEditorWithTheValueAndATypedValueIsLimitedLater)
{
    bindToProperty();
    readout->setTextConverters([](float v, bool) { return juce::String(v, 1) + " C\xe2\x99\xaf"; },
                               [](const juce::String& t) { return static_cast<float>(t.getDoubleValue()); });
    node().setProperty(testProperty, 2.5, nullptr);
    click(1);
    auto* editor = readout->getLabel().getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // The slider hides while the editor is open.
    EXPECT_FALSE(readout->getSlider().isVisible());
    // The editor shows the converter's text after normaliseAccidentals, not the raw string.
    EXPECT_EQ(editor->getText(), normaliseAccidentals(juce::CharPointer_UTF8("2.5 C\xe2\x99\xaf")));
    // The caret waits behind the last character.
    EXPECT_EQ(editor->getCaretPosition(), editor->getText().length());

    // Setting the label's text with a synchronous notification stands in for typing. The readout
    // hears of it at once but defers the write, so the property still holds 2.5 until the message
    // loop runs; then 42 is limited to 10.
    readout->getLabel().setText("42", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(static_cast<double>(node().getProperty(testProperty)), 2.5)
        << "not before the notification";
    runMessageLoopFor(5);
    EXPECT_DOUBLE_EQ(static_cast<double>(node().getProperty(testProperty)), 10.0) << "the end";
}

TEST_F(ValueReadoutTest, NonFiniteTypedValuesLeaveThePropertyAlone)
{
    bindToProperty();
    node().setProperty(testProperty, 3.0, nullptr);
    // The last text is a number too large for a double, whose limit is about 1.8e308. Limiting an
    // infinity to the range would write 10, so an unchanged 3.0 shows that the input was dropped
    // and not clamped.
    for (const char* typed : {"inf", "nan", "1e999"})
    {
        SCOPED_TRACE(typed);
        readout->getLabel().setText(typed, juce::sendNotificationSync);
        // The write is deferred, so without this wait the check would pass even if a bad value
        // were on its way.
        runMessageLoopFor(3);
        EXPECT_DOUBLE_EQ(static_cast<double>(node().getProperty(testProperty)), 3.0);
    }
}

TEST_F(ValueReadoutTest, ADoubleClickResetsAPropertyOrTheParameter)
{
    bindToProperty();
    node().setProperty(testProperty, 3.0, nullptr);
    // The value lies between two steps on purpose: 7.3 / 0.5 is 14.6, which rounds to 15 steps, or
    // 7.5.
    readout->resetValue = 7.3f;
    click(2);
    EXPECT_DOUBLE_EQ(static_cast<double>(node().getProperty(testProperty)), 3.0) << "reset not enabled";
    readout->resetEnabled = true;
    click(2);
    EXPECT_DOUBLE_EQ(static_cast<double>(node().getProperty(testProperty)), 7.5) << "snapped into the range";

    const int index = parameterShapes().modulatable;
    auto& p = parameter(index);
    // This readout keeps resetEnabled at its default, which has just been seen to block a
    // property's reset. A parameter is reset all the same.
    QXVValueReadoutSlider onParameter(instance.processor.get());
    onParameter.setSize(80, 20);
    onParameter.attachToParameter(index);
    modulation().addModulation(index, 3, true);
    p.setValueNotifyingHost(0.9f);
    // Without a routing in place the later check for an empty list would prove nothing.
    ASSERT_FALSE(modulation().getConnectedModulators(index).empty());
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {}, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &onParameter.getSlider(), &onParameter.getSlider(),
                             juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 2,
                             false);
    // The release alone, with a click count of 2, triggers the reset.
    onParameter.mouseUp(e);
    EXPECT_TRUE(modulation().getConnectedModulators(index).empty()) << "routings removed";
    EXPECT_NEAR(p.getPlainValue(), p.getActiveRange().defaultValue, 1e-4);
}

TEST_F(ValueReadoutTest, BoundToBothDragsWriteThePropertyInsideParameterGestures)
{
    const int index = parameterShapes().modulatable;
    auto& p = parameter(index);
    p.setValue(0.5f);
    readout->attachToParameter(index);
    readout->attachToProperty(52, testProperty);
    // Created after the parameter was set and the readout attached, so it records only what the
    // drag causes.
    RecordingProcessorListener host(*instance.processor);
    auto& s = readout->getSlider();
    // With both bindings the property takes the value while the parameter only lends its gesture:
    // the drag's start and end are announced to the host, but the parameter stays at 0.5.
    readout->sliderDragStarted(&s);
    s.setValue(0.8, juce::sendNotificationSync);
    readout->sliderDragEnded(&s);
    EXPECT_NEAR(static_cast<double>(node().getProperty(testProperty)), 0.8, 1e-6);
    EXPECT_FLOAT_EQ(p.getValue(), 0.5f) << "the parameter keeps its value";
    const std::vector<juce::String> expected{"begin " + juce::String(index), "end " + juce::String(index)};
    // The exact comparison also fails if the gesture is opened twice, left open or has another
    // recorded event inside it.
    EXPECT_EQ(host.events, expected);

    readout->resetEnabled = true;
    // Here 5.0 does not fit the parameter's range, so the reset writes the range's end.
    readout->resetValue = 5.0f;
    readout->resetToDefault(true);
    EXPECT_NEAR(static_cast<double>(node().getProperty(testProperty)), p.getActiveRange().end, 1e-6)
        << "snapped into the parameter's range";
}

TEST_F(ValueReadoutTest, LockedTextsTakeBrackets)
{
    bindToProperty();
    // The second converter, from text to value, stays empty because nothing is typed here.
    readout->setTextConverters([](float v, bool) { return juce::String(v, 1); }, {});
    auto& look = readout->getLookAndFeelOfSlider();
    look.caption = "Rate";
    setNodePropertyLocked(session(), 52, testProperty, true);
    // The brackets go round the caption when there is one, and otherwise round the value. The text
    // follows the lock's state without the readout being attached again.
    EXPECT_EQ(drawnText(), "[Rate]  2.5");
    look.caption = {};
    EXPECT_EQ(drawnText(), "[2.5]");
    look.showLockBrackets = false;
    EXPECT_EQ(drawnText(), "2.5");
    setNodePropertyLocked(session(), 52, testProperty, false);
    look.caption = "Rate";
    look.valueFirst = true;
    EXPECT_EQ(drawnText(), "2.5  Rate");
}

TEST_F(ValueReadoutTest, HoverDimsTheValueAndACaptionOfTheSameColour)
{
    auto& look = readout->getLookAndFeelOfSlider();
    look.caption = "Rate";
    // The caption dims on hover only while its colour equals the normal text colour, so the two
    // are made equal first.
    look.captionColour = look.normalTextColour;
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, {}, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, readout.get(), readout.get(), juce::Time::getCurrentTime(),
                             {1.0f, 1.0f}, juce::Time::getCurrentTime(), 0, false);
    readout->getSlider().setValue(8.0, juce::dontSendNotification);
    // Text edges are blended with the background, so the brightest opaque pixel is the best sample
    // of the text colour itself. Starting the sum at -1 lets even pure black count; with no opaque
    // pixel the result is 0, which matches neither expected colour.
    const auto brightest = [this]
    {
        const auto image = snapshotOf(*readout);
        juce::uint32 best = 0;
        int bestSum = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                if (c.getAlpha() == 0xff && c.getRed() + c.getGreen() + c.getBlue() > bestSum)
                {
                    bestSum = c.getRed() + c.getGreen() + c.getBlue();
                    best = c.getARGB();
                }
            }
        return best;
    };
    EXPECT_TRUE(colourIs(brightest(), look.normalTextColour.getARGB(), 3)) << "drawn in the normal colour";
    readout->mouseEnter(e);
    const auto dimmed = juce::Colour(0xffa2a2a7);
    EXPECT_TRUE(colourIs(look.textColour.getARGB(), dimmed.getARGB(), 1));
    EXPECT_TRUE(colourIs(brightest(), dimmed.getARGB(), 3)) << "drawn dimmed";
    auto text = look.makeText(1.0f);
    // The caption comes first in the text, so attribute 0 is the caption's.
    EXPECT_EQ(text.getAttribute(0).colour, look.textColour) << "the caption dims with the value";
    look.captionColour = juce::Colour(0xff8d7aff);
    text = look.makeText(1.0f);
    // A caption with a colour of its own keeps it, although the pointer is still over the readout.
    EXPECT_EQ(text.getAttribute(0).colour.getARGB(), 0xff8d7affu);
    readout->mouseExit(e);
    EXPECT_EQ(look.textColour, look.normalTextColour);
}

TEST_F(ValueReadoutTest, RightClickMenus)
{
    // Has to exist before the first right click, as the menus are read and answered through it.
    MenuHook hook;
    bindToProperty();
    readout->resetEnabled = true;
    click(1, rightButton);
    ASSERT_TRUE(hook.hasMenu());
    EXPECT_EQ(hook.topLevel(), "Reset, Lock");
    hook.answer(QXVValueReadoutSlider::lockId);
    EXPECT_TRUE(isNodePropertyLocked(session(), 52, testProperty));
    click(1, rightButton);
    EXPECT_EQ(hook.topLevel(), "Reset, Unlock");
    // Zero is JUCE's result for a menu dismissed without a choice, so the lock stays and is taken
    // off by hand.
    hook.answer(0);
    setNodePropertyLocked(session(), 52, testProperty, false);

    // Emptied so that hasMenu can only report a menu opened by the next click.
    hook.menus.clear();
    readout->propertyLockable = false;
    click(1, rightButton);
    EXPECT_FALSE(hook.hasMenu()) << "no menu without the lockable flag, even with reset";

    QXVValueReadoutSlider onParameter(instance.processor.get());
    onParameter.attachToParameter(parameterShapes().modulatable);
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, rightButton,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &onParameter, &onParameter,
                             juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 1,
                             false);
    // The press alone opens the menu; no release is sent.
    onParameter.mouseDown(e);
    ASSERT_TRUE(hook.hasMenu());
    EXPECT_NE(hook.find("Reset"), nullptr) << "the parameter context menu";
    hook.answer(0);
}

TEST_F(ValueReadoutTest, CtrlClickOpensTheModMatrixAndADropBecomesBipolarWithShiftAlt)
{
    const int index = parameterShapes().modulatable;
    readout->attachToParameter(index);
    ASSERT_EQ(readout->getModulationContainer().getParentComponent(), readout.get());
    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::OPEN_MOD_MATRIX});
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, ctrl, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &readout->getModulationContainer(),
                             &readout->getModulationContainer(), juce::Time::getCurrentTime(), {10.0f, 10.0f},
                             juce::Time::getCurrentTime(), 1, false);
    // The press goes to the modulation container lying over the readout and the release to the
    // readout itself. The release is the step that could open the editor, which is ruled out
    // below.
    readout->getModulationContainer().mouseDown(e);
    readout->mouseUp(e);
    runMessageLoopFor(5);
    EXPECT_EQ(modulation().getMatrixState().getSelectedParameter(), index);
    EXPECT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(readout->getLabel().getCurrentTextEditor(), nullptr) << "no editor opens";

    juce::Component source;
    // Appending turns the empty var into an array: a tag naming the kind of drag, then the
    // modulator's number, the same 3 that is looked up after the drop.
    juce::var description;
    description.append("modulation source");
    description.append(3);
    const juce::DragAndDropTarget::SourceDetails details(description, &source, {5, 5});
    ASSERT_TRUE(readout->getModulationContainer().isInterestedInDragSource(details));
    // SourceDetails carries no modifier keys, so the drop can only learn of them from the global
    // state, which must be set before itemDropped.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
    readout->getModulationContainer().itemDropped(details);
    EXPECT_TRUE(modulation().getModBiPolar(index, 3));
    runMessageLoopFor(5);
    EXPECT_EQ(bus.messages.size(), 2u) << "the drop opens the mod matrix too";
    // Cleared before the hit test, because the container lets clicks through to the slider only
    // when no such key is held.
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_FALSE(readout->getModulationContainer().hitTest(5, 5)) << "ordinary clicks pass through";
}

// The readout has one help text, whichever part it was set on: the slider
// that lies under the pointer gives it, and the typing label too.
TEST_F(ValueReadoutTest, OneHelpTextWhicheverPartItIsSetOn)
{
    readout->attachToParameter(parameterShapes().modulatable);
    juce::Component top;
    top.setBounds(0, 0, 120, 40);
    // getComponentAt finds nothing in a hidden component, and a new JUCE component is hidden.
    top.setVisible(true);
    top.addAndMakeVisible(*readout);
    readout->setTopLeftPosition(20, 10);
    const struct
    {
        const char* part;
        std::function<void(const juce::String&)> set;
    } ways[] = {{"readout", [&](const juce::String& t) { readout->setTooltip(t); }},
                {"slider", [&](const juce::String& t) { readout->getSlider().setTooltip(t); }},
                {"label", [&](const juce::String& t) { readout->getLabel().setTooltip(t); }}};
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.part);
        // The text differs for each part, so one left over from the previous round cannot pass.
        const auto text = juce::String("Set on the ") + way.part + ".";
        way.set(text);
        EXPECT_EQ(readout->getTooltip(), text);
        EXPECT_EQ(readout->getSlider().getTooltip(), text);
        EXPECT_EQ(readout->getLabel().getTooltip(), text);
        // The centre, (40, 10) in the readout, is (60, 20) in the parent. The slider must be found
        // there although the modulation container is attached too.
        auto* under =
            top.getComponentAt(top.getLocalPoint(readout.get(), readout->getLocalBounds().getCentre()));
        ASSERT_EQ(under, &readout->getSlider());
        // JUCE's tooltip window asks the component under the pointer through this interface, so
        // the cast follows the same route.
        auto* client = dynamic_cast<juce::TooltipClient*>(under);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->getTooltip(), text);
    }
    // The parent is a local that does not own the readout; the fixture does.
    top.removeChildComponent(readout.get());
}

// An editor frame shown at twice its design size.
struct DoubleScaleFrame : QXVEditorFrame
{
    explicit DoubleScaleFrame(juce::AudioProcessor& p) : QXVEditorFrame(p) {}
    double getScaleFactor() override { return 2.0; }
};

// "View in Mod Matrix" from the readout's menu: the matrix selects the
// readout's own area in the editor, not grown (a click on it reaches it).
TEST_F(ValueReadoutTest, ViewInModMatrixSelectsTheReadoutsAreaInTheEditor)
{
    const int index = parameterShapes().modulatable;
    readout->attachToParameter(index);
    modulation().setModMatrixAvailable(true);
    DoubleScaleFrame frame(*instance.processor);
    frame.setSize(600, 400);
    juce::Component panel;
    panel.setBounds(100, 50, 300, 200);
    frame.addAndMakeVisible(panel);
    readout->setTopLeftPosition(30, 40);
    panel.addAndMakeVisible(*readout);

    RecordingBusListener bus(instance.processor.get(), {QXVMessageNames::OPEN_MOD_MATRIX});
    // Runs the menu's command directly, without opening the menu.
    QXVParameterContextMenu::apply(QXVParameterContextMenu::viewInModMatrixId, index, *readout, *readout);
    auto& matrix = modulation().getMatrixState();
    EXPECT_EQ(matrix.getSelectedParameter(), index);
    // The position is the sum of the offsets, 100 + 30 and 50 + 40. The size is the readout's 80
    // by 20 times the scale factor of 2.
    const juce::Rectangle<float> expected(130.0f, 90.0f, 160.0f, 40.0f);
    EXPECT_EQ(matrix.getSelectedArea(), expected);
    EXPECT_EQ(areaInEditor(*readout), expected);
    runMessageLoopFor(5);
    EXPECT_EQ(bus.messages.size(), 1u);
    panel.removeChildComponent(readout.get());
}

TEST_F(ValueReadoutTest, DestroyedDuringItsTypedValueNotificationWritesNothing)
{
    bindToProperty();
    node().setProperty(testProperty, 1.0, nullptr);
    readout->getLabel().setText("6", juce::sendNotificationSync);
    // Destroyed between the notification and the message loop, while the write of 6 is still
    // pending. The pending call must notice that its readout is gone; the property keeps 1.0.
    readout.reset();
    runMessageLoopFor(5);
    EXPECT_DOUBLE_EQ(static_cast<double>(node().getProperty(testProperty)), 1.0);
    // Holds only if no other readout is alive, so one leaked by an earlier test would show up here
    // too.
    EXPECT_EQ(QXVValueReadoutSlider::getNumInstances(), 0);
}

TEST_F(ValueReadoutTest, DestroyedWithItsMenuOpenThenAnsweredWritesNothing)
{
    MenuHook hook;
    bindToProperty();
    readout->resetEnabled = true;
    click(1, rightButton);
    ASSERT_TRUE(hook.hasMenu());
    readout.reset();
    // The answer arrives after its readout has gone and must neither lock the property nor leave a
    // menu anchor behind.
    hook.answer(QXVValueReadoutSlider::lockId);
    EXPECT_FALSE(isNodePropertyLocked(session(), 52, testProperty));
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0);
}
