/*
 * Checks the editor's frame from outside: the screenshots it writes, the renderer it picks, and
 * the order in which it is torn down. The screenshot tests fix the clock, the home folder and the
 * program starts, so that file names and the opened folder can be compared exactly. The renderer
 * tests change a stored setting, post the message that announces it and read the choice back,
 * mostly with a recorder in place of real OpenGL. The teardown tests look at shared state while
 * the views are being deleted, and count the objects left after many rounds. Hooks that replace
 * static behaviour are put back afterwards, since they would otherwise reach into later tests.
 */
#include "ui/UiTestSupport.h"

#include "ui/shell/QXVTessalyMainView.h"

#include "constants/QXVMessageNames.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/RecordedStarts.h"
#include "ui/shell/QXVScreenshot.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <functional>
#include <unistd.h>

using namespace tessaly::test::ui;
using tessaly::test::RecordedStarts;
using tessaly::test::ScopedEnvironmentVariable;
using tessaly::test::ScopedTestFolders;

namespace
{
// 2026-12-19 16:05:09, local time.
juce::Time screenshotTime()
{
    // juce::Time counts months from 0, so 11 is December. The last argument asks for local time,
    // which keeps the expected name the same in any time zone.
    return juce::Time(2026, 11, 19, 16, 5, 9, 0, true);
}

const juce::String screenshotName = "Tessaly 19 Dec 2026 4:05:09pm.png";

// An editor at scale 1 with its own home folder and a fixed clock, the
// program starts recorded.
class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The call hands back the clock it replaces, which TearDown needs in order to restore it.
        // It is set before the editor exists.
        previousClock = QXVEditorBase::setScreenshotClockForTesting(screenshotTime);
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        ASSERT_TRUE(home().createDirectory());
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
        // The image sizes expected below are worked out from this one, so a different opening size
        // stops the test here.
        ASSERT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    }
    void TearDown() override
    {
        // The editor goes first, while the fixed clock is still in place; the clock is static and
        // would outlast this fixture.
        instance.reset();
        QXVEditorBase::setScreenshotClockForTesting(std::move(previousClock));
    }

    juce::File home() const { return folders.root().getChildFile("home"); }
    juce::File desktop() const { return home().getChildFile("Desktop"); }
    // The tests look at the files straight after this call without running a message loop, so they
    // count on the screenshot being taken before postMessage() returns.
    void post() const
    {
        instance->processor->getMessageManager()->postMessage(QXVMessageNames::TAKE_UI_SCREENSHOT, {}, {}, {},
                                                              {});
    }
    static juce::Image load(const juce::File& file) { return juce::ImageFileFormat::loadFrom(file); }
    // The files of the folder, hidden ones too.
    static juce::StringArray filesIn(const juce::File& folder)
    {
        // Visible files are listed first, then all files, and a name found twice is added once.
        // Sorting makes the result independent of the order in which the file system lists them.
        juce::StringArray names;
        for (const auto& f :
             folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
            names.add(f.getFileName());
        for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
            names.addIfNotAlreadyThere(f.getFileName());
        names.sort(false);
        return names;
    }

    ScopedTestFolders folders;
    // Its initialiser reads folders, so it must stay declared after it. Members are destroyed in
    // reverse, so the temporary folders outlive the variable that points into them.
    ScopedEnvironmentVariable homeVariable{"HOME", folders.root().getChildFile("home").getFullPathName()};
    RecordedStarts starts;
    QXVEditorBase::Clock previousClock;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
};
} // namespace

// Hours 0 and 12 are the edges of a twelve-hour clock: both print as 12, one am and one pm. The
// day has no leading zero, while minutes and seconds keep two digits, as in 12:07:05am.
TEST(ScreenshotName, IsTheLocalTimeOnTheTwelveHourClock)
{
    EXPECT_EQ(QXVScreenshot::fileNameFor(screenshotTime()), screenshotName);
    EXPECT_EQ(QXVScreenshot::fileNameFor(juce::Time(2027, 0, 3, 0, 7, 5, 0, true)),
              "Tessaly 3 Jan 2027 12:07:05am.png");
    EXPECT_EQ(QXVScreenshot::fileNameFor(juce::Time(2027, 6, 30, 12, 0, 0, 0, true)),
              "Tessaly 30 Jul 2027 12:00:00pm.png");
}

TEST_F(ScreenshotTest, WritesTwiceTheEditorsSizeToTheDesktopAndShowsItsFolder)
{
    ASSERT_TRUE(desktop().createDirectory());
    editor->getMainView()->setVisible(false); // the editor's own background shows
    post();
    const auto file = desktop().getChildFile(screenshotName);
    ASSERT_TRUE(file.existsAsFile());
    const auto image = load(file);
    // Twice 1100 x 720 gives 2200 x 1440.
    EXPECT_EQ(image.getWidth(), 2200);
    EXPECT_EQ(image.getHeight(), 1440);
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 20), 0xff1c1f24u));
    ASSERT_EQ(starts.starts.size(), 1u);
    EXPECT_EQ(starts.starts[0], juce::StringArray(juce::String("xdg-open"), desktop().getFullPathName()));
    // The comparison covers hidden files as well, so a leftover temporary under a dot name would
    // fail it.
    EXPECT_EQ(filesIn(desktop()), juce::StringArray(screenshotName)) << "no temporary file is left";

    // At scale 1.5 the image is 3300 x 2160, under the next free name.
    editor->setSize(1650, 1080);
    // The clock has not moved, so the same name comes up again and the number (2) has to tell the
    // files apart.
    post();
    const auto second = desktop().getChildFile("Tessaly 19 Dec 2026 4:05:09pm (2).png");
    ASSERT_TRUE(second.existsAsFile());
    EXPECT_EQ(load(second).getWidth(), 3300);
    EXPECT_EQ(load(second).getHeight(), 2160);
    EXPECT_EQ(load(file).getWidth(), 2200) << "the first is kept";
    EXPECT_EQ(starts.starts.size(), 2u);
}

TEST_F(ScreenshotTest, NeverTouchesAFileOfTheSameName)
{
    ASSERT_TRUE(desktop().createDirectory());
    const auto own = desktop().getChildFile(screenshotName);
    const juce::String ownText = "the user's own file";
    ASSERT_TRUE(own.replaceWithText(ownText));
    // With the plain name and (2) both taken, the search must go on to (3) and not stop after one
    // try.
    ASSERT_TRUE(
        desktop().getChildFile("Tessaly 19 Dec 2026 4:05:09pm (2).png").replaceWithText("also theirs"));

    const auto written = editor->takeScreenshot();
    EXPECT_EQ(written, desktop().getChildFile("Tessaly 19 Dec 2026 4:05:09pm (3).png"));
    EXPECT_EQ(own.loadFileAsString(), ownText) << "kept byte for byte";
    EXPECT_EQ(desktop().getChildFile("Tessaly 19 Dec 2026 4:05:09pm (2).png").loadFileAsString(),
              "also theirs");
    EXPECT_EQ(load(written).getWidth(), 2200);
}

// SetUp makes the home folder but no Desktop inside it, so the screenshot falls back to home, and
// that is also the folder opened.
TEST_F(ScreenshotTest, GoesToTheHomeFolderWithoutADesktop)
{
    post();
    const auto file = home().getChildFile(screenshotName);
    ASSERT_TRUE(file.existsAsFile());
    ASSERT_EQ(starts.starts.size(), 1u);
    EXPECT_EQ(starts.starts[0], juce::StringArray(juce::String("xdg-open"), home().getFullPathName()));
}

TEST_F(ScreenshotTest, AnUnwritableFolderGetsNothingAndNothingIsShown)
{
    // A folder no file can be made in, even for root.
    ASSERT_EQ(::symlink("/proc/self", desktop().getFullPathName().toRawUTF8()), 0);
    // The link counts as a directory, so Desktop is chosen as the target and the write itself is
    // what fails. The fallback to the home folder is for a missing Desktop, not for a failed
    // write.
    ASSERT_TRUE(desktop().isDirectory());
    post();
    EXPECT_FALSE(desktop().getChildFile(screenshotName).exists());
    EXPECT_TRUE(starts.starts.empty());
    EXPECT_EQ(filesIn(home()), juce::StringArray()) << "nothing written anywhere else";

    // Neither an empty image nor a missing folder writes anything.
    EXPECT_EQ(QXVScreenshot::writePng({}, home(), "x.png"), juce::File());
    EXPECT_EQ(QXVScreenshot::writePng(juce::Image(juce::Image::ARGB, 4, 4, true), home().getChildFile("none"),
                                      "x.png"),
              juce::File());
    EXPECT_EQ(filesIn(home()), juce::StringArray());
}

namespace
{
// Records the OpenGL switch instead of touching OpenGL (no context in CI).
struct RecordedOpenGLSwitch
{
    // The hook captures this, so the recorder must outlive the editors that call it. The tests
    // declare it before their Instance, which is therefore destroyed first, and calls made during
    // closing still land in the list.
    RecordedOpenGLSwitch()
    {
        previous = QXVEditorBase::setOpenGLSwitchForTesting([this](QXVEditorBase&, bool attach)
                                                            { calls.push_back(attach); });
    }
    ~RecordedOpenGLSwitch() { QXVEditorBase::setOpenGLSwitchForTesting(std::move(previous)); }
    std::vector<bool> calls;
    QXVEditorBase::OpenGLSwitch previous;
};

// Real OpenGL is opt-in: an unset variable or a value other than exactly 1 leaves it out.
bool testsRealOpenGL()
{
    const char* value = std::getenv("TESSALY_TEST_OPENGL");
    return value != nullptr && juce::String(value) == "1";
}
} // namespace

TEST(EditorRenderer, WithoutAPeerNothingIsApplied)
{
    ScopedTestFolders folders;
    writeSettingsFile("ENABLE_OPEN_GL=\"1\"");
    RecordedOpenGLSwitch openGL;
    Instance instance;
    auto& editor = instance.openEditor();
    EXPECT_FALSE(editor.getRendererChoice().has_value()) << "not applied in the constructor";
    // There is still no window, so even an explicit change message must leave the choice unset.
    instance.processor->getMessageManager()->postMessage(QXVMessageNames::ENABLE_OPEN_GL_CHANGED, {}, {}, {},
                                                         {});
    EXPECT_FALSE(editor.getRendererChoice().has_value());
    EXPECT_FALSE(editor.isOpenGLAttached());
    instance.closeEditor();
    // Exactly one call, with false: nothing was attached on opening, and closing detaches without
    // asking whether anything was.
    EXPECT_EQ(openGL.calls, std::vector<bool>({false})) << "closing only detaches";
}

TEST(EditorRendererOnScreen, OpenGLOnlyForOne)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    // The setting is no plain truth value: 2, 5 and -1 are not zero yet mean off, as do text and a
    // missing entry. A null pointer stands for the missing entry and writes an empty settings
    // file.
    const struct
    {
        const char* stored;
        bool openGL;
    } cases[] = {{"0", false}, {"2", false},     {"5", false}, {"-1", false},
                 {"x", false}, {nullptr, false}, {"1", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "absent");
        ScopedTestFolders folders;
        writeSettingsFile(c.stored != nullptr ? juce::String("ENABLE_OPEN_GL=\"") + c.stored + "\"" : "");
        RecordedOpenGLSwitch openGL;
        Instance instance;
        auto& editor = instance.openEditor();
        EXPECT_TRUE(openGL.calls.empty()) << "nothing before the editor has a window";

        // Creating the window changes the component hierarchy, which is the moment the stored
        // setting is applied.
        editor.addToDesktop(0);
        ASSERT_NE(editor.getPeer(), nullptr);
        ASSERT_TRUE(editor.getRendererChoice().has_value()) << "applied when the hierarchy changed";
        EXPECT_EQ(editor.getRendererChoice()->engine, "Software Renderer");
        EXPECT_EQ(editor.getPeer()->getCurrentRenderingEngine(), 0);
        EXPECT_EQ(editor.getRendererChoice()->openGL, c.openGL);
        ASSERT_FALSE(openGL.calls.empty());
        // The last call decides, since the switch may be called more than once on the way.
        EXPECT_EQ(openGL.calls.back(), c.openGL);

        // Switched off through the settings message: detached.
        instance.settings().setProperty("ENABLE_OPEN_GL", 0);
        // The message carries no value, so the setting has to be stored before it is posted; the
        // editor reads it again.
        instance.processor->getMessageManager()->postMessage(QXVMessageNames::ENABLE_OPEN_GL_CHANGED, {}, {},
                                                             {}, {});
        EXPECT_FALSE(editor.getRendererChoice()->openGL);
        EXPECT_FALSE(openGL.calls.back());
        editor.removeFromDesktop();
    }
}

TEST(EditorRendererOnScreen, AttachesARealContextWhenAsked)
{
    if (actualScreen() == "none" || !testsRealOpenGL())
        GTEST_SKIP() << "needs a display with OpenGL and TESSALY_TEST_OPENGL=1";
    ScopedTestFolders folders;
    writeSettingsFile("ENABLE_OPEN_GL=\"1\"");
    Instance instance;
    auto& editor = instance.openEditor();
    editor.setVisible(true);
    editor.addToDesktop(0);
    EXPECT_TRUE(editor.isOpenGLAttached());
    // 0x4000000 is 64 x 1024 x 1024 = 67108864 bytes, or 64 MiB.
    EXPECT_EQ(editor.getOpenGLImageCacheSize(), static_cast<size_t>(0x4000000));
    tessaly::test::runMessageLoopFor(200);

    // Off and on again in the same window, to show that a context can be attached a second time
    // after a detach.
    instance.settings().setProperty("ENABLE_OPEN_GL", 0);
    instance.processor->getMessageManager()->postMessage(QXVMessageNames::ENABLE_OPEN_GL_CHANGED, {}, {}, {},
                                                         {});
    EXPECT_FALSE(editor.isOpenGLAttached());
    instance.settings().setProperty("ENABLE_OPEN_GL", 1);
    instance.processor->getMessageManager()->postMessage(QXVMessageNames::ENABLE_OPEN_GL_CHANGED, {}, {}, {},
                                                         {});
    EXPECT_TRUE(editor.isOpenGLAttached());
    tessaly::test::runMessageLoopFor(100);
    editor.removeFromDesktop();
    instance.closeEditor(); // attached while it closes
}

namespace
{
// A child of the main view that writes down, as it goes, what the editor had
// told the processor and the issue queue by then.
struct TeardownWitness : juce::Component
{
    explicit TeardownWitness(QXVProcessorInterface& p, std::function<void(bool, bool)> r)
        : processor(p), record(std::move(r))
    {
    }
    ~TeardownWitness() override
    {
        // Runs in the middle of the editor's teardown, so it sees the state at that moment and not
        // the final one. One queued CancelConfirm is enough to set the flag.
        bool confirmQueued = false;
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            confirmQueued = confirmQueued || dynamic_cast<QXVIssues::CancelConfirm*>(issue.get()) != nullptr;
        record(processor.editorOpen.load(), confirmQueued);
    }
    QXVProcessorInterface& processor;
    std::function<void(bool, bool)> record;
};
} // namespace

TEST(EditorTeardown, ViewsGoAfterTheEditorIsMarkedClosedAndQuestionsAreDropped)
{
    ScopedTestFolders folders;
    writeSettingsFile("");
    Instance instance;
    auto* issues = instance.processor->getActionableIssueManager();
    auto& editor = instance.openEditor();

    // Stays empty if the witness is never deleted, which the test can then tell apart from a
    // recorded pair of false values.
    std::optional<std::pair<bool, bool>> seen;
    // The witness goes when the main view goes, as the view's own children do.
    auto witness = std::make_unique<TeardownWitness>(*instance.processor,
                                                     [&](bool open, bool confirm) {
                                                         seen = {open, confirm};
                                                     });
    // A JUCE component does not own its children, so adding the witness is not enough to have it
    // deleted with the view. The listener below does that when the view announces its own
    // deletion.
    editor.getMainView()->addAndMakeVisible(*witness);
    struct Deleter : juce::ComponentListener
    {
        std::unique_ptr<TeardownWitness>* owned = nullptr;
        void componentBeingDeleted(juce::Component&) override { owned->reset(); }
    } deleter;
    deleter.owned = &witness;
    editor.getMainView()->addComponentListener(&deleter);

    // The queue may already hold issues, so the test compares against this count: two are added,
    // and after closing one must remain.
    const int before = issues->getNumIssues();
    issues->addIssue(std::make_shared<QXVIssues::CancelConfirm>(
                         instance.processor.get(), "Replace?", "d", "q", [] {}, nullptr, "Yes", "No"),
                     false, false);
    issues->addIssue(std::make_shared<QXVIssues::Notification>(instance.processor.get(), "Notice"), false,
                     false);
    ASSERT_EQ(issues->getNumIssues(), before + 2);

    instance.closeEditor();
    ASSERT_TRUE(seen.has_value());
    EXPECT_FALSE(seen->first) << "editorOpen is already clear";
    EXPECT_FALSE(seen->second) << "no confirm-or-cancel question is left";
    ASSERT_EQ(issues->getNumIssues(), before + 1);
    juce::StringArray titles;
    for (const auto& issue : issues->getIssues())
        titles.add(issue->getTitle());
    EXPECT_TRUE(titles.contains("Notice")) << "a plain notice stays";
}

TEST(EditorTeardown, OpeningAndClosingAHundredTimesLeavesNothing)
{
    ScopedTestFolders folders;
    writeSettingsFile("");
    Instance instance;
    // Counted before the first editor opens. If a round left one button behind, the count would
    // end 100 higher.
    const int buttons = QXVButton::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        instance.openEditor();
        instance.closeEditor();
    }
    EXPECT_EQ(QXVLookAndFeel::getNumInstances(), 0);
    EXPECT_EQ(QXVButton::getNumInstances(), buttons);
    // The default look is shared by the whole process, so closing must not leave the editor's own
    // look installed there.
    EXPECT_EQ(dynamic_cast<QXVLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
