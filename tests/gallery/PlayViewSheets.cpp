#include "PlayViewSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewEngineGroup.h"
#include "ui/play/QXVTessalyPlayViewMacroGroup.h"
#include "ui/play/QXVTessalyPlayViewXYPad.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionWidth = 110;
constexpr int rowGap = 12;

// A row whose pointer the sheet decides.
struct ShownRow : QXVTessalyPlayViewEngineGroup
{
    using QXVTessalyPlayViewEngineGroup::QXVTessalyPlayViewEngineGroup;
    bool shownHovered = false;
    bool isPointerOverRow() const override { return shownHovered; }
};
} // namespace

EngineRowSheet::EngineRowSheet(QXVProcessorInterface* processor)
{
    struct State
    {
        QXVTessalySoundSourceOptions source;
        bool on, hovered, soloed;
        const char* caption;
    } states[] = {{QXVSoundSourceOscA, true, false, false, "on"},
                  {QXVSoundSourceOscB, true, true, false, "on, hovered"},
                  {QXVSoundSourceGrains, false, true, false, "off, hovered"},
                  {QXVSoundSourceSub, true, false, true, "soloed"}};
    auto tree =
        processor->getAudioGraphManager()->getNodeStateTree(QXVTessalyPlayViewEngineGroup::synthModule);
    int y = margin;
    for (const auto& s : states)
    {
        const auto& info = getSoundSourceInfo(s.source);
        tree.setProperty(info.activeProperty, s.on, nullptr);
        tree.setProperty(info.soloProperty, s.soloed, nullptr);
        auto row = std::make_unique<ShownRow>(processor, s.source);
        row->shownHovered = s.hovered;
        row->setBounds(margin + captionWidth, y, 192, 40);
        addAndMakeVisible(*row);
        rows.push_back(std::move(row));
        captions.push_back(s.caption);
        y += 40 + rowGap;
    }
    setSize(margin * 2 + captionWidth + 192, y - rowGap + margin);
}

EngineRowSheet::~EngineRowSheet() = default;

void EngineRowSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    for (size_t i = 0; i < rows.size(); ++i)
        g.drawText(captions[i], juce::Rectangle<int>(margin, rows[i]->getY(), captionWidth, 40),
                   juce::Justification::centredLeft, true);
}
MacroGroupSheet::MacroGroupSheet(QXVProcessorInterface* processor)
{
    auto tree = processor->getAudioGraphManager()->getNodeStateTree(3);
    tree.setProperty("MacroName", "brightness", nullptr);
    processor->getAudioGraphManager()->getNodeStateTree(4).setProperty("MacroName", "movement", nullptr);
    for (int column = 0; column < 2; ++column)
    {
        auto view = std::make_unique<QXVPlayViewState>();
        for (int number = 1; number <= 2; ++number)
        {
            auto group = std::make_unique<QXVTessalyPlayViewMacroGroup>(processor, view.get(), number);
            group->setBounds(margin + column * (236 + 3 * margin), margin + (number - 1) * (63 + 2 * margin),
                             236, 63);
            view->macroGroups[number - 1] = group.get();
            addAndMakeVisible(*group);
            groups.push_back(std::move(group));
        }
        if (column == 1)
            view->setActiveXYPad(1);
        views.push_back(std::move(view));
    }
    setSize(2 * (236 + 3 * margin), 2 * 63 + 4 * margin);
}

MacroGroupSheet::~MacroGroupSheet() = default;

void MacroGroupSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
XYPadGroupSheet::XYPadGroupSheet(QXVProcessorInterface* sheetProcessor, bool merged)
    : processor(sheetProcessor)
{
    if (auto* output = processor->getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule))
        output->prepared.store(true);
    auto* parameters = processor->getParameterManager();
    const float apart[4] = {0.2f, 0.75f, 0.8f, 0.3f}, together[4] = {0.45f, 0.55f, 0.58f, 0.45f};
    for (int p = 0; p < 4; ++p)
        parameters->getParameter(p)->setValueNotifyingHost(merged ? together[p] : apart[p]);
    view = std::make_unique<QXVPlayViewState>();
    view->palette.push_back({juce::Colour(0xff3050c0u), 0.5});
    view->derivedColour = juce::Colour(0xff0d1533u);
    area = std::make_unique<QXVTessalyPlayViewXYPad>(processor, view.get());
    area->setBounds(margin, margin, 514, 514);
    area->resetBlobPositions();
    view->xyPadGroup = area.get();
    if (!merged)
        view->setActiveXYPad(1);
    addAndMakeVisible(*area);
    setSize(514 + 2 * margin, 514 + 2 * margin);
}

XYPadGroupSheet::~XYPadGroupSheet()
{
    if (auto* output = processor->getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule))
        output->prepared.store(false);
}

void XYPadGroupSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xff131619u));
    g.fillEllipse(area->getBounds().toFloat().reduced(26.0f));
}
} // namespace tessaly::gallery
