#pragma once

#include "managers/session/QXVMessageManager.h"
#include "ui/keyboard/QXVMidiKeyboardComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <map>
#include <memory>
#include <optional>
#include <tuple>

// The bottom panel's keyboard: 40-pixel keys over notes 5 to 119, a black-key
// strip 40 pixels high (20 compact), keys blitted from images rendered once
// per height and compact flag, C keys labelled, octave buttons drawn only
// under the pointer, the lowest visible key kept in the session tree, and a
// scroll to the notes the arpeggiator and chord generator play.
class QXVTessalyKeyboard : public QXVMidiKeyboardComponent, public QXVMessageListener
{
public:
    static constexpr int keyboardStateModule = 50;
    static constexpr int defaultKeyWidth = 40;
    static constexpr int imageBaseKey = 48;

    // (note, isDown, isOver, highlight)
    using ImageKey = std::tuple<int, bool, bool, bool>;

    // The keyboard-state node's state, or a private one where the graph has no such node.
    explicit QXVTessalyKeyboard(QXVProcessorInterface* processorInterface);
    ~QXVTessalyKeyboard() override;

    // Written by the owner before it lays the keyboard out.
    int compact = 0;

    void refreshKeyImages();
    int getSelectedPanelId() const;
    // The view the main view shows: "SELECTED_PANEL_ID" of the session tree,
    // else the "DEFAULT_VIEW" setting, else 0 (3 is the play view).
    static int selectedPanelIdOf(QXVProcessorInterface* processorInterface);

    int getNumKeyImages() const noexcept { return static_cast<int>(keyImages.size()); }
    bool hasKeyImage(const ImageKey& key) const { return keyImages.count(key) != 0; }
    // A key image at twice the key's size; an invalid image when there is none.
    juce::Image getKeyImage(const ImageKey& key) const
    {
        const auto found = keyImages.find(key);
        return found != keyImages.end() ? found->second : juce::Image();
    }
    // How many times the images were rebuilt.
    int getKeyImageBuildCount() const noexcept { return keyImageBuilds; }
    // The images as painted, at the drawn pixel size of the last paint's scale
    // (one for each key image that a paint used).
    int getNumDrawnKeyImages() const noexcept { return static_cast<int>(drawnImages.size()); }
    float getDrawnKeyImageScale() const noexcept { return drawnScale; }
    // How many drawn-size images were made (each once per key, size and scale).
    int getDrawnKeyImageBuildCount() const noexcept { return drawnImageBuilds; }

    // Tests: treat the host as the stand-alone wrapper (or as the plug-in build) for keyboards built from now
    // on.
    static void forceStandaloneForTesting(std::optional<bool> standalone);

    void handleMessage(const QXVMessage* message) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void drawUpDownButton(juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown,
                          bool movesOctavesUp) override;
    void drawWhiteNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

private:
    static juce::MidiKeyboardState& stateOf(QXVProcessorInterface* processorInterface);
    void renderKeyImage(const ImageKey& key);
    // Draws the key's image onto the area from the drawn-size cache.
    void blitKeyImage(juce::Graphics& g, const ImageKey& key, juce::Rectangle<float> area);
    bool paintsHighlight() const;

    std::map<ImageKey, juce::Image> keyImages;         // twice the key's size
    std::map<ImageKey, QXVDrawnSizeImage> drawnImages; // at the drawn pixel size
    float drawnScale = 0.0f;                           // the last paint's
    int drawnImageBuilds = 0;
    std::optional<bool> highlightForPaint;
    std::map<ImageKey, QXVShadowRenderer> bodyShadows, padShadows;
    int cachedHeight = -1, cachedCompact = -1;
    int keyImageBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyKeyboard)
};
