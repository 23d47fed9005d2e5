/*
 * Builds the chord editor and moves data both ways between its controls and the MIDI manipulator
 * node's chord settings. selectedChord picks the record that both directions use: a degree message
 * sets it and _refreshFromSettings fills the controls from it, while an edit runs
 * _applyToSettings, which writes them back through handOver. The dice writes straight into the
 * settings and then posts a degree message, so its result reaches the controls by the same path as
 * a key press. The node is looked up anew for each operation, and without one the operation does
 * nothing.
 */
#include "ui/keyboard/QXVChordGenPanel.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVScaleDegreePanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <random>
#include <utility>

namespace
{
using Chord = QXVChordGenSettings::Chord;

constexpr juce::uint32 labelColour = QXVPalette::chordGen::label;
constexpr juce::uint32 separatorColour = QXVPalette::chordGen::separator;

// The fifteen chord-tone flags in the grid's key order (rows drop/add, octave
// up, octave down; columns root, third, fifth, seventh, ninth).
constexpr std::array<bool Chord::*, QXVChordGenPanel::numChordTones> toneFlags{
    &Chord::dropRoot,        &Chord::dropThird,       &Chord::dropFifth,     &Chord::addSeventh,
    &Chord::addNinth,        &Chord::addRootAbove,    &Chord::addThirdAbove, &Chord::addFifthAbove,
    &Chord::addSeventhAbove, &Chord::addNinthAbove,   &Chord::addRootBelow,  &Chord::addThirdBelow,
    &Chord::addFifthBelow,   &Chord::addSeventhBelow, &Chord::addNinthBelow};
// These two index toneFlags and chordToneButtons alike, so they must move if the flag order
// changes; _updateVoicingAvailability counts notes through them.
constexpr int addSeventhIndex = 3;
constexpr int addNinthIndex = 4;

// Voicing item IDs (voicing type + 1).
constexpr int thirdInversionId = 4;
constexpr int fourthInversionId = 5;

// A view of embedded SVG bytes and their length. It owns nothing, so the data must outlive its
// use.
struct Icon
{
    const char* data;
    int size;
};

// Maps a position in toneFlags to its picture by ranges: 0 to 2 drop, 3 and 4 add, 5 to 9 octave
// up, 10 to 14 octave down. For example, index 7 (fifth above) gets the up icon. The bounds follow
// the flag order and must change with it.
Icon toneIcon(int index)
{
    if (index < 3)
        return {QXVBinaryData::chord_drop_icon_svg, QXVBinaryData::chord_drop_icon_svgSize};
    if (index < 5)
        return {QXVBinaryData::chord_add_icon_svg, QXVBinaryData::chord_add_icon_svgSize};
    if (index < 10)
        return {QXVBinaryData::chord_up_icon_svg, QXVBinaryData::chord_up_icon_svgSize};
    return {QXVBinaryData::chord_down_icon_svg, QXVBinaryData::chord_down_icon_svgSize};
}

// Returns the text for one tone button by its position in toneFlags, so both lists must keep the
// same order. The local array holds only pointers into t, which keeps the returned reference valid
// as long as t lives. The index is not checked and must be 0 to 14.
const juce::String& toneTooltip(const QXVHelpTexts::ChordGeneratorTexts& t, int index)
{
    const std::array<const juce::String*, QXVChordGenPanel::numChordTones> texts{
        &t.dropRoot,     &t.dropThird,     &t.dropFifth,     &t.addSeventh,      &t.addNinth,
        &t.addRootAbove, &t.addThirdAbove, &t.addFifthAbove, &t.addSeventhAbove, &t.addNinthAbove,
        &t.addRootBelow, &t.addThirdBelow, &t.addFifthBelow, &t.addSeventhBelow, &t.addNinthBelow};
    return *texts[static_cast<size_t>(index)];
}

// Shared set-up for the picture buttons. It leaves the click handler and the toggle behaviour to
// the caller, since the tone buttons keep a state and the other ones only fire.
std::unique_ptr<QXVButton> makeIconButton(QXVProcessorInterface* processor, QXVButtonLook::Look style,
                                          Icon icon, const juce::String& tooltip)
{
    auto button = std::make_unique<QXVButton>(processor);
    button->setStyle(style);
    button->style->icon.setData(icon.data, static_cast<size_t>(icon.size));
    button->setTooltip(tooltip);
    return button;
}

// Gives the type and voicing dropdowns one look, with arrows for stepping. The style fields are
// filled in before _updateLookAndFeel runs, and the tooltip goes on the inner combo rather than on
// the wrapper.
void styleDropdown(QXVDropdown& dropdown, const juce::String& tooltip)
{
    dropdown.setStyle(QXVDropdownLook::FlatTextCentered);
    auto& style = dropdown.getStyle();
    style.previousIconSvg = {QXVBinaryData::gs_small_left_arrow_svg,
                             static_cast<size_t>(QXVBinaryData::gs_small_left_arrow_svgSize)};
    style.nextIconSvg = {QXVBinaryData::gs_small_right_arrow_svg,
                         static_cast<size_t>(QXVBinaryData::gs_small_right_arrow_svgSize)};
    style.font = QXVFonts::inter10();
    dropdown._updateLookAndFeel();
    auto& combo = dropdown.getDropdownBase();
    combo.contextMenuEnabled = false;
    combo.setTooltip(tooltip);
}

// Fisher-Yates over the whole array with the generator; element 0 is the choice.
template <typename T, size_t N> void shuffle(std::array<T, N>& values, std::mt19937& twister)
{
    // Each step swaps element i with one at 0 to i, itself included, so every order is equally
    // likely. A value listed twice is therefore twice as likely to end up first.
    for (size_t i = 1; i < N; ++i)
    {
        std::uniform_int_distribution<size_t> pick(0, i);
        std::swap(values[i], values[pick(twister)]);
    }
}
} // namespace

//==============================================================================
QXVChordGenPanel::QXVChordGenPanel(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setRepaintsOnMouseActivity(false);
    const auto& help = QXVHelpTexts::chordGenerator();

    // The preset bar.
    presetNameButton = std::make_unique<QXVButton>(processorInterface);
    presetNameButton->setStyle(QXVButtonLook::TextOne);
    presetNameButton->style->font = QXVFonts::inter10();
    presetNameButton->setButtonText(getChordPresetName(processorInterface));
    presetNameButton->setTooltip(help.chordSetPreset);
    // A click opens the menu and must not leave the button lit, so the toggle state stays out of
    // it.
    presetNameButton->setClickingTogglesState(false);
    presetNameButton->onClick = [this] { _showChordPresetMenu(); };

    randomPresetButton =
        makeIconButton(processorInterface, QXVButtonLook::FlatSVGAlt,
                       {QXVBinaryData::chord_shuffle_icon_svg, QXVBinaryData::chord_shuffle_icon_svgSize},
                       "Random Chord Preset");
    previousPresetButton =
        makeIconButton(processorInterface, QXVButtonLook::FlatSVGAlt,
                       {QXVBinaryData::Dropdown_Left_Medium_svg, QXVBinaryData::Dropdown_Left_Medium_svgSize},
                       "Previous Chord Preset");
    nextPresetButton = makeIconButton(
        processorInterface, QXVButtonLook::FlatSVGAlt,
        {QXVBinaryData::Dropdown_Right_Medium_svg, QXVBinaryData::Dropdown_Right_Medium_svgSize},
        "Next Chord Preset");
    savePresetButton = makeIconButton(
        processorInterface, QXVButtonLook::FlatSVGAlt,
        {QXVBinaryData::chord_save_icon_svg, QXVBinaryData::chord_save_icon_svgSize}, "Save Chord Preset");
    randomPresetButton->onClick = [this] { _loadRandomChordPreset(); };
    previousPresetButton->onClick = [this] { _loadPreviousChordPreset(); };
    nextPresetButton->onClick = [this] { _loadNextChordPreset(); };
    savePresetButton->onClick = [this] { _saveChordPreset(); };
    for (auto* b : {randomPresetButton.get(), previousPresetButton.get(), nextPresetButton.get(),
                    savePresetButton.get()})
        b->setClickingTogglesState(false);

    scaleDegreePanel = std::make_unique<QXVScaleDegreePanel>(processorInterface);

    chordTypeDropdown = std::make_unique<QXVDropdown>(processorInterface);
    styleDropdown(*chordTypeDropdown, help.chordType);
    {
        // Item IDs are the stored chord type plus one, because ID 0 means that nothing is
        // selected. "Sus. High" is ID 3 and is stored as type 2.
        auto& combo = chordTypeDropdown->getDropdownBase();
        combo.addItem("Natural", 1);
        combo.addItem("Sus. Low", 2);
        combo.addItem("Sus. High", 3);
        combo.onChange = [this] { _applyToSettings(); };
    }

    voicingDropdown = std::make_unique<QXVDropdown>(processorInterface);
    styleDropdown(*voicingDropdown, help.chordVoicing);
    {
        // IDs are again the stored value plus one, so names[id - 1] is the matching name. The
        // submenus do not affect the numbering: IDs 2 to 5 are the inversions and 6 to 10 the
        // creative voicings.
        const auto& names = QXVOptionLists::chordVoicingNames();
        auto& combo = voicingDropdown->getDropdownBase();
        combo.addItem(names[0], 1);
        combo.addSeparator();
        juce::PopupMenu inversions, creative;
        for (int id = 2; id <= 5; ++id)
            inversions.addItem(id, names[id - 1]);
        creative.addItem(6, names[5]);
        creative.addItem(7, names[6]);
        creative.addSeparator();
        for (int id = 8; id <= 10; ++id)
            creative.addItem(id, names[id - 1]);
        // Both submenus are filled before this point because addSubMenu takes its menu by value;
        // items added to the local menus afterwards would not show.
        combo.getRootMenu()->addSubMenu("Inversions", inversions);
        combo.getRootMenu()->addSubMenu("Creative", creative);
        combo.onChange = [this] { _applyToSettings(); };
    }

    for (int i = 0; i < numChordTones; ++i)
    {
        auto button =
            makeIconButton(processorInterface, QXVButtonLook::FlatSVG, toneIcon(i), toneTooltip(help, i));
        // The toggle flips before onClick runs, so _applyToSettings already reads the new state of
        // the button that was clicked.
        button->setClickingTogglesState(true);
        button->onClick = [this] { _applyToSettings(); };
        // The list holds plain pointers in the same order as the owning array, so it must never
        // outlive the buttons; the destructor clears it first.
        chordToneButtonList.push_back(button.get());
        chordToneButtons[static_cast<size_t>(i)] = std::move(button);
    }
    for (auto* button : chordToneButtonList)
    {
        auto& style = *button->style;
        style.colourOff = QXVPalette::grey5;
        style.colourOffOver = QXVPalette::grey4;
        style.colourOn = QXVPalette::violet2;
        style.colourOnOver = QXVPalette::violet1;
    }

    strumKnob = std::make_unique<QXVKnobContainer>(processorInterface);
    strumKnob->attachToParameter(strumParameter);
    strumKnob->setStyle(QXVKnobLook::DarkSteelMini);
    strumKnob->getKnob().setTooltip(help.strum);

    randomizeChordButton =
        makeIconButton(processorInterface, QXVButtonLook::FlatSVGAlt,
                       {QXVBinaryData::Dice_Icon_svg, QXVBinaryData::Dice_Icon_svgSize}, help.randomizeChord);
    randomizeChordButton->setClickingTogglesState(false);
    randomizeChordButton->onClick = [this] { _randomizeSelectedChord(); };

    // The first two messages select a degree, the load messages refresh name and controls, the
    // saved message refreshes the name alone, and a scale change hands the shown chord over again.
    // handleMessage has one branch for each group.
    listenForMessage(QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON);
    listenForMessage(QXVMessageNames::SCALE_DEGREE_PRESSED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
    listenForMessage(QXVMessageNames::SCALE_CHANGED);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             presetNameButton.get(), randomPresetButton.get(), previousPresetButton.get(),
             nextPresetButton.get(), savePresetButton.get(), scaleDegreePanel.get(), chordTypeDropdown.get(),
             voicingDropdown.get()})
        addAndMakeVisible(*c);
    for (auto* button : chordToneButtonList)
        addAndMakeVisible(*button);
    addAndMakeVisible(*strumKnob);
    addAndMakeVisible(*randomizeChordButton);

    diceRandom.setSeedRandomly();
    backplate.setSource(QXVEmbeddedImages::get(QXVBinaryData::Chord_Panel_Backplate_png,
                                               QXVBinaryData::Chord_Panel_Backplate_pngSize));
    // The controls show the first degree's chord at once, so that an edit made
    // before any degree message never overwrites the stored chord with blanks.
    _refreshFromSettings();
}

QXVChordGenPanel::~QXVChordGenPanel()
{
    // Comes first because handleMessage uses the buttons and dropdowns without null checks; a
    // message arriving after they are gone would dereference an empty pointer.
    unlistenAll();
    saveChooser.reset();
    // Dropped before the buttons it points to are deleted.
    chordToneButtonList.clear();
    strumKnob.reset();
    randomizeChordButton.reset();
    for (int i = numChordTones; --i >= 0;)
        chordToneButtons[static_cast<size_t>(i)].reset();
    voicingDropdown.reset();
    chordTypeDropdown.reset();
    scaleDegreePanel.reset();
    randomPresetButton.reset();
    savePresetButton.reset();
    presetNameButton.reset();
    nextPresetButton.reset();
    previousPresetButton.reset();
}

// Returns null when there is no processor, no graph, or when the module is absent or of another
// type, since dynamic_cast passes a null pointer through. The callers here treat null as nothing
// to do.
QXVMidiManipulatorNode* QXVChordGenPanel::getNode() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    return graph != nullptr ? dynamic_cast<QXVMidiManipulatorNode*>(graph->getNode(manipulatorModule))
                            : nullptr;
}

// Walks the actual children rather than a list of members, so a control added later is covered as
// soon as it is made visible in the panel. Only the controls change; the chord settings are left
// as they are.
void QXVChordGenPanel::setChordGeneratorActive(bool active)
{
    chordGeneratorActive = active;
    for (auto* child : getChildren())
    {
        child->setEnabled(active);
        // Dimmed while off; the degree buttons dim themselves.
        if (child != scaleDegreePanel.get())
            child->setAlpha(active ? 1.0f : 0.45f);
    }
    repaint();
}

//==============================================================================
void QXVChordGenPanel::_refreshFromSettings()
{
    // With no node the controls keep what they last showed.
    auto* node = getNode();
    if (node == nullptr)
        return;
    const auto& chord = node->getChordGenerator().getSettings().chords[static_cast<size_t>(selectedChord)];
    // A type the dropdown does not offer (3 to 17, from a preset) selects nothing.
    chordTypeDropdown->getDropdownBase().setSelectedId(chord.chordType + 1, juce::dontSendNotification);
    // The toggles must be set before the voicing check below, which reads the seventh and ninth
    // buttons instead of the record. Notifications stay off throughout this method, otherwise a
    // half-filled panel would be written back by _applyToSettings.
    for (size_t i = 0; i < toneFlags.size(); ++i)
        chordToneButtons[i]->setToggleState(chord.*toneFlags[i], juce::dontSendNotification);
    _updateVoicingAvailability(chord.chordType);
    auto& voicing = voicingDropdown->getDropdownBase();
    const int id = chord.voicingType + 1;
    // The fallback changes only what is shown. A record with voicing 3 (ID 4) on a three-note
    // chord shows ID 1 and keeps its 3 until the next _applyToSettings stores the shown voicing.
    voicing.setSelectedId(voicing.isItemEnabled(id) ? id : 1, juce::dontSendNotification);
}

// Counts the chord's notes from its type and the seventh and ninth toggles, so those buttons must
// be up to date before the call. Type 2 with the seventh on and the ninth off gives 3 + 1 = 4
// notes: the third inversion becomes available and the fourth does not. The other voicings are
// never disabled, which is why ID 1 can serve as the fallback.
void QXVChordGenPanel::_updateVoicingAvailability(int chordType)
{
    // Types 12 and up (and any negative one) are four-note chords; the drop
    // toggles do not count.
    int notes = static_cast<unsigned>(chordType) < 12u ? 3 : 4;
    notes += chordToneButtons[addSeventhIndex]->getToggleState() ? 1 : 0;
    notes += chordToneButtons[addNinthIndex]->getToggleState() ? 1 : 0;
    auto& voicing = voicingDropdown->getDropdownBase();
    voicing.setItemEnabled(thirdInversionId, notes >= 4);
    voicing.setItemEnabled(fourthInversionId, notes >= 5);
}

// Reads every control into a copy of all seven chords, changes the record at selectedChord and
// hands the whole set over. It serves the dropdowns, the tone buttons and the scale change, so it
// must also be correct when nothing was edited.
void QXVChordGenPanel::_applyToSettings()
{
    auto* node = getNode();
    if (node == nullptr)
        return;
    auto settings = node->getChordGenerator().getSettings();
    auto& chord = settings.chords[static_cast<size_t>(selectedChord)];

    // The selected ID is 0 when the record's type has no item. With a stored type of 14, toggling
    // a tone keeps 14 and still counts four base notes for the voicing check.
    const int typeId = chordTypeDropdown->getDropdownBase().getSelectedId();
    // A type the dropdown does not offer stays as the record has it.
    const int chordType = typeId >= 1 ? typeId - 1 : chord.chordType;
    for (size_t i = 0; i < toneFlags.size(); ++i)
        chord.*toneFlags[i] = chordToneButtons[i]->getToggleState();
    // Runs before the voicing is read, since the edit may just have removed the note that an
    // inversion needs.
    _updateVoicingAvailability(chordType);

    // An unavailable voicing falls back to the first; the change notice runs
    // this again, which then stores what is shown.
    auto& voicing = voicingDropdown->getDropdownBase();
    const int voicingId = voicing.getSelectedId();
    const int shownId = voicing.isItemEnabled(voicingId) ? voicingId : 1;
    // Suppose ID 4 is selected and the seventh is switched off, leaving three notes: shownId
    // becomes 1 and voicing 0 is stored below in this same pass. On the repeat ID 1 is available,
    // so voicingId and shownId agree and the fallback does not move again.
    voicing.setSelectedId(shownId, juce::sendNotificationAsync);

    chord.chordType = juce::jlimit(0, QXVChordGenSettings::lastChordType, chordType);
    chord.voicingType = juce::jlimit(0, QXVChordGenSettings::lastVoicingType, shownId - 1);
    handOver(settings);
}

// Replaces all seven chords at once. Callers must therefore start from getSettings and change only
// their own record, or the other degrees would be lost. If the node is gone, the edit is dropped.
void QXVChordGenPanel::handOver(const QXVChordGenSettings& settings)
{
    if (auto* node = getNode())
        node->getChordGenerator().setSettings(settings); // lock-free; taken at the next block
}

// Works on the degree lit in the degree buttons, not on selectedChord, and takes the first one if
// several are lit. With none lit it leaves everything unchanged.
void QXVChordGenPanel::_randomizeSelectedChord()
{
    int degree = -1;
    for (int i = 0; i < QXVScaleDegreePanel::numDegrees; ++i)
        if (scaleDegreePanel->getButton(i).isSelected())
        {
            degree = i;
            break;
        }
    auto* node = getNode();
    if (degree < 0 || degree > 6 || node == nullptr)
        return;

    // One number from diceRandom seeds a fresh engine for all three shuffles, so a fixed dice seed
    // repeats the same rolls with the same standard library.
    std::mt19937 twister(static_cast<std::mt19937::result_type>(diceRandom.nextInt()));
    // Type 0 is listed twice and so comes up in half of the rolls, the suspended types in a
    // quarter each.
    std::array<int, 4> types{0, 0, 1, 2};
    shuffle(types, twister);
    // Voicing 0 has two chances in six. Voicings 3 and 4 are left out because they need four or
    // five notes, which a roll does not guarantee; the listed ones are available for every chord.
    std::array<int, 6> voicings{0, 0, 1, 2, 5, 6};
    shuffle(voicings, twister);
    std::array<bool, numChordTones> present{};
    // Three tones, or four when nextBool says so, are spread over the fifteen places. If places 0,
    // 4 and 7 come up, the root stays, the third and fifth are dropped, and the ninth and the
    // fifth above are added.
    present[0] = present[1] = present[2] = true;
    present[3] = diceRandom.nextBool();
    shuffle(present, twister);

    auto settings = node->getChordGenerator().getSettings();
    auto& chord = settings.chords[static_cast<size_t>(degree)];
    chord.chordType = types[0];
    chord.voicingType = voicings[0];
    // A present root, third or fifth is one that is not dropped.
    for (size_t i = 0; i < toneFlags.size(); ++i)
        chord.*toneFlags[i] = i < 3 ? !present[i] : present[i];
    handOver(settings);

    // The settings go over first because this message returns to handleMessage, which selects the
    // degree and refreshes the controls from them.
    if (auto* bus = getProcessorInterface()->getMessageManager())
        bus->postMessage(QXVMessageNames::SCALE_DEGREE_PRESSED, degree, {}, {}, {});
}

//==============================================================================
void QXVChordGenPanel::resized()
{
    // The layout is in fixed pixels to match the backplate and the texts drawn in paint. Only the
    // dice button follows the panel's size, one pixel in from the bottom right corner.
    randomPresetButton->setBounds(3, 1, 22, 22);
    savePresetButton->setBounds(195, 1, 22, 22);
    // Centred on x = 110 with a width of 110, the name spans 55 to 165. The arrows are placed from
    // its edges, at 29 and 169, so its bounds must be set first.
    presetNameButton->setBounds(juce::Rectangle<int>(110, 22).withCentre({110, 12}));
    previousPresetButton->setBounds(presetNameButton->getX() - 26, 1, 22, 22);
    nextPresetButton->setBounds(presetNameButton->getRight() + 4, 1, 22, 22);
    scaleDegreePanel->setBounds(1, 24, 218, 57);
    chordTypeDropdown->setBounds(219, 8, 107, 25);
    voicingDropdown->setBounds(219, 48, 107, 25);
    static constexpr int columns[5] = {395, 436, 478, 520, 562};
    // Five buttons to a row: index 7 falls in column 2, row 1, at x = 478 and y = 38.
    for (int i = 0; i < numChordTones; ++i)
        chordToneButtons[static_cast<size_t>(i)]->setBounds(columns[i % 5], 18 + 20 * (i / 5), 41, 19);
    strumKnob->setTopLeftPosition(611, 9);
    randomizeChordButton->setBounds(getWidth() - 21, getHeight() - 21, 20, 20);
}

void QXVChordGenPanel::paint(juce::Graphics& g)
{
    // The plate resampled once per size and pixel scale, then drawn 1:1:
    // stretching the full-size image on every paint costs more than the rest.
    backplate.draw(g, getLocalBounds().toFloat(), this);

    g.setColour(juce::Colour(separatorColour));
    // The separators are placed from the buttons' bounds, at x = 28 and x = 191, and so move with
    // them.
    g.fillRect(randomPresetButton->getRight() + 3, 4, 1, 16);
    g.fillRect(savePresetButton->getX() - 4, 4, 1, 16);

    g.setFont(QXVFonts::inter10());
    g.setColour(juce::Colour(labelColour));
    static const char* const headings[5] = {"Root", "3rd", "5th", "7th", "9th"};
    // The headings and row labels are not components. Their positions repeat the columns and the
    // 18 + 20 * row steps of resized, so a change in one place needs the same change in the other.
    static constexpr int headingX[5] = {396, 437, 478, 519, 560};
    for (int c = 0; c < 5; ++c)
        g.drawText(headings[c], headingX[c], 6, 41, 12, juce::Justification::centred, true);
    static const char* const rows[3] = {"Drop / Add", "Oct Up", "Oct Down"};
    for (int r = 0; r < 3; ++r)
        g.drawText(rows[r], 340, 18 + 20 * r, 57, 19, juce::Justification::centredLeft, true);
}

void QXVChordGenPanel::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SCALE_DEGREE_PRESSED || name == QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON)
    {
        // The value arrives from outside and later indexes the chord array unchecked. Ignoring
        // anything but 0 to numDegrees - 1 here keeps selectedChord valid everywhere else.
        const int degree = static_cast<int>(message->value1);
        if (degree < 0 || degree >= QXVChordGenSettings::numDegrees)
            return;
        selectedChord = degree;
        _refreshFromSettings();
    }
    else if (name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED ||
             name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        updatePresetName();
        _refreshFromSettings();
    }
    else if (name == QXVMessageNames::SUB_PRESET_SAVED)
    {
        // A save changes no chord, so the controls can stay as they are.
        updatePresetName();
    }
    else if (name == QXVMessageNames::SCALE_CHANGED)
    {
        // Unlike the other branches this one writes: the shown chord goes through _applyToSettings
        // and the settings are handed over again.
        _applyToSettings();
    }
}

// Load and save messages are not sorted by preset kind before they get here, so the name is often
// unchanged; the comparison spares a repaint then.
void QXVChordGenPanel::updatePresetName()
{
    const auto text = getChordPresetName(getProcessorInterface());
    if (presetNameButton->getButtonText() != text)
    {
        presetNameButton->setButtonText(text);
        presetNameButton->repaint();
    }
}
