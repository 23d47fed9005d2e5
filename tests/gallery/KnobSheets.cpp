/*
 * Shows the toolkit's parameter controls in their states: knobs by style and routing kind, small
 * modulation sliders and bars, level meters, and menus. The constructors put real values and
 * routings on the processor and then attach real controls to them; paint adds the captions and,
 * for the menus, draws the captured items itself. Routings belong to the processor and not to a
 * control, so each knob, slider and bar within a sheet takes a parameter of its own from
 * modulatableParameters.
 */
#include "KnobSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "core/QXVMenus.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVRandomizationSlider.h"
#include "ui/toolkit/QXVSliderLooks.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 18;
constexpr int headerHeight = 24;
constexpr int displayed = 3; // the displayed modulator
constexpr int other = 4;     // a routing that is not displayed
// Acts on the depth of the displayed routing, not on the parameter directly.
constexpr int depthSource = 5;

void caption(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour(QXVPalette::grey5);
    g.setFont(QXVFonts::inter10());
    g.drawText(text, area, juce::Justification::centred, true);
}

QXVModulationManager& modulationOf(QXVProcessorInterface* processor)
{
    // Dereferenced unchecked, so the processor must have a modulation manager.
    return *processor->getModulationManager();
}

// Routes k into p in one of the sheet's routing kinds (see the column captions).
void route(QXVProcessorInterface* processor, int p, int column)
{
    auto& modulation = modulationOf(processor);
    // The cases are indices into columnNames, so 3 is "unipolar" and 7 is "bypassed". Columns 0 to
    // 2 differ only in the parameter's value and fall through to the default without a routing.
    switch (column)
    {
    case 3:
        modulation.addModulation(p, displayed, false);
        modulation.setModAmount(p, displayed, 0.3f);
        break;
    case 4:
        modulation.addModulation(p, other, false);
        modulation.setModAmount(p, other, 0.3f);
        break;
    case 5:
        modulation.addModulation(p, displayed, false);
        modulation.setModAmount(p, displayed, 0.25f);
        modulation.setModBiPolar(p, displayed, true);
        break;
    case 6:
        modulation.addModulation(p, displayed, false);
        // The displayed routing must be there before depthSource can be pointed at it, hence the
        // order of these two calls. The amount and the depth range are set once both exist.
        modulation.addDepthModulation(p, depthSource, displayed, true, false);
        modulation.setModAmount(p, displayed, 0.1f);
        modulation.setDepthModRange(p, displayed, 0.3f);
        break;
    case 7:
        modulation.addModulation(p, displayed, false);
        modulation.setModAmount(p, displayed, 0.3f);
        // The routing keeps its amount of 0.3, so the control shows one that is present but
        // switched off.
        modulation.setModBypass(p, displayed, true);
        break;
    default:
        break;
    }
}

// The order is tied to the cases in route and to the values the knob sheet picks by column, so a
// name cannot be moved alone.
const char* const columnNames[KnobSheet::numColumns] = {"minimum",         "middle",  "maximum", "unipolar",
                                                        "other modulator", "bipolar", "depth",   "bypassed"};
} // namespace

std::vector<int> modulatableParameters(QXVProcessorInterface* processor)
{
    // Collects, in rising order, the parameters that accept all three modulators, so a caller can
    // use any routing kind without asking again. Modulator k is taken as module k + 3, which
    // leaves out modules 6, 7 and 8: no modulator of the sheets is routed to a parameter of its
    // own module or of another's. The answer holds for the moment of the call, before the caller
    // adds its routings.
    std::vector<int> found;
    auto* parameters = processor->getParameterManager();
    auto& modulation = modulationOf(processor);
    for (int i = 0; i < 1533; ++i)
        if (auto* p = parameters->getParameter(i))
            if (p->isModulatable() && modulation.canAddModulation(i, displayed) &&
                modulation.canAddModulation(i, other) && modulation.canAddModulation(i, depthSource) &&
                p->getModuleNumber() != depthSource + 3 && p->getModuleNumber() != displayed + 3 &&
                p->getModuleNumber() != other + 3)
                found.push_back(i);
    return found;
}

KnobSheet::KnobSheet(QXVProcessorInterface* processor)
{
    // Selected before any knob is attached, so that they all find the same displayed modulator.
    modulationOf(processor).getHighlightState().setSelectedModulator(displayed);
    const auto parameters = modulatableParameters(processor);
    size_t next = 0;
    // The first pass only measures, since the cell size has to be known before a knob can be
    // placed.
    for (int style = 0; style < QXVKnobContainer::numStyles; ++style)
    {
        auto probe = std::make_unique<QXVKnobContainer>(processor);
        probe->setStyle(style);
        // A number that setStyle does not take over is left out. Rows and style numbers can
        // therefore differ, and styles[row] has to be used for the number.
        if (probe->getStyle() != style)
            continue;
        styles.push_back(style);
        // Cells share one size, that of the widest and the tallest style, with 12 pixels between
        // columns and a caption's height below.
        columnWidth = juce::jmax(columnWidth, probe->getWidth() + 12);
        rowHeight = juce::jmax(rowHeight, probe->getHeight() + captionHeight);
    }
    setSize(2 * margin + 60 + numColumns * columnWidth,
            2 * margin + headerHeight + static_cast<int>(styles.size()) * rowHeight);
    for (size_t row = 0; row < styles.size(); ++row)
        for (int column = 0; column < numColumns; ++column)
        {
            // This leaves only the inner loop, but next stays at the end, so later rows stop at
            // their first column too and their cells remain empty.
            if (next >= parameters.size())
                break;
            const int p = parameters[next++];
            auto* parameter = processor->getParameterManager()->getParameter(p);
            // Values are normalised. Column 0 is at 0, column 2 at 1 and the others at 0.5, which
            // leaves the routed columns room on both sides for their modulation.
            parameter->setValueNotifyingHost(column == 0 ? 0.0f : column == 2 ? 1.0f : 0.5f);
            // Routed before the container is attached, so it meets the routing when it takes up
            // the parameter.
            route(processor, p, column);
            auto container = std::make_unique<QXVKnobContainer>(processor);
            container->setStyle(styles[row]);
            container->attachToParameter(p);
            const int x = margin + 60 + column * columnWidth,
                      y = margin + headerHeight + static_cast<int>(row) * rowHeight;
            // Centred in the cell without its bottom strip: in a row 98 high, a knob 60 high sits
            // (98 - 18 - 60) / 2 = 10 pixels down.
            container->setTopLeftPosition(x + (columnWidth - container->getWidth()) / 2,
                                          y + (rowHeight - captionHeight - container->getHeight()) / 2);
            addAndMakeVisible(*container);
            containers.push_back(std::move(container));
        }
}

KnobSheet::~KnobSheet()
{
    containers.clear();
}

void KnobSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (int column = 0; column < numColumns; ++column)
        caption(g, columnNames[column],
                {margin + 60 + column * columnWidth, margin, columnWidth, headerHeight});
    for (size_t row = 0; row < styles.size(); ++row)
    {
        const int y = margin + headerHeight + static_cast<int>(row) * rowHeight;
        caption(g, "style " + juce::String(styles[row]), {margin, y, 60, rowHeight});
        g.setColour(QXVPalette::grey9);
        // The line lies on the last pixel row of the cell, so it stays clear of the next row.
        g.drawHorizontalLine(y + rowHeight - 1, static_cast<float>(margin),
                             static_cast<float>(getWidth() - margin));
    }
}

//==============================================================================
ModulationControlsSheet::ModulationControlsSheet(QXVProcessorInterface* processor)
{
    auto& modulation = modulationOf(processor);
    modulation.getHighlightState().setSelectedModulator(displayed);
    const auto parameters = modulatableParameters(processor);
    // Sliders and bars draw from the list through this one index, so no two of them share a
    // parameter.
    size_t next = 0;
    int x = margin;
    const auto place = [&](juce::Component& c, int w, int h, const juce::String& text)
    {
        // A cell is at least 92 wide: a slider of 30 is centred 31 pixels in, and only a control
        // wider than 76 would widen its cell. The caption goes under the 60 pixel strip, and x
        // then moves on to the next cell.
        const int cellWidth = juce::jmax(w + 16, 92);
        c.setBounds(x + (cellWidth - w) / 2, margin + (60 - h) / 2, w, h);
        cells.push_back({text, {x, margin + 60, cellWidth, captionHeight}});
        x += cellWidth;
    };
    const struct
    {
        const char* text;
        int column, size;
        float amount;
    } sliderCases[] = {{"unipolar 0.5", 3, 15, 0.5f}, {"unipolar 0.5", 3, 30, 0.5f},
                       {"negative", 3, 30, -0.6f},    {"bipolar 0.5", 5, 30, 0.5f},
                       {"other", 4, 30, 0.5f},        {"depth", 6, 30, 0.4f},
                       {"bypassed", 7, 30, 0.5f}};
    for (const auto& c : sliderCases)
    {
        // The list must hold at least seven parameters, one for each case.
        const int p = parameters[next++];
        route(processor, p, c.column);
        const int k = c.column == 4 ? other : displayed;
        // Replaces the amount that route chose. k has to name the modulator that route used, which
        // is other in column 4 and displayed in the remaining cases.
        modulation.setModAmount(p, k, c.amount);
        auto slider = std::make_unique<QXVModulationSlider>(processor, nullptr);
        // These two fields tell the slider which routing it shows, so they must be the pair just
        // routed.
        slider->modulator = k;
        slider->parameterIndex = p;
        addAndMakeVisible(*slider);
        place(*slider, c.size, c.size, c.text);
        sliders.push_back(std::move(slider));
    }
    for (bool enabled : {true, false})
    {
        auto dropdown = std::make_unique<QXVModulationAssignmentDropdown>(processor);
        addAndMakeVisible(*dropdown);
        dropdown->setEnabled(enabled);
        place(*dropdown, 15, 15, enabled ? "dropdown" : "dropdown, disabled");
        dropdowns.push_back(std::move(dropdown));
    }
    const struct
    {
        const char* text;
        float amount, modulation;
        bool routed, enabled;
    } barCases[] = {{"bar 0.3", 0.3f, 0.0f, false, true},
                    {"bar, mod +0.4", 0.3f, 0.4f, true, true},
                    {"bar, mod -0.4", 0.6f, -0.4f, true, true},
                    {"bar, disabled", 0.3f, 0.0f, false, false}};
    for (const auto& c : barCases)
    {
        // Randomisation amounts run 0..1.
        while (next < parameters.size())
        {
            // Parameters with another range are passed over for good, as next only moves forward.
            const auto& range =
                processor->getParameterManager()->getParameter(parameters[next])->getActiveRange();
            if (range.start == 0.0f && range.end == 1.0f)
                break;
            ++next;
        }
        // When the list runs out, the remaining bars are dropped and the sheet becomes narrower by
        // their cells.
        if (next >= parameters.size())
            break;
        const int p = parameters[next++];
        processor->getParameterManager()->getParameter(p)->setValueNotifyingHost(c.amount);
        if (c.routed)
        {
            route(processor, p, 3);
            // The amounts keep the result inside the range: 0.3 + 0.4 gives 0.7, and 0.6 - 0.4
            // gives 0.2.
            modulation.setModAmount(p, displayed, c.modulation);
        }
        auto bar = std::make_unique<QXVRandomizationSlider>(processor);
        bar->attachToParameter(p);
        bar->setEnabled(c.enabled);
        addAndMakeVisible(*bar);
        place(*bar, 40, 12, c.text);
        bars.push_back(std::move(bar));
    }
    // x stands just past the last cell. With all 13 controls placed it is 16 + 13 * 92 = 1212,
    // which makes the sheet 1228 by 110.
    setSize(x + margin, 2 * margin + 60 + captionHeight);
}

ModulationControlsSheet::~ModulationControlsSheet() = default;

void ModulationControlsSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (const auto& cell : cells)
        caption(g, cell.caption, cell.area);
}
//==============================================================================
int MeterSheet::meteredParameter(QXVProcessorInterface* processor)
{
    // Searches the parameters whose node has the left output amplitude and returns the first with
    // a range that looks like a level in decibels. A range of -60 to 0 is returned at once, while
    // 0 to 1 is only remembered in case nothing better follows. The result is -1 if neither kind
    // turns up, and callers must test for that.
    auto* parameters = processor->getParameterManager();
    auto* graph = processor->getAudioGraphManager();
    int fallback = -1;
    for (int i = 0; i < 1533; ++i)
        if (auto* p = parameters->getParameter(i))
            if (auto* node = graph->getNode(p->getModuleNumber());
                node != nullptr && node->hasAmplitudeKey("OUTPUT_AMP_LEFT"))
            {
                const auto& range = p->getActiveRange();
                if (range.end == 0.0f && range.start <= -24.0f)
                    return i;
                // Only the first usable range is kept; later ones do not replace it.
                if (fallback < 0 && range.start < range.end)
                    fallback = i;
            }
    return fallback;
}

MeterSheet::MeterSheet(QXVProcessorInterface* processor)
{
    const int index = meteredParameter(processor);
    // Linear gains, as the node's amplitudes are: -12 dB is about 0.25.
    const float peaks[] = {0.0f, juce::Decibels::decibelsToGain(-12.0f), 1.0f};
    const char* const names[] = {"silent", "-12 dB", "clipping"};
    setSize(2 * margin + 60 + 3 * 200, 2 * margin + headerHeight + 40 + 190);
    int row = 0;
    for (int style : {10, 11})
    {
        // Without a metered parameter the loop does not run, and the sheet shows only its
        // captions.
        for (int column = 0; column < 3 && index >= 0; ++column)
        {
            auto container = std::make_unique<QXVKnobContainer>(processor);
            container->setStyle(style);
            container->attachToParameter(index);
            // The rows start at 40 and 80. The style captions in paint repeat these offsets and
            // have to follow a change here.
            const int y = margin + headerHeight + (row == 0 ? 0 : 40);
            container->setTopLeftPosition(margin + 60 + column * 200 + (200 - container->getWidth()) / 2, y);
            addAndMakeVisible(*container);
            // Either cast may give null, and the meter is then left unstepped while the knob is
            // still shown.
            auto* group = dynamic_cast<QXVSliderLayerGroup*>(container->getKnob().getLayerGroup());
            auto* track = group != nullptr ? dynamic_cast<QXVSliderMeterTrack*>(group->track) : nullptr;
            auto* node = processor->getAudioGraphManager()->getNode(
                processor->getParameterManager()->getParameter(index)->getModuleNumber());
            if (track != nullptr && node != nullptr)
            {
                // The clip light shows at its brightest a few frames after the clip.
                const int frames = column == 2 ? 3 : 60;
                // The meter is advanced by hand, with the amplitudes written before each step so
                // that it sees a steady input through all the frames.
                for (int frame = 0; frame < frames; ++frame)
                {
                    node->setAmplitude("OUTPUT_AMP_LEFT", peaks[column]);
                    // Half the gain is about 6 dB less, which gives the -18 dB of the middle
                    // column's caption.
                    node->setAmplitude("OUTPUT_AMP_RIGHT", peaks[column] * (column == 1 ? 0.5f : 1.0f));
                    track->meter->step(true);
                }
                // The six controls share one node, so a peak left here would still be there for
                // the next meter.
                node->setAmplitude("OUTPUT_AMP_LEFT", 0.0f);
                node->setAmplitude("OUTPUT_AMP_RIGHT", 0.0f);
            }
            containers.push_back(std::move(container));
            juce::ignoreUnused(names);
        }
        ++row;
    }
}

MeterSheet::~MeterSheet() = default;

void MeterSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    const char* const names[] = {"silent", "-12 dB (right -18 dB)", "clipping"};
    for (int column = 0; column < 3; ++column)
        caption(g, names[column], {margin + 60 + column * 200, margin, 200, headerHeight});
    caption(g, "style 10", {margin, margin + headerHeight, 60, 30});
    caption(g, "style 11", {margin, margin + headerHeight + 40, 60, 176});
}
//==============================================================================
struct MenuSheet::Menu
{
    juce::String caption;
    std::vector<QXVMenus::Item> items;
};

MenuSheet::MenuSheet(QXVProcessorInterface* processor)
{
    auto& modulation = modulationOf(processor);
    // On only while the menus are built; it is turned off again before the constructor ends.
    modulation.setModMatrixAvailable(true);
    const auto parameters = modulatableParameters(processor);
    // Needs at least one modulatable parameter, as front() on an empty list is undefined.
    const int p = parameters.front();
    // Two routings on one parameter, of which only the first belongs to the selected modulator.
    modulation.addModulation(p, displayed, true);
    modulation.addModulation(p, other, true);
    modulation.getHighlightState().setSelectedModulator(displayed);
    modulation.getQuickViewState().quickViewModulators = {displayed};

    QXVKnobContainer container(processor);
    container.attachToParameter(p);
    juce::String caption;
    // From here on a menu request does not open a window. The chooser stores the items under the
    // current caption and answers 0, the usual result of a menu closed without a choice, so
    // nothing is applied. It holds caption by reference, which is why assigning it before each
    // request names the menu that follows.
    const auto previous = QXVMenus::setChooserForTesting(
        [this, &caption](std::vector<QXVMenus::Item> items, QXVMenus::Answer answer)
        {
            menus.push_back(std::make_unique<Menu>(Menu{caption, std::move(items)}));
            answer(0);
        });
    caption = "parameter menu";
    QXVParameterContextMenu(container, true).showAndApply(container, juce::Point<int>(55, 42));
    caption = "modulation slider";
    container.getModulationSlider().showMenu({7, 7});
    caption = "dropdown";
    auto& dropdown = container.getAssignmentDropdown();
    QXVMenus::showAsync(dropdown.buildMenu(), {}, &dropdown,
                        [&dropdown](int id) { dropdown.applyMenuResult(id); });
    // The chooser refers to a local variable and to this sheet, so it must be taken out before the
    // constructor returns.
    QXVMenus::setChooserForTesting(previous);
    modulation.setModMatrixAvailable(false);
    setSize(2 * margin + 3 * 640, 2 * margin + headerHeight + 26 * 21);
}

MenuSheet::~MenuSheet() = default;

void MenuSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    QXVLookAndFeel look;
    constexpr int itemWidth = 200, itemHeight = 21, separatorHeight = 8;
    // A lambda cannot call itself by name here, so it is handed itself as self to draw the
    // sub-menus.
    const auto drawMenu = [&](const std::vector<QXVMenus::Item>& items, int x, int y, auto& self) -> void
    {
        // The height is summed first because the background is drawn before the items: three items
        // and a separator make 3 * 21 + 8 = 71.
        int height = 0;
        for (const auto& item : items)
            height += item.separator ? separatorHeight : itemHeight;
        g.saveState();
        g.setOrigin(x, y);
        g.reduceClipRegion(0, 0, itemWidth, height); // the background fills the whole clip
        look.drawPopupMenuBackground(g, itemWidth, height);
        int top = 0;
        for (const auto& item : items)
        {
            const int h = item.separator ? separatorHeight : itemHeight;
            look.drawPopupMenuItem(g, {0, top, itemWidth, h}, item.separator, item.enabled, false,
                                   item.ticked, item.hasSubMenu, item.text, {}, nullptr, nullptr);
            top += h;
        }
        // Restored before the sub-menus are drawn: they get sheet coordinates, and the shifted
        // origin and the clip of the parent would misplace them and cut them off.
        g.restoreState();
        // Each sub-menu in a column of its own beside its parent.
        top = 0;
        int column = 1;
        for (const auto& item : items)
        {
            // The column advances only for items with a sub-menu, so the first opens at x + 204
            // and the second at x + 408, each level with its parent item.
            if (item.hasSubMenu)
                self(item.subMenu, x + column++ * (itemWidth + 4), y + top, self);
            top += item.separator ? separatorHeight : itemHeight;
        }
    };
    for (size_t i = 0; i < menus.size(); ++i)
    {
        // A menu has 640 pixels, enough for itself and two columns of sub-menus, which end at 408
        // + 200 = 608.
        const int x = margin + static_cast<int>(i) * 640;
        caption(g, menus[i]->caption, {x, margin, itemWidth, headerHeight});
        drawMenu(menus[i]->items, x, margin + headerHeight, drawMenu);
    }
}
} // namespace tessaly::gallery
