#pragma once

#include "constants/QXVViewColours.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorAccess.h"
#include "ui/shell/QXVHostWindow.h"
#include "ui/shell/QXVTooltipWindow.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <optional>
#include <vector>

class QXVGlobalInfo;

// The base of the plug-in's editor window: the shared look-and-feel, the
// tooltip window with its shadow, the renderer settings and the window's
// scale (design size, limits, fixed aspect, the remembered scale and its fit
// to the display); the renderer (software, with an OpenGL context attached
// when "ENABLE_OPEN_GL" is 1), the screenshot and the editor-wide drag
// notices (QXVMessageNames::GLOBAL_DRAG_STARTED and _FINISHED). Message thread only.
//
// The derived editor builds itself in this order: this constructor; its main
// view at the design size; setBaseSize; its first size from getScaleFactor;
// fitToDisplay; finishCreation. Only after finishCreation does a resize store
// the scale. Its destructor calls beginClosing before it deletes the main
// view, so that the views go with the editor already marked closed.
class QXVEditorBase : public QXVEditorFrame,
                      public QXVProcessorAccess,
                      public juce::DragAndDropContainer,
                      public QXVMessageListener
{
public:
    static constexpr juce::uint32 backgroundColour = QXVPalette::editor::background;
    static constexpr int tooltipDelayMs = 750;
    // Black at alpha 0x66, radius 10, offset (0, 2).
    static juce::DropShadow tooltipShadow();

    QXVEditorBase(juce::AudioProcessor& processor, QXVProcessorInterface* processorInterface);
    ~QXVEditorBase() override;

    // The stored "EDITOR_SCALE_FACTOR" (limited to 0.5 .. 2); when it is absent
    // or unusable, the fitting scale nearest to 1.0 is stored first.
    double getScaleFactor() override;
    // Among the scale items, the one nearest to the target at which the editor
    // fits the display under its centre (the smaller on a tie); 0.5 when none fits.
    double getFittingScale(double target) const;
    // The editor at that scale fits within 99 % of the width and 95 % of the
    // height of the user area of the display under its centre; without a
    // display, scales up to 2 fit.
    bool scaleFitsDisplay(double scale) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void handleMessage(const QXVMessage* message) override;

    // Applies "ENABLE_OPEN_GL" to the window's peer: the software renderer,
    // with the OpenGL context attached (image cache 64 MiB) only for 1. Does
    // nothing without a peer.
    void updateRenderer();
    // What the last updateRenderer applied to a peer; nothing before that.
    struct RendererChoice
    {
        juce::String engine;
        bool openGL = false;
    };
    const std::optional<RendererChoice>& getRendererChoice() const noexcept { return rendererChoice; }
    bool isOpenGLAttached() const noexcept { return openGLContext.isAttached(); }
    size_t getOpenGLImageCacheSize() const noexcept { return openGLContext.getImageCacheSize(); }
    // Replaces attaching (true) and detaching (false) the OpenGL context, for
    // runs without OpenGL; empty restores the real context. Returns the previous one.
    using OpenGLSwitch = std::function<void(QXVEditorBase& editor, bool attach)>;
    static OpenGLSwitch setOpenGLSwitchForTesting(OpenGLSwitch replacement);

    // Writes a PNG of the whole editor at twice its size into the desktop
    // folder (the home folder when there is none), named after the local
    // time, never over an existing file, and shows its folder. The file
    // written, or nothing.
    juce::File takeScreenshot();
    // The time the screenshot is named after (tests); empty restores the clock.
    using Clock = std::function<juce::Time()>;
    static Clock setScreenshotClockForTesting(Clock clock);

    // A drag inside the editor: tells the bus, unless the editor is closing.
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

    // Reads "TOOLTIP_STATE" (false when absent) into the tooltip window.
    void updateTooltipState();
    bool areTooltipsEnabled() const noexcept { return tooltipsEnabled; }

    // The scale at which the whole design fits the window: the smaller of the
    // two ratios of window to design size (the width's while the height it
    // gives is at most half a pixel over, so that a size rounded from a scale
    // keeps that scale); 1 before the design size is known.
    double getFittedScale() const noexcept;
    // Where the design is drawn: at the fitted scale, centred on whole pixels.
    juce::AffineTransform getFittedTransform() const noexcept;

    int getBaseWidth() const noexcept { return baseWidth; }
    int getBaseHeight() const noexcept { return baseHeight; }
    bool isCreationFinished() const noexcept { return creationFinished; }
    QXVTooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    QXVLookAndFeel& getSharedLookAndFeel() const noexcept;
    const juce::OpenGLPixelFormat& getOpenGLPixelFormat() const noexcept { return openGLPixelFormat; }

    // Whether the editor's window is viewable (mapped, with its ancestors): a
    // host may hide or unmap its window without deleting the editor. While it
    // is not, the views' frame callbacks are suspended and the processor counts
    // the editor as closed. Checked four times a second while on a window.
    bool isWindowViewable() const noexcept { return windowViewable; }
    void checkWindowViewable();
    static constexpr int viewableCheckIntervalMs = 250;
    // The window's frame rate while hidden (after it first showed): a window
    // shown again paints at its next tick, and the hidden window's clock costs
    // a tenth of the display's.
    static constexpr int hiddenFrameRateHz = 10;
    // The window's frame interval while shown, for a display that ticks every
    // displayIntervalMs and the user's frame interval: the views draw at most at
    // the top frame rate, so the display's ticks between their frames (Xvfb's
    // 100 Hz serves 50 frames a second) are left out, as long as every frame
    // still falls on a tick when it did before and the window still paints
    // within maxShownFrameIntervalMs of a repaint. The display's own interval
    // where none can be left out.
    static int shownFrameIntervalMs(int displayIntervalMs, double userFrameIntervalMs);
    static constexpr int maxShownFrameIntervalMs = 22;
    // Replaces the window system's answer (tests); empty restores it.
    using ViewableProbe = std::function<std::optional<bool>(const QXVEditorBase& editor)>;
    static ViewableProbe setViewableProbeForTesting(ViewableProbe probe);

    // The user area of the display under the editor's centre; nothing without displays.
    std::optional<juce::Rectangle<int>> getUserAreaUnderCentre() const;

protected:
    // The design size at scale 1: the constrainer's fixed aspect and limits
    // (half to four times the size).
    void setBaseSize(int width, int height);
    // Shrinks the editor to the fitting scale when it is too big for its display.
    void fitToDisplay();
    // From now on a resize stores the scale; stores the present one.
    void finishCreation();
    // The design size times the scale (halves rounded up), keeping the position.
    void setScaledSize(double scale);
    // The first steps of closing, before the views go: open menus are
    // dismissed, the processor hears that the editor is closed, queued
    // confirm-or-cancel questions are dropped and no drag notice is posted any more. Runs once; the base
    // destructor runs it when the derived one did not.
    void beginClosing();

private:
    // Slows the frame timer of the window the editor sits in to
    // hiddenFrameRateHz, or gives it its shown interval (its display rate once
    // the editor is closing).
    void slowWindowFrames(bool slow);
    class LookAndFeelShare;

    QXVGlobalInfo* settings() const;
    void storeScaleOfPresentSize();
    void switchOpenGL(bool attach);
    // Listens for unused keys on the outermost component (the wrapper's, or this).
    void attachHostKeys();
    void setWindowViewable(bool viewable);

    class ViewabilityTimer;
    std::unique_ptr<ViewabilityTimer> viewabilityTimer;
    bool windowViewable = true;
    // Whether a check found the window viewable (not merely without an answer):
    // the frame rate is slowed and hiding is told only after that.
    bool windowShownOnce = false;
    bool windowFramesSet = false; // the window's frame timer is not at the framework's rate
    // The views whose frame callbacks the hidden window suspended.
    std::vector<juce::Component::SafePointer<juce::Component>> suspendedWhileHidden;
    void postDragNotice(const char* name);

    std::unique_ptr<LookAndFeelShare> lookAndFeelShare;
    QXVTooltipWindow tooltipWindow;
    juce::DropShadower tooltipShadower;
    juce::OpenGLPixelFormat openGLPixelFormat;
    juce::OpenGLContext openGLContext;
    std::optional<RendererChoice> rendererChoice;
    QXVHostWindow::Listener hostKeys;
    juce::Component::SafePointer<juce::Component> hostKeysOn;
    bool closing = false;
    bool tooltipsEnabled = false;
    int baseWidth = 0;
    int baseHeight = 0;
    bool creationFinished = false;

    JUCE_DECLARE_NON_COPYABLE(QXVEditorBase)
};
