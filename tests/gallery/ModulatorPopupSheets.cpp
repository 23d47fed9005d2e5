/*
 * Puts popups into a repeatable state and shows them as components. The sheets with a popup
 * prepare the processor, write node properties, render some blocks with held notes and then build
 * the view, so that it finds an engine that has already run. Two numberings are in use: a source
 * index k belongs to module k + 3, and helpers differ in which one they take.
 */
#include "ModulatorPopupSheets.h"

#include "graph/QXVProcessorGroup.h"
#include "nodes/QXVMidiModNodes.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/keyboard/QXVSingleKeyModView.h"
#include "ui/shell/QXVTessalyModulatorPopupView.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 12;

void prepare(QXVProcessorInterface* pi)
{
    auto* audio = pi->getProcessor();
    audio->setRateAndBufferSizeDetails(48000.0, 512);
    audio->prepareToPlay(48000.0, 512);
}

// Starts one note per velocity in the first block and sends no note-offs, so the notes stay held.
// Notes climb by nine from 61: velocities {32, 100} give notes 61 and 70. Twenty blocks of 512
// samples at 48000 Hz are about 213 ms.
void render(QXVProcessorInterface* pi, int blocks, std::initializer_list<int> velocities)
{
    auto* audio = pi->getProcessor();
    juce::AudioBuffer<float> buffer(juce::jmax(2, audio->getTotalNumOutputChannels()), 512);
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        int note = 52;
        if (i == 0)
            for (int velocity : velocities)
                midi.addEvent(juce::MidiMessage::noteOn(1, note += 9, static_cast<juce::uint8>(velocity)), 0);
        buffer.clear();
        audio->processBlock(buffer, midi);
    }
}

void setCurve(QXVProcessorInterface* pi, int module, int min, int max, float start, float end, float power)
{
    // A ValueTree copy refers to the same shared data, so writing to this local changes the node's
    // own state. The null argument means no undo step is recorded.
    auto tree = pi->getAudioGraphManager()->getNode(module)->nodeState;
    tree.setProperty("CurveMidiMin", min, nullptr);
    tree.setProperty("CurveMidiMax", max, nullptr);
    tree.setProperty("CurveStart", start, nullptr);
    tree.setProperty("CurveEnd", end, nullptr);
    tree.setProperty("CurvePower", power, nullptr);
}

// Returns the source index of the first node of that type, not its module number. When none
// matches, it falls back to 0, which is also a valid index.
int sourceOfType(QXVProcessorInterface* pi, int type)
{
    for (int k = 0; k < 47; ++k)
        if (pi->getAudioGraphManager()->getNodeType(k + 3) == type)
            return k;
    return 0;
}

// Makes a module the active slot of its processor group, so it runs.
void activate(QXVProcessorInterface* pi, int module)
{
    auto* graph = pi->getAudioGraphManager();
    // A module that belongs to no group leaves every slot as it was.
    for (int g = 0; g < 9; ++g)
        if (auto* group = graph->getProcessorGroup(g))
            for (int i = 0; i < group->members.size(); ++i)
                if (group->members[i]->moduleNumber == module)
                    group->setActiveSlot(i);
}

void fill(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff131619));
}
} // namespace

ModulatorPopupSheet::ModulatorPopupSheet(QXVProcessorInterface* pi, Content content)
{
    prepare(pi);
    // Indexed by the Content value, so the order must follow the enum: Content::curve is 2 and
    // picks type 13.
    const int types[] = {15, 17, 13, 14, 19};
    const int k = sourceOfType(pi, types[static_cast<int>(content)]);
    activate(pi, k + 3);
    // Set before render(), so all the rendered blocks run with this trigger mode.
    if (content == Content::lfo)
        pi->getAudioGraphManager()->getNode(k + 3)->nodeState.setProperty("TriggerMode", 2, nullptr);
    render(pi, 20, {90});
    auto owned = std::make_unique<QXVTessalyModulatorPopupView>(pi);
    owned->setBounds(margin, margin, 994, 142);
    addAndMakeVisible(*owned);
    // Takes the source index, while activate() and getNode() above take the module number k + 3.
    owned->showModulator(k);
    owned->setVisible(true);
    popup = std::move(owned);
    setSize(994 + 2 * margin, 142 + 2 * margin);
}

ModulatorPopupSheet::~ModulatorPopupSheet() = default;

void ModulatorPopupSheet::paint(juce::Graphics& g)
{
    fill(g);
}

KeyModPopupSheet::KeyModPopupSheet(QXVProcessorInterface* pi, bool mpe)
{
    prepare(pi);
    // The mode and the curves are written before rendering, so the two notes are started under
    // them.
    pi->getAudioGraphManager()->getNode(52)->nodeState.setProperty("MPEKeyModsActive", mpe, nullptr);
    setCurve(pi, 44, 24, 108, 0.0f, 1.0f, -0.5f);
    setCurve(pi, 45, 0, 127, 0.1f, 0.9f, 0.35f);
    setCurve(pi, 48, 16, 112, 0.85f, 0.15f, 0.6f);
    render(pi, 30, {32, 100});
    auto owned = std::make_unique<QXVKeysModPopup>(pi);
    owned->setBounds(margin, margin, 994, 142);
    // The snapshots come after render(), while both notes are held; taken earlier there would be
    // no voices to capture.
    for (int i = 0; i < QXVKeysModPopup::numViews; ++i)
        owned->getView(i).getCurve().takeVoiceSnapshot();
    addAndMakeVisible(*owned);
    popup = std::move(owned);
    setSize(994 + 2 * margin, 142 + 2 * margin);
}

KeyModPopupSheet::~KeyModPopupSheet() = default;

void KeyModPopupSheet::paint(juce::Graphics& g)
{
    fill(g);
}

FallingKeyModCurveSheet::FallingKeyModCurveSheet(QXVProcessorInterface* pi)
{
    // This sheet neither prepares nor renders, so the curve is drawn from the node's properties
    // alone, falling from 0.9 at 20 to 0.2 at 100.
    setCurve(pi, 47, 20, 100, 0.9f, 0.2f, 0.55f);
    auto owned = std::make_unique<QXVSingleKeyModView>(pi);
    owned->setModule(47);
    owned->setTitle("Slide");
    owned->setBounds(margin, margin, 160, 142);
    addAndMakeVisible(*owned);
    view = std::move(owned);
    setSize(160 + 2 * margin, 142 + 2 * margin);
}

FallingKeyModCurveSheet::~FallingKeyModCurveSheet() = default;

void FallingKeyModCurveSheet::paint(juce::Graphics& g)
{
    fill(g);
    g.setColour(juce::Colour(0xff1f2228));
    // Inset by half the margin, 6 pixels, so the plate also reaches 6 pixels beyond the view on
    // each side.
    g.fillRoundedRectangle(getLocalBounds().reduced(margin / 2).toFloat(), 8.0f);
}
} // namespace tessaly::gallery
