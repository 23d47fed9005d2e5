#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>
#include <memory>

// What the instrument tabs know of a sound source: its name and the three
// switches of the synth node's state tree.
struct QXVInstrumentSourceInfo
{
    const char* name;
    const char* activeProperty;
    const char* soloProperty;
    const char* directOutProperty;
    const void* iconData;
    size_t iconSize;
};

// The entry of a source 0 .. 4, or null for another value.
const QXVInstrumentSourceInfo* getInstrumentSourceInfo(int source) noexcept;

// A small power switch on an instrument tab: its inner icon button is bound
// to a sound source's on/off property (module 52). A ctrl-click toggles the
// source's solo (switching one on clears the four others and posts
// ENGINE_SOLO_STATE_CHANGED); a right-click opens "Solo" and "Direct Out".
// Its colours show whether the source is soloed and follow the solo on
// ENGINE_SOLO_STATE_CHANGED and PRESET_LOAD_FINISHED. The component itself
// takes no clicks; its inner button does. Message thread.
class QXVInstrumentTabPowerButton : public QXVComponent
{
public:
    static constexpr int synthModule = 52;

    explicit QXVInstrumentTabPowerButton(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentTabPowerButton() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Given once. A value outside 0 .. 4 leaves the button unbound, without
    // icon or solo and direct-out actions.
    void setSoundSource(int source);
    int getSoundSource() const noexcept { return soundSource; }

    // Writes the four icon colours for the source's present solo state.
    void refreshSoloColours();
    // Toggles the source's solo (the ctrl-click) and opens the menu (the right-click).
    void toggleSolo();
    void showOptionsMenu();
    bool isSoloed() const;
    bool isDirectOut() const;

    QXVButton& getInnerButton() noexcept { return *innerButton; }
    const juce::Identifier& getSoloPropertyName() const noexcept { return soloProperty; }
    const juce::Identifier& getDirectOutPropertyName() const noexcept { return directOutProperty; }

    // Called each time the inner button's toggle has followed its property.
    std::function<void()> onFollow;

    static juce::String tooltipFor(const juce::String& sourceName);

private:
    juce::ValueTree synthTree() const;
    bool readFlag(const juce::Identifier& property) const;

    std::unique_ptr<QXVButton> innerButton;
    int soundSource = -1;
    juce::Identifier soloProperty, directOutProperty;

    JUCE_DECLARE_NON_COPYABLE(QXVInstrumentTabPowerButton)
};
