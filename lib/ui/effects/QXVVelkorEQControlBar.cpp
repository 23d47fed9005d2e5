/*
 * Binds a row of controls to the selected point of the EQ editor, in both directions.
 * showSelection copies the path and point into the controls while the showing flag is set;
 * applyControls copies the controls back into them and ends in the editor's commitState. The
 * sliders and the type and mode menus open an undo transaction before applyControls runs, and
 * their callbacks return early while showing is set, so a refresh can't come back as an edit. The
 * path and point are borrowed from the editor, so a path is looked up in the editor's list before
 * it is changed.
 */
#include "ui/effects/QXVVelkorEQControlBar.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "parameters/QXVTextToValue.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/effects/QXVVelkorEQView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

using namespace QXVVelkorEQAxes;

namespace
{
constexpr QXVPaletteColour captionColour = QXVPalette::grey4;
constexpr QXVPaletteColour separatorColour = QXVPalette::grey5;

// The frequency readout's travel matches the editor's x axis.
juce::NormalisableRange<double> frequencyRange()
{
    // The two functions are inverses: p runs from 0 to 1 along the slider, and 1000^p makes equal
    // steps feel roughly logarithmic. p = 0 gives 10, p = 1 gives 22000, and p = 0.5 gives (31.62
    // - 1) / 999 * 21990 + 10, about 684 Hz. The max with 0 keeps a value below the start from
    // reaching log10 with an argument under 1.
    return juce::NormalisableRange<double>(
        10.0, 22000.0,
        [](double start, double end, double p)
        { return start + (end - start) * (std::pow(1000.0, p) - 1.0) / 999.0; },
        [](double start, double end, double v)
        { return std::log10(std::max(0.0, (v - start) / (end - start)) * 999.0 + 1.0) / 3.0; });
}

template <typename Converter>
std::unique_ptr<QXVValueReadoutSlider> makeBarReadout(QXVProcessorInterface* p, const juce::String& caption,
                                                      const juce::NormalisableRange<double>& range,
                                                      const juce::String& tooltip)
{
    auto readout = std::make_unique<QXVValueReadoutSlider>(p);
    readout->setFont(QXVFonts::inter10());
    auto& look = readout->getLookAndFeelOfSlider();
    look.caption = caption;
    look.captionColour = juce::Colour(captionColour);
    readout->getSlider().setNormalisableRange(range);
    // The converter gets a plain range of the same limits and interval, without the mapping
    // functions that the slider's own range may carry.
    const Converter converter(juce::NormalisableRange<double>(range.start, range.end, range.interval));
    // Both lambdas hold their own copy of the converter, since the local one ends with this
    // function while the readout lives on.
    readout->setTextConverters([converter](float value, bool unit) { return converter(value, unit); },
                               [converter](const juce::String& text) { return converter(text); });
    // No listener is told of this first value. For the frequency readout 0 lies below the range,
    // so the slider holds it at 10.
    readout->getSlider().setValue(0.0, juce::dontSendNotification);
    readout->getLabel().setTooltip(tooltip);
    return readout;
}

std::unique_ptr<QXVDropdown> makeLabelledMenu(QXVProcessorInterface* p, const juce::String& label,
                                              const juce::StringArray& items)
{
    auto menu = std::make_unique<QXVDropdown>(p);
    menu->setStyle(QXVDropdownLook::FlatTextWithLabel);
    auto& style = menu->getStyle();
    style.labelText = label;
    style.labelColour = juce::Colour(captionColour);
    style.font = QXVFonts::inter10();
    // The choice after its label on the left, the style's small drop arrow at the right end.
    style.textJustification = juce::Justification::centredLeft;
    style.drawDropArrow = true;
    menu->_updateLookAndFeel();
    // Item ids start at 1 because a combo box uses id 0 for "nothing selected". Code that reads a
    // menu by id has to allow for that offset.
    for (int i = 0; i < items.size(); ++i)
        menu->getDropdownBase().addItem(items[i], i + 1);
    return menu;
}
} // namespace

QXVVelkorEQ_UIControlBar::QXVVelkorEQ_UIControlBar(QXVProcessorInterface* p, QXVVelkorEQComponent& owner)
    : QXVComponent(p), editor(&owner)
{
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    const auto& texts = QXVEffectHelpTexts::eq();

    freqReadout = makeBarReadout<QXVTextToValue_Hz>(p, "Freq", frequencyRange(), texts.filterFreq);
    // Q spans the same 36 dB either way as gain, because for some filter types the point's height
    // on the graph is shown here instead of in the gain readout.
    qReadout = makeBarReadout<QXVTextToValue_PercentScaledBipolar>(
        p, "Q", juce::NormalisableRange<double>(-36.0, 36.0), texts.filterQ);
    gainReadout = makeBarReadout<QXVTextToValue_DecibelNoSilence>(
        p, "Gain", juce::NormalisableRange<double>(-36.0, 36.0), texts.filterGain);
    for (auto* readout : {freqReadout.get(), qReadout.get(), gainReadout.get()})
    {
        // Registered after makeBarReadout has set its starting value; the destructor removes the
        // bar again.
        readout->getSlider().addListener(this);
        addAndMakeVisible(*readout);
    }

    filterSelector = createFlatTextDropdown(p);
    filterSelector->getStyle().font = QXVFonts::inter10();
    // The number centred between the style's two side lines, with no drop
    // arrow (it would sit on the number).
    filterSelector->getStyle().textJustification = juce::Justification::centred;
    filterSelector->getStyle().drawSeparators = true;
    filterSelector->getStyle().drawDropArrow = false;
    filterSelector->_updateLookAndFeel();
    filterSelector->getDropdownBase().setTooltip(texts.filterSelector);
    filterSelector->getDropdownBase().onChange = [this] { selectorChanged(); };
    addAndMakeVisible(*filterSelector);

    // The order of the items is the numbering of filterType, shifted by one: Low Pass has id 1 for
    // type 0, and High Shelf has id 7 for type 6. Reordering them would change what existing
    // filters show and play.
    typeMenu = makeLabelledMenu(
        p, "Type", {"Low Pass", "Band Pass", "High Pass", "Notch", "Peak", "Low Shelf", "High Shelf"});
    typeMenu->getDropdownBase().setTooltip(texts.filterType);
    typeMenu->getDropdownBase().onChange = [this] { typeChanged(); };
    addAndMakeVisible(*typeMenu);

    // Here the id is the routing value itself, with no shift: Left is 1, Stereo is 3 and Side is
    // 5.
    routingMenu = makeLabelledMenu(p, "Mode", {"Left", "Right", "Stereo", "Mid", "Side"});
    routingMenu->getDropdownBase().setTooltip(texts.filterRouting);
    routingMenu->getDropdownBase().onChange = [this]
    {
        if (showing || editor == nullptr)
            return;
        editor->undoManager.beginNewTransaction();
        applyControls();
    };
    addAndMakeVisible(*routingMenu);

    const auto makeButton = [&](std::unique_ptr<QXVButton>& slot, const void* icon, int size,
                                const juce::String& tooltip, std::function<void()> onClick)
    {
        slot = std::make_unique<QXVButton>(p);
        slot->setStyle(QXVButtonLook::FlatSVG);
        setButtonIcon(*slot, icon, static_cast<size_t>(size));
        slot->setTooltip(tooltip);
        slot->onClick = std::move(onClick);
        addAndMakeVisible(*slot);
    };
    makeButton(undoButton, QXVBinaryData::Undo_Left_Icon_24x24_svg,
               QXVBinaryData::Undo_Left_Icon_24x24_svgSize, texts.eqUndo, [this] { undo(); });
    makeButton(redoButton, QXVBinaryData::Undo_Right_Icon_24x24_svg,
               QXVBinaryData::Undo_Right_Icon_24x24_svgSize, texts.eqRedo, [this] { redo(); });
    makeButton(deleteButton, QXVBinaryData::trash_svg, QXVBinaryData::trash_svgSize, texts.deleteFilter,
               [this] { deleteSelection(); });

    // Must come last: it touches the readouts, menus and delete button made above, and it reads
    // the editor's list of paths. The filter count starts at -1, so this first refresh always
    // fills the selector.
    showSelection(nullptr, nullptr);
}

QXVVelkorEQ_UIControlBar::~QXVVelkorEQ_UIControlBar()
{
    for (auto* readout : {freqReadout.get(), qReadout.get(), gainReadout.get()})
        readout->getSlider().removeListener(this);
}

// Called by the editor when the selection changes, when a commit is written and when the morph
// moves a selected filter point. A null path or point hides the sliders and the two menus and
// disables delete, but the filter list is still refreshed.
void QXVVelkorEQ_UIControlBar::showSelection(QXVVelkorEQ_UIPath* path, QXVVelkorEQ_UIPointBase* point)
{
    shownPath = path;
    shownPoint = point;
    // Restores the earlier value on each way out, including the early return below, so the
    // controls can't stay deaf to the user.
    const juce::ScopedValueSetter<bool> setting(showing, true);
    const bool shown = path != nullptr && point != nullptr;
    for (auto* readout : {freqReadout.get(), qReadout.get(), gainReadout.get()})
        readout->getSlider().setVisible(shown);
    typeMenu->setVisible(shown);
    routingMenu->setVisible(shown);
    deleteButton->setEnabled(shown);
    refreshFilterList();
    if (!shown)
    {
        repaint();
        return;
    }
    // With a single morph point the filter point lies on top of it. The bar then edits the morph
    // point, and applyControls places the filter point from it.
    if (path->points.size() == 1)
        shownPoint = point = path->points.front().get();
    const float w = static_cast<float>(editor->getWidth());
    const float h = static_cast<float>(editor->getHeight());
    const float range = editor->getRange();
    const float f = frequencyAt(point->position.x, w);
    const float g = gainAt(point->position.y, h, range);
    routingMenu->getDropdownBase().setSelectedId(path->routing, juce::dontSendNotification);
    typeMenu->getDropdownBase().setSelectedId(path->filterType + 1, juce::dontSendNotification);
    freqReadout->getSlider().setValue(f, juce::dontSendNotification);
    // For these types the point's height stands for Q, so the height goes to the Q readout and
    // gain is switched off at 0. For the others the height is the gain and Q comes from the path.
    // A point halfway down the editor reads 0 dB in either case.
    if (isQAxisType(path->filterType))
    {
        qReadout->getSlider().setValue(g, juce::dontSendNotification);
        gainReadout->setEnabled(false);
        gainReadout->getSlider().setValue(0.0, juce::dontSendNotification);
    }
    else
    {
        qReadout->getSlider().setValue(path->qDb, juce::dontSendNotification);
        gainReadout->setEnabled(true);
        gainReadout->getSlider().setValue(g, juce::dontSendNotification);
    }
    for (auto* readout : {freqReadout.get(), qReadout.get(), gainReadout.get()})
        readout->repaint();
    repaint();
}

void QXVVelkorEQ_UIControlBar::refreshFilterList()
{
    const int n = static_cast<int>(editor->paths.size());
    auto& box = filterSelector->getDropdownBase();
    // The items are just the numbers 1 to n, so they need rebuilding only when the count changes.
    // With no path selected, indexOf gives -1 and the id below becomes 0, which clears the choice.
    if (n != shownFilterCount)
    {
        shownFilterCount = n;
        box.clear(juce::dontSendNotification);
        for (int i = 1; i <= n; ++i)
            box.addItem(juce::String(i), i);
    }
    // Without notification: a user's pick notifies by itself, and a late
    // notification could undo a newer selection.
    box.setSelectedId(editor->indexOf(editor->selectedPath) + 1, juce::dontSendNotification);
    filterSelector->setVisible(box.getNumItems() > 0);
}

// Writes the whole set of controls into the path and point, whichever one was changed. The caller
// must have opened the undo transaction, as the commit at the end joins the current one.
void QXVVelkorEQ_UIControlBar::applyControls()
{
    // indexOf compares addresses without reading the path, so the path is confirmed to be in the
    // editor's list before its fields are touched.
    if (shownPath == nullptr || shownPoint == nullptr || editor == nullptr || editor->indexOf(shownPath) < 0)
        return;
    auto& path = *shownPath;
    // An empty menu choice has id 0, which gives -1 here and is held to type 0.
    path.filterType = std::clamp(typeMenu->getDropdownBase().getSelectedId() - 1, 0, 6);
    path.routing = std::clamp(routingMenu->getDropdownBase().getSelectedId(), 1, 5);
    path.qDb = std::clamp(static_cast<float>(qReadout->getSlider().getValue()), minimumQDb, maximumQDb);
    const float w = static_cast<float>(editor->getWidth());
    const float h = static_cast<float>(editor->getHeight());
    const float range = editor->getRange();
    const float x = xOfFrequency(static_cast<float>(freqReadout->getSlider().getValue()), w);
    const float g = isQAxisType(path.filterType) ? static_cast<float>(qReadout->getSlider().getValue())
                                                 : static_cast<float>(gainReadout->getSlider().getValue());
    const float y = yOfGain(g, h, range);
    shownPoint->position = {x, y};
    shownPoint->centreAt(shownPoint->position);
    if (shownPoint->isFilterPoint())
    {
        // Editing the filter point carries the whole path along. Each morph point and control
        // point is set at its stored offset from the new centre; offsets are fractions of the
        // editor's size, so 0.1 in an editor 600 wide is 60 pixels.
        const auto centre = shownPoint->getComponentCentre().toFloat();
        for (auto& point : path.points)
        {
            point->position =
                centre + juce::Point<float>(point->relativePosition.x * w, point->relativePosition.y * h);
            point->centreAt(point->position);
            point->controlPoint = centre + juce::Point<float>(point->relativeControlPoint.x * w,
                                                              point->relativeControlPoint.y * h);
        }
    }
    else if (auto* morphPoint = dynamic_cast<QXVVelkorEQ_UIPathPoint*>(shownPoint))
    {
        // placeAt returns early when the centre it works out equals the stored position. A
        // position far off the graph makes sure it runs through and refreshes the offsets of the
        // whole path.
        path.filterPoint->position = {-1.0e9f, -1.0e9f}; // placed anew
        path.rebuild();
        path.refreshOffsets(*morphPoint);
    }
    editor->commitState();
    editor->repaint();
}

// Runs for typed values and for each step of a drag. During a drag no new transaction is opened,
// so the steps gather in the one from sliderDragStarted and are undone together.
void QXVVelkorEQ_UIControlBar::sliderValueChanged(juce::Slider* slider)
{
    if (showing)
        return;
    // A typed value is an edit of its own; a drag began its transaction at its start.
    if (!slider->isMouseButtonDown())
        editor->undoManager.beginNewTransaction();
    applyControls();
}

void QXVVelkorEQ_UIControlBar::sliderDragStarted(juce::Slider*)
{
    editor->undoManager.beginNewTransaction();
}

void QXVVelkorEQ_UIControlBar::typeChanged()
{
    if (showing || shownPath == nullptr || shownPoint == nullptr)
        return;
    editor->undoManager.beginNewTransaction();
    const int type = typeMenu->getDropdownBase().getSelectedId() - 1;
    // applyControls takes the height from the Q readout for some types and from the gain readout
    // for others. When a change crosses that divide, the readout now needed holds another value,
    // so the readouts are refilled from the point first. A Peak at +6 dB turned into a Low Pass
    // puts 6 into the Q readout and stays where it is; without this step it would jump.
    if (isQAxisType(type) != isQAxisType(shownPath->filterType))
    {
        shownPath->filterType = type;
        showSelection(shownPath, shownPoint);
    }
    applyControls();
}

void QXVVelkorEQ_UIControlBar::selectorChanged()
{
    if (showing)
        return;
    const int k = filterSelector->getDropdownBase().getSelectedItemIndex();
    if (k < 0 || k >= static_cast<int>(editor->paths.size()))
        return;
    auto* path = editor->paths[static_cast<size_t>(k)].get();
    // Picking the filter that is already selected keeps the selected morph point instead of
    // falling back to the filter point.
    if (path == editor->selectedPath)
        return;
    editor->setSelection(path, path->filterPoint.get());
}

void QXVVelkorEQ_UIControlBar::undo()
{
    // Undoing rebuilds the editor's filters and runs code well beyond this class. The safe pointer
    // is checked before the editor member is read again, in case the bar was deleted on the way.
    juce::Component::SafePointer<QXVVelkorEQ_UIControlBar> self(this);
    editor->undoManager.undo();
    if (self != nullptr)
        if (auto* view = editor->findView())
            view->updateBypassState();
}

void QXVVelkorEQ_UIControlBar::redo()
{
    juce::Component::SafePointer<QXVVelkorEQ_UIControlBar> self(this);
    editor->undoManager.redo();
    if (self != nullptr)
        if (auto* view = editor->findView())
            view->updateBypassState();
}

void QXVVelkorEQ_UIControlBar::deleteSelection()
{
    auto* path = editor->selectedPath;
    if (path == nullptr || editor->indexOf(path) < 0)
        return;
    editor->undoManager.beginNewTransaction();
    // The filter point isn't in the list and gives -1, and the first morph point gives 0. Both
    // delete the whole filter; a later morph point is removed alone.
    const int k = path->indexOf(editor->selectedPoint);
    if (k > 0)
    {
        // The selection moves to the previous point before the erase, so the editor never holds a
        // pointer to a destroyed point.
        editor->setSelection(path, path->points[static_cast<size_t>(k - 1)].get());
        path->points.erase(path->points.begin() + k);
        // After the erase, index k holds the point that followed. Deleting point 1 of 0, 1, 2, 3
        // leaves the old point 2 at index 1, now joined to point 0 by a straight line. If the last
        // point went, k is past the end and the call does nothing.
        path->straightenSegment(k);
        path->filterPoint->position = {-1.0e9f, -1.0e9f};
        path->rebuild();
        editor->commitState();
        editor->repaint();
    }
    else
        editor->deleteFilter(path);
}

juce::Array<int> QXVVelkorEQ_UIControlBar::getSeparatorXs() const
{
    // The menus are inset by gap on both sides of their section, so gap is added back to reach the
    // section's edge. Undo and redo share one section, with no line between them.
    return {filterSelector->getRight(), typeMenu->getRight() + gap, freqReadout->getRight(),
            qReadout->getRight(),       gainReadout->getRight(),    routingMenu->getRight() + gap,
            redoButton->getRight()};
}

void QXVVelkorEQ_UIControlBar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(std::max(w - 1, 0)),
                                static_cast<float>(std::max(h - 1, 0)), 4.0f);
    outline.setUsingNonZeroWinding(true);
    getShadow().setShadowPath(outline);
    int x = 0;
    const auto take = [&](int most)
    {
        // Hands out the width from left to right and gives whatever is left once it runs short. At
        // a width of 200 the selector gets 75, the type section the remaining 125, and the later
        // sections 0. The fixed sections add up to 684, and the delete button takes the rest.
        const int share = std::max(0, std::min(w - x, most));
        const int start = x;
        x += share;
        return std::make_pair(start, share);
    };
    auto [sx, sw] = take(75);
    filterSelector->setBounds(sx, 0, sw, h);
    auto [tx, tw] = take(134);
    typeMenu->setBounds(tx + gap, 0, std::max(tw - 2 * gap, 0), h);
    auto [fx, fw] = take(113);
    freqReadout->setBounds(fx, 0, fw, h);
    auto [qx, qw] = take(70);
    qReadout->setBounds(qx, 0, qw, h);
    auto [gx, gw] = take(101);
    gainReadout->setBounds(gx, 0, gw, h);
    auto [rx, rw] = take(131);
    routingMenu->setBounds(rx + gap, 0, std::max(rw - 2 * gap, 0), h);
    auto [ux, uw] = take(30);
    undoButton->setBounds(ux, 0, uw, h);
    auto [dx, dw] = take(30);
    redoButton->setBounds(dx, 0, dw, h);
    deleteButton->setBounds(x, 0, std::max(0, w - x), h);
}

void QXVVelkorEQ_UIControlBar::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setGradientFill(
        juce::ColourGradient(QXVPalette::grey7, w / 2.0f, 0.0f, QXVPalette::grey8, w / 2.0f, h, false));
    g.fillPath(outline);
    g.setGradientFill(
        juce::ColourGradient(QXVPalette::grey5, w / 2.0f, 0.0f, QXVPalette::grey7, w / 2.0f, h, false));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
    g.setColour(juce::Colour(separatorColour));
    for (const int x : getSeparatorXs())
        g.fillRect(static_cast<float>(x), 3.0f, 1.0f, h - 6.0f);
    auto& box = filterSelector->getDropdownBase();
    // Two dots in the filter's colour flank its number, both 21 pixels in from the selector's
    // edges. Id 0 means no choice and has no colour, so nothing is drawn.
    if (box.getNumItems() > 0 && filterSelector->isVisible() && box.getSelectedId() > 0)
    {
        g.setColour(getFilterColour(box.getSelectedId() - 1));
        const float y = h / 2.0f - 1.5f;
        g.fillEllipse(static_cast<float>(filterSelector->getX()) + 21.0f, y, 4.0f, 4.0f);
        g.fillEllipse(static_cast<float>(filterSelector->getRight()) - 25.0f, y, 4.0f, 4.0f);
    }
}

void QXVVelkorEQ_UIControlBar::paintOverChildren(juce::Graphics& g)
{
    // The dash has to be drawn here because paint runs beneath the children and the selector would
    // cover it.
    if ((shownPath == nullptr || shownPoint == nullptr) &&
        filterSelector->getDropdownBase().getNumItems() > 0)
    {
        g.setColour(QXVPalette::grey1);
        g.setFont(QXVFonts::inter10());
        g.drawText("-", filterSelector->getBounds(), juce::Justification::centred, false);
    }
}
