/*
 * Checks a toggle button in two settings: in memory, through state calls and snapshots, and in a
 * window where a driver presses it. The first fixture hands the button a processor, changes a
 * parameter, a state-tree property or the style, and then reads the toggle state, paint counts and
 * pixels. The second needs a display. Its processor, its host listener and the button's callbacks
 * write into one shared journal, whose joined text shows the order of events. Its tests empty the
 * journal after binding the button, so that the text compared later holds only what the press
 * caused.
 */
#include "ui/UiTestSupport.h"

#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVG.h"
#include "ui/toolkit/button_styles/QXVBS_NeumorphicText.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// A style that only counts its paints (through the base's counter).
struct CountingStyle : QXVButtonStyleBase
{
    using QXVButtonStyleBase::QXVButtonStyleBase;
    void paint(juce::Graphics& g, bool, bool) override { g.fillAll(juce::Colour(0xff353d47)); }
};

// Holds a button with no window around it. Members are destroyed in reverse order, so the button
// goes before the instance whose processor pointer it was given, and the folders go last. Keep
// that order when adding members.
class ButtonTest : public ::testing::Test
{
protected:
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    // A juce::ValueTree is a handle to shared data, so a property set through the returned value
    // is seen by a button attached to the same node.
    juce::ValueTree node() { return instance.processor->getAudioGraphManager()->getNodeStateTree(52); }

    ScopedTestFolders folders;
    Instance instance;
    QXVButton button{instance.processor.get()};
};
} // namespace

TEST_F(ButtonTest, ANewButtonTogglesOnThePressWithoutFocusInStyleZeroBuffered)
{
    EXPECT_TRUE(button.getClickingTogglesState());
    EXPECT_TRUE(button.getTriggeredOnMouseDown());
    EXPECT_FALSE(button.getWantsKeyboardFocus());
    EXPECT_EQ(button.styleNumber, 0);
    EXPECT_NE(dynamic_cast<QXVBS_NeumorphicText*>(button.style.get()), nullptr);
    EXPECT_EQ(button.style->owner, &button);
    // The constructor itself installs the buffer; no test here has to switch it on. The next two
    // checks give the unbound state: index -1 and a null property name.
    EXPECT_NE(dynamic_cast<QXVCachedComponent*>(button.getCachedComponentImage()), nullptr);
    EXPECT_EQ(button.getParameterIndex(), -1);
    EXPECT_TRUE(button.getBoundProperty().isNull());
}

TEST_F(ButtonTest, SetStyleBuildsOnlyForANewValidNumber)
{
    juce::Component parent;
    // The parent takes ownership of the counter in the next line, so the raw pointer is only good
    // while the parent lives.
    auto* counter = new RepaintCounter;
    parent.setCachedComponentImage(counter);
    parent.setBounds(0, 0, 120, 40);
    parent.setVisible(true);
    parent.addAndMakeVisible(button);
    button.setBounds(0, 0, 100, 30);
    // Adding, showing and placing the button can all repaint the parent, so counting starts after
    // the layout.
    counter->repaints = 0;

    auto* first = button.style.get();
    button.setStyle(0);
    EXPECT_EQ(button.style.get(), first) << "the present number builds nothing";
    EXPECT_EQ(counter->repaints, 0) << "and repaints nothing";

    // An unknown number is still stored: styleNumber becomes 36 while the style object remains the
    // one built for 0. The two can therefore disagree, and code that needs the real drawing must
    // look at the object.
    button.setStyle(36);
    EXPECT_EQ(button.style.get(), first) << "no style 36: the drawing stays";
    EXPECT_EQ(button.styleNumber, 36);
    button.setStyle(3);
    EXPECT_NE(dynamic_cast<QXVBS_FlatSVG*>(button.style.get()), nullptr);
    EXPECT_EQ(button.styleNumber, 3);
    EXPECT_GT(counter->repaints, 0);
    // The button belongs to the fixture and outlives the local parent, so it is detached first.
    parent.removeChildComponent(&button);
}

TEST_F(ButtonTest, AParentRepaintDrawsAnUnchangedButtonFromItsBuffer)
{
    juce::Component parent;
    parent.setSize(140, 60);
    parent.addAndMakeVisible(button);
    button.setBounds(20, 15, 100, 30);
    // Replaces the style object directly, past setStyle, so styleNumber does not change. It
    // happens before the first snapshot, so the buffer's first content already comes from the
    // counting style.
    button.style = std::make_unique<CountingStyle>(&button);
    const auto first = snapshotOf(parent);
    ASSERT_EQ(button.style->getPaintCount(), 1);
    // Two rounds at the same scale: a changed scale would be a reason of its own to paint the
    // button again and would spoil the count.
    for (float scale : {1.0f, 1.0f})
    {
        parent.repaint();
        const auto again = snapshotOf(parent, scale);
        // The point (70, 30) is the middle of the button: 20 + 100 / 2 across and 15 + 30 / 2
        // down.
        EXPECT_EQ(pixelAt(again, 70, 30), pixelAt(first, 70, 30));
    }
    EXPECT_EQ(button.style->getPaintCount(), 1) << "drawn from the buffer";
    button.repaint();
    snapshotOf(parent);
    EXPECT_EQ(button.style->getPaintCount(), 2) << "a repaint of the button itself redraws it";
    parent.removeChildComponent(&button);
}

TEST_F(ButtonTest, ABoundParameterMovesTheToggleWithoutAWrite)
{
    const int index = parameterShapes().twoStates;
    RecordingProcessorListener host(*instance.processor);
    int clicks = 0, boundChanges = 0;
    button.onClick = [&] { ++clicks; };
    button.onBoundValueChanged = [&] { ++boundChanges; };
    button.attachToParameter(index);
    EXPECT_EQ(button.getButtonText(), parameter(index).getShortName()) << "the text becomes the short name";
    // Attaching may itself report a bound value, so the count starts again before the cases.
    boundChanges = 0;

    const struct
    {
        bool invert;
        float hostValue;
        // The expected state is the host value flipped by invert: 0 with invert shows on, 1 with
        // invert shows off.
        bool shownOn;
    } cases[] = {{false, 1.0f, true}, {false, 0.0f, false}, {true, 0.0f, true}, {true, 1.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.hostValue) + (c.invert ? " inverted" : ""));
        button.invertValue = c.invert;
        // Moves the parameter to the opposite value first, so that the set under test is a real
        // change. The events and the count are cleared after this step, because it notifies too.
        parameter(index).setValue(c.hostValue == 0.0f ? 1.0f : 0.0f);
        host.events.clear();
        boundChanges = 0;
        // Set on the parameter directly, with no gesture around it, so an event recorded by the
        // listener would have to come from the button.
        parameter(index).setValue(c.hostValue);
        EXPECT_EQ(button.getToggleState(), c.shownOn);
        EXPECT_EQ(boundChanges, 1);
        EXPECT_TRUE(host.events.empty()) << "nothing is written back";
    }
    // Toggles that follow the parameter must not look like presses: four cases, and onClick has
    // not run once.
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ABoundPropertyCountsOnlyOneAsOn)
{
    const struct
    {
        const char* name;
        // A default-constructed var is void, which stands for a property that holds no value. It
        // reads as off, so with invert it shows on, while 2 counts as off although it is not zero.
        juce::var stored;
        bool invert;
        bool shownOn;
    } cases[] = {{"1", 1, false, true},          {"2", 2, false, false},
                 {"0", 0, false, false},         {"true", true, false, true},
                 {"void", {}, false, false},     {"void, inverted", {}, true, true},
                 {"1, inverted", 1, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a new button, so no toggle state carries over from the row before. The
        // invert flag and the stored value are both in place before attaching, since the state is
        // read right after it.
        QXVButton b(instance.processor.get());
        b.invertValue = c.invert;
        node().setProperty("UI_TEST_SWITCH", c.stored, nullptr);
        b.attachToProperty(52, "UI_TEST_SWITCH");
        EXPECT_EQ(b.getToggleState(), c.shownOn);
    }
    // With the property gone from the node, attaching must still work and give the same off state
    // as a void value.
    node().removeProperty("UI_TEST_SWITCH", nullptr);
    QXVButton missing(instance.processor.get());
    missing.attachToProperty(52, "UI_TEST_SWITCH");
    EXPECT_FALSE(missing.getToggleState());
}

TEST_F(ButtonTest, TheFirstIconTurnsWithTheToggleState)
{
    button.setStyle(3);
    button.style->icon =
        QXVSvg(QXVBinaryData::Checkbox_Check_svg, static_cast<size_t>(QXVBinaryData::Checkbox_Check_svgSize));
    button.iconRotationOn = juce::MathConstants<float>::halfPi;
    button.iconRotationOff = 0.0f;
    button.setSize(40, 40);
    // Repaints first so that the buffer cannot answer with the old picture, then measures what was
    // painted at scale 2.
    const auto iconBounds = [&]
    {
        button.repaint();
        return paintedBounds(snapshotOf(button, 2.0f), 0x80);
    };
    const auto off = iconBounds();
    button.setToggleState(true, juce::dontSendNotification);
    // The toggle change carries no notification and the rotation is already set, so the turn does
    // not depend on click listeners.
    EXPECT_FLOAT_EQ(button.style->icon.rotation, juce::MathConstants<float>::halfPi);
    const auto on = iconBounds();
    // The 12 x 10 check mark stands upright: its painted extents swap.
    EXPECT_GT(off.getWidth(), off.getHeight());
    EXPECT_GT(on.getHeight(), on.getWidth());
    // Two pixels at scale 2 are one logical pixel of slack for the smoothed edges.
    EXPECT_NEAR(on.getWidth(), off.getHeight(), 2);
    button.setToggleState(false, juce::dontSendNotification);
    EXPECT_FLOAT_EQ(button.style->icon.rotation, 0.0f);
}

//==============================================================================
namespace
{
// A button in a window on the desktop, pressed through the driver, with the
// host's view of the parameters and a journal of what happened.
class ButtonOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves the pointers below null. GoogleTest still runs TearDown then, where
        // resetting null pointers does nothing.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        auto owned = std::make_unique<CountingProcessor>();
        // Keeps a plain pointer before ownership moves into the instance; the tests reach the
        // counters through it until the instance is reset.
        processor = owned.get();
        processor->journal = &journal;
        instance = std::make_unique<Instance>(std::move(owned));
        // The listener writes into the same journal as the processor, which is what lets one
        // string show fades, parameter events and callbacks in their order.
        host = std::make_unique<RecordingProcessorListener>(*processor, &journal);
        window.setSize(300, 120);
        button = std::make_unique<QXVButton>(processor);
        window.addAndMakeVisible(*button);
        button->setBounds(20, 20, 100, 30);
        button->onClick = [this] { journal.add("onClick"); };
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
        // A two-state parameter rests at 0.
        parameter(parameterShapes().twoStates).setValue(0.0f);
    }
    void TearDown() override
    {
        // Users go before what they use: the driver works on the window, the button and the
        // listener hold the processor, and the instance that owns the processor goes last.
        driver.reset();
        button.reset();
        host.reset();
        instance.reset();
    }

    QXVParameter& parameter(int index) { return *processor->getParameterManager()->getParameter(index); }
    juce::ValueTree node() { return processor->getAudioGraphManager()->getNodeStateTree(52); }
    // The journal since the last call.
    juce::String take()
    {
        const auto all = journal.joined();
        journal.entries.clear();
        return all;
    }

    ScopedTestFolders folders;
    Journal journal;
    // Not owned here: the instance owns it, so it dangles once the instance is reset.
    CountingProcessor* processor = nullptr;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<RecordingProcessorListener> host;
    juce::Component window;
    std::unique_ptr<QXVButton> button;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(ButtonOnScreen, APressWritesTheParameterAsOneGesture)
{
    const int index = parameterShapes().twoStates;
    const auto i = juce::String(index);
    button->attachToParameter(index);
    // Throws away what set-up and attaching wrote, so that the next text starts with the press.
    take();
    driver->press(*button);
    EXPECT_TRUE(button->getToggleState()) << "toggled on the press";
    // The write is wrapped in one begin and end pair, and onClick comes after the end, so a
    // callback that reads the parameter finds the new value.
    EXPECT_EQ(take(), "begin " + i + ", value " + i + " 1.000, end " + i + ", onClick");
    driver->release(*button, UiDriver::centreOf(*button));
    EXPECT_EQ(take(), "") << "nothing more on the release";
    driver->click(*button);
    EXPECT_EQ(take(), "begin " + i + ", value " + i + " 0.000, end " + i + ", onClick");

    // Inverted: turning on writes 0.
    button->invertValue = true;
    // The button is off and the parameter already stands at 0 from the click before. Turning on
    // with invert writes 1 - 1 = 0, and the journal shows the write although the value is the
    // same.
    driver->click(*button);
    EXPECT_TRUE(button->getToggleState());
    EXPECT_EQ(take(), "begin " + i + ", value " + i + " 0.000, end " + i + ", onClick");
}

TEST_F(ButtonOnScreen, APropertyGetsABoolAndAButtonBoundToBothWritesTheParameter)
{
    button->attachToProperty(52, "UI_TEST_SWITCH");
    driver->click(*button);
    EXPECT_EQ(node().getProperty("UI_TEST_SWITCH"), juce::var(true));
    // juce::var compares across types, so the equality above would also accept an int 1; the type
    // needs its own check.
    EXPECT_TRUE(node().getProperty("UI_TEST_SWITCH").isBool());
    driver->click(*button);
    EXPECT_EQ(node().getProperty("UI_TEST_SWITCH"), juce::var(false));

    const int index = parameterShapes().twoStates;
    button->attachToParameter(index);
    take();
    // The second click left the property at false and the parameter rests at 0, so this click
    // turns the button on. The property staying false shows that the parameter takes the write.
    driver->click(*button);
    EXPECT_EQ(node().getProperty("UI_TEST_SWITCH"), juce::var(false)) << "the parameter only";
    EXPECT_TRUE(take().contains("value " + juce::String(index) + " 1.000"));
}

TEST_F(ButtonOnScreen, RightAndCtrlPressesGoToTheirCallbacksOnly)
{
    const int index = parameterShapes().twoStates;
    button->attachToParameter(index);
    button->onRightClick = [this](const juce::MouseEvent&) { journal.add("right"); };
    button->onCtrlClick = [this](const juce::MouseEvent&) { journal.add("ctrl"); };
    take();
    driver->click(*button, juce::ModifierKeys::rightButtonModifier);
    // The whole journal is one word: no gesture, no value and no onClick accompany the callback.
    EXPECT_EQ(take(), "right");
    driver->click(*button, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(take(), "ctrl");
    EXPECT_FALSE(button->getToggleState()) << "neither toggles";

    // A right press with ctrl held, only the ctrl callback set: the ctrl branch.
    button->onRightClick = nullptr;
    driver->click(*button, juce::ModifierKeys::rightButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(take(), "ctrl");
    // Without its callback a right press is an ordinary press.
    button->onCtrlClick = nullptr;
    // No modifier callbacks are left, and the earlier presses did not toggle, so this one turns
    // the button from off to on.
    driver->click(*button, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(button->getToggleState());
    EXPECT_TRUE(take().endsWith("onClick"));
}

TEST_F(ButtonOnScreen, ADoubleClickWithSuppressionRunsOnClickOnce)
{
    const int index = parameterShapes().twoStates;
    const auto i = juce::String(index);
    button->attachToParameter(index);
    button->suppressClickOnDoubleClick = true;
    button->onDoubleClick = [this](const juce::MouseEvent&) { journal.add("onDoubleClick"); };
    take();
    driver->doubleClick(*button);
    // Both presses toggle and write, 0 to 1 and back to 0. Suppression affects only the callback:
    // the second press ends in onDoubleClick where the first ended in onClick.
    EXPECT_EQ(take(), "begin " + i + ", value " + i + " 1.000, end " + i + ", onClick, begin " + i +
                          ", value " + i + " 0.000, end " + i + ", onDoubleClick");
    EXPECT_FALSE(button->getToggleState()) << "toggled twice";
    ASSERT_TRUE(button->onClick != nullptr) << "onClick is back for the next press";
    driver->click(*button);
    EXPECT_TRUE(take().endsWith("onClick"));
}

TEST_F(ButtonOnScreen, AFadedClickRunsFadeOutWriteCallbackFadeIn)
{
    const int index = parameterShapes().twoStates;
    const auto i = juce::String(index);
    button->attachToParameter(index);
    button->fadeOnClick = true;
    button->onFadedClick = [this] { journal.add("onFadedClick"); };
    take();
    driver->click(*button);
    // The parameter changes while the sound is faded out, and onFadedClick runs before the
    // fade-in. The ordinary onClick still follows, after the fade-in.
    EXPECT_EQ(take(), "fade-out, begin " + i + ", value " + i + " 1.000, end " + i +
                          ", onFadedClick, fade-in, onClick");
    EXPECT_EQ(processor->fadeOuts, 1);
    EXPECT_EQ(processor->fadeIns, 1);
}

TEST_F(ButtonOnScreen, AButtonThatItsCallbacksDeleteTouchesNothingAfterwards)
{
    // A listener deletes the button on the second press of a double click.
    struct Deleter : juce::Button::Listener
    {
        void buttonClicked(juce::Button*) override
        {
            if (++presses == 2)
                owner.reset();
        }
        // A reference to the fixture's own pointer, so the reset both deletes the button and
        // leaves the fixture with null, which TearDown accepts.
        std::unique_ptr<QXVButton>& owner;
        int presses = 0;
        explicit Deleter(std::unique_ptr<QXVButton>& o) : owner(o) {}
    } deleter(button);
    button->suppressClickOnDoubleClick = true;
    button->addListener(&deleter);
    // This reference dangles after the second press, so the checks below look only at the pointer
    // and at the listener's count.
    auto& target = *button;
    driver->doubleClick(target);
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(deleter.presses, 2);

    // onFadedClick closes the panel that owns the button: the fade-in still comes.
    button = std::make_unique<QXVButton>(processor);
    window.addAndMakeVisible(*button);
    button->setBounds(20, 20, 100, 30);
    button->attachToParameter(parameterShapes().twoStates);
    button->fadeOnClick = true;
    button->onFadedClick = [this]
    {
        journal.add("closing");
        // Destroys the button that holds this very callback, so it stays the last statement.
        button.reset();
    };
    take();
    driver->click(*button, {50.0f, 15.0f});
    EXPECT_EQ(button, nullptr);
    const auto happened = take();
    EXPECT_TRUE(happened.startsWith("fade-out")) << happened;
    // The new button has no onClick, so the fade-in is the last entry. It has to come even though
    // the button is gone, or the sound would stay faded out.
    EXPECT_TRUE(happened.endsWith("closing, fade-in")) << happened;
    EXPECT_EQ(processor->fadeOuts, processor->fadeIns);
}
