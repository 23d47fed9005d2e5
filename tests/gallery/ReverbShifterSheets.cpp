/*
 * Shows the reverb and shifter effect views on live nodes that have already processed sound. Each
 * constructor activates the effect in its slots, writes state properties and parameters, runs
 * noise through the whole processor, and only then creates the views and lays them out in a grid
 * of two columns. The processor must be prepared for playback beforehand, with blocks of at least
 * 512 samples, and must outlive the sheet. Captions are typed by hand, so they have to be changed
 * along with the settings they describe.
 */
#include "ReverbShifterSheets.h"

#include "GallerySheets.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVGraddoShifterView.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int captionHeight = 20;
constexpr int viewWidth = 746, viewHeight = 431;
// The effect slots are consecutive processor groups, so slots 0 to 3 are groups 9 to 12.
constexpr int slotAGroup = 9;

// The module of that effect type in slot `slot` (0 is A), made the slot's active effect.
int activate(QXVProcessorInterface* p, int slot, int nodeType)
{
    auto* group = p->getAudioGraphManager()->getProcessorGroup(slotAGroup + slot);
    // A missing group gives -1, as does a group without the wanted type. The constructors use the
    // result unchecked, so they need a processor that has this effect in each slot they ask for.
    if (group == nullptr)
        return -1;
    for (int i = 0; i < group->members.size(); ++i)
        if (group->members[i]->nodeType == nodeType)
        {
            group->setActiveSlot(i);
            group->setBypassed(false);
            return group->members[i]->moduleNumber;
        }
    return -1;
}

// row is an index into the module's parameter list, and value is in the parameter's own units,
// such as -18 for a gain in dB, not normalised. A row past the end or an empty entry is skipped
// silently, so a setting that seems to have no effect may have a wrong row.
void setPlain(QXVProcessorInterface* p, int module, int row, float value)
{
    const auto& list = p->getParameterManager()->getModuleParameters(module);
    if (row < static_cast<int>(list.size()) && list[static_cast<size_t>(row)] != nullptr)
        list[static_cast<size_t>(row)]->setPlainValueNotifyingHost(value);
}

void render(QXVProcessorInterface* p, int blocks)
{
    auto* processor = dynamic_cast<juce::AudioProcessor*>(p);
    if (processor == nullptr)
        return;
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // The fixed seed makes the noise the same on each run, so sheets can be compared between runs.
    juce::Random random(7);
    for (int b = 0; b < blocks; ++b)
    {
        // Refilled for each block because processBlock writes its output into the same buffer. The
        // samples lie between -0.1 and 0.1, and the two channels get different noise.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i, (random.nextFloat() - 0.5f) * 0.2f);
        processor->processBlock(buffer, midi);
    }
}

template <typename View>
std::unique_ptr<QXVEffectPanelBase> makeView(QXVProcessorInterface* p, int type, int module)
{
    auto view = QXVTessalyEffectPanel::_createEffectPanelForType(p, type);
    // Must precede connectToNode, which takes no argument and so can learn the module only from
    // the view.
    view->nodeId = module;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
    // The flag tells the two meters apart, as both watch the same module: false for its input,
    // true for its output.
    view->getInputMeter().setNode(module, false);
    view->getOutputMeter().setNode(module, true);
    view->connectToNode();
    view->setSize(viewWidth, viewHeight);
    return view;
}

void drawCaptions(juce::Graphics& g, const std::vector<juce::String>& captions, int columns)
{
    g.setColour(juce::Colour(0xffa6aec0u));
    g.setFont(14.0f);
    for (size_t i = 0; i < captions.size(); ++i)
    {
        // This is the same grid as in place, and the two must change together. A cell is 770 wide
        // and 475 high with the margin, and the caption takes its top 20 pixels. Index 3 in two
        // columns has its caption at x = 794, y = 499 and its view at y = 519.
        const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        g.drawText(captions[i], margin + column * (viewWidth + margin),
                   margin + row * (viewHeight + captionHeight + margin), viewWidth, captionHeight,
                   juce::Justification::centredLeft);
    }
}

void place(juce::Component& sheet, juce::Component& view, int index, int columns)
{
    const int column = index % columns, row = index / columns;
    view.setTopLeftPosition(margin + column * (viewWidth + margin),
                            margin + row * (viewHeight + captionHeight + margin) + captionHeight);
    // The sheet does not take ownership here; the caller keeps the view alive in its views vector.
    sheet.addAndMakeVisible(view);
}
} // namespace

//==============================================================================
ReverbViewSheet::ReverbViewSheet(QXVProcessorInterface* p)
{
    using R = QXVPlenthReverbNode;
    // The same effect type is activated in two slots, which gives two separate modules that can
    // hold opposite settings side by side.
    const int free = activate(p, 0, R::nodeTypeNumber);
    const int synced = activate(p, 1, R::nodeTypeNumber);
    auto freeState = p->getAudioGraphManager()->getNodeStateTree(free);
    // The predelay settings are properties of the node's state tree, while the rest are parameters
    // and go through setPlain. Parameters not set here, such as the free reverb's attack, keep the
    // value they had.
    freeState.setProperty("PredelaySync", false, nullptr);
    freeState.setProperty("PredelayTimeSeconds", 0.045, nullptr);
    setPlain(p, free, R::decay, 0.8f);
    setPlain(p, free, R::damping, 0.35f);
    setPlain(p, free, R::size, 0.6f);
    setPlain(p, free, R::earlyLateBalance, 0.3f);
    auto syncedState = p->getAudioGraphManager()->getNodeStateTree(synced);
    syncedState.setProperty("PredelaySync", true, nullptr);
    syncedState.setProperty("PredelayTimeSyncRate", 6, nullptr);
    setPlain(p, synced, R::attack, 0.7f);
    setPlain(p, synced, R::decay, 0.25f);
    setPlain(p, synced, R::damping, 0.9f);
    setPlain(p, synced, R::highShelfGain, -18.0f);
    setPlain(p, synced, R::highShelfFreq, 2500.0f);
    setPlain(p, synced, R::earlyLateBalance, 0.75f);
    // Both reverbs are set up by now and run together. 40 blocks of 512 are 20480 samples, about
    // 0.43 seconds at 48 kHz.
    render(p, 40);

    views.push_back(makeView<QXVPlenthReverbView>(p, R::nodeTypeNumber, free));
    captions.push_back("reverb, predelay free (45 ms), decay 0.8, damping 0.35, balance 0.3");
    views.push_back(makeView<QXVPlenthReverbView>(p, R::nodeTypeNumber, synced));
    captions.push_back(
        "reverb, predelay synced (rate 6), attack 0.7, decay 0.25, damping 0.9, shelf -18 dB at 2.5 kHz");
    for (size_t i = 0; i < views.size(); ++i)
        place(*this, *views[i], static_cast<int>(i), 2);
    setSize(margin + 2 * (viewWidth + margin), margin + viewHeight + captionHeight + margin);
}

ReverbViewSheet::~ReverbViewSheet() = default;

void ReverbViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    drawCaptions(g, captions, 2);
}

//==============================================================================
ShifterViewSheet::ShifterViewSheet(QXVProcessorInterface* p)
{
    using S = QXVGraddoShifterNode;
    const char* names[] = {"Fast", "Tune", "Slow", "Sync"};
    std::vector<int> modules;
    // The slot number doubles as the frequency range, so names must stay in the order of the
    // mapping values. All four slots are set up before the single render, and the views follow in
    // a second loop, which is why the module numbers are stored.
    for (int slot = 0; slot < 4; ++slot)
    {
        const int module = activate(p, slot, S::nodeTypeNumber);
        modules.push_back(module);
        auto state = p->getAudioGraphManager()->getNodeStateTree(module);
        state.setProperty("FrequencyTessalyMapping", slot, nullptr);
        state.setProperty("MidSideActive", slot == 1, nullptr);
        state.setProperty("CrossFeedbackActive", slot == 1, nullptr);
        state.setProperty("FMSource", slot == 2 ? 3 : 0, nullptr);
        // Slots 0, 2 and 3 get 0.35, 0.55 and 0.65, while slot 1 has its own 0.62. The settings
        // below rise with the slot in the same way, for example feedback from 0.6 to 0.9.
        setPlain(p, module, S::frequency, slot == 1 ? 0.62f : 0.35f + 0.1f * static_cast<float>(slot));
        setPlain(p, module, S::frequencySpread, 0.3f);
        setPlain(p, module, S::feedback, 0.6f + 0.1f * static_cast<float>(slot));
        setPlain(p, module, S::fmAmount, 0.25f * static_cast<float>(slot));
        setPlain(p, module, S::feedbackFilterFrequency, 800.0f + 600.0f * static_cast<float>(slot));
        setPlain(p, module, S::feedbackFilterBandWidth, 0.3f + 0.15f * static_cast<float>(slot));
    }
    render(p, 40);
    for (int slot = 0; slot < 4; ++slot)
    {
        auto view = makeView<QXVGraddoShifterView>(p, S::nodeTypeNumber, modules[static_cast<size_t>(slot)]);
        // Steps the display by hand after the view is connected, so that it has had a frame before
        // the sheet is drawn instead of depending on a running frame clock.
        if (auto* shifter = dynamic_cast<QXVGraddoShifterView*>(view.get()))
            shifter->filterDisplay->getBandpassDisplay().handleFrame(10.0);
        captions.push_back(juce::String("shifter, range ") + names[slot] +
                           (slot == 1 ? ", mid-side, cross feedback" : "") +
                           (slot == 2 ? ", FM from noise" : ""));
        // The view has to be placed before the next line moves the pointer away. The component
        // itself stays where it is in memory, so the sheet's link to its child holds.
        place(*this, *view, slot, 2);
        views.push_back(std::move(view));
    }
    // Two rows of 475 and the top margin give 974 in height, and the width is 24 + 2 * 770 = 1564.
    setSize(margin + 2 * (viewWidth + margin), margin + 2 * (viewHeight + captionHeight + margin));
}

ShifterViewSheet::~ShifterViewSheet() = default;

void ShifterViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    drawCaptions(g, captions, 2);
}
} // namespace tessaly::gallery
