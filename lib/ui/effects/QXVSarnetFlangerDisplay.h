#pragma once

#include "constants/QXVViewColours.h"
#include "dsp/midi/QXVScale.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>
#include <vector>

class QXVParameter;

// The flanger's styles (the node's mode), as the keyboard takes them.
namespace QXVSarnetFlangerStyle
{
enum Style : int
{
    Classic = 0,
    Hollow = 1,
    Vapor = 2
};
} // namespace QXVSarnetFlangerStyle

// The flanger's colours by style (0 Classic, 1 Hollow, 2 Vapor): the voice
// display's gradient ends and the keyboard's highlight. Any other style reads
// as the node reads it, limited to 0..2.
struct QXVSarnetFlangerStyleColours
{
    static int clampStyle(int style) noexcept { return style < 0 ? 0 : (style > 2 ? 2 : style); }
    static juce::Colour gradientStart(int style) noexcept;
    static juce::Colour gradientEnd(int style) noexcept;
    static juce::Colour highlight(int style) noexcept;
};

// The note axis under both components: 128 MIDI notes over [7, W - 7].
struct QXVSarnetFlangerNoteAxis
{
    static float noteWidth(float width) noexcept { return (width - 14.0f) / 128.0f; }
    // The centre of a frequency's note slot (fractional notes move smoothly).
    static float frequencyToX(float frequency, float width) noexcept;
    static float frequencyToNote(float frequency) noexcept;
};

// The flanger's sounding voices as marks on the note axis, the left channel in
// the upper half and the right in the lower, with comb teeth that widen with
// the feedback. Each frame while it shows it copies the node's record of the
// last block (never the running voices), or while no block runs one built
// from the settings, and repaints. Without a node or before the node is
// prepared it draws nothing. Takes no clicks. Message thread.
class QXVSarnetFlangerDisplay : public QXVComponent
{
public:
    struct Mark
    {
        float x = 0.0f, y = 0.0f, level = 0.0f, colourPosition = 0.0f, note = 0.0f;
    };

    explicit QXVSarnetFlangerDisplay(QXVProcessorInterface* processorInterface);
    ~QXVSarnetFlangerDisplay() override;

    void setNode(QXVSarnetFlangerNode* node, QXVParameter* feedback, QXVParameter* width,
                 QXVParameter* spread, QXVParameter* damping);
    QXVSarnetFlangerNode* getNode() const noexcept { return node; }

    // The marks for a record and the present parameter values (what a paint draws).
    void buildMarks(const QXVSarnetFlangerNode::ViewState& state, float widthValue, float spreadValue);
    const std::vector<Mark>& getMarks() const noexcept { return marks; }
    const QXVSarnetFlangerNode::ViewState& getShownState() const noexcept { return shown; }
    int getPaintCount() const noexcept { return paints; }

    // An alpha byte from 0..1: 0 at or below 0, 255 from 1, else rounded.
    static juce::uint8 alphaOf(float v) noexcept;

    void step(bool showing);
    void vBlankCallback(double timestampSeconds) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    static float valueOf(const QXVParameter* parameter) noexcept;
    // Takes the node's newest record into the feed; false when there is none.
    bool pollFeed();

    juce::Path outline;
    QXVSarnetFlangerNode* node = nullptr;
    QXVParameter* feedbackParameter = nullptr;
    QXVParameter* widthParameter = nullptr;
    QXVParameter* spreadParameter = nullptr;
    QXVParameter* dampingParameter = nullptr;
    float halfWidth = 0.0f;
    std::array<juce::ColourGradient, 3> gradients;
    std::vector<Mark> marks;
    QXVSarnetFlangerNode::ViewState shown;
    std::uint64_t shownNumber = 0;
    QXVEffectDisplayFeed<QXVSarnetFlangerNode::ViewState> displayFeed;
    // Where a record built from the settings tunes its voices (never processes).
    std::unique_ptr<QXVSarnetFlanger> scratch;
    std::array<float, 4> paintedValues{};
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSarnetFlangerDisplay)
};

// A strip of 133 piano keys (notes -3 to 129) on the display's note axis that,
// while the scale is active, lights the scale's notes in the style's colour.
// It draws only when the view hands it new settings: its picture is buffered.
// Takes no clicks. Message thread.
class QXVSarnetFlangerKeyboard : public QXVComponent
{
public:
    struct Key
    {
        juce::Rectangle<float> area;
        int pitchClass = 0;
    };

    static constexpr juce::uint32 whiteColour = QXVPalette::flanger::keyboardWhiteKey;
    static constexpr juce::uint32 blackColour = QXVPalette::flanger::keyboardBlackKey;
    static constexpr juce::uint32 outlineColour = QXVPalette::flanger::keyboardOutline;

    explicit QXVSarnetFlangerKeyboard(QXVProcessorInterface* processorInterface);

    // The view's settings; each repaints only when it changes something.
    void setScaleActive(bool active);
    void setStyle(QXVSarnetFlangerStyle::Style style);
    // Root (reduced into 0..11), type and mask, and the listed degrees.
    void setScale(int root, int type, const QXVScale::Settings& mask);
    void setDegrees(std::vector<int> degrees);

    bool _isNoteHighlighted(int pitchClass) const;
    bool isScaleActive() const noexcept { return scaleActive; }
    int getStyle() const noexcept { return style; }
    const QXVScale& getScale() const noexcept { return scale; }
    const std::vector<Key>& getWhiteKeys() const noexcept { return whiteKeys; }
    const std::vector<Key>& getBlackKeys() const noexcept { return blackKeys; }
    int getPaintCount() const noexcept { return paints; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::vector<Key> whiteKeys, blackKeys;
    juce::Path outline;
    QXVScale scale;
    std::vector<int> degreeList;
    bool scaleActive = false;
    int style = 0;
    int paints = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSarnetFlangerKeyboard)
};
