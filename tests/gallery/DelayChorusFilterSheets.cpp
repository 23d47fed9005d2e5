/*
 * Shows effect views whose displays hold real signal data, by running the nodes behind them before
 * the views are made. For each view the constructor writes the node's state and parameters, plays
 * test tones through the node, then has addView create, bind and place the view. The order
 * matters: settings written after playing would not be in the pictures. The views are laid out in
 * three columns, and the sheet's height follows from how many were made.
 */
#include "DelayChorusFilterSheets.h"

#include "GallerySheets.h"
#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVTarvoChorusDisplays.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int viewWidth = 746, viewHeight = 431;
// Module numbers in the first slot; the same effect in the next slot lies slotStride higher, so
// the delays used here are 57, 70, 83, 96, 109 and 122.
constexpr int delayA = 57, chorusA = 56, filterA = 58, slotStride = 13;

// Builds each parameter's id from the module's id, an underscore and the name. Values are plain
// ones, such as a Cutoff of 1500, not scaled to 0 to 1. A name with no parameter is skipped
// without a message, so a misspelt one shows up only in the picture.
void setParameters(QXVProcessorInterface* p, int module,
                   std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [name, value] : values)
        if (auto* parameter =
                p->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(module) + "_" + name))
            parameter->setPlainValue(value);
}

// A ValueTree is a handle to shared data, so writing through this local copy changes the tree it
// refers to. The null undo manager keeps the changes out of any undo history.
void setState(QXVProcessorInterface* p, int module,
              std::initializer_list<std::pair<const char*, juce::var>> values)
{
    auto state = p->getAudioGraphManager()->getNodeStateTree(module);
    for (const auto& [key, value] : values)
        state.setProperty(key, value, nullptr);
}

// A few hundred blocks of two detuned tones, so that the node publishes a settled picture.
void play(QXVProcessorInterface* p, int module, int blocks)
{
    auto* node = p->getAudioGraphManager()->getNode(module);
    if (node == nullptr)
        return;
    // A node that is already prepared keeps its present preparation; only an unprepared one is set
    // up for 48 kHz and blocks of 64.
    if (!node->prepared.load())
        node->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // Refilled for each block, because processBlock works in place and leaves its output in
        // the buffer.
        for (int i = 0; i < 64; ++i)
        {
            // Time counts on across blocks, so the tones have no jump at a block's edge: block 1
            // starts at 64 / 48000 s. 300 blocks make 19200 samples, or 0.4 s.
            const double t = (b * 64 + i) / 48000.0;
            buffer.setSample(
                0, i, static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            buffer.setSample(
                1, i, static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 331.0 * t)));
        }
        node->processBlock(buffer, midi);
    }
}
} // namespace

DelayChorusFilterSheet::DelayChorusFilterSheet(QXVProcessorInterface* p, Kind kind)
{
    int columns = 3;
    if (kind == Kind::threeViews)
    {
        setState(p, delayA,
                 {{"NumberOfTaps", 3}, {"EffectType", 2}, {"EffectsBypassed", false}, {"EffectsRouting", 2}});
        setParameters(p, delayA,
                      {{"Feedback", 0.6f}, {"Spread", 0.3f}, {"Crossfeed", 0.3f}, {"DryWet", 0.5f}});
        play(p, delayA, 300);
        setState(p, chorusA, {{"VoiceCountOption", 2}, {"FilterBypass", false}, {"CrossoverModeActive", 1}});
        setParameters(p, chorusA, {{"Feedback", 0.5f}, {"HPFreq", 200.0f}, {"LPFreq", 6000.0f}});
        play(p, chorusA, 300);
        setState(p, filterA, {{"FilterMode", 3}, {"LowBandBypass", false}});
        setParameters(p, filterA, {{"Cutoff", 1500.0f}, {"Spread", 0.4f}, {"LowCrossoverFreq", 120.0f}});
        play(p, filterA, 300);
        addView(p, 8, delayA, 0, columns);
        addView(p, 4, chorusA, 1, columns);
        addView(p, 12, filterA, 2, columns);
    }
    else
    {
        const bool synced = kind == Kind::delayTypesSynced;
        // The settings vary with the type so that the six pictures differ in more than the stage:
        // taps run 1, 2, 3, 4, 1, 2, and odd types alone get a spread.
        for (int type = 0; type < 6; ++type)
        {
            const int module = delayA + slotStride * type;
            setState(p, module,
                     {{"NumberOfTaps", 1 + type % 4},
                      {"EffectType", type},
                      {"EffectsBypassed", false},
                      {"EffectsRouting", type == 1 || type == 5 ? 1 : 2},
                      {"DelayTimeTessalyMapping", synced ? 2 : 0},
                      {"EffectWidth", type == 1 ? 0.5f : 1.0f}});
            setParameters(p, module,
                          {{"Feedback", 0.55f},
                           {"Spread", type % 2 == 0 ? 0.0f : 0.4f},
                           {"Crossfeed", 0.35f},
                           {"EffectDepth", 0.6f},
                           {"DryWet", 0.6f}});
            play(p, module, 200);
            addView(p, 8, module, type, columns);
        }
    }
    const int count = static_cast<int>(views.size());
    // Rounds up to whole rows: three views give 1 row and six give (6 + 2) / 3 = 2, for a sheet of
    // 2334 x 934.
    const int rows = (count + columns - 1) / columns;
    setSize(margin + columns * (viewWidth + margin), margin + rows * (viewHeight + margin));
}

void DelayChorusFilterSheet::addView(QXVProcessorInterface* p, int nodeType, int module, int index,
                                     int columns)
{
    // No view for this node type means nothing is added, and the cell at this index stays empty.
    auto view = QXVTessalyEffectPanel::_createEffectPanelForType(p, nodeType);
    if (view == nullptr)
        return;
    // Set before connectToNode, which has no argument to tell it which node to bind to.
    view->nodeId = module;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
    view->connectToNode();
    // Index 4 in three columns is column 1, row 1, which puts the view at x = 24 + 770 = 794 and y
    // = 24 + 455 = 479.
    const int column = index % columns, row = index / columns;
    view->setBounds(margin + column * (viewWidth + margin), margin + row * (viewHeight + margin), viewWidth,
                    viewHeight);
    addAndMakeVisible(*view);
    // One frame of the pictures that compute on their frame.
    if (auto* chorus = dynamic_cast<QXVTarvoChorusView*>(view.get());
        chorus != nullptr && chorus->filterGraphic)
        chorus->filterGraphic->step();
    // The cast gives null for other kinds of view, which skip this step.
    if (auto* filter = dynamic_cast<QXVDorrelFilterView*>(view.get()))
        filter->response->step(true);
    views.push_back(std::move(view));
}

// Defined here, where the view class is complete; the header only declares it, and the unique_ptrs
// need the full type to delete.
DelayChorusFilterSheet::~DelayChorusFilterSheet() = default;

void DelayChorusFilterSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
