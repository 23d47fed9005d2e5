#include "ui/UiTestSupport.h"

#include "ui/shell/QXVHostWindow.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

#include <vector>

using namespace tessaly::test::ui;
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
        editor.getMainView()->showView(view);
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

    host.setMapped(false);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    EXPECT_FALSE(editor->isWindowViewable());
    EXPECT_TRUE(running().empty()) << "no frame callback while the window is hidden";
    EXPECT_FALSE(processor->editorOpen.load()) << "the session counts the editor as closed";

    host.setMapped(true);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    EXPECT_TRUE(editor->isWindowViewable());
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
    editor->getMainView()->showView(2);
    host.setMapped(true);
    runMessageLoopFor(QXVEditorBase::viewableCheckIntervalMs * 3);
    for (const auto* page : editor->getMainView()->getPages())
        if (page != nullptr && !page->isVisible())
            for (const auto* component : running())
                EXPECT_FALSE(page->isParentOf(component)) << "a hidden page runs " << component->getName();
    editor->removeFromDesktop();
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
