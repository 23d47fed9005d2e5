/*
 * Shows the shared base of the effect views without any concrete effect, once as whole views and
 * once as preset bars alone. Both sheets get their views from makeBareView, which binds each one
 * to the same chorus node in slot A. That node's state and amplitudes are therefore common to all
 * the views, while the bypassed flag is set on a single view. The sheets own the views through
 * their vectors; the component tree only refers to them.
 */
#include "EffectPanelBaseSheets.h"

#include "EffectViewSheets.h"
#include "GallerySheets.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int chorusType = 4;

// A view with nothing of its own: what every effect view stands on.
class BareView : public QXVEffectPanelBase
{
public:
    explicit BareView(QXVProcessorInterface* p)
        : QXVEffectPanelBase(p, QXVBinaryData::Tarvo_Chorus_Backplate_png,
                             QXVBinaryData::Tarvo_Chorus_Backplate_pngSize, 0x0101)
    {
    }
    juce::String getEffectName() const override { return "Gallery Effect"; }
};

// Builds a view in the order its parts depend on: the node id comes first because the state tree,
// both meters and the connection are all addressed through it. The graph must hold a chorus in
// slot A.
std::unique_ptr<QXVEffectPanelBase> makeBareView(QXVProcessorInterface* p, const juce::String& name)
{
    auto view = std::make_unique<BareView>(p);
    view->nodeId = EffectViewSheet::slotAModule(p, chorusType);
    // Written to the node's state before the bar is created. The node is shared, so each further
    // call replaces the name stored there.
    p->getAudioGraphManager()->getNodeStateTree(view->nodeId).setProperty("SubPresetName", name, nullptr);
    view->setSubPresetBar(std::make_unique<QXVEffectPanelPresetBar>(p, view.get()));
    view->getInputMeter().setNode(view->nodeId, false);
    view->getOutputMeter().setNode(view->nodeId, true);
    view->connectToNode();
    view->setSize(746, 431);
    return view;
}
} // namespace

EffectPanelBaseSheet::EffectPanelBaseSheet(QXVProcessorInterface* p)
{
    for (int i = 0; i < 3; ++i)
    {
        auto view = makeBareView(p, "  warm PAD ");
        if (i == 1)
        {
            // The flag alone is only data; updateBypassState has to follow it to bring the view
            // into line.
            view->bypassed = true;
            view->updateBypassState();
        }
        if (i == 2)
        {
            // Lit meters: input left clipping, input right at -12 dB, output at -3 dB.
            auto* node = p->getAudioGraphManager()->getNode(view->nodeId);
            // The levels are set again before every step, so all 30 steps see the same input and
            // the meters have time to settle. As a check on the values, 0.25 is about -12 dB and
            // 0.7 about -3 dB.
            for (int frame = 0; frame < 30; ++frame)
            {
                node->setAmplitude("INPUT_AMP_LEFT", 1.0f);
                node->setAmplitude("INPUT_AMP_RIGHT", 0.25f);
                node->setAmplitude("OUTPUT_AMP_LEFT", 0.7f);
                node->setAmplitude("OUTPUT_AMP_RIGHT", 0.7f);
                view->getInputMeter().step(true);
                view->getOutputMeter().step(true);
            }
            // The amplitudes belong to the node, not to this view, so they go back to zero once
            // the last step has been taken.
            for (const char* key :
                 {"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
                node->setAmplitude(key, 0.0f);
        }
        // Two views per row: i = 0 lands at (24, 24), i = 1 at (794, 24) and i = 2 at (24, 479).
        view->setTopLeftPosition(margin + (i % 2) * (746 + margin), margin + (i / 2) * (431 + margin));
        addAndMakeVisible(*view);
        views.push_back(std::move(view));
    }
    setSize(margin + 2 * (746 + margin), margin + 2 * (431 + margin));
}

EffectPanelBaseSheet::~EffectPanelBaseSheet() = default;

void EffectPanelBaseSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

EffectPresetBarSheet::EffectPresetBarSheet(QXVProcessorInterface* p)
{
    // Each bar inside a view (its owner), clipped to the bar's strip.
    const juce::String names[] = {"Default", "a very long sub-preset name that does not fit the button",
                                  "Bypassed"};
    for (int i = 0; i < 3; ++i)
    {
        auto view = makeBareView(p, names[i]);
        if (i == 2)
        {
            view->bypassed = true;
            view->updateBypassState();
        }
        // A child is clipped to its parent's bounds. The view stays at (0, 0) with its full height
        // of 431, so a strip 28 high lets only the top 28 rows through.
        auto strip = std::make_unique<juce::Component>();
        strip->setBounds(margin, margin + i * (28 + margin), 746, 28);
        strip->addAndMakeVisible(*view);
        addAndMakeVisible(*strip);
        views.push_back(std::move(view));
        strips.push_back(std::move(strip));
    }
    setSize(2 * margin + 746, margin + 3 * (28 + margin));
}

EffectPresetBarSheet::~EffectPresetBarSheet()
{
    // The strips hold the views as children without owning them. Clearing the views first lets
    // each one detach from a strip that still exists.
    views.clear();
}

void EffectPresetBarSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
