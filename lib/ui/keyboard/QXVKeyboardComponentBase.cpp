/*
 * Places the keys, scrolls them and finds the note under a point. All positions start from
 * getKeyPosition, which getScrolledKeyPosition shifts by the start of the range and by xOffset;
 * drawing and hit testing both build on that. The setters for range, key width, black key length
 * and scrolling change their field and then call resized, which settles firstKey, xOffset and the
 * buttons' visibility and repaints. Listeners get a change message when setLowestVisibleKey
 * reaches another whole note or resized moves the first key to fit the view.
 */
#include "ui/keyboard/QXVKeyboardComponentBase.h"

#include "constants/QXVEditorConstants.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

#include <array>
#include <cmath>

namespace
{
// Start of each pitch class inside its octave, in key widths.
constexpr std::array<float, 12> keyPositions{0.0f, 0.4f, 1.0f, 1.6f, 2.0f, 3.0f,
                                             3.3f, 4.0f, 4.5f, 5.0f, 5.7f, 6.0f};
constexpr std::array<int, 7> whiteNotes{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 5> blackNotes{1, 3, 6, 8, 10};
} // namespace

QXVKeyboardComponentBase::UpDownButton::UpDownButton(QXVKeyboardComponentBase& keyboardOwner, int moveDelta)
    : juce::Button({}), owner(keyboardOwner), delta(moveDelta)
{
}

void QXVKeyboardComponentBase::UpDownButton::clicked()
{
    // The fraction is dropped before the octave step: from 48.7 the button goes to 60 or 36. Steps
    // past either end are clamped by setLowestVisibleKey.
    const int first = static_cast<int>(owner.getLowestVisibleKey());
    owner.setLowestVisibleKey(static_cast<float>(delta < 0 ? first - 12 : first + 12));
}

void QXVKeyboardComponentBase::UpDownButton::paintButton(juce::Graphics& g, bool isMouseOver,
                                                         bool isButtonDown)
{
    owner.drawUpDownButton(g, getWidth(), getHeight(), isMouseOver, isButtonDown, delta > 0);
}

QXVKeyboardComponentBase::QXVKeyboardComponentBase(QXVProcessorInterface* processor)
    : QXVProcessorAccess(processor)
{
    scrollDown = std::make_unique<UpDownButton>(*this, -1);
    scrollUp = std::make_unique<UpDownButton>(*this, 1);
    addChildComponent(*scrollDown);
    addChildComponent(*scrollUp);
}

QXVKeyboardComponentBase::~QXVKeyboardComponentBase()
{
    scrollDown.reset();
    scrollUp.reset();
}

bool QXVKeyboardComponentBase::isBlackKey(int note) noexcept
{
    return juce::MidiMessage::isMidiNoteBlack(note);
}

// An octave is seven key widths. Note 61 at width 16 starts at 5 * 7 * 16 + 0.4 * 16 = 566.4 and
// ends at 582.4. The note must not be negative, because note % 12 indexes the table.
juce::Range<float> QXVKeyboardComponentBase::getKeyPosition(int note, float width) const
{
    const int octave = note / 12;
    const int pitch = note % 12;
    const float start =
        static_cast<float>(octave) * 7.0f * width + keyPositions[static_cast<size_t>(pitch)] * width;
    return {start, std::max(start + width, start)};
}

juce::Range<float> QXVKeyboardComponentBase::getScrolledKeyPosition(int note) const
{
    // Subtracting the start of the range puts the lowest available key at x 0 while xOffset is 0.
    // With rangeStart 36 and 16 pixel keys, note 48 lies at 448 - 336 = 112.
    return getKeyPosition(note, keyWidth) - xOffset - getKeyPosition(rangeStart, keyWidth).getStart();
}

// White keys get only the part below the black strip. The black offsets mix key widths with fixed
// pixels, so they do not scale evenly with keyWidth. At width 16, pitch 1 is drawn 24 wide from
// about 8.3 pixels left of its hit range, while pitch 8 is drawn exactly on its own. The default
// case is pitch 10, the one black key left.
juce::Rectangle<float> QXVKeyboardComponentBase::getRectangleForKey(int note) const
{
    const float x = getScrolledKeyPosition(note).getStart();
    const float length = getBlackNoteLength();
    if (!isBlackKey(note))
        return {x, length, keyWidth, static_cast<float>(getHeight()) - length};
    switch (note % 12)
    {
    case 1:
        return {x - 0.333f * keyWidth - 3.0f, 0.0f, 1.5f * keyWidth, length};
    case 3:
        return {x - 4.5f, 0.0f, 1.5f * keyWidth, length};
    case 6:
        return {x - 12.0f, 0.0f, 1.5f * keyWidth, length};
    case 8:
        return {x, 0.0f, keyWidth, length};
    default:
        return {x - 8.5f, 0.0f, 1.5f * keyWidth, length};
    }
}

std::pair<int, float> QXVKeyboardComponentBase::noteAtPosition(juce::Point<float> position,
                                                               bool checkContainment) const
{
    if (checkContainment)
    {
        auto* self = const_cast<QXVKeyboardComponentBase*>(this);
        // Over a visible scroll button getComponentAt returns that child, so the point counts as
        // no key. The cast is there because getComponentAt is not const.
        if (!getLocalBounds().toFloat().contains(position) || self->getComponentAt(position) != this)
            return {-1, 0.0f};
    }
    const float x = position.x + xOffset;
    const float y = position.y;
    const float length = getBlackNoteLength();
    const auto walk = [&](auto pitches) -> int
    {
        for (int octaveStart = 12 * (rangeStart / 12); octaveStart <= rangeEnd; octaveStart += 12)
            for (const int pitch : pitches)
            {
                const int note = octaveStart + pitch;
                if (note < rangeStart || note > rangeEnd)
                    continue;
                // Adding xOffset to both the point and the range cancels the scrolling. The ranges
                // are half-open, so a point on the border of two white keys belongs to the right
                // one.
                const auto range = getScrolledKeyPosition(note) + xOffset;
                if (range.getStart() <= x && x < range.getEnd())
                    return note;
            }
        return -1;
    };
    // Black keys are tried first in the strip. A point between them falls through to the white
    // key: at 2.8 key widths into an octave, pitch 3 has ended at 2.6 and pitch 6 starts at 3.3,
    // so pitch 4 is hit. Velocity grows downwards, over the strip for black and the full height
    // for white: with height 100 and a strip of 70, y = 35 gives 0.5 or 0.35.
    if (y < length)
        if (const int note = walk(blackNotes); note >= 0)
            return {note, std::max(0.0f, y / length)};
    if (const int note = walk(whiteNotes); note >= 0)
        return {note, std::max(0.0f, y / static_cast<float>(std::max(1, getHeight())))};
    return {-1, 0.0f};
}

std::pair<int, float>
QXVKeyboardComponentBase::getNoteAndVelocityAtPosition(juce::Point<float> position) const
{
    return noteAtPosition(position, true);
}

void QXVKeyboardComponentBase::setLowestVisibleKey(float note)
{
    note = juce::jlimit(static_cast<float>(rangeStart), static_cast<float>(rangeEnd), note);
    // Stored before the equality check, so the session gets the clamped value even when the view
    // already stands there.
    if (auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr)
        session->tree.setProperty(LOWEST_VISIBLE_KEY(), static_cast<double>(note), nullptr);
    if (note == firstKey)
        return;
    // A move within one note, such as 48.2 to 48.7, is kept but not announced.
    const bool integerChanged = static_cast<int>(note) != static_cast<int>(firstKey);
    firstKey = note;
    if (integerChanged)
        sendChangeMessage();
    resized();
}

void QXVKeyboardComponentBase::setAvailableRange(int lowest, int highest)
{
    if (lowest == rangeStart && highest == rangeEnd)
        return;
    rangeStart = juce::jlimit(0, 127, lowest);
    // The upper end cannot fall below the lower: 60 and 40 give a range of 60 to 60.
    rangeEnd = juce::jlimit(rangeStart, 127, highest);
    firstKey = juce::jlimit(static_cast<float>(rangeStart), static_cast<float>(rangeEnd), firstKey);
    resized();
}

void QXVKeyboardComponentBase::setKeyWidth(float width)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (width == keyWidth || !(width > 0.0f))
        return;
    keyWidth = width;
    resized();
}

void QXVKeyboardComponentBase::setBlackNoteLengthProportion(float ratio)
{
    if (ratio == blackNoteLengthRatio)
        return;
    blackNoteLengthRatio = ratio;
    resized();
}

void QXVKeyboardComponentBase::setScrollButtonsVisible(bool canScrollNow)
{
    if (canScroll == canScrollNow)
        return;
    canScroll = canScrollNow;
    resized();
}

void QXVKeyboardComponentBase::resized()
{
    const int width = getWidth();
    if (width < 1 || getHeight() < 1)
        return;
    // Cleared first because getScrolledKeyPosition subtracts it; the measurements below need
    // unscrolled positions until the new offset is set.
    xOffset = 0.0f;
    const float endOfRange = getScrolledKeyPosition(rangeEnd).getEnd();
    if (static_cast<int>(firstKey) != rangeStart &&
        endOfRange - getScrolledKeyPosition(rangeStart).getStart() <= static_cast<float>(width))
    {
        firstKey = static_cast<float>(rangeStart);
        sendChangeMessage();
        repaint();
    }
    scrollDown->setVisible(canScroll && firstKey > static_cast<float>(rangeStart));
    if (canScroll)
    {
        const int b = std::min(scrollButtonWidth, width / 2);
        scrollDown->setBounds(0, 0, b, getHeight());
        scrollUp->setBounds(width - b, 0, b, getHeight());
        // Finds the first key from which the rest of the range fits. With range 48 to 72, 16 pixel
        // keys and a width of 180, the keys end at 240, x = 60 hits note 54 and the last start is
        // 55, so xOffset becomes 64 and the view reaches 244.
        const int lastStartKey =
            noteAtPosition({endOfRange - static_cast<float>(width), 0.0f}, false).first + 1;
        if (lastStartKey >= 0 && static_cast<int>(firstKey) > lastStartKey)
        {
            firstKey = static_cast<float>(juce::jlimit(rangeStart, rangeEnd, lastStartKey));
            sendChangeMessage();
        }
        xOffset = getScrolledKeyPosition(static_cast<int>(firstKey)).getStart();
    }
    else
    {
        firstKey = static_cast<float>(rangeStart);
    }
    // Needs the new xOffset, as it asks whether the last key starts beyond the right edge.
    scrollUp->setVisible(canScroll &&
                         getScrolledKeyPosition(rangeEnd).getStart() > static_cast<float>(width));
    repaint();
}

void QXVKeyboardComponentBase::paint(juce::Graphics& g)
{
    drawKeyboardBackground(g, getLocalBounds().toFloat());
    const auto bounds = getLocalBounds().toFloat();
    const auto drawKey = [&](int note, bool black)
    {
        if (note < rangeStart || note > rangeEnd)
            return;
        const auto area = getRectangleForKey(note);
        if (!area.intersects(bounds))
            return;
        if (black)
            drawBlackKey(note, g, area);
        else
            drawWhiteKey(note, g, area);
    };
    // Black keys follow the white ones of their octave so that they end up on top. The last pass
    // runs up to note 131, and drawKey drops what lies outside the range.
    for (int octave = 0; octave <= 120; octave += 12)
    {
        for (const int pitch : whiteNotes)
            drawKey(octave + pitch, false);
        for (const int pitch : blackNotes)
            drawKey(octave + pitch, true);
    }
}

void QXVKeyboardComponentBase::drawUpDownButton(juce::Graphics& g, int width, int height, bool isMouseOver,
                                                bool isButtonDown, bool movesOctavesUp)
{
    g.fillAll(findColour(0x1004000));
    const float alpha = isButtonDown ? 1.0f : (isMouseOver ? 0.6f : 0.4f);
    g.setColour(findColour(0x1004001).withAlpha(alpha));
    juce::Path arrow;
    // The triangle points right, for up; half a turn around its centre makes it point left.
    arrow.addTriangle(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    if (!movesOctavesUp)
        arrow.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi, 0.5f, 0.5f));
    const auto area =
        juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height)).reduced(2.0f);
    g.fillPath(arrow, arrow.getTransformToScaleToFit(area, true));
}
