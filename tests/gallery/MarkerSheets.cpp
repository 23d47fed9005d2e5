/*
 * Stacks five captioned cells, each with a marker group over a drawn waveform. The constructor
 * first sets the parameter values on the synth node, then builds the cells and connects their
 * groups to those parameters, and last fakes a mouse move in two of them. Cells with the same
 * binding share the same parameters, so they differ only in loop display, start marker height and
 * hover state.
 */
#include "MarkerSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVStartEndMarkerGroup.h"

#include <cmath>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int nameWidth = 150;
constexpr int cellWidth = 420;
constexpr int cellHeight = 90;
constexpr int rowGap = 16;

// Positions in the synth node's own parameter list, as setPlain() and connectToParameters() take
// them.
struct Binding
{
    int start, end, loopStart;
    const char* syncProperty;
};
const Binding granularBinding{5, 6, 7, ""};
const Binding samplerBinding{95, 96, 97, "SamplerSyncStandardAndLoopPhases"};

// Takes the value in the parameter's own units and normalises it over the active range before
// storing it. Does nothing when the graph, node, handler or parameter is absent. A negative index
// is rejected too, since the cast to size_t turns it into a huge number that fails the size test.
void setPlain(QXVProcessorInterface* processor, int local, float plain)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* node = graph != nullptr ? graph->getNode(QXVStartEndMarkerGroup::synthModuleNumber) : nullptr;
    if (node == nullptr || node->parameterHandler == nullptr ||
        static_cast<size_t>(local) >= node->parameterHandler->parameters.size())
        return;
    if (auto* p = node->parameterHandler->parameters[static_cast<size_t>(local)])
        p->setValue(QXVParameter::toNormalised(p->getActiveRange(), plain));
}

// Calls the group's mouseMove() directly with a made-up event, so the real pointer stays where it
// is. The position is relative to the group, with no buttons or modifiers held.
void hover(QXVStartEndMarkerGroup& group, juce::Point<int> at)
{
    const auto now = juce::Time::getCurrentTime();
    group.mouseMove(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {},
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &group, &group, now, at.toFloat(), now, 1,
                                     false));
}
} // namespace

// The owner's waveform view: a plate, a made-up waveform, the region tinted
// while hovered, and the markers on top.
struct MarkerSheet::Cell : juce::Component
{
    Cell(QXVProcessorInterface* processor, const juce::String& name, bool full)
        : caption(name), startFullHeight(full), group(processor)
    {
        // The group keeps a plain pointer to this cell. Cells live on the heap, so the address
        // stays the same when the unique_ptr moves into the sheet's vector.
        group.waveformView = this;
        addAndMakeVisible(group);
    }
    // The group covers the whole cell, so marker positions can be used in paint() without
    // conversion.
    void resized() override { group.setBounds(getLocalBounds()); }
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff121417));
        const float w = static_cast<float>(getWidth());
        // Loop markers take a strip of 7 pixels at the top, and the waveform is centred in what is
        // left. For a height of 90 that puts mid at 48.5 with the strip and at 45 without it.
        const float top = group.showLoopMarkers ? 7.0f : 0.0f;
        const float mid = top + (static_cast<float>(getHeight()) - top) * 0.5f;
        const float half = (static_cast<float>(getHeight()) - top) * 0.45f;
        juce::Path wave;
        wave.startNewSubPath(0.0f, mid);
        for (int x = 0; x <= getWidth(); ++x)
        {
            const float t = static_cast<float>(x) / w;
            const float envelope = std::exp(-3.0f * t) * (0.6f + 0.4f * std::sin(t * 9.0f));
            wave.lineTo(static_cast<float>(x), mid - half * envelope * std::abs(std::sin(t * 90.0f)));
        }
        // Walks back from right to left along the lower edge, so that closing the path gives one
        // fillable outline. The phase offset of 0.7 keeps the lower half from mirroring the upper
        // one.
        for (int x = getWidth(); x >= 0; --x)
        {
            const float t = static_cast<float>(x) / w;
            const float envelope = std::exp(-3.0f * t) * (0.6f + 0.4f * std::sin(t * 9.0f));
            wave.lineTo(static_cast<float>(x), mid + half * envelope * std::abs(std::sin(t * 90.0f + 0.7f)));
        }
        wave.closeSubPath();
        g.setColour(QXVPalette::grey5);
        g.fillPath(wave);
        if (group.isRegionHovered())
        {
            const int left = group.getStartMarker().getCentreX();
            g.setColour(juce::Colours::white.withAlpha(0.08f));
            g.fillRect(left, static_cast<int>(top), group.getEndMarker().getCentreX() - left,
                       getHeight() - static_cast<int>(top));
        }
        group.drawMarkers(g, startFullHeight);
    }

    juce::String caption;
    bool startFullHeight = true;
    QXVStartEndMarkerGroup group;
};

MarkerSheet::MarkerSheet(QXVProcessorInterface* processor)
{
    // Set before any cell exists, so the groups connect to parameters that already hold these
    // values.
    setPlain(processor, granularBinding.start, 0.12f);
    setPlain(processor, granularBinding.end, 0.8f);
    setPlain(processor, granularBinding.loopStart, 0.12f);
    setPlain(processor, samplerBinding.start, 0.08f);
    setPlain(processor, samplerBinding.end, 0.9f);
    setPlain(processor, samplerBinding.loopStart, 0.45f);

    struct Spec
    {
        const char* name;
        const Binding& binding;
        bool loop, full;
    };
    const Spec specs[] = {
        {"granulator", granularBinding, false, true},
        {"sampler, loop mode", samplerBinding, true, false},
        {"loop, start full height", samplerBinding, true, true},
        {"region hovered", granularBinding, false, true},
        {"loop strip hovered", samplerBinding, true, false},
    };
    int top = margin;
    for (const auto& s : specs)
    {
        auto cell = std::make_unique<Cell>(processor, s.name, s.full);
        // Sizing the cell runs resized(), which gives the group its bounds before its markers are
        // connected and later read for the hover position.
        cell->setBounds(margin + nameWidth, top, cellWidth, cellHeight);
        // The sampler's cells show the loop start apart from the start.
        cell->group.connectToParameters(s.binding.start, s.binding.end, s.binding.loopStart, {});
        cell->group.setShowLoopMarkers(s.loop);
        addAndMakeVisible(*cell);
        cells.push_back(std::move(cell));
        top += cellHeight + rowGap;
    }
    // The indexes 3 and 4 follow the order of specs, so reordering that table means changing them
    // too. The region is hovered at the middle of the cell, (210, 45).
    auto& region = cells[3]->group;
    hover(region, {cellWidth / 2, cellHeight / 2});
    auto& strip = cells[4]->group;
    // Halfway between the two loop markers, at y = 3, which lies inside the 7 pixel strip.
    hover(strip, {(strip.getLoopStartMarker().getCentreX() + strip.getLoopEndMarker().getCentreX()) / 2, 3});
    // After five rows top is 546. Swapping the last row gap for the bottom margin leaves the
    // height at 546, and the width is 32 + 150 + 420 = 602.
    setSize(margin * 2 + nameWidth + cellWidth, top - rowGap + margin);
}

// Defaulted here, where Cell is a complete type; the header only declares it.
MarkerSheet::~MarkerSheet() = default;

void MarkerSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(QXVPalette::grey5);
    g.setFont(QXVFonts::inter10());
    for (const auto& cell : cells)
        g.drawText(cell->caption, margin, cell->getY(), nameWidth, cellHeight,
                   juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
