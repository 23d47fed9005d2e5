/*
 * Puts a processor into a fixed filter, FM and mixer state and shows it through three copies of
 * the same area component, each on another page. The constructor writes the state, starts a note,
 * builds the areas, chooses their pages and steps the displays by hand, with audio rendered before
 * and after. Painting adds the plate and the captions, using the same column spacing as the areas.
 */
#include "FilterAreaSheets.h"

#include "GallerySheets.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/instrument/QXVAMFMView.h"
#include "ui/instrument/QXVFilterModArea.h"
#include "ui/instrument/QXVFilterPanel.h"
#include "ui/instrument/QXVMixerPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 20;
constexpr int areaWidth = 286, areaHeight = 406;

// Hands the message straight to one area instead of sending it over the shared bus, so the other
// areas keep their pages.
void showTab(QXVFilterModArea& area, int tab)
{
    QXVMessage message{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab, {}, {}, {}};
    area.handleMessage(&message);
}

// Takes the MIDI by value and clears it after the first block, so a note-on is sent once however
// many blocks follow. The audio is cleared before each block to keep the last output from
// returning as input.
void render(TessalyAudioProcessor& processor, juce::MidiBuffer midi, int blocks)
{
    juce::AudioBuffer<float> buffer(juce::jmax(2, processor.getTotalNumOutputChannels()), 512);
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
    }
}
} // namespace

FilterAreaSheet::FilterAreaSheet(TessalyAudioProcessor& processor, bool offLooks)
{
    processor.prepareToPlay(48000.0, 512);
    auto state = processor.getAudioGraphManager()->getNodeStateTree(52);
    for (const char* key :
         {"Wavetable1Active", "Wavetable2Active", "GranularActive", "SmartSubActive", "SamplerActive",
          "Filter1Active", "Filter2Active", "Filter1_ProcessTable1", "Filter1_ProcessTable2",
          "Filter2_ProcessSmartSub", "FMActive", "Wavetable1SoloActive", "Wavetable2DirectOutActive"})
        state.setProperty(key, true, nullptr);
    state.setProperty("Filter1Mode", 1, nullptr);
    state.setProperty("Filter2Mode", 20, nullptr);
    state.setProperty("Wavetable1ModSource", 3, nullptr);
    state.setProperty("GranularModType", true, nullptr);
    // Has to follow the writes above, because it turns some of the same keys off again;
    // Filter2Active and the wavetables stay on.
    if (offLooks)
    {
        for (const char* key : {"Filter1Active", "FMActive", "GranularActive", "SamplerActive"})
            state.setProperty(key, false, nullptr);
        state.setProperty("VoiceFiltersParallel", true, nullptr);
    }
    if (auto* resonance = processor.getParameterManager()->getParameter(299))
        resonance->setPlainValue(0.6f);
    if (auto* resonance = processor.getParameterManager()->getParameter(304))
        resonance->setPlainValue(0.4f);

    // No note-off is ever sent, so the key is still held during the second render: 40 + 30 blocks
    // of 512 samples at 48 kHz, about 0.75 s.
    juce::MidiBuffer notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
    render(processor, notes, 40);

    std::vector<int> tabs;
    const auto add = [this, &processor, &tabs](const juce::String& caption, int tab)
    {
        auto area = std::make_unique<QXVFilterModArea>(&processor);
        // Read before the push, so it is the new area's index: the third area gets k = 2 and x =
        // 16 + 2 * 302 = 620. Tabs, captions and areas grow together, which lets one index serve
        // all three.
        const int k = static_cast<int>(areas.size());
        area->setBounds(margin + k * (areaWidth + margin), margin + captionHeight, areaWidth, areaHeight);
        addAndMakeVisible(*area);
        tabs.push_back(tab);
        captions.add(caption);
        areas.push_back(std::move(area));
        // The pointer stays valid when the vector grows, since only the unique_ptrs move, not the
        // areas.
        return areas.back().get();
    };

    auto* filters = add(offLooks ? "Filters, parallel, filter 1 off" : "Filters, series, a note sounding", 3);
    add(offLooks ? "FM | AM, off" : "FM | AM", 4);
    auto* mix = add(offLooks ? "Mix, Grains and Sampler off" : "Mix, scope running", 5);
    // Every area of one processor hears the others' start-up tab: the pages are chosen last.
    for (size_t k = 0; k < areas.size(); ++k)
        showTab(*areas[k], tabs[k]);
    for (int f : {1, 2})
        filters->getFilterPanel(f).getResponse().step(true);
    mix->getMixerPanel().getScope().step(true);
    render(processor, {}, 30);

    // Three areas give 16 + 3 * 302 = 922 by 406 + 20 + 32 = 458.
    setSize(margin + static_cast<int>(areas.size()) * (areaWidth + margin),
            areaHeight + captionHeight + 2 * margin);
}

// Defaulted here, where QXVFilterModArea is a complete type, as the vector's unique_ptrs need it
// to delete the areas.
FilterAreaSheet::~FilterAreaSheet() = default;

void FilterAreaSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter12());
    g.setColour(juce::Colour(0xffa6aec0));
    for (int k = 0; k < captions.size(); ++k)
        g.drawText(captions[k], margin + k * (areaWidth + margin), margin, areaWidth, captionHeight,
                   juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
