/*
 * Builds a row of up to three LFO panels, one per phaser node found in the graph, and paints a
 * plate and a caption for each. The constructor writes a node's state, connects a panel to it,
 * lets the message loop run and then feeds made-up level values for the display to take. The
 * panels and captions are appended in step, so paint() can use one index for both.
 */
#include "LfoBlockSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;
constexpr int phaserType = 7;
} // namespace

LfoBlockSheet::LfoBlockSheet(QXVProcessorInterface* processor)
{
    auto* graph = processor->getAudioGraphManager();
    // One phaser per look (slots A, B and C), each with its own settings.
    std::vector<int> phasers;
    // Keeps the first three phasers in the order the graph lists its modules. With fewer, the loop
    // below ends early and the sheet comes out narrower.
    for (int module : graph->getNodeModuleNumbers())
        if (graph->getNodeType(module) == phaserType && phasers.size() < 3)
            phasers.push_back(module);

    struct Look
    {
        const char* caption;
        bool bypassed, toggles;
        float depth;
    };
    const Look looks[] = {{"running", false, false, 0.45f},
                          {"LFO bypassed", true, false, 0.45f},
                          {"Sync, Snap, stereo randomize on", false, true, 0.0f}};
    int x = margin;
    for (size_t i = 0; i < std::size(looks) && i < phasers.size(); ++i)
    {
        const auto& look = looks[i];
        const int module = phasers[i];
        auto state = graph->getNodeStateTree(module);
        state.setProperty("ModBypass", look.bypassed, nullptr);
        state.setProperty("ModRateTessalyMapping", look.toggles, nullptr);
        state.setProperty("ModShapeTessalyMapping", look.toggles, nullptr);
        state.setProperty("StereoRandomizeActive", look.toggles, nullptr);
        auto* node = graph->getNode(module);
        auto* history = node != nullptr ? node->getLevelHistory(0) : nullptr;
        // The rings exist once the node is prepared (nothing renders in the gallery).
        if (history != nullptr && history->capacity == 0)
            node->prepareToPlay(48000.0, 512);

        auto block = std::make_unique<QXVCoreEffectLfoPanel>(processor);
        block->setBounds(x, margin + captionHeight, 177, 356);
        addAndMakeVisible(*block);
        block->connectToNode(module, QXVCoreEffectLfoPanel::findModulationIndexes(processor, module),
                             "ModBypass", "ModRateTessalyMapping", "ModShapeTessalyMapping",
                             "StereoRandomizeActive");
        tessaly::test::runMessageLoopFor(20);
        block->lfoDisplay->takeNewValues();
        // Two LFO outputs a quarter cycle apart, as the node's audio side writes them.
        if (node != nullptr)
            for (int k = 0; k < 159; ++k)
            {
                // One cycle takes 80 values, so the 159 values cover almost two. With a depth of
                // 0.45 both traces swing between 0.05 and 0.95; with a depth of 0 both stay at
                // 0.5.
                const float phase = juce::MathConstants<float>::twoPi * static_cast<float>(k) / 80.0f;
                node->appendLevelValue(0, 0.5f + look.depth * std::sin(phase));
                node->appendLevelValue(1, 0.5f + look.depth * std::cos(phase));
            }
        block->lfoDisplay->takeNewValues();
        captions.emplace_back(look.caption);
        blocks.push_back(std::move(block));
        x += 177 + margin * 2;
    }
    // Three blocks start at x = 16, 225 and 434 and leave x at 643. Taking off one margin gives a
    // width of 627, which keeps 16 pixels to the right of the last block.
    setSize(x - margin, margin * 2 + captionHeight + 356);
}

// Defaulted here because the header only forward-declares the panel, and unique_ptr needs the
// complete type to delete it.
LfoBlockSheet::~LfoBlockSheet() = default;

void LfoBlockSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& block = *blocks[i];
        // The view's backplate tone under each block.
        g.setColour(juce::Colour(0xff353d47u));
        g.fillRoundedRectangle(block.getBounds().toFloat().expanded(6.0f), 8.0f);
        g.setColour(QXVPalette::grey5);
        // The caption covers y = 10 to 26 and so ends where the plate begins: the block starts at
        // y = 32 and its plate reaches 6 pixels further out.
        g.drawText(captions[i], block.getX(), margin - 6, 177, captionHeight,
                   juce::Justification::centredLeft);
    }
}
} // namespace tessaly::gallery
