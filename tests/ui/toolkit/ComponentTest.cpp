/*
 * Feeds made-up timestamps, enablement changes, layouts and message registrations to QXVComponent
 * and checks what comes out, so the timing cases need no running display clock. Frames enter
 * through handleFrame, pass the frame rate limit, and reach vBlankCallback, where
 * RecordingComponent stores them for comparison. The limit is read from the settings reached
 * through the processor interface, which is why some tests use SettingsRig and others a bare fake.
 * The later tests cover geometry inside an editor, what destruction leaves behind, and whether an
 * area is covered by something opaque.
 */
#include "ui/UiTestSupport.h"

#include "support/FakeProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"

#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::FakeProcessorInterface;
using tessaly::test::ScopedTestFolders;

namespace
{
// A component that records its frame callbacks and alpha notifications.
struct RecordingComponent : QXVComponent
{
    using QXVComponent::QXVComponent;

    // Holds only the frames that the limiter let through, so comparing this list with the
    // timestamps fed in shows which were dropped.
    void vBlankCallback(double timestampSeconds) override { frames.push_back(timestampSeconds); }
    void alphaChanged() override { ++alphaNotifications; }

    std::vector<double> frames;
    int alphaNotifications = 0;
};

// A processor interface with real settings and a bus.
struct SettingsRig
{
    // Member order matters: the folders exist before the settings are built, and the processor,
    // which points at the settings, is destroyed before them.
    ScopedTestFolders folders;
    QXVGlobalInfo settings{nullptr};
    FakeProcessorInterface processor;

    SettingsRig() { processor.settings = &settings; }
};
} // namespace

TEST(ComponentFrames, CallbacksAreLimitedToTheFrameRateSetting)
{
    constexpr double t = 1000.0;
    // Indices 0, 1 and 2 select 15, 30 and 60 fps. A frame is due once the interval less 2 ms has
    // passed: at 60 fps that is 14.67 ms, so 10 ms is dropped and 15 ms passes. At 15 fps it is
    // 64.67 ms: three display frames (50 ms) are too few, the fourth (66.67 ms) is delivered.
    const struct
    {
        const char* name;
        int frameRateIndex;
        std::vector<double> frames;
        std::vector<double> callbacks;
    } cases[] = {
        {"60 fps, 10 ms apart", 2, {t, t + 0.010}, {t}},
        {"60 fps, 15 ms apart", 2, {t, t + 0.015}, {t, t + 0.015}},
        {"15 fps on a 60 Hz display",
         0,
         {t, t + 1 / 60.0, t + 2 / 60.0, t + 3 / 60.0, t + 4 / 60.0, t + 5 / 60.0, t + 6 / 60.0, t + 7 / 60.0,
          t + 8 / 60.0, t + 9 / 60.0},
         {t, t + 4 / 60.0, t + 8 / 60.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        rig.settings.setProperty("FRAME_RATE_INDEX", c.frameRateIndex);
        RecordingComponent component(&rig.processor);
        for (const double frame : c.frames)
            component.handleFrame(frame);
        EXPECT_EQ(component.frames, c.callbacks);
        // A dropped frame must not move the last time. In the first case t + 0.010 is dropped and
        // the last time stays t; otherwise steady fast frames would keep pushing the next callback
        // away.
        EXPECT_EQ(component.getLastVBlankTime(), c.callbacks.back());
    }
}

TEST(ComponentFrames, AChangedSettingCountsFromTheNextFrame)
{
    SettingsRig rig;
    rig.settings.setProperty("FRAME_RATE_INDEX", 1);
    RecordingComponent component(&rig.processor);
    component.handleFrame(10.0);
    // 40 ms is past the 30 fps threshold (31.33 ms) but not the 15 fps one (64.67 ms).
    rig.settings.setProperty("FRAME_RATE_INDEX", 0);
    component.handleFrame(10.040);
    EXPECT_EQ(component.frames, std::vector<double>{10.0});
    // Measured from the last delivered frame at 10.0, not from the dropped one at 10.040: 65 ms is
    // just past 64.67 ms.
    component.handleFrame(10.065);
    EXPECT_EQ(component.frames, (std::vector<double>{10.0, 10.065}));
}

TEST(ComponentFrames, ThresholdIsTheIntervalLessTwoMilliseconds)
{
    // The two times are in seconds, the interval in milliseconds. The pairs close in on the
    // thresholds from both sides: 14 and 14.7 ms around 14.67, 64.6 and 64.7 ms around 64.67.
    EXPECT_FALSE(QXVComponent::isFrameDue(1.0 + 0.014, 1.0, 1000.0 / 60.0));
    EXPECT_TRUE(QXVComponent::isFrameDue(1.0 + 0.0147, 1.0, 1000.0 / 60.0));
    EXPECT_FALSE(QXVComponent::isFrameDue(1.0 + 0.0646, 1.0, 1000.0 / 15.0));
    EXPECT_TRUE(QXVComponent::isFrameDue(1.0 + 0.0647, 1.0, 1000.0 / 15.0));
}

TEST(ComponentFrames, SwitchingIsIdempotentAndKeepsTheLastTime)
{
    FakeProcessorInterface processor;
    RecordingComponent component(&processor);
    EXPECT_EQ(component.getVBlankAttachment(), nullptr);

    component.setCallVBlankCallback(true);
    // The address is kept to prove that switching on twice leaves the same attachment in place
    // instead of building a new one.
    const auto* attachment = component.getVBlankAttachment();
    ASSERT_NE(attachment, nullptr);
    component.setCallVBlankCallback(true);
    EXPECT_EQ(component.getVBlankAttachment(), attachment);

    component.handleFrame(5.0);
    component.setCallVBlankCallback(false);
    EXPECT_EQ(component.getVBlankAttachment(), nullptr);
    component.setCallVBlankCallback(false);
    EXPECT_FALSE(component.isCallingVBlankCallback());
    EXPECT_EQ(component.getLastVBlankTime(), 5.0);

    // Without settings the interval is that of 60 frames per second.
    EXPECT_DOUBLE_EQ(component.getFrameIntervalMs(), 1000.0 / 60.0);
}

TEST(ComponentEnablement, DimsUnderADisabledAncestorAndNotifiesOnlyChanges)
{
    FakeProcessorInterface processor;
    juce::Component grandParent, parent;
    grandParent.addAndMakeVisible(parent);
    RecordingComponent component(&processor);
    parent.addAndMakeVisible(component);
    EXPECT_EQ(component.getAlpha(), 1.0f);

    grandParent.setEnabled(false);
    // JUCE stores a component's alpha in eight bits, so 0.75 comes back rounded; half a step of
    // 1/255 is allowed.
    EXPECT_NEAR(component.getAlpha(), 0.75f, 0.5f / 255.0f);
    EXPECT_EQ(component.alphaNotifications, 1);

    // The component and its parent are disabled before the grandparent is enabled, so the
    // component is effectively disabled throughout. The alpha therefore stays put and no second
    // notification may arrive.
    component.setEnabled(false);
    parent.setEnabled(false);
    grandParent.setEnabled(true);
    EXPECT_NEAR(component.getAlpha(), 0.75f, 0.5f / 255.0f);
    EXPECT_EQ(component.alphaNotifications, 1);

    // Enabling the parent changes nothing yet, as the component's own flag is still off. Only the
    // next call lifts the last cause, giving exactly one more notification.
    parent.setEnabled(true);
    component.setEnabled(true);
    EXPECT_EQ(component.getAlpha(), 1.0f);
    EXPECT_EQ(component.alphaNotifications, 2);
}

TEST(ComponentEditorArea, IsEmptyOutsideAnEditorAndScaledInside)
{
    FakeProcessorInterface processor;
    RecordingComponent loose(&processor);
    loose.setBounds(100, 50, 40, 20);
    EXPECT_EQ(loose.getEditorArea(), juce::Rectangle<float>());

    ScopedTestFolders folders;
    writeSettingsFile("");
    Instance instance;
    auto& editor = instance.openEditor();
    RecordingComponent inside(instance.processor.get());
    inside.setBounds(100, 50, 40, 20);
    editor.getMainView()->addAndMakeVisible(inside);
    // The expected origin is the component's offset in the main view, negated, with its own size.
    // After the resize below the origin doubles to (-200, -100) while 40 x 20 becomes 160 x 80.
    EXPECT_EQ(inside.getEditorArea(), juce::Rectangle<float>(-100.0f, -50.0f, 40.0f, 20.0f));

    editor.setBoundsConstrained({0, 0, 2200, 1440});
    EXPECT_EQ(inside.getEditorArea(), juce::Rectangle<float>(-200.0f, -100.0f, 160.0f, 80.0f));
    editor.getMainView()->removeChildComponent(&inside);
}

TEST(ComponentLifetime, DestructionRemovesTheShadowAndTheRegistrations)
{
    FakeProcessorInterface processor;
    juce::Component parent;
    // Held by pointer so that it can be destroyed while the parent and the bus live on to be
    // inspected.
    auto component = std::make_unique<RecordingComponent>(&processor);
    component->listenForMessage("SOME_MESSAGE_NAME");
    parent.addAndMakeVisible(*component);
    // One add gives two children: the shadow comes along at index 0, which JUCE draws first and so
    // behind the component.
    ASSERT_EQ(parent.getNumChildComponents(), 2);
    EXPECT_EQ(parent.getChildComponent(0), &component->getShadow());
    EXPECT_EQ(processor.bus->getNumRegistrations("SOME_MESSAGE_NAME"), 1);

    component.reset();
    EXPECT_EQ(parent.getNumChildComponents(), 0);
    EXPECT_EQ(processor.bus->getNumRegistrations("SOME_MESSAGE_NAME"), 0);
}

namespace
{
// A card that is opaque inside a margin only.
struct CoverComponent : QXVComponent
{
    using QXVComponent::QXVComponent;
    // For the 200 x 200 cover at (50, 50) this leaves 60 to 240 on both axes of the root.
    juce::Rectangle<int> getOpaqueCover() const override { return getLocalBounds().reduced(10); }
};
} // namespace

TEST(ComponentOpaqueCover, AnAreaIsHiddenOnlyBeneathALaterOpaqueComponentOrCover)
{
    // root (0, 0, 400, 400) holds the page (the pads at 100, 100 inside it)
    // and, drawn after it, an overlay holding the cover at 50, 50, 200 x 200.
    const struct
    {
        const char* name;
        juce::Rectangle<int> area; // in the pads' coordinates
        bool overlayOpaque, coverVisible, fadeOverlay, coverFirst;
        bool hidden;
    } cases[] = {
        {"inside the cover's opaque part", {0, 0, 50, 50}, false, true, false, false, true},
        {"reaching its margin", {-45, 0, 50, 50}, false, true, false, false, false},
        {"beyond the card", {100, 100, 80, 80}, false, true, false, false, false},
        {"the cover hidden", {0, 0, 50, 50}, false, false, false, false, false},
        {"the overlay faded", {0, 0, 50, 50}, false, true, true, false, false},
        {"the overlay drawn before the page", {0, 0, 50, 50}, false, true, false, true, false},
        {"an opaque overlay, anywhere on it", {150, 150, 100, 100}, true, false, false, false, true},
        {"an empty area", {}, true, true, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QXVComponent root(nullptr), page(nullptr), pads(nullptr), overlay(nullptr);
        CoverComponent cover(nullptr);
        root.setBounds(0, 0, 400, 400);
        page.setBounds(root.getLocalBounds());
        pads.setBounds(100, 100, 200, 200);
        overlay.setBounds(root.getLocalBounds());
        cover.setBounds(50, 50, 200, 200);
        overlay.setOpaque(c.overlayOpaque);
        overlay.setAlpha(c.fadeOverlay ? 0.5f : 1.0f);
        cover.setVisible(c.coverVisible);
        // Added without being made visible, since addAndMakeVisible would override the visibility
        // set just above.
        overlay.addChildComponent(cover);
        page.addAndMakeVisible(pads);
        // Among siblings the one added later is drawn on top, so this order alone decides whether
        // the overlay can hide the page.
        if (c.coverFirst)
            root.addAndMakeVisible(overlay);
        root.addAndMakeVisible(page);
        if (!c.coverFirst)
            root.addAndMakeVisible(overlay);
        EXPECT_EQ(QXVComponent::isHiddenBeneathOpaqueCover(pads, c.area), c.hidden);
    }
}
