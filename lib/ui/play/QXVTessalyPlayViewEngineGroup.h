#pragma once

#include "ui/play/QXVInstrumentTabMeter.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

// The sound sources of the synth engine, in the order of the play view's rows.
enum QXVTessalySoundSourceOptions
{
    QXVSoundSourceOscA = 0,
    QXVSoundSourceOscB = 1,
    QXVSoundSourceGrains = 2,
    QXVSoundSourceSub = 3,
    QXVSoundSourceSampler = 4,
    QXVNumSoundSources = 5
};

// What one sound source is called and where the engine keeps its switches.
struct QXVSoundSourceInfo
{
    const char* name;
    const char* activeProperty; // of the synth engine node's state tree
    const char* soloProperty;
    const char* leftChannel; // the node's level channels
    const char* rightChannel;
    int instrumentTab;
    const void* iconData;
    size_t iconSize;
};

// The table entry of a source; out-of-range values give Osc A's.
const QXVSoundSourceInfo& getSoundSourceInfo(int source) noexcept;

// One row of the play view's sound sources: the power switch, the name (a
// button that opens the source's page of the instrument view), the solo
// switch and a small level meter. Power and solo are bound to the synth
// engine node's state (module 52), so they show and change the engine's own
// values; soloing a source clears the solo of the four others. A pill
// outline lights in the accent while the pointer is over the row and the
// source is on. Message thread only.
class QXVTessalyPlayViewEngineGroup : public QXVComponent
{
public:
    static constexpr int synthModule = 52;

    QXVTessalyPlayViewEngineGroup(QXVProcessorInterface* processorInterface,
                                  QXVTessalySoundSourceOptions source);
    ~QXVTessalyPlayViewEngineGroup() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }

    // Name and solo take the text colour while the source is on, grey while off.
    void refreshColours();

    // Whether the pointer is over the row or any of its children.
    virtual bool isPointerOverRow() const;
    juce::Colour getOutlineColour() const;

    QXVTessalySoundSourceOptions getSource() const noexcept { return source; }
    QXVButton& getNameButton() noexcept { return *nameButton; }
    QXVButton& getPowerButton() noexcept { return *powerButton; }
    QXVButton& getSoloButton() noexcept { return *soloButton; }
    QXVInstrumentTabMeter& getMeter() noexcept { return *meter; }

private:
    void nameClicked();
    void soloApplied();

    const QXVTessalySoundSourceOptions source;
    std::unique_ptr<QXVButton> nameButton;
    std::unique_ptr<QXVButton> powerButton;
    std::unique_ptr<QXVButton> soloButton;
    std::unique_ptr<QXVInstrumentTabMeter> meter;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPlayViewEngineGroup)
};
