/*
 * Puts an on/off switch for one sound source on a tab and tints its icon by the source's solo
 * state. The active, solo and direct-out flags live in the synth node's state tree; this code
 * keeps just the property names and reads the solo and direct-out flags afresh whenever it needs
 * them. setSoundSource has to come first, because it binds the inner button and supplies the names
 * without which the solo and menu actions do nothing. A solo change is written to the tree and
 * then announced, and the power buttons answer by reading their own flag again and recolouring.
 */
#include "QXVInstrumentTabPowerButton.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVViewColours.h"
#include "core/QXVMenus.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <array>

namespace
{
// Icon colours: off, off hovered, on, on hovered.
constexpr juce::uint32 soloColours[4] = {
    QXVPalette::instrumentTabPowerButton::soloOff, QXVPalette::instrumentTabPowerButton::soloOffOver,
    QXVPalette::instrumentTabPowerButton::soloOn, QXVPalette::instrumentTabPowerButton::soloOnOver};
// Used while the source is not soloed. refreshSoloColours copies either array slot by slot, so
// both must keep the same order.
constexpr juce::uint32 plainColours[4] = {
    QXVPalette::instrumentTabPowerButton::plainOff, QXVPalette::instrumentTabPowerButton::plainOffOver,
    QXVPalette::instrumentTabPowerButton::plainOn, QXVPalette::instrumentTabPowerButton::plainOnOver};

// The row number is the source number that the tab tables refer to, so rows cannot be reordered on
// their own. The table is built on the first call and lives until the program ends.
const std::array<QXVInstrumentSourceInfo, 5>& sourceTable()
{
    using namespace QXVBinaryData;
    // The sub-oscillator's solo and direct-out properties keep their stored names.
    static const std::array<QXVInstrumentSourceInfo, 5> table{{
        {"Osc A", "Wavetable1Active", "Wavetable1SoloActive", "Wavetable1DirectOutActive",
         wavetable_tab_icon_svg, static_cast<size_t>(wavetable_tab_icon_svgSize)},
        {"Osc B", "Wavetable2Active", "Wavetable2SoloActive", "Wavetable2DirectOutActive",
         wavetable_tab_icon_2_svg, static_cast<size_t>(wavetable_tab_icon_2_svgSize)},
        {"Granular", "GranularActive", "GranularSoloActive", "GranularDirectOutActive", grains_tab_icon_svg,
         static_cast<size_t>(grains_tab_icon_svgSize)},
        {"Sub", "SmartSubActive", "SmartOscSoloActive", "SmartOscDirectOutActive", sub_tab_icon_svg,
         static_cast<size_t>(sub_tab_icon_svgSize)},
        {"Sampler", "SamplerActive", "SamplerSoloActive", "SamplerDirectOutActive", sampler_tab_icon_svg,
         static_cast<size_t>(sampler_tab_icon_svgSize)},
    }};
    return table;
}
} // namespace

const QXVInstrumentSourceInfo* getInstrumentSourceInfo(int source) noexcept
{
    // The pointer leads into the static table, so a caller may keep it. The bound 5 must follow
    // the table's size.
    return source >= 0 && source < 5 ? &sourceTable()[static_cast<size_t>(source)] : nullptr;
}

QXVInstrumentTabPowerButton::QXVInstrumentTabPowerButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, true);
    setRepaintsOnMouseActivity(true);
    innerButton = std::make_unique<QXVButton>(processorInterface);
    innerButton->setStyle(QXVButtonLook::FlatSVG);
    innerButton->setClickingTogglesState(true);
    innerButton->onBoundValueChanged = [this]
    {
        if (onFollow)
        {
            // Runs a copy, so that a callback which replaces or clears onFollow does not destroy
            // the function it is running in.
            const auto callback = onFollow;
            callback();
        }
    };
    addAndMakeVisible(*innerButton);
}

QXVInstrumentTabPowerButton::~QXVInstrumentTabPowerButton() = default;

juce::String QXVInstrumentTabPowerButton::tooltipFor(const juce::String& sourceName)
{
    return sourceName + " Bypass" + "\n\n" +
           juce::String::charToString(static_cast<juce::juce_wchar>(0x2600)) +
           " Right-click to view solo and direct out options, or ctrl-click to toggle solo on/off.";
}

void QXVInstrumentTabPowerButton::setSoundSource(int source)
{
    soundSource = source;
    const auto* info = getInstrumentSourceInfo(source);
    innerButton->setTooltip(tooltipFor(info != nullptr ? info->name : ""));
    if (info != nullptr)
    {
        innerButton->attachToProperty(synthModule, info->activeProperty);
        setButtonIcon(*innerButton, info->iconData, info->iconSize);
        soloProperty = info->soloProperty;
        directOutProperty = info->directOutProperty;
    }
    // For an unknown source both names are still default-constructed and invalid, so no click
    // handlers are installed.
    if (soloProperty.isValid() && directOutProperty.isValid())
    {
        innerButton->onRightClick = [this](const juce::MouseEvent&) { showOptionsMenu(); };
        innerButton->onCtrlClick = [this](const juce::MouseEvent&) { toggleSolo(); };
    }
    // Later refreshes come with a message or a user action, so the first colours have to be set
    // here.
    refreshSoloColours();
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED);
}

// Fetched anew for each use. Without a processor or a graph the result is an invalid tree, which
// callers must test before they write to it.
juce::ValueTree QXVInstrumentTabPowerButton::synthTree() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(synthModule) : juce::ValueTree();
}

// Anything missing reads as false: a name not yet given, no tree, or a property without a usable
// value.
bool QXVInstrumentTabPowerButton::readFlag(const juce::Identifier& property) const
{
    if (!property.isValid())
        return false;
    const auto tree = synthTree();
    return tree.isValid() && QXVSettingRules::boolValue(tree.getProperty(property), false);
}

bool QXVInstrumentTabPowerButton::isSoloed() const
{
    return readFlag(soloProperty);
}

bool QXVInstrumentTabPowerButton::isDirectOut() const
{
    return readFlag(directOutProperty);
}

void QXVInstrumentTabPowerButton::refreshSoloColours()
{
    const auto& colours = isSoloed() ? soloColours : plainColours;
    auto& style = *innerButton->style;
    style.colourOff = juce::Colour(colours[0]);
    style.colourOffOver = juce::Colour(colours[1]);
    style.colourOn = juce::Colour(colours[2]);
    style.colourOnOver = juce::Colour(colours[3]);
    // Changing the style's fields alone does not redraw the button.
    innerButton->repaint();
}

void QXVInstrumentTabPowerButton::toggleSolo()
{
    if (!soloProperty.isValid())
        return;
    auto tree = synthTree();
    if (!tree.isValid())
        return;
    // Read before the writes below, so that the value inverted at the end is the one from before
    // the click.
    const bool soloed = isSoloed();
    // Only switching on touches the other sources. If Sub is soloed and Osc A is ctrl-clicked,
    // SmartOscSoloActive goes false first and Wavetable1SoloActive then goes true; a second
    // ctrl-click clears just the latter.
    if (!soloed)
        for (int other = 0; other < 5; ++other)
            if (const auto* info = getInstrumentSourceInfo(other);
                juce::Identifier(info->soloProperty) != soloProperty)
                tree.setProperty(info->soloProperty, false, nullptr); // only a change tells the listeners
    // Written after the others are cleared, so that a listener to the tree does not meet the old
    // and the new solo together.
    tree.setProperty(soloProperty, !soloed, nullptr);
    if (auto* bus =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED, {}, {}, {}, {});
    // Done directly as well, so that this button is right even when there is no message manager to
    // post to.
    refreshSoloColours();
}

void QXVInstrumentTabPowerButton::showOptionsMenu()
{
    if (!soloProperty.isValid() || !directOutProperty.isValid())
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Solo", true, isSoloed());
    menu.addItem(2, "Direct Out", true, isDirectOut());
    // The menu answers later, when this button may already be gone; the safe pointer is then null.
    juce::Component::SafePointer<QXVInstrumentTabPowerButton> self(this);
    QXVMenus::showAsync(menu, juce::PopupMenu::Options().withTargetComponent(this), this,
                        [self](int chosen)
                        {
                            if (self == nullptr)
                                return;
                            // Closing the menu without a choice gives 0, which matches neither
                            // branch.
                            if (chosen == 2)
                            {
                                // The flag is read again at the moment of the choice, so a change
                                // made while the menu was open is not overwritten with a stale
                                // value.
                                if (auto tree = self->synthTree(); tree.isValid())
                                    tree.setProperty(self->directOutProperty, !self->isDirectOut(), nullptr);
                                self->refreshSoloColours();
                            }
                            else if (chosen == 1)
                            {
                                self->toggleSolo();
                                // Tested again because toggleSolo writes to the tree and posts a
                                // message, and what runs in answer could delete this button.
                                if (self != nullptr)
                                    self->refreshSoloColours();
                            }
                        });
}

void QXVInstrumentTabPowerButton::resized()
{
    innerButton->setBounds(getLocalBounds());
}

void QXVInstrumentTabPowerButton::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && (message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
                               message->name == QXVMessageNames::ENGINE_SOLO_STATE_CHANGED))
        refreshSoloColours();
}
