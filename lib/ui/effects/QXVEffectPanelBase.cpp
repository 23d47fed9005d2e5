/*
 * Builds the frame that effect views share: a scaled backdrop, two level meters and a footer of
 * gain, mix, send and limiter controls, plus helpers that make, bind and lay out a view's own
 * controls. The constructor creates the parts unbound. nodeId has to be set before connectToNode,
 * because lookups and bindings go through it; bindFooter then attaches the footer and ends by
 * applying the bypass state. The footer knobs become children only once their parameters are
 * found. The backdrop and meters run apart from that path: the backdrop prepares its picture while
 * painting, and each meter polls its level state on the frame callback.
 */
#include "ui/effects/QXVEffectPanelBase.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVTopBarConstants.h"
#include "core/QXVLog.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEffectNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLabel.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVThreeStateButton.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
// The footer icons: two stacked chevrons for the input send, a soft-clip
// curve for the limiter.
void setIconOf(QXVSvg& icon, const void* data, int size)
{
    icon.setData(data, static_cast<size_t>(size));
}
} // namespace

//==============================================================================
QXVEffectPanelBackplate::QXVEffectPanelBackplate(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // The backplate covers the whole view, so it lets clicks through, both for itself and for any
    // child.
    setInterceptsMouseClicks(false, false);
    setCachedImageEnabled(*this, true);
}

// Only the pointer and size are stored here, so the bytes must stay alive until getPicture has
// decoded them. Nothing is decoded yet; dropping the scaled picture makes the next paint rebuild
// it.
void QXVEffectPanelBackplate::setImageData(const void* data, int size)
{
    // The address and size are compared, not the content: other bytes written into the same buffer
    // would not count as a new picture.
    if (data == imageData && size == imageSize)
        return;
    imageData = data;
    imageSize = size;
    sourceDirty = true;
    scaledImage = {};
    repaint();
}

void QXVEffectPanelBackplate::resized()
{
    const auto newArea = getLocalBounds().toFloat();
    if (newArea == area)
        return;
    area = newArea;
    // Without a scaled picture there is nothing to refresh. The first paint makes it, once the
    // display's real pixel scale is known, which saves a resampling at a provisional scale of 1.
    if (scaledImage.isValid())
        rebuild();
}

// The flag is cleared even when decoding gives an invalid image, so bad data is tried once and not
// again on each paint.
const juce::Image& QXVEffectPanelBackplate::getPicture()
{
    if (sourceDirty)
    {
        sourceImage = imageData != nullptr && imageSize > 0 ? QXVEmbeddedImages::get(imageData, imageSize)
                                                            : juce::Image();
        sourceDirty = false;
    }
    return sourceImage;
}

// Makes the scaled picture from the current area and pixelScale. Callers must have updated both
// first: resized() sets the area, paint() the scale.
void QXVEffectPanelBackplate::rebuild()
{
    // Written as "not greater than zero" so that a NaN size is turned away along with zero and
    // negative ones.
    if (imageData == nullptr || imageSize <= 0 || !(area.getWidth() > 0.0f) || !(area.getHeight() > 0.0f))
        return;
    getPicture();
    if (!sourceImage.isValid())
    {
        // An image that cannot be decoded leaves no scaled picture, and paint() then draws
        // nothing.
        scaledImage = {};
        return;
    }
    // Halves round up (646.5 is 647).
    const int w = juce::jmax(1, static_cast<int>(std::lround(area.getWidth() * pixelScale)));
    // A height of 431 at scale 1.5 gives 646.5 and so 647 pixels. The lower limit of 1 keeps a
    // sliver that rounds to 0 from asking for an empty image.
    const int h = juce::jmax(1, static_cast<int>(std::lround(area.getHeight() * pixelScale)));
    // A source that already has the target size is shared, since juce::Image is a
    // reference-counted handle, and loses no sharpness to resampling.
    scaledImage = sourceImage.getWidth() == w && sourceImage.getHeight() == h
                      ? sourceImage
                      : sourceImage.rescaled(w, h, juce::Graphics::highResamplingQuality);
    ++rebuilds;
}

// Clips to the rounded outline, brings the scaled picture up to date, then draws it. The saved
// state restores the caller's clip region at the end.
void QXVEffectPanelBackplate::paint(juce::Graphics& g)
{
    if (!isVisible())
        return;
    juce::Path outline;
    outline.addRoundedRectangle(getLocalBounds().toFloat(), cornerSize);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(outline);
    // The pixel scale is read from the graphics context, so a view moved to a display with another
    // scale is noticed at its next paint.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale != pixelScale || !scaledImage.isValid())
    {
        pixelScale = scale;
        rebuild();
    }
    // The target is the logical area, not the pixel size. Stretching absorbs the fraction of a
    // pixel that rounding added or removed, so no gap shows at the edges.
    if (scaledImage.isValid() && area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        g.drawImage(scaledImage, area, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
QXVEffectPanelMiniMeter::QXVEffectPanelMiniMeter(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), levelState(this)
{
    setInterceptsMouseClicks(false, false);
    setCallVBlankCallback(true);
}

QXVEffectPanelMiniMeter::~QXVEffectPanelMiniMeter()
{
    // Stops the frame callback before the level state and the stripes are destroyed, as a callback
    // after that would touch dead members.
    setCallVBlankCallback(false);
}

// Can be called again to point the meter at another node: the sources are replaced first, then the
// levels of the previous node are cleared.
void QXVEffectPanelMiniMeter::setNode(int module, bool output)
{
    nodeId = module;
    isOutput = output ? 1 : 0;
    leftKey = output ? "OUTPUT_AMP_LEFT" : "INPUT_AMP_LEFT";
    rightKey = output ? "OUTPUT_AMP_RIGHT" : "INPUT_AMP_RIGHT";
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    levelState.setMeterSources(graph != nullptr ? graph->getNode(module) : nullptr, leftKey, rightKey);
    levelState.reset();
    setCallVBlankCallback(true);
    // Called directly because the lean of the stripes depends on isOutput, and an unchanged size
    // would not trigger a new layout.
    resized();
}

// Rebuilds both stripes for the current size and direction. Each is 3 wide with a gap of 2 between
// them. At 29 by 20 the input meter's left stripe runs from x 0 to 3 at the bottom to x 21 to 24
// at the top; the output meter uses the mirror image.
void QXVEffectPanelMiniMeter::resized()
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const auto polygon = [](std::initializer_list<juce::Point<float>> points)
    {
        juce::Path p;
        bool first = true;
        for (auto point : points)
        {
            if (first)
                p.startNewSubPath(point);
            else
                p.lineTo(point);
            first = false;
        }
        p.closeSubPath();
        // Rounds the corners by one unit. The path has to be closed first, or its first corner
        // would stay sharp.
        return p.createPathWithRoundedCorners(1.0f);
    };
    if (isOutput == 0)
    {
        leftStripe = polygon({{0.0f, h}, {w - 8.0f, 0.0f}, {w - 5.0f, 0.0f}, {3.0f, h}});
        rightStripe = polygon({{5.0f, h}, {w - 3.0f, 0.0f}, {w, 0.0f}, {8.0f, h}});
    }
    else
    {
        leftStripe = polygon({{w - 5.0f, h}, {3.0f, 0.0f}, {0.0f, 0.0f}, {w - 8.0f, h}});
        rightStripe = polygon({{w, h}, {8.0f, 0.0f}, {5.0f, 0.0f}, {w - 3.0f, h}});
    }
    repaint();
}

void QXVEffectPanelMiniMeter::vBlankCallback(double)
{
    step(isShownInWindow(*this));
}

// Takes visibility as an argument, so a frame can be stepped without a window. Resetting while
// hidden means the meter starts from rest when it is shown again, not from an old level.
void QXVEffectPanelMiniMeter::step(bool showing)
{
    if (!showing)
    {
        levelState.reset();
        return;
    }
    levelState.update();
    if (levelState.needsRepaint)
    {
        // The flag is cleared here, by its consumer; left set, it would cause a repaint on every
        // frame.
        levelState.needsRepaint = false;
        repaint();
    }
}

// Draws the full stripes in the track colour, then the same stripes again in the level colour,
// clipped to the lit part at the bottom.
void QXVEffectPanelMiniMeter::paint(juce::Graphics& g)
{
    ++paints;
    g.setColour(juce::Colour(trackColour));
    if (!leftStripe.isEmpty())
        g.fillPath(leftStripe);
    if (!rightStripe.isEmpty())
        g.fillPath(rightStripe);

    const int w = getWidth(), h = getHeight();
    const float span = levelState.maxDb - levelState.minDb;
    const juce::Path* stripes[2] = {&leftStripe, &rightStripe};
    for (size_t c = 0; c < 2; ++c)
    {
        // Maps the level to a fraction of the dB range. An empty range counts as 0, which avoids a
        // division by zero.
        const float f = span > 0.0f ? (levelState.levelDb[c] - levelState.minDb) / span : 0.0f;
        // At height 20 a fraction of 0.25 gives 20 - 15 = 5 lit rows, from y 15 down. A fraction
        // of 1.2 would give 24 and is capped at 20; one below zero gives a negative count, which
        // is skipped next.
        const int lit = juce::jmin(h, h - juce::roundToInt(static_cast<float>(h) * (1.0f - f)));
        if (lit <= 0 || stripes[c]->isEmpty())
            continue;
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(0, h - lit, w, lit);
        const float clip = levelState.clipAlpha[c];
        // The clip share grows with the square of the clip light: 0.5 gives an even mix, and from
        // about 0.71 upwards the stripe has the full clip colour. A fading light therefore loses
        // its tint quickly at first.
        g.setColour(juce::Colour(levelColour)
                        .interpolatedWith(juce::Colour(clipColour), juce::jmin(1.0f, 2.0f * clip * clip)));
        g.fillPath(*stripes[c]);
    }
}

//==============================================================================
QXVEffectPanelBase::QXVEffectPanelBase(QXVProcessorInterface* processorInterface, const void* backplateData,
                                       int backplateSize, QXVFXGlobalOptionsConfig options,
                                       QXVEffectPanelType type)
    : QXVComponent(processorInterface), panelType(type), optionsConfig(options)
{
    // Added first so that it lies behind all later children.
    backplate = std::make_unique<QXVEffectPanelBackplate>(processorInterface);
    backplate->setImageData(backplateData, backplateSize);
    addAndMakeVisible(*backplate);

    inputMeter = std::make_unique<QXVEffectPanelMiniMeter>(processorInterface);
    outputMeter = std::make_unique<QXVEffectPanelMiniMeter>(processorInterface);
    // Set before any node is known, so that the first layout already draws this meter leaning the
    // right way.
    outputMeter->isOutput = 1;
    addAndMakeVisible(*inputMeter);
    addAndMakeVisible(*outputMeter);

    const auto& footer = QXVEffectHelpTexts::effectFooter();
    // Creates a footer knob without adding it as a child. _bindFooterControls adds it, so a knob
    // with no parameter is never shown.
    const auto makeFooterKnob =
        [&](std::unique_ptr<QXVKnobContainer>& slot, QXVKnobLook::Look style, const juce::String& tooltip)
    {
        slot = std::make_unique<QXVKnobContainer>(processorInterface);
        slot->setStyle(style);
        setControlTooltip(*slot, tooltip);
    };
    makeFooterKnob(inputGainKnob, QXVKnobLook::HorizontalTiny, footer.inputGain);
    makeFooterKnob(outputGainKnob, QXVKnobLook::HorizontalTiny, footer.outputGain);
    makeFooterKnob(dryWetKnob, QXVKnobLook::HorizontalDryWet, footer.dryWet);

    inputSendModeButton = std::make_unique<QXVButton>(processorInterface);
    inputSendModeButton->setStyle(QXVButtonLook::NeumorphicSVG);
    if (inputSendModeButton->style != nullptr)
    {
        setIconOf(inputSendModeButton->style->icon, QXVBinaryData::Send_Icon_svg,
                  QXVBinaryData::Send_Icon_svgSize);
        if (inputSendModeButton->style->shadow != nullptr &&
            inputSendModeButton->style->shadow->getStyle() != QXVShadowLook::ElevationBlack1)
        {
            inputSendModeButton->style->shadow->setStyle(QXVShadowLook::ElevationBlack1);
            inputSendModeButton->style->shadow->repaint();
        }
    }
    inputSendModeButton->setClickingTogglesState(true);
    inputSendModeButton->setTooltip(footer.inputSendMode);
    addAndMakeVisible(*inputSendModeButton);

    outputLimiterButton = std::make_unique<QXVThreeStateButton>(processorInterface);
    setIconOf(outputLimiterButton->icon, QXVBinaryData::Output_Clip_Small_svg,
              QXVBinaryData::Output_Clip_Small_svgSize);
    outputLimiterButton->useIcon = true;
    outputLimiterButton->setTooltip(footer.softClipLimiter);
    if (outputLimiterButton->getShadow().getStyle() != 18)
    {
        outputLimiterButton->getShadow().setStyle(QXVShadowLook::ElevationBlack1);
        outputLimiterButton->getShadow().repaint();
    }
    addAndMakeVisible(*outputLimiterButton);
}

QXVEffectPanelBase::~QXVEffectPanelBase()
{
    unlistenAll();
}

// Without an effect node nothing is bound, and the footer knobs stay out of the view.
void QXVEffectPanelBase::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    bindFooter();
}

// The default is empty. The name also appears in the warning of lookUpEffectNode.
juce::String QXVEffectPanelBase::getEffectName() const
{
    return {};
}

// Reaches only the children present at the time of the call, the preset bar included, so it has to
// run again after controls are added.
void QXVEffectPanelBase::updateBypassState()
{
    for (auto* child : getChildren())
        child->setEnabled(!bypassed);
    // The loop disabled the backplate with the rest; this undoes it, so the backdrop keeps its
    // normal look under bypass.
    backplate->setEnabled(true);
}

// Passing null just removes the current bar. The old bar leaves the child list before the
// assignment deletes it, and resized() places the new one.
void QXVEffectPanelBase::setSubPresetBar(std::unique_ptr<QXVEffectPanelPresetBar> bar)
{
    if (presetBar != nullptr)
        removeChildComponent(presetBar.get());
    presetBar = std::move(bar);
    if (presetBar != nullptr)
    {
        addAndMakeVisible(*presetBar, -1);
        resized();
    }
}

// Tells a missing node from one of another type only for the log text; callers get null in both
// cases. Without a processor there is no log, and the result is null without a warning.
QXVEffectNode* QXVEffectPanelBase::lookUpEffectNode() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* node = graph != nullptr ? graph->getNode(nodeId) : nullptr;
    auto* effect = dynamic_cast<QXVEffectNode*>(node);
    if (effect == nullptr && processor != nullptr)
        processor->log() << QXVLogLevel::WARN << "Effect view " << getEffectName() << ": node " << nodeId
                         << (node == nullptr ? " does not exist" : " is not an effect node")
                         << "; its controls stay unbound";
    return effect;
}

void QXVEffectPanelBase::bindFooter(const juce::Identifier& limiterProperty)
{
    inputSendModeButton->attachToProperty(nodeId, "InputSendMode");
    outputLimiterButton->attachToProperty(nodeId, limiterProperty);
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    if (parameters != nullptr)
    {
        const auto& list = parameters->getModuleParameters(nodeId);
        // The list is read by position, so its first three entries must stay input gain, output
        // gain and dry/wet. If it is shorter or has a null among them, all three knobs stay
        // unbound and unseen.
        if (list.size() >= 3 && list[0] != nullptr && list[1] != nullptr && list[2] != nullptr)
            _bindFooterControls(list[0]->getGlobalIndex(), list[1]->getGlobalIndex(),
                                list[2]->getGlobalIndex());
    }
    // Comes last so that knobs added just above also follow the bypass state.
    updateBypassState();
}

void QXVEffectPanelBase::_bindFooterControls(int inputGainIndex, int outputGainIndex, int dryWetIndex)
{
    inputGainKnob->attachToParameter(inputGainIndex);
    dryWetKnob->attachToParameter(dryWetIndex);
    outputGainKnob->attachToParameter(outputGainIndex);
    // The parent test keeps a second binding from adding the knobs again.
    for (auto* knob : {inputGainKnob.get(), outputGainKnob.get(), dryWetKnob.get()})
        if (knob->getParentComponent() != this)
            addAndMakeVisible(*knob);
    resized();
}

void QXVEffectPanelBase::listenForPresetLoads()
{
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
}

std::unique_ptr<QXVKnobContainer> QXVEffectPanelBase::makeKnob(QXVKnobLook::Look style) const
{
    auto knob = std::make_unique<QXVKnobContainer>(getProcessorInterface());
    knob->setStyle(style);
    return knob;
}

std::unique_ptr<QXVButton> QXVEffectPanelBase::makeButton(QXVButtonLook::Look style) const
{
    auto button = std::make_unique<QXVButton>(getProcessorInterface());
    button->setStyle(style);
    return button;
}

std::unique_ptr<QXVButton> QXVEffectPanelBase::makeTextToggle(const juce::String& caption) const
{
    auto button = makeButton(QXVButtonLook::NeumorphicText);
    button->setButtonText(caption);
    button->setClickingTogglesState(true);
    if (button->style != nullptr && button->style->shadow != nullptr)
        button->style->shadow->setStyle(QXVShadowLook::ElevationBlack2);
    return button;
}

std::unique_ptr<QXVButton> QXVEffectPanelBase::makeIconButton() const
{
    return createIconButton(getProcessorInterface());
}

std::unique_ptr<QXVDropdown> QXVEffectPanelBase::makeFlatTextDropdown(bool dropArrow) const
{
    auto dropdown = createFlatTextDropdown(getProcessorInterface());
    dropdown->getStyle().drawDropArrow = dropArrow;
    dropdown->getStyle().font = QXVFonts::inter10();
    dropdown->_updateLookAndFeel();
    return dropdown;
}

namespace
{
// Finds the object that takes a parameter binding. A dropdown is a wrapper, so its inner base is
// used; other controls must be bindable themselves, and null means that this one is not.
QXVParameterControlBase* parameterBindingOf(juce::Component& control)
{
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        return &dropdown->getDropdownBase();
    return dynamic_cast<QXVParameterControlBase*>(&control);
}

QXVValueTreeControlBase* propertyBindingOf(juce::Component& control)
{
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        return &dropdown->getDropdownBase();
    return dynamic_cast<QXVValueTreeControlBase*>(&control);
}
} // namespace

// Looks the parameter up by its full ID, the module ID, an underscore and the name: module "M" and
// name "Gain" give "M_Gain". The control is attached by global index, and only after every lookup
// has succeeded.
bool QXVEffectPanelBase::bindParameter(juce::Component& control, const juce::String& name) const
{
    auto* processor = getProcessorInterface();
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    auto* binding = parameterBindingOf(control);
    const auto moduleId = QXVModuleIds::moduleIdForNumber(nodeId);
    if (parameters == nullptr || binding == nullptr || moduleId.isEmpty())
        return false;
    auto* parameter = parameters->getParameter(moduleId + "_" + name);
    if (parameter == nullptr)
        return false;
    binding->attachToParameter(parameter->getGlobalIndex());
    return true;
}

bool QXVEffectPanelBase::bindProperty(juce::Component& control, const juce::Identifier& property) const
{
    auto* binding = propertyBindingOf(control);
    // A negative nodeId is the initial state, before the view has been given a node.
    if (binding == nullptr || nodeId < 0)
        return false;
    binding->attachToProperty(nodeId, property);
    return true;
}

// Null controls are skipped and the results of the single bindings are ignored, so one unknown
// name does not keep the rest from being bound.
void QXVEffectPanelBase::bindAll(std::initializer_list<Binding> bindings) const
{
    for (const auto& binding : bindings)
        if (binding.control != nullptr)
        {
            if (binding.isProperty)
                bindProperty(*binding.control, binding.name);
            else
                bindParameter(*binding.control, binding.name);
        }
}

const juce::Font& QXVEffectPanelBase::readoutFont()
{
    return QXVFonts::inter10();
}

// The control list holds raw pointers, so a control must leave it before its slot is overwritten,
// or the list would point to a deleted component.
void QXVEffectPanelBase::forgetControl(juce::Component* control)
{
    if (control != nullptr)
        controls.erase(std::remove(controls.begin(), controls.end(), control), controls.end());
}

// The composite controls are tested first, so their text goes to the inner part even if the
// wrapper could take a tooltip itself. A control that matches no case is left as it is.
void QXVEffectPanelBase::setControlTooltip(juce::Component& control, const juce::String& tooltip)
{
    if (auto* knob = dynamic_cast<QXVKnobContainer*>(&control))
        knob->getKnob().setTooltip(tooltip);
    else if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        dropdown->getDropdownBase().setTooltip(tooltip);
    else if (auto* readout = dynamic_cast<QXVValueReadoutSlider*>(&control))
        readout->getLabel().setTooltip(tooltip);
    else if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&control))
        client->setTooltip(tooltip);
}

// Must test the same types in the same order as setControlTooltip, or it would read from another
// component than the one written. The last case asks for juce::TooltipClient only, so controls
// that can show a tooltip but not be given one are covered too.
juce::String getControlTooltip(juce::Component& control)
{
    if (auto* knob = dynamic_cast<QXVKnobContainer*>(&control))
        return knob->getKnob().getTooltip();
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&control))
        return dropdown->getDropdownBase().getTooltip();
    if (auto* readout = dynamic_cast<QXVValueReadoutSlider*>(&control))
        return readout->getLabel().getTooltip();
    if (auto* client = dynamic_cast<juce::TooltipClient*>(&control))
        return client->getTooltip();
    return {};
}

//==============================================================================
juce::Rectangle<int> QXVEffectPanelBase::getControlArea() const
{
    // The strip runs from y 27 for 378 units; with the margins taken off, controls get x 12, y 33,
    // the width less 24 and a height of 366. The height comes from the footer's fixed position,
    // not from the view's own height.
    return juce::Rectangle<int>(0, barHeight + 1, getWidth(), juce::jmax(0, footerTop - barHeight - 1))
        .reduced(12, 6);
}

// The footer sits at fixed coordinates; only the backplate, the bar, the shadow outline and the
// dry/wet knob's centring follow the view's size. The parts made in the constructor are used
// unchecked, while the bar may be absent.
void QXVEffectPanelBase::resized()
{
    const int w = getWidth(), h = getHeight();
    backplate->setBounds(0, 0, w, h);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h),
                                QXVEffectPanelBackplate::cornerSize);
    getShadow().setShadowPath(outline);
    if (presetBar != nullptr)
        presetBar->setBounds(0, 1, w, barHeight);
    inputGainKnob->setBounds(9, 405, 130, 22);
    // The dry/wet knob keeps the size it already has and is only centred, so it must have one
    // before this runs. In a view 740 wide, a knob 100 wide starts at 370 - 50 = 320.
    const int dryWetWidth = dryWetKnob->getWidth(), dryWetHeight = dryWetKnob->getHeight();
    dryWetKnob->setBounds(w / 2 - dryWetWidth / 2, dryWetHeight / 2 + 406 - dryWetHeight / 2, dryWetWidth,
                          dryWetHeight);
    outputGainKnob->setBounds(569, 405, 130, 22);
    inputMeter->setBounds(174, 406, 29, 20);
    outputMeter->setBounds(543, 406, 29, 20);
    inputSendModeButton->setBounds(148, 405, 20, 20);
    outputLimiterButton->setBounds(708, 405, 20, 20);
}

namespace
{
// A control's size inside a grid cell: knobs and displays fill it, the
// smaller controls keep a size of their own, centred.
juce::Rectangle<int> fitInCell(juce::Component& c, juce::Rectangle<int> cell)
{
    // Starts from the full cell, which is what knobs and displays keep; the first matching type
    // below then sets a smaller size.
    int w = cell.getWidth(), h = cell.getHeight();
    if (auto* button = dynamic_cast<QXVButton*>(&c))
    {
        const bool captioned = button->getButtonText().isNotEmpty();
        w = captioned ? 84 : 30;
        h = captioned ? 26 : 30;
    }
    else if (auto* radio = dynamic_cast<QXVTwoOptionRadioButton*>(&c))
    {
        const bool vertical = radio->styleNumber == QXVTwoOptionLook::Vertical;
        w = vertical ? 72 : 112;
        h = vertical ? 56 : 26;
    }
    else if (dynamic_cast<QXVDropdown*>(&c) != nullptr || dynamic_cast<QXVValueReadoutSlider*>(&c) != nullptr)
        h = 26;
    else if (dynamic_cast<juce::SettableTooltipClient*>(&c) != nullptr &&
             dynamic_cast<QXVKnobContainer*>(&c) == nullptr)
        h = 26; // a small option such as the EQ's gain scale
    // Limits the preferred size to the cell: a captioned button, 84 by 26, becomes 60 by 26 in a
    // cell of 60 by 40 and does not spill over its neighbours.
    return cell.withSizeKeepingCentre(std::min(w, cell.getWidth()), std::min(h, cell.getHeight()));
}
} // namespace

// Fills the area row by row with equal cells. The items must not be null, as each is dereferenced.
// An empty list or a column count below 1 leaves everything where it is.
void QXVEffectPanelBase::layoutInGrid(const std::vector<juce::Component*>& items, juce::Rectangle<int> area,
                                      int columns)
{
    if (items.empty() || columns <= 0)
        return;
    // Rounds up, so a partly filled last row counts: 7 items in 4 columns give (7 + 3) / 4 = 2
    // rows.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    // Integer division leaves spare units at the right and bottom edges: a width of 650 in 4
    // columns gives cells of 162 and 2 units unused.
    const int cellWidth = area.getWidth() / columns;
    const int cellHeight = area.getHeight() / std::max(1, rows);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // In 4 columns the item at index 5 lands in column 1, row 1, counted from zero.
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        const juce::Rectangle<int> cell(area.getX() + column * cellWidth, area.getY() + row * cellHeight,
                                        cellWidth, cellHeight);
        // Taking 4 units off each side leaves 8 between neighbouring cells.
        items[i]->setBounds(fitInCell(*items[i], cell.reduced(4)));
    }
}
