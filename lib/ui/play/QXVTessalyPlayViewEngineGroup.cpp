/*
 * Builds one row per synth sound source and keeps its look and solo state in step with the engine
 * node's state tree. A table indexed by the source enum supplies the property names, level
 * channels, instrument tab and icon, so the row itself has no code specific to one source. Changes
 * of the bound power value lead to a recolouring, and changes of the bound solo value to clearing
 * the other sources' solo properties and announcing the new state on the message bus. Rows share
 * nothing directly: they meet only in that state tree.
 */
#include "ui/play/QXVTessalyPlayViewEngineGroup.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVPalette.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

namespace
{
constexpr juce::uint32 textOn = QXVPalette::playPage::engineTextOn;
constexpr juce::uint32 textOff = QXVPalette::playPage::engineTextOff;
constexpr juce::uint32 outlineRest = QXVPalette::playPage::engineOutline;
constexpr juce::uint32 outlineLit = QXVPalette::playPage::engineOutlineLit;

// The five sources: name, active and solo properties, level channels,
// instrument tab and icon. The sub-oscillator's solo property keeps its
// stored name ("SmartOscSoloActive").
const std::array<QXVSoundSourceInfo, QXVNumSoundSources>& sourceTable()
{
    using namespace QXVBinaryData;
    // The order must match QXVTessalySoundSourceOptions, since the enum value is the index. Tabs
    // are shared: Osc A and Osc B both give 0, Sub and Sampler both give 2.
    static const std::array<QXVSoundSourceInfo, QXVNumSoundSources> table{{
        {"Osc A", "Wavetable1Active", "Wavetable1SoloActive", "OSC_A_LEFT", "OSC_A_RIGHT", 0,
         wavetable_tab_icon_svg, static_cast<size_t>(wavetable_tab_icon_svgSize)},
        {"Osc B", "Wavetable2Active", "Wavetable2SoloActive", "OSC_B_LEFT", "OSC_B_RIGHT", 0,
         wavetable_tab_icon_2_svg, static_cast<size_t>(wavetable_tab_icon_2_svgSize)},
        {"Grains", "GranularActive", "GranularSoloActive", "GRANULAR_LEFT", "GRANULAR_RIGHT", 1,
         grains_tab_icon_svg, static_cast<size_t>(grains_tab_icon_svgSize)},
        {"Sub", "SmartSubActive", "SmartOscSoloActive", "SUB_LEFT", "SUB_RIGHT", 2, sub_tab_icon_svg,
         static_cast<size_t>(sub_tab_icon_svgSize)},
        {"Sampler", "SamplerActive", "SamplerSoloActive", "SAMPLER_LEFT", "SAMPLER_RIGHT", 2,
         sampler_panel_icon_svg, static_cast<size_t>(sampler_panel_icon_svgSize)},
    }};
    return table;
}
} // namespace

const QXVSoundSourceInfo& getSoundSourceInfo(int source) noexcept
{
    const auto& table = sourceTable();
    // Both ends are checked, so -1 and 5 each fall back to entry 0 instead of reading outside the
    // table.
    return table[static_cast<size_t>(source >= 0 && source < QXVNumSoundSources ? source : 0)];
}

// The option is checked before it is stored in the const member, so later code can compare and
// index with `source` directly. The buttons must exist before the properties are attached, because
// attaching runs callbacks that use them.
QXVTessalyPlayViewEngineGroup::QXVTessalyPlayViewEngineGroup(QXVProcessorInterface* processorInterface,
                                                             QXVTessalySoundSourceOptions sourceOption)
    : QXVComponent(processorInterface),
      source(sourceOption >= 0 && sourceOption < QXVNumSoundSources ? sourceOption : QXVSoundSourceOscA)
{
    const auto& info = getSoundSourceInfo(source);
    const juce::String name(info.name);
    setInterceptsMouseClicks(true, true);
    setRepaintsOnMouseActivity(true);

    nameButton = std::make_unique<QXVButton>(processorInterface);
    // The name is a command, not a switch: a click must leave no toggle state behind.
    nameButton->setClickingTogglesState(false);
    nameButton->setStyle(QXVButtonLook::FlatSVGText);
    nameButton->setButtonText(name);
    nameButton->style->font = QXVFonts::inter12();
    nameButton->setTooltip("View " + name);
    setButtonIcon(*nameButton, info.iconData, info.iconSize);
    nameButton->onClick = [this] { nameClicked(); };

    powerButton = std::make_unique<QXVButton>(processorInterface);
    powerButton->setStyle(QXVButtonLook::FlatSVG);
    setButtonIcon(*powerButton, QXVBinaryData::FX_Power_Button_svg,
                  static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    {
        auto& style = *powerButton->style;
        style.colourOff = QXVPalette::grey5;
        style.colourOffOver = getPaletteCompanionColour(QXVPalette::grey5);
        style.colourOn = QXVPalette::violet2;
        style.colourOnOver = QXVPalette::violet1;
    }
    // Off is shown a quarter turn away from on. These are only the two candidate angles;
    // refreshColours() copies the matching one into the style.
    powerButton->iconRotationOff = juce::MathConstants<float>::halfPi;
    powerButton->iconRotationOn = 0.0f;
    powerButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix(name));
    // Set before attachToProperty(), or the initial value would arrive with nobody to react. The
    // callback also reaches soloButton, which is why that button is created before power is bound.
    powerButton->onBoundValueChanged = [this] { refreshColours(); };

    soloButton = std::make_unique<QXVButton>(processorInterface);
    soloButton->setStyle(QXVButtonLook::FlatSVG);
    setButtonIcon(*soloButton, QXVBinaryData::Mixer_Solo_Headphones_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::Mixer_Solo_Headphones_Icon_svgSize));
    soloButton->setTooltip("Solo " + name);
    soloButton->style->colourOn = QXVPalette::yellow1;
    soloButton->style->colourOnOver = QXVPalette::yellow2;
    soloButton->onBoundValueChanged = [this] { soloApplied(); };

    meter = std::make_unique<QXVInstrumentTabMeter>(processorInterface);
    meter->backgroundColour = QXVPalette::grey8;

    // Binding shows the engine's present values at once, so both callbacks run here.
    powerButton->attachToProperty(synthModule, info.activeProperty);
    // If the stored solo is on, this already clears the other sources' solo while the row is being
    // built.
    soloButton->attachToProperty(synthModule, info.soloProperty);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    meter->setMeterSources(graph != nullptr ? graph->getNode(synthModule) : nullptr, info.leftChannel,
                           info.rightChannel);
    meter->setCallVBlankCallback(true);

    for (juce::Component* child :
         {static_cast<juce::Component*>(powerButton.get()), static_cast<juce::Component*>(nameButton.get()),
          static_cast<juce::Component*>(soloButton.get()), static_cast<juce::Component*>(meter.get())})
    {
        addAndMakeVisible(child);
        // Children receive the mouse events over their own area, so the row listens to them too;
        // otherwise its outline would not be repainted as the pointer enters or leaves a button.
        child->addMouseListener(this, true);
    }
    refreshColours();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVTessalyPlayViewEngineGroup::~QXVTessalyPlayViewEngineGroup()
{
    // Runs while the children still exist, as the unique_ptr members are destroyed only after this
    // body.
    for (juce::Component* child :
         {static_cast<juce::Component*>(powerButton.get()), static_cast<juce::Component*>(nameButton.get()),
          static_cast<juce::Component*>(soloButton.get()), static_cast<juce::Component*>(meter.get())})
        child->removeMouseListener(this);
    unlistenAll();
}

void QXVTessalyPlayViewEngineGroup::resized()
{
    // Only the buttons' height follows the row; all x positions and the meter are fixed. In a row
    // 40 high the buttons are 38 high, and the meter spans y 13 to 27, centred on 20.
    const int h = getHeight();
    powerButton->setBounds(1, 1, 32, h - 2);
    nameButton->setBounds(48, 1, 83, h - 2);
    soloButton->setBounds(139, 1, 32, h - 2);
    meter->setBounds(170, 13, 10, 14);
}

void QXVTessalyPlayViewEngineGroup::refreshColours()
{
    const bool on = powerButton->getToggleState();
    const juce::Colour c(on ? textOn : textOff);
    powerButton->style->icon.rotation = on ? powerButton->iconRotationOn : powerButton->iconRotationOff;
    nameButton->style->colourOff = c;
    soloButton->style->colourOff = c;
    nameButton->repaint();
    soloButton->repaint();
    // Also redraws the power button, whose icon angle changed above.
    repaint();
}

void QXVTessalyPlayViewEngineGroup::nameClicked()
{
    auto* processor = getProcessorInterface();
    auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr;
    if (bus == nullptr)
        return;
    // The tab choice is posted ahead of the page switch.
    bus->postMessage(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, getSoundSourceInfo(source).instrumentTab,
                     {}, {}, {});
    bus->postMessage(QXVMessageNames::SHOW_VIEW, QXVMainPage::Engine, {}, {}, {});
}

void QXVTessalyPlayViewEngineGroup::soloApplied()
{
    // Runs for solo going on or off. Clearing happens only for on, so a row whose solo was just
    // cleared by another does not clear anything in turn. The message is posted in both cases,
    // even without a graph.
    auto* processor = getProcessorInterface();
    if (processor == nullptr)
        return;
    if (soloButton->getToggleState())
        if (auto* graph = processor->getAudioGraphManager())
        {
            // A ValueTree is a handle to shared data, so writing through this local copy changes
            // the node's own state. The null undo manager keeps the clearing out of any undo
            // history.
            auto tree = graph->getNodeStateTree(synthModule);
            // Only a property that changes tells the tree's listeners (the other rows' bindings).
            for (int other = 0; other < QXVNumSoundSources && tree.isValid(); ++other)
                if (other != source)
                    tree.setProperty(getSoundSourceInfo(other).soloProperty, false, nullptr);
        }
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED, {}, {}, {}, {});
}

void QXVTessalyPlayViewEngineGroup::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        refreshColours();
}

bool QXVTessalyPlayViewEngineGroup::isPointerOverRow() const
{
    return isMouseOver(true);
}

juce::Colour QXVTessalyPlayViewEngineGroup::getOutlineColour() const
{
    // Both conditions are needed: hovering over a source that is off keeps the resting outline.
    return juce::Colour(isPointerOverRow() && powerButton->getToggleState() ? outlineLit : outlineRest);
}

void QXVTessalyPlayViewEngineGroup::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    g.setColour(getOutlineColour());
    // The half-pixel inset keeps the 1-pixel stroke inside the bounds. A 200 by 40 row draws a 199
    // by 39 rectangle with radius 19.5, exactly half its height, giving round ends. The jmax calls
    // stop an empty row from producing negative sizes.
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f),
                           juce::jmax(h / 2.0f - 0.5f, 0.0f), 1.0f);
}
