/*
 * Draws a flanger's voices as vertical bars on a note axis, and a piano keyboard laid out on the
 * same axis. On each vertical blank, step polls the node's view and asks for a repaint if the
 * record or one of four parameters differs from what was last painted. paint polls again, stores
 * what it is about to show for that comparison, turns the voices into marks and draws them.
 * Nothing is drawn until setNode has supplied a node and that node is prepared. The keyboard takes
 * no data from the node: its setters change the look and repaint only on a real change.
 */
#include "ui/effects/QXVSarnetFlangerDisplay.h"

#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr QXVPaletteColour gradientStarts[] = {QXVPalette::violet2, QXVPalette::blue2, QXVPalette::pink3};
constexpr QXVPaletteColour gradientEnds[] = {QXVPalette::blue1, QXVPalette::cyan2, QXVPalette::violet1};

bool isBlackPitchClass(int q) noexcept
{
    return q == 1 || q == 3 || q == 6 || q == 8 || q == 10;
}

// C++'s remainder keeps the sign of the dividend, so 12 is added before the second remainder. Note
// -3 gives -3, then 9.
int pitchClassOf(int note) noexcept
{
    return ((note % 12) + 12) % 12;
}
} // namespace

juce::Colour QXVSarnetFlangerStyleColours::gradientStart(int style) noexcept
{
    // The table has three entries, so the lookup relies on clampStyle returning 0 to 2.
    return gradientStarts[clampStyle(style)];
}

juce::Colour QXVSarnetFlangerStyleColours::gradientEnd(int style) noexcept
{
    return gradientEnds[clampStyle(style)];
}

juce::Colour QXVSarnetFlangerStyleColours::highlight(int style) noexcept
{
    return gradientStart(style);
}

float QXVSarnetFlangerNoteAxis::frequencyToNote(float frequency) noexcept
{
    // Written as a negated comparison so that NaN is caught as well as zero and negatives. The
    // result is a note far below the axis instead of an infinity or NaN in the drawing
    // coordinates.
    if (!(frequency > 0.0f) || !std::isfinite(frequency))
        return -1000.0f;
    return 12.0f * std::log2(frequency / 440.0f) + 69.0f;
}

float QXVSarnetFlangerNoteAxis::frequencyToX(float frequency, float width) noexcept
{
    // The half step puts a frequency at the centre of its key: the keyboard starts note i at 7 + i
    // * noteWidth, so 440 Hz (note 69) lands in the middle of key 69 when both components have the
    // same width.
    return 7.0f + (frequencyToNote(frequency) + 0.5f) * noteWidth(width);
}

//==============================================================================
QXVSarnetFlangerDisplay::QXVSarnetFlangerDisplay(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
    // buildMarks adds at most two marks per voice, so this capacity spares it any reallocation
    // while painting.
    marks.reserve(2 * QXVSarnetFlanger::maxVoices);
    resized();
}

QXVSarnetFlangerDisplay::~QXVSarnetFlangerDisplay()
{
    // Done in the destructor body, while the members that vBlankCallback reads still exist.
    setCallVBlankCallback(false);
}

// Parameters may be null and then read as 0. Clearing the shown number makes the next step that
// has a record repaint, even if that record equals the old node's.
void QXVSarnetFlangerDisplay::setNode(QXVSarnetFlangerNode* newNode, QXVParameter* feedback,
                                      QXVParameter* width, QXVParameter* spread, QXVParameter* damping)
{
    node = newNode;
    feedbackParameter = feedback;
    widthParameter = width;
    spreadParameter = spread;
    dampingParameter = damping;
    shown = {};
    shownNumber = 0;
    displayFeed.reset();
    repaint();
}

float QXVSarnetFlangerDisplay::valueOf(const QXVParameter* parameter) noexcept
{
    if (parameter == nullptr)
        return 0.0f;
    const float v = parameter->getPlainValue();
    // Besides protecting the drawing, this keeps step's comparison working: NaN never equals
    // itself, so it would cause a repaint on every callback.
    return std::isfinite(v) ? v : 0.0f;
}

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. The negated test sends NaN to 0 before
// lround can see it.
juce::uint8 QXVSarnetFlangerDisplay::alphaOf(float v) noexcept
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(v * 255.0f));
}

// Makes up to two marks per voice, one in the upper lane for the left frequency and one in the
// lower lane for the right. A voice with no level, or a side whose gain is 0, adds no mark.
void QXVSarnetFlangerDisplay::buildMarks(const QXVSarnetFlangerNode::ViewState& state, float widthValue,
                                         float spreadValue)
{
    marks.clear();
    const int n = std::clamp(state.numVoices, 0, QXVSarnetFlanger::maxVoices);
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The largest of the three amounts decides how far the voices fan out along the gradient. At 0
    // all of them take its start colour.
    const float colourSpread =
        std::max({std::abs(widthValue), std::abs(spreadValue), std::abs(2.0f * state.modDepth)});
    const float absWidth = std::min(1.0f, std::abs(widthValue));
    for (int i = 0; i < n; ++i)
    {
        const auto& voice = state.voices[static_cast<size_t>(i)];
        const float level = std::isfinite(voice.level) ? voice.level : 0.0f;
        if (!(level > 0.0f))
            continue;
        float gainLeft = 1.0f, gainRight = 1.0f;
        if (voice.panSide < 0)
            gainRight = 1.0f - absWidth;
        else if (voice.panSide > 0)
            gainLeft = 1.0f - absWidth;
        // A negative width mirrors the picture. With width -1, a voice with negative panSide first
        // gets gains 1 and 0, then 0 and 1, so it shows only in the lower lane.
        if (widthValue < 0.0f)
            std::swap(gainLeft, gainRight);
        // A single voice is handled apart to avoid dividing by zero. With 5 voices and a spread of
        // 0.8, voice 2 sits at 2 / 4 * 0.8 = 0.4.
        const float p = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1) * colourSpread;
        const float a = std::clamp(level * gainLeft, 0.0f, 1.0f);
        if (a > 0.0f)
            marks.push_back({QXVSarnetFlangerNoteAxis::frequencyToX(voice.leftFrequency, w), 7.0f, a, p,
                             QXVSarnetFlangerNoteAxis::frequencyToNote(voice.leftFrequency)});
        const float b = std::clamp(level * gainRight, 0.0f, 1.0f);
        if (b > 0.0f)
            marks.push_back({QXVSarnetFlangerNoteAxis::frequencyToX(voice.rightFrequency, w), h / 2.0f + 7.0f,
                             b, p, QXVSarnetFlangerNoteAxis::frequencyToNote(voice.rightFrequency)});
    }
}

// Dereferences node, so callers must check it for null first. The scratch flanger is created on
// the first poll and reused when the feed has the view built from the settings.
bool QXVSarnetFlangerDisplay::pollFeed()
{
    if (scratch == nullptr)
        scratch = std::make_unique<QXVSarnetFlanger>();
    displayFeed.poll(node->getViewSnapshot(), node->getSettingsStamp(),
                     [this](QXVSarnetFlangerNode::ViewState& state)
                     { return node->buildViewFromSettings(state, *scratch); });
    return displayFeed.hasRecord();
}

void QXVSarnetFlangerDisplay::step(bool showing)
{
    if (!showing || node == nullptr || !node->prepared.load(std::memory_order_acquire))
        return;
    // Repaint when the record or a drawn parameter moved the picture.
    if (!pollFeed())
        return;
    const auto& state = displayFeed.get();
    const std::array<float, 4> values{valueOf(feedbackParameter), valueOf(widthParameter),
                                      valueOf(spreadParameter), valueOf(dampingParameter)};
    // A shown number of 0 means nothing has been painted since setNode. The records are compared
    // byte by byte, which is why paint copies the whole record, padding included.
    if (shownNumber != 0 && values == paintedValues && std::memcmp(&state, &shown, sizeof(state)) == 0)
        return;
    repaint();
}

void QXVSarnetFlangerDisplay::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

void QXVSarnetFlangerDisplay::resized()
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    outline.clear();
    outline.addRoundedRectangle(0.0f, 0.0f, w, h, 7.0f, 7.0f, true, false, true, false);
    // Only the left corners are rounded. The same path is the shadow's shape and paint's clip.
    getShadow().setShadowPath(outline);
    for (int s = 0; s < 3; ++s)
        gradients[static_cast<size_t>(s)] =
            juce::ColourGradient(QXVSarnetFlangerStyleColours::gradientStart(s), w, 0.0f,
                                 QXVSarnetFlangerStyleColours::gradientEnd(s), 0.0f, 0.0f, false);
    halfWidth = w * 0.5f;
}

void QXVSarnetFlangerDisplay::paint(juce::Graphics& g)
{
    ++paints;
    if (node == nullptr || !node->prepared.load(std::memory_order_acquire))
        return;
    if (!pollFeed())
        return;
    const auto& state = displayFeed.get();
    // Stored here and not in step, so a change counts as shown only once it is painted. It also
    // comes before the return for no voices, so an empty picture is not requested again and again.
    std::memcpy(static_cast<void*>(&shown), &state, sizeof(state));
    shownNumber = displayFeed.getNumber();
    paintedValues = {valueOf(feedbackParameter), valueOf(widthParameter), valueOf(spreadParameter),
                     valueOf(dampingParameter)};
    if (state.numVoices <= 0)
        return;

    const int style = QXVSarnetFlangerStyleColours::clampStyle(state.style);
    const float feedback = valueOf(feedbackParameter);
    const float damping = std::clamp(valueOf(dampingParameter), 0.0f, 1.0f);
    buildMarks(state, valueOf(widthParameter), valueOf(spreadParameter));
    const int n = std::clamp(state.numVoices, 0, QXVSarnetFlanger::maxVoices);
    // Scales the teeth down as voices are added, since their fills overlap: about 0.118 for 4
    // voices, 0.062 for 16.
    const float C = 0.25f / std::sqrt(static_cast<float>(n) + 0.5f);

    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    // Each lane is half the height with 7 pixels free above and below: a height of 114 gives bars
    // of 43.
    const float barHeight = static_cast<float>(getHeight()) / 2.0f - 14.0f;
    const auto& gradient = gradients[static_cast<size_t>(style)];
    const auto colourOf = [&gradient](const Mark& m)
    { return gradient.getColourAtPosition(m.colourPosition); };

    if (feedback > 0.0f)
    {
        // Tooth length runs from 2 pixels towards half the width as feedback rises, and full
        // damping halves that reach. With a half width of 200, feedback 0.5 and damping 1, it is
        // 0.5 * (100 - 2) + 2 = 51.
        const float tooth = feedback * (halfWidth * std::sqrt(1.0f - 0.75f * damping) - 2.0f) + 2.0f;
        const auto M = static_cast<float>(marks.size());
        for (size_t k = 0; k < marks.size(); ++k)
        {
            const auto& m = marks[k];
            // Earlier marks are stronger, the factor falling from 2 towards 1 along the list.
            // Damping fades high notes more: at full damping, note 64 keeps 0.625 of its strength.
            const float alpha =
                C * (2.0f - static_cast<float>(k) / M) * m.level * (1.0f - 0.75f * damping * m.note / 128.0f);
            const auto c = colourOf(m);
            const auto dark = [](juce::uint8 v)
            { return static_cast<juce::uint8>(static_cast<float>(v) * 0.6666667f); };
            const juce::Colour e(dark(c.getRed()), dark(c.getGreen()), dark(c.getBlue()));
            juce::ColourGradient fill(c.withAlpha(alphaOf(alpha)), m.x, m.y,
                                      e.withAlpha(static_cast<juce::uint8>(0)), m.x + tooth, m.y, false);
            fill.addColour(0.5, e.withAlpha(alphaOf(alpha * 0.5f)));
            g.setGradientFill(fill);
            g.fillRoundedRectangle(m.x, m.y, tooth, barHeight, 1.0f);
        }
    }
    // Drawn after all the teeth so that no tooth covers a bar. Each bar is 2 pixels wide, centred
    // on its mark.
    for (const auto& m : marks)
    {
        g.setColour(colourOf(m).withAlpha(alphaOf(m.level)));
        g.fillRoundedRectangle(m.x - 1.0f, m.y, 2.0f, barHeight, 2.0f);
    }
}

//==============================================================================
QXVSarnetFlangerKeyboard::QXVSarnetFlangerKeyboard(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
    scale.root = 0;
    scale.type = 0;
    scale.setSettings(QXVScale::defaultMask(0));
    // The keys are drawn into a cached image, so each setter that changes the look must call
    // repaint.
    QXVComponent::setCachedImageEnabled(*this, true);
}

void QXVSarnetFlangerKeyboard::setScaleActive(bool active)
{
    if (active != scaleActive)
    {
        scaleActive = active;
        repaint();
    }
}

void QXVSarnetFlangerKeyboard::setStyle(QXVSarnetFlangerStyle::Style newStyle)
{
    if (newStyle != style)
    {
        style = newStyle;
        repaint();
    }
}

void QXVSarnetFlangerKeyboard::setScale(int root, int type, const QXVScale::Settings& mask)
{
    // The root is reduced to 0..11 before the comparison, so roots 0 and 12 count as the same
    // scale.
    const int r = pitchClassOf(root);
    if (r == scale.root && type == scale.type && mask == scale.mask)
        return;
    scale.root = r;
    scale.type = type;
    scale.setSettings(mask);
    repaint();
}

void QXVSarnetFlangerKeyboard::setDegrees(std::vector<int> degrees)
{
    if (degrees != degreeList)
    {
        degreeList = std::move(degrees);
        repaint();
    }
}

// A pitch class is lit if the mask holds it relative to the root and, when a degree list is set,
// its degree is in that list. An empty list lights the whole scale. With root 9, pitch class 0 is
// looked up at step 3.
bool QXVSarnetFlangerKeyboard::_isNoteHighlighted(int pitchClass) const
{
    const int r = pitchClassOf(pitchClass - scale.root);
    if (scale.mask[static_cast<size_t>(r)] != 1)
        return false;
    if (degreeList.empty())
        return true;
    int count = 0;
    for (auto step : scale.mask)
        count += step;
    const int degree = count > 0 ? scale.degrees[static_cast<size_t>(r)] : 0;
    if (count <= 0)
        return false;
    // Listed degrees wrap by the number of notes in the scale, negatives included: in a scale of
    // 7, both -1 and 13 match degree 6.
    for (int m : degreeList)
        if (((m % count) + count) % count == degree)
            return true;
    return false;
}

void QXVSarnetFlangerKeyboard::resized()
{
    const auto W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    outline.clear();
    outline.addRoundedRectangle(0.0f, 0.0f, W, H, 7.0f, 7.0f, false, false, true, false);
    whiteKeys.clear();
    blackKeys.clear();
    if (!(W > 0.0f) || !(H > 0.0f))
        return;
    const float d = QXVSarnetFlangerNoteAxis::noteWidth(W);
    // Starts below note 0 and runs past 127 so that keys also fill the margins. The clip in paint
    // cuts off what lies outside.
    for (int i = -3; i <= 129; ++i)
    {
        const int q = pitchClassOf(i);
        const float x = 7.0f + static_cast<float>(i) * d;
        if (isBlackPitchClass(q))
        {
            blackKeys.push_back({{x, 0.0f, d, 0.625f * (H - 0.5f)}, q});
            continue;
        }
        // A white key reaches half a note width under each black neighbour. Pitch class 2 has one
        // on both sides and is two widths wide; pitch class 4 has one only on its left and is one
        // and a half.
        const float left = x - (isBlackPitchClass(pitchClassOf(i - 1)) ? d / 2.0f : 0.0f);
        const float right =
            7.0f + static_cast<float>(i + 1) * d + (isBlackPitchClass(pitchClassOf(i + 1)) ? d / 2.0f : 0.0f);
        whiteKeys.push_back({{left, 0.0f, right - left, H - 0.5f}, q});
    }
}

// Order matters: white keys with their tint and outlines are finished before the black keys, which
// overlap them. The tints are translucent, so the key colour shows through.
void QXVSarnetFlangerKeyboard::paint(juce::Graphics& g)
{
    ++paints;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    const auto highlight = QXVSarnetFlangerStyleColours::highlight(style);
    g.setColour(juce::Colour(whiteColour));
    for (const auto& key : whiteKeys)
        g.fillRoundedRectangle(key.area, 1.0f);
    if (scaleActive)
    {
        g.setColour(highlight.withAlpha(static_cast<juce::uint8>(0x80)));
        for (const auto& key : whiteKeys)
            if (_isNoteHighlighted(key.pitchClass))
                g.fillRoundedRectangle(key.area, 1.0f);
    }
    g.setColour(juce::Colour(outlineColour));
    for (const auto& key : whiteKeys)
        g.drawRoundedRectangle(key.area, 1.0f, 1.0f);
    g.setColour(juce::Colour(blackColour));
    for (const auto& key : blackKeys)
        g.fillRoundedRectangle(key.area, 1.0f);
    if (scaleActive)
    {
        g.setColour(highlight.withAlpha(static_cast<juce::uint8>(0x9f)));
        for (const auto& key : blackKeys)
            if (_isNoteHighlighted(key.pitchClass))
                g.fillRoundedRectangle(key.area, 1.0f);
    }
    g.setColour(juce::Colour(outlineColour));
    for (const auto& key : blackKeys)
        g.drawRoundedRectangle(key.area, 1.0f, 1.0f);
}
