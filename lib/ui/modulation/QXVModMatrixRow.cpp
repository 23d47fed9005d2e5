/*
 * Shows one QXVModulationRecord as a row of controls and turns the user's choices into routing
 * changes. refreshFromRecord() binds the controls to node state properties if the routing exists
 * and otherwise fills them with the record's plain values; _updateEnablement() then derives what
 * can be used. A choice runs from showChoiceMenu() through applyChoice() to _changeRouting(),
 * which changes the modulation manager, stores the new record in the list's routings and has the
 * rows rebuilt. In the menus id 0 is a dismissal, 1 the empty choice and index + 2 an entry; in
 * records -1 means empty.
 */
#include "QXVModMatrixRow.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVEditorGrids.h"
#include "constants/QXVFonts.h"
#include "constants/QXVNodeStateIds.h"
#include "core/QXVMenus.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterDefinition.h"
#include "parameters/QXVParameterTable.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <cmath>

namespace
{
constexpr int backplateShadowStyle = 20;
constexpr float backplateCorner = 9.0f;
constexpr float quarterTurn = 1.5707964f;
constexpr int numSources = QXVModulationManager::numModulationSources;

// The values are passed to getModulationPropertyId() as the kind of property, so they must not be
// renumbered on their own.
enum PropertyKind
{
    amountKind = 0,
    bypassKind = 1,
    bipolarKind = 2,
    skewKind = 3,
    depthRangeKind = 4
};

juce::Image backplateImage(bool active)
{
    return active ? QXVEmbeddedImages::get(QXVBinaryData::Mod_Matrix_Row_Backplate_Enabled_png,
                                           QXVBinaryData::Mod_Matrix_Row_Backplate_Enabled_pngSize)
                  : QXVEmbeddedImages::get(QXVBinaryData::Mod_Matrix_Row_Backplate_Disabled_png,
                                           QXVBinaryData::Mod_Matrix_Row_Backplate_Disabled_pngSize);
}

void setColours(QXVButton& button, juce::uint32 off, juce::uint32 offOver, juce::uint32 on,
                juce::uint32 onOver)
{
    if (auto* style = button.style.get())
    {
        style->colourOff = juce::Colour(off);
        style->colourOffOver = juce::Colour(offOver);
        style->colourOn = juce::Colour(on);
        style->colourOnOver = juce::Colour(onOver);
    }
}

// Null for a missing processor or manager and for a negative index, so callers need a single
// check.
QXVParameter* parameterAt(QXVProcessorInterface* processor, int p)
{
    auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
    return parameters != nullptr && p >= 0 ? parameters->getParameter(p) : nullptr;
}

// Holds the graph's rebuilds and the list's connection notices for one
// routing change; released on every way out.
struct RoutingChangeScope
{
    RoutingChangeScope(QXVAudioGraphManagerInterface* g, QXVModMatrixListBox* l) : graph(g), list(l)
    {
        // Both holds are set and cleared, not counted: an inner scope on the same list would
        // already lift the list's hold when it ends.
        if (graph != nullptr)
            graph->setRebuildEnabled(false);
        if (list != nullptr)
            list->suspendConnectionUpdates = true;
    }
    ~RoutingChangeScope()
    {
        if (list != nullptr)
            list->suspendConnectionUpdates = false;
        if (graph != nullptr)
            graph->setRebuildEnabled(true);
    }
    // A copy would lift the holds in its own destructor while the change is still going on.
    RoutingChangeScope(const RoutingChangeScope&) = delete;
    RoutingChangeScope& operator=(const RoutingChangeScope&) = delete;

    QXVAudioGraphManagerInterface* const graph;
    // A safe pointer, because the destructor still touches the list after the rows were rebuilt.
    juce::Component::SafePointer<QXVModMatrixListBox> list;
};
} // namespace

//==============================================================================
QXVModMatrixRow::Backplate::Backplate(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
}

void QXVModMatrixRow::Backplate::paint(juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void QXVModMatrixRow::Backplate::resized()
{
    // The shadow follows an explicit outline, so it has to be set again whenever the size changes.
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                                backplateCorner);
    getShadow().setShadowPath(outline);
}

//==============================================================================
QXVModMatrixRow::QXVModMatrixRow(QXVProcessorInterface* processorInterface, QXVModMatrixListBox* owner)
    : QXVComponent(processorInterface), QXVModulationManager::Listener(processorInterface),
      QXVModulationHighlightState::Listener(processorInterface), listBox(owner)
{
    backplate = std::make_unique<Backplate>(processorInterface);
    QXVComponent::setCachedImageEnabled(*backplate, true);
    backplate->getShadow().setStyle(backplateShadowStyle);
    backplate->image = backplateImage(true);
    addAndMakeVisible(*backplate);

    bypassButton = std::make_unique<QXVButton>(processorInterface);
    bypassButton->setStyle(QXVButtonLook::FlatSVG);
    if (auto* style = bypassButton->style.get())
        style->icon.setData(QXVBinaryData::FX_Power_Button_svg,
                            static_cast<size_t>(QXVBinaryData::FX_Power_Button_svgSize));
    // Toggled on means bypassed: the icon turns by a quarter and takes the grey colours, while the
    // violet ones belong to a running routing.
    bypassButton->iconRotationOn = quarterTurn;
    setColours(*bypassButton, 0xff8d7aff, 0xffa68bfa, 0xff6f788a, 0xff434c5a);
    bypassButton->onClick = [this]
    {
        // Only a routing has a bypass to report; the blank line's toggle is its own.
        if (record.connected && record.parameter >= 0 && record.modulator >= 0)
            if (auto* modulation = getProcessorInterface()->getModulationManager())
                modulation->sendConnectionBypassChangedMessage(record.parameter, record.modulator);
        // Needed here too, since a blank line sends no message that could come back through
        // connectionBypassChanged().
        _updateEnablement();
    };
    addAndMakeVisible(*bypassButton);

    bipolarButton = std::make_unique<QXVButton>(processorInterface);
    bipolarButton->setStyle(QXVButtonLook::FlatDualSVG);
    if (auto* style = bipolarButton->style.get())
    {
        style->icon.setData(QXVBinaryData::Mod_Matrix_Unipolar_Arrow_svg,
                            static_cast<size_t>(QXVBinaryData::Mod_Matrix_Unipolar_Arrow_svgSize));
        style->secondIcon.setData(QXVBinaryData::Mod_Matrix_Bipolar_Arrow_svg,
                                  static_cast<size_t>(QXVBinaryData::Mod_Matrix_Bipolar_Arrow_svgSize));
    }
    setColours(*bipolarButton, 0xffe4e4eb, 0xffa6aec0, 0xffe4e4eb, 0xffa6aec0);
    // A bound button reports through its property, which also covers changes made elsewhere; an
    // unbound one has only the click. The null check in onClick keeps one click from being handled
    // twice.
    bipolarButton->onBoundValueChanged = [this] { _updateBipolarDisplay(); };
    bipolarButton->onClick = [this]
    {
        if (bipolarButton->getBoundProperty().isNull())
            _updateBipolarDisplay();
    };
    addAndMakeVisible(*bipolarButton);

    skewWidget = std::make_unique<QXVModMatrixSkewWidget>(processorInterface);
    QXVComponent::setCachedImageEnabled(*skewWidget, true);
    addAndMakeVisible(*skewWidget);

    const auto makeTextButton = [processorInterface](std::function<void()> onClick)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextOne);
        if (auto* style = button->style.get())
            style->font = QXVFonts::inter10();
        // These buttons only open menus, so a click must not leave them toggled.
        button->setClickingTogglesState(false);
        setColours(*button, 0xffe4e4eb, 0xffa6aec0, 0xffe4e4eb, 0xffa6aec0);
        button->onClick = std::move(onClick);
        return button;
    };
    sourceButton = makeTextButton([this] { _showModSourcePopup(); });
    destinationButton = makeTextButton([this] { _showDestinationPopup(); });
    depthSourceButton = makeTextButton([this] { _showDepthModPopup(); });
    for (auto* button : {sourceButton.get(), destinationButton.get(), depthSourceButton.get()})
    {
        button->setButtonText(QXVEditorGrids::modMatrixEmptyChoice());
        addAndMakeVisible(*button);
    }

    amountSlider = std::make_unique<QXVModMatrixPropertySlider>(processorInterface);
    addAndMakeVisible(*amountSlider);
    depthSlider = std::make_unique<QXVModMatrixPropertySlider>(processorInterface);
    addAndMakeVisible(*depthSlider);

    _updateEnablement();
}

QXVModMatrixRow::~QXVModMatrixRow()
{
    // The children go while the row is still whole, as their callbacks capture this. The
    // backplate, which lies behind the others, goes last.
    depthSlider.reset();
    depthSourceButton.reset();
    amountSlider.reset();
    destinationButton.reset();
    skewWidget.reset();
    bipolarButton.reset();
    sourceButton.reset();
    bypassButton.reset();
    backplate.reset();
}

//==============================================================================
juce::String QXVModMatrixRow::sourceText(int k)
{
    if (k < 0)
        return QXVEditorGrids::modMatrixEmptyChoice();
    // Modulation source k is module k + 3, so source 0 is named after module 3. The entry checks
    // below rely on the same offset.
    return moduleDisplayNameForNumber(k + 3);
}

juce::String QXVModMatrixRow::destinationText(int p)
{
    if (p < 0 || p >= QXVParameterManager::numParameters)
        return QXVEditorGrids::modMatrixEmptyChoice();
    return shortenDestinationName(getParameterDefinition(p).displayName);
}

juce::String QXVModMatrixRow::shortenDestinationName(const juce::String& t)
{
    // The first match wins. A macro's destination keeps only the text before the last "Macro", in
    // any letter case; the other two cases abbreviate one word and keep the rest of the name.
    if (t.containsIgnoreCase("Macro"))
        return t.upToLastOccurrenceOf("Macro", false, true);
    if (t.contains("Quillane Compressor"))
        return t.replace("Compressor", "Comp.");
    if (t.contains("Jorvin Distortion"))
        return t.replace("Distortion", "Dist.");
    return t;
}

bool QXVModMatrixRow::isDisplayableRange(int a, const juce::Array<QXVParameterRange>& ranges)
{
    if (!juce::isPositiveAndBelow(a, ranges.size()))
        return false;
    const auto& range = ranges.getReference(a);
    // The slider turns its value into units by one factor, the span. On a skewed range the same
    // amount covers different distances depending on where it starts, so no single number of units
    // would be right and percent is shown.
    if (range.range.skew != 1.0)
        return false;
    const auto name = range.converterName.toString();
    // The same names that setDisplayMode() handles; a converter added in only one of the two
    // places still shows percent.
    return name == "Generic" || name == "Decibel" || name == "Degrees" || name == "GenericSigned" ||
           name == "DecibelNoSilence";
}

void QXVModMatrixRow::setTextIfChanged(QXVButton& button, const juce::String& text)
{
    if (button.getButtonText() != text)
    {
        button.setButtonText(text);
        button.repaint();
    }
}

//==============================================================================
void QXVModMatrixRow::refreshFromRecord(int i, const QXVModulationRecord& r)
{
    // The index is kept because _changeRouting() stores its result at this place in the list's
    // routings.
    rowIndex = i;
    record = r;

    // The list reuses rows, so the controls may still be bound to the routing shown before.
    // Detaching comes first, because a bound slider writes each notified change to its property
    // and the new values would overwrite the old routing.
    bypassButton->detachFromProperty();
    amountSlider->detachFromProperty();
    bipolarButton->detachFromProperty();
    skewWidget->detachFromProperty();
    depthSlider->detachFromProperty();

    // Units come before values, so the labels are formatted for the new destination when the
    // values arrive.
    _updateSliderDisplays();
    auto* parameter = parameterAt(getProcessorInterface(), record.parameter);
    if (record.connected && parameter != nullptr && record.modulator >= 0)
    {
        // The five properties live in the tree of the destination's module and are told apart by
        // kind and modulator, so two sources on one parameter do not share values.
        const int tree = parameter->getModuleNumber();
        const auto id = [&](int kind) { return parameter->getModulationPropertyId(kind, record.modulator); };
        bypassButton->attachToProperty(tree, id(bypassKind));
        bipolarButton->attachToProperty(tree, id(bipolarKind));
        skewWidget->attachToProperty(tree, id(skewKind));
        amountSlider->attachToProperty(tree, id(amountKind));
        depthSlider->attachToProperty(tree, id(depthRangeKind));
        _updateBipolarDisplay();
    }
    else
    {
        // Without a routing there is no property to bind, so the record supplies the values. The
        // sliders are unbound by now, and their notifications only redraw the bar and label.
        bypassButton->setToggleState(record.bypass, juce::sendNotificationSync);
        bipolarButton->setToggleState(record.bipolar, juce::sendNotificationSync);
        if (skewWidget->skew != record.skew)
            skewWidget->setSkew(record.skew);
        amountSlider->setValue(record.amount, juce::sendNotificationSync);
        depthSlider->setValue(record.depthRange, juce::sendNotificationAsync);
    }

    // The hover messages use these indices. The depth slider names the depth source as its
    // modulator, and an index of -1 keeps a slider quiet.
    amountSlider->modulatorIndex = record.modulator;
    amountSlider->parameterIndex = record.parameter;
    depthSlider->modulatorIndex = record.depthModulator;
    depthSlider->parameterIndex = record.parameter;

    setTextIfChanged(*sourceButton, sourceText(record.modulator));
    setTextIfChanged(*destinationButton, destinationText(record.parameter));
    setTextIfChanged(*depthSourceButton, sourceText(record.depthModulator));

    _updateEnablement();
}

void QXVModMatrixRow::_updateSliderDisplays()
{
    auto* parameter = parameterAt(getProcessorInterface(), record.parameter);
    // With no destination there are no units to show.
    if (parameter == nullptr)
    {
        amountSlider->setPercentDisplay();
        depthSlider->setPercentDisplay();
        return;
    }
    const auto& ranges = parameter->getRanges();
    const int a = parameter->getActiveRangeIndex();
    for (auto* slider : {amountSlider.get(), depthSlider.get()})
    {
        if (isDisplayableRange(a, ranges))
            slider->setDisplayMode(ranges, a);
        else
            slider->setPercentDisplay();
    }
}

// Derives the usable controls from the record and the bypass toggle, and has to run after either
// changes. A bypassed routing leaves only the bypass button enabled. A blank line keeps its three
// choosers and enables the other controls as their slots are filled.
void QXVModMatrixRow::_updateEnablement()
{
    const bool connected = record.connected;
    const bool bypassed = bypassButton->getToggleState();
    const bool active = connected && !bypassed;

    backplate->getShadow().setDrawingEnabled(active, true);
    backplate->getShadow().repaint();
    // Looks at the source, not at the connection: a line with just a source chosen already gets
    // the enabled image, while its shadow waits for a full routing.
    const bool showsActive = !bypassed && record.modulator >= 0;
    if (showsActive != backplate->showsActiveImage)
    {
        backplate->showsActiveImage = showsActive;
        backplate->image = backplateImage(showsActive);
        backplate->repaint();
    }

    // The blanket setting has to come first, since the lines after it make exceptions for single
    // controls.
    for (auto* child : getChildren())
        child->setEnabled(active);
    // On a blank line the choosers stay enabled even with the bypass toggled on; otherwise the
    // line could not be filled in.
    for (auto* button : {sourceButton.get(), destinationButton.get(), depthSourceButton.get()})
        button->setEnabled(!connected || !bypassed);
    bypassButton->setEnabled(connected);
    if (!bypassed)
    {
        bipolarButton->setEnabled(record.modulator >= 0);
        skewWidget->setEnabled(record.modulator >= 0);
        amountSlider->setEnabled(record.parameter >= 0);
        // The depth range also needs an existing routing, unlike the amount, which can be set as
        // soon as a destination is chosen.
        depthSlider->setEnabled(record.depthModulator >= 0 && connected);
    }
    amountSlider->getValueLabel().setVisible(record.parameter >= 0);
    depthSlider->getValueLabel().setVisible(record.depthModulator >= 0);

    _updateBipolarDisplay();
    repaint();
}

void QXVModMatrixRow::_updateBipolarDisplay()
{
    // While bound, the property decides and 1 means bipolar; the toggle state counts only on a
    // line without a routing. The slider's bar and the skew curve take the same answer, so they
    // agree.
    const bool b = bipolarButton->getBoundProperty().isNull()
                       ? bipolarButton->getToggleState()
                       : static_cast<int>(bipolarButton->getPropertyValue()) == 1;
    amountSlider->setBipolar(b);
    skewWidget->setBipolar(b);
}

void QXVModMatrixRow::resized()
{
    const int x0 = backplateArea.getX();
    const int y0 = backplateArea.getY();
    const int yText = y0 + backplateArea.getHeight() / 2 - 17;
    backplate->setBounds(backplateArea);
    bypassButton->setBounds(x0 + 5, y0 + 10, 24, 24);
    bipolarButton->setBounds(x0 + 132, y0 + 4, 33, 36);
    skewWidget->setBounds(x0 + 173, y0 + 4, 33, 36);
    sourceButton->setBounds(x0 + 34, yText, 98, 32);
    destinationButton->setBounds(x0 + 217, yText, 154, 32);
    depthSourceButton->setBounds(x0 + 520, yText, 105, 32);
    // Only the position is set, as the sliders took their default size in their own constructor.
    // These coordinates are the row's own and do not move with backplateArea.
    amountSlider->setTopLeftPosition(392, 12);
    depthSlider->setTopLeftPosition(645, 12);
}

void QXVModMatrixRow::connectionBypassChanged(int parameterIndex, int modulatorIndex)
{
    // Reacts only to the pair shown here; other routings of the same parameter or modulator leave
    // the row as it is.
    if (parameterIndex == record.parameter && modulatorIndex == record.modulator)
        _updateEnablement();
}

//==============================================================================
bool QXVModMatrixRow::sourceEntryEnabled(int id) const
{
    // The empty choice stays available. The depth source is refused as the main source, and the
    // manager is asked only once a destination is known, because canAddModulation() needs both
    // ends.
    if (id < 2)
        return true;
    const int k = id - 2;
    if (k == record.depthModulator)
        return false;
    auto* modulation = getProcessorInterface()->getModulationManager();
    return record.parameter < 0 || modulation == nullptr || modulation->canAddModulation(record.parameter, k);
}

bool QXVModMatrixRow::destinationEntryEnabled(int id) const
{
    if (id < 2)
        return true;
    const int p = id - 2;
    // A parameter of the depth source's own module is refused: with depth source 2, those of
    // module 5 are disabled.
    auto* parameter = parameterAt(getProcessorInterface(), p);
    if (record.depthModulator >= 0 && parameter != nullptr &&
        parameter->getModuleNumber() == record.depthModulator + 3)
        return false;
    auto* modulation = getProcessorInterface()->getModulationManager();
    return record.modulator < 0 || modulation == nullptr || modulation->canAddModulation(p, record.modulator);
}

bool QXVModMatrixRow::depthEntryEnabled(int id) const
{
    if (id < 2)
        return true;
    // Mirrors the two checks above: the depth source may be neither the row's main source nor the
    // module that owns the destination.
    const int d = id - 2;
    if (d == record.modulator)
        return false;
    if (record.parameter < 0)
        return true;
    auto* parameter = parameterAt(getProcessorInterface(), record.parameter);
    if (parameter == nullptr)
        return true;
    const int module = parameter->getModuleNumber();
    if (module == d + 3)
        return false;
    auto* graph = getProcessorInterface()->getAudioGraphManager();
    // A routing from d to this parameter that already has a depth modulation.
    return !(parameter->isModulatable() && graph != nullptr &&
             graph->isInputConnected(module, parameter->getModInputChannel() + numSources + d));
}

void QXVModMatrixRow::_showModSourcePopup()
{
    showChoiceMenu(Menu::source);
}

void QXVModMatrixRow::_showDestinationPopup()
{
    showChoiceMenu(Menu::destination);
}

void QXVModMatrixRow::_showDepthModPopup()
{
    showChoiceMenu(Menu::depthSource);
}

void QXVModMatrixRow::showChoiceMenu(Menu which)
{
    if (listBox == nullptr)
        return;
    QXVButton* button = nullptr;
    juce::PopupMenu menu;
    int present = -1;
    std::function<bool(int)> check;
    switch (which)
    {
    case Menu::source:
        button = sourceButton.get();
        // This is a copy, so the ticks and disabled entries prepared for this row do not end up in
        // the list's shared menu.
        menu = listBox->getModulatorMenu().getMenu();
        present = record.modulator;
        check = [this](int id) { return sourceEntryEnabled(id); };
        break;
    case Menu::destination:
        button = destinationButton.get();
        menu = listBox->getDestinationMenu().getMenu();
        present = record.parameter;
        check = [this](int id) { return destinationEntryEnabled(id); };
        break;
    case Menu::depthSource:
        button = depthSourceButton.get();
        menu = listBox->getModulatorMenu().getMenu();
        present = record.depthModulator;
        check = [this](int id) { return depthEntryEnabled(id); };
        break;
    case Menu::none:
        return;
    }
    // An empty slot (-1) selects id 1, and source 4 selects id 6.
    const int selectedId = juce::jmax(present, -1) + 2;
    prepareChoiceMenu(menu, selectedId, check, QXVEditorGrids::modMatrixEmptyChoice());

    // The list recycles its rows while the menu is open: the answer counts only
    // while this row still shows the routing the menu was opened for.
    const auto openedFor = record;
    // The menu answers later, when the row may be gone, so the callback holds a safe pointer and
    // its own copy of the record.
    juce::Component::SafePointer<QXVModMatrixRow> self(this);
    QXVMenus::showAsync(
        menu, juce::PopupMenu::Options().withTargetComponent(button).withItemThatMustBeVisible(selectedId),
        this,
        [self, which, openedFor](int chosenId)
        {
            auto* row = self.getComponent();
            if (row == nullptr || chosenId == 0)
                return;
            if (row->record.connected != openedFor.connected || !row->record.sameRouting(openedFor))
                return;
            row->applyChoice(which, chosenId);
        });
}

void QXVModMatrixRow::applyChoice(Menu which, int chosenId)
{
    // The inverse of the mapping in showChoiceMenu(): id 1 becomes -1 and clears the slot. The
    // other two slots are passed on unchanged, so one pick changes one end of the routing.
    const int chosen = chosenId - 2;
    switch (which)
    {
    case Menu::source:
        _changeRouting(chosen, record.parameter, record.depthModulator);
        break;
    case Menu::destination:
        _changeRouting(record.modulator, chosen, record.depthModulator);
        break;
    case Menu::depthSource:
        _changeRouting(record.modulator, record.parameter, chosen);
        break;
    case Menu::none:
        break;
    }
}

//==============================================================================
void QXVModMatrixRow::_changeRouting(int s, int p, int d)
{
    // Replaces the row's routing by source s, destination p and depth source d, with -1 for an
    // empty slot. The former state is gathered first, then amount and range are worked out, and
    // only then is the old connection removed and the new one made, so the values survive the
    // change.
    auto* processor = getProcessorInterface();
    auto* modulation = processor != nullptr ? processor->getModulationManager() : nullptr;
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (modulation == nullptr)
        return;
    s = juce::jmax(s, -1);
    p = juce::jmax(p, -1);
    d = juce::jmax(d, -1);

    QXVModulationRecord o;
    if (record.connected)
    {
        // Bound controls write to the properties and not to the record, so the amount, skew and
        // switches are read afresh from the manager.
        const auto info = modulation->getModulation(record.parameter, record.modulator);
        if (info.valid)
        {
            o = QXVModulationRecord::from(info);
        }
        else
        {
            // The routing went while the row showed it: nothing to remove, its values move on.
            o = record;
            o.connected = false;
        }
    }
    else
    {
        // On a blank line the controls themselves hold what the user set, so their state is
        // collected before the line becomes a routing or is stored again.
        record.bypass = bypassButton->getToggleState();
        record.bipolar = bipolarButton->getToggleState();
        record.skew = skewWidget->getPresentSkew();
        record.amount = static_cast<float>(amountSlider->getValue());
        record.depthRange = static_cast<float>(depthSlider->getValue());
        o = record;
    }
    // Picking the entry that is already set ends here, without removing and adding the same
    // routing.
    if (o.modulator == s && o.parameter == p && o.depthModulator == d)
        return;

    const bool routing = s >= 0 && p >= 0;
    const bool depth = routing && d >= 0;
    float amount = o.amount;
    float range = o.depthRange;
    // With an amount of 0.4, adding a depth source gives an amount of 0 and a range of 0.4.
    if (o.connected && depth && !o.hasDepthModulation)
    {
        // A new depth modulation takes over the amount as its range.
        range = o.amount;
        amount = 0.0f;
    }
    else if (routing && !depth && o.hasDepthModulation)
    {
        // The way back: when the depth source is cleared, a range of 0.4 becomes the amount again
        // and the range returns to 0.
        amount = o.depthRange;
        range = 0.0f;
    }
    else if (std::abs(o.amount) <= std::numeric_limits<float>::min() && !o.connected && routing && !depth)
    {
        // A new routing left at zero would have no effect, so it starts at a quarter. An existing
        // routing that the user set to zero keeps its zero when it is moved.
        amount = 0.25f;
    }

    // rebuildRows() may delete this row, so what is needed afterwards is held in locals. Code
    // added after that call must not use members without checking self.
    auto* list = listBox;
    juce::Component::SafePointer<QXVModMatrixRow> self(this);
    const int index = rowIndex;
    {
        RoutingChangeScope scope(graph, list);

        // The old connection goes first, even if only the depth source changes, and is checked
        // again because it may have gone already. If a slot was cleared, the change to the
        // modulation ends with this step.
        if (o.connected && isModulatorConnectedTo(processor, o.parameter, o.modulator))
            modulation->removeModulation(o.parameter, o.modulator);

        if (routing)
        {
            // The routing has to exist before its values are set, and the depth modulation before
            // its range. The parameter is told last, when the settings are complete.
            modulation->addModulation(p, s, false);
            modulation->setModBypass(p, s, o.bypass);
            modulation->setModBiPolar(p, s, o.bipolar);
            modulation->setModAmount(p, s, amount);
            modulation->setModRemapSkew(p, s, o.skew);
            if (depth)
            {
                modulation->addDepthModulation(p, d, s, false, false);
                modulation->setDepthModRange(p, s, range);
            }
            if (auto* parameter = parameterAt(processor, p))
                parameter->sendModulatorConnectionChangedMessage(s);
        }

        if (list != nullptr && index >= 0 && index < static_cast<int>(list->routings.size()))
        {
            QXVModulationRecord updated;
            // Asked again instead of assumed: if the routing was not made, the line is stored as
            // unconnected but keeps its choices and values.
            updated.connected = routing && isModulatorConnectedTo(processor, p, s);
            updated.modulator = s;
            updated.parameter = p;
            updated.amount = amount;
            updated.bypass = o.bypass;
            updated.bipolar = o.bipolar;
            updated.skew = o.skew;
            updated.depthModulator = d;
            updated.depthRange = range;
            updated.hasDepthModulation = depth;
            // Stored before the rebuild, so that the rows are made from the new state. A
            // half-filled line exists only here, as the manager knows nothing of it.
            list->routings[static_cast<size_t>(index)] = updated;
            list->rebuildRows();
            // The list may have dropped this row while it rebuilt.
            if (self != nullptr && index < list->getNumRows())
                list->refreshComponentForRow(index, false, self.getComponent());
        }
    }

    // Runs after the scope has ended, so graph rebuilds and the list's notices are on again, and
    // uses only locals because the row may be gone. An incomplete line has no pair to show.
    if (routing)
        modulation->getQuickViewState().showModulatorQuickView(p, s);
}
