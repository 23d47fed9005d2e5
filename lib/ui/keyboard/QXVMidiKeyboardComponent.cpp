/*
 * Turns pointer and computer key input into note-ons and note-offs on a shared MidiKeyboardState,
 * and draws the keys from what that state reports. Pointer events go through mouseStep to
 * updateNoteUnderMouse, which tracks a hovered and a held note per source; computer keys are
 * tracked apart, in keysPressed. The state's callbacks only lower a flag, and the timer's poll
 * later compares held notes with keysDrawnDown and repaints the differences. Every note started
 * here has to be ended here too, so losing focus and destruction both run resetAnyKeysInUse.
 */
#include "ui/keyboard/QXVMidiKeyboardComponent.h"

namespace
{
// These ids are looked up with findColour, so whoever sets the colours has to use the same
// numbers.
constexpr int whiteNoteColourId = 0x1005000;
constexpr int blackNoteColourId = 0x1005001;
constexpr int keySeparatorLineColourId = 0x1005002;
constexpr int mouseOverKeyOverlayColourId = 0x1005003;
constexpr int keyDownOverlayColourId = 0x1005004;
constexpr int textLabelColourId = 0x1005005;
constexpr int shadowColourId = 0x1005006;
} // namespace

QXVMidiKeyboardComponent::QXVMidiKeyboardComponent(QXVProcessorInterface* processor,
                                                   juce::MidiKeyboardState& s)
    : QXVKeyboardComponentBase(processor), QXVTimer(this), state(s)
{
    state.addListener(this);
    // The header zero-fills both arrays, but 0 is a valid note; -1 stands for no note.
    mouseOverNotes.fill(-1);
    mouseDownNotes.fill(-1);
    setDefaultKeyMapping();
    setWantsKeyboardFocus(true);
    startTimer(50);
}

QXVMidiKeyboardComponent::~QXVMidiKeyboardComponent()
{
    if (hasKeyboardFocus(true))
        giveAwayKeyboardFocus();
    // Ends held notes while the state is still in use here. The state is held by reference and has
    // to outlive this component.
    resetAnyKeysInUse();
    state.removeListener(this);
    stopTimer();
}

void QXVMidiKeyboardComponent::setDefaultKeyMapping()
{
    clearKeyMappings();
    // The position in the string is the semitone offset: 'a' is 0, 'w' is 1 and ';' is 16. With
    // the default octave 6 they play notes 72, 73 and 88.
    const juce::String keys = "awsedftgyhujkolp;";
    for (int i = 0; i < keys.length(); ++i)
        setKeyPressForNote(juce::KeyPress(keys[i], 0, 0), i);
}

void QXVMidiKeyboardComponent::setKeyPressForNote(const juce::KeyPress& key, int offset)
{
    // An offset has at most one key, so an earlier mapping is dropped first. Both arrays share
    // their indices and must change together; going backwards keeps the remaining indices valid
    // after a removal.
    for (int i = keyPressNotes.size(); --i >= 0;)
        if (keyPressNotes.getUnchecked(i) == offset)
        {
            keyPressNotes.remove(i);
            keyPresses.remove(i);
        }
    keyPressNotes.add(offset);
    keyPresses.add(key);
}

void QXVMidiKeyboardComponent::clearKeyMappings()
{
    keyPresses.clear();
    keyPressNotes.clear();
}

// Lets several pointers share a key: the first one down starts the note and the last one off ends
// it.
bool QXVMidiKeyboardComponent::isHeldByAnotherSource(int note, int sourceIndex) const noexcept
{
    for (int i = 0; i < maxSources; ++i)
        if (i != sourceIndex && mouseDownNotes[(size_t)i] == note)
            return true;
    return false;
}

void QXVMidiKeyboardComponent::updateNoteUnderMouse(juce::Point<float> position, bool isDown, int s)
{
    if (s < 0 || s >= maxSources)
        return;
    const auto [note, v] = getNoteAndVelocityAtPosition(position);
    const float eventVelocity = useMousePositionForVelocity ? v * velocity : velocity;
    auto& over = mouseOverNotes[(size_t)s];
    auto& down = mouseDownNotes[(size_t)s];
    // The old key loses its highlight and the new one gains it. repaint only marks an area, so the
    // painting that follows already sees the updated over-note.
    if (note != over)
    {
        repaintNote(over);
        repaintNote(note);
        over = note;
    }
    // Sliding to another key releases the old note before the new one starts. If sources 0 and 1
    // both hold 60 and source 0 moves to 62, 60 keeps sounding for source 1 and only 62 is
    // started.
    if (isDown && note != down)
    {
        if (down >= 0)
        {
            const int old = down;
            down = -1;
            if (!isHeldByAnotherSource(old, s))
                state.noteOff(midiChannel, old, eventVelocity);
        }
        if (note >= 0)
        {
            if (!isHeldByAnotherSource(note, s))
                state.noteOn(midiChannel, note, eventVelocity);
            down = note;
        }
    }
    else if (!isDown && down >= 0)
    {
        // The slot is emptied before noteOff, so listeners called from there no longer see this
        // source holding the note.
        const int old = down;
        down = -1;
        if (!isHeldByAnotherSource(old, s))
            state.noteOff(midiChannel, old, eventVelocity);
    }
}

void QXVMidiKeyboardComponent::mouseStep(const juce::MouseEvent& e, bool isDown)
{
    updateNoteUnderMouse(e.position, isDown, e.source.getIndex());
}

void QXVMidiKeyboardComponent::mouseMove(const juce::MouseEvent& e)
{
    // A step with isDown false moves the highlight and also ends a note this source still holds.
    mouseStep(e, false);
}
void QXVMidiKeyboardComponent::mouseEnter(const juce::MouseEvent& e)
{
    mouseStep(e, false);
}
void QXVMidiKeyboardComponent::mouseExit(const juce::MouseEvent& e)
{
    mouseStep(e, false);
}

void QXVMidiKeyboardComponent::mouseDown(const juce::MouseEvent& e)
{
    const int note = getNoteAndVelocityAtPosition(e.position).first;
    // A subclass can refuse the press by returning false from mouseDownOnKey; no note starts then.
    if (note >= 0 && mouseDownOnKey(note, e))
        mouseStep(e, true);
}

void QXVMidiKeyboardComponent::mouseDrag(const juce::MouseEvent& e)
{
    const int note = getNoteAndVelocityAtPosition(e.position).first;
    // Off the keys the step is skipped, so the last note goes on sounding until the pointer
    // reaches another key or is released.
    if (note >= 0 && mouseDraggedToKey(note, e))
        mouseStep(e, true);
}

void QXVMidiKeyboardComponent::mouseUp(const juce::MouseEvent& e)
{
    // The release comes first and does not depend on the position, so a button let go outside the
    // keys still ends its note. mouseUpOnKey therefore runs after the note-off.
    mouseStep(e, false);
    const int note = getNoteAndVelocityAtPosition(e.position).first;
    if (note >= 0)
        mouseUpOnKey(note, e);
}

// Only claims mapped keys so that the press is not passed on; keyStateChanged plays the notes.
// Character codes below 256 match regardless of case, so 'A' (65) matches a mapping to 'a' (97).
bool QXVMidiKeyboardComponent::keyPressed(const juce::KeyPress& key)
{
    for (const auto& mapped : keyPresses)
    {
        if (mapped.getModifiers() != key.getModifiers())
            continue;
        const int a = mapped.getKeyCode();
        const int b = key.getKeyCode();
        if (a == b || (a < 256 && b < 256 &&
                       juce::CharacterFunctions::toLowerCase((juce::juce_wchar)a) ==
                           juce::CharacterFunctions::toLowerCase((juce::juce_wchar)b)))
            return true;
    }
    return false;
}

bool QXVMidiKeyboardComponent::keyStateChanged(bool)
{
    bool changed = false;
    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    for (int i = keyPresses.size(); --i >= 0;)
    {
        // Octave 6 and offset 4 give note 76. Results outside 0 to 127 are skipped, since they
        // would also overrun keysPressed.
        const int note = 12 * keyMappingOctave + keyPressNotes.getUnchecked(i);
        if (note < 0 || note > 127)
            continue;
        const auto& key = keyPresses.getReference(i);
        const auto want = key.getModifiers();
        const bool modsMatch = want.isShiftDown() == mods.isShiftDown() &&
                               want.isCtrlDown() == mods.isCtrlDown() && want.isAltDown() == mods.isAltDown();
        // The modifiers matter only for starting a note; the release below ignores them, so
        // pressing shift during a note cannot leave it hanging. The keysPressed bit stops key
        // repeat from starting it again.
        if (key.isCurrentlyDown() && modsMatch)
        {
            if (!keysPressed[(size_t)note])
            {
                keysPressed.set((size_t)note);
                state.noteOn(midiChannel, note, velocity);
                changed = true;
            }
        }
        else if (!key.isCurrentlyDown() && keysPressed[(size_t)note])
        {
            keysPressed.reset((size_t)note);
            state.noteOff(midiChannel, note, 0.0f);
            changed = true;
        }
    }
    return changed;
}

void QXVMidiKeyboardComponent::focusLost(FocusChangeType)
{
    // Key releases no longer arrive without focus, so held notes are ended now.
    resetAnyKeysInUse();
}

void QXVMidiKeyboardComponent::resetAnyKeysInUse()
{
    if (keysPressed.any())
    {
        for (int note = 127; note >= 0; --note)
            if (keysPressed[(size_t)note])
                state.noteOff(midiChannel, note, 0.0f);
        keysPressed.reset();
    }
    // Each slot is emptied before the next is checked, so a note held by two sources gets its
    // single note-off from the last of them.
    for (int s = maxSources; --s >= 0;)
    {
        const int held = mouseDownNotes[(size_t)s];
        if (held >= 0)
        {
            mouseDownNotes[(size_t)s] = -1;
            if (!isHeldByAnotherSource(held, s))
                state.noteOff(midiChannel, held, 0.0f);
        }
        mouseOverNotes[(size_t)s] = -1;
    }
}

void QXVMidiKeyboardComponent::handleNoteOn(juce::MidiKeyboardState*, int, int, float)
{
    // The state calls its listeners on whichever thread changed it, possibly the audio thread, so
    // this touches nothing but the atomic flag.
    noPendingUpdates.store(false);
}

void QXVMidiKeyboardComponent::handleNoteOff(juce::MidiKeyboardState*, int, int, float)
{
    noPendingUpdates.store(false);
}

bool QXVMidiKeyboardComponent::isNoteHeld(int note) const noexcept
{
    return note >= 0 && note <= 127 && state.isNoteOnForChannels(midiInChannelMask, note);
}

bool QXVMidiKeyboardComponent::isNoteOver(int note) const noexcept
{
    for (const int over : mouseOverNotes)
        if (over == note)
            return true;
    return false;
}

void QXVMidiKeyboardComponent::repaintNote(int note)
{
    if (note < rangeStart || note > rangeEnd)
        return;
    const auto area =
        getRectangleForKey(note).getSmallestIntegerContainer().getIntersection(getLocalBounds());
    if (!area.isEmpty())
        repaint(area);
}

void QXVMidiKeyboardComponent::pollHeldNotes()
{
    // The flag is raised before the scan, so an event arriving during the scan lowers it again and
    // is picked up by the next poll.
    if (noPendingUpdates.exchange(true))
        return;
    for (int note = rangeStart; note <= rangeEnd; ++note)
    {
        const bool held = isNoteHeld(note);
        if (held != keysDrawnDown[(size_t)note])
        {
            keysDrawnDown.set((size_t)note, held);
            repaintNote(note);
        }
    }
}

void QXVMidiKeyboardComponent::colourChanged()
{
    // JUCE skips painting what lies behind an opaque component, so this holds only while the white
    // fill covers it fully.
    setOpaque(findColour(whiteNoteColourId).isOpaque());
    repaint();
}

juce::String QXVMidiKeyboardComponent::getWhiteNoteText(int note)
{
    if (note % 12 != 0)
        return {};
    // Note 60 gives 60 / 12 - 5 = 0, so it is labelled with octaveNumForMiddleC itself, and note
    // 48 with one less.
    return "C" + juce::String(note / 12 + octaveNumForMiddleC - 5);
}

void QXVMidiKeyboardComponent::drawWhiteKey(int note, juce::Graphics& g, juce::Rectangle<float> area)
{
    drawWhiteNote(note, g, area, isNoteHeld(note), isNoteOver(note), findColour(keySeparatorLineColourId),
                  findColour(textLabelColourId));
}

void QXVMidiKeyboardComponent::drawBlackKey(int note, juce::Graphics& g, juce::Rectangle<float> area)
{
    drawBlackNote(note, g, area, isNoteHeld(note), isNoteOver(note), findColour(blackNoteColourId));
}

void QXVMidiKeyboardComponent::drawKeyboardBackground(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(findColour(whiteNoteColourId));
    g.fillRect(area);
    // The white fill covers the whole area, but the shadow and the bottom line stop at the right
    // edge of the last key.
    const float keysWidth = getScrolledKeyPosition(rangeEnd).getEnd();
    const auto shadow = findColour(shadowColourId);
    if (!shadow.isTransparent())
    {
        g.setGradientFill(
            juce::ColourGradient(shadow, 0.0f, 0.0f, shadow.withAlpha(0.0f), 0.0f, 5.0f, false));
        g.fillRect(area.withWidth(keysWidth).withHeight(5.0f));
    }
    const auto line = findColour(keySeparatorLineColourId);
    if (!line.isTransparent())
    {
        g.setColour(line);
        g.fillRect(0.0f, area.getBottom() - 1.0f, keysWidth, 1.0f);
    }
}

// Draws no white of its own: the background has already filled it, and this adds overlays, label
// and separators.
void QXVMidiKeyboardComponent::drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area,
                                             bool isDown, bool isOver, juce::Colour lineColour,
                                             juce::Colour textColour)
{
    if (isDown)
    {
        g.setColour(findColour(keyDownOverlayColourId));
        g.fillRect(area);
    }
    if (isOver)
    {
        g.setColour(findColour(mouseOverKeyOverlayColourId));
        g.fillRect(area);
    }
    const auto text = getWhiteNoteText(note);
    if (text.isNotEmpty())
    {
        g.setColour(textColour);
        // The text follows the key width up to a limit: a width of 10 gives height 9, a width of
        // 20 gives 12 rather than 18.
        g.setFont(juce::Font(std::min(12.0f, keyWidth * 0.9f)).withHorizontalScale(0.8f));
        g.drawText(text, area.withTrimmedLeft(1.0f).withTrimmedBottom(2.0f),
                   juce::Justification::centredBottom, false);
    }
    if (!lineColour.isTransparent())
    {
        // Each key draws its left edge only, so neighbours share a line; the last key adds the
        // right edge.
        g.setColour(lineColour);
        g.fillRect(area.withWidth(1.0f));
        if (note == rangeEnd)
            g.fillRect(area.withX(area.getRight() - 1.0f).withWidth(1.0f));
    }
}

void QXVMidiKeyboardComponent::drawBlackNote(int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                             bool isOver, juce::Colour noteFillColour)
{
    auto colour = noteFillColour;
    if (isDown)
        colour = colour.overlaidWith(findColour(keyDownOverlayColourId));
    if (isOver)
        colour = colour.overlaidWith(findColour(mouseOverKeyOverlayColourId));
    g.setColour(colour);
    g.fillRect(area);
    // A held key is outlined in its plain colour. A released one gets a lighter face: a 16 by 80
    // key has 2 pixels free on each side and 10 at the bottom.
    if (isDown)
    {
        g.setColour(noteFillColour);
        g.drawRect(area);
    }
    else
    {
        g.setColour(colour.brighter(0.4f));
        const float side = area.getWidth() * 0.125f;
        g.fillRect(area.reduced(side, 0.0f).withHeight(area.getHeight() * 0.875f));
    }
}
