/*
 * Sets up one EQ view on a live node so that it can be captured as a still picture. The
 * constructor prepares the node, gives it point groups and feeds it noise, then has the panel
 * factory build the view and attaches it to the same node. A selection is made only once the
 * editor holds the expected paths, and a last render and curve refresh follow it. Frequencies and
 * gains are written in hertz and decibels and converted to the unit coordinates the points use.
 */
#include "EqViewSheets.h"

#include "GallerySheets.h"
#include "nodes/QXVVelkorEQNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int eqSlotA = 59;

// Logarithmic position from 0 at 10 Hz to 1 at 22000 Hz: 900 Hz gives log10(41.4) / 3, about 0.54.
float xOf(double hz)
{
    return static_cast<float>(std::log10((hz - 10.0) / 21990.0 * 999.0 + 1.0) / 3.0);
}
// The y axis points down: 0 dB is 0.5, +range is 0 and -range is 1, so 8 dB at a range of 18 gives
// about 0.28.
float yOf(double db, double range)
{
    return static_cast<float>(0.5 - db / (2.0 * range));
}

QXVVelkorEQ::PointGroup group(int type, int routing, float q, std::vector<std::pair<double, double>> at)
{
    QXVVelkorEQ::PointGroup g;
    g.filterType = type;
    g.filterRouting = routing;
    g.gainQ = q;
    for (size_t i = 0; i < at.size(); ++i)
    {
        const float x = xOf(at[i].first);
        const float y = yOf(at[i].second, 18.0);
        // back() is still the previous point here. The control point is the midpoint raised by
        // 0.15: y values 0.278 and 0.667 give cy 0.322. A first point is its own control point.
        const float cx = i > 0 ? (x + g.points.back().x) * 0.5f : x;
        const float cy = i > 0 ? (y + g.points.back().y) * 0.5f - 0.15f : y;
        g.points.push_back({x, y, cx, cy});
    }
    return g;
}

void run(QXVVelkorEQNode& node, int blocks)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // The fixed seed makes each call replay the same noise, so pictures can be compared between
    // runs.
    juce::Random random(7);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                buffer.setSample(c, s, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        node.processBlock(buffer, midi);
    }
}
} // namespace

EqViewSheet::EqViewSheet(QXVProcessorInterface* p, Content content)
{
    auto* node = dynamic_cast<QXVVelkorEQNode*>(p->getAudioGraphManager()->getNode(eqSlotA));
    jassert(node != nullptr);
    node->prepareToPlay(48000.0, 512);
    std::vector<QXVVelkorEQ::PointGroup> groups;
    if (content == Content::threeFilters)
        groups = {group(2, 3, 0.70710677f, {{60.0, 3.0}}), group(4, 3, 1.0f, {{900.0, 8.0}, {3000.0, -6.0}}),
                  group(6, 4, 1.0f, {{9000.0, -5.0}})};
    else if (content == Content::pointMenuTarget)
        groups = {group(4, 3, 2.0f, {{200.0, -6.0}, {1200.0, 9.0}, {6000.0, -3.0}})};
    node->setPointGroups(groups, 1, -1);
    run(*node, 4);

    auto made = QXVTessalyEffectPanel::_createEffectPanelForType(p, QXVVelkorEQNode::nodeTypeNumber);
    view.reset(dynamic_cast<QXVVelkorEQView*>(made.release()));
    jassert(view != nullptr);
    view->nodeId = eqSlotA;
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
    view->connectToNode();
    view->setBounds(margin, margin, 746, 431);
    addAndMakeVisible(*view);
    setSize(746 + 2 * margin, 431 + 2 * margin);

    if (auto* editor = view->getEditor(); editor != nullptr)
    {
        // The size check guards the index; with any other number of paths the sheet is drawn
        // without a selection.
        if (content == Content::threeFilters && editor->paths.size() == 3)
            editor->setSelection(editor->paths[1].get(), editor->paths[1]->filterPoint.get());
        if (content == Content::pointMenuTarget && !editor->paths.empty() &&
            editor->paths[0]->points.size() == 3)
            editor->setSelection(editor->paths[0].get(), editor->paths[0]->points[1].get());
        run(*node, 2);
        editor->refreshCurves();
    }
}

// Defined here because the header only forward-declares the view, and deleting it needs the full
// type.
EqViewSheet::~EqViewSheet()
{
    view.reset();
}

void EqViewSheet::paint(juce::Graphics& g)
{
    // Must stay the colour renderSheet compares against, or a sheet with nothing drawn would no
    // longer count as blank.
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
