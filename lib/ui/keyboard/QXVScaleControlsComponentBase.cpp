/*
 * Keeps one scale object, the type button's text and the lock button in step with what the user
 * picks and what is stored. A pick in the root dropdown or the type menu first refreshes the scale
 * through _updateScaleDisplay, then calls the subclass hook that acts on it, and posts
 * SCALE_CHANGED last. A type arriving from the bound property takes the same display path but
 * calls no hook and posts nothing. The lock button works apart from the scale: a click calls
 * setScaleLocked and posts SCALE_LOCK_CHANGED, and _updateScaleLockButton reads the state back
 * from the session.
 */
#include "ui/keyboard/QXVScaleControlsComponentBase.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVOptionLists.h"
#include "core/QXVMenus.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
constexpr juce::uint32 textColour = QXVPalette::keyboardPanels::text;
constexpr juce::uint32 mutedColour = QXVPalette::keyboardPanels::mutedText;

// The two 24 x 24 lock icons: a closed and an opened shackle over a body.
const char lockOnSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M7.5 11V8a4.5 4.5 0 0 1 9 0v3" fill="none" stroke="#E4E4EB" stroke-width="2"/>)"
    R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="#E4E4EB"/></svg>)";
const char lockOffSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M7.5 11V8a4.5 4.5 0 0 1 8.8-1.3" fill="none" stroke="#E4E4EB" stroke-width="2"/>)"
    R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="#E4E4EB"/></svg>)";

// The steps of types 0 to 18, as semitones above the root.
const std::array<std::vector<int>, 19>& scaleSteps()
{
    // Built on the first call and shared afterwards. The index is the scale type, so the order
    // must match the stored type numbers and the lists in buildScaleTypeMenu. Each step must stay
    // within 0 to 11, because getScaleMask uses it as an array index without a check.
    static const std::array<std::vector<int>, 19> steps{{
        {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}, {0, 2, 4, 5, 7, 8, 11}, {0, 2, 3, 5, 7, 8, 11},
        {0, 2, 3, 5, 7, 9, 10}, {0, 1, 3, 5, 7, 8, 10}, {0, 2, 4, 6, 7, 9, 11}, {0, 2, 4, 5, 7, 9, 10},
        {0, 1, 3, 5, 6, 8, 10}, {0, 2, 4, 7, 9},        {0, 3, 5, 7, 10},       {0, 1, 4, 5, 7, 8, 10},
        {0, 2, 4, 6, 7, 9, 10}, {0, 2, 3, 6, 7, 8, 11}, {0, 3, 5, 6, 7, 10},    {0, 2, 3, 4, 7, 9},
        {0, 2, 3, 7, 8},        {0, 2, 3, 5, 7, 9, 11}, {0, 1, 3, 4, 6, 8, 10},
    }};
    return steps;
}

// The result may be null, so both callers test it before they post.
QXVMessageManagerInterface* busOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getMessageManager() : nullptr;
}

// Whether a binding's own property is locked in the session (a binding without a property is not).
bool isPropertyBindingLocked(QXVSessionInfo& session, const QXVValueTreeControlBase& binding)
{
    // Tested first, so the session is only asked about a binding that names a property.
    if (binding.getBoundProperty().isNull() || binding.getBoundProperty().toString().isEmpty())
        return false;
    return isNodePropertyLocked(session, binding.firstTreeId(), binding.getBoundProperty());
}
} // namespace

QXVScaleControlsComponentBase::QXVScaleControlsComponentBase(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVValueTreeControlBase(processorInterface)
{
    // Type 0 on root 0 matches the "Major" text set below, so scale and button agree before any
    // binding delivers a value.
    scale.root = 0;
    scale.type = 0;
    scale.setSettings(getScaleMask(0));

    rootNoteDropdown = std::make_unique<QXVDropdown>(processorInterface);
    rootNoteDropdown->setStyle(QXVDropdownLook::FlatText);
    {
        auto& style = rootNoteDropdown->getStyle();
        style.font = QXVFonts::inter40();
        style.textJustification = juce::Justification::centred;
        style.textColour = juce::Colour(textColour);
        style.arrowColour = juce::Colour(textColour);
        style.arrowHoverColour = juce::Colour(mutedColour);
        // The flat style's drop arrow sits 36 pixels from the right end, over
        // the centred root letter in every owner's layout: none is drawn.
        style.drawDropArrow = false;
        rootNoteDropdown->_updateLookAndFeel();
    }
    auto& combo = rootNoteDropdown->getDropdownBase();
    combo.setJustificationType(juce::Justification::centred);
    combo.contextMenuEnabled = false;
    const auto& names = QXVOptionLists::noteNamesSharp();
    // Ids start at 1 because a JUCE combo box uses 0 for "nothing selected". An empty name takes
    // no id, so the ids stay consecutive and _updateScaleDisplay can take the root as id minus 1.
    int id = 1;
    for (const auto& name : names)
        if (name.isNotEmpty())
            combo.addItem(name, id++);
    combo.onChange = [this] { rootChanged(); };
    addAndMakeVisible(*rootNoteDropdown);

    scaleTypeButton = std::make_unique<QXVButton>(processorInterface);
    scaleTypeButton->setStyle(QXVButtonLook::TextOne);
    scaleTypeButton->style->font = QXVFonts::inter14();
    scaleTypeButton->style->colourOff = juce::Colour(textColour);
    scaleTypeButton->style->colourOffOver = juce::Colour(mutedColour);
    // The button only opens a menu, so a click must not leave it switched on.
    scaleTypeButton->setClickingTogglesState(false);
    scaleTypeButton->setButtonText("Major");
    scaleTypeButton->onClick = [this] { showScaleTypeMenu(); };
    addAndMakeVisible(*scaleTypeButton);

    scaleLockButton = std::make_unique<QXVButton>(processorInterface);
    scaleLockButton->setStyle(QXVButtonLook::FlatDualSVG);
    // sizeof also counts the closing zero of the string, which is not part of the SVG text. It
    // gives the text's length only because the icons are arrays and not pointers.
    scaleLockButton->style->icon.setData(lockOffSvg, sizeof(lockOffSvg) - 1);
    scaleLockButton->style->secondIcon.setData(lockOnSvg, sizeof(lockOnSvg) - 1);
    auto& lockStyle = *scaleLockButton->style;
    lockStyle.colourOff = lockStyle.colourOn = juce::Colour(textColour);
    lockStyle.colourOffOver = lockStyle.colourOnOver = juce::Colour(mutedColour);
    // JUCE flips the toggle state before it calls onClick, so lockClicked reads the state the user
    // has just chosen.
    scaleLockButton->setClickingTogglesState(true);
    scaleLockButton->onClick = [this] { lockClicked(); };
    addAndMakeVisible(*scaleLockButton);

    combo.setTooltip("Root Note\n\nSet the scale's root note.");
    scaleTypeButton->setTooltip("Scale Type\n\nChoose the musical scale.");
    scaleLockButton->setTooltip("Scale Lock\n\nLock scale settings between presets.");
}

QXVScaleControlsComponentBase::~QXVScaleControlsComponentBase()
{
    // Comes before the resets, because a property change ends in _updateScaleDisplay, which uses
    // the dropdown and the type button.
    detachFromProperty();
    scaleLockButton.reset();
    scaleTypeButton.reset();
    rootNoteDropdown.reset();
}

// Empty rather than pure, so a subclass overrides only the choices it acts on. The matching
// message is posted either way.
void QXVScaleControlsComponentBase::applyScaleType(int) {}
void QXVScaleControlsComponentBase::applyRootNote() {}
void QXVScaleControlsComponentBase::setScaleLocked(bool) {}

juce::String QXVScaleControlsComponentBase::getDisplayName(const juce::String& name) const
{
    static const std::pair<const char*, const char*> shortForms[] = {
        {"Harmonic", "Harm."}, {"Pentatonic", "Penta."}, {"Dominant", "Dom."}, {"Hungarian", "Hung."}};
    // The order of the table decides, not the place in the name, and only one word is shortened:
    // "Dominant Pentatonic" would become "Dominant Penta.", since "Pentatonic" is tried first.
    for (const auto& [word, shortForm] : shortForms)
        if (name.contains(word))
            return name.replace(word, shortForm);
    return name;
}

QXVScale::Settings QXVScaleControlsComponentBase::getScaleMask(int type) noexcept
{
    // Slots count semitones from the root and not from C: type 9 sets slots 0, 2, 4, 7 and 9
    // whatever the root is. A type outside the known range passes both tests below and leaves
    // every slot 0.
    QXVScale::Settings mask{};
    if (type == QXVScale::chromaticType)
        mask.fill(1);
    else if (type >= 0 && type <= QXVScale::lastType)
        for (int step : scaleSteps()[static_cast<size_t>(type)])
            mask[static_cast<size_t>(step)] = 1;
    return mask;
}

juce::String QXVScaleControlsComponentBase::getScaleName(int type)
{
    if (type == QXVScale::chromaticType)
        return "Chromatic";
    const auto& names = QXVOptionLists::scaleNames();
    return type >= 0 && type < names.size() ? names[type] : juce::String();
}

void QXVScaleControlsComponentBase::attachParameter(int parameterIndex)
{
    auto& combo = rootNoteDropdown->getDropdownBase();
    combo.attachToParameter(parameterIndex);
    // Refreshed after attaching, because the lock state also depends on the parameter the combo
    // box belongs to.
    _updateScaleLockButton();
}

// Takes the root from the dropdown but the type from scale.type, so a caller must set the new type
// before calling. It neither stores nor posts, which lets user picks and stored values share it.
void QXVScaleControlsComponentBase::_updateScaleDisplay()
{
    const int selected = rootNoteDropdown->getDropdownBase().getSelectedId();
    // Item id 10 gives root 9. With nothing selected the root falls back to 0, and an id above 12
    // wraps round, so 13 gives 0 again.
    const int root = selected > 0 ? ((selected - 1) % 12 + 12) % 12 : 0;
    scale.root = root;
    scale.setSettings(getScaleMask(scale.type));
    const auto text = getDisplayName(getScaleName(scale.type));
    if (scaleTypeButton->getButtonText() != text)
        scaleTypeButton->setButtonText(text); // repaints only on a change
}

void QXVScaleControlsComponentBase::_updateScaleLockButton()
{
    bool locked = false;
    auto* processor = QXVValueTreeControlBase::getTreeProcessor();
    if (auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr)
    {
        auto& combo = rootNoteDropdown->getDropdownBase();
        // One locked binding is enough to show the lock: this control's own property, the
        // dropdown's property, or the dropdown's host parameter. Without a session the button
        // shows unlocked.
        locked = isPropertyBindingLocked(*session, *this) || isPropertyBindingLocked(*session, combo) ||
                 (combo.getOwnParameterId().isNotEmpty() &&
                  isParameterLocked(*session, combo.getOwnParameterId()));
    }
    // With a notification JUCE would treat this as a click, and lockClicked would then apply the
    // displayed state as if the user had chosen it.
    scaleLockButton->setToggleState(locked, juce::dontSendNotification);
}

juce::PopupMenu QXVScaleControlsComponentBase::buildScaleTypeMenu() const
{
    const int present = scale.type;
    // The ids are shifted by 2 because a popup menu answers 0 when it is dismissed: Chromatic,
    // type -1, gets id 1 and type 0 gets id 2.
    const auto item = [present](juce::PopupMenu& menu, int type)
    { menu.addItem(menuIdForType(type), getScaleName(type), true, type == present); };
    const auto subMenu = [&](juce::PopupMenu& menu, const char* name, std::initializer_list<int> types)
    {
        juce::PopupMenu sub;
        // Ticks the parent entry when the present type is inside it, so the choice can be found
        // without opening each submenu.
        bool ticked = false;
        for (int type : types)
        {
            item(sub, type);
            ticked = ticked || type == present;
        }
        menu.addSubMenu(name, sub, true, nullptr, ticked);
    };

    juce::PopupMenu menu;
    // The limit only affects what is offered. If the present type is one that is left out, such as
    // type 9, the menu has no ticked entry and the type stays as it is until another is picked.
    const bool sevenOnly = isLimitedToSevenNoteScales();
    if (!sevenOnly)
    {
        item(menu, QXVScale::chromaticType);
        menu.addSeparator();
    }
    item(menu, 0);
    item(menu, 1);
    subMenu(menu, "Modes", {4, 5, 6, 7, 8});
    subMenu(menu, "Harmonic", {2, 3, 17, 13});
    if (!sevenOnly)
    {
        subMenu(menu, "Pentatonic", {9, 10, 16});
        subMenu(menu, "Blues", {15, 14});
    }
    subMenu(menu, "Dominant", {11, 12, 18});
    return menu;
}

void QXVScaleControlsComponentBase::handleScaleTypeMenuResult(int result)
{
    if (result > 0)
    {
        // Undoes menuIdForType: result 1 gives -1 (Chromatic), 11 gives type 9, and anything above
        // 20 is held at type 18. A result of 0 means the menu was dismissed and changes nothing.
        const int type = juce::jmin(result, menuIdForType(QXVScale::lastType)) - 2;
        scale.type = type;
        _updateScaleDisplay();
        applyScaleType(type);
        postScaleChanged();
    }
    // Also runs after a dismissed menu, so the button is shown released in both cases.
    scaleTypeButton->setState(juce::Button::buttonNormal);
}

void QXVScaleControlsComponentBase::showScaleTypeMenu()
{
    juce::Component::SafePointer<QXVScaleControlsComponentBase> self(this);
    QXVMenus::showAsync(buildScaleTypeMenu(),
                        juce::PopupMenu::Options().withTargetComponent(scaleTypeButton.get()), this,
                        [self](int result)
                        {
                            if (self != nullptr)
                                self->handleScaleTypeMenuResult(result);
                        });
}

void QXVScaleControlsComponentBase::onPropertyValueChanged(const juce::Identifier&)
{
    // Falls back to 0, the first type, when the property has no value.
    scaleTypeFromStored(static_cast<int>(getPropertyValueOr(0)));
}

void QXVScaleControlsComponentBase::scaleTypeFromStored(int stored)
{
    // Neither applyScaleType nor postScaleChanged follows, so a value that came from storage is
    // not stored again or announced as a new pick.
    scale.type = stored < 0 ? QXVScale::chromaticType : juce::jmin(stored, QXVScale::lastType);
    _updateScaleDisplay();
}

void QXVScaleControlsComponentBase::postScaleChanged()
{
    // The message carries no values, so a receiver has to fetch the scale itself, as
    // QXVScaleDegreePanel does from its node.
    if (auto* bus = busOf(QXVValueTreeControlBase::getTreeProcessor()))
        bus->postMessage(QXVMessageNames::SCALE_CHANGED, {}, {}, {}, {});
}

void QXVScaleControlsComponentBase::rootChanged()
{
    // Runs first so that the hook and the receivers of the message find the new root in
    // getScale().
    _updateScaleDisplay();
    applyRootNote();
    postScaleChanged();
}

void QXVScaleControlsComponentBase::lockClicked()
{
    const bool locked = scaleLockButton->getToggleState();
    // The hook runs before the message goes out, so the lock has been applied by the time others
    // are told of it.
    setScaleLocked(locked);
    if (auto* bus = busOf(QXVValueTreeControlBase::getTreeProcessor()))
        bus->postMessage(QXVMessageNames::SCALE_LOCK_CHANGED, locked, {}, {}, {});
}
