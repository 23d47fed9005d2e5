/*
 * Turns a user's choice in a combo box into a parameter or property write, and outside changes of
 * that value back into a selection. The popup's answer and the arrow steps select with
 * notification, which ends in comboBoxChanged, where the bindings are written. Outside changes go
 * through select, which stays silent so that they are not written back. The surrounding component
 * owns the box, the arrows, the style and the look-and-feel built from that style; the style must
 * exist first, and the box must let go of a look-and-feel before it is replaced or destroyed.
 */
#include "QXVDropdown.h"

#include "core/QXVMenus.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVParameterContextMenu.h"

std::atomic<int> QXVDropdownBase::numInstances{0};

QXVDropdownBase::QXVDropdownBase(QXVProcessorInterface* processorInterface)
    : juce::ComboBox(juce::String()), QXVParameterControlBase(processorInterface),
      QXVValueTreeControlBase(processorInterface)
{
    ++numInstances;
    addListener(this);
    setWantsKeyboardFocus(false);
    setOpaque(false);
    lockable = true;
    propertyLockable = true;
}

QXVDropdownBase::~QXVDropdownBase()
{
    setLookAndFeel(nullptr);
    removeListener(this);
    --numInstances;
}

bool QXVDropdownBase::isBindingLocked() const
{
    return isBindingLockedWith(*this);
}

void QXVDropdownBase::repaintText()
{
    for (auto* child : getChildren())
        child->repaint();
    repaint();
}

// Silent on purpose: a notification would reach comboBoxChanged and write the value just received
// back to its binding.
void QXVDropdownBase::select(int value)
{
    if (useItemIds)
        setSelectedId(value, juce::dontSendNotification);
    else
        setSelectedItemIndex(value, juce::dontSendNotification);
    repaintText();
}

void QXVDropdownBase::onParameterValueChanged(float, float plainValue)
{
    // Rounded rather than cut off, so a plain value that arrives as 1.9999 selects 2 and not 1.
    select(juce::roundToInt(plainValue));
}

void QXVDropdownBase::onPropertyValueChanged(const juce::Identifier&)
{
    select(static_cast<int>(getPropertyValue()));
}

void QXVDropdownBase::comboBoxChanged(juce::ComboBox*)
{
    const int v = useItemIds ? getSelectedId() : getSelectedItemIndex();
    const bool propertyBound = !getBoundProperty().isNull();
    auto* processor = getTreeProcessor();
    // Decided once, before the writes, so that the fade-out and the fade-in below are called as a
    // pair. Without a bound parameter or property there is nothing to cover with a fade.
    const bool fade = fadeOutputOnChange && (isListening() || propertyBound) && processor != nullptr;
    if (fade)
        processor->fadeOutOutput();

    if (isListening())
        if (auto* p = getBoundParameter())
        {
            // The host takes a normalised value, so the index or id is mapped through the
            // parameter's active range. The gesture calls around the write let the host record the
            // choice as one edit.
            const auto normalised = QXVParameter::toNormalised(p->getActiveRange(), static_cast<float>(v));
            p->beginChangeGesture();
            p->setValueNotifyingHost(normalised);
            p->endChangeGesture();
        }

    if (propertyBound)
    {
        auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
        // The node is looked up only when onPropertyWritten is set; without that callback the
        // property is written with no lock taken.
        auto* node = onPropertyWritten && graph != nullptr ? graph->getNode(firstTreeId()) : nullptr;
        if (node != nullptr)
        {
            // The node's block outputs silence while this is held: the write
            // and the owner's follow-up land between two blocks.
            const juce::ScopedLock locked(node->getCallbackLock());
            // The value goes first, so the callback already finds the new one in place.
            setPropertyValue(v);
            onPropertyWritten();
        }
        else
        {
            setPropertyValue(v);
            if (onPropertyWritten)
                onPropertyWritten();
        }
    }

    if (fade)
        processor->fadeInOutput();
}

void QXVDropdownBase::clearItems()
{
    clear(juce::dontSendNotification);
    if (!isTextEditable())
        setSelectedItemIndex(-1, juce::sendNotificationAsync);
    arrowSkippedItemIds.clear();
}

void QXVDropdownBase::step(bool forward)
{
    // Skipped items are disabled for the length of the search, so the loop has one test to make.
    // Only those enabled now are noted, so the restoring loop at the end does not enable an item
    // that was disabled beforehand.
    std::vector<int> disabled;
    for (const int id : arrowSkippedItemIds)
        if (isItemEnabled(id))
        {
            disabled.push_back(id);
            setItemEnabled(id, false);
        }

    // Enabled items are looked for by their own ids, whatever the ids are.
    const int n = getNumItems();
    // Without this check, a box with three disabled items and no selection would walk 0, 1, 2 and
    // select the last one.
    bool anyEnabled = false;
    for (int k = 0; k < n && !anyEnabled; ++k)
        anyEnabled = isItemEnabled(getItemId(k));

    if (anyEnabled)
    {
        int i = getSelectedItemIndex();
        for (int tries = 0; tries < n; ++tries)
        {
            // Wraps both ways, and no selection (-1) counts as being before the first item. With
            // three items, forward goes from 2 to 0 and from -1 to 0; backward goes from 0 to 2
            // and from -1 to 2. After n tries the walk is back at a selected item, so a sole
            // enabled item keeps the selection.
            i = forward ? (i >= n - 1 ? 0 : i + 1) : (i <= 0 ? n : i) - 1;
            if (isItemEnabled(getItemId(i)))
                break;
        }
        setSelectedItemIndex(i, juce::sendNotificationAsync);
    }

    for (const int id : disabled)
        setItemEnabled(id, true);
}

void QXVDropdownBase::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && contextMenuEnabled)
    {
        // A bound property takes precedence over a parameter here. If it cannot be locked, or
        // there is no session, the click ends without a menu.
        if (!getBoundProperty().isNull())
        {
            auto* processor = getTreeProcessor();
            auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr;
            if (!propertyLockable || session == nullptr)
                return;
            const bool locked = isNodePropertyLocked(*session, firstTreeId(), getBoundProperty());
            juce::PopupMenu menu;
            menu.addItem(lockMenuId, locked ? "Unlock" : "Lock");
            // The tree id and property are copied for the callback, so the answer applies to the
            // binding the menu was opened on, even if the box has been bound elsewhere since. The
            // lock state is captured too: the choice does what the entry's text said.
            const int treeId = firstTreeId();
            const auto property = getBoundProperty();
            QXVMenus::showAsyncAt(menu, juce::PopupMenu::Options(), *this,
                                  e.getEventRelativeTo(this).getPosition(),
                                  [this, processor, treeId, property, locked](int chosen)
                                  {
                                      if (chosen != lockMenuId)
                                          return;
                                      if (auto* s = processor->getSessionInfo())
                                          setNodePropertyLocked(*s, treeId, property, !locked);
                                      repaintText();
                                  });
        }
        else if (isListening())
        {
            if (auto* parent = dynamic_cast<QXVComponent*>(getParentComponent()))
            {
                QXVParameterContextMenu menu(*this, false);
                menu.showAndApply(*parent, e);
            }
        }
        // A right-click handled here does not reach the combo box's own mouse handling, even when
        // no menu was shown.
        return;
    }
    juce::ComboBox::mouseDown(e);
}

namespace
{
bool holdsId(const juce::PopupMenu& menu, int id)
{
    // The true argument makes the iterator enter nested sub-menus, so a selection several levels
    // down is found.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID == id)
            return true;
    return false;
}
} // namespace

void QXVDropdownBase::tickParentsOfSelection()
{
    const int selected = getSelectedId();
    // Id 0 means no selection, and entries such as separators carry it as well, so searching for
    // it could match them.
    if (selected == 0)
        return;
    for (juce::PopupMenu::MenuItemIterator it(*getRootMenu(), false); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            item.isTicked = holdsId(*item.subMenu, selected);
    }
}

void QXVDropdownBase::showPopup()
{
    // Must come before the menu is copied below: the parent ticks are set in the root menu and
    // reach the shown menu through that copy.
    if (tickSubMenuParents)
        tickParentsOfSelection();
    // As the framework's combo box shows its list, but through QXVMenus like
    // every other menu (tests answer it there); the answer selects while the
    // box lives.
    juce::Label* label = nullptr;
    // The label is the combo box's text child, which the look-and-feel needs for the popup's
    // options. It is null after the loop if no child is one.
    for (auto* child : getChildren())
        if ((label = dynamic_cast<juce::Label*>(child)) != nullptr)
            break;
    if (label == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }
    auto menu = *getRootMenu();
    if (menu.getNumItems() > 0)
    {
        const int selectedId = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        {
            auto& item = it.getItem();
            // Entries with id 0 are passed over, which keeps the ticks already set on sub-menu
            // parents.
            if (item.itemID != 0)
                item.isTicked = item.itemID == selectedId;
        }
    }
    else
    {
        menu.addItem(1, getTextWhenNoChoicesAvailable(), false, false);
    }
    auto& look = getLookAndFeel();
    menu.setLookAndFeel(&look);
    QXVMenus::showAsync(menu, look.getOptionsForComboBoxPopupMenu(*this, *label), this,
                        [this](int chosen)
                        {
                            // Needed for a dismissed menu too: the combo box counts its popup as
                            // open until this call and would not open it again. An answer of 0 is
                            // a dismissal and leaves the selection alone.
                            hidePopup();
                            if (chosen != 0)
                                setSelectedId(chosen);
                        });
}

QXVDropdown::QXVDropdown(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    dropdownBase = std::make_unique<QXVDropdownBase>(processorInterface);
    addAndMakeVisible(*dropdownBase);
    previousButton = std::make_unique<QXVButton>(processorInterface);
    nextButton = std::make_unique<QXVButton>(processorInterface);
    for (auto* button : {previousButton.get(), nextButton.get()})
    {
        button->setClickingTogglesState(false);
        addAndMakeVisible(*button);
    }
    previousButton->onClick = [this] { dropdownBase->stepPrevious(); };
    nextButton->onClick = [this] { dropdownBase->stepNext(); };
    // Has to precede the update, which reads the style to build the look-and-feel and set up the
    // arrows.
    style = std::make_unique<QXVDD_DarkPrimary>();
    _updateLookAndFeel();
    // Listens to nested children as well, so that presses on the combo box reach mouseDown here.
    addMouseListener(this, true);
    setCachedImageEnabled(*this, true);
}

QXVDropdown::~QXVDropdown()
{
    removeMouseListener(this);
    // The box outlives the look-and-feel by a few lines, so its pointer is cleared first.
    dropdownBase->setLookAndFeel(nullptr);
    style.reset();
    dropdownLookAndFeel.reset();
    nextButton.reset();
    previousButton.reset();
    dropdownBase.reset();
}

void QXVDropdown::setStyle(QXVDropdownLook::Look look)
{
    auto made = makeDropdownStyle(look);
    if (made == nullptr)
        return;
    style = std::move(made);
    if (look == QXVDropdownLook::FlatText || look == QXVDropdownLook::FlatTextWithLabel ||
        look == QXVDropdownLook::FlatTextCentered)
        dropdownBase->dimTextOnHover = true;
    _updateLookAndFeel();
}

void QXVDropdown::_updateLookAndFeel()
{
    // Detached before the assignment below destroys the previous look-and-feel, which the box
    // would otherwise still point to.
    dropdownBase->setLookAndFeel(nullptr);
    auto made = std::make_unique<QXVDD_LookAndFeel>(getProcessorInterface(), *style);
    dropdownLookAndFeel = std::move(made);
    dropdownBase->setLookAndFeel(dropdownLookAndFeel.get());

    const auto icons = {std::make_pair(previousButton.get(), style->previousIconSvg),
                        std::make_pair(nextButton.get(), style->nextIconSvg)};
    for (const auto& [button, icon] : icons)
    {
        button->setStyle(style->arrowButtonStyle);
        if (button->style != nullptr)
        {
            // The icon is built again only when its data or size differs from what the button's
            // style already holds.
            if (button->style->icon.getRawData() != icon.data ||
                button->style->icon.getRawSize() != icon.size)
                button->style->icon = QXVSvg(icon.data, icon.size);
            button->style->colourOff = style->arrowColour;
            button->style->colourOffOver = style->arrowHoverColour;
            button->style->colourOn = style->arrowOnColour;
            button->style->colourOnOver = style->arrowOnHoverColour;
        }
        button->setVisible(style->arrowButtonsVisible);
        button->repaint();
    }

    auto& shadow = getShadow();
    shadow.setDrawingEnabled(style->shadowEnabled, false);
    shadow.setStyle(style->shadowStyle);
    // The margins, button width and inset come from the style, so the layout and the shadow's path
    // are worked out again.
    resized();
}

void QXVDropdown::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = style->arrowMargin, b = style->arrowButtonWidth;
    previousButton->setBounds(m, 0, b, h);
    nextButton->setBounds(w - m - b, 0, b, h);
    // The same inset is taken from both sides, which keeps the box centred. With width 200, margin
    // 4, buttons of 20 and a text inset of 6, x is 30 and the box is 140 wide; with hidden arrows
    // x is 6 and the width 188.
    const int x = (style->arrowButtonsVisible ? m + b : 0) + style->textInset;
    dropdownBase->setBounds(x, 0, w - 2 * x, h);
    outline.clear();
    // Inset by half a unit on each side, so a one-unit stroke along it stays within the bounds.
    // The jmax calls keep the size from going negative before the component has one.
    outline.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(w - 1, 0)),
                                static_cast<float>(juce::jmax(h - 1, 0)), h / 2.0f, h / 2.0f, true, true,
                                true, true);
    getShadow().setShadowPath(outline);
}

void QXVDropdown::paint(juce::Graphics& g)
{
    // The hover test includes children, so the pill stays highlighted while the mouse is over the
    // box or an arrow.
    style->paint(g, getLocalBounds(), outline, isMouseOverOrDragging(true), dropdownBase->getText(),
                 getProcessorInterface());
}

void QXVDropdown::mouseDown(const juce::MouseEvent& e)
{
    // Presses on the arrows also arrive through the nested listener; they only step the selection
    // and are not passed to onMouseDown.
    if (e.originalComponent == previousButton.get() || e.originalComponent == nextButton.get())
        return;
    if (onMouseDown)
        onMouseDown(e);
}
