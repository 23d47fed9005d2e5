/*
 * Builds two still pictures of the Engine page: the whole view on a chosen pair of tabs, and its
 * tab bar stacked in three states. Both constructors write the source switches into a processor's
 * node state tree first, then create the components, then select tabs, and set their own size last
 * from the children already laid out. The page goes through the message manager to choose tabs,
 * while the state sheet hands its messages to single bars. Painting adds only the background and
 * the captions, placed from the children's positions.
 */
#include "InstrumentViewSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/instrument/QXVInstrumentView.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 20;
// Index s means the same source in both arrays and in Sources::on, so the three orders must agree.
// The fourth pair differs in spelling: SmartSub for active, SmartOsc for solo.
const char* const activeProperties[] = {"Wavetable1Active", "Wavetable2Active", "GranularActive",
                                        "SmartSubActive", "SamplerActive"};
const char* const soloProperties[] = {"Wavetable1SoloActive", "Wavetable2SoloActive", "GranularSoloActive",
                                      "SmartOscSoloActive", "SamplerSoloActive"};

void setSources(QXVProcessorInterface* processorInterface, const InstrumentPageSheet::Sources& sources)
{
    // All five pairs are written, so whatever an earlier sheet left on this processor is replaced.
    // With soloed = 4 only SamplerSoloActive becomes true, with -1 none does.
    auto tree = processorInterface->getAudioGraphManager()->getNodeStateTree(52);
    for (int s = 0; s < 5; ++s)
    {
        tree.setProperty(activeProperties[s], sources.on[s], nullptr);
        tree.setProperty(soloProperties[s], s == sources.soloed, nullptr);
    }
    processorInterface->getMessageManager()->postMessage(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED, {}, {},
                                                         {}, {});
}

void chooseTab(QXVProcessorInterface* processorInterface, int tab)
{
    processorInterface->getMessageManager()->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab,
                                                         {}, {}, {});
}

void drawCaption(juce::Graphics& g, const juce::String& text, int y)
{
    // y is the top edge of the component described, and the text takes the 20 pixels above it: a
    // view at y 36 has its caption from 16 to 36.
    g.setFont(QXVFonts::inter12());
    g.setColour(juce::Colour(0xffa6aec0));
    g.drawText(text, margin, y - captionHeight, 900, captionHeight, juce::Justification::centredLeft, true);
}
} // namespace

InstrumentPageSheet::InstrumentPageSheet(QXVProcessorInterface* processorInterface, int engineTab,
                                         int processingTab, const Sources& sources, const juce::String& text)
    : caption(text)
{
    setSources(processorInterface, sources);
    view = std::make_unique<QXVInstrumentView>(processorInterface);
    view->setBounds(margin, margin + captionHeight, 994, 452);
    addAndMakeVisible(*view);
    // Delivered at once on the message thread, to the bar and both areas.
    chooseTab(processorInterface, engineTab);
    chooseTab(processorInterface, processingTab);
    // The view ends at 36 + 452 = 488, so the sheet is 1026 by 504.
    setSize(994 + 2 * margin, view->getBottom() + margin);
}

// Defined where QXVInstrumentView is a complete type, which the unique_ptr needs to delete it.
InstrumentPageSheet::~InstrumentPageSheet() = default;

void InstrumentPageSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    drawCaption(g, caption, view->getY());
}

InstrumentTabStatesSheet::InstrumentTabStatesSheet(QXVProcessorInterface* processorInterface,
                                                   QXVProcessorInterface* soloedProcessor)
{
    InstrumentPageSheet::Sources plain;
    // Written out although these are the defaults, since a page sheet built before on the same
    // processor may have left a solo behind.
    setSources(processorInterface, plain);
    const auto addBar = [&](const juce::String& text, QXVProcessorInterface* processor)
    {
        auto bar = std::make_unique<QXVInstrumentTabBar>(processor);
        // bars.size() is read before the new bar is pushed, so the tops fall at 36, 104 and 172.
        const int y = margin + captionHeight + static_cast<int>(bars.size()) * (32 + margin + captionHeight);
        bar->setBounds(margin, y, 994, 32);
        addAndMakeVisible(*bar);
        captions.add(text);
        bars.push_back(std::move(bar));
        // The pointer stays good as the vector grows, since that moves the unique_ptrs and not the
        // bars.
        return bars.back().get();
    };
    addBar("At opening: Wavetables and Filters, every source on", processorInterface);

    InstrumentPageSheet::Sources soloed;
    soloed.on[1] = false;
    soloed.on[4] = false;
    soloed.soloed = 0;
    setSources(soloedProcessor, soloed);
    auto* second = addBar("Osc A soloed, Osc B and Sampler off; Granular and Mix selected", soloedProcessor);
    QXVMessage granular{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 1, {}, {}, {}};
    QXVMessage mix{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 5, {}, {}, {}};
    second->handleMessage(&granular);
    second->handleMessage(&mix);

    auto* third =
        addBar("Meters at -6, -18, -30 and -3 dB (left) and 6 dB lower (right); Sub | Sampler and FM | AM",
               processorInterface);
    QXVMessage sub{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 2, {}, {}, {}};
    QXVMessage fm{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 4, {}, {}, {}};
    third->handleMessage(&sub);
    third->handleMessage(&fm);
    const std::pair<int, float> levels[] = {{0, -6.0f}, {1, -18.0f}, {2, -30.0f}, {5, -3.0f}};
    for (const auto& [tab, db] : levels)
        if (auto* meter = third->getTab(tab).getMeter())
        {
            // Left, then right: tab 5 gets -3 and -9 dB.
            meter->getLevels().levelDb = {db, db - 6.0f};
            meter->repaint();
        }
    setSize(994 + 2 * margin, bars.back()->getBottom() + margin);
}

InstrumentTabStatesSheet::~InstrumentTabStatesSheet() = default;

void InstrumentTabStatesSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (size_t i = 0; i < bars.size(); ++i)
        drawCaption(g, captions[static_cast<int>(i)], bars[i]->getY());
}
} // namespace tessaly::gallery
