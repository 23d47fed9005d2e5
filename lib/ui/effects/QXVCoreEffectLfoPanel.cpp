/*
 * Builds the LFO block's controls, binds them to one node and keeps their look and enabled state
 * in step with the bypass toggle. The constructor makes and styles the controls but binds none. An
 * owner resolves parameter indexes with findModulationIndexes and passes them to connectToNode,
 * which attaches each control and applies the bypass for the first time. From then on clicks,
 * property changes and finished loads all lead to _updateEnabledState, which reads the toggle,
 * updates the children and calls the owner back. Painting reads the same toggle, so no separate
 * bypass flag can drift from it.
 */
#include "ui/effects/QXVCoreEffectLfoPanel.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
// Returns a knob that is already a visible child of the owner, while the returned pointer alone
// owns it. The caller must store that pointer, because a dropped one deletes the knob and takes it
// out of the owner again.
std::unique_ptr<QXVKnobContainer> makeKnob(QXVComponent& owner, QXVProcessorInterface* p, int style,
                                           const juce::String& tooltip)
{
    auto knob = std::make_unique<QXVKnobContainer>(p);
    knob->setStyle(style);
    knob->getKnob().setTooltip(tooltip);
    owner.addAndMakeVisible(*knob);
    return knob;
}

// Ownership works as in makeKnob. Clicking flips the toggle state by itself, so a caller's onClick
// already reads the new state and must not flip it again.
std::unique_ptr<QXVButton> makeToggle(QXVComponent& owner, QXVProcessorInterface* p, int style,
                                      const juce::String& tooltip)
{
    auto button = std::make_unique<QXVButton>(p);
    button->setStyle(style);
    button->setClickingTogglesState(true);
    button->setTooltip(tooltip);
    owner.addAndMakeVisible(*button);
    return button;
}
} // namespace

// The texts are built once, at the first call, and later calls return the same object, so a
// reference to it stays valid while the program runs.
const QXVCoreEffectLfoPanel::HelpTexts& QXVCoreEffectLfoPanel::helpTexts()
{
    static const HelpTexts texts = []
    {
        const auto& block = QXVEffectHelpTexts::lfoBlock();
        HelpTexts t;
        t.depth = makeModulationDepthHelpText("the effect");
        t.rate = "LFO Rate\n\nAdjust the LFO Rate.";
        t.shape = "LFO Shape\n\nChoose from sine, triangle, downward ramp, or square LFO shapes.\n\n"
                  "With Snap off, these shapes can be continuously morphed.";
        t.randomize = "LFO Randomize\n\nAdjust the amount of LFO randomization.\n\n"
                      "Note that each waveform randomizes in a unique way.";
        t.stereoOffset = block.stereoOffset;
        t.bypass = block.modulationBypass;
        t.rateSync = "Rate Sync\n\nEnable BPM sync for the LFO Rate.";
        t.shapeSnap = "Shape Snap\n\nEnable snapping between LFO shapes.\n\n"
                      "When disabled, the LFO shapes are continuously morphed.";
        t.stereoRandomize = block.stereoRandomize;
        return t;
    }();
    return texts;
}

QXVCoreEffectLfoPanel::QXVCoreEffectLfoPanel(QXVProcessorInterface* p) : QXVComponent(p)
{
    const auto& texts = helpTexts();

    lfoDisplay = std::make_unique<QXVEffectMorphingLFODisplay>(p);
    addAndMakeVisible(*lfoDisplay);

    depthKnob = makeKnob(*this, p, QXVKnobLook::Gear, texts.depth);
    rateKnob = makeKnob(*this, p, QXVKnobLook::DarkSteelMini, texts.rate);
    shapeKnob = makeKnob(*this, p, QXVKnobLook::DarkSteelMini, texts.shape);
    randomizeKnob = makeKnob(*this, p, QXVKnobLook::DarkSteelMini, texts.randomize);
    stereoOffsetKnob = makeKnob(*this, p, QXVKnobLook::DarkSteelMini, texts.stereoOffset);

    lfoBypassButton = makeToggle(*this, p, 3, texts.bypass);
    setButtonIcon(*lfoBypassButton, QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    // Toggled on means bypassed, so the colours run the other way round from a usual power switch:
    // violet while the toggle is off and the LFO runs, grey while it is on.
    if (auto* style = lfoBypassButton->style.get())
    {
        style->colourOff = QXVPalette::violet2;
        style->colourOffOver = QXVPalette::violet1;
        style->colourOn = QXVPalette::grey5;
        style->colourOnOver = getPaletteCompanionColour(QXVPalette::grey5);
    }
    // These two angles are only stored here. _updateEnabledState picks one and writes it into the
    // style's icon: a quarter turn while bypassed, upright otherwise.
    lfoBypassButton->iconRotationOn = juce::MathConstants<float>::halfPi;
    lfoBypassButton->iconRotationOff = 0.0f;
    lfoBypassButton->onClick = [this] { _updateEnabledState(); };
    // A host, undo or load that writes the property reaches the block too.
    lfoBypassButton->onBoundValueChanged = [this] { _updateEnabledState(); };

    rateSyncButton = makeToggle(*this, p, 0, texts.rateSync);
    rateSyncButton->setButtonText("Sync");
    shapeSnapButton = makeToggle(*this, p, 0, texts.shapeSnap);
    shapeSnapButton->setButtonText("Snap");

    stereoRandomizeButton = makeToggle(*this, p, 10, texts.stereoRandomize);
    setButtonIcon(*stereoRandomizeButton, QXVBinaryData::Stereo_Randomize_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::Stereo_Randomize_Icon_svgSize));

    // A finished load of either kind runs the bypass rules again through handleMessage, so the
    // children match the toggle afterwards.
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
}

QXVCoreEffectLfoPanel::~QXVCoreEffectLfoPanel() = default;

// Looks up each parameter by the node's module id, an underscore and a fixed suffix. A null
// processor, a missing parameter manager or a node number without a module id gives -1 for all
// five. A single missing parameter gives -1 for its own entry and leaves the others intact.
QXVCoreEffectLfoPanel::ParameterIndexes QXVCoreEffectLfoPanel::findModulationIndexes(QXVProcessorInterface* p,
                                                                                     int nodeId)
{
    ParameterIndexes indexes;
    auto* parameters = p != nullptr ? p->getParameterManager() : nullptr;
    const auto moduleId = QXVModuleIds::moduleIdForNumber(nodeId);
    if (parameters == nullptr || moduleId.isEmpty())
        return indexes;
    // The global index is narrowed to a signed 32-bit value so that -1 can stand for "no such
    // parameter".
    auto indexOf = [&](const char* name)
    {
        auto* parameter = parameters->getParameter(moduleId + "_" + name);
        return parameter != nullptr ? static_cast<std::int32_t>(parameter->getGlobalIndex())
                                    : std::int32_t{-1};
    };
    indexes.depth = indexOf("ModDepth");
    indexes.rate = indexOf("ModRate");
    indexes.shape = indexOf("ModShape");
    indexes.randomize = indexOf("ModRandomize");
    indexes.phaseOffset = indexOf("ModPhaseOffset");
    return indexes;
}

// The order matters in two places: the rate knob must be attached before its bound parameter can
// be asked for, and the bypass toggle must be attached before the last call reads its state. An
// index of -1 is passed on to attachToParameter as it is, which is why the rate's bound parameter
// is checked for null.
void QXVCoreEffectLfoPanel::connectToNode(int nodeId, const ParameterIndexes& indexes,
                                          const juce::Identifier& bypassProperty,
                                          const juce::Identifier& rateMappingProperty,
                                          const juce::Identifier& shapeMappingProperty,
                                          const juce::Identifier& stereoRandomizeProperty)
{
    lfoDisplay->setModuleNumber(nodeId);

    depthKnob->attachToParameter(indexes.depth);
    rateKnob->attachToParameter(indexes.rate);
    // A switch between free and synced keeps the rate's speed, not the knob's position.
    if (auto* rate = rateKnob->getBoundParameter())
        rate->convertValueOnMappingChange.store(true);
    shapeKnob->attachToParameter(indexes.shape);
    randomizeKnob->attachToParameter(indexes.randomize);
    stereoOffsetKnob->attachToParameter(indexes.phaseOffset);

    lfoBypassButton->attachToProperty(nodeId, bypassProperty);
    rateSyncButton->attachToProperty(nodeId, rateMappingProperty);
    shapeSnapButton->attachToProperty(nodeId, shapeMappingProperty);
    stereoRandomizeButton->attachToProperty(nodeId, stereoRandomizeProperty);

    // The offset returns to 0 on a double-click, and also on a single click with Alt held, which
    // is what the third argument means.
    stereoOffsetKnob->getKnob().setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);

    _updateEnabledState();
}

bool QXVCoreEffectLfoPanel::isBypassed() const
{
    return lfoBypassButton->getToggleState();
}

// Safe to call repeatedly, since everything is derived from the toggle's current state. It covers
// every direct child, including any an owner adds to this block, so a child with enabling rules of
// its own needs them run again in onBypassChanged.
void QXVCoreEffectLfoPanel::_updateEnabledState()
{
    const bool bypassed = isBypassed();
    for (auto* child : getChildren())
        child->setEnabled(!bypassed);
    // The loop above has just disabled this button too when bypassed. Without this line the user
    // could not switch the LFO back on from here.
    lfoBypassButton->setEnabled(true);
    // The icon turns with the toggle at once, whichever road changed it.
    if (auto* style = lfoBypassButton->style.get())
    {
        const float angle = bypassed ? lfoBypassButton->iconRotationOn : lfoBypassButton->iconRotationOff;
        // The exact comparison is sound because both angles are stored constants, never computed
        // ones. It spares the button a repaint when nothing turned.
        if (style->icon.rotation != angle)
        {
            style->icon.rotation = angle;
            lfoBypassButton->repaint();
        }
    }
    repaint();
    if (onBypassChanged)
    {
        // The call goes through a copy, so a callback that replaces or clears onBypassChanged does
        // not destroy the function object while it is running.
        const auto callback = onBypassChanged;
        callback();
    }
}

void QXVCoreEffectLfoPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED)
        _updateEnabledState();
}

// The cover starts at y = 24, exactly where resized() ends the bypass button (0 to 24), so that
// button is never dimmed. It reaches down to y = 356 and from x = 1 to 177.
juce::Path QXVCoreEffectLfoPanel::coverOutline()
{
    juce::Path cover;
    cover.addRoundedRectangle(1.0f, 24.0f, 176.0f, 332.0f, 7.0f, 7.0f, false, false, true, true);
    return cover;
}

// Drawn after the children so that it lies over them. The colour's alpha is 0x40, about a quarter,
// so the disabled controls still show through.
void QXVCoreEffectLfoPanel::paintOverChildren(juce::Graphics& g)
{
    if (!isBypassed())
        return;
    g.setColour(juce::Colour(coverColour));
    g.fillPath(coverOutline());
}

// The vertical positions are fixed, while the horizontal ones use the panel's width and the knobs'
// own widths. The knobs are only moved here, never sized, so they must have their size before this
// runs.
void QXVCoreEffectLfoPanel::resized()
{
    const int w = getWidth();
    lfoBypassButton->setBounds(1, 0, 24, 24);
    lfoDisplay->setBounds(9, 32, 159, 57);
    depthKnob->setTopLeftPosition(w / 2 - depthKnob->getWidth() / 2, 88);
    rateKnob->setTopLeftPosition(4, 198);
    shapeKnob->setTopLeftPosition(w - shapeKnob->getWidth() - 4, 198);
    randomizeKnob->setTopLeftPosition(4, 279);
    stereoOffsetKnob->setTopLeftPosition(w - stereoOffsetKnob->getWidth() - 4, 279);
    // Each 60-pixel toggle is centred over its knob, hence the 30: a knob 80 wide at x = 4 puts it
    // at 4 + 40 - 30 = 14. The knobs must therefore be placed first.
    rateSyncButton->setBounds(rateKnob->getX() + rateKnob->getWidth() / 2 - 30, 181, 60, 18);
    shapeSnapButton->setBounds(shapeKnob->getX() + shapeKnob->getWidth() / 2 - 30, 181, 60, 18);
    stereoRandomizeButton->setBounds(w / 2 - 12, 263, 24, 24);
}
