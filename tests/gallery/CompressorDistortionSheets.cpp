/*
 * Sets up effect modules in the processor's graph, runs a test signal through them and lays their
 * views out in a row. Each module is made active and prepared first, then its properties are
 * written. The compressor is fed after its view is connected, the distortion before its view
 * exists. A module that cannot be found is skipped and leaves no gap, because the position index
 * moves on only when a view is placed.
 */
#include "CompressorDistortionSheets.h"

#include "GallerySheets.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVQuillaneCompressorDisplay.h"
#include "ui/effects/QXVQuillaneCompressorView.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int viewWidth = 746, viewHeight = 431;
constexpr int firstSlotGroup = 9;

// Slot k's module of a node type, made the slot's active effect and prepared (at 48 kHz unless given).
int preparedModule(QXVProcessorInterface* p, int nodeType, int slot, double rate = 48000.0)
{
    // Slot 0 maps to group 9 and slot 2 to group 11. A missing group or a group without the node
    // type gives -1, which callers must test before using the number.
    auto* graph = p->getAudioGraphManager();
    auto* group = graph->getProcessorGroup(firstSlotGroup + slot);
    if (group == nullptr)
        return -1;
    for (int i = 0; i < group->members.size(); ++i)
        if (group->members[i]->nodeType == nodeType)
        {
            group->setActiveSlot(i);
            const int module = group->members[i]->moduleNumber;
            // At the default rate a node that is already prepared is left as it is; any other rate
            // forces a new prepareToPlay, since the node may be running at 48 kHz. The block size
            // matches the one feed() uses.
            if (auto* node = graph->getNode(module);
                node != nullptr && (!node->isPreparedForPlayback() || rate != 48000.0))
                node->prepareToPlay(rate, 512);
            return module;
        }
    return -1;
}

// A few blocks of a two-tone signal at -12 dBFS through the node.
void feed(QXVProcessorInterface* p, int module)
{
    auto* node = p->getAudioGraphManager()->getNode(module);
    if (node == nullptr)
        return;
    // The node works on this buffer in place, so feed() refills it for every block.
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    int t = 0;
    for (int block = 0; block < 24; ++block)
    {
        // t is not reset between blocks, so the sines run on without a jump: 24 blocks make 12288
        // samples, about a quarter of a second.
        for (int i = 0; i < 512; ++i, ++t)
        {
            // The amplitudes add up to at most 0.25, which is about -12 dBFS; the right channel
            // gets 0.8 of that.
            const float x = 0.18f * std::sin(2.0f * juce::MathConstants<float>::pi * 110.0f * t / 48000.0f) +
                            0.07f * std::sin(2.0f * juce::MathConstants<float>::pi * 3300.0f * t / 48000.0f);
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, 0.8f * x);
        }
        node->processBlock(buffer, midi);
    }
}
} // namespace

CompressorDistortionSheet::CompressorDistortionSheet(QXVProcessorInterface* p, Kind kind)
{
    auto* graph = p->getAudioGraphManager();
    int index = 0;
    const auto place = [&](std::unique_ptr<QXVEffectPanelBase> view)
    {
        // Views start at x = 24, 794 and 1564, one view width and one margin apart.
        view->setBounds(margin + index * (viewWidth + margin), margin, viewWidth, viewHeight);
        addAndMakeVisible(*view);
        views.push_back(std::move(view));
        ++index;
    };
    if (kind == compressorBands)
    {
        int slot = 0;
        for (int bands : {1, 3, 6})
        {
            // The slot advances even when its module is missing, so a given band count stays tied
            // to its slot.
            const int module = preparedModule(p, 10, slot++);
            if (module < 0)
                continue;
            auto tree = graph->getNodeStateTree(module);
            // A split into n bands has n - 1 crossovers: 1, 3 and 6 bands store 0, 2 and 5.
            tree.setProperty("NumberOfCrossovers", bands - 1, nullptr);
            // Only the six-band view carries a soloed band, a bypassed band and a changed output
            // gain; the others keep what their modules hold.
            if (bands == 6)
            {
                tree.setProperty("BandSolo_2", true, nullptr);
                tree.setProperty("BandBypass_4", true, nullptr);
                tree.setProperty("OutputGain_1", 4.0, nullptr);
            }
            auto view = std::make_unique<QXVQuillaneCompressorView>(p, QXVEffectPanelType::standard);
            // connectToNode() takes no argument, so the module number is stored in the view before
            // it is called.
            view->nodeId = module;
            view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
            view->connectToNode();
            view->display->setCrossoverCount(bands - 1, true);
            feed(p, module);
            place(std::move(view));
        }
    }
    else
    {
        for (int page : {0, 1})
        {
            // The page number doubles as the slot, so each page gets a module of its own and its
            // settings do not overwrite the other's.
            const int module = preparedModule(p, 6, page);
            if (module < 0)
                continue;
            auto tree = graph->getNodeStateTree(module);
            tree.setProperty("MultiBandActive", page == 1, nullptr);
            // Page 1 gets a different type for each half of the wave, page 0 the same one for
            // both.
            tree.setProperty("PositiveDistType", page == 1 ? 21 : 0, nullptr);
            tree.setProperty("NegativeDistType", page == 1 ? 7 : 0, nullptr);
            feed(p, module);
            auto view = std::make_unique<QXVMultiJorvinDistortionView>(p, QXVEffectPanelType::standard);
            view->nodeId = module;
            view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
            view->connectToNode();
            view->selectPage(page);
            place(std::move(view));
        }
        // "Redux" on both sides of slot C's node prepared at 44.1 kHz: its
        // single cycle holds as many steps as the node makes at 88.2 kHz.
        if (const int module = preparedModule(p, 6, 2, 44100.0); module >= 0)
        {
            auto tree = graph->getNodeStateTree(module);
            tree.setProperty("MultiBandActive", false, nullptr);
            tree.setProperty("PositiveDistType", 24, nullptr);
            tree.setProperty("NegativeDistType", 24, nullptr);
            // Parameters are found by the end of their ID. The underscore makes the whole last
            // part match, so an ID ending in "_PositiveShape" is taken but one with more letters
            // before "PositiveShape" is not. The 0.5 is a plain value, not a normalised one.
            for (const char* shape : {"PositiveShape", "NegativeShape"})
                for (auto* parameter : p->getParameterManager()->getModuleParameters(module))
                    if (parameter->getParameterID().endsWith(juce::String("_") + shape))
                        parameter->setPlainValueNotifyingHost(0.5f);
            feed(p, module);
            auto view = std::make_unique<QXVMultiJorvinDistortionView>(p, QXVEffectPanelType::standard);
            view->nodeId = module;
            view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
            view->connectToNode();
            view->selectPage(0);
            place(std::move(view));
        }
    }
    // With no view placed the sheet still has room for one, 794 x 479, and never a width of just a
    // margin; three views make it 2334 wide.
    setSize(margin + std::max(1, index) * (viewWidth + margin), 2 * margin + viewHeight);
}

// Defined here, where the view types are complete, so that the owned views can be deleted.
CompressorDistortionSheet::~CompressorDistortionSheet() = default;

void CompressorDistortionSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
