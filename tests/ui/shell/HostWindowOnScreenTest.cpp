#include "ui/UiTestSupport.h"

#include "core/QXVJuceCompat.h"
#include "core/QXVWindowFrameClock.h"
#include "ui/shell/QXVEditorBase.h"
#include "ui/shell/QXVHostWindow.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVTextEditor.h"
#include "ui/toolkit/QXVWindowEvents.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <typeinfo>

#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The X side of the test: a window standing for the host's, that the editor's
// window is put into, and the key events it receives. Kept apart from the
// framework's names (X's headers define some of them).
struct HostWindow
{
    HostWindow();
    ~HostWindow();
    bool isOpen() const;
    unsigned long handle() const;
    // The keysyms of the key presses and releases that reached the window, waiting up to the time.
    std::vector<unsigned long> pressesReceived(int waitMs, std::vector<unsigned long>* releases = nullptr);
    void setMapped(bool mapped);
    // Maps or unmaps a window inside the host's, as a host may.
    void setMapped(unsigned long window, bool mapped);
    // The windows directly inside the host's window.
    std::vector<unsigned long> children() const;
    // Whether a window is viewable, and its size; nothing for a window that is not there.
    std::optional<bool> isViewable(unsigned long window, int* width = nullptr, int* height = nullptr) const;
    // What the host's window shows from its top left corner, as the X server has it.
    juce::Image grab(int width, int height) const;
    // The host destroys its window (the editor's still in it).
    void destroy();
    // As a host passing its keys to a plug-in's window does: sends the press and
    // release of each key to the window (an event of the host's making).
    void sendKeys(unsigned long window, const std::vector<unsigned long>& keysyms);
    // Waits up to the time for key events at the host's window and sends each
    // one that arrives straight back to the window, as it came (a host whose
    // window passes every key on to the plug-in's); the presses that arrived.
    std::vector<unsigned long> sendBackKeysTo(unsigned long window, int waitMs);
    // As a window manager focusing the host's window does: the keyboard focus
    // of the window system goes to the host's window.
    void takeFocus();
    // The window that has the window system's keyboard focus.
    unsigned long focusedWindow() const;
    // The key presses at the host's window now, after a round trip to the X server.
    std::vector<unsigned long> pressesWaiting();

    struct Impl;
    Impl* impl;
};

class HostKeysOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
    }
    void TearDown() override
    {
        QXVHostWindow::Listener::setForwardForTesting({});
        instance.reset();
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
};

void allTextFields(juce::Component& root, std::vector<QXVTextEditor*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* field = dynamic_cast<QXVTextEditor*>(child))
            found.push_back(field);
        allTextFields(*child, found);
    }
}

// A text field on a page the editor shows (the page shown for it).
QXVTextEditor* shownTextField(TessalyAudioProcessorEditor& editor)
{
    std::vector<QXVTextEditor*> fields;
    allTextFields(editor, fields);
    for (int view = 0; view < 4; ++view)
    {
        editor.getMainView()->showView(static_cast<QXVMainPage::Page>(view));
        for (auto* field : fields)
            if (field->isShowing())
                return field;
    }
    return fields.empty() ? nullptr : fields.front();
}
} // namespace

// Keys that no view uses reach the host, whatever has the focus inside the
// editor; a text field takes them only while it is being edited.
TEST_F(HostKeysOnScreen, UnusedKeysGoToTheHostAndATextFieldTakesThemOnlyWhileEdited)
{
    std::vector<juce::KeyPress> forwarded;
    QXVHostWindow::Listener::setForwardForTesting(
        [&](juce::Component&, const juce::KeyPress& key)
        {
            forwarded.push_back(key);
            return true;
        });
    editor->addToDesktop(0);
    editor->setVisible(true);
    runMessageLoopFor(100);
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);

    const juce::KeyPress keys[] = {juce::KeyPress(' ', {}, ' '), juce::KeyPress(juce::KeyPress::homeKey),
                                   juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0),
                                   juce::KeyPress(juce::KeyPress::returnKey)};
    for (const auto& key : keys)
    {
        SCOPED_TRACE(key.getTextDescription());
        forwarded.clear();
        EXPECT_TRUE(peer->handleKeyPress(key));
        ASSERT_EQ(forwarded.size(), 1u);
        EXPECT_EQ(forwarded.front(), key);
    }

    // A text field: not before a click into it, then it takes the typing.
    auto* field = shownTextField(*editor);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->editor.getWantsKeyboardFocus());
    forwarded.clear();
    peer->handleKeyPress(juce::KeyPress('a', {}, 'a'));
    EXPECT_EQ(forwarded.size(), 1u) << "a field not being edited takes no key";

    // Editing: the field, on a page that shows it, is clicked.
    if (!field->isShowing())
        GTEST_SKIP() << "no page shows the first text field";
    runMessageLoopFor(50);
    field->mouseDown(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(),
        field->editor.getLocalBounds().getCentre().toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        &field->editor, &field->editor, juce::Time::getCurrentTime(),
        field->editor.getLocalBounds().getCentre().toFloat(), juce::Time::getCurrentTime(), 1, false));
    runMessageLoopFor(50);
    if (!field->editor.hasKeyboardFocus(true))
        GTEST_SKIP() << "the field did not get the focus (no window manager gives it)";
    forwarded.clear();
    field->editor.setText("", false);
    for (const auto c : {'a', ' ', 'b'})
        peer->handleKeyPress(juce::KeyPress(c, {}, c));
    EXPECT_TRUE(forwarded.empty()) << "an edited field takes every key";
    EXPECT_EQ(field->editor.getText(), "a b");

    // Return ends the editing; later keys go to the host again.
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    runMessageLoopFor(50); // the field hears of Return through a posted message
    EXPECT_FALSE(field->editor.hasKeyboardFocus(true));
    forwarded.clear();
    peer->handleKeyPress(juce::KeyPress(' ', {}, ' '));
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_EQ(forwarded.size(), 1u) << "focus on "
                                    << (focused != nullptr ? typeid(*focused).name() : "nothing") << " '"
                                    << (focused != nullptr ? focused->getName() : juce::String()) << "'";
    editor->removeFromDesktop();
}

// The forwarding reaches the window the editor's window sits in: the press
// and release of the same key.
TEST_F(HostKeysOnScreen, TheKeyReachesTheWindowTheEditorSitsIn)
{
    HostWindow host;
    if (!host.isOpen())
        GTEST_SKIP() << "no X connection of the test's own";
    editor->addToDesktop(0, reinterpret_cast<void*>(host.handle()));
    editor->setVisible(true);
    runMessageLoopFor(200);
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);

    const struct
    {
        juce::KeyPress key;
        unsigned long keysym;
    } cases[] = {{juce::KeyPress(' ', {}, ' '), 0x20},
                 {juce::KeyPress('q', {}, 'q'), 'q'},
                 {juce::KeyPress(juce::KeyPress::homeKey), 0xff50},
                 {juce::KeyPress(juce::KeyPress::returnKey), 0xff0d},
                 {juce::KeyPress(juce::KeyPress::F5Key), 0xffc2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.getTextDescription());
        EXPECT_EQ(QXVHostWindow::keysymOf(c.key), c.keysym);
        EXPECT_TRUE(peer->handleKeyPress(c.key));
        std::vector<unsigned long> releases;
        EXPECT_EQ(host.pressesReceived(1000, &releases), std::vector<unsigned long>{c.keysym});
        EXPECT_EQ(releases, std::vector<unsigned long>{c.keysym});
    }
    editor->removeFromDesktop();
}

namespace
{
// The keys that reach the editor's outermost component unused.
struct KeysAtTheTop : juce::KeyListener
{
    std::vector<juce::KeyPress> keys;
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        keys.push_back(key);
        return false;
    }
    bool saw(int code) const
    {
        return std::any_of(keys.begin(), keys.end(),
                           [code](const juce::KeyPress& k) { return k.getKeyCode() == code; });
    }
};
} // namespace

// A host whose window hands every key it gets to the plug-in's window (as a
// GTK socket does) meets each unused key once: the key coming back is dropped
// before any view sees it and is not passed on again, and a key the host sent
// of its own is not passed back to it. Passed on again, each key would go
// round for as long as the window is open, twice as many each time.
TEST_F(HostKeysOnScreen, AKeyTheHostSendsBackIsNotPassedOnAgain)
{
    HostWindow host;
    if (!host.isOpen())
        GTEST_SKIP() << "no X connection of the test's own";
    editor->addToDesktop(0, reinterpret_cast<void*>(host.handle()));
    editor->setVisible(true);
    runMessageLoopFor(200);
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto window = reinterpret_cast<unsigned long>(peer->getNativeHandle());
    KeysAtTheTop top;
    editor->addKeyListener(&top);

    // A key from the keyboard that no view uses: passed on, and sent straight back.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress('q', {}, 'q')));
    top.keys.clear();
    EXPECT_EQ(host.sendBackKeysTo(window, 5000), std::vector<unsigned long>{'q'});
    // Then a key of the host's own; the editor has handled what came back once it is there.
    host.sendKeys(window, {'z'});
    EXPECT_TRUE(dispatchUntil([&] { return top.saw('z') || top.saw('Z'); }, 10000))
        << "the host's key arrives";
    EXPECT_FALSE(top.saw('q') || top.saw('Q')) << "the key that came back reached the editor's views";
    EXPECT_EQ(host.pressesWaiting(), std::vector<unsigned long>{})
        << "the key that came back, or the host's own, was passed on";

    // The same key passed on again, and the host sending it of its own to
    // another window of the process within the second: not one that came back.
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress('q', {}, 'q')));
    juce::Component other;
    other.setSize(60, 40);
    other.addToDesktop(0, reinterpret_cast<void*>(host.handle()));
    other.setVisible(true);
    KeysAtTheTop atOther;
    other.addKeyListener(&atOther);
    ASSERT_NE(other.getPeer(), nullptr);
    const auto otherWindow = reinterpret_cast<unsigned long>(other.getPeer()->getNativeHandle());
    ASSERT_TRUE(dispatchUntil([&] { return host.isViewable(otherWindow).value_or(false); }, 5000));
    host.sendKeys(otherWindow, {'q'});
    EXPECT_TRUE(dispatchUntil([&] { return atOther.saw('q') || atOther.saw('Q'); }, 10000))
        << "the host's own key at another window was taken for one that came back";
    other.removeKeyListener(&atOther);
    other.removeFromDesktop();
    editor->removeKeyListener(&top);
    editor->removeFromDesktop();
}

namespace
{
// A view that takes the keyboard focus when asked, and the typing it is given.
struct Focusable : juce::Component
{
    Focusable() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.getTextCharacter() == 0)
            return false;
        keys.push_back(key);
        return true;
    }
    std::vector<juce::KeyPress> keys;
};

// A text field and another view that takes the keyboard, in a window inside a
// host's top-level window: the window system's focus moves between the two
// windows as a window manager moves it (no window manager runs on the tests'
// server).
class FieldInAHostWindowOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "needs a display";
        if (!host.isOpen())
            GTEST_SKIP() << "no X connection of the test's own";
        instance = std::make_unique<Instance>();
        field = std::make_unique<QXVTextEditor>(instance->processor.get());
        top.setSize(300, 100);
        top.addAndMakeVisible(*field);
        field->setBounds(10, 10, 120, 24);
        top.addAndMakeVisible(other);
        other.setBounds(150, 10, 100, 60);
        top.addToDesktop(0, reinterpret_cast<void*>(host.handle()));
        top.setVisible(true);
        runMessageLoopFor(100);
        ASSERT_NE(top.getPeer(), nullptr);
        window = reinterpret_cast<unsigned long>(top.getPeer()->getNativeHandle());
        ASSERT_TRUE(dispatchUntil([&] { return host.isViewable(window).value_or(false); }, 5000));
        top.addKeyListener(&atTheTop);
    }
    void TearDown() override
    {
        top.removeKeyListener(&atTheTop);
        if (top.getPeer() != nullptr)
            top.removeFromDesktop();
        field.reset();
        instance.reset();
    }

    void clickIntoField()
    {
        const auto centre = field->editor.getLocalBounds().getCentre().toFloat();
        field->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &field->editor, &field->editor,
                                          juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(),
                                          1, false));
    }
    bool focusInWindow() { return host.focusedWindow() == window; }
    // Waits until the window has handled the window system's events so far
    // (its focus changes among them): a key no view uses, sent after them,
    // has arrived.
    bool windowCaughtUp()
    {
        atTheTop.keys.clear();
        host.sendKeys(window, {0xffc2}); // F5
        return dispatchUntil([&] { return atTheTop.saw(juce::KeyPress::F5Key); }, 10000);
    }
    bool editing() const { return field->editor.hasKeyboardFocus(true); }
    // Types the keys as a host passes them on to the window, and waits until
    // the window has handled them.
    void typeAndWait(const juce::String& text)
    {
        std::vector<unsigned long> keysyms;
        for (const auto c : text)
            keysyms.push_back(static_cast<unsigned long>(c));
        atTheTop.keys.clear();
        keysyms.push_back(0xffc2); // F5, which no view uses, after them
        host.sendKeys(window, keysyms);
        dispatchUntil([&] { return atTheTop.saw(juce::KeyPress::F5Key); }, 10000);
    }

    ScopedTestFolders folders;
    HostWindow host;
    std::unique_ptr<Instance> instance;
    juce::Component top;
    std::unique_ptr<QXVTextEditor> field;
    Focusable other;
    KeysAtTheTop atTheTop;
    unsigned long window = 0;
};
} // namespace

// The window manager focuses the host's window for a click before the
// editor's window takes the focus back for it: the window leaves the focus
// with what the click gave it to (the field, or another view that takes the
// keyboard, as a knob's value being typed), not with the view that held it
// before the window lost it.
TEST_F(FieldInAHostWindowOnScreen, AClickWhileTheHostsWindowHasTheFocusLeavesItWhereTheClickPutIt)
{
    // The editor starts the watch once it has a window; the field also as it is clicked.
    QXVWindowEvents::watch();
    Focusable knob;
    top.addAndMakeVisible(knob);
    knob.setBounds(10, 50, 60, 30);
    const struct
    {
        const char* taker;
        std::function<void()> click;
        std::function<bool()> gotTheTyping;
    } cases[] = {
        {"the text field", [&] { clickIntoField(); },
         [&] { return field->editor.getText() == "bell" && editing(); }},
        {"a view that takes the keyboard", [&] { knob.grabKeyboardFocus(); },
         [&] { return knob.keys.size() == 4 && knob.hasKeyboardFocus(false); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.taker);
        other.grabKeyboardFocus();
        ASSERT_TRUE(dispatchUntil([&] { return other.hasKeyboardFocus(false) && focusInWindow(); }, 5000));
        ASSERT_TRUE(windowCaughtUp());
        host.takeFocus();
        ASSERT_TRUE(
            dispatchUntil([&] { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }, 5000))
            << "the window hears that it lost the focus";

        other.keys.clear();
        c.click();
        EXPECT_TRUE(dispatchUntil([&] { return focusInWindow(); }, 5000))
            << "the window takes the focus back";
        typeAndWait("bell");
        EXPECT_TRUE(c.gotTheTyping());
        EXPECT_TRUE(other.keys.empty())
            << other.keys.size() << " keys went to the view focused before the click";
    }
    top.removeChildComponent(&knob);
}

// The other order: the field edits when the window manager focuses the
// host's window for the click. The focus comes back to the field, and the
// typing arrives there.
TEST_F(FieldInAHostWindowOnScreen, TheHostsWindowTakingTheFocusWhileTheFieldEditsGivesItBack)
{
    field->editor.setText("preset", false);
    clickIntoField();
    ASSERT_TRUE(dispatchUntil([&] { return editing() && focusInWindow(); }, 5000));
    ASSERT_TRUE(windowCaughtUp());
    host.takeFocus();
    EXPECT_TRUE(dispatchUntil([&] { return focusInWindow() && editing(); }, 5000))
        << "the field has the focus again";
    typeAndWait("Mine");
    EXPECT_EQ(field->editor.getText(), "Mine");
    EXPECT_TRUE(field->editor.getWantsKeyboardFocus());
}

// A window of another program taking the focus ends the editing, as a click
// elsewhere does.
TEST_F(FieldInAHostWindowOnScreen, AnotherWindowTakingTheFocusEndsTheEditing)
{
    HostWindow elsewhere;
    ASSERT_TRUE(elsewhere.isOpen());
    clickIntoField();
    ASSERT_TRUE(dispatchUntil([&] { return editing() && focusInWindow(); }, 5000));
    ASSERT_TRUE(windowCaughtUp());
    elsewhere.takeFocus();
    EXPECT_TRUE(dispatchUntil([&] { return !field->editor.getWantsKeyboardFocus(); }, 5000));
    EXPECT_FALSE(editing());
    EXPECT_EQ(elsewhere.focusedWindow(), elsewhere.handle()) << "the focus stays where it went";
}

// The shown window's frame interval: the display's ticks that fall between
// the views' frames are left out, while every frame keeps its tick.
TEST(ShownWindowFrames, TheTimerTicksOnlyOnTheDisplayTicksTheFramesUse)
{
    constexpr double at60 = 1000.0 / 60.0, at30 = 1000.0 / 30.0, at15 = 1000.0 / 15.0;
    struct Case
    {
        int displayMs;
        double userMs;
        int shownMs;
    };
    const Case cases[] = {
        {10, at60, 20},                // 100 Hz (Xvfb): frames fall on every second tick
        {10, at30, 20},                // and every fourth at 30 a second
        {10, at15, 10},                // every seventh at 15: no tick can be left out
        {16, at60, 16},                // 60 Hz: every tick is a frame
        {16, at30, 16}, {8, at60, 16}, // 120 Hz
        {6, at60, 18},                 // 144 Hz: every third tick
        {6, at30, 18},                 // every sixth
        {13, at60, 13},                // 75 Hz: two ticks would paint later than the bound
        {0, at60, 0},                  // a stopped timer, or none reached
        {-1, at60, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.displayMs) + " ms ticks, " + juce::String(c.userMs) + " ms frames");
        const int shown = QXVEditorBase::shownFrameIntervalMs(c.displayMs, c.userMs);
        EXPECT_EQ(shown, c.shownMs);
        if (c.displayMs <= 0)
            continue;
        EXPECT_LE(shown, std::max(c.displayMs, QXVEditorBase::maxShownFrameIntervalMs));
        // The frames fall on the same times: the first tick due after each frame.
        const auto firstDue = [&](int tickMs)
        {
            int t = tickMs;
            while (!QXVComponent::isFrameDue(t / 1000.0, 0.0, c.userMs))
                t += tickMs;
            return t;
        };
        EXPECT_EQ(firstDue(shown), firstDue(c.displayMs));
    }
}

// A host that hides its window (unmaps it) without deleting the editor: the
// editor's frame callbacks stop and the processor counts it as closed; shown
// again, the same callbacks run again.
TEST_F(HostKeysOnScreen, AHiddenHostWindowStopsTheFrameCallbacksUntilItShowsAgain)
{
    HostWindow host;
    if (!host.isOpen())
        GTEST_SKIP() << "no X connection of the test's own";
    editor->addToDesktop(0, reinterpret_cast<void*>(host.handle()));
    editor->setVisible(true);
    runMessageLoopFor(300);
    ASSERT_TRUE(editor->isWindowViewable());

    const auto running = [&]
    {
        std::vector<const QXVComponent*> found;
        std::function<void(juce::Component&)> walk = [&](juce::Component& c)
        {
            if (auto* q = dynamic_cast<QXVComponent*>(&c))
                if (q->getVBlankAttachment() != nullptr)
                    found.push_back(q);
            for (auto* child : c.getChildren())
                walk(*child);
        };
        walk(*editor);
        return found;
    };
    const auto before = running();
    ASSERT_FALSE(before.empty()) << "the shown page animates something";
    auto* processor = instance->processor.get();
    EXPECT_TRUE(processor->editorOpen.load());

    auto& window = *editor->getPeer();
    // Shown, the window ticks only when a frame of the views can fall due; the
    // viewability check (four times a second) sets it.
    const int shownInterval =
        QXVEditorBase::shownFrameIntervalMs(qxv::compat::displayFrameIntervalMs(window),
                                            instance->processor->getGlobalInfo()->getFrameIntervalMs());
    if (qxv::compat::displayFrameIntervalMs(window) == 10)
    {
        EXPECT_EQ(shownInterval, 20) << "Xvfb's 100 Hz serves 50 frames a second";
    }
    const auto isShownInterval = [&] { return qxv::compat::windowFrameIntervalMs(window) == shownInterval; };
    EXPECT_TRUE(dispatchUntil(isShownInterval, 5000));
    const auto displayInterval = qxv::compat::windowFrameIntervalMs(window);
    EXPECT_GT(displayInterval, 0);
    EXPECT_LT(displayInterval, 1000 / QXVEditorBase::hiddenFrameRateHz);
    // The framework gives it the display's rate again when the window moves; a later check sets it again.
    editor->setTopLeftPosition(editor->getX() + 1, editor->getY());
    dispatchUntil([&] { return !isShownInterval(); }, 1000);
    EXPECT_TRUE(dispatchUntil(isShownInterval, 5000)) << "after a move of the shown window";

    host.setMapped(false);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    EXPECT_FALSE(editor->isWindowViewable());
    EXPECT_TRUE(running().empty()) << "no frame callback while the window is hidden";
    EXPECT_FALSE(processor->editorOpen.load()) << "the session counts the editor as closed";
    EXPECT_EQ(qxv::compat::windowFrameIntervalMs(window), 1000 / QXVEditorBase::hiddenFrameRateHz)
        << "the window's frame timer slows";
    // The framework gives it the display's rate again when the window moves; the next check slows it.
    editor->setTopLeftPosition(editor->getX() + 1, editor->getY());
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 2);
    EXPECT_EQ(qxv::compat::windowFrameIntervalMs(window), 1000 / QXVEditorBase::hiddenFrameRateHz)
        << "after a move of the hidden window";

    host.setMapped(true);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    EXPECT_TRUE(editor->isWindowViewable());
    EXPECT_EQ(qxv::compat::windowFrameIntervalMs(window), displayInterval);
    const auto after = running();
    // Each one that ran before and still asks for its callback runs again (some,
    // such as a knob's short animation, stop asking of themselves).
    for (const auto* component : before)
        if (component->isCallingVBlankCallback() &&
            std::find(after.begin(), after.end(), component) == after.end())
            ADD_FAILURE() << "not running again: " << typeid(*component).name() << " '"
                          << component->getName() << "' suspended " << component->isFrameCallbackSuspended()
                          << " asks " << component->isCallingVBlankCallback();
    EXPECT_TRUE(processor->editorOpen.load());

    // A page hidden meanwhile stays without its callbacks.
    host.setMapped(false);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    editor->getMainView()->showView(QXVMainPage::Explore);
    host.setMapped(true);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    for (const auto* page : editor->getMainView()->getPages())
        if (page != nullptr && !page->isVisible())
            for (const auto* component : running())
                EXPECT_FALSE(page->isParentOf(component)) << "a hidden page runs " << component->getName();
    editor->removeFromDesktop();
}

namespace
{
// The share of pixels of two images of one size whose channels differ by at most 8.
double matchingShare(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getWidth() * a.getHeight() == 0)
        return 0.0;
    int same = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            same += std::abs(p.getRed() - q.getRed()) <= 8 && std::abs(p.getGreen() - q.getGreen()) <= 8 &&
                            std::abs(p.getBlue() - q.getBlue()) <= 8
                        ? 1
                        : 0;
        }
    return same / static_cast<double>(a.getWidth() * a.getHeight());
}

// A component around the editor, sizing it to itself, as the plug-in formats' wrappers do.
struct Wrapper : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void resized() override
    {
        if (auto* child = getChildComponent(0))
            child->setBounds(getLocalBounds());
    }
};

// The host's window holds the editor's outermost component: the editor itself,
// or a wrapper's component around it.
class HiddenHostWindowOnScreen : public HostKeysOnScreen
{
protected:
    void TearDown() override
    {
        if (wrapper != nullptr)
        {
            wrapper->removeFromDesktop();
            wrapper->removeChildComponent(editor);
            wrapper.reset();
        }
        else if (editor != nullptr)
            editor->removeFromDesktop();
        HostKeysOnScreen::TearDown();
    }

    juce::Component& putIntoHost(HostWindow& host, bool wrapped)
    {
        juce::Component* top = editor;
        if (wrapped)
        {
            wrapper = std::make_unique<Wrapper>();
            wrapper->setOpaque(true);
            wrapper->addAndMakeVisible(*editor);
            wrapper->setSize(editor->getWidth(), editor->getHeight());
            top = wrapper.get();
        }
        top->addToDesktop(0, reinterpret_cast<void*>(host.handle()));
        top->setVisible(true);
        runMessageLoopFor(300);
        return *top;
    }

    // The top's one window in the host's, viewable, of the top's size.
    void expectOneWindowIn(HostWindow& host, juce::Component& top)
    {
        auto* peer = juce::ComponentPeer::getPeerFor(&top);
        ASSERT_NE(peer, nullptr) << "no window after showing";
        const auto windows = host.children();
        ASSERT_EQ(windows.size(), 1u) << "one window of the editor in the host's";
        EXPECT_EQ(windows.front(), reinterpret_cast<unsigned long>(peer->getNativeHandle()));
        int w = 0, h = 0;
        EXPECT_EQ(host.isViewable(windows.front(), &w, &h), std::optional<bool>(true));
        EXPECT_EQ(w, top.getWidth());
        EXPECT_EQ(h, top.getHeight());
    }

    std::unique_ptr<juce::Component> wrapper;
};
} // namespace

// Rounds of a host hiding its window (the editor's stays mapped inside it) and
// showing it again, with the editor alone or in a wrapper's component: while
// hidden the editor is not viewable and keeps its one window; shown, that same
// window is viewable again (neither lost nor doubled), of the size the host
// gave meanwhile, with the picture of what the editor shows now (another page
// chosen while hidden), and the keyboard focus and keys work.
TEST_F(HiddenHostWindowOnScreen, HideAndShowRoundsKeepOneWindowWithTheCurrentPicture)
{
    for (const bool wrapped : {false, true})
    {
        SCOPED_TRACE(wrapped ? "in a wrapper's component" : "the editor itself");
        HostWindow host;
        if (!host.isOpen())
            GTEST_SKIP() << "no X connection of the test's own";
        auto& top = putIntoHost(host, wrapped);
        ASSERT_TRUE(editor->isWindowViewable());
        ASSERT_NO_FATAL_FAILURE(expectOneWindowIn(host, top));
        const int peers = juce::ComponentPeer::getNumPeers();
        const auto window = reinterpret_cast<unsigned long>(top.getPeer()->getNativeHandle());
        auto* processor = instance->processor.get();

        // A view that takes the keyboard, focused before the host hides its window.
        juce::TextEditor field;
        field.setBounds(0, 0, 40, 20);
        top.addAndMakeVisible(field);
        field.grabKeyboardFocus();
        const bool focusable = field.hasKeyboardFocus(false);

        const QXVMainPage::Page pages[] = {QXVMainPage::Explore, QXVMainPage::Effects, QXVMainPage::Engine};
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            host.setMapped(false);
            ASSERT_TRUE(dispatchUntil([&] { return !editor->isWindowViewable(); }, 3000));
            EXPECT_EQ(host.children(), std::vector<unsigned long>{window}) << "the one window stays";
            EXPECT_EQ(host.isViewable(window), std::optional<bool>(false));
            EXPECT_EQ(juce::ComponentPeer::getNumPeers(), peers);
            EXPECT_FALSE(processor->editorOpen.load());

            // Meanwhile the host sizes the window and another page is chosen.
            top.setSize(top.getWidth() - 20, top.getHeight() - 14);
            editor->getMainView()->showView(pages[round]);

            host.setMapped(true);
            ASSERT_TRUE(dispatchUntil([&] { return editor->isWindowViewable(); }, 3000));
            EXPECT_TRUE(processor->editorOpen.load());
            ASSERT_NO_FATAL_FAILURE(expectOneWindowIn(host, top));
            EXPECT_EQ(host.children(), std::vector<unsigned long>{window});
            EXPECT_EQ(juce::ComponentPeer::getNumPeers(), peers);

            // What the window shows is what the editor draws now (its other
            // page and size), not what it showed before.
            const int w = juce::jmin(top.getWidth(), 1200), h = juce::jmin(top.getHeight(), 800);
            double share = 0.0;
            dispatchUntil(
                [&]
                {
                    const auto expected = snapshotOf(top).getClippedImage({0, 0, w, h});
                    share = matchingShare(host.grab(w, h), expected);
                    return share >= 0.9;
                },
                3000);
            EXPECT_GE(share, 0.9) << "the window's picture against the editor's";

            // The keyboard: a view takes the focus and the keys; unused keys still reach the host.
            if (focusable)
            {
                field.grabKeyboardFocus();
                EXPECT_TRUE(field.hasKeyboardFocus(false));
                field.setText("", false);
                top.getPeer()->handleKeyPress(juce::KeyPress('x', {}, 'x'));
                EXPECT_EQ(field.getText(), "x");
                field.giveAwayKeyboardFocus();
            }
            std::vector<juce::KeyPress> forwarded;
            QXVHostWindow::Listener::setForwardForTesting(
                [&](juce::Component&, const juce::KeyPress& key)
                {
                    forwarded.push_back(key);
                    return true;
                });
            top.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::F5Key));
            QXVHostWindow::Listener::setForwardForTesting({});
            EXPECT_EQ(forwarded.size(), 1u) << "an unused key goes to the host";
        }
        top.removeChildComponent(&field);
        TearDown();
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
    }
}

// A window the host unmapped itself: not viewable, the same window, viewable
// again once mapped. Asked about a window that is gone, the viewability check
// has no answer and raises no X error (the test's handler fails on any).
TEST_F(HiddenHostWindowOnScreen, AnUnmappedWindowIsNotViewableAndAWindowThatIsGoneHasNoAnswer)
{
    HostWindow host;
    if (!host.isOpen())
        GTEST_SKIP() << "no X connection of the test's own";
    auto& top = putIntoHost(host, true);
    const auto window = reinterpret_cast<unsigned long>(top.getPeer()->getNativeHandle());
    host.setMapped(window, false);
    ASSERT_TRUE(dispatchUntil([&] { return !editor->isWindowViewable(); }, 3000));
    EXPECT_EQ(host.children(), std::vector<unsigned long>{window});
    host.setMapped(window, true);
    ASSERT_TRUE(dispatchUntil([&] { return editor->isWindowViewable(); }, 3000));
    EXPECT_EQ(reinterpret_cast<unsigned long>(top.getPeer()->getNativeHandle()), window);

    HostWindow gone;
    ASSERT_TRUE(gone.isOpen());
    const auto handle = gone.handle();
    EXPECT_EQ(QXVHostWindow::isViewable(reinterpret_cast<void*>(handle)), std::optional<bool>(true));
    gone.destroy();
    EXPECT_EQ(QXVHostWindow::isViewable(reinterpret_cast<void*>(handle)), std::nullopt);
    top.removeFromDesktop(); // before the host's window goes
}

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct HostWindow::Impl
{
    Display* display = nullptr;
    Window window = 0;
};

HostWindow::HostWindow() : impl(new Impl)
{
    impl->display = XOpenDisplay(nullptr);
    if (impl->display == nullptr)
        return;
    const int screen = DefaultScreen(impl->display);
    impl->window = XCreateSimpleWindow(impl->display, RootWindow(impl->display, screen), 0, 0, 1200, 800, 0,
                                       BlackPixel(impl->display, screen), BlackPixel(impl->display, screen));
    XSelectInput(impl->display, impl->window, KeyPressMask | KeyReleaseMask);
    XMapWindow(impl->display, impl->window);
    XSync(impl->display, False);
}

HostWindow::~HostWindow()
{
    if (impl->display != nullptr)
    {
        if (impl->window != 0)
            XDestroyWindow(impl->display, impl->window);
        XCloseDisplay(impl->display);
    }
    delete impl;
}

bool HostWindow::isOpen() const
{
    return impl->display != nullptr && impl->window != 0;
}

void HostWindow::setMapped(bool mapped)
{
    if (mapped)
        XMapWindow(impl->display, impl->window);
    else
        XUnmapWindow(impl->display, impl->window);
    XSync(impl->display, False);
}

unsigned long HostWindow::handle() const
{
    return impl->window;
}

std::vector<unsigned long> HostWindow::children() const
{
    std::vector<unsigned long> found;
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (impl->window != 0 && XQueryTree(impl->display, impl->window, &root, &parent, &list, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            found.push_back(list[i]);
        if (list != nullptr)
            XFree(list);
    }
    return found;
}

std::optional<bool> HostWindow::isViewable(unsigned long window, int* width, int* height) const
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(impl->display, window, &attributes) == 0)
        return std::nullopt;
    if (width != nullptr)
        *width = attributes.width;
    if (height != nullptr)
        *height = attributes.height;
    return attributes.map_state == IsViewable;
}

juce::Image HostWindow::grab(int width, int height) const
{
    juce::Image image(juce::Image::RGB, width, height, true);
    XImage* x = XGetImage(impl->display, impl->window, 0, 0, static_cast<unsigned int>(width),
                          static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (x == nullptr)
        return image;
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px)
        {
            const auto pixel = XGetPixel(x, px, y);
            image.setPixelAt(px, y,
                             juce::Colour(static_cast<juce::uint32>(0xff000000u | (pixel & 0xffffffu))));
        }
    XDestroyImage(x);
    return image;
}

void HostWindow::destroy()
{
    if (impl->window == 0)
        return;
    XDestroyWindow(impl->display, impl->window);
    XSync(impl->display, False);
    impl->window = 0;
}

void HostWindow::setMapped(unsigned long window, bool mapped)
{
    if (mapped)
        XMapWindow(impl->display, window);
    else
        XUnmapWindow(impl->display, window);
    XSync(impl->display, False);
}

void HostWindow::sendKeys(unsigned long window, const std::vector<unsigned long>& keysyms)
{
    for (const auto keysym : keysyms)
    {
        XEvent event{};
        event.xkey.display = impl->display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(impl->display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(impl->display, static_cast<KeySym>(keysym));
        event.xkey.state = keysym >= 'A' && keysym <= 'Z' ? ShiftMask : 0;
        for (const int type : {KeyPress, KeyRelease})
        {
            event.type = type;
            XSendEvent(impl->display, window, False, NoEventMask, &event);
        }
    }
    XSync(impl->display, False);
}

std::vector<unsigned long> HostWindow::sendBackKeysTo(unsigned long window, int waitMs)
{
    std::vector<unsigned long> presses;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(waitMs);
    while (presses.empty() && juce::Time::getMillisecondCounter() < end)
    {
        XSync(impl->display, False);
        while (XPending(impl->display) > 0)
        {
            XEvent event;
            XNextEvent(impl->display, &event);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            if (event.type == KeyPress)
                presses.push_back(XLookupKeysym(&event.xkey, 0));
            event.xkey.window = window;
            XSendEvent(impl->display, window, False, NoEventMask, &event);
        }
        XSync(impl->display, False);
        runMessageLoopFor(10);
    }
    return presses;
}

void HostWindow::takeFocus()
{
    XSetInputFocus(impl->display, impl->window, RevertToParent, CurrentTime);
    XSync(impl->display, False);
}

std::vector<unsigned long> HostWindow::pressesWaiting()
{
    std::vector<unsigned long> presses;
    XSync(impl->display, False);
    while (XPending(impl->display) > 0)
    {
        XEvent event;
        XNextEvent(impl->display, &event);
        if (event.type == KeyPress)
            presses.push_back(XLookupKeysym(&event.xkey, 0));
    }
    return presses;
}

unsigned long HostWindow::focusedWindow() const
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(impl->display, &focused, &revert);
    return focused;
}

std::vector<unsigned long> HostWindow::pressesReceived(int waitMs, std::vector<unsigned long>* releases)
{
    std::vector<unsigned long> presses;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(waitMs);
    while (juce::Time::getMillisecondCounter() < end)
    {
        while (XPending(impl->display) > 0)
        {
            XEvent event;
            XNextEvent(impl->display, &event);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            const auto keysym = XLookupKeysym(&event.xkey, 0);
            if (event.type == KeyPress)
                presses.push_back(keysym);
            else
            {
                if (releases != nullptr)
                    releases->push_back(keysym);
                return presses;
            }
        }
        runMessageLoopFor(10);
    }
    return presses;
}
