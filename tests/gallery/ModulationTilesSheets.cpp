#include "ModulationTilesSheets.h"

#include "GallerySheets.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVModulationDragSource.h"
#include "ui/modulation/QXVMultiModDisplay.h"
#include "ui/modulation/QXVSingleModDisplay.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
// A modulatable parameter the source may feed.
int destinationFor(QXVModulationManager& modulation, int k)
{
    for (int p = 257; p < 1533; ++p)
        if (modulation.canAddModulation(p, k))
            return p;
    return -1;
}

// Gives the modulator a routing and a history of one and a half waves, then
// runs one frame of the tile's preview.
void animate(QXVProcessorInterface* pi, QXVSingleModDisplay& tile, int phase)
{
    auto& modulation = *pi->getModulationManager();
    const int k = tile.getModulator();
    if (const int p = destinationFor(modulation, k); p >= 0)
        modulation.addModulation(p, k, false);
    if (auto* node = pi->getAudioGraphManager()->getNode(k + 3))
        for (int i = 0; i <= tile.getWidth(); ++i)
        {
            const float t = static_cast<float>(i + phase) / static_cast<float>(tile.getWidth());
            const float v = phase % 2 == 0
                                ? 0.5f + 0.45f * std::sin(juce::MathConstants<float>::twoPi * 1.5f * t)
                                : std::fmod(t * 2.0f, 1.0f);
            node->appendLevelValue(0, v);
        }
    tile.getPreview().vBlankCallback(0.0);
}
} // namespace

ModulationTilesSheet::ModulationTilesSheet(QXVProcessorInterface* pi)
{
    setSize(1040, 420);
    setVisible(true); // the previews run their frames only while shown
    // The level histories get their rings when the processor is prepared.
    pi->getProcessor()->prepareToPlay(48000.0, 512);
    auto* graph = pi->getAudioGraphManager();
    const auto tileAt = [&](int size, int k, juce::Rectangle<int> bounds) -> QXVSingleModDisplay&
    {
        auto tile = std::make_unique<QXVSingleModDisplay>(pi, size, true, 21);
        auto& ref = *tile;
        tile->corners = {true, true, true, true};
        tile->getPreview().corners = {false, size == 1, size == 0, true};
        tile->setBounds(bounds);
        addAndMakeVisible(*tile);
        parts.push_back(std::move(tile));
        ref.setModulator(k);
        ref.getDropdown().setVisible(false);
        return ref;
    };

    // Slots 1 to 4 each on another kind: envelope, LFO, curve, follower.
    for (int slot = 0; slot < 4; ++slot)
        graph->getProcessorGroup(slot)->setActiveSlot(slot);
    const int sources[] = {5, 10, 15, 20}; // slot k's member (env, LFO, curve, follower)

    // Idle, with headers.
    for (int i = 0; i < 4; ++i)
    {
        auto& tile = tileAt(1, sources[i], {20 + i * 120, 20, 109, 60});
        tile.setSlotNumber(i + 1);
    }
    // Compact idle tiles of the same kinds.
    for (int i = 0; i < 4; ++i)
        tileAt(0, sources[i], {520 + i * 120, 20, 109, 40});

    // Animated, with headers and compact.
    for (int i = 0; i < 4; ++i)
    {
        auto& tile = tileAt(1, sources[i], {20 + i * 120, 100, 109, 60});
        tile.setSlotNumber(i + 1);
        auto& compact = tileAt(0, sources[i], {520 + i * 120, 100, 109, 40});
        animate(pi, tile, i);
        compact.getPreview().vBlankCallback(0.0);
    }

    // Hovered (a copy drag over it), the popup open on it, and the amp envelope.
    auto& hovered = tileAt(1, 25, {20, 180, 109, 60});
    hovered.setSlotNumber(5);
    hovered.getPreview().dragHover = true;
    auto& hoveredActive = tileAt(1, 5, {140, 180, 109, 60});
    hoveredActive.getPreview().dragHover = true;
    animate(pi, hoveredActive, 2);
    auto& open = tileAt(1, 30, {260, 180, 109, 60});
    open.setSlotNumber(7);
    const QXVMessage opened{QXVMessageNames::MODULATOR_POPUP_OPENED, 30, {}, {}, {}};
    open.handleMessage(&opened);
    auto& amp = tileAt(1, 4, {380, 180, 78, 60});
    amp.isAmpEnvelope = true;
    amp.getPreview().alwaysAnimate = true;
    animate(pi, amp, 4);

    // The key modulators' compact tiles with labels.
    const char* labels[] = {"Key", "Vel", "PB", "Mod", "Aft", "Off"};
    for (int i = 0; i < 6; ++i)
    {
        auto& key = tileAt(0, 41 + i, {520 + (i % 3) * 60, 180 + (i / 3) * 32, 58, 30});
        key.getPreview().setLabel(labels[i]);
        if (i == 1)
            animate(pi, key, 1);
    }

    // The two handle styles, idle and dragging.
    for (int i = 0; i < 4; ++i)
    {
        auto handle = std::make_unique<QXVModulationDragSource>(pi);
        handle->setDrawStyle(i < 2 ? QXVModulationDragSource::plainStyle
                                   : QXVModulationDragSource::macroStyle);
        handle->setModulationSource(i < 2 ? 6 : 0);
        if (i < 2)
            handle->setKnobDiameter(13.0f);
        handle->setBounds(760 + i * 36, 190, i < 2 ? 19 : 26, i < 2 ? 19 : 26);
        if (i % 2 == 1)
            handle->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, handle.get(), handle.get(),
                                               juce::Time(), {}, juce::Time(), 1, false));
        addAndMakeVisible(*handle);
        parts.push_back(std::move(handle));
    }

    // The nine slot tiles at the toolbar's width and at 1000 pixels.
    for (int w : {718, 1000})
    {
        auto row = std::make_unique<QXVMultiModDisplay>(pi, 9, QXVMultiModDisplayConfig{});
        for (int i = 0; i < 9; ++i)
            row->setDisplayGroup(i, i);
        row->setBounds(20, w == 718 ? 260 : 340, w, 60);
        addAndMakeVisible(*row);
        animate(pi, row->getDisplay(1), 0);
        parts.push_back(std::move(row));
    }
}

ModulationTilesSheet::~ModulationTilesSheet() = default;

void ModulationTilesSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground).brighter(0.15f));
}
} // namespace tessaly::gallery
