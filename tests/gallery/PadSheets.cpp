/*
 * Builds sheets of XY pads and band-pass displays frozen in chosen interaction states, so that a
 * still image can show hovering and dragging without a real pointer. Small pad subclasses answer
 * the hover question from a flag, and a synthetic mouse press starts a drag. The constructors set
 * parameter values, bind the pads and fix the layout; paint then derives captions and backdrops
 * from the children's bounds. Both destructors unbind the pads from their parameters before the
 * pads are destroyed.
 */
#include "PadSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"
#include "support/ParameterShapes.h"
#include "ui/toolkit/QXVVariableBandpassDisplay.h"
#include "ui/toolkit/QXVXYPad.h"

#include <array>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int headerHeight = 24;
constexpr int nameWidth = 90;
constexpr int cell = 150;
constexpr int gap = 12;
constexpr int discSize = 220;

void caption(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour(QXVPalette::grey5);
    g.setFont(QXVFonts::inter10());
    g.drawText(text, area, juce::Justification::centredLeft, true);
}

// A pad whose hover the sheet decides.
struct ShownPad : QXVXYPad
{
    using QXVXYPad::QXVXYPad;
    bool shownHovered = false;
    // Replaces the pad's own pointer test, so the real mouse position cannot change the picture.
    bool isPointerOverHandle() const override { return shownHovered; }
};

// The same override for the pad class nested in the display, since BandpassSheet stores this
// object in display->pad.
struct ShownBandpassPad : QXVVariableBandpassDisplay::XYPad
{
    using QXVVariableBandpassDisplay::XYPad::XYPad;
    bool shownHovered = false;
    bool isPointerOverHandle() const override { return shownHovered; }
};

// Holds the pad in a drag, as a press on its handle does.
void pressHandle(QXVXYPad& pad)
{
    const auto p = pad.getHandleCentre();
    const auto now = juce::Time::getCurrentTime();
    // Position and mouse-down position are the same point, so the event is a press without
    // movement. No mouseUp follows, which leaves the pad held when the sheet is rendered.
    pad.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                                   juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                                   0.0f, 0.0f, 0.0f, &pad, &pad, now, p, now, 1, false));
}

// Yields null when the processor or its manager is missing, so callers can pass on or test one
// pointer instead of checking every step.
QXVParameter* parameter(QXVProcessorInterface* processor, int index)
{
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    return parameters != nullptr ? parameters->getParameter(index) : nullptr;
}
} // namespace

// The header just declares this type. Its full definition has to stand before the sheet's
// destructor, because destroying the vector of unique_ptr needs the complete type. The disc flag
// picks the backdrop in paint.
struct XYPadSheet::Cell
{
    std::unique_ptr<ShownPad> pad;
    bool disc = false;
};

XYPadSheet::XYPadSheet(QXVProcessorInterface* processor)
{
    // Macros 1 and 2 for the square pads, 3 and 4 for the disc.
    const std::array<float, 4> values{0.3f, 0.7f, 0.8f, 0.65f};
    // These are normalised values, written without a range conversion, and set before any pad is
    // bound.
    for (int i = 0; i < 4; ++i)
        if (auto* p = parameter(processor, i))
            p->setValueNotifyingHost(values[static_cast<size_t>(i)]);

    for (int style = 1; style <= 4; ++style)
        for (int state = 0; state < 3; ++state)
        {
            auto c = std::make_unique<Cell>();
            c->pad = std::make_unique<ShownPad>(processor);
            c->pad->handleStyle = style;
            // Columns and rows repeat every 162 pixels: style 1, state 2 sits at x = 16 + 90 + 324
            // = 430, y = 40. The caption positions in paint use the same sums and must change with
            // these.
            c->pad->setBounds(margin + nameWidth + state * (cell + gap),
                              margin + headerHeight + (style - 1) * (cell + gap), cell, cell);
            c->pad->setParameters(parameter(processor, 0), parameter(processor, 1), parameter(processor, 2));
            // The outline is in the pad's own coordinates. Its 8 pixel corners match the rounded
            // backdrop that paint draws behind the pad.
            c->pad->outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(cell),
                                                static_cast<float>(cell), 8.0f);
            c->pad->shownHovered = state == 1;
            // Pressed after the bounds and parameters are set, because the handle's centre is read
            // at the moment of the press.
            if (state == 2)
                pressHandle(*c->pad);
            addAndMakeVisible(*c->pad);
            pads.push_back(std::move(c));
        }
    // The discs start right of the three state columns: 106 + 486 + 20 = 612.
    const int discLeft = margin + nameWidth + 3 * (cell + gap) + 20;
    for (int state = 0; state < 2; ++state)
    {
        auto c = std::make_unique<Cell>();
        c->disc = true;
        c->pad = std::make_unique<ShownPad>(processor);
        c->pad->discMode = true;
        c->pad->setBounds(discLeft, margin + headerHeight + state * (discSize + gap + headerHeight), discSize,
                          discSize);
        c->pad->setParameters(parameter(processor, 2), parameter(processor, 3), nullptr);
        c->pad->shownHovered = state == 1;
        addAndMakeVisible(*c->pad);
        pads.push_back(std::move(c));
    }
    setSize(discLeft + discSize + margin, margin + headerHeight + 4 * (cell + gap) + margin);
}

XYPadSheet::~XYPadSheet()
{
    // Unbinds while the pads still exist; they are destroyed with the vector after this body.
    for (auto& c : pads)
        c->pad->setParameters(nullptr, nullptr, nullptr);
}

void XYPadSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    const char* const states[] = {"at rest", "hovered", "dragged"};
    for (int state = 0; state < 3; ++state)
        caption(g, states[state], {margin + nameWidth + state * (cell + gap), margin, cell, headerHeight});
    for (int style = 1; style <= 4; ++style)
        caption(g, "style " + juce::String(style),
                {margin, margin + headerHeight + (style - 1) * (cell + gap), nameWidth, 20});
    // The backdrop a view draws under its pad: a panel, or the disc.
    for (const auto& c : pads)
    {
        const auto area = c->pad->getBounds().toFloat();
        if (c->disc)
        {
            // Half the handle's width is added to the radius, so a handle centred on the rim still
            // lies wholly on the backdrop.
            const auto r = c->pad->getRadius() + c->pad->handleWidth / 2.0f;
            const auto centre = area.getTopLeft() + c->pad->getCentre();
            g.setColour(QXVPalette::grey9);
            g.fillEllipse(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
            g.setColour(QXVPalette::grey7);
            // Insetting by half a pixel keeps the one pixel stroke inside the filled ellipse.
            g.drawEllipse(centre.x - r + 0.5f, centre.y - r + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f, 1.0f);
        }
        else
        {
            g.setColour(QXVPalette::grey9);
            g.fillRoundedRectangle(area, 8.0f);
        }
    }
    // The last cell is a disc, and both discs share the same left edge, so either would do for
    // placing the caption. The constructor adds 14 pads, so back() has an element to return.
    const auto& first = pads.back()->pad->getBounds();
    caption(g, "disc mode, at rest and hovered", {first.getX(), margin, discSize, headerHeight});
}

//==============================================================================
BandpassSheet::BandpassSheet(QXVProcessorInterface* processor)
{
    struct Setting
    {
        const char* text;
        int type;
        float cutoff, q;
        bool hovered;
    };
    const Setting settings[] = {{"band-pass 1 kHz, Q 2, hovered", QXVIIRType::bandPass, 1000.0f, 2.0f, true},
                                {"band-pass 150 Hz, Q 0.7", QXVIIRType::bandPass, 150.0f, 0.7f, false},
                                {"band-pass 6 kHz, Q 8", QXVIIRType::bandPass, 6000.0f, 8.0f, false},
                                {"low-pass 2 kHz", QXVIIRType::lowPass, 2000.0f, 0.70710677f, false}};
    // One parameter serves the pads of all four displays, so it is set once before the loop. The
    // filters' cutoffs come from the table instead. A null parameter is passed on as an empty
    // binding.
    auto* frequency = parameter(processor, tessaly::test::parameterShapes().shifterFeedbackFrequency);
    if (frequency != nullptr)
        frequency->setPlainValueNotifyingHost(1000.0f);

    constexpr int w = 300, h = 120;
    int index = 0;
    for (const auto& s : settings)
    {
        // Held on the heap because the display keeps a raw pointer to it, which stays valid when
        // ownership moves into the vector. The header declares filters before displays, so the
        // displays are destroyed first; keep that order.
        auto filter = std::make_unique<QXVVariableBandpass>();
        filter->prepare(48000.0f, 512.0f);
        std::array<float, 256> left{}, right{};
        for (auto* stage : {&filter->first, &filter->second})
            stage->setParameters(s.type, s.cutoff, s.q, 0.0f, 0.0f, true);
        for (size_t i = 0; i < left.size(); ++i)
            filter->processSample(left[i], right[i]);
        // The responses are published after the settings are applied and 256 samples of silence
        // have run, and before the display's frame is stepped below.
        filter->first.publishResponse();
        filter->second.publishResponse();

        auto display = std::make_unique<QXVVariableBandpassDisplay>(processor);
        display->filter = filter.get();
        auto pad = std::make_unique<ShownBandpassPad>(processor);
        // The pad takes its horizontal limits from the display, so the handle and the response
        // curve share one frequency axis.
        pad->xMin = QXVVariableBandpassDisplay::lowFrequency;
        pad->xMax = QXVVariableBandpassDisplay::highFrequency;
        // The range extends 0.1 beyond 0 and 1, which puts 0 a twelfth of the span in from its
        // end: 0.1 / 1.2.
        pad->yMin = -0.1f;
        pad->yMax = 1.1f;
        pad->handleStyle = 1;
        pad->shownHovered = s.hovered;
        pad->setParameters(frequency, nullptr, nullptr);
        display->pad = std::move(pad);
        // The local pad is null after the move, so the child is added through display->pad.
        display->addAndMakeVisible(*display->pad);
        display->roundTopLeft = display->roundTopRight = true;
        // One caption is stored per display, in the same order, because paint pairs them by index.
        captions.push_back(s.text);
        // Index 3 gives column 1, row 1: x = 16 + 332 = 348 and y = 40 + 160 = 200. The header
        // height in the row step leaves room for the caption above each display.
        display->setBounds(margin + (index % 2) * (w + 2 * margin),
                           margin + headerHeight + (index / 2) * (h + headerHeight + margin), w, h);
        addAndMakeVisible(*display);
        // Steps the display one frame by hand, once its bounds, filter and pad are in place.
        display->handleFrame(1.0);
        filters.push_back(std::move(filter));
        displays.push_back(std::move(display));
        ++index;
    }
    setSize(2 * w + 4 * margin, margin + 2 * (h + headerHeight + margin) + margin);
}

BandpassSheet::~BandpassSheet()
{
    for (auto& d : displays)
        d->pad->setParameters(nullptr, nullptr, nullptr);
}

void BandpassSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const auto area = displays[i]->getBounds();
        caption(g, captions[i], {area.getX(), area.getY() - headerHeight, area.getWidth(), headerHeight});
        g.setColour(QXVPalette::grey9);
        g.fillRoundedRectangle(area.toFloat(), 8.0f);
    }
}
} // namespace tessaly::gallery
