/*
 * Lays out real effect views in a grid, each made by the rack's own factory and bound to the
 * matching module in slot A. Every view is connected to its node before the bypass state is
 * applied and before it becomes visible. The sheet's size follows from the number of views
 * actually made, not from the number of types requested.
 */
#include "EffectViewSheets.h"

#include "GallerySheets.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int viewWidth = 746, viewHeight = 431;
constexpr int slotAGroup = 9;
} // namespace

int EffectViewSheet::slotAModule(QXVProcessorInterface* p, int nodeType)
{
    auto* graph = p->getAudioGraphManager();
    // Type and group must both match, since the same type can also exist in another slot's group.
    // The first match wins.
    for (int module : graph->getNodeModuleNumbers())
        if (graph->getNodeType(module) == nodeType && graph->getNodeProcessorGroup(module) == slotAGroup)
            return module;
    return -1;
}

EffectViewSheet::EffectViewSheet(QXVProcessorInterface* p, std::vector<int> nodeTypes, int columns,
                                 bool bypassed)
{
    int index = 0;
    for (int type : nodeTypes)
    {
        auto view = QXVTessalyEffectPanel::_createEffectPanelForType(p, type);
        // A type the factory can't make is skipped without advancing index, so it leaves no hole
        // in the grid.
        if (view == nullptr)
            continue;
        view->nodeId = slotAModule(p, type);
        view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
        view->connectToNode();
        view->bypassed = bypassed;
        view->updateBypassState();
        // Filled row by row; columns must be above zero. With two columns, index 3 goes to column
        // 1, row 1.
        const int column = index % columns, row = index / columns;
        view->setBounds(margin + column * (viewWidth + margin), margin + row * (viewHeight + margin),
                        viewWidth, viewHeight);
        addAndMakeVisible(*view);
        views.push_back(std::move(view));
        ++index;
    }
    // Division rounded up: five views in two columns give (5 + 1) / 2 = 3 rows.
    const int rows = (index + columns - 1) / columns;
    setSize(margin + columns * (viewWidth + margin), margin + rows * (viewHeight + margin));
}

EffectViewSheet::~EffectViewSheet() = default;

void EffectViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
