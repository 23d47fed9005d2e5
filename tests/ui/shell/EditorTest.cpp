#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/RecordedStarts.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// The rows of the opening table: a stored EDITOR_SCALE_FACTOR (as the file
// holds it; none for absent) on a screen ("none" without a display).
struct OpeningCase
{
    const char* name;
    const char* stored;
    const char* screen;
    int width;
    int height;
    double storedAfter;
};

const OpeningCase openingCases[] = {
    {"absent", nullptr, "none", 1100, 720, 1.0},
    {"1.5 on a 3840 x 2160 screen", "1.5", "3840x2160", 1650, 1080, 1.5},
    {"1.5 on a 1280 x 800 screen", "1.5", "1280x800", 1100, 720, 1.0},
    {"2.0 on a 1920 x 1080 screen", "2.0", "1920x1080", 1375, 900, 1.25},
    {"NaN", "nan", "none", 1100, 720, 1.0},
    {"0", "0", "none", 1100, 720, 1.0},
    {"-1", "-1", "none", 1100, 720, 1.0},
    {"abc", "abc", "none", 1100, 720, 1.0},
    {"9.0", "9.0", "none", 4400, 2880, 4.0},
};

// Opens an editor for every row of the screen the run has. The settings file
// is written after the processor has read it: the editor reads it again.
void openOnThisScreen()
{
    const auto screen = actualScreen();
    if (expectedScreen().isNotEmpty())
    {
        ASSERT_EQ(screen, expectedScreen()) << "the run was started for another screen";
    }

    int rows = 0;
    for (const auto& c : openingCases)
    {
        if (screen != c.screen)
            continue;
        ++rows;
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        Instance instance;
        writeSettingsFile(c.stored != nullptr ? juce::String("EDITOR_SCALE_FACTOR=\"") + c.stored + "\""
                                              : "");
        auto& editor = instance.openEditor();

        EXPECT_EQ(editor.getWidth(), c.width);
        EXPECT_EQ(editor.getHeight(), c.height);
        EXPECT_EQ(instance.settings().getEditorScaleFactor(), c.storedAfter);
        ASSERT_TRUE(
            tessaly::test::dispatchUntil([&] { return !instance.settings().hasDeferredWrite(); }, 3000));
        const auto inFile = storedAttribute("EDITOR_SCALE_FACTOR");
        ASSERT_TRUE(inFile.has_value());
        EXPECT_EQ(inFile->getDoubleValue(), c.storedAfter);
    }
    if (rows == 0)
        GTEST_SKIP() << "no row for the screen " << screen;
}

// A fixture with one instance whose editor is open at scale 1 (no stored scale).
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
    }

    void TearDown() override { instance.reset(); }

    juce::Image snapshot() const
    {
        return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
};

// A component with a tooltip, for asking the tooltip window.
struct TipClient : juce::Component, juce::SettableTooltipClient
{
};
} // namespace

TEST(EditorOpens, AtTheRememberedScaleWithoutADisplay)
{
    if (actualScreen() != "none")
        GTEST_SKIP() << "needs a run without a display";
    openOnThisScreen();
}

TEST(EditorOpensOnScreen, AtTheRememberedScaleFittedToTheScreen)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    openOnThisScreen();
}

TEST_F(EditorTest, HostResizeStoresTheScaleAndScalesTheMainView)
{
    editor->setBoundsConstrained({0, 0, 2200, 1440});
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 2200, 1440));
    EXPECT_EQ(instance->settings().getEditorScaleFactor(), 2.0);

    auto* mainView = editor->getMainView();
    ASSERT_NE(mainView, nullptr);
    EXPECT_EQ(mainView->getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    EXPECT_EQ(mainView->getTransform(), juce::AffineTransform::scale(2.0f));
    EXPECT_TRUE(editor->getTransform().isIdentity()) << "only the main view is transformed";

    // The scale is the window's, up to its limit of four times the design size.
    editor->setBoundsConstrained({0, 0, 4400, 2880});
    EXPECT_EQ(mainView->getTransform(), juce::AffineTransform::scale(4.0f));
    EXPECT_EQ(instance->settings().getEditorScaleFactor(), 4.0);

    // A 3x window keeps its size when a preset load applies the stored scale.
    editor->setBoundsConstrained({0, 0, 3300, 2160});
    EXPECT_EQ(instance->settings().getEditorScaleFactor(), 3.0);
    if (auto* bus = dynamic_cast<QXVMessageManager*>(instance->processor->getMessageManager()))
        bus->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    tessaly::test::runMessageLoopFor(20);
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 3300, 2160));
    EXPECT_EQ(instance->settings().getEditorScaleFactor(), 3.0);
}

// A host may set any size without asking for the constraints (as hosts with
// freely resizable plug-in windows do): the whole view is drawn, scaled by the
// smaller ratio and centred on the editor's background, and the stored scale is
// the one that fits. With TESSALY_TEST_PICTURES set, each picture is written there.
TEST_F(EditorTest, AnySizeTheHostSetsShowsTheWholeViewScaledAndCentred)
{
    const struct
    {
        int width, height;
    } sizes[] = {{1300, 754}, {1800, 760}, {900, 900}, {2200, 1440}, {1100, 720}, {700, 1200}, {3000, 800}};
    auto* mainView = editor->getMainView();
    ASSERT_NE(mainView, nullptr);
    const char* pictures = std::getenv("TESSALY_TEST_PICTURES");

    for (const auto& c : sizes)
    {
        const juce::String name = juce::String(c.width) + "x" + juce::String(c.height);
        SCOPED_TRACE(name);
        editor->setSize(c.width, c.height); // as the wrappers do when the host sets the size
        ASSERT_EQ(editor->getWidth(), c.width);
        ASSERT_EQ(editor->getHeight(), c.height);

        const double scale = std::min(c.width / 1100.0, c.height / 720.0);
        const auto drawn = editor->getLocalArea(mainView, mainView->getLocalBounds().toFloat());
        EXPECT_NEAR(drawn.getWidth(), 1100.0 * scale, 1e-3);
        EXPECT_NEAR(drawn.getHeight(), 720.0 * scale, 1e-3);
        // Inside the window, centred to the pixel, touching two opposite edges.
        EXPECT_GE(drawn.getX(), 0.0f);
        EXPECT_GE(drawn.getY(), 0.0f);
        EXPECT_LE(drawn.getRight(), c.width + 1e-3f);
        EXPECT_LE(drawn.getBottom(), c.height + 1e-3f);
        EXPECT_NEAR(drawn.getX(), c.width - drawn.getRight(), 1.0);
        EXPECT_NEAR(drawn.getY(), c.height - drawn.getBottom(), 1.0);
        EXPECT_TRUE(drawn.getX() < 1.0f || drawn.getY() < 1.0f);
        EXPECT_NEAR(*instance->settings().getEditorScaleFactor(), juce::jlimit(0.5, 4.0, scale), 1e-9);

        // The picture holds the whole view: it matches the view drawn alone at that scale,
        // and the margins show the background.
        const auto image = snapshot();
        if (pictures != nullptr)
        {
            juce::File folder(juce::String::fromUTF8(pictures));
            folder.createDirectory();
            juce::FileOutputStream out(folder.getChildFile("editor-" + name + ".png"));
            out.setPosition(0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        const auto area = drawn.toNearestInt();
        const auto alone =
            mainView->createComponentSnapshot(mainView->getLocalBounds(), true, static_cast<float>(scale));
        const auto inWindow = image.getClippedImage(area.withSize(alone.getWidth(), alone.getHeight()));
        ASSERT_EQ(inWindow.getWidth(), alone.getWidth());
        ASSERT_EQ(inWindow.getHeight(), alone.getHeight());
        int differing = 0;
        for (int y = 0; y < alone.getHeight(); y += 3)
            for (int x = 0; x < alone.getWidth(); x += 3)
                differing += coloursMatch(pixelAt(inWindow, x, y), pixelAt(alone, x, y), 24) ? 0 : 1;
        const int sampled = ((alone.getWidth() + 2) / 3) * ((alone.getHeight() + 2) / 3);
        EXPECT_LT(differing, sampled / 50) << "of " << sampled << " sampled pixels";
        if (area.getX() >= 2)
            EXPECT_TRUE(colourIs(pixelAt(image, 0, c.height / 2), QXVEditorBase::backgroundColour));
        if (area.getY() >= 2)
            EXPECT_TRUE(colourIs(pixelAt(image, c.width / 2, 0), QXVEditorBase::backgroundColour));
    }

    // A preset load keeps the size the host set when the stored scale is the fitted one.
    editor->setSize(1800, 760);
    instance->processor->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {},
                                                          {});
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1800, 760));
}

TEST_F(EditorTest, ResizeRequestsStayWithinTheLimitsAndKeepTheAspect)
{
    const struct
    {
        int width, height, expectedWidth, expectedHeight;
    } limits[] = {{500, 300, 550, 360}, {5000, 3000, 4400, 2880}};
    for (const auto& c : limits)
    {
        editor->setBoundsConstrained({0, 0, c.width, c.height});
        EXPECT_EQ(editor->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(editor->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }

    const juce::Rectangle<int> requests[] = {{0, 0, 1300, 700}, {0, 0, 900, 900},   {0, 0, 3000, 1000},
                                             {0, 0, 1234, 567}, {0, 0, 2000, 2000}, {0, 0, 600, 2900}};
    for (const auto& request : requests)
    {
        editor->setBoundsConstrained(request);
        const double ratio = editor->getWidth() / static_cast<double>(editor->getHeight());
        // One pixel of rounding either way.
        EXPECT_NEAR(ratio, 1100.0 / 720.0, 1100.0 / 720.0 / editor->getHeight() + 1e-9) << request.toString();
        EXPECT_GE(editor->getWidth(), 550);
        EXPECT_LE(editor->getWidth(), 4400);
        EXPECT_GE(editor->getHeight(), 360);
        EXPECT_LE(editor->getHeight(), 2880);
    }
}

TEST_F(EditorTest, PaintsItsBackgroundAndHasTheCornerResizer)
{
    ASSERT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    EXPECT_TRUE(editor->isOpaque());
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*>(child))
        {
            EXPECT_EQ(corner, nullptr) << "one resizer";
            corner = c;
        }
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getBounds(), juce::Rectangle<int>(1082, 702, 18, 18));
    EXPECT_TRUE(corner->isAlwaysOnTop());
    EXPECT_TRUE(corner->isVisible());
    EXPECT_TRUE(editor->isResizable());

    // The play view covers the main view with its backdrop, and the grip is not drawn over it
    // (the bottom panel, whose shadow reaches the corner, set aside).
    editor->getMainView()->getBottomPanel().setVisible(false);
    editor->getMainView()->showView(QXVMainPage::Play);
    auto image = snapshot();
    for (const auto& p : {juce::Point<int>(1094, 714), juce::Point<int>(1099, 719)})
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), pixelAt(image, 1040, 680))) << p.toString();

    // Around the resizer's grip the editor's own background, under the main
    // view, reaches every edge (a notice queued at start dims it under its
    // pop-up by a rounding step).
    editor->getMainView()->setVisible(false);
    image = snapshot();
    for (const auto& p : {juce::Point<int>(5, 5), juce::Point<int>(1094, 5), juce::Point<int>(5, 714),
                          juce::Point<int>(1081, 714), juce::Point<int>(1094, 701)})
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), 0xff1c1f24u)) << p.toString();
    // The look draws no grip: the background shows there with the resizer shown or hidden.
    corner->setVisible(false);
    image = snapshot();
    EXPECT_TRUE(colourIs(pixelAt(image, 1094, 714), 0xff1c1f24u));
    EXPECT_TRUE(colourIs(pixelAt(image, 1099, 719), 0xff1c1f24u));
}

TEST_F(EditorTest, TooltipWindowIsAChildThatFollowsTheTooltipSetting)
{
    QXVTooltipWindow* tooltip = nullptr;
    for (auto* c : editor->getChildren())
        if (c->getName() == "tooltip")
            tooltip = dynamic_cast<QXVTooltipWindow*>(c);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip, &editor->getTooltipWindow());
    EXPECT_EQ(tooltip->getMillisecondsBeforeTip(), 750);
    EXPECT_TRUE(tooltip->isOpaque());
    EXPECT_TRUE(tooltip->isAlwaysOnTop());
    // Opaque holds only if the look covers every pixel of the window, at each scale.
    for (const juce::String tip :
         {"Tip", "Global Pitch\n\nAdjust the pitch of all sound\nsources simultaneously."})
        for (const float scale : {1.0f, 2.0f})
        {
            auto& look = tooltip->getLookAndFeel();
            const auto area = look.getTooltipBounds(tip, {0, 0}, {0, 0, 2000, 2000});
            juce::Image image(juce::Image::ARGB, juce::roundToInt(area.getWidth() * scale),
                              juce::roundToInt(area.getHeight() * scale), true);
            {
                juce::Graphics g(image);
                g.addTransform(juce::AffineTransform::scale(scale));
                look.drawTooltip(g, tip, area.getWidth(), area.getHeight());
            }
            int seeThrough = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    seeThrough += image.getPixelAt(x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ(seeThrough, 0) << tip << " at scale " << scale;
        }

    const auto shadow = QXVEditorBase::tooltipShadow();
    EXPECT_EQ(shadow.colour, juce::Colour(0x66000000));
    EXPECT_EQ(shadow.radius, 10);
    EXPECT_EQ(shadow.offset, juce::Point<int>(0, 2));

    TipClient client;
    client.setTooltip("Tip");
    EXPECT_FALSE(editor->areTooltipsEnabled());
    EXPECT_EQ(tooltip->getTipFor(client), "");

    // The setting is read again on the message; then the window's own rule
    // decides (no active window here: the tip shows).
    instance->settings().setProperty("TOOLTIP_STATE", true);
    EXPECT_FALSE(editor->areTooltipsEnabled()) << "read only on the message";
    instance->processor->getMessageManager()->postMessage(QXVMessageNames::TOOLTIP_STATE_CHANGED, {}, {}, {},
                                                          {});
    EXPECT_TRUE(editor->areTooltipsEnabled());
    EXPECT_EQ(tooltip->getTipFor(client), "Tip");

    instance->settings().setProperty("TOOLTIP_STATE", false);
    instance->processor->getMessageManager()->postMessage(QXVMessageNames::TOOLTIP_STATE_CHANGED, {}, {}, {},
                                                          {});
    EXPECT_EQ(tooltip->getTipFor(client), "");
}

TEST_F(EditorTest, ListensForItsFiveMessagesUntilItIsClosed)
{
    const juce::StringArray five{"TOOLTIP_STATE_CHANGED", "PRESET_LOAD_FINISHED",
                                 "EDITOR_SCALE_FACTOR_CHANGED", "ENABLE_OPEN_GL_CHANGED",
                                 "TAKE_UI_SCREENSHOT"};
    juce::StringArray listened;
    for (const auto& name : editor->getListenedNames())
        listened.add(name);
    EXPECT_EQ(listened, five);

    auto* bus = dynamic_cast<QXVMessageManager*>(instance->processor->getMessageManager());
    ASSERT_NE(bus, nullptr);
    std::vector<int> whileOpen;
    for (const auto& name : five)
        whileOpen.push_back(bus->getNumRegistrations(name));
    // The views inside the editor (the top bar's tooltip button) listen too;
    // their registrations go with the editor.
    std::vector<int> heldByViews(static_cast<size_t>(five.size()), 0);
    std::function<void(juce::Component&)> countViews = [&](juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* listener = dynamic_cast<QXVMessageListener*>(child))
                for (int i = 0; i < five.size(); ++i)
                    heldByViews[static_cast<size_t>(i)] +=
                        listener->getListenedNames().contains(five[i]) ? 1 : 0;
            countViews(*child);
        }
    };
    countViews(*editor);

    // The scale messages resize it to the stored scale, keeping its position.
    editor->setTopLeftPosition(30, 40);
    for (const char* name :
         {QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED, QXVMessageNames::PRESET_LOAD_FINISHED})
    {
        SCOPED_TRACE(name);
        editor->setSize(1100, 720);
        instance->settings().setProperty("EDITOR_SCALE_FACTOR", 1.25);
        bus->postMessage(name, {}, {}, {}, {});
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(30, 40, 1375, 900));
    }
    // The renderer and screenshot messages leave the size alone.
    tessaly::test::RecordedStarts starts;
    bus->postMessage(QXVMessageNames::ENABLE_OPEN_GL_CHANGED, {}, {}, {}, {});
    bus->postMessage(QXVMessageNames::TAKE_UI_SCREENSHOT, {}, {}, {}, {});
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(30, 40, 1375, 900));

    instance->closeEditor();
    for (int i = 0; i < five.size(); ++i)
    {
        EXPECT_EQ(bus->getNumRegistrations(five[i]),
                  whileOpen[static_cast<size_t>(i)] - 1 - heldByViews[static_cast<size_t>(i)])
            << five[i];
        bus->postMessage(five[i], {}, {}, {}, {});
    }
}

TEST_F(EditorTest, MarksTheProcessorAndKeepsTheOpenGLDefaults)
{
    EXPECT_TRUE(instance->processor->editorCreated);
    EXPECT_TRUE(instance->processor->editorOpen.load());
    const auto& format = editor->getOpenGLPixelFormat();
    EXPECT_EQ(format.redBits, 8);
    EXPECT_EQ(format.greenBits, 8);
    EXPECT_EQ(format.blueBits, 8);
    EXPECT_EQ(format.alphaBits, 8);
    EXPECT_EQ(format.depthBufferBits, 16);
    EXPECT_EQ(format.stencilBufferBits, 0);
    EXPECT_EQ(format.accumulationBufferRedBits, 0);
    EXPECT_EQ(format.multisamplingLevel, 0);

    instance->closeEditor();
    EXPECT_TRUE(instance->processor->editorCreated) << "kept for the processor's life";
    EXPECT_FALSE(instance->processor->editorOpen.load()) << "cleared when the editor goes";
}

TEST(EditorBeforeOpening, ProcessorIsNotMarked)
{
    ScopedTestFolders folders;
    Instance instance;
    EXPECT_FALSE(instance.processor->editorCreated);
    EXPECT_FALSE(instance.processor->editorOpen.load());
}

TEST(EditorLookAndFeel, IsSharedByOpenEditorsAndEndsWithTheLast)
{
    ScopedTestFolders folders;
    writeSettingsFile("");
    Instance a, b;
    ASSERT_EQ(QXVLookAndFeel::getNumInstances(), 0);

    auto& editorA = a.openEditor();
    auto& editorB = b.openEditor();
    auto* shared = &editorA.getSharedLookAndFeel();
    EXPECT_EQ(QXVLookAndFeel::getNumEditorLooks(), 1);
    EXPECT_EQ(&editorB.getSharedLookAndFeel(), shared);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ(&editorA.getLookAndFeel(), shared);
    EXPECT_EQ(shared->processorInterface, b.processor.get()) << "the editor opened last";

    a.closeEditor();
    EXPECT_EQ(QXVLookAndFeel::getNumEditorLooks(), 1);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    EXPECT_EQ(shared->processorInterface, b.processor.get());

    b.closeEditor();
    EXPECT_EQ(QXVLookAndFeel::getNumInstances(), 0);
    EXPECT_EQ(dynamic_cast<QXVLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the framework's own look is the default again";

    auto& again = a.openEditor();
    EXPECT_EQ(QXVLookAndFeel::getNumEditorLooks(), 1) << "a new one";
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &again.getSharedLookAndFeel());
    EXPECT_EQ(again.getSharedLookAndFeel().processorInterface, a.processor.get());
    a.closeEditor();
    EXPECT_EQ(QXVLookAndFeel::getNumInstances(), 0);
}

TEST(EditorLookAndFeel, MovesToALiveEditorWhenTheLastOpenedOneAndItsProcessorGo)
{
    ScopedTestFolders folders;
    writeSettingsFile("");
    Instance a;
    auto b = std::make_unique<Instance>();
    auto& editorA = a.openEditor();
    b->openEditor();
    auto& shared = editorA.getSharedLookAndFeel();
    ASSERT_EQ(shared.processorInterface, b->processor.get());

    b->closeEditor();
    b.reset();
    ASSERT_EQ(shared.processorInterface, a.processor.get());

    // A repaint of A's editor reaches the look-and-feel, and what the
    // look-and-feel holds is alive (a dangling one fails under AddressSanitizer).
    // (A notice queued at start dims the editor under its pop-up by a rounding step.)
    // (The main view's plate, which it draws while the play view is hidden.)
    editorA.getMainView()->getPlayView().setVisible(false);
    editorA.getMainView()->getActionableIssueView().setVisible(false); // a start-up notice dims the plate
    const auto image = editorA.createComponentSnapshot(editorA.getLocalBounds(), true, 1.0f);
    juce::Image plate(juce::Image::ARGB, 1100, 720, true);
    {
        juce::Graphics g(plate);
        editorA.getMainView()->paint(g);
    }
    EXPECT_TRUE(colourIs(pixelAt(image, 5, 5), pixelAt(plate, 5, 5)));
    auto* bus = shared.processorInterface->getMessageManager();
    ASSERT_NE(bus, nullptr);
    bus->postMessage(QXVMessageNames::EDITOR_SCALE_FACTOR_CHANGED, {}, {}, {}, {});
    EXPECT_EQ(editorA.getWidth(), 1100);
}

TEST(EditorSettings, AReReadOfAnUnreadableFileKeepsTheRunningSettings)
{
    ScopedTestFolders folders;
    writeSettingsFile("EDITOR_SCALE_FACTOR=\"1.25\" TOOLTIP_STATE=\"1\"");
    Instance instance;
    ASSERT_TRUE(settingsFile().replaceWithText("EDITOR_SCALE_FACTOR=0.5 is no settings file"));
    auto& editor = instance.openEditor();

    EXPECT_EQ(editor.getWidth(), 1375);
    EXPECT_TRUE(editor.areTooltipsEnabled());
    EXPECT_TRUE(settingsFile().getSiblingFile("global.settings.bak").existsAsFile());
}
