// A VST2 host on X11 resizes only its own window that holds the editor's: the
// editor's outermost component follows that window, the design fitted and
// centred in it, without growing in a loop with a host that answers each
// resize; other formats and a hidden window do not follow.

#include "ui/UiTestSupport.h"

#include "support/BareProcessor.h"
#include "support/MessageLoop.h"
#include "ui/shell/QXVHostWindow.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::ScopedWrapperType;

namespace
{
using Size = QXVHostWindow::ParentFollower::Size;

// The host's window: one of its own on the desktop.
class HostWindow : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
};

// The wrapper's component: holds the editor and gives it its own bounds, as
// the VST2 wrapper's does.
class Holder : public juce::Component
{
public:
    explicit Holder(juce::Component& editor)
    {
        setOpaque(true);
        addAndMakeVisible(editor);
        setSize(editor.getWidth(), editor.getHeight());
    }
    ~Holder() override { removeAllChildren(); }
    void resized() override
    {
        if (auto* editor = getChildComponent(0))
            editor->setBounds(getLocalBounds());
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// A host that answers each resize of the holder by making its window bigger again.
class GrowingHost : public juce::ComponentListener
{
public:
    explicit GrowingHost(juce::Component& w) : window(w) {}
    void componentMovedOrResized(juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized)
            window.setSize(c.getWidth() + step, c.getHeight() + step);
    }
    static constexpr int step = 40;

private:
    juce::Component& window;
};

class EditorInHostWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
    }

    void open(juce::AudioProcessor::WrapperType type)
    {
        {
            const ScopedWrapperType wrapper(type);
            instance = std::make_unique<Instance>();
        }
        ASSERT_EQ(instance->processor->wrapperType, type);
        instance->processor->prepareToPlay(48000.0, 512);
        editor = &instance->openEditor();
        host.setBounds(20, 20, editor->getWidth(), editor->getHeight());
        host.addToDesktop(0);
        host.setVisible(true);
        holder = std::make_unique<Holder>(*editor);
        holder->addToDesktop(0, host.getWindowHandle());
        holder->setVisible(true);
        ASSERT_TRUE(dispatchUntil([&] { return editor->isShowing(); }, 3000));
        runMessageLoopFor(2 * QXVEditorBase::viewableCheckIntervalMs + 100);
    }

    void TearDown() override
    {
        QXVEditorBase::setViewableProbeForTesting({});
        if (holder != nullptr)
            holder->removeFromDesktop();
        holder.reset();
        if (instance != nullptr)
        {
            instance->closeEditor();
            instance->processor->releaseResources();
        }
        host.removeFromDesktop();
        runMessageLoopFor(50);
    }

    juce::Point<int> holderSize() const { return {holder->getWidth(), holder->getHeight()}; }

    bool followsWithinPolls(juce::Point<int> size, int polls = 8)
    {
        return dispatchUntil([&] { return holderSize() == size; },
                             polls * QXVEditorBase::viewableCheckIntervalMs);
    }

    // Where the design is drawn, in the editor's pixels.
    juce::Rectangle<float> designArea() const
    {
        auto* view = editor->getMainView();
        return editor->getLocalArea(view, view->getLocalBounds().toFloat());
    }

    // Writes the holder at scale 1 and 2 into the folder in TESSALY_HOST_WINDOW_SHOTS, when set.
    void writeShots(const juce::String& name) const
    {
        const char* folder = std::getenv("TESSALY_HOST_WINDOW_SHOTS");
        if (folder == nullptr)
            return;
        for (const float scale : {1.0f, 2.0f})
        {
            const auto image = holder->createComponentSnapshot(holder->getLocalBounds(), true, scale);
            const auto file = juce::File(folder).getChildFile(name + "@" + juce::String(scale, 0) + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
    HostWindow host;
    std::unique_ptr<Holder> holder;
};
} // namespace

TEST_F(EditorInHostWindow, AVst2EditorFollowsTheHostsWindowFittedAndCentred)
{
    open(juce::AudioProcessor::wrapperType_VST);
    const int designWidth = TessalyAudioProcessorEditor::designWidth;
    const int designHeight = TessalyAudioProcessorEditor::designHeight;
    const struct
    {
        int width, height;
    } cases[] = {{1800, 760}, {900, 900}, {1300, 754}, {2200, 1440}, {1100, 720}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        host.setSize(c.width, c.height);
        ASSERT_TRUE(followsWithinPolls({c.width, c.height}))
            << "the holder is " << holderSize().x << " x " << holderSize().y;
        ASSERT_EQ(editor->getBounds(), holder->getLocalBounds());
        ASSERT_EQ(holder->getPeer()->getBounds().getWidth(), c.width);
        ASSERT_EQ(holder->getPeer()->getBounds().getHeight(), c.height);

        // The whole design, scaled by the smaller ratio and centred.
        const double scale = std::min(c.width / double(designWidth), c.height / double(designHeight));
        const auto area = designArea();
        EXPECT_NEAR(area.getWidth(), designWidth * scale, 1.0);
        EXPECT_NEAR(area.getHeight(), designHeight * scale, 1.0);
        EXPECT_GE(area.getX(), 0.0f);
        EXPECT_GE(area.getY(), 0.0f);
        EXPECT_LE(area.getRight(), c.width + 0.5f);
        EXPECT_LE(area.getBottom(), c.height + 0.5f);
        EXPECT_NEAR(area.getX(), c.width - area.getRight(), 1.0);
        EXPECT_NEAR(area.getY(), c.height - area.getBottom(), 1.0);

        // The stored scale is the one that fits (within the stored limits).
        const double stored = std::clamp(scale, 0.5, 2.0);
        EXPECT_TRUE(dispatchUntil(
            [&]
            {
                const auto s = instance->settings().getEditorScaleFactor();
                return s && std::abs(*s - stored) < 1e-3;
            },
            2000))
            << instance->settings().getEditorScaleFactor().value_or(0.0) << " against " << stored;
        writeShots("host-window-" + juce::String(c.width) + "x" + juce::String(c.height));
    }

    // Never beyond the editor's limits (four times the design, half of it), each side on its own.
    host.setSize(designWidth * 5, 300);
    ASSERT_TRUE(followsWithinPolls({designWidth * 4, designHeight / 2}))
        << "the holder is " << holderSize().x << " x " << holderSize().y;
}

TEST_F(EditorInHostWindow, AHostThatAnswersEachResizeByGrowingDoesNotMakeTheEditorGrow)
{
    open(juce::AudioProcessor::wrapperType_VST);
    GrowingHost growing(host);
    holder->addComponentListener(&growing);
    host.setSize(1300, 800);
    ASSERT_TRUE(followsWithinPolls({1300, 800}));
    runMessageLoopFor(12 * QXVEditorBase::viewableCheckIntervalMs);
    const auto settled = holderSize();
    // An answer that settled is followed once; the next is not (two answers in a row).
    EXPECT_LE(settled.x, 1300 + GrowingHost::step);
    EXPECT_LE(settled.y, 800 + GrowingHost::step);
    runMessageLoopFor(8 * QXVEditorBase::viewableCheckIntervalMs);
    EXPECT_EQ(holderSize(), settled);
    EXPECT_LE(host.getWidth(), 1300 + 2 * GrowingHost::step);

    // A later change of the host's own is followed again.
    holder->removeComponentListener(&growing);
    host.setSize(1500, 700);
    EXPECT_TRUE(followsWithinPolls({1500, 700}))
        << "the holder is " << holderSize().x << " x " << holderSize().y;
}

TEST_F(EditorInHostWindow, AHiddenWindowFollowsOnlyOnceItIsViewable)
{
    open(juce::AudioProcessor::wrapperType_VST);
    std::optional<bool> viewable = false;
    QXVEditorBase::setViewableProbeForTesting([&](const QXVEditorBase&) { return viewable; });
    ASSERT_TRUE(dispatchUntil([&] { return !editor->isWindowViewable(); }, 2000));
    const auto before = holderSize();
    host.setSize(1600, 800);
    runMessageLoopFor(6 * QXVEditorBase::viewableCheckIntervalMs);
    EXPECT_EQ(holderSize(), before);
    viewable = true;
    EXPECT_TRUE(followsWithinPolls({1600, 800}));
}

TEST_F(EditorInHostWindow, OtherFormatsLeaveTheSizeToTheirHost)
{
    for (const auto type :
         {juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone})
    {
        SCOPED_TRACE(static_cast<int>(type));
        open(type);
        const auto before = holderSize();
        host.setSize(1800, 760);
        runMessageLoopFor(6 * QXVEditorBase::viewableCheckIntervalMs);
        EXPECT_EQ(holderSize(), before);
        TearDown();
    }
}

// The follower on its own: sequences of what one poll after another sees.
TEST(ParentFollower, FollowsTheHostsOwnChangesAndNotItsAnswers)
{
    const std::optional<Size> none;
    const struct Step
    {
        std::optional<Size> parent;
        Size own;
        std::optional<Size> expected;
    } sequences[][7] = {
        // The first sighting is the baseline; a change by itself is followed.
        {{Size{1100, 720}, {1100, 720}, none}, {Size{1800, 760}, {1100, 720}, Size{1800, 760}}},
        // A change to the component's own size needs nothing.
        {{Size{500, 500}, {1100, 720}, none}, {Size{1100, 720}, {1100, 720}, none}},
        // The answer to the follow is not followed until it settled, then once only.
        {{Size{1100, 720}, {1100, 720}, none},
         {Size{1300, 800}, {1100, 720}, Size{1300, 800}},
         {Size{1340, 840}, {1300, 800}, none},
         {Size{1340, 840}, {1300, 800}, Size{1340, 840}},
         {Size{1380, 880}, {1340, 840}, none},
         {Size{1380, 880}, {1340, 840}, none},
         {Size{1380, 880}, {1340, 840}, none}},
        // A move of the user's soon after a follow is taken for an answer, and followed once it settled.
        {{Size{1100, 720}, {1100, 720}, none},
         {Size{1800, 760}, {1100, 720}, Size{1800, 760}},
         {Size{1900, 800}, {1800, 760}, none},
         {Size{1900, 800}, {1800, 760}, Size{1900, 800}},
         {Size{1900, 800}, {1900, 800}, none},
         {Size{1900, 800}, {1900, 800}, none},
         {Size{1700, 700}, {1900, 800}, Size{1700, 700}}},
        // A resize of ours that the host does not answer: two polls later its changes count again.
        {{Size{1100, 720}, {1100, 720}, none},
         {Size{1100, 720}, {1320, 864}, none},
         {Size{1100, 720}, {1320, 864}, none},
         {Size{1100, 720}, {1320, 864}, none},
         {Size{1600, 800}, {1320, 864}, Size{1600, 800}}},
        // Without a parent (a window of its own) nothing is followed, and the next is a new baseline.
        {{Size{1100, 720}, {1100, 720}, none},
         {none, {1100, 720}, none},
         {Size{1800, 760}, {1100, 720}, none},
         {Size{1900, 760}, {1100, 720}, Size{1900, 760}}},
    };
    int index = 0;
    for (const auto& sequence : sequences)
    {
        QXVHostWindow::ParentFollower follower;
        int poll = 0;
        for (const auto& step : sequence)
        {
            if (!step.parent && step.own == Size{} && !step.expected)
                break;
            SCOPED_TRACE("sequence " + std::to_string(index) + ", poll " + std::to_string(poll++));
            EXPECT_EQ(follower.next(step.parent, step.own), step.expected);
        }
        ++index;
    }
}
