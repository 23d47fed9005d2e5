/*
 * Runs the controls beside the curve editor and the preset load shared with the preset bar. Grid,
 * snap, clear and random act on the editor or its wavetable through a raw pointer that is not
 * owned here, while a preset load goes past the editor and writes to the curve node and its state.
 * Clear and random change the editor's curve, commit it to the wavetable and then record an undo
 * step. Preset messages empty the undo history and bring the dropdowns back in line with the
 * wavetable.
 */
#include "ui/modulation/QXVClickableWavetableControlArea.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVViewColours.h"
#include "core/QXVLog.h"
#include "core/QXVMenus.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVCurveEditorIcons.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
const juce::Identifier curvePresetType{"CurvePreset"};
const juce::Identifier envelopeNameKey{"EnvelopeName"};

// The keys of a curve preset that the node's load reads.
bool isCurveKey(const juce::String& name)
{
    // The part after a prefix may hold digits only: "END_POINT_X_12" is a curve key,
    // "END_POINT_X_1a" is not. The answer only feeds the count in the log and filters nothing, so
    // a key added to the node's load belongs here too, or it is reported as unknown.
    static const char* prefixes[] = {"END_POINT_X_", "END_POINT_Y_", "CONTROL_POINT_X_", "CONTROL_POINT_Y_"};
    if (name == "NUM_CURVES" || name == "HORIZONTAL_GRID_COUNT" || name == "VERTICAL_GRID_COUNT" ||
        name == "EnvelopeName")
        return true;
    for (const char* prefix : prefixes)
        if (name.startsWith(prefix) &&
            name.substring(static_cast<int>(std::strlen(prefix))).containsOnly("0123456789"))
            return true;
    return false;
}

void setIcon(QXVButton& button, QXVCurveEditorIcons::Icon icon, int mode)
{
    button.style->icon.setData(icon.data, icon.size);
    button.style->icon.recolourMode = mode;
}
} // namespace

//==============================================================================
QXVClickableWavetableControlBarBase::QXVClickableWavetableControlBarBase(
    QXVProcessorInterface* pi, QXVClickableWavetableComponent* editor)
    : QXVComponent(pi), curveEditor(editor)
{
}

// Empty by default; a bar that shows something of the node overrides it.
void QXVClickableWavetableControlBarBase::modulatorChanged(int, int) {}

// Null when there is no processor interface or no preset manager, so callers have to check.
QXVSubPresetActions* QXVClickableWavetableControlBarBase::getSubPresetActions() const
{
    auto* pi = getProcessorInterface();
    auto* presets = pi != nullptr ? pi->getPresetManager() : nullptr;
    return presets != nullptr ? &presets->getSubPresetActions() : nullptr;
}

// The function captures the interface and the module number but not this bar, so it still works
// after the bar is gone. The number is taken when this method is called: set moduleNumber first,
// and ask for a new function after it changes. The interface must outlive the function.
QXVSubPresetActions::LoadFunction QXVClickableWavetableControlBarBase::getSubPresetLoadFunction() const
{
    auto* pi = getProcessorInterface();
    const int module = moduleNumber;
    return [pi, module](const juce::ValueTree& preset) { return loadCurvePreset(pi, module, preset); };
}

bool QXVClickableWavetableControlBarBase::loadCurvePreset(QXVProcessorInterface* pi, int module,
                                                          const juce::ValueTree& preset)
{
    auto* graph = pi != nullptr ? pi->getAudioGraphManager() : nullptr;
    auto* node =
        graph != nullptr ? dynamic_cast<QXVSynthClickableEnvelopeNode*>(graph->getNode(module)) : nullptr;
    // All checks come before the loading flag is raised, so a refused preset leaves the node
    // untouched.
    if (node == nullptr || !preset.isValid() || preset.getType() != curvePresetType)
        return false;

    int leftOut = 0;
    for (int i = 0; i < preset.getNumProperties(); ++i)
        leftOut += isCurveKey(preset.getPropertyName(i).toString()) ? 0 : 1;
    if (leftOut > 0)
        writeLogLineDirect("Curve preset for module " + juce::String(module) + ": " + juce::String(leftOut) +
                               " unknown properties left out.",
                           QXVLogLevel::WARN);

    // The flag stays up from before the curve changes until the state is written. There is no exit
    // between here and the call that lowers it; one added later would have to lower it as well.
    graph->setNodeStateLoading(module, true);
    node->loadCurveFromTree(preset);
    auto state = graph->getNodeStateTree(module);
    // Cut to 256 characters. A preset without a name gives an empty string, which replaces the
    // name of the curve before it.
    const auto name = preset.getProperty(envelopeNameKey).toString().substring(0, 256);
    state.setProperty(envelopeNameKey, name, nullptr);
    node->saveCurveToTree(state); // the state holds the curve the node plays
    graph->setNodeStateLoading(module, false);
    return true;
}

//==============================================================================
const juce::StringArray& QXVClickableWavetableControlArea_Synth::randomisationTypeNames()
{
    // The position is the ID minus one, so "Gates" at index 6 has ID 7. randomise switches on
    // these IDs and the settings store them, so reordering the names changes what a saved choice
    // means.
    static const juce::StringArray names{"Random shape", "Smooth", "Linear",    "Chaos",  "Steps",
                                         "Segments",     "Gates",  "Ramp Down", "Ramp Up"};
    return names;
}

QXVClickableWavetableControlArea_Synth::QXVClickableWavetableControlArea_Synth(
    QXVProcessorInterface* pi, QXVClickableWavetableComponent* editor)
    : QXVClickableWavetableControlBarBase(pi, editor)
{
    const auto& texts = QXVHelpTexts::curveModulator();
    auto makeDropdown = [&](const juce::String& tooltip)
    {
        auto dropdown = std::make_unique<QXVDropdown>(pi);
        dropdown->setStyle(QXVDropdownLook::FlatTextCentered);
        // The item IDs are the division counts themselves, which lets the handlers pass the
        // selected ID straight to the wavetable.
        dropdown->getDropdownBase().useItemIds = true;
        dropdown->getDropdownBase().contextMenuEnabled = false;
        dropdown->getDropdownBase().setTooltip(tooltip);
        // The colour the look-and-feel takes for a label; these dropdowns
        // show no label, so their numbers keep the style's text colour.
        dropdown->getStyle().labelColour = juce::Colour(QXVPalette::curveEditor::gridDropdownHighlight);
        // The style was changed after setStyle, so the look has to be refreshed for the new colour
        // to be taken up.
        dropdown->_updateLookAndFeel();
        addAndMakeVisible(*dropdown);
        return dropdown;
    };
    horizontalGridDropdown = makeDropdown(texts.horizontalGridDivision);
    {
        auto* root = horizontalGridDropdown->getDropdownBase().getRootMenu();
        // Each count appears in one group only, because it is also the item's ID in the shared
        // root menu.
        const std::pair<const char*, std::vector<int>> groups[] = {
            {"Standard", {2, 4, 8, 16, 32}}, {"Triplet", {3, 6, 12, 24}}, {"Odd", {5, 7, 9, 10, 11, 13}}};
        for (const auto& [title, counts] : groups)
        {
            juce::PopupMenu sub;
            for (int n : counts)
                sub.addItem(n, juce::String(n));
            root->addSubMenu(title, sub);
        }
    }
    horizontalGridDropdown->getDropdownBase().onChange = [this]
    {
        const int id = horizontalGridDropdown->getDropdownBase().getSelectedId();
        // An ID of 0 means that nothing is selected and must not reach the wavetable as a count.
        if (id > 0 && curveEditor != nullptr && curveEditor->wavetable != nullptr)
            curveEditor->wavetable->setHorizontalGridDivisions(id);
    };
    verticalGridDropdown = makeDropdown(texts.verticalGridDivision);
    for (int n : {2, 3, 4, 6, 8, 12, 16, 24})
        verticalGridDropdown->getDropdownBase().addItem(juce::String(n), n);
    verticalGridDropdown->getDropdownBase().onChange = [this]
    {
        const int id = verticalGridDropdown->getDropdownBase().getSelectedId();
        if (id > 0 && curveEditor != nullptr && curveEditor->wavetable != nullptr)
            curveEditor->wavetable->setVerticalGridDivisions(id);
    };

    // Captures by reference, which is fine as it is only called inside this constructor. The last
    // argument makes a button keep its state; only snap uses it.
    auto makeButton =
        [&](QXVCurveEditorIcons::Icon icon, int iconMode, const juce::String& tooltip, bool toggles)
    {
        auto button = std::make_unique<QXVButton>(pi);
        button->setStyle(QXVButtonLook::FlatSVGAlt);
        setIcon(*button, icon, iconMode);
        button->setClickingTogglesState(toggles);
        button->setTooltip(tooltip);
        addAndMakeVisible(*button);
        return button;
    };
    undoButton = makeButton(QXVCurveEditorIcons::undo(), QXVSvg::strokeOnly, texts.undo, false);
    undoButton->onClick = [this] { undo(); };
    redoButton = makeButton(QXVCurveEditorIcons::redo(), QXVSvg::strokeOnly, texts.redo, false);
    redoButton->onClick = [this] { redo(); };
    clearButton = makeButton(QXVCurveEditorIcons::eraser(), QXVSvg::strokeOnly, texts.clearCurve, false);
    clearButton->onClick = [this] { clear(); };
    randomButton = makeButton(QXVCurveEditorIcons::die(), QXVSvg::strokeOnly, texts.randomizeCurve, false);
    randomButton->style->icon.setColour(juce::Colours::white);
    randomButton->onClick = [this] { randomise(); };
    randomButton->onRightClick = [this](const juce::MouseEvent&) { showTypeMenu(); };
    snapButton = makeButton(QXVCurveEditorIcons::magnet(), QXVSvg::strokeOnly, texts.snapToGrid, true);
    // The editor owns the snap flag. A new area takes its button state from there, silently, and
    // the handler below writes changes back.
    if (curveEditor != nullptr)
        snapButton->setToggleState(curveEditor->snapToGrid, juce::dontSendNotification);
    snapButton->onClick = [this]
    {
        if (curveEditor != nullptr)
            curveEditor->snapToGrid = snapButton->getToggleState();
    };

    // handleMessage tests for these same three names, so a message added here needs a case there.
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    // Comes last, since both calls use controls made above. Both accept a missing editor.
    selectGridDropdowns();
    refreshUndoState();
}

QXVClickableWavetableControlArea_Synth::~QXVClickableWavetableControlArea_Synth() = default;

// Shows the wavetable's grid in the dropdowns. It is silent, as a notification would run onChange
// and write the same counts back to the wavetable.
void QXVClickableWavetableControlArea_Synth::selectGridDropdowns()
{
    if (curveEditor == nullptr || curveEditor->wavetable == nullptr)
        return;
    horizontalGridDropdown->getDropdownBase().setSelectedId(
        curveEditor->wavetable->getHorizontalGridDivisions(), juce::dontSendNotification);
    verticalGridDropdown->getDropdownBase().setSelectedId(curveEditor->wavetable->getVerticalGridDivisions(),
                                                          juce::dontSendNotification);
}

// The arguments are not needed: the editor pointer is given at construction, and the grid is read
// through it.
void QXVClickableWavetableControlArea_Synth::modulatorChanged(int, int)
{
    selectGridDropdowns();
}

// Has to follow each change of the history; undo, redo, clear, randomise and handleMessage all end
// with it. Without an editor both buttons are disabled.
void QXVClickableWavetableControlArea_Synth::refreshUndoState()
{
    undoButton->setEnabled(curveEditor != nullptr && curveEditor->canUndo());
    redoButton->setEnabled(curveEditor != nullptr && curveEditor->canRedo());
}

void QXVClickableWavetableControlArea_Synth::undo()
{
    if (curveEditor != nullptr)
        curveEditor->undo();
    refreshUndoState();
}

void QXVClickableWavetableControlArea_Synth::redo()
{
    if (curveEditor != nullptr)
        curveEditor->redo();
    refreshUndoState();
}

void QXVClickableWavetableControlArea_Synth::clear()
{
    if (curveEditor == nullptr)
        return;
    // The reset changes the editor's curve, and the commit carries it to the wavetable. An undo
    // step is recorded only if the commit returns true.
    curveEditor->resetToDefaultCurve();
    if (curveEditor->_commitToWavetable())
        curveEditor->_pushUndoState();
    refreshUndoState();
}

int QXVClickableWavetableControlArea_Synth::getRandomisationType() const
{
    auto* pi = getProcessorInterface();
    auto* settings = pi != nullptr ? pi->getGlobalInfo() : nullptr;
    if (settings == nullptr)
        return 1;
    const auto value = settings->getProperty(typeKey(), 1);
    // Numbers and strings are converted; other kinds, such as a bool or an empty value, count as
    // 1. The range is not checked here: a stored 12 is returned as 12, and randomise then picks no
    // shape.
    return value.isInt() || value.isInt64() || value.isDouble() || value.isString() ? static_cast<int>(value)
                                                                                    : 1;
}

// Turns the stored type into one of the editor's shape numbers, which are a separate numbering
// from the menu IDs: type 2 draws shape 4.
void QXVClickableWavetableControlArea_Synth::randomise()
{
    if (curveEditor == nullptr)
        return;
    int type = getRandomisationType();
    // The editor's own source is used when one is set, which lets a caller make the draws
    // repeatable; otherwise a new generator is made for this click.
    auto random = curveEditor->randomSource ? curveEditor->randomSource() : juce::Random();
    if (type == 1)
    {
        // nextInt(8) gives 0 to 7, so the type is 2 to 9. A 7 is drawn once more, which makes it
        // rarer without ruling it out: 1 in 64, against 9 in 64 for each other type.
        type = random.nextInt(8) + 2;
        if (type == 7)
            type = random.nextInt(8) + 2;
    }
    // Stays -1 for a type without a case, and randomiseCurve is then skipped.
    int shape = -1;
    switch (type)
    {
    case 2:
        shape = 4;
        break;
    case 3:
        shape = random.nextBool() ? 2 : 3;
        break;
    case 4:
        shape = 11;
        break;
    case 5:
        shape = random.nextBool() ? 0 : 1;
        break;
    case 6:
        shape = 5;
        break;
    case 7:
        shape = 10;
        break;
    case 8:
        // nextInt(4) is 0 one time in four, so shape 7 comes up three times as often as shape 6.
        // Type 9 weighs 9 against 8 in the same way.
        shape = random.nextInt(4) != 0 ? 7 : 6;
        break;
    case 9:
        shape = random.nextInt(4) != 0 ? 9 : 8;
        break;
    default:
        break;
    }
    if (shape >= 0)
        curveEditor->randomiseCurve(shape);
    if (curveEditor->_commitToWavetable())
        curveEditor->_pushUndoState();
    refreshUndoState();
}

// Ticks the stored type and saves a new choice under this module's key. Picking an entry only sets
// the type; the curve changes at the next left click.
void QXVClickableWavetableControlArea_Synth::showTypeMenu()
{
    const int present = getRandomisationType();
    juce::PopupMenu menu;
    const auto& names = randomisationTypeNames();
    for (int id = 1; id <= names.size(); ++id)
    {
        menu.addItem(id, names[id - 1], true, id == present);
        if (id == 1 || id == 4 || id == 7)
            menu.addSeparator();
    }
    const auto options = juce::PopupMenu::Options().withTargetComponent(randomButton.get());
    // The answer runs only while this area lives (a closed editor ignores it).
    QXVMenus::showAsync(
        menu, options, this,
        [safe = juce::Component::SafePointer<QXVClickableWavetableControlArea_Synth>(this)](int id)
        {
            auto* self = safe.getComponent();
            if (self == nullptr)
                return;
            // An ID of 0 is a menu closed without a choice, and the stored type then stays.
            if (id > 0)
                if (auto* settings = self->getProcessorInterface()->getGlobalInfo())
                    settings->setProperty(self->typeKey(), id);
            // Done with or without a choice, so the button does not keep a pressed look after the
            // menu.
            self->randomButton->setState(juce::Button::buttonNormal);
        });
}

void QXVClickableWavetableControlArea_Synth::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_SAVED ||
        message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        // The undo steps belong to the curve from before the message, so they are dropped before
        // the buttons are refreshed. The test above is by message name alone.
        if (curveEditor != nullptr)
            curveEditor->clearUndoHistory();
        selectGridDropdowns();
        refreshUndoState();
    }
}

// Works in whole pixels from the width. At 95 the dropdowns start at (95 - 69) / 2 = 13, and each
// button of the bottom row is 95 / 3 = 31 wide. Redo is placed from undo's right edge, so undo
// must be set first.
void QXVClickableWavetableControlArea_Synth::resized()
{
    const int w = getWidth();
    undoButton->setBounds(15, 1, 25, 25);
    redoButton->setBounds(undoButton->getRight() + 15, 1, 25, 25);
    horizontalGridDropdown->setBounds((w - 69) / 2, 47, 69, 24);
    verticalGridDropdown->setBounds((w - 69) / 2, 89, 69, 24);
    snapButton->setBounds(1, 115, w / 3, 26);
    clearButton->setBounds(w / 3 + 1, 115, w / 3, 26);
    randomButton->setBounds(2 * (w / 3), 115, w / 3, 26);
}
