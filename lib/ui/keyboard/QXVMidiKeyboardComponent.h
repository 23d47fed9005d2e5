#pragma once

#include "ui/keyboard/QXVKeyboardComponentBase.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>

// A keyboard that plays into a juce::MidiKeyboardState with the mouse (one
// note per pointer source) and the computer keys, and shows the state's held
// notes by a 20 Hz poll that repaints only the keys that changed.
class QXVMidiKeyboardComponent : public QXVKeyboardComponentBase,
                                 public juce::MidiKeyboardState::Listener,
                                 private QXVTimer
{
public:
    static constexpr int maxSources = 32;

    QXVMidiKeyboardComponent(QXVProcessorInterface* processorInterface, juce::MidiKeyboardState& state);
    ~QXVMidiKeyboardComponent() override;

    virtual void drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                               bool isOver, juce::Colour lineColour, juce::Colour textColour);
    virtual void drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                               bool isOver, juce::Colour noteFillColour);
    virtual bool mouseDownOnKey(int, const juce::MouseEvent&) { return true; }
    virtual bool mouseDraggedToKey(int, const juce::MouseEvent&) { return true; }
    virtual void mouseUpOnKey(int, const juce::MouseEvent&) {}
    virtual juce::String getWhiteNoteText(int note);

    void setMidiChannel(int channel) noexcept { midiChannel = juce::jlimit(1, 16, channel); }
    void setKeyPressBaseOctave(int octave) noexcept { keyMappingOctave = octave; }
    void setKeyPressForNote(const juce::KeyPress& key, int offset);
    void clearKeyMappings();
    void resetAnyKeysInUse();

    // One pointer source's step of mouse playing: the note under the point
    // becomes the source's over-note and, while down, its held note. Sources
    // beyond the per-source arrays are ignored.
    void updateNoteUnderMouse(juce::Point<float> position, bool isDown, int sourceIndex);

    // The poll's step (the timer calls it): repaints the keys whose held
    // state changed since the last poll; nothing when no note event came.
    void pollHeldNotes();
    // The timer's polls so far (tests count them in place of time).
    int getNumTimerPolls() const noexcept { return timerPolls; }
    bool isKeyDrawnDown(int note) const noexcept
    {
        return note >= 0 && note < 128 && keysDrawnDown[(size_t)note];
    }
    int getMouseDownNote(int sourceIndex) const noexcept
    {
        return sourceIndex >= 0 && sourceIndex < maxSources ? mouseDownNotes[(size_t)sourceIndex] : -1;
    }
    int getMouseOverNote(int sourceIndex) const noexcept
    {
        return sourceIndex >= 0 && sourceIndex < maxSources ? mouseOverNotes[(size_t)sourceIndex] : -1;
    }

    juce::MidiKeyboardState& getKeyboardState() noexcept { return state; }

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType) override;
    void colourChanged() override;

    void drawKeyboardBackground(juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawWhiteKey(int note, juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawBlackKey(int note, juce::Graphics& g, juce::Rectangle<float> area) override;

    void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override;
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override;

protected:
    bool isNoteOver(int note) const noexcept;
    bool isNoteHeld(int note) const noexcept;
    void repaintNote(int note);
    void setDefaultKeyMapping();

    juce::MidiKeyboardState& state;
    int midiChannel = 1;
    int midiInChannelMask = 0xffff;
    int keyMappingOctave = 6;
    float velocity = 1.0f;
    bool useMousePositionForVelocity = true;
    std::array<int, maxSources> mouseOverNotes{};
    std::array<int, maxSources> mouseDownNotes{};
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    std::bitset<128> keysPressed, keysDrawnDown;
    std::atomic<bool> noPendingUpdates{true};

private:
    int timerPolls = 0;
    void timerCallback() override
    {
        ++timerPolls;
        pollHeldNotes();
    }
    bool isHeldByAnotherSource(int note, int sourceIndex) const noexcept;
    void mouseStep(const juce::MouseEvent& e, bool isDown);

    JUCE_DECLARE_NON_COPYABLE(QXVMidiKeyboardComponent)
};
