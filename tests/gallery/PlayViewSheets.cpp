/*
 * Builds gallery sheets of the play view, its parts alone or the whole, each a JUCE component that
 * puts a processor into a chosen state and creates real views on it. The constructors do nearly
 * all the work: they write state trees, parameters or pack records first, then build and place the
 * views, and set the sheet's size near the end, so paint only fills in what lies around and behind
 * the children. The processor is borrowed and must outlive the sheet. What is written to it stays
 * there afterwards, except the output node's prepared flag, which the destructors clear.
 */
#include "PlayViewSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/PlayViewFixtures.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayView.h"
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
    // Each entry becomes one row, from top to bottom. The entries use four different sources
    // because their switches share one state tree, and separate sources let all four states hold
    // at once.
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
        // Written before the row is built, so the row finds its switches already set. The null
        // undo manager keeps these writes out of any undo history.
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
    // y has run 16, 68, 120, 172 and stands at 224, one gap past the last row. Taking that gap
    // back and adding the margin gives a height of 224 - 12 + 16 = 228.
    setSize(margin * 2 + captionWidth + 192, y - rowGap + margin);
}

// Defaulted here because the header only forward-declares the row type, and unique_ptr needs the
// complete type to delete it.
EngineRowSheet::~EngineRowSheet() = default;

void EngineRowSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    // rows and captions are filled in step, so one index pairs them.
    for (size_t i = 0; i < rows.size(); ++i)
        g.drawText(captions[i], juce::Rectangle<int>(margin, rows[i]->getY(), captionWidth, 40),
                   juce::Justification::centredLeft, true);
}
MacroGroupSheet::MacroGroupSheet(QXVProcessorInterface* processor)
{
    auto tree = processor->getAudioGraphManager()->getNodeStateTree(3);
    tree.setProperty("MacroName", "brightness", nullptr);
    processor->getAudioGraphManager()->getNodeStateTree(4).setProperty("MacroName", "movement", nullptr);
    // Each column has its own view state, so activating a pad in the right column leaves the left
    // one at rest. In the right column, group 2 lands at x = 16 + 284 = 300 and y = 16 + 95 = 111.
    for (int column = 0; column < 2; ++column)
    {
        auto view = std::make_unique<QXVPlayViewState>();
        for (int number = 1; number <= 2; ++number)
        {
            auto group = std::make_unique<QXVTessalyPlayViewMacroGroup>(processor, view.get(), number);
            group->setBounds(margin + column * (236 + 3 * margin), margin + (number - 1) * (63 + 2 * margin),
                             236, 63);
            // The state gets a plain pointer, while groups owns the component. groups is declared
            // after views and so destroyed first, which means no group outlives the state it was
            // given.
            view->macroGroups[number - 1] = group.get();
            addAndMakeVisible(*group);
            groups.push_back(std::move(group));
        }
        // Done once both groups are registered in the state, not inside the inner loop.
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
    // These are normalised values from 0 to 1, set before the pad area is created.
    for (int p = 0; p < 4; ++p)
        parameters->getParameter(p)->setValueNotifyingHost(merged ? together[p] : apart[p]);
    view = std::make_unique<QXVPlayViewState>();
    view->palette.push_back({juce::Colour(0xff3050c0u), 0.5});
    view->derivedColour = juce::Colour(0xff0d1533u);
    area = std::make_unique<QXVTessalyPlayViewXYPad>(processor, view.get());
    area->setBounds(margin, margin, 514, 514);
    // Comes after setBounds and the parameter writes, so the blobs are reset with the final size
    // and values in place.
    area->resetBlobPositions();
    view->xyPadGroup = area.get();
    if (!merged)
        view->setActiveXYPad(1);
    addAndMakeVisible(*area);
    setSize(514 + 2 * margin, 514 + 2 * margin);
}

XYPadGroupSheet::~XYPadGroupSheet()
{
    // Members are destroyed after this body, so the pad area still exists when the flag goes down.
    if (auto* output = processor->getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule))
        output->prepared.store(false);
}

void XYPadGroupSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xff131619u));
    // A parent paints before its children, so this disc lies behind the pad area. Insetting 514 by
    // 26 on each side leaves it 462 across.
    g.fillEllipse(area->getBounds().toFloat().reduced(26.0f));
}

PlayViewSheet::PlayViewSheet(QXVProcessorInterface* sheetProcessor, Shown shown) : processor(sheetProcessor)
{
    namespace pv = tessaly::test::playview;
    // Seeding precedes the view's construction. The pack goes in first, then the preset that names
    // it by id, then that preset is made the loaded one. defaultPreset matches neither branch and
    // adds nothing.
    if (shown == Shown::factoryPack || shown == Shown::markersMoved)
    {
        pv::addPack(processor, "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", "Night Shift", true,
                    pv::twoColourCover());
        pv::addPreset(processor, "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9", "My_Fat_Bass",
                      "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", true);
        pv::setLoadedPreset(processor, "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9", "My_Fat_Bass");
    }
    else if (shown == Shown::userPack)
    {
        // A user pack's own cover: a warm gradient with a ring.
        juce::Image cover(juce::Image::ARGB, 600, 600, true);
        {
            // The inner scope ends the Graphics object before the cover is passed on, so the
            // drawing is finished by then.
            juce::Graphics g(cover);
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xff8a3b12u), 0.0f, 0.0f,
                                                   juce::Colour(0xff2a0f24u), 600.0f, 600.0f, false));
            g.fillAll();
            g.setColour(juce::Colour(0xffe0a040u));
            g.drawEllipse(150.0f, 150.0f, 300.0f, 300.0f, 24.0f);
        }
        pv::addPack(processor, "c0ffee00-1111-4222-8333-444455556666", "Field Notes", false, cover);
        pv::addPreset(processor, "0b7c2d1e-4f5a-4b6c-8d7e-9f0a1b2c3d4e", "Evening Strings Ensemble Wide",
                      "c0ffee00-1111-4222-8333-444455556666", false);
        pv::setLoadedPreset(processor, "0b7c2d1e-4f5a-4b6c-8d7e-9f0a1b2c3d4e",
                            "Evening Strings Ensemble Wide");
    }
    if (shown == Shown::markersMoved)
    {
        if (auto* output = processor->getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule))
            output->prepared.store(true);
        const float values[4] = {0.2f, 0.8f, 0.75f, 0.3f};
        for (int p = 0; p < 4; ++p)
            processor->getParameterManager()->getParameter(p)->setValueNotifyingHost(values[p]);
    }
    view = std::make_unique<QXVTessalyPlayView>(processor);
    view->setBounds(0, 0, 1100, 720);
    if (shown == Shown::markersMoved)
        view->setActiveXYPad(2);
    addAndMakeVisible(*view);
    setSize(1100, 720);
}

PlayViewSheet::~PlayViewSheet()
{
    // Reset by hand so that the view is gone before the flag changes; left to member destruction,
    // it would still be alive at that point. The flag is cleared for every Shown value, including
    // those that did not set it.
    view.reset();
    if (auto* output = processor->getAudioGraphManager()->getNode(QXVTessalyPlayViewXYPad::outputModule))
        output->prepared.store(false);
}

void PlayViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
