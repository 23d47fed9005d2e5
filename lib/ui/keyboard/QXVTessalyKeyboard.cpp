/*
 * Draws a piano keyboard from prepared key images and chooses which keys are in view. resized and
 * the draw methods go through refreshKeyImages, which renders the set again when the height or the
 * compact mode has changed; drawWhiteNote and drawBlackNote then copy the one image that fits the
 * key's shape and state. The selected panel decides whether the full images or the highlight ones
 * are used. Pressed keys come from a MidiKeyboardState shared with a node of the audio graph,
 * while a message scrolls the view to a note that is out of sight.
 */
#include "ui/keyboard/QXVTessalyKeyboard.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVRootKeyboardStateNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <cmath>

namespace
{
// One setting for the whole process; while empty, the wrapper type decides. The constructor reads
// it, so a test has to set it before creating a keyboard.
std::optional<bool> forcedStandalone;

bool isStandaloneHost(QXVProcessorInterface* processor)
{
    if (forcedStandalone.has_value())
        return *forcedStandalone;
    // Without a processor the answer is no, and the keyboard is set up as in a plug-in.
    auto* p = processor != nullptr ? processor->getProcessor() : nullptr;
    return p != nullptr && p->wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// The cap of a black key's pad inside the key's rectangle, by pitch class.
juce::Rectangle<float> blackCap(int pitch, float w, float h)
{
    // Most caps are at most 40 or 41 wide and sit against one side of the key: with w 50, pitch 1
    // covers x 10 to 50 and pitch 3 covers 0 to 40. Pitch 8 takes the full width. On a key
    // narrower than the limit, std::min makes the cap fill it, which keeps x from going negative.
    switch (pitch)
    {
    case 1:
        return {w - std::min(w, 40.0f), 0.0f, std::min(w, 40.0f), h};
    case 3:
        return {0.0f, 0.0f, std::min(w, 40.0f), h};
    case 6:
        return {w - std::min(w, 41.0f), 0.0f, std::min(w, 41.0f), h};
    case 8:
        return {0.0f, 0.0f, w, h};
    default:
        return {0.0f, 0.0f, std::min(w, 40.0f), h};
    }
}
} // namespace

void QXVTessalyKeyboard::forceStandaloneForTesting(std::optional<bool> standalone)
{
    forcedStandalone = standalone;
}

// Called while the base class is being constructed, before this class's members exist, so it works
// from its argument alone. It returns a reference to the node's own state, not a copy, so the node
// must outlive the use of it.
juce::MidiKeyboardState& QXVTessalyKeyboard::stateOf(QXVProcessorInterface* processor)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (auto* node = graph != nullptr
                         ? dynamic_cast<QXVRootKeyboardStateNode*>(graph->getNode(keyboardStateModule))
                         : nullptr)
        return node->keyboardState;
    // No engine (a bare test parent): a state that reaches nothing.
    static juce::MidiKeyboardState unconnected;
    // Being static, it stays valid after the return, and all keyboards without a node share it.
    return unconnected;
}

QXVTessalyKeyboard::QXVTessalyKeyboard(QXVProcessorInterface* processor)
    : QXVMidiKeyboardComponent(processor, stateOf(processor)), QXVMessageListener(processor)
{
    // Makes a run of seven colour ids transparent; the visible keys come from the images made in
    // renderKeyImage.
    for (int id = 0x1005000; id <= 0x1005006; ++id)
        setColour(id, QXVPalette::transparent);
    setKeyWidth(static_cast<float>(defaultKeyWidth));
    setKeyPressBaseOctave(3);
    setAvailableRange(5, 119);
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    // A missing session and a missing property both give a void value, which selects the default.
    // A stored number, 0 included, is used but held inside the allowed range.
    const auto stored = session != nullptr ? session->tree[LOWEST_VISIBLE_KEY()] : juce::var();
    firstKey = juce::jlimit(
        static_cast<float>(rangeStart), static_cast<float>(rangeEnd),
        static_cast<float>(stored.isVoid() ? defaultLowestVisibleKey : static_cast<int>(stored)));
    listenForMessage(QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON);
    if (!isStandaloneHost(processor))
    {
        // In the plug-in builds the computer keyboard belongs to the host.
        resetAnyKeysInUse();
        // Held keys are let go just above, while their mappings still exist; once these are
        // cleared, a key release can no longer be matched to its note.
        clearKeyMappings();
        setWantsKeyboardFocus(false);
    }
}

QXVTessalyKeyboard::~QXVTessalyKeyboard()
{
    // The drawn copies take their source from keyImages, so they go first.
    drawnImages.clear();
    keyImages.clear();
    bodyShadows.clear();
    padShadows.clear();
    unlistenAll();
}

int QXVTessalyKeyboard::getSelectedPanelId() const
{
    return selectedPanelIdOf(processorInterface);
}

int QXVTessalyKeyboard::selectedPanelIdOf(QXVProcessorInterface* processor)
{
    const auto& keys = viewKeys();
    auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
    // Tests for presence, not value, so a stored panel 0 still wins over the default view.
    if (session != nullptr && session->tree.hasProperty(keys.SELECTED_PANEL_ID))
        return static_cast<int>(session->tree[keys.SELECTED_PANEL_ID]);
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    return settings != nullptr ? static_cast<int>(settings->getProperty(keys.DEFAULT_VIEW, 0)) : 0;
}

void QXVTessalyKeyboard::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || message->name != QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON)
        return;
    int note = static_cast<int>(message->value2);
    const int first = static_cast<int>(firstKey);
    // Counts 32 keys from the lowest one as visible, whatever the component's width, and leaves
    // the view alone for a note among them.
    if (note >= first && note <= first + 31)
        return;
    // Steps down to pitch class 5, an F, and then starts the view an octave below it: with the
    // view at 48, note 84 goes down to 77 and the view moves to 65. The test against 0 ends the
    // loop for notes under 5; the remainder of a negative number is not positive, so it could not
    // match 5.
    while (note % 12 != 5 && note > 0)
        --note;
    setLowestVisibleKey(static_cast<float>(note - 12));
}

void QXVTessalyKeyboard::resized()
{
    QXVMidiKeyboardComponent::resized();
    if (getHeight() > 0)
    {
        // The base class takes a share of the height, while the black keys have a fixed length of
        // 40 pixels, or 20 when compact: at height 80 that is 0.5 or 0.25.
        const float ratio = static_cast<float>(compact != 0 ? 20 : 40) / static_cast<float>(getHeight());
        // The same height and mode give exactly the same ratio, so the nested layout pass finds
        // nothing to change and does not start another.
        if (ratio != blackNoteLengthRatio)
            setBlackNoteLengthProportion(ratio); // lays out again
    }
    refreshKeyImages();
}

void QXVTessalyKeyboard::refreshKeyImages()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    // Each key drawn calls this method, so the usual case returns here. An empty map counts as out
    // of date, so a build that stored nothing, because the keys were too small, is tried again.
    if (!keyImages.empty() && getHeight() == cachedHeight && compact == cachedCompact)
        return;
    keyImages.clear();
    drawnImages.clear();
    bodyShadows.clear();
    padShadows.clear();
    cachedHeight = getHeight();
    cachedCompact = compact;
    ++keyImageBuilds;
    for (const bool isDown : {true, false})
        for (const bool isOver : {true, false})
            for (const bool highlight : {true, false})
            {
                // Compact mode gets no highlight images: it has 4 states of 6 shapes, 24 images,
                // against 48 at full size.
                if (highlight && compact != 0)
                    continue;
                renderKeyImage({imageBaseKey, isDown, isOver, highlight});
                // Each black pitch gets its own image because the cap's place and width depend on
                // it; a single white image serves every white key.
                for (const int pitch : {1, 3, 6, 8, 10})
                    renderKeyImage({imageBaseKey + pitch, isDown, isOver, highlight});
            }
}

void QXVTessalyKeyboard::renderKeyImage(const ImageKey& key)
{
    const auto [note, isDown, isOver, highlight] = key;
    const auto rect = getRectangleForKey(note);
    const float w = static_cast<float>(juce::roundToInt(rect.getWidth()));
    const float h = static_cast<float>(juce::roundToInt(rect.getHeight()));
    if (w < 1.0f || h < 1.0f)
        return;
    // Twice the logical size, with a matching scale so that all drawing below uses logical
    // coordinates. The image starts out cleared, so a highlight image, which skips the body, stays
    // transparent around its pad.
    juce::Image image(juce::Image::ARGB, static_cast<int>(w) * 2, static_cast<int>(h) * 2, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    const bool black = isBlackKey(note);
    const bool isCompact = compact != 0;
    const juce::Rectangle<float> area(0.0f, 0.0f, w, h);

    if (!highlight)
    {
        juce::Path body;
        body.addRoundedRectangle(area, 5.0f);
        auto& shadow = bodyShadows[key];
        shadow.setStyle(QXVShadowLook::InsetBlack);
        shadow.render(g, area.getSmallestIntegerContainer(), body);
        const auto inner = area.reduced(1.0f);
        juce::Path innerPath;
        innerPath.addRoundedRectangle(inner, 4.0f);
        g.setGradientFill(
            juce::ColourGradient(QXVPalette::grey7, 0.0f, 0.0f, QXVPalette::grey8, 0.0f, h, false));
        g.fillPath(innerPath);
        if (black && !isCompact)
        {
            // Limits the edge to the top 19 pixels. Clipping to the path also hides the outer half
            // of the 2 pixel stroke, and the saved state lifts both clips before the pad is drawn.
            juce::Graphics::ScopedSaveState save(g);
            g.reduceClipRegion(innerPath);
            g.reduceClipRegion(juce::Rectangle<int>(0, 0, static_cast<int>(w), 19));
            g.setGradientFill(juce::ColourGradient(QXVPalette::grey5, 0.0f, 0.0f, QXVPalette::grey6, 0.0f,
                                                   h * 0.5f, false));
            g.strokePath(innerPath, juce::PathStrokeType(2.0f));
        }
    }

    juce::Rectangle<float> pad;
    float radius = 0.0f;
    int padStyle = 0;
    if (!black)
    {
        pad = area.reduced(8.0f);
        radius = pad.getWidth() * 0.5f;
        padStyle = isCompact ? 30 : 29;
    }
    else
    {
        pad = blackCap(note % 12, w, h).reduced(isCompact ? 7.0f : 8.0f);
        radius = pad.getHeight() * 0.5f;
        padStyle = isCompact ? 28 : 27;
    }
    // reduced stops at zero, so a key no larger than twice the margin has no pad to draw.
    if (pad.getWidth() > 0.0f && pad.getHeight() > 0.0f)
    {
        // Holds the corner radius to half the shorter side: a 40 by 40 cap reduced by 8 gives a 24
        // by 24 pad and a radius of 12.
        radius = std::min({radius, pad.getWidth() * 0.5f, pad.getHeight() * 0.5f});
        juce::Path padPath;
        padPath.addRoundedRectangle(pad, radius);
        if (!highlight)
        {
            auto& shadow = padShadows[key];
            shadow.setStyle(padStyle);
            shadow.render(g, area.getSmallestIntegerContainer(), padPath);
        }
        // A pressed key looks the same with or without the pointer over it. Both variants are
        // still built, because isOver is part of the key used for the lookup.
        if (isDown)
        {
            g.setGradientFill(juce::ColourGradient(QXVPalette::blue3, pad.getX(), pad.getBottom(),
                                                   QXVPalette::violet2, pad.getX(), pad.getY(), false));
            g.fillPath(padPath);
            g.setGradientFill(juce::ColourGradient(QXVPalette::violet2, pad.getX(), pad.getY(),
                                                   QXVPalette::violet4, pad.getX(), pad.getBottom(), false));
        }
        else
        {
            juce::ColourGradient fill(QXVPalette::grey8, pad.getX(), pad.getY(), QXVPalette::grey9,
                                      pad.getX(), pad.getBottom(), false);
            fill.addColour(0.5, juce::Colour(0xff2b313au));
            g.setGradientFill(fill);
            g.fillPath(padPath);
            if (isOver)
                g.setColour(QXVPalette::violet2);
            else
                g.setGradientFill(juce::ColourGradient(QXVPalette::grey6, pad.getX(), pad.getY(),
                                                       QXVPalette::grey7, pad.getX(), pad.getBottom(),
                                                       false));
        }
        // Outlines the pad with whichever colour or gradient the branch above set last.
        g.strokePath(padPath, juce::PathStrokeType(2.0f));
    }
    keyImages[key] = image;
}

void QXVTessalyKeyboard::blitKeyImage(juce::Graphics& g, const ImageKey& key, juce::Rectangle<float> area)
{
    const auto found = keyImages.find(key);
    // A shape or state that was not rendered leaves the key undrawn.
    if (found == keyImages.end())
        return;
    // Kept at the drawn pixel size: a paint copies pixels instead of halving
    // the double-size image.
    drawnScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto& drawn = drawnImages[key];
    // Set on each draw, so the entry follows the image currently held in keyImages.
    drawn.setSource(found->second);
    if (drawn.draw(g, area))
        ++drawnImageBuilds;
}

void QXVTessalyKeyboard::paint(juce::Graphics& g)
{
    // The look is read once per paint, not once per key.
    highlightForPaint = getSelectedPanelId() == 3;
    QXVMidiKeyboardComponent::paint(g);
    // Cleared so that a later call to paintsHighlight outside a paint reads the current panel, not
    // this paint's answer.
    highlightForPaint.reset();
}

bool QXVTessalyKeyboard::paintsHighlight() const
{
    return highlightForPaint.has_value() ? *highlightForPaint : getSelectedPanelId() == 3;
}

void QXVTessalyKeyboard::drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                       bool isOver, juce::Colour, juce::Colour)
{
    // Catches a change of compact mode that came without a resize.
    refreshKeyImages();
    blitKeyImage(g, {imageBaseKey, isDown, isOver, paintsHighlight()}, area);
    const auto text = getWhiteNoteText(note);
    if (text.isEmpty())
        return;
    // The margin matches that of the white pad, so the label sits near the pad's lower end.
    auto textArea = area.reduced(8.0f);
    textArea = compact != 0 ? textArea.withTrimmedBottom(7.0f)
                            : textArea.withTrimmedLeft(0.25f).withTrimmedBottom(8.0f);
    g.setColour(QXVPalette::grey2);
    g.setFont(QXVFonts::inter10());
    g.drawText(text, textArea, juce::Justification::centredBottom, false);
}

void QXVTessalyKeyboard::drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                       bool isOver, juce::Colour)
{
    refreshKeyImages();
    // Reduces the note to its pitch class to match the keys stored by refreshKeyImages: notes 61
    // and 73 both use imageBaseKey + 1.
    blitKeyImage(g, {imageBaseKey + note % 12, isDown, isOver, paintsHighlight()}, area);
}

void QXVTessalyKeyboard::drawUpDownButton(juce::Graphics& g, int width, int height, bool isMouseOver,
                                          bool isButtonDown, bool movesOctavesUp)
{
    // Nothing is drawn until the pointer is over the button, so the keys beneath stay in view.
    if (!isMouseOver)
        return;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const auto dark = QXVPalette::grey9;
    juce::ColourGradient fill;
    if (movesOctavesUp)
    {
        fill =
            juce::ColourGradient(juce::Colour(0x00282c33u), 0.0f, 0.0f, QXVPalette::grey10, w, 0.0f, false);
        fill.addColour(0.8, dark.withAlpha(0.8f));
    }
    else
    {
        fill =
            juce::ColourGradient(QXVPalette::grey10, 0.0f, 0.0f, juce::Colour(0x00282c33u), w, 0.0f, false);
        fill.addColour(0.2, dark.withAlpha(0.8f));
    }
    g.setGradientFill(fill);
    // The rectangle is twice the button's width and half of it falls outside, so only one side
    // shows rounded corners: at width 13 the up button's runs from -13 to 13, rounding the right
    // side, and the down button's from 0 to 26, rounding the left.
    g.fillRoundedRectangle(movesOctavesUp ? -w : 0.0f, 1.0f, 2.0f * w, std::max(0.0f, h - 2.0f), 5.0f);
    g.setColour(juce::Colour(isButtonDown ? 0xffe4e4ebu : 0xffa6aec0u));
    const float mid = h * 0.5f;
    if (movesOctavesUp)
    {
        // The two arrows mirror each other about x 6.5. These positions are fixed and do not
        // follow the width.
        g.drawLine(9.5f, mid, 3.5f, mid - 6.0f);
        g.drawLine(9.5f, mid, 3.5f, mid + 6.0f);
    }
    else
    {
        g.drawLine(3.5f, mid, 9.5f, mid - 6.0f);
        g.drawLine(3.5f, mid, 9.5f, mid + 6.0f);
    }
    if (getSelectedPanelId() == 3)
    {
        g.setColour(QXVPalette::grey8);
        // Uses the same doubling, moved in by half a pixel so that the 1 pixel line covers whole
        // pixels: at width 13 the up button's outline runs from -12.5 to 12.5.
        g.drawRoundedRectangle(movesOctavesUp ? 0.5f - w : 0.5f, 1.5f, std::max(0.0f, 2.0f * w - 1.0f),
                               std::max(0.0f, h - 3.0f), 5.0f, 1.0f);
    }
}
