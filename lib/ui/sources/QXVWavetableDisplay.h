#pragma once

#include "constants/QXVViewColours.h"
#include "dsp/blocks/QXVUnison.h"
#include "dsp/spectral/QXVSpectralSlope.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVFrameSuspensionListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVButton;
class QXVTessalyNode;
class QXVWavetableOscillator;
struct QXVRawWavetableFrames;

// The picture of one wavetable oscillator: the frame its display voice plays
// now, in one of four views that a press cycles through (0 waveform, 1
// waveform over spectrum, 2 spectrum, 3 a perspective stack of the table's
// frames), with the start-phase, fade-window or unison-spread overlay while a
// control that changes them is dragged. Two icon buttons appear under the
// pointer: browse (import files or folders) and slicing (shows the
// create-wavetable view of the parent controls).
//
// The display voice belongs to the message thread: the frame callback applies
// its latest records, steps its oscillator one sample and copies the frame it
// plays; the pictures are rebuilt only when that 8 KB frame, the blend switch
// or the redraw flag changed. The display watches the synth node (keeping the
// display voice rendering) only while it is shown: a refresh while hidden, a
// suspension of its frame callback and its destruction release it. Message thread.
class QXVWavetableDisplay : public QXVComponent, public QXVFrameSuspensionListener
{
public:
    static constexpr int synthModule = 52;
    static constexpr int frameSize = 2048;
    static constexpr int numMagnitudes = 1025;
    static constexpr int maxStackFrames = 50;

    static constexpr juce::uint32 violet = QXVPalette::wavetableDisplay::frames;
    static constexpr juce::uint32 activeFrameColour = QXVPalette::wavetableDisplay::activeFrame;
    static constexpr juce::uint32 stackBottomColour = QXVPalette::wavetableDisplay::stackBottom;
    static constexpr juce::uint32 windowFillColour = QXVPalette::wavetableDisplay::windowFill;
    static constexpr juce::uint32 windowLineColour = QXVPalette::wavetableDisplay::windowLine;
    static constexpr juce::uint32 iconColour = QXVPalette::wavetableDisplay::icon;
    static constexpr juce::uint32 iconOverColour = QXVPalette::wavetableDisplay::iconOver;

    explicit QXVWavetableDisplay(QXVProcessorInterface* processorInterface);
    ~QXVWavetableDisplay() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    // One refresh as the frame callback makes it, with the on-screen test
    // answered by the caller (tests and benchmarks draw off screen).
    void refresh(bool showing);
    // Runs the frame callback at once (a new wavetable was installed).
    void updateFrameNow();
    // Whether the synth node keeps the display voice current for this display.
    bool isWatching() const noexcept { return watching; }

    // The view (0..3) read from a stored value: out of range is clamped, a
    // value that is not a number gives 0.
    static int viewModeFromStored(const juce::var& stored);

    // Import of chosen entries: one existing file is checked and imported on
    // the import pool, then installed in this oscillator; several entries or
    // a folder go to the batch import. Returns true for the single import.
    bool importChosenWavetables(const juce::Array<juce::File>& entries);
    // Single imports started and not yet delivered or dropped (tests).
    static int getNumImportsRunning() noexcept;
    // The browse menu's choice: 1 files, 2 folders; other ids do nothing.
    void browseChoiceMade(int chosen);

    // The spectrum's x axis: harmonic k of a display w wide.
    static float harmonicX(float k, int width) noexcept;
    // The waveform's y for a sample value over a height.
    static float waveformY(float value, float height) noexcept;

    int oscillatorIndex = -1;
    int viewMode = 0;
    int savedViewMode = 0;
    juce::Identifier viewModeKey;
    bool needsRedraw = false;
    bool showPhaseWindow = false;
    bool showFadeWindow = false;
    bool showUnisonSpread = false;
    bool interpolateFrames = false;
    float framePosition = -1.0f;
    bool hasDrawn = false;
    bool oscillatorOff = false;

    QXVButton& getBrowseButton() noexcept { return *browseButton; }
    QXVButton& getSlicingButton() noexcept { return *slicingButton; }
    const juce::AudioBuffer<float>& getPresentFrame() const noexcept { return presentFrame; }
    const juce::Path& getWaveformPath() const noexcept { return waveformPath; }
    const juce::Path& getSpectrumPath() const noexcept { return spectrumPath; }
    const std::vector<int>& getBinCounts() const noexcept { return binCounts; }
    const std::vector<float>& getBinX() const noexcept { return binX; }
    const std::vector<float>& getLevelsDb() const noexcept { return levelsDb; }
    const std::shared_ptr<const QXVRawWavetableFrames>& getFrames() const noexcept { return frames; }

    // What the last frame stack drew: its polylines and the active one (-1 for none).
    struct StackReport
    {
        int count = 0;
        int activeIndex = -1;
        std::vector<int> tableFrames; // the table frame of each polyline (-1: a blend or the played frame)
    };
    const StackReport& getLastStack() const noexcept { return lastStack; }
    // The phase overlay's shaded rectangles (excluding the marker) for phase c, randomness r.
    static juce::RectangleList<float> phaseWindowRegion(float c, float r, float width, float height);

    int getFrameUpdates() const noexcept { return frameUpdates; }
    // Refreshes that stepped the display voice and copied its frame (tests).
    int getFrameSteps() const noexcept { return frameSteps; }
    // Unchanged refreshes after which the display rests until something arrives.
    static constexpr int restAfterUnchangedRefreshes = 4;
    int getImmediateFrameUpdates() const noexcept { return immediateFrameUpdates; }
    int getRebuildCount() const noexcept { return rebuildCount; }
    int getPaintCount() const noexcept { return paintCount; }

    // Suspended (its page, panel or window hidden): the watcher goes at once;
    // the next frame after the suspension lifts takes it again.
    void frameCallbackSuspensionChanged(bool suspended) override;

private:
    void _initBrowseButton();
    void _initSlicingButton();
    void _buildWaveformPath();
    void _buildSpectrumPath();
    void _drawWaveform(juce::Graphics& g);
    void _drawSpectrum(juce::Graphics& g);
    void _drawFrameStack(juce::Graphics& g);
    void _drawPhaseWindow(juce::Graphics& g);
    void _drawFadeWindow(juce::Graphics& g);
    void showBrowseMenu();
    QXVWavetableOscillator* displayOscillator() const noexcept;
    // The synth node's present value of this oscillator's parameter ("StartPhase", ...).
    float presentValue(const char* name) const noexcept;
    // Tells the synth node whether this display follows its display voice.
    void setWatching(bool on) noexcept;
    bool watching = false;

    QXVTessalyNode* synthNode = nullptr;
    std::shared_ptr<const QXVRawWavetableFrames> frames;
    std::unique_ptr<QXVButton> browseButton;
    std::unique_ptr<QXVButton> slicingButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::AudioBuffer<float> presentFrame;
    juce::AudioBuffer<float> workFrame;
    juce::AudioBuffer<float> incomingFrame;
    // The module's frame as last copied, before the display's normalisation.
    juce::AudioBuffer<float> rawFrame;
    juce::Path waveformPath;
    juce::ColourGradient waveformFill;
    juce::ColourGradient waveformFillHalf;
    juce::ColourGradient frameStackGradient;
    juce::Path frameStackPath;
    juce::Path spectrumPath;
    juce::ColourGradient levelColourMap;
    juce::ColourGradient spectrumFill;
    std::vector<int> binCounts;
    std::vector<float> binX;
    std::vector<float> magnitudes;
    std::vector<float> levelsDb;
    QXVUnison unison;
    QXVSpectralSlope spectralSlope;
    StackReport lastStack;

    int frameUpdates = 0;
    int immediateFrameUpdates = 0;
    int frameSteps = 0;
    int unchangedRefreshes = 0;
    int rebuildCount = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVWavetableDisplay)
};
