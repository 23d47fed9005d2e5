/*
 * Runs the bar for a randomisation amount: the inner slider draws both bars and takes the mouse,
 * then passes presses, drags and double-clicks to its owner. The slider's listener callbacks write
 * the randomisation amount to the parameter between a begin and an end gesture, while the
 * forwarded drag writes the displayed modulator's amount to the state tree.
 * onModulatorConnectionChanged keeps displayedModulator, the bound tree property and the per-frame
 * repaint in step, and the drawing and drag code rely on that.
 */
#include "QXVRandomizationSlider.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVKnobLayers.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVParameterLabel.h"

#include <atomic>

namespace
{
std::atomic<int> barCount{0};

QXVModulationManager* modulationOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getModulationManager() : nullptr;
}

void postVoid(QXVProcessorInterface* processor, const char* name)
{
    // Without a processor or a message manager the message is dropped.
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(name, {}, {}, {}, {});
}

bool shiftIsDown()
{
    return juce::ModifierKeys::currentModifiers.isShiftDown();
}
} // namespace

QXVRandomizationSlider::SliderInternal::SliderInternal(QXVRandomizationSlider& o) : owner(o)
{
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle(juce::Slider::LinearHorizontal);
    setMouseDragSensitivity(50);
    setSliderSnapsToMousePosition(false);
    // With snapping off, 50 pixels of travel cover the full range. Holding shift swaps the slider
    // to velocity mode, so the shift drag that edits a modulated parameter runs at a
    // speed-dependent rate.
    setVelocityModeParameters(1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
}

bool QXVRandomizationSlider::SliderInternal::isHovered() const
{
    if (!isEnabled())
        return false;
    // A mouse counts as hovering whenever it is over the bar, a touch only while it drags.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getComponentUnderMouse() == this && (source.isDragging() || !source.isTouch()))
            return true;
    return false;
}

// While a modulator is displayed and the bar is hovered, the thicker rectangle marks what a drag
// edits: the modulation bar is 5 pixels high against 2 without shift, and the value track is 5
// against 2 with it. At rest both are 4 high. Run this again whenever hover, shift or
// displayedModulator changes, since paint() just reads the stored rectangles.
void QXVRandomizationSlider::SliderInternal::updateGeometry()
{
    const int l = barLength;
    if (!isHovered())
    {
        valueTrack = {0, 6, l, 4};
        modulationBar = {0, 0, l, 4};
    }
    else if (owner.displayedModulator < 0)
    {
        valueTrack = {0, 5, l, 5};
        modulationBar = {0, 0, l, 2};
    }
    else if (!shiftIsDown())
    {
        valueTrack = {0, 7, l, 2};
        modulationBar = {0, 0, l, 5};
    }
    else
    {
        valueTrack = {0, 4, l, 5};
        modulationBar = {0, 0, l, 2};
    }
    repaint();
}

void QXVRandomizationSlider::SliderInternal::mouseEnter(const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter(e);
    if (isEnabled())
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
    updateGeometry();
    owner.forwardedMouseEnter(e.getEventRelativeTo(&owner));
}

void QXVRandomizationSlider::SliderInternal::mouseExit(const juce::MouseEvent& e)
{
    juce::Slider::mouseExit(e);
    if (isEnabled())
        setMouseCursor(juce::MouseCursor::ParentCursor);
    // A drag may carry the pointer off the bar, so the hover layout stays until stoppedDragging()
    // restores it.
    if (!dragging)
        updateGeometry();
}

void QXVRandomizationSlider::SliderInternal::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // A right press opens the menu; it starts no drag.
    if (!(e.mods.isRightButtonDown() && !e.mods.isAltDown()))
        juce::Slider::mouseDown(e);
    // The owner gets the event in its own coordinates. It comes after the slider's handler, so
    // sliderDragStarted has already recorded the start values of a left press.
    owner.forwardedMouseDown(e.getEventRelativeTo(&owner));
}

void QXVRandomizationSlider::SliderInternal::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // The slider goes first: sliderValueChanged puts a modulated value back on a plain drag, then
    // the forwarded event applies the same movement to the modulator's amount.
    juce::Slider::mouseDrag(e);
    owner.forwardedMouseDrag(e.getEventRelativeTo(&owner));
}

// The base handler is not called, so the reset is entirely the owner's.
void QXVRandomizationSlider::SliderInternal::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isEnabled())
        owner.forwardedMouseDoubleClick(e.getEventRelativeTo(&owner));
}

void QXVRandomizationSlider::SliderInternal::modifierKeysChanged(const juce::ModifierKeys&)
{
    updateGeometry();
}

void QXVRandomizationSlider::SliderInternal::startedDragging()
{
    dragging = true;
}

void QXVRandomizationSlider::SliderInternal::stoppedDragging()
{
    dragging = false;
    // Makes up for the layout change that mouseExit() left out during the drag.
    if (!isMouseOver())
        updateGeometry();
}

void QXVRandomizationSlider::SliderInternal::paint(juce::Graphics& g)
{
    const auto l = static_cast<float>(barLength);
    const auto* p = owner.getBoundParameter();
    const auto track = valueTrack.toFloat();
    g.setColour(QXVPalette::grey1);
    g.fillRoundedRectangle(track, 2.0f);
    if (p != nullptr)
    {
        // The clip gives the square fills the track's rounded ends. It ends with this block, so it
        // cannot cut off the modulation bar drawn later.
        const juce::Graphics::ScopedSaveState saved(g);
        juce::Path clip;
        clip.addRoundedRectangle(track, 2.0f);
        g.reduceClipRegion(clip);
        const float plain = juce::jlimit(0.0f, 1.0f, p->getPlainValue());
        g.setColour(QXVPalette::grey3);
        g.fillRect(0.0f, track.getY(), plain * l, track.getHeight());
        if (isEnabled())
        {
            auto* parameters = owner.processorInterface != nullptr
                                   ? owner.processorInterface->getParameterManager()
                                   : nullptr;
            // The modulated fill is laid over the plain one. With a plain value of 0.4 and a
            // modulated one of 0.2, the lighter layer covers 0 to 6 of the 30 pixels and the plain
            // colour shows from 6 to 12; with a modulated 0.7 the upper layer reaches 21 and hides
            // the plain one.
            const float modulated =
                parameters != nullptr ? parameters->getModulatedValue(owner.getParameterIndex()) : 0.0f;
            // The manager's value is normalised, so it is converted to the parameter's plain range
            // before it is drawn on the same scale as the plain value.
            const auto q = static_cast<float>(
                p->getActiveRange().range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, modulated)));
            g.setColour(QXVPalette::grey5);
            g.fillRect(0.0f, track.getY(), juce::jlimit(0.0f, 1.0f, q) * l, track.getHeight());
        }
    }
    if (p != nullptr && owner.isListeningToTree())
    {
        const auto bar = modulationBar.toFloat();
        g.setColour(QXVPalette::grey1);
        g.fillRoundedRectangle(bar, 2.0f);
        const juce::Graphics::ScopedSaveState saved(g);
        juce::Path clip;
        clip.addRoundedRectangle(bar, 2.0f);
        g.reduceClipRegion(clip);
        // The bar starts at the plain value and grows right for a positive amount, left for a
        // negative one, cut at the ends. At 0.5 (u = 15), an amount of 0.8 asks for 24 pixels and
        // gets 15, while -0.25 fills 7.5 to 15. A zero amount leaves the empty bar.
        const float u = juce::jlimit(0.0f, 1.0f, p->getPlainValue()) * l;
        const float amount = static_cast<float>(static_cast<double>(owner.getPropertyValueOr(0.0)));
        const float a = std::abs(l * amount);
        auto* modulation = modulationOf(owner.processorInterface);
        if (modulation != nullptr)
            g.setColour(
                modulation->getModulationColours(owner.getParameterIndex(), owner.displayedModulator).first);
        if (amount > 0.0f)
            g.fillRect(u, bar.getY(), juce::jmin(a, l - u), bar.getHeight());
        else if (amount < 0.0f)
            g.fillRect(juce::jmax(u - a, 0.0f), bar.getY(), u - juce::jmax(u - a, 0.0f), bar.getHeight());
    }
}

//==============================================================================
QXVRandomizationSlider::QXVRandomizationSlider(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVValueTreeControlBase(processorInterface),
      QXVParameterControlBase(processorInterface), QXVModulationHighlightState::Listener(processorInterface),
      slider(*this)
{
    ++barCount;
    lockable = true;
    addAndMakeVisible(slider);
    slider.addListener(this);
    slider.updateGeometry();
    setCachedImageEnabled(*this, true);
}

QXVRandomizationSlider::~QXVRandomizationSlider()
{
    // Frame callbacks and slider notifications are stopped before the members they use are
    // destroyed.
    setCallVBlankCallback(false);
    slider.removeListener(this);
    --barCount;
}

int QXVRandomizationSlider::getNumInstances() noexcept
{
    return barCount.load();
}

float QXVRandomizationSlider::getAmount() const
{
    const auto* p = getBoundParameter();
    return p != nullptr ? p->getValue() : 0.0f;
}

void QXVRandomizationSlider::resized()
{
    slider.setBounds(getLocalBounds());
    slider.updateGeometry();
}

// Redraws on each frame so that the bar follows the modulated value, which paint() polls.
// onModulatorConnectionChanged switches this on just while a modulator is displayed.
void QXVRandomizationSlider::vBlankCallback(double)
{
    if (!isShownInWindow(*this) || !isEnabled())
        return;
    repaint();
}

void QXVRandomizationSlider::onParameterAttached()
{
    const auto* p = getBoundParameter();
    if (p == nullptr)
        return;
    setName(p->getName(100));
    slider.setNormalisableRange(p->getActiveRange().range);
    // The new parameter may display the same modulator number as the old one, yet its routing is a
    // different property; the reset keeps the equality test from skipping the rebind. Without a
    // modulation manager the value stays -2, which the other methods treat as no modulator, as
    // they do -1.
    displayedModulator = -2; // rebinds whatever it showed
    onModulatorConnectionChanged();
    const auto& shortName = p->getShortName();
    // The tooltip names the source without the suffix: a short name "Kick Random" is cut at 4 and
    // gives "Kick". A name without " Random" is used whole.
    const int cut = shortName.indexOfIgnoreCase(" Random");
    const auto name = cut >= 0 ? shortName.substring(0, cut) : shortName;
    slider.setTooltip("Random " + name + "\n\nAdjust the amount of randomization\nthat will be applied to " +
                      name + ".");
}

void QXVRandomizationSlider::onParameterValueChanged(float, float plainValue)
{
    // No notification is sent, or a change coming from the parameter would be written back to it
    // through sliderValueChanged.
    slider.setValue(plainValue, juce::dontSendNotification);
    repaint();
}

void QXVRandomizationSlider::onModulatorConnectionChanged()
{
    auto* modulation = modulationOf(processorInterface);
    const auto* p = getBoundParameter();
    if (modulation == nullptr || p == nullptr)
        return;
    const int m = modulation->getHighlightState().getDisplayedModulator(getParameterIndex());
    if (m == displayedModulator)
        return;
    displayedModulator = m;
    // The old routing's property is released before the new one is bound. With no modulator
    // nothing is bound, so paint() leaves out the second bar and a plain drag has no amount to
    // edit.
    detachFromProperty();
    if (m < 0)
    {
        setCallVBlankCallback(false);
        repaint();
    }
    else
    {
        attachToProperty(p->getModuleNumber(), p->getModulationPropertyId(0, m));
        setCallVBlankCallback(true);
    }
    slider.updateGeometry();
}

void QXVRandomizationSlider::modulationHighlightChanged()
{
    onModulatorConnectionChanged();
}

void QXVRandomizationSlider::sliderDragStarted(juce::Slider*)
{
    if (!isEnabled())
        return;
    // Opens the gesture that sliderDragEnded closes; the two must stay paired.
    if (auto* p = getBoundParameter())
        p->beginChangeGesture();
    // Both start values are recorded at the press: the first lets sliderValueChanged undo a
    // movement, the second is the base that forwardedMouseDrag adds its offset to.
    dragStartValue = static_cast<float>(slider.getValue());
    if (isListeningToTree())
        modulationStartAmount = static_cast<float>(static_cast<double>(getPropertyValueOr(0.0)));
}

void QXVRandomizationSlider::sliderValueChanged(juce::Slider*)
{
    auto* p = getBoundParameter();
    if (p == nullptr)
        return;
    // With an input connected, a drag without shift belongs to the modulator's amount, so the
    // slider is set back to its start value and the parameter is left alone. The silent set also
    // keeps this callback from calling itself.
    const bool modulated = QXVKnobModulation::anyInputConnected(processorInterface, *p);
    if (modulated && !shiftIsDown())
        slider.setValue(dragStartValue, juce::dontSendNotification);
    else
        p->setValueNotifyingHost(
            QXVParameter::toNormalised(p->getActiveRange(), static_cast<float>(slider.getValue())));
    // The container's label shows the randomisation amount during the drag, even when the value
    // was put back. The safe pointer is null once the container is gone.
    if (auto* container = knobContainer.getComponent())
        container->getValueLabel().updateText(QXVLabelMode::RandomisationAmount, -1, 1.0f);
    repaint();
}

void QXVRandomizationSlider::sliderDragEnded(juce::Slider*)
{
    if (!isEnabled())
        return;
    if (auto* p = getBoundParameter())
        p->endChangeGesture();
}

void QXVRandomizationSlider::forwardedMouseEnter(const juce::MouseEvent&)
{
    if (displayedModulator >= 0)
        if (auto* modulation = modulationOf(processorInterface))
            modulation->getHighlightState().setHighlightedModulator(displayedModulator);
}

void QXVRandomizationSlider::forwardedMouseDown(const juce::MouseEvent& e)
{
    // A right press without alt opens the menu and goes no further, so it cannot also toggle the
    // mod matrix.
    if (e.mods.isRightButtonDown() && !e.mods.isAltDown())
    {
        if (!isListening())
            return;
        QXVParameterContextMenu menu(*this, true);
        menu.showAndApply(*this, e);
        repaint();
        return;
    }
    auto* modulation = modulationOf(processorInterface);
    if (!e.mods.isCtrlDown() || modulation == nullptr || !modulation->isModMatrixAvailable())
        return;
    auto& matrix = modulation->getMatrixState();
    // A ctrl press on the parameter already selected in the matrix closes it; on another one it
    // moves the selection here.
    if (matrix.getSelectedParameter() == getParameterIndex())
    {
        postVoid(processorInterface, QXVMessageNames::CLOSE_MOD_MATRIX);
        return;
    }
    // The area is the bar in the editor's coordinates with a margin of 6 on each side. At (100,
    // 50), 40 wide and with a scale of 1.5, it starts at (94, 44) and is 40 * 1.5 + 12 = 72 wide.
    // Outside an editor frame a 12 by 12 square about the origin stands in.
    juce::Rectangle<float> area{-6.0f, -6.0f, 12.0f, 12.0f};
    if (auto* editor = findParentComponentOfClass<QXVEditorFrame>())
    {
        const auto topLeft = editor->getLocalPoint(this, juce::Point<float>());
        const auto scale = static_cast<float>(editor->getScaleFactor());
        area = {topLeft.x - 6.0f, topLeft.y - 6.0f, juce::jmax(0.0f, getWidth() * scale + 12.0f),
                juce::jmax(0.0f, getHeight() * scale + 12.0f)};
    }
    // The selection is stored before the open message is posted, so a receiver finds the new
    // parameter.
    matrix.setSelectedParameter(getParameterIndex(), area, area);
    postVoid(processorInterface, QXVMessageNames::OPEN_MOD_MATRIX);
}

void QXVRandomizationSlider::forwardedMouseDrag(const juce::MouseEvent& e)
{
    if (!isListeningToTree() || shiftIsDown())
        return;
    // One pixel is 0.01, measured from the press and not from the last event, so clamping loses
    // nothing: from 0.8, 50 pixels right stops at 1.0, and going back to 10 pixels gives 0.9.
    const float delta = static_cast<float>(juce::roundToInt(e.position.x - e.mouseDownPosition.x)) * 0.01f;
    setPropertyValue(static_cast<double>(juce::jlimit(-1.0f, 1.0f, modulationStartAmount + delta)));
}

void QXVRandomizationSlider::forwardedMouseDoubleClick(const juce::MouseEvent& e)
{
    const auto& mods = e.mods;
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isRightButtonDown())
        return;
    auto* p = getBoundParameter();
    if (p == nullptr)
        return;
    // Sets the parameter to its default and, if a modulator is displayed, that modulator's amount
    // to zero; other routings keep theirs.
    p->setPlainValueNotifyingHost(p->getActiveRange().defaultValue);
    if (QXVKnobModulation::anyInputConnected(processorInterface, *p) && displayedModulator >= 0)
        if (auto* modulation = modulationOf(processorInterface))
            modulation->setModAmount(getParameterIndex(), displayedModulator, 0.0f);
    modulationStartAmount = 0.0f;
}

bool QXVRandomizationSlider::isInterestedInDragSource(const SourceDetails& details)
{
    auto* modulation = modulationOf(processorInterface);
    const auto& d = details.description;
    // The description must be an array holding the tag and then the modulator's number. The size
    // test comes before the elements are read.
    return modulation != nullptr && isListening() && d.isArray() && d.size() >= 2 &&
           d[0].toString() == "modulation source" &&
           modulation->canAddModulation(getParameterIndex(), static_cast<int>(d[1]));
}

void QXVRandomizationSlider::itemDropped(const SourceDetails& details)
{
    // The repeated test also guarantees a modulation manager and a second element for the lines
    // below.
    if (!isInterestedInDragSource(details))
        return;
    auto* modulation = modulationOf(processorInterface);
    const int k = static_cast<int>(details.description[1]);
    modulation->addModulation(getParameterIndex(), k, true);
    modulation->getQuickViewState().showModulatorQuickView(getParameterIndex(), k);
}
