/*
 * A knob with its labels, modulation amount slider and assignment arrow is kept in step with one
 * parameter. Parameter and routing changes reach the container, which binds its parts and decides
 * what the label shows; the user's drags go from the knob to the parameter as host gestures. One
 * forwarder brings the mouse events of the nested parts and the linked randomisation bar to the
 * handle methods. A frame callback runs while modulation is routed or a value still settles, and
 * repaints when a fresh snapshot differs from the one drawn. With nothing left to move, buffering
 * returns and the callback stops.
 */
#include "QXVKnobContainer.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVMenus.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/analytics/QXVSessionFunnel.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVEditorFrame.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterContextMenu.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVPropertyLabel.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

#include <atomic>

namespace
{
std::atomic<int> containerCount{0};

QXVModulationManager* modulationOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getModulationManager() : nullptr;
}

float modulatedValueOf(QXVProcessorInterface* processor, int index)
{
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    return parameters != nullptr ? parameters->getModulatedValue(index) : 0.0f;
}

// Without a processor or a bus the message is dropped. An argument left out arrives as a void var,
// which handleMessage reads in value4 as meaning every parameter.
void post(QXVProcessorInterface* processor, const char* name, juce::var v1 = {}, juce::var v2 = {},
          juce::var v3 = {}, juce::var v4 = {})
{
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(name, std::move(v1), std::move(v2), std::move(v3), std::move(v4));
}

bool isModulationSourceDescription(const juce::var& description)
{
    return description.isArray() && description.size() >= 2 &&
           description[0].toString() == "modulation source";
}

// The value 0..1 of a plain value through the parameter's active range.
float normalisedOf(const QXVParameter& p, double plain)
{
    return QXVParameter::toNormalised(p.getActiveRange(), static_cast<float>(plain));
}
} // namespace

// Values are compared exactly, so the smallest change counts as a difference and makes
// refreshSnapshot repaint.
bool QXVKnobModulationSnapshot::operator==(const QXVKnobModulationSnapshot& other) const
{
    return value == other.value && modulatedValue == other.modulatedValue &&
           randomisationValue == other.randomisationValue &&
           connectedModulators == other.connectedModulators && amounts == other.amounts &&
           liveModulation == other.liveModulation && depthRanges == other.depthRanges &&
           depthModulators == other.depthModulators;
}

//==============================================================================
QXVParameterKnob::QXVParameterKnob(QXVProcessorInterface* processorInterface, QXVKnobContainer& owner)
    : QXVParameterControlBase(processorInterface), container(owner)
{
    addListener(this);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setSliderSnapsToMousePosition(false);
    setMouseDragSensitivity(185);
    // Holding shift swaps the drag to velocity mode, where the pointer's speed sets the step.
    setVelocityModeParameters(1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    // From 225 to 495 degrees clockwise from the top: a sweep of 270 degrees, with the middle at
    // 360, straight up.
    setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
}

QXVParameterKnob::~QXVParameterKnob()
{
    // A knob deleted in the middle of a drag (the editor closed) still ends the host's gesture.
    if (auto* p = gestureParameter.get())
        p->endChangeGesture();
    gestureParameter = nullptr;
    removeListener(this);
    layerGroup.reset();
}

void QXVParameterKnob::repaintAllLayers()
{
    if (layerGroup != nullptr)
        layerGroup->repaintAllLayers();
}

void QXVParameterKnob::repaintForValue()
{
    if (layerGroup != nullptr)
        layerGroup->repaintForValue();
}

void QXVParameterKnob::onParameterValueChanged(float, float plainValue)
{
    // A drag in progress wins over a broadcast.
    if (isMouseButtonDown(true))
        return;
    // A value the knob shows already (a host sending it again) paints nothing.
    const double shown = getValue();
    setValue(plainValue, juce::dontSendNotification);
    // setValue snaps to the range and its interval, so the value is compared as it comes back:
    // with an interval of 0.1 and 0.5 on show, a broadcast of 0.52 stays 0.5 and paints nothing.
    if (getValue() != shown)
        repaintForValue();
}

void QXVParameterKnob::onParameterAttached()
{
    onParameterMappingChanged();
}

void QXVParameterKnob::onParameterMappingChanged()
{
    const auto* p = getBoundParameter();
    if (p == nullptr)
        return;
    setName(p->getName(100));
    auto range = p->getActiveRange().range;
    if (useIntervalOverride)
        range.interval = intervalOverride;
    // The alt modifier makes an alt-click reset to this value as well as a double click.
    setDoubleClickReturnValue(true, p->getActiveRange().defaultValue, juce::ModifierKeys::altModifier);
    setNormalisableRange(range);
    // Set after the new range, as the old one would clip it: 440 in a range of 0 to 1 would become
    // 1.
    setValue(p->getPlainValue(), juce::dontSendNotification);
}

void QXVParameterKnob::onModulatorConnectionChanged()
{
    repaintAllLayers();
}

void QXVParameterKnob::sliderValueChanged(juce::Slider*)
{
    // Changes that the parameter broadcasts are set with dontSendNotification and do not come back
    // through here, so no value is echoed to the host.
    if (isListening())
        if (auto* p = getBoundParameter())
            p->setValueNotifyingHost(normalisedOf(*p, getValue()));
    repaintForValue();
}

void QXVParameterKnob::sliderDragStarted(juce::Slider*)
{
    if (isListening())
        if (auto* p = getBoundParameter())
        {
            p->beginChangeGesture();
            // Remembered, so that sliderDragEnded and the destructor end the gesture on the
            // parameter that began it.
            gestureParameter = p;
        }
}

void QXVParameterKnob::sliderDragEnded(juce::Slider*)
{
    // The gesture that the drag opened ends, even if the knob was bound anew meanwhile.
    auto* open = gestureParameter.get();
    // Cleared before the call, so the destructor cannot end the same gesture a second time.
    gestureParameter = nullptr;
    if (open != nullptr)
        open->endChangeGesture();
    if (!isListening())
        return;
    if (auto* p = getBoundParameter())
    {
        // Broadcasts were ignored during the drag, so the knob now takes over what the parameter
        // holds.
        setValue(p->getPlainValue(), juce::dontSendNotification);
        repaintAllLayers();
    }
}

void QXVParameterKnob::mouseDown(const juce::MouseEvent& e)
{
    // A right press opens the container's menu: no drag, no gesture.
    if (e.mods.isRightButtonDown() && !e.mods.isAltDown())
        return;
    juce::Slider::mouseDown(e);
}

void QXVParameterKnob::mouseUp(const juce::MouseEvent& e)
{
    // The same test as in mouseDown: the slider must not see a release whose press it never got.
    if (e.mods.isRightButtonDown() && !e.mods.isAltDown())
        return;
    juce::Slider::mouseUp(e);
}

void QXVParameterKnob::resized()
{
    juce::Slider::resized();
    if (layerGroup == nullptr)
        return;
    const auto bounds = layerGroup->getSliderBounds();
    // setSize calls resized again; there the sizes agree, so it goes one level deep. A width of 0
    // is taken as no size given and leaves the knob as it is.
    if (bounds.getWidth() != 0 && (getWidth() != bounds.getWidth() || getHeight() != bounds.getHeight()))
        setSize(bounds.getWidth(), bounds.getHeight());
    layerGroup->setBounds(getLocalBounds());
}

//==============================================================================
// Hears the pointer events of the container and all its nested children
// (and of the linked randomisation bar) without the container hearing its
// own events twice.
class QXVKnobContainer::MouseForwarder : public juce::MouseListener
{
public:
    explicit MouseForwarder(QXVKnobContainer& c) : container(c) {}
    void mouseEnter(const juce::MouseEvent& e) override { container.handleMouseEnter(e); }
    void mouseExit(const juce::MouseEvent& e) override { container.handleMouseExit(e); }
    void mouseDown(const juce::MouseEvent& e) override { container.handleMouseDown(e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { container.handleMouseDoubleClick(e); }
    // Wheel turns need nothing here: a turn over a label (or a knob without
    // wheel control) passes up the parents to a scrolling view by itself.

private:
    QXVKnobContainer& container;
};

// Wakes the container's frames when the linked randomisation bar's value or
// routings change (its modulated value shows on the ring).
class QXVKnobContainer::BarWatch : public QXVParameterControlBase
{
public:
    BarWatch(QXVProcessorInterface* processorInterface, QXVKnobContainer& owner)
        : QXVParameterControlBase(processorInterface), container(owner)
    {
    }

protected:
    void onParameterValueChanged(float, float) override { container.wakeFrames(); }
    void onModulatorConnectionChanged() override { container.wakeFrames(); }

private:
    QXVKnobContainer& container;
};

// The parts are created before setStyle, which uses the labels, the slider and the dropdown
// without testing them. No parameter is bound yet: onParameterAttached fills in the rest.
QXVKnobContainer::QXVKnobContainer(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface),
      QXVParameterControlBase(processorInterface), QXVModulationHighlightState::Listener(processorInterface),
      knob(processorInterface, *this)
{
    ++containerCount;
    mouseForwarder = std::make_unique<MouseForwarder>(*this);
    addMouseListener(mouseForwarder.get(), true);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
    listenForMessage(QXVMessageNames::CUSTOM_MOD_CHANGED);
    listenForMessage(QXVMessageNames::END_CUSTOM_MOD_CHANGES);
    lockable = true;

    addAndMakeVisible(knob);
    // Behind the parts added next, so that they are drawn over it and get the pointer first where
    // they overlap.
    knob.toBack();
    valueLabel = std::make_unique<QXVParameterLabel>(processorInterface);
    propertyLabel = std::make_unique<QXVPropertyLabel>(processorInterface);
    addChildComponent(*valueLabel);
    addChildComponent(*propertyLabel);
    modulationSlider = std::make_unique<QXVModulationSlider>(processorInterface, this);
    addChildComponent(*modulationSlider);
    assignmentDropdown = std::make_unique<QXVModulationAssignmentDropdown>(processorInterface);
    addChildComponent(*assignmentDropdown);
    assignmentDropdown->onViewInModMatrix = [this] { selectParameterInModMatrix(); };

    setStyle(defaultStyle);
    setWantsKeyboardFocus(false);
    if (auto* group = knob.getLayerGroup())
    {
        // The colour the labels draw their text in (the framework's label colour is not used).
        valueLabel->textColour = group->getLabelColour();
        propertyLabel->textColour = group->getLabelColour();
    }
    updateFrameCallback();
}

// The order matters: notifications are shut off first, then frames and listeners, and only then do
// the parts go, since a listener left behind would point to a dead object.
QXVKnobContainer::~QXVKnobContainer()
{
    // The parts going below may still notify the highlight state (a menu
    // left open): from here on this container hears nothing.
    destroying = true;
    modulationSlider->forgetOpenMenu();
    setCallVBlankCallback(false);
    barWatch.reset();
    settingsTree.removeListener(this);
    // The bar is not owned and may outlive the container, whose forwarder it would still call.
    if (auto* bar = randomisationSlider.getComponent())
        bar->removeMouseListener(mouseForwarder.get());
    removeMouseListener(mouseForwarder.get());
    onMouseEnter = nullptr;
    onMouseExit = nullptr;
    if (listeningToModulationSlider)
        modulationSlider->removeListener(this);
    assignmentDropdown.reset();
    modulationSlider.reset();
    valueLabel.reset();
    propertyLabel.reset();
    --containerCount;
}

int QXVKnobContainer::getNumInstances() noexcept
{
    return containerCount.load();
}

void QXVKnobContainer::setStyle(QXVKnobLook::Look newStyle)
{
    // A refused style changes nothing. After this test a layer group is taken to exist.
    if (!knob.setLayerGroupStyle(newStyle))
        return;
    style = newStyle;
    auto* group = knob.getLayerGroup();
    if (group->resizesContainer() && !keepSize)
        setSize(group->getContainerBounds().getWidth(), group->getContainerBounds().getHeight());
    valueLabel->setVisible(group->showsValueLabel());
    propertyLabel->setVisible(false);
    if (style == QXVKnobLook::HorizontalDryWet)
    {
        valueLabel->customText = "Wet";
        if (valueLabel->getFont() != group->getLabelFont())
            valueLabel->setFont(group->getLabelFont());
    }
    else
        valueLabel->customText = {};
    valueLabel->updateText(valueLabel->displayMode);
    // While frames run, the buffer stays off; setBufferedRendering sets it as the style asks once
    // they rest.
    if (!animating)
        setCachedImageEnabled(*this, group->usesBufferedRendering());
    if (isListening())
    {
        connectedCount = -1; // the display is refreshed whatever it showed
        onModulatorConnectionChanged();
    }
    // Called outright as well, since setSize runs it only on a real size change and a new style
    // moves the parts even at the same size.
    resized();
}

void QXVKnobContainer::resized()
{
    auto* group = knob.getLayerGroup();
    if (group == nullptr)
        return;
    for (juce::Label* label :
         {static_cast<juce::Label*>(valueLabel.get()), static_cast<juce::Label*>(propertyLabel.get())})
    {
        if (label->getFont() != group->getLabelFont())
            label->setFont(group->getLabelFont());
        if (label->getJustificationType() != group->getLabelJustification())
            label->setJustificationType(group->getLabelJustification());
    }
    modulationSlider->setBounds(group->getModulationSliderBounds());
    assignmentDropdown->setBounds(group->getModulationDropdownBounds());

    if (group->resizesContainer() && !keepSize)
    {
        const auto before = getBounds();
        const auto size = group->getContainerBounds();
        if (size.getWidth() != before.getWidth() || size.getHeight() != before.getHeight())
        {
            // Keeps its centre; the size change calls resized again.
            setBounds(juce::Rectangle<int>(size.getWidth(), size.getHeight()).withCentre(before.getCentre()));
            // The nested call has placed the rest already. A container of 60 by 60 at (70, 70)
            // that becomes 80 by 80 moves to (60, 60), as its centre stays at (100, 100).
            return;
        }
    }
    const auto sliderBounds = group->getSliderBounds();
    knob.setBounds(sliderBounds);

    const int width = getWidth(), height = getHeight();
    const int labelWidth = static_cast<int>(group->getLabelWidthFactor() * static_cast<float>(width));
    // The default label is 16 high and ends 4 pixels above the bottom: in a height of 80 it runs
    // from 60 to 76. A group's own top, when not 0, replaces this with a label 14 high.
    int top = height - 20, labelHeight = 16;
    if (group->getLabelTop() != 0)
    {
        top = group->getLabelTop();
        labelHeight = 14;
    }
    // Placement 1 centres the label on the knob, 0 on the container, and any other number leaves
    // it at the left edge. With a width of 100 and a factor of 0.5, placement 0 gives 50 - 25 =
    // 25.
    int left = 0;
    if (group->getLabelPlacement() == 1)
        left = sliderBounds.getX() + sliderBounds.getWidth() / 2 - labelWidth / 2;
    else if (group->getLabelPlacement() == 0)
        left = width / 2 - labelWidth / 2;
    juce::Rectangle<int> labelBounds(left, top, labelWidth, labelHeight);
    // 4 lower and 3 shorter: a label from 60 to 76 then runs from 64 to 77.
    if (style == QXVKnobLook::LightSteelMini || style == QXVKnobLook::DarkSteelMini)
        labelBounds = labelBounds.translated(0, 4).withHeight(labelHeight - 3);
    // Replaces the computed place altogether: in a container of 120 by 24 the label is 35 by 18 at
    // (61, 2).
    if (style == QXVKnobLook::HorizontalDryWet)
        labelBounds = {width - 59, 2, 35, height - 6};
    valueLabel->setBounds(labelBounds);
    propertyLabel->setBounds(labelBounds);
}

void QXVKnobContainer::paint(juce::Graphics& g)
{
    // A transparent colour means no halo. What is drawn here lies behind the child components, so
    // it shows as a rim around them.
    if (haloColour.isTransparent())
        return;
    g.setColour(haloColour);
    if (modulationSlider->isVisible())
    {
        auto area = modulationSlider->getBounds().toFloat();
        area.setSize(juce::jmax(area.getWidth(), -8.0f), juce::jmax(area.getHeight(), -8.0f));
        // 4 pixels more on each side: a slider of 20 by 20 gets an ellipse of 28 by 28.
        g.fillEllipse(area.expanded(4.0f));
    }
    if (assignmentDropdown->isVisible() && !assignmentDropdown->arrowPath.isEmpty())
    {
        // The arrow's path is in the dropdown's own coordinates and is moved to the container's.
        // The stroke of 8 straddles the outline, so it too reaches 4 pixels out.
        const auto moved = juce::AffineTransform::translation(assignmentDropdown->getPosition().toFloat());
        g.fillPath(assignmentDropdown->arrowPath, moved);
        g.strokePath(assignmentDropdown->arrowPath, juce::PathStrokeType(8.0f), moved);
    }
}

void QXVKnobContainer::setRandomisationSlider(QXVRandomizationSlider* slider)
{
    // The old bar would otherwise go on sending its pointer events here.
    if (auto* previous = randomisationSlider.getComponent())
        previous->removeMouseListener(mouseForwarder.get());
    randomisationSlider = slider;
    if (slider != nullptr)
    {
        slider->knobContainer = this;
        slider->addMouseListener(mouseForwarder.get(), true);
    }
    knob.randomisationControl = slider;
    valueLabel->randomisationSource = slider;
    barWatch.reset();
    // The watch is made only for a bar that is bound by now, so bind the bar before linking it.
    if (slider != nullptr && slider->isListening())
    {
        barWatch = std::make_unique<BarWatch>(processorInterface, *this);
        barWatch->attachToParameter(slider->getParameterIndex());
    }
    wakeFrames();
}

bool QXVKnobContainer::isRandomisationRouted() const
{
    auto* bar = randomisationSlider.getComponent();
    const auto* p = bar != nullptr && bar->isListening() ? bar->getBoundParameter() : nullptr;
    return p != nullptr && QXVKnobModulation::anyInputConnected(processorInterface, *p);
}

// connectedCount is -1 while the count is unknown, hence the test for more than 0. animating alone
// keeps the frames on, so it must be cleared before they can stop.
bool QXVKnobContainer::needsFrames() const noexcept
{
    return animating || framesToSettle > 0 ||
           (isListening() && (connectedCount > 0 || (barWatch != nullptr && isRandomisationRouted())));
}

void QXVKnobContainer::updateFrameCallback()
{
    setCallVBlankCallback(!destroying && needsFrames());
}

void QXVKnobContainer::wakeFrames()
{
    if (destroying)
        return;
    // Restarts the countdown that vBlankCallback runs, so each new change gives the modulated
    // value the full number of frames to follow.
    framesToSettle = settleFrames;
    updateFrameCallback();
}

int QXVKnobContainer::countConnectedInputs() const
{
    const auto* p = getBoundParameter();
    auto* processor = getParameterProcessor();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (p == nullptr || !p->isModulatable() || graph == nullptr)
        return 0;
    int n = 0;
    // The modulation inputs are consecutive channels, one per source: with a first channel of 4, i
    // = 2 is channel 6.
    for (int i = 0; i < QXVParameter::numModulationSources; ++i)
        n += graph->isInputConnected(p->getModuleNumber(), p->getModInputChannel() + i) ? 1 : 0;
    return n;
}

//==============================================================================
void QXVKnobContainer::onParameterAttached()
{
    const int p = getParameterIndex();
    knob.attachToParameter(p);
    valueLabel->attachToParameter(p);
    assignmentDropdown->parameterIndex = p;
    // -1 matches no real count, so the call below cannot return early as unchanged.
    connectedCount = -1;
    onModulatorConnectionChanged();
    setLabelMode(QXVLabelMode::Name);
}

void QXVKnobContainer::onParameterValueChanged(float, float)
{
    // The knob repaints its layers itself when the value it shows moved.
    // The modulated value follows with the next audio block.
    wakeFrames();
    const bool overControls =
        modulationSlider->isMouseOverOrDragging() || assignmentDropdown->isMouseOverOrDragging();
    // A pointer resting on the knob keeps the value on show; over the modulation controls, or
    // outside, the label goes back to the name. A text being edited is left alone.
    if (!(isMouseOverOrDragging(true) && !overControls) && !isLabelEditing())
        setLabelMode(QXVLabelMode::Name);
    // Tells the containers showing this modulator its new value. value3 carries the label mode
    // number that handleMessage casts back, and the void value4 addresses every parameter.
    if (representedModulator >= 0)
        post(processorInterface, QXVMessageNames::CUSTOM_MOD_CHANGED, representedModulator, knob.getValue(),
             3, {});
    if (onValueChange)
    {
        const auto callback = onValueChange; // the callback may replace itself
        callback();
    }
}

const std::vector<int>& QXVKnobContainer::getConnectedModulators()
{
    // Every routing change counts as a parameter change: an unchanged count
    // means the list is the one taken last.
    const auto changes = QXVParameter::changeCount().load(std::memory_order_acquire);
    if (connectedModulatorsValid && changes == connectedModulatorsChangeCount)
        return connectedModulators;
    connectedModulators.clear();
    if (auto* modulation = modulationOf(processorInterface);
        modulation != nullptr && getBoundParameter() != nullptr)
    {
        const auto listed = modulation->getConnectedModulators(getParameterIndex());
        connectedModulators.assign(listed.begin(), listed.end());
    }
    // The count from before the listing is stored, so a change that arrives during it makes the
    // next call list again.
    connectedModulatorsChangeCount = changes;
    connectedModulatorsValid = true;
    ++connectionListings;
    return connectedModulators;
}

void QXVKnobContainer::onModulatorConnectionChanged()
{
    // Marked before the early returns, so the list and the settings are read again later even if
    // nothing is shown now.
    connectedModulatorsValid = false;
    settingsChanged = true;
    if (destroying || !isListening())
        return;
    // The routing's offset leaves the modulated value over the next blocks.
    wakeFrames();
    auto* modulation = modulationOf(processorInterface);
    if (modulation == nullptr)
        return;
    const int d = modulation->getHighlightState().getDisplayedModulator(getParameterIndex());
    const int n = countConnectedInputs();
    // Nothing visible differs: the same modulator is displayed and the same number is connected.
    // Setting connectedCount to -1 beforehand gets past this test.
    if (d == modulationSlider->modulator && n == connectedCount)
        return;
    // wakeFrames above ran with the old count; its settling frames keep the callback alive until
    // the new count is looked at.
    connectedCount = n;
    // Detached first, so the slider lets go of the previous modulator's property before it gets
    // another number.
    modulationSlider->detachFromProperty();
    modulationSlider->modulator = d;
    if (d != -1)
    {
        if (!listeningToModulationSlider)
        {
            modulationSlider->addListener(this);
            listeningToModulationSlider = true;
        }
        modulationSlider->parameterIndex = getParameterIndex();
        if (const auto* p = getBoundParameter())
            modulationSlider->attachToProperty(p->getModuleNumber(), p->getModulationPropertyId(0, d));
        modulationSlider->setVisible(true);
        modulationSlider->repaint();
    }
    else
        modulationSlider->setVisible(false);
    // With a single modulator there is none to choose between.
    assignmentDropdown->setVisible(n > 1);
    if (auto* group = knob.getLayerGroup())
        group->repaintAllLayers();
}

void QXVKnobContainer::modulationHighlightChanged()
{
    if (destroying)
        return;
    onModulatorConnectionChanged();
}

void QXVKnobContainer::sliderValueChanged(juce::Slider* slider)
{
    if (slider == modulationSlider.get())
        setLabelMode(QXVLabelMode::ModulationAmount, modulationSlider->modulator);
}

void QXVKnobContainer::sliderDragStarted(juce::Slider* slider)
{
    sliderValueChanged(slider);
}

void QXVKnobContainer::sliderDragEnded(juce::Slider* slider)
{
    // Releases the label from a text that a message put there, so vBlankCallback may write it
    // again.
    if (slider == modulationSlider.get())
        customModulationText = false;
}

void QXVKnobContainer::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        connectedModulatorsValid = false;
        settingsChanged = true;
        onModulatorConnectionChanged();
    }
    else if (name == QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES || name == QXVMessageNames::CUSTOM_MOD_CHANGED)
    {
        // value1 is the modulator, value2 its value, value3 the label mode and value4 the
        // parameter meant, or void for all. Only a container that displays this very modulator
        // reacts.
        const int m = static_cast<int>(message->value1);
        const bool forThis =
            message->value4.isVoid() || static_cast<int>(message->value4) == getParameterIndex();
        if (modulationSlider->isVisible() && modulationSlider->modulator == m && forThis)
        {
            valueLabel->updateText(static_cast<QXVLabelMode::Mode>(static_cast<int>(message->value3)), m,
                                   static_cast<float>(static_cast<double>(message->value2)));
            // Holds back the value text that vBlankCallback writes under the pointer, until the
            // end message or the end of a drag on the modulation slider.
            customModulationText = true;
        }
    }
    else if (name == QXVMessageNames::END_CUSTOM_MOD_CHANGES)
    {
        if (customModulationText)
        {
            customModulationText = false;
            setLabelMode(QXVLabelMode::Name);
        }
    }
}

//==============================================================================
bool QXVKnobContainer::isDisabledHere() const
{
    return !isEnabled();
}

bool QXVKnobContainer::isOnKnobOrLabels(const juce::MouseEvent& e) const
{
    auto* c = e.eventComponent;
    return c != nullptr &&
           (dynamic_cast<QXVParameterKnob*>(c) != nullptr || dynamic_cast<QXVParameterLabel*>(c) != nullptr ||
            dynamic_cast<QXVPropertyLabel*>(c) != nullptr);
}

bool QXVKnobContainer::isInRandomisationSlider(const juce::Component* c) const
{
    auto* bar = randomisationSlider.getComponent();
    return bar != nullptr && c != nullptr && (c == bar || bar->isParentOf(c));
}

bool QXVKnobContainer::isLabelEditing() const
{
    return valueLabel->isBeingEdited();
}

void QXVKnobContainer::setLabelMode(QXVLabelMode::Mode mode, int modulator)
{
    valueLabel->updateText(mode, modulator, 1.0f);
}

void QXVKnobContainer::postCustomModulation(const char* name)
{
    post(processorInterface, name, representedModulator, knob.getValue(), 3, {});
}

void QXVKnobContainer::handleMouseEnter(const juce::MouseEvent& e)
{
    if (isDisabledHere())
        return;
    // The bar and the modulation slider come first because they have texts of their own; for the
    // rest the parameter's value shows, unless a text is being edited.
    if (isInRandomisationSlider(e.eventComponent))
        setLabelMode(QXVLabelMode::RandomisationAmount);
    else if (e.eventComponent == modulationSlider.get())
    {
        hoveredModulationSlider = modulationSlider.get();
        setLabelMode(QXVLabelMode::ModulationAmount, modulationSlider->modulator);
    }
    else if (isMouseOver(true) && !isLabelEditing())
        setLabelMode(QXVLabelMode::Value);
    if (representedModulator >= 0 && isOnKnobOrLabels(e))
    {
        if (auto* modulation = modulationOf(processorInterface))
            modulation->getHighlightState().setHighlightedModulator(representedModulator);
        postCustomModulation(QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
    }
    // Runs for each part entered, so it may come several times while the pointer stays inside the
    // container.
    if (onMouseEnter)
        onMouseEnter();
}

void QXVKnobContainer::handleMouseExit(const juce::MouseEvent& e)
{
    if (isDisabledHere())
        return;
    // Leaving for another part of the same container is no real exit: the last branch keeps the
    // value text then, as isMouseOver(true) counts the children too.
    if (isInRandomisationSlider(e.eventComponent))
        setLabelMode(QXVLabelMode::Name);
    else if (e.eventComponent == modulationSlider.get())
    {
        hoveredModulationSlider = nullptr;
        setLabelMode(QXVLabelMode::Name);
    }
    else if (!isMouseOver(true) && !isLabelEditing() && !knob.isMouseOverOrDragging())
        setLabelMode(QXVLabelMode::Name);
    if (representedModulator >= 0 && isOnKnobOrLabels(e))
    {
        if (auto* modulation = modulationOf(processorInterface))
            modulation->getHighlightState().unhighlightModulator(representedModulator);
        post(processorInterface, QXVMessageNames::END_CUSTOM_MOD_CHANGES);
    }
    if (onMouseExit)
        onMouseExit();
}

void QXVKnobContainer::handleMouseDown(const juce::MouseEvent& e)
{
    auto* modulation = modulationOf(processorInterface);
    const bool onKnob = isOnKnobOrLabels(e);
    // Comes before the tests below, so the modulator is selected and the edit recorded with any
    // mouse button, and on a disabled container too.
    if (representedModulator >= 0 && onKnob)
    {
        if (modulation != nullptr)
            modulation->getHighlightState().setSelectedModulator(representedModulator);
        if (auto* analytics =
                processorInterface != nullptr ? processorInterface->getAnalyticsManager() : nullptr)
            analytics->recordEdit(QXVEditKind::MacroEdit);
    }
    if (isInRandomisationSlider(e.eventComponent) || isDisabledHere())
        return;
    if (e.mods.isRightButtonDown() && !e.mods.isAltDown())
    {
        if (e.eventComponent != nullptr && e.eventComponent->getComponentID() == "ModSlider")
            return;
        if (!isListening())
            return;
        QXVParameterContextMenu menu(*this, true);
        menu.showAndApply(*this, e);
        repaint();
        return;
    }
    if (modulation == nullptr || !modulation->isModMatrixAvailable())
        return;
    auto& matrix = modulation->getMatrixState();
    // Ctrl works as a toggle: a press on what the matrix has selected closes it, and any other
    // selects first and then opens, so the matrix opens with the selection set.
    if (e.mods.isCtrlDown())
    {
        // A modulator's knob works the modulator side only when the knob or a label is hit; a
        // press elsewhere in the container counts for its parameter.
        if (representedModulator < 0 || !onKnob)
        {
            const auto* p = getBoundParameter();
            if (p == nullptr || !p->isModulatable())
                return;
            if (matrix.getSelectedParameter() == getParameterIndex())
                post(processorInterface, QXVMessageNames::CLOSE_MOD_MATRIX);
            else
            {
                selectParameterInModMatrix();
                post(processorInterface, QXVMessageNames::OPEN_MOD_MATRIX);
            }
        }
        else if (matrix.getSelectedModulator() == representedModulator)
            post(processorInterface, QXVMessageNames::CLOSE_MOD_MATRIX);
        else
        {
            selectModulatorInModMatrix();
            post(processorInterface, QXVMessageNames::OPEN_MOD_MATRIX);
        }
        return;
    }
    // A plain press only moves a selection that the matrix already has on its modulator or global
    // side; it neither opens nor closes the matrix.
    if (representedModulator >= 0 && onKnob &&
        (matrix.getSelectedModulator() >= 0 || matrix.isGlobalMatrixSelected()))
        selectModulatorInModMatrix();
}

void QXVKnobContainer::handleMouseDoubleClick(const juce::MouseEvent& e)
{
    auto* p = getBoundParameter();
    // The forwarder reports double clicks on all nested parts; only those on the knob itself reset
    // the value.
    if (p == nullptr || e.eventComponent != &knob)
        return;
    const auto& mods = e.mods;
    // Modifiers have other uses on the knob: shift switches the drag mode, an alt-click resets,
    // and a ctrl press works the matrix.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isRightButtonDown())
        return;
    // The knob's return value: the parameter's default unless its owner chose another.
    const double target = knob.isDoubleClickReturnEnabled()
                              ? knob.getDoubleClickReturnValue()
                              : static_cast<double>(p->getActiveRange().defaultValue);
    p->setPlainValueNotifyingHost(static_cast<float>(target));
}

//==============================================================================
bool QXVKnobContainer::isInterestedInDragSource(const SourceDetails& details)
{
    auto* modulation = modulationOf(processorInterface);
    // The shape is tested before element 1 is read as the modulator number, so the order of these
    // conditions must stay.
    return modulation != nullptr && isListening() && isModulationSourceDescription(details.description) &&
           modulation->canAddModulation(getParameterIndex(), static_cast<int>(details.description[1]));
}

void QXVKnobContainer::itemDropped(const SourceDetails& details)
{
    // The routing may have changed since the drag began; a passed test also means that modulation
    // is not null below.
    if (!isInterestedInDragSource(details))
        return;
    auto* modulation = modulationOf(processorInterface);
    const int k = static_cast<int>(details.description[1]);
    const int p = getParameterIndex();
    modulation->addModulation(p, k, true);
    modulation->getQuickViewState().showModulatorQuickView(p, k);
    // Read at the moment of the drop: shift and alt together make the new routing bipolar.
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (mods.isShiftDown() && mods.isAltDown() && !mods.isRightButtonDown())
        modulation->setModBiPolar(p, k, true);
}

juce::Rectangle<float> QXVKnobContainer::areaInEditor(const juce::Component& c, bool scaleSize) const
{
    auto* editor = findParentComponentOfClass<QXVEditorFrame>();
    if (editor == nullptr)
        return {};
    // The position is converted by the editor, while the size is multiplied by hand: 40 by 40 at a
    // scale of 1.5 gives 60 by 60.
    const auto topLeft = editor->getLocalPoint(&c, juce::Point<float>());
    const float scale = scaleSize ? static_cast<float>(editor->getScaleFactor()) : 1.0f;
    return {topLeft.x, topLeft.y, static_cast<float>(c.getWidth()) * scale,
            static_cast<float>(c.getHeight()) * scale};
}

void QXVKnobContainer::selectParameterInModMatrix()
{
    auto* modulation = modulationOf(processorInterface);
    if (modulation == nullptr)
        return;
    // a is the container's area in the editor and b the knob's; the style corrects a in height and
    // b in width before both go to the matrix.
    auto a = areaInEditor(*this, true);
    const auto growVertically = [&a](float by) {
        // 40 high at y 100, grown by 2, becomes 44 high at y 98.
        a = {a.getX(), a.getY() - by, a.getWidth(), juce::jmax(0.0f, a.getHeight() + 2.0f * by)};
    };
    switch (style)
    {
    case QXVKnobLook::HorizontalLarge:
        growVertically(2.0f);
        break;
    case QXVKnobLook::HorizontalTiny:
        growVertically(4.0f);
        break;
    case QXVKnobLook::HorizontalDryWet:
        growVertically(5.0f);
        break;
    case QXVKnobLook::HorizontalGlide:
        growVertically(2.0f);
        break;
    default:
        break;
    }
    auto b = knob.getBounds().toFloat();
    // The knob's bounds are relative to the container, so the container's place in the editor is
    // added.
    if (auto* editor = findParentComponentOfClass<QXVEditorFrame>())
        b = b + editor->getLocalPoint(this, juce::Point<float>());
    const auto narrow = [&b](float by) {
        // 80 wide at x 10, narrowed by 24, becomes 32 wide at x 34; a knob narrower than twice the
        // amount ends at 0 instead of below.
        b = {b.getX() + by, b.getY(), juce::jmax(0.0f, b.getWidth() - 2.0f * by), b.getHeight()};
    };
    switch (style)
    {
    case QXVKnobLook::MacroSmall:
        narrow(10.0f);
        break;
    case QXVKnobLook::Gear:
        narrow(24.0f);
        break;
    case QXVKnobLook::HorizontalLarge:
        narrow(6.0f);
        break;
    case QXVKnobLook::HorizontalDryWet:
        narrow(22.0f);
        break;
    default:
        break;
    }
    modulation->getMatrixState().setSelectedParameter(getParameterIndex(), a, b);
}

void QXVKnobContainer::selectModulatorInModMatrix()
{
    auto* modulation = modulationOf(processorInterface);
    if (modulation == nullptr)
        return;
    juce::Path outline;
    if (auto* handle = sourceHandle.getComponent())
        outline.addEllipse(areaInEditor(*handle, true));
    else
        outline.addEllipse({});
    modulation->getMatrixState().setSelectedModulator(representedModulator, areaInEditor(*this, true),
                                                      outline);
}

//==============================================================================
void QXVKnobContainer::setBufferedRendering()
{
    // Undoes the unbuffered state that vBlankCallback sets up, as far as the style uses a buffer.
    // needsFrames reads animating, so call this before updateFrameCallback.
    if (auto* group = knob.getLayerGroup())
        setCachedImageEnabled(*this, group->usesBufferedRendering());
    animating = false;
}

void QXVKnobContainer::refreshSnapshot()
{
    const auto* p = knob.getBoundParameter();
    auto* modulation = modulationOf(processorInterface);
    if (p == nullptr || modulation == nullptr)
        return;
    const int index = getParameterIndex();
    // Filled in place and swapped with the shown snapshot at the end, so the two buffers
    // alternate.
    auto& next = nextSnapshot;
    next.value = p->getValue();
    next.modulatedValue = modulatedValueOf(processorInterface, index);
    next.connectedModulators = getConnectedModulators(); // keeps its capacity: no allocation
    // The stored settings are read again only after a write to the node's
    // state or a parameter or routing change; else they are the last ones.
    listenToSettings(!next.connectedModulators.empty());
    const auto changes = QXVParameter::changeCount().load(std::memory_order_acquire);
    if (changes != settingsChangeCount)
    {
        settingsChangeCount = changes;
        settingsChanged = true;
    }
    // Taken after listenToSettings, which sets settingsChanged when the tree is another one.
    const bool readSettings = settingsChanged;
    settingsChanged = false;
    if (readSettings)
    {
        ++settingsReadings;
        // Only connected slots are written below; the others must not keep an amount from an
        // earlier routing.
        next.amounts.fill(0.0f);
        next.depthRanges.fill(0.0f);
        next.depthModulators.fill(0.0f);
    }
    else
    {
        // After a swap next holds the snapshot before the shown one, so the settings are copied
        // from the shown one.
        next.amounts = knob.modulationSnapshot.amounts;
        next.depthRanges = knob.modulationSnapshot.depthRanges;
        next.depthModulators = knob.modulationSnapshot.depthModulators;
    }
    next.liveModulation.fill(0.0f);
    if (auto* bar = knob.randomisationControl.getComponent(); bar != nullptr && bar->isListening())
        next.randomisationValue = modulatedValueOf(processorInterface, bar->getParameterIndex());
    else
        next.randomisationValue = 0.0f;
    for (int k : next.connectedModulators)
    {
        // The number indexes fixed arrays, so one outside them is skipped.
        if (k < 0 || k >= QXVKnobModulationSnapshot::numModulators)
            continue;
        const auto slot = static_cast<size_t>(k);
        next.liveModulation[slot] = QXVKnobModulation::liveAmount(processorInterface, *p, k);
        if (!readSettings)
            continue;
        next.amounts[slot] = modulation->getModAmount(index, k);
        next.depthModulators[slot] =
            p->isModulatable()
                ? static_cast<float>(QXVKnobModulation::depthModulatorOf(processorInterface, *p, k))
                : 0.0f;
        next.depthRanges[slot] = modulation->getDepthModRange(index, k);
    }
    if (next != knob.modulationSnapshot)
    {
        // Must be worked out before the swap, after which next holds the old values.
        const bool randomisationMoved = next.randomisationValue != knob.modulationSnapshot.randomisationValue;
        std::swap(knob.modulationSnapshot, next);
        // The rings repaint only what moved visibly; other looks their whole layer.
        if (auto* rotary = dynamic_cast<QXVRotaryKnobLayerGroup*>(knob.getLayerGroup());
            rotary != nullptr && rotary->rings != nullptr)
            rotary->rings->refreshFrame();
        else if (auto* group = knob.getLayerGroup())
            group->repaintModulationLayer();
        if (auto* bar = randomisationSlider.getComponent(); bar != nullptr && randomisationMoved)
            bar->repaint();
    }
}

void QXVKnobContainer::listenToSettings(bool on)
{
    juce::ValueTree tree;
    if (const auto* p = knob.getBoundParameter(); on && p != nullptr)
        if (auto* graph =
                processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr)
            tree = graph->getNodeStateTree(p->getModuleNumber());
    if (tree == settingsTree)
        return;
    // Removed before the assignment, as a ValueTree that has listeners tells them when it is
    // pointed at another tree.
    settingsTree.removeListener(this);
    settingsTree = tree;
    if (settingsTree.isValid())
        settingsTree.addListener(this);
    // The settings at hand came from the previous tree, so the next snapshot must read them in
    // full.
    settingsChanged = true;
}

void QXVKnobContainer::vBlankCallback(double)
{
    const auto settle = [this]
    {
        if (framesToSettle > 0)
            --framesToSettle;
        // At 0 the callback is switched off, unless needsFrames finds another reason to go on.
        if (framesToSettle == 0)
            updateFrameCallback();
    };
    if (!isShownInWindow(*this) || !isEnabled())
    {
        // Nothing routed moves unseen: back to the buffer, and to rest.
        if (animating && connectedCount <= 0)
            setBufferedRendering();
        settle();
        return;
    }
    if (!isListening())
    {
        if (animating)
            setBufferedRendering();
        framesToSettle = 0;
        updateFrameCallback();
        return;
    }
    ++frameReads;
    // With a modulator connected every frame is refreshed; without one, only a moved value draws.
    bool draw = connectedCount > 0;
    if (!draw)
    {
        auto* bar = randomisationSlider.getComponent();
        if (bar != nullptr && bar->isListening())
        {
            const float value = modulatedValueOf(processorInterface, bar->getParameterIndex());
            if (value != lastRandomisationValue)
            {
                lastRandomisationValue = value;
                draw = true;
            }
        }
    }
    if (!draw)
    {
        // Nothing moved since the last snapshot. Buffering comes back before settle, because
        // animating would keep needsFrames true and the callback would not stop.
        if (knob.modulationSnapshot.modulatedValue ==
            modulatedValueOf(processorInterface, getParameterIndex()))
        {
            if (animating)
                setBufferedRendering();
            settle();
            return;
        }
        // The value still moves, so the countdown starts anew and runs out only while it stands
        // still.
        framesToSettle = settleFrames;
    }
    if (!animating)
    {
        // The buffer is dropped once, on the way into the animated state, and stays off until
        // setBufferedRendering.
        setCachedComponentImage(nullptr);
        repaint();
        animating = true;
    }
    refreshSnapshot();
    // Written at each refresh, as the value under the pointer moves; a message's text, the
    // modulation controls and a label being edited take precedence.
    if (!customModulationText && isMouseOverOrDragging(true) && !modulationSlider->isMouseOverOrDragging() &&
        !assignmentDropdown->isMouseOver() && !isLabelEditing())
        setLabelMode(QXVLabelMode::Value);
}
