/*
 * Puts modulator editors into lifelike states by driving the real audio processor, then stacks
 * them with captions. The constructor prepares the processor, and the content choice decides which
 * modules are set up, played and shown. Parameters and state properties are written first, audio
 * blocks are rendered next, and editors read the result through the module they are bound to.
 * Every finished editor passes through add, which takes ownership and moves nextY down; the final
 * sheet size and the painting both rest on what add recorded.
 */
#include "EnvelopeEditorSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVADSRControl.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;

// Looks a parameter up by its position in the node's handler. A missing node, a missing handler or
// an index past the end gives null; the index must not be negative.
QXVParameter* parameterOf(QXVProcessorInterface* processor, int module, int index)
{
    auto* node = processor->getAudioGraphManager()->getNode(module);
    if (node == nullptr || node->parameterHandler == nullptr)
        return nullptr;
    const auto& parameters = node->parameterHandler->parameters;
    return index < static_cast<int>(parameters.size()) ? parameters[static_cast<size_t>(index)] : nullptr;
}

// Does nothing when the parameter isn't found, so the editor then shows the value that was there
// before.
void setPlain(QXVProcessorInterface* processor, int module, int index, float value)
{
    if (auto* parameter = parameterOf(processor, module, index))
        parameter->setPlainValueNotifyingHost(value);
}

// Makes a module the live member of its modulation slot.
void activate(QXVProcessorInterface* processor, int module)
{
    auto* graph = processor->getAudioGraphManager();
    // Searches groups 0 to 8 for the member with this module number and activates it by its index
    // in the group, which is what setActiveSlot takes. An unknown module changes nothing.
    for (int g = 0; g < 9; ++g)
        if (auto* group = graph->getProcessorGroup(g))
            for (int i = 0; i < group->members.size(); ++i)
                if (group->members[i]->moduleNumber == module)
                    group->setActiveSlot(i);
}

// Renders blocks of silence, the first with a note on.
void render(juce::AudioProcessor& processor, int blocks, bool noteOn)
{
    // At least two channels, even if the processor reports fewer outputs. One block is 512
    // samples, about 10.7 ms at 48 kHz.
    juce::AudioBuffer<float> buffer(juce::jmax(2, processor.getTotalNumOutputChannels()), 512);
    for (int i = 0; i < blocks; ++i)
    {
        // A fresh MIDI buffer for each block, so the note on is sent once and not again with every
        // block. No note off follows: the note is still held when this returns.
        juce::MidiBuffer midi;
        if (noteOn && i == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
        // The processor writes its output into the same buffer, so without clearing it the next
        // block would receive that output as input.
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
}
} // namespace

ModulatorEditorSheet::ModulatorEditorSheet(QXVProcessorInterface* processor, Content content)
{
    auto* audio = processor->getProcessor();
    // Rate and block size are stored on the processor before prepareToPlay, which doesn't store
    // them itself, so code that asks the processor for its sample rate gets 48000.
    audio->setRateAndBufferSizeDetails(48000.0, 512);
    audio->prepareToPlay(48000.0, 512);
    nextY = margin;
    if (content == Content::envelopes)
    {
        auto* graph = processor->getAudioGraphManager();
        // The tree is a handle to shared data, so setting a property on this local copy changes
        // the node's own state. The null argument means that no undo step is recorded.
        auto amp = graph->getNodeStateTree(7);
        amp.setProperty("AutoTimeScalingActive", false, nullptr);
        amp.setProperty("TimeScalingSec", 2.0, nullptr);
        // Pairs of parameter index and plain value, not values normalised to 0..1.
        const std::pair<int, float> ampValues[] = {{0, 0.3f},  {1, 0.4f},  {2, 0.2f}, {3, 0.5f},
                                                   {4, -0.5f}, {5, 0.55f}, {6, 0.6f}, {7, 0.3f}};
        for (const auto& [index, value] : ampValues)
            setPlain(processor, 7, index, value);
        // 80 blocks are 40960 samples, about 0.85 s, and the note is still held at the end.
        render(*audio, 80, true); // past attack, hold and decay: the voice sustains

        auto ampEditor = std::make_unique<QXVADSRContainer>(processor);
        ampEditor->setSize(998, 142);
        ampEditor->bindToModule(7);
        auto& control = ampEditor->getControl();
        // A hover made up by hand: no button, no clicks, no drag. The handle is both the event
        // component and the originator, so the position is relative to the handle itself.
        const juce::MouseEvent hover(juce::Desktop::getInstance().getMainMouseSource(), {4.0f, 4.0f}, {},
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &control.getDecayCurveHandle(),
                                     &control.getDecayCurveHandle(), juce::Time::getCurrentTime(),
                                     {4.0f, 4.0f}, juce::Time::getCurrentTime(), 0, false);
        control.getDecayCurveHandle().mouseEnter(hover);
        // Runs one frame by hand, after the audio and the hover are in place, so that the control
        // can take up both before the sheet is drawn.
        control.vBlankCallback(0.0);
        add(std::move(ampEditor), 998, 142, "amp envelope: voice in sustain, decay handle hovered");

        auto slot = graph->getNodeStateTree(8);
        slot.setProperty("AutoTimeScalingActive", true, nullptr);
        slot.setProperty("AttackTessalyMapping", 1, nullptr);
        slot.setProperty("HoldTessalyMapping", 1, nullptr);
        slot.setProperty("DecayTessalyMapping", 1, nullptr);
        slot.setProperty("ReleaseTessalyMapping", 1, nullptr);
        const std::pair<int, float> slotValues[] = {{0, 9.0f}, {1, 0.8f}, {2, 0.0f},  {3, 12.0f},
                                                    {4, 0.6f}, {5, 0.3f}, {6, 14.0f}, {7, -0.7f}};
        for (const auto& [index, value] : slotValues)
            setPlain(processor, 8, index, value);
        auto slotEditor = std::make_unique<QXVADSRContainer>(processor);
        slotEditor->setSize(998, 142);
        slotEditor->bindToModule(8);
        auto& point = slotEditor->getControl().getDecayPoint();
        // The same kind of made-up hover, this time at (11, 11) inside the decay point, to bring
        // up its readout.
        const juce::MouseEvent over(juce::Desktop::getInstance().getMainMouseSource(), {11.0f, 11.0f}, {},
                                    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &point, &point,
                                    juce::Time::getCurrentTime(), {11.0f, 11.0f},
                                    juce::Time::getCurrentTime(), 0, false);
        point.mouseEnter(over);
        add(std::move(slotEditor), 998, 142, "slot 1 envelope: synced, auto time scale, decay point readout");
    }
    else
    {
        // Modules 11 and 13 must be the active members of their slots before audio is rendered.
        // The message loop then handles whatever the switch posted before an editor is bound.
        activate(processor, 11);
        activate(processor, 13);
        tessaly::test::runMessageLoopFor(50);
        auto* graph = processor->getAudioGraphManager();
        graph->getNodeStateTree(11).setProperty("FollowerSource", 0, nullptr);
        auto followerEditor = std::make_unique<QXVSynthEnvelopeFollowerContainer>(processor);
        followerEditor->setSize(998, 142);
        followerEditor->bindToModule(11);
        followerEditor->getDisplay().takeNewValues();
        // Notes that come and go, so that the trace rises and falls.
        for (int k = 0; k < 6; ++k)
        {
            // Each cycle holds a note for 30 blocks (0.32 s) and then runs 40 blocks without one
            // (0.43 s). Six cycles come to 420 blocks, or 4.48 s.
            render(*audio, 30, true);
            // Written out here because render can only start a note. All notes off goes into the
            // first of the 40 blocks, and the others let the sound die away.
            juce::AudioBuffer<float> buffer(juce::jmax(2, audio->getTotalNumOutputChannels()), 512);
            for (int i = 0; i < 40; ++i)
            {
                juce::MidiBuffer midi;
                if (i == 0)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                buffer.clear();
                audio->processBlock(buffer, midi);
            }
            // Called after every cycle, not just at the end, so the display takes in the trace
            // piece by piece.
            followerEditor->getDisplay().takeNewValues();
        }
        add(std::move(followerEditor), 998, 142,
            "envelope follower: engine out, trace of notes that come and go");

        const std::pair<int, float> lfoValues[] = {{0, 1.5f}, {1, 0.45f}, {2, 0.0f}, {3, 0.7f}};
        for (const auto& [index, value] : lfoValues)
            setPlain(processor, 13, index, value);
        graph->getNodeStateTree(13).setProperty("TriggerMode", 1, nullptr);
        // 20 blocks without a new note, about 0.21 s, let the LFO run with the values just set
        // before the display is created.
        render(*audio, 20, false);
        auto lfoDisplay = std::make_unique<QXVWaveformDisplay>(processor);
        lfoDisplay->setSize(448, 119);
        lfoDisplay->setModuleNumber(13);
        lfoDisplay->setPreview(true, 0.2f, 0.3f);
        add(std::move(lfoDisplay), 448, 119,
            "LFO display: level 0.7, morphing shape, phase and fade preview");
    }
    // Handles messages still pending from the editors before the sheet gets its size.
    tessaly::test::runMessageLoopFor(20);
    int width = 0;
    for (const auto& editor : editors)
        width = juce::jmax(width, editor->getRight());
    // The widest editor decides: 16 + 998 + 16 = 1030. nextY already includes the margin below the
    // last editor, so it serves as the height: 364 for the two envelopes, 341 for the follower and
    // LFO.
    setSize(width + margin, nextY);
}

ModulatorEditorSheet::~ModulatorEditorSheet() = default;

void ModulatorEditorSheet::add(std::unique_ptr<juce::Component> editor, int width, int height,
                               const juce::String& caption)
{
    // nextY is the top of the next caption, and the editor starts 16 pixels below it. With nextY
    // at 16, an editor 142 high sits at y = 32 and leaves nextY at 190.
    editor->setBounds(margin, nextY + captionHeight, width, height);
    addAndMakeVisible(*editor);
    // editors and captions must grow together, because paint pairs them by index.
    editors.push_back(std::move(editor));
    captions.push_back(caption);
    nextY += captionHeight + height + margin;
}

void ModulatorEditorSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    for (size_t i = 0; i < editors.size(); ++i)
    {
        const auto& editor = *editors[i];
        g.setColour(juce::Colour(0xff23272eu));
        // Drawn behind the editor and 4 pixels beyond it on each side. It reaches into the caption
        // strip, so the text is drawn after it.
        g.fillRoundedRectangle(editor.getBounds().toFloat().expanded(4.0f), 8.0f);
        g.setColour(QXVPalette::grey5);
        g.drawText(captions[i], editor.getX(), editor.getY() - captionHeight, editor.getWidth(),
                   captionHeight, juce::Justification::centredLeft);
    }
}
} // namespace tessaly::gallery
