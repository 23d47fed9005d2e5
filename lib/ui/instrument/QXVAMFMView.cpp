/*
 * Shows the FM/AM section of the synth node as a power switch above a column of source rows. Each
 * row binds its source menu, type switch and amount knob from the rowSpecs entry at its index, and
 * the panel then binds the row's on/off property. Two levels of enabling work together: the panel
 * enables or disables whole rows in _updateEnabledState, while a row enables its own children in
 * onPropertyValueChanged, and a control is usable only when both agree. Clicks, outside changes to
 * the bound power value and the two messages listened for all lead back to _updateEnabledState.
 */
#include "ui/instrument/QXVAMFMView.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVOptionLists.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"

#include <QXVBinaryData.h>

namespace
{
// Ties one row to the synth node. The amount is addressed by parameter number, the other bindings
// by property name.
struct RowSpec
{
    const char* tooltipName;
    const char* sourceProperty;
    const char* typeProperty;
    int amountParameter;
    const char* activeProperty;
};

// The position in this table is the row index and also the source number of getSoundSourceName, so
// the order here must match that switch and samplerRow.
constexpr RowSpec rowSpecs[QXVAMFMView::numRows] = {
    {"Osc A", "Wavetable1ModSource", "Wavetable1ModType", 233, "Wavetable1Active"},
    {"Osc B", "Wavetable2ModSource", "Wavetable2ModType", 252, "Wavetable2Active"},
    {"the Granular Sampler", "GranularModSource", "GranularModType", 215, "GranularActive"},
    {"the Sub", "SmartOscModSource", "SmartOscModType", 272, "SmartSubActive"},
    {"the Sampler", "SamplerModSource", "SamplerModType", 290, "SamplerActive"},
};

constexpr int samplerRow = 4;

// Gives an invalid tree when there is no interface or graph manager; reading a property from it
// with a default then yields the default.
juce::ValueTree synthState(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(QXVAMFMView::synthModule) : juce::ValueTree();
}
} // namespace

juce::String getSoundSourceName(int source, bool shortName)
{
    switch (source)
    {
    case 0:
        return "Osc A";
    case 1:
        return "Osc B";
    case 2:
        return shortName ? "Grains" : "Granular";
    case 3:
        return "Sub";
    case 4:
        return "Sampler";
    default:
        return {};
    }
}

//==============================================================================
std::vector<int> QXVAMFMView::SourceRow::offeredSources(int index)
{
    std::vector<int> offered;
    for (int m = 1; m <= 9; ++m)
        if (m != index + 2)
            offered.push_back(m);
    return offered;
}

QXVAMFMView::SourceRow::SourceRow(QXVProcessorInterface* processorInterface, int rowIndex)
    : QXVComponent(processorInterface), QXVValueTreeControlBase(processorInterface), index(rowIndex)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    name = getSoundSourceName(index, true);

    sourceDropdown = std::make_unique<QXVDropdown>(processorInterface);
    sourceDropdown->setStyle(QXVDropdownLook::DarkMini);
    sourceDropdown->getStyle().arrowMargin = 0;
    sourceDropdown->_updateLookAndFeel();
    // Ids are needed because the rows leave out different sources: source 3 is the second entry in
    // row 0 but the third in row 2. This is set before the property is attached below.
    sourceDropdown->getDropdownBase().useItemIds = true;
    addAndMakeVisible(*sourceDropdown);

    typeSwitch = std::make_unique<QXVTwoOptionRadioButton>(processorInterface);
    typeSwitch->setStyle(QXVTwoOptionLook::HorizontalGreyFill);
    typeSwitch->setOptionTexts("FM", "AM");
    typeSwitch->setTooltip(QXVHelpTexts::sourceModulation().modulationType);
    addAndMakeVisible(*typeSwitch);

    amountKnob = std::make_unique<QXVKnobContainer>(processorInterface);
    amountKnob->setStyle(QXVKnobLook::LightSteelMini);
    {
        auto& label = amountKnob->getValueLabel();
        label.customText = "Amount";
        label.updateText(label.displayMode);
    }
    addAndMakeVisible(*amountKnob);

    // A row outside the table keeps its controls, so the getters and resized still work, but they
    // are bound to nothing.
    if (index < 0 || index >= numRows)
        return;
    const auto& spec = rowSpecs[index];
    const auto& names = QXVOptionLists::modulationSourceNames();
    auto& box = sourceDropdown->getDropdownBase();
    auto* menu = box.getRootMenu();
    for (const int m : offeredSources(index))
    {
        // A name list that is too short gives an empty text, and the entry is then left out.
        const juce::String text = m < names.size() ? names[m] : juce::String();
        // Separators are placed by comparing names, so renaming one of these sources in the option
        // list would lose its separator.
        if (text == "Noise" || text == "Filter 1")
            menu->addSeparator();
        if (m != 0 && text.isNotEmpty())
            menu->addItem(m, text, true, false);
        if (text == "Feedback")
            menu->addSeparator();
    }
    box.attachToProperty(synthModule, spec.sourceProperty);
    typeSwitch->attachToProperty(synthModule, spec.typeProperty);
    amountKnob->attachToParameter(spec.amountParameter);
    box.setTooltip(QXVNumberedHelpTexts::getModulatorSourceHelpText(spec.tooltipName));
    amountKnob->getKnob().setTooltip(QXVNumberedHelpTexts::getFmAmAmountHelpText(spec.tooltipName));
}

QXVAMFMView::SourceRow::~SourceRow()
{
    // Detached while the children still exist, since a property change would run
    // onPropertyValueChanged and touch them.
    detachFromProperty();
}

bool QXVAMFMView::SourceRow::isSourceOn() const
{
    const auto value = getPropertyValueOr(false);
    // Only booleans and numbers can switch a source on. The integer 1 counts as on, while a
    // string, even "1", and a missing property count as off.
    return value.isBool() || value.isInt() || value.isInt64() || value.isDouble() ? static_cast<bool>(value)
                                                                                  : false;
}

void QXVAMFMView::SourceRow::onPropertyValueChanged(const juce::Identifier&)
{
    const bool on = isSourceOn();
    for (auto* child : getChildren())
        child->setEnabled(on);
    repaint();
}

// Runs after the children have painted, so the veil of a source that is off dims the controls as
// well.
void QXVAMFMView::SourceRow::paintOverChildren(juce::Graphics& g)
{
    if (isSourceOn())
        nameColour = juce::Colour(nameOnColour);
    else
    {
        if (!g.getClipBounds().isEmpty() && !veilPath.isEmpty())
        {
            g.setColour(juce::Colour(veilColour));
            g.fillPath(veilPath);
        }
        nameColour = juce::Colour(nameOffColour);
    }
    g.setColour(nameColour);
    juce::Graphics::ScopedSaveState saved(g);
    // A quarter turn anticlockwise maps (x, y) to (y, -x). The rectangle with x from -69 to -1 and
    // y from 1 to 22 thus becomes an upright strip at x 1 to 22 and y 1 to 69, read from bottom to
    // top.
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi));
    g.setFont(QXVFonts::inter10());
    g.drawText(name, juce::Rectangle<int>(-69, 1, 68, 21), juce::Justification::centred, true);
}

void QXVAMFMView::SourceRow::resized()
{
    const int w = getWidth(), h = getHeight();
    sourceDropdown->setBounds(37, 20, 84, 19);
    typeSwitch->setBounds(205, 21, 61, 18);
    amountKnob->setTopLeftPosition(118, 0);
    veilPath.clear();
    // The veil starts at 22, where the name strip ends, and stops 1 pixel before the right edge:
    // 22 to 272 in a row 273 wide. Only its right corners are rounded.
    veilPath.addRoundedRectangle(22.0f, 1.0f, static_cast<float>(w - 23), static_cast<float>(h - 2), 5.0f,
                                 5.0f, false, true, false, true);
}

//==============================================================================
QXVAMFMView::QXVAMFMView(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    setName("FM | AM");
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(false, false);
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::FM_Panel_Backplate_png,
                                               QXVBinaryData::FM_Panel_Backplate_pngSize));

    powerButton = std::make_unique<QXVButton>(processorInterface);
    powerButton->setStyle(QXVButtonLook::InstrumentPowerButton);
    powerButton->setButtonText("FM/AM");
    if (auto* style = powerButton->style.get())
        style->icon.setData(QXVBinaryData::Power_Button_Small_svg,
                            static_cast<size_t>(QXVBinaryData::Power_Button_Small_svgSize));
    powerButton->iconRotationOff = offIconAngle;
    powerButton->onClick = [this] { _updateEnabledState(); };
    powerButton->attachToProperty(synthModule, "FMActive");
    // Covers changes that come from the property rather than from a click. It is installed after
    // the attach, so the starting value is picked up by the explicit update further down.
    powerButton->onBoundValueChanged = [this] { _updateEnabledState(); };
    addAndMakeVisible(*powerButton);

    rows.reserve(8);
    for (int k = 0; k < numRows; ++k)
    {
        rows.push_back(std::make_unique<SourceRow>(processorInterface, k));
        addAndMakeVisible(*rows.back());
    }
    for (int k = 0; k < numRows; ++k)
        rows[static_cast<size_t>(k)]->attachToProperty(synthModule, rowSpecs[k].activeProperty);

    icon.setData(QXVBinaryData::freqmod_icon_svg, static_cast<size_t>(QXVBinaryData::freqmod_icon_svgSize));

    bypassOverlay = std::make_unique<QXVBypassOverlay>(processorInterface);
    bypassOverlay->getButton().onClick = [this]
    {
        // The overlay's button can only switch the section on; switching off is left to the power
        // button.
        if (!powerButton->getToggleState())
        {
            powerButton->setToggleState(true, juce::sendNotificationSync);
            _updateEnabledState();
        }
    };
    addAndMakeVisible(*bypassOverlay);

    // The overlay spans the whole panel and was added last, so without this the power button would
    // lie beneath it.
    powerButton->toFront(false);
    _updateEnabledState();
    listenForMessage(QXVMessageNames::SAMPLER_WARP_MODE_CHANGED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    powerButton->setTooltip(QXVNumberedHelpTexts::appendBypassSuffix("FM/AM"));
    // Sizing comes last because it triggers resized, which uses the button, the overlay and the
    // rows.
    setSize(286, 406);
}

QXVAMFMView::~QXVAMFMView()
{
    // These handlers capture this panel, so they are dropped before the rows they would update are
    // destroyed.
    powerButton->onClick = nullptr;
    powerButton->onBoundValueChanged = nullptr;
    bypassOverlay->getButton().onClick = nullptr;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        it->reset();
}

void QXVAMFMView::_updateEnabledState()
{
    // The power button's handlers are installed before the overlay is made, so a call may come too
    // early; the constructor makes up for it with its own call.
    if (bypassOverlay == nullptr)
        return;
    const bool on = powerButton->getToggleState();
    for (auto& row : rows)
        row->setEnabled(on);
    bypassOverlay->setVisible(!on);
    bypassOverlay->setEnabled(!on);
    powerButton->setEnabled(true);
    if (on)
    {
        const auto warp = synthState(getProcessorInterface()).getProperty("SamplerWarpMode", false);
        const bool warpOn = warp.isString() ? false : static_cast<bool>(warp);
        // Must follow the loop above, which has just enabled this row with the others. While warp
        // is on, the sampler row stays off; a missing or string value counts as warp off.
        rows[samplerRow]->setEnabled(!warpOn);
        icon.setColour(juce::Colour(iconOnColour));
    }
    else
        icon.setColour(juce::Colour(iconOffColour));

    if (auto* style = powerButton->style.get())
    {
        const float angle = on ? powerButton->iconRotationOn : powerButton->iconRotationOff;
        // Repaints the button only when the angle really changes.
        if (style->icon.rotation != angle)
        {
            style->icon.rotation = angle;
            powerButton->repaint();
        }
    }
    repaint();
}

void QXVAMFMView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    // The warp mode is read on demand and not bound, so these messages are what brings a change of
    // it to the rows.
    if (message->name == QXVMessageNames::SAMPLER_WARP_MODE_CHANGED ||
        message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        _updateEnabledState();
}

void QXVAMFMView::paint(juce::Graphics& g)
{
    ++paintCount;
    backplate.draw(g, getLocalBounds().toFloat(), this);
    // The huge rectangle is centred on (269, 11), so the icon's middle falls on that point
    // whatever its size.
    icon.drawAt(g, juce::Rectangle<float>(269.0f - 10000.0f, 11.0f - 10000.0f, 20000.0f, 20000.0f),
                juce::Justification::centred);
}

void QXVAMFMView::resized()
{
    const int w = getWidth(), h = getHeight();
    powerButton->setBounds(1, 1, 67, 21);
    bypassOverlay->setBounds(0, 0, w, h);
    bypassOverlay->getButton().setBounds(0, 0, w, 23);
    // At the full height of 406, b is 404 and c is 21, so the shape covers y 22 to 405, below the
    // header. The clamps keep its size from going negative in a tiny panel.
    const int b = juce::jmax(h - 2, 0);
    const int c = juce::jmin(b, 21);
    juce::Path shape;
    shape.setUsingNonZeroWinding(true);
    shape.addRoundedRectangle(1.0f, static_cast<float>(c + 1), static_cast<float>(juce::jmax(w - 2, 0)),
                              static_cast<float>(b - c), 7.0f, 7.0f, false, false, true, true);
    bypassOverlay->shape = shape;
    for (int k = 0; k < numRows; ++k)
        rows[static_cast<size_t>(k)]->setBounds(6, 26 + 76 * k, 273, 70);
}
