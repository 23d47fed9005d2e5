#include "OscillatorPanelSheets.h"

#include "GallerySheets.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVOscillatorPanel.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int width = QXVOscillatorPanel::panelWidth;
constexpr int height = QXVOscillatorPanel::panelHeight;

void setPlain(QXVProcessorInterface* processor, int index, float plain)
{
    if (auto* p = processor->getParameterManager()->getParameter(index))
        p->setValueNotifyingHost(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

void prepare(QXVProcessorInterface* processor, bool on)
{
    auto state = processor->getAudioGraphManager()->getNodeStateTree(QXVOscillatorPanel::synthModule);
    state.setProperty("Wavetable1Active", on, nullptr);
    state.setProperty("Wavetable2Active", on, nullptr);
    state.setProperty("Wavetable1TimeWarpMode", 6, nullptr);     // "Bend"
    state.setProperty("Wavetable2SpectralWarpMode", 5, nullptr); // "Comb"
    setPlain(processor, 217, 5.0f);
    setPlain(processor, 236, 14.0f);
}
} // namespace

OscillatorPanelSheet::OscillatorPanelSheet(QXVProcessorInterface* onProcessor, QXVProcessorInterface* offProcessor,
                                           bool pickerOpen)
{
    prepare(onProcessor, true);
    prepare(offProcessor, false);
    for (int i = 0; i < 2; ++i)
    {
        const int x = margin + i * (width + margin);
        onPanels[i] = std::make_unique<QXVOscillatorPanel>(onProcessor);
        onPanels[i]->setOscillatorIndex(i + 1);
        onPanels[i]->setBounds(x, margin, width, height);
        addAndMakeVisible(*onPanels[i]);
        offPanels[i] = std::make_unique<QXVOscillatorPanel>(offProcessor);
        offPanels[i]->setOscillatorIndex(i + 1);
        offPanels[i]->setBounds(x, 2 * margin + height, width, height);
        addAndMakeVisible(*offPanels[i]);
    }
    if (pickerOpen)
        onPanels[1]->getContentPopup().setBrowserOpen(true);
    setSize(3 * margin + 2 * width, 3 * margin + 2 * height);
}

OscillatorPanelSheet::~OscillatorPanelSheet() = default;

void OscillatorPanelSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
