#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

// A horizontal piano keyboard's geometry: key positions, scrolling by two
// octave buttons, the painting order and the mapping of a point to a note.
// Every key, white or black, is one key width wide for hit testing; black keys
// are drawn wider over the strip at the top.
class QXVKeyboardComponentBase : public juce::Component,
                                 public juce::ChangeBroadcaster,
                                 public QXVProcessorAccess
{
public:
    // One octave button: moves the lowest visible key by 12 semitones.
    class UpDownButton : public juce::Button
    {
    public:
        UpDownButton(QXVKeyboardComponentBase& owner, int delta);
        void clicked() override;
        void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    private:
        QXVKeyboardComponentBase& owner;
        const int delta;
    };

    explicit QXVKeyboardComponentBase(QXVProcessorInterface* processorInterface);
    ~QXVKeyboardComponentBase() override;

    // Drawing slots.
    virtual void drawKeyboardBackground(juce::Graphics& g, juce::Rectangle<float> area) = 0;
    virtual void drawWhiteKey(int note, juce::Graphics& g, juce::Rectangle<float> area) = 0;
    virtual void drawBlackKey(int note, juce::Graphics& g, juce::Rectangle<float> area) = 0;
    virtual void drawUpDownButton(juce::Graphics& g, int width, int height, bool isMouseOver,
                                  bool isButtonDown, bool movesOctavesUp);
    // The key's range in pixels before scrolling.
    virtual juce::Range<float> getKeyPosition(int note, float width) const;

    // The key's drawn rectangle in component coordinates.
    juce::Rectangle<float> getRectangleForKey(int note) const;
    // Note and velocity at the point; note -1 where no key is hit.
    std::pair<int, float> getNoteAndVelocityAtPosition(juce::Point<float> position) const;

    // Clamps, stores "LOWEST_VISIBLE_KEY" in the session tree, then scrolls.
    void setLowestVisibleKey(float note);
    float getLowestVisibleKey() const noexcept { return firstKey; }

    void setAvailableRange(int lowest, int highest);
    int getRangeStart() const noexcept { return rangeStart; }
    int getRangeEnd() const noexcept { return rangeEnd; }
    void setKeyWidth(float width);
    float getKeyWidth() const noexcept { return keyWidth; }
    void setBlackNoteLengthProportion(float ratio);
    float getBlackNoteLengthProportion() const noexcept { return blackNoteLengthRatio; }
    float getBlackNoteLength() const noexcept
    {
        return static_cast<float>(getHeight()) * blackNoteLengthRatio;
    }
    void setScrollButtonsVisible(bool canScrollNow);
    void setOctaveForMiddleC(int octave) noexcept { octaveNumForMiddleC = octave; }
    int getOctaveForMiddleC() const noexcept { return octaveNumForMiddleC; }
    float getXOffset() const noexcept { return xOffset; }

    UpDownButton& getScrollDownButton() noexcept { return *scrollDown; }
    UpDownButton& getScrollUpButton() noexcept { return *scrollUp; }

    static bool isBlackKey(int note) noexcept;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

protected:
    // The key's start and end after scrolling.
    juce::Range<float> getScrolledKeyPosition(int note) const;
    // The note at x (and y) by the black-then-white walk; `checkContainment`
    // asks that the keyboard itself be the component under the point.
    std::pair<int, float> noteAtPosition(juce::Point<float> position, bool checkContainment) const;

    float blackNoteLengthRatio = 0.7f;
    float xOffset = 0.0f;
    float keyWidth = 16.0f;
    float firstKey = 48.0f;
    int scrollButtonWidth = 12;
    int rangeStart = 0, rangeEnd = 127;
    int octaveNumForMiddleC = 3;
    bool canScroll = true;
    std::unique_ptr<UpDownButton> scrollDown, scrollUp;

private:
    JUCE_DECLARE_NON_COPYABLE(QXVKeyboardComponentBase)
};
