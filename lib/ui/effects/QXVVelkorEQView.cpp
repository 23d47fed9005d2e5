/*
 * Builds and drives the equaliser panel. The constructor makes the controls that need no node;
 * connectToNode later adds a container with the curve editor and its control bar, binds the
 * controls and installs setGainRange. A gain scale choice travels from the dropdown through
 * onScaleChosen and setGainRange to whichever editor is current. Connecting and preset loading
 * both commit the editor's state, clear its history and end in updateBypassState, which works out
 * from the editor's paths and undo history what may be used.
 */
#include "ui/effects/QXVVelkorEQView.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "ui/effects/QXVVelkorEQControlBar.h"
#include "ui/effects/QXVVelkorEQEditor.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"

#include <QXVBinaryData.h>

//==============================================================================
QXVVelkorEQView::QXVYScaleOption::QXVYScaleOption(QXVVelkorEQView& owner)
    : QXVComponent(owner.getProcessorInterface()), view(&owner)
{
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
    dropdown = createFlatTextDropdown(owner.getProcessorInterface());
    auto& style = dropdown->getStyle();
    style.arrowColour = QXVPalette::violet2;
    style.arrowHoverColour = QXVPalette::violet2;
    style.arrowMargin = 0;
    style.drawDropArrow = false;
    style.textInset = 0;
    style.textJustification = juce::Justification::centred;
    style.font = QXVFonts::inter10().withExtraKerningFactor(0.02f);
    style.popupItemHeight = QXVDropdownStyleBase::tallPopupItemHeight;
    dropdown->_updateLookAndFeel();
    auto& box = dropdown->getDropdownBase();
    // Item ids start at 1 because JUCE keeps 0 for no selection, while the rest of the class works
    // with indexes: 18 dB is id 2 but index 1.
    box.addItem("6 dB", 1);
    box.addItem("18 dB", 2);
    box.addItem("36 dB", 3);
    box.setSelectedItemIndex(1, juce::dontSendNotification);
    addAndMakeVisible(*dropdown);
    box.onChange = [this] { onScaleChosen(); };
}

QXVVelkorEQView::QXVYScaleOption::~QXVYScaleOption() = default;

void QXVVelkorEQView::QXVYScaleOption::onScaleChosen()
{
    const int index = dropdown->getDropdownBase().getSelectedItemIndex();
    // The index is -1 when nothing is selected, and setGainRange is empty until connectToNode has
    // run, so a choice made before then changes just the box.
    if (index >= 0 && index <= 2 && view != nullptr && view->setGainRange)
        view->setGainRange(index, true);
}

void QXVVelkorEQView::QXVYScaleOption::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Without the clear, a further rectangle would join the path at each resize.
    outline.clear();
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 6.0f);
    getShadow().setShadowPath(outline);
    // At the 56 pixel width the view gives this option, the dropdown runs from -10 to 51, ending 5
    // pixels short of the right edge.
    dropdown->setBounds(-10, 0, w + 5, h);
}

void QXVVelkorEQView::QXVYScaleOption::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setGradientFill(
        juce::ColourGradient(QXVPalette::grey7, w / 2.0f, 0.0f, QXVPalette::grey8, w / 2.0f, h, false));
    g.fillPath(outline);
    g.setGradientFill(
        juce::ColourGradient(QXVPalette::grey5, w / 2.0f, 0.0f, QXVPalette::grey7, w / 2.0f, h, false));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

//==============================================================================
QXVVelkorEQView::QXVVelkorEQView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Velkor_EQ_Backplate_png,
                         QXVBinaryData::Velkor_EQ_Backplate_pngSize, 0x0000)
{
    const auto& texts = QXVEffectHelpTexts::eq();
    addControl(morphKnob, makeKnob(QXVKnobLook::Gear), texts.morph);
    addControl(shiftKnob, makeKnob(QXVKnobLook::Gear), texts.shift);
    addControl(pinchKnob, makeKnob(QXVKnobLook::Gear), texts.pinch);
    addControl(spreadKnob, makeKnob(QXVKnobLook::Gear), texts.spread);
    addControl(scaleKnob, makeKnob(QXVKnobLook::Gear), texts.scale);

    auto& routing =
        addControl(routingModeSwitch, std::make_unique<QXVTwoOptionRadioButton>(p), texts.routingMode);
    routing.setStyle(QXVTwoOptionLook::Vertical);
    routing.setOptionTexts("Series", "Parallel");

    const auto makeOptionButton =
        [this](std::unique_ptr<QXVButton>& slot, const juce::String& tooltip, const char* icon, int iconSize)
    {
        auto& button = addControl(slot, makeButton(QXVButtonLook::NeumorphicSVG), tooltip);
        button.setClickingTogglesState(true);
        setButtonIcon(button, icon, static_cast<size_t>(iconSize));
    };
    makeOptionButton(filterSoloButton, texts.filterSolo, QXVBinaryData::Headphones_svg,
                     QXVBinaryData::Headphones_svgSize);
    makeOptionButton(adaptiveQButton, texts.adaptiveQ, QXVBinaryData::Adaptive_Q_Icon_svg,
                     QXVBinaryData::Adaptive_Q_Icon_svgSize);

    addControl(gainScaleOption, std::make_unique<QXVYScaleOption>(*this), texts.gainScale);
    // The dropdown covers most of the option and is then the component under the mouse, so it
    // needs the tooltip as well.
    gainScaleOption->getDropdown().getDropdownBase().setTooltip(texts.gainScale);

    listenForPresetLoads();
}

QXVVelkorEQView::~QXVVelkorEQView()
{
    // Cleared first so that a late dropdown change can't reach the editor while it is being taken
    // down.
    setGainRange = nullptr;
    if (editorContainer != nullptr)
        removeChildComponent(editorContainer.get());
    editorContainer.reset();
}

juce::String QXVVelkorEQView::getEffectName() const
{
    return "Velkor EQ";
}

// The pointer stays owned by the container and dies when connectToNode replaces it, so fetch it
// anew rather than keep it.
QXVVelkorEQComponent* QXVVelkorEQView::getEditor() const noexcept
{
    return editorContainer != nullptr ? editorContainer->editor.get() : nullptr;
}

void QXVVelkorEQView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr || (message->name != QXVMessageNames::PRESET_LOAD_FINISHED &&
                               message->name != QXVMessageNames::SUB_PRESET_LOAD_FINISHED))
        return;
    if (auto* editor = getEditor())
    {
        editor->loadFromNode();
        editor->commitState();
        // Clearing comes after the load and the commit, so that undo can't step back to the curves
        // from before the preset.
        editor->clearHistory();
    }
    updateBypassState();
}

void QXVVelkorEQView::resized()
{
    QXVEffectPanelBase::resized();
    if (editorContainer != nullptr)
        editorContainer->setTopLeftPosition(6, 31);
    gainScaleOption->setBounds(23, 311, 56, 18);
    routingModeSwitch->setBounds(17, 343, 68, 43);
    const std::pair<QXVKnobContainer*, int> knobs[] = {{morphKnob.get(), 86},
                                                       {shiftKnob.get(), 229},
                                                       {pinchKnob.get(), 345},
                                                       {spreadKnob.get(), 461},
                                                       {scaleKnob.get(), 577}};
    for (const auto& [knob, x] : knobs)
        knob->setTopLeftPosition(x, 301);
    filterSoloButton->setBounds(700, 314, 27, 27);
    adaptiveQButton->setBounds(700, 350, 27, 27);
}

void QXVVelkorEQView::connectToNode()
{
    // Without a node nothing is touched, and an editor from an earlier call stays in place.
    if (lookUpEffectNode() == nullptr)
        return;
    auto* p = getProcessorInterface();
    auto container = std::make_unique<QXVVelkorEQContainer>(p);
    container->editor = std::make_unique<QXVVelkorEQComponent>(p, nodeId);
    // The bar takes a reference to the editor, so the editor is made first and gets its pointer to
    // the bar afterwards.
    container->controlBar = std::make_unique<QXVVelkorEQ_UIControlBar>(p, *container->editor);
    container->editor->controlBar = container->controlBar.get();
    container->addAndMakeVisible(*container->editor);
    container->addAndMakeVisible(*container->controlBar);
    if (editorContainer != nullptr)
        removeChildComponent(editorContainer.get());
    editorContainer = std::move(container);
    // In the view before it is sized, so that the editor's load finds the gain scale chooser.
    addAndMakeVisible(*editorContainer);
    // The container reaches down to y = 31 + 282 = 313 while the knobs start at 301, so it must
    // lie behind them; morphKnob is the first control the constructor adds.
    editorContainer->toBehind(morphKnob.get());
    editorContainer->setBounds(6, 31, 734, 282);

    bindAll({parameter(*morphKnob, "Morph"), parameter(*shiftKnob, "Offset"), parameter(*pinchKnob, "Pinch"),
             parameter(*spreadKnob, "Spread"), parameter(*scaleKnob, "Scale"),
             property(*routingModeSwitch, "ParallelMode"),
             property(*filterSoloButton, "SoloFilterDifference"),
             property(*adaptiveQButton, "AdaptiveQMode")});

    auto* editor = getEditor();
    // Index 1 (18 dB) stands in when the editor has no node, matching the dropdown's initial
    // choice.
    const int scale = editor->eqNode != nullptr ? editor->eqNode->getYScaleIndex() : 1;
    // Set without notification, as onScaleChosen would pass the stored scale on as a user change.
    gainScaleOption->getDropdown().getDropdownBase().setSelectedItemIndex(scale, juce::dontSendNotification);
    editor->setYScaleIndex(scale, false);
    // The editor is looked up at call time, not captured, so the function reaches the right one
    // after a reconnect.
    setGainRange = [this](int index, bool userChange)
    {
        if (auto* e = getEditor())
            e->setYScaleIndex(index, userChange);
    };
    editor->commitState();
    editor->clearHistory();
    bindFooter("LimitingOption");
    updateBypassState();
}

void QXVVelkorEQView::updateBypassState()
{
    QXVEffectPanelBase::updateBypassState();
    auto* editor = getEditor();
    if (editorContainer != nullptr)
    {
        // With bypass off this loop and the next switch everything on; the lines further down then
        // switch off what has nothing to act on, so their order matters.
        for (auto* child : editorContainer->getChildren())
            child->setEnabled(!bypassed);
        if (editorContainer->controlBar != nullptr)
            for (auto* child : editorContainer->controlBar->getChildren())
                child->setEnabled(!bypassed);
    }
    // When bypassed, the controls stay as set above. A non-null editor also means the container
    // exists, which the next line relies on.
    if (bypassed || editor == nullptr)
        return;
    auto& bar = *editorContainer->controlBar;
    bar.undoButton->setEnabled(editor->undoManager.canUndo());
    bar.redoButton->setEnabled(editor->undoManager.canRedo());
    bar.deleteButton->setEnabled(bar.shownPath != nullptr && bar.shownPoint != nullptr);
    // Off just when the shown path's filter type uses the Q axis; with no path shown it stays on.
    bar.gainReadout->setEnabled(bar.shownPath == nullptr ||
                                !QXVVelkorEQAxes::isQAxisType(bar.shownPath->filterType));
    bool anyFilter = !editor->paths.empty();
    bool morphing = false;
    bool stereo = false;
    for (const auto& path : editor->paths)
    {
        morphing = morphing || path->points.size() > 1;
        stereo = stereo || path->routing == 3;
    }
    // Morph needs a path with more than one point, spread a path with routing 3, and the others at
    // least one path. Two paths with 1 and 2 points, both with routing 0, enable everything here
    // but spread.
    morphKnob->setEnabled(morphing);
    shiftKnob->setEnabled(anyFilter);
    pinchKnob->setEnabled(anyFilter);
    scaleKnob->setEnabled(anyFilter);
    spreadKnob->setEnabled(stereo);
}
