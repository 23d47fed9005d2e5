/*
 * Shows one modulator view, either bare or inside the popup, after the engine has run with a held
 * note. The constructor maps the kind to a node type, finds a module of it, makes that module
 * active, sets its properties, renders, and then builds the component. Both forms end up in the
 * same content pointer, so placing, LFO preview and sizing are shared from there on. Views take
 * module numbers, while the popup takes the source index, which is 3 lower.
 */
#include "ModulatorViewsSheets.h"

#include "GallerySheets.h"
#include "graph/QXVProcessorGroup.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVSingleModulatorViews.h"
#include "ui/modulation/QXVWaveformDisplay.h"
#include "ui/shell/QXVTessalyModulatorPopupView.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 12;
constexpr int width = 994, height = 142;

// Scans upwards and returns the lowest matching module number from 3 to 49, or -1 when there is
// none.
int firstModuleOfType(QXVProcessorInterface* pi, int type)
{
    for (int module = 3; module < 50; ++module)
        if (pi->getAudioGraphManager()->getNodeType(module) == type)
            return module;
    return -1;
}

// The module becomes the live member of its slot, so that it runs.
void activate(QXVProcessorInterface* pi, int module)
{
    // Searches the nine groups for the module and selects its member index there. A number found
    // in no group, such as -1, changes nothing.
    auto* graph = pi->getAudioGraphManager();
    for (int g = 0; g < 9; ++g)
        if (auto* group = graph->getProcessorGroup(g))
            for (int i = 0; i < group->members.size(); ++i)
                if (group->members[i]->moduleNumber == module)
                    group->setActiveSlot(i);
}

// Prepares the processor itself, then holds note 60 from the first block on. The 24 blocks used
// here come to 12288 samples, about 256 ms at 48000 Hz.
void render(QXVProcessorInterface* pi, int blocks)
{
    auto* audio = pi->getProcessor();
    audio->setRateAndBufferSizeDetails(48000.0, 512);
    audio->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(juce::jmax(2, audio->getTotalNumOutputChannels()), 512);
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        if (i == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
        // processBlock() works in place, so the previous block's output has to be wiped before the
        // buffer serves as input again.
        buffer.clear();
        audio->processBlock(buffer, midi);
    }
}

// Type 19, the key modulation, has no view here and gives null, so callers must check the result.
// The curve view wants both numberings: for module 13 it gets source 10 and module 13.
std::unique_ptr<juce::Component> makeView(QXVProcessorInterface* pi, int type, int module)
{
    switch (type)
    {
    case 15:
        return std::make_unique<QXVSingleADSRView>(pi, module);
    case 17:
        return std::make_unique<QXVSingleMorphLFOView>(pi, module);
    case 13:
        return std::make_unique<QXVSingleCurveView>(pi, module - 3, module);
    case 14:
        return std::make_unique<QXVSingleEnvFollowView>(pi, module);
    default:
        return nullptr;
    }
}
} // namespace

ModulatorViewSheet::ModulatorViewSheet(QXVProcessorInterface* pi, Kind kind, bool inPopup)
{
    // Must keep the order of Kind, whose value is the index.
    const int types[] = {15, 17, 13, 14, 19};
    const int type = types[static_cast<int>(kind)];
    const int module = firstModuleOfType(pi, type);
    // Slot 1's envelope is module 8, the amplitude envelope is module 7: take the slot's.
    const int shown = type == 15 ? 8 : module;
    activate(pi, shown);
    if (kind == Kind::lfo)
    {
        // Written before render(), so the LFO already runs with this trigger mode, fade and phase
        // when the note starts.
        auto tree = pi->getAudioGraphManager()->getNode(shown)->nodeState;
        tree.setProperty("TriggerMode", 1, nullptr);
        tree.setProperty("TriggerFade", 40, nullptr);
        tree.setProperty("PhaseOffset", 0.25, nullptr);
    }
    render(pi, 24);

    if (inPopup)
    {
        auto popup = std::make_unique<QXVTessalyModulatorPopupView>(pi);
        popup->setBounds(margin, margin, width, height);
        popup->showModulator(shown - 3);
        content = std::move(popup);
    }
    else
    {
        // Null for the key modulation; the sheet then stays an empty background of the usual size.
        content = makeView(pi, type, shown);
        if (content != nullptr)
            content->setBounds(margin, margin, width, height);
    }
    if (content != nullptr)
    {
        addAndMakeVisible(*content);
        // The LFO's phase and fade preview, as while a readout is dragged.
        auto* lfo = dynamic_cast<QXVSingleMorphLFOView*>(content.get());
        // The LFO view is either the content itself or sits inside the popup, so both places are
        // tried. For other kinds lfo stays null and the preview is skipped.
        if (lfo == nullptr)
            if (auto* popup = dynamic_cast<QXVModulatorPopupView*>(content.get()))
                lfo = dynamic_cast<QXVSingleMorphLFOView*>(popup->getContentView());
        if (lfo != nullptr)
        {
            lfo->waveformDisplay->takeSnapshot();
            // The phase of 0.25 repeats the PhaseOffset property set above; change them together.
            lfo->waveformDisplay->setPreview(true, 0.25f, lfo->fadeRatio());
        }
    }
    setSize(width + 2 * margin, height + 2 * margin);
}

ModulatorViewSheet::~ModulatorViewSheet() = default;

void ModulatorViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
