/*
 * Turns bus messages and mouse presses into the open or closed state of two panels, the preset
 * popup and the save view, of which at most one stays open. The message handler changes a panel
 * and then runs _updateShadow, which settles a conflict in favour of the popup, brings the global
 * mouse listener in line and repaints the parent. While that listener is registered, mouseDown
 * decides whether a press keeps the open panel or closes it. Visibility changes of the save view
 * and of the host window feed the same listener update, so registration follows state rather than
 * call order.
 */
#include "QXVTessalyFloatingPresetView.h"

#include "constants/QXVMessageNames.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <algorithm>

namespace
{
constexpr QXVShadowLook::Look saveViewShadowStyle = QXVShadowLook::ElevationBlack8;
constexpr float saveViewCorner = 8.0f;
const char* const popupName = "PRESETS_POPUP";
} // namespace

// The constructor registers these names in this order. A name added here also needs a branch in
// handleMessage; without one its arrival does no more than run the closing _updateShadow.
const std::vector<const char*>& QXVTessalyFloatingPresetView::messageNames()
{
    static const std::vector<const char*> names{QXVMessageNames::HIDE_ALL_FLOATING_PANELS,
                                                QXVMessageNames::HIDE_PRESET_VIEW,
                                                QXVMessageNames::HIDE_PRESET_SAVE_VIEW,
                                                QXVMessageNames::SHOW_SAVE_PRESET_VIEW,
                                                QXVMessageNames::SHOW_PRESET_BROWSER_VIEW,
                                                QXVMessageNames::PRESET_LOAD_FINISHED,
                                                QXVMessageNames::PRESET_SAVED};
    return names;
}

QXVTessalyFloatingPresetView::QXVTessalyFloatingPresetView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, true);
    saveView = std::make_unique<QXVTessalyPresetSaveView>(processorInterface);
    addChildComponent(*saveView);
    saveView->addComponentListener(this);
    // The save view's own shadow follows its visibility: it shows exactly while the view does.
    auto& shadow = saveView->getShadow();
    shadow.setStyle(saveViewShadowStyle);
    shadow.setDrawingEnabled(true, false);

    popup = std::make_unique<QXVTessalyPresetPopup>(processorInterface);
    popup->setName(popupName);
    popup->stateKeyPrefix = popupName;
    popup->setBrowserOpen(false);
    popup->updateSelectorText();
    // Connected after the initial setBrowserOpen(false), so setting the starting state cannot call
    // back into a half-built view.
    popup->onOpenStateChanged = [this] { popupOpenStateChanged(); };
    addAndMakeVisible(*popup);
    // The size is set once both panels exist, because resized() dereferences them.
    setSize(viewWidth, viewHeight);

    for (const auto* name : messageNames())
        listenForMessage(name);
    _updateShadow();
}

QXVTessalyFloatingPresetView::~QXVTessalyFloatingPresetView()
{
    // The callbacks are cut before the panels are destroyed, so that their teardown cannot call
    // into this view.
    saveView->removeComponentListener(this);
    popup->onOpenStateChanged = nullptr;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    listeningForPresses = false;
    unlistenAll();
    popup.reset();
    saveView.reset();
}

void QXVTessalyFloatingPresetView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS)
    {
        popup->setBrowserOpen(false);
        saveView->setVisible(false);
    }
    else if (name == QXVMessageNames::HIDE_PRESET_VIEW)
        popup->setBrowserOpen(false);
    else if (name == QXVMessageNames::HIDE_PRESET_SAVE_VIEW)
        saveView->setVisible(false);
    else if (name == QXVMessageNames::SHOW_SAVE_PRESET_VIEW)
    {
        // The popup closes before the save view opens: with both open, the _updateShadow at the
        // end would hide the save view again.
        popup->setBrowserOpen(false);
        // The message toggles the view; an opening starts from the loaded preset.
        if (saveView->isVisible())
            saveView->setVisible(false);
        else
        {
            saveView->reset();
            ignoreNextPress = true;
            // A default time means that no button was down at the opening. Otherwise the loop
            // stores when the held press began, which mouseDown compares with the event's own
            // time.
            openingPressTime = {};
            for (const auto& source : juce::Desktop::getInstance().getMouseSources())
                if (source.isDragging())
                    openingPressTime = source.getLastMouseDownTime();
            saveView->setVisible(true);
        }
    }
    else if (name == QXVMessageNames::SHOW_PRESET_BROWSER_VIEW)
    {
        saveView->setVisible(false);
        popup->setBrowserOpen(!popup->isBrowserOpen());
    }
    else if (name == QXVMessageNames::PRESET_LOAD_FINISHED || name == QXVMessageNames::PRESET_SAVED)
        popup->updateSelectorText();
    _updateShadow();
}

void QXVTessalyFloatingPresetView::popupOpenStateChanged()
{
    ++popupStateUpdates;
    _updateShadow();
}

void QXVTessalyFloatingPresetView::_updateShadow()
{
    // Each panel draws its ElevationBlack8 shadow while it is open: the popup
    // along its panel outline, the save view along its rounded rectangle.
    if (popup->isBrowserOpen() && saveView->isVisible())
        saveView->setVisible(false);
    // Needed here because the popup has no visibility listener of its own; its open state reaches
    // the mouse listener through this call.
    updatePressListening();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void QXVTessalyFloatingPresetView::updatePressListening()
{
    const bool wanted = popup != nullptr && saveView != nullptr &&
                        (popup->isBrowserOpen() || saveView->isVisible()) && !windowHidden;
    // The Desktop is touched just on a change. Switching straight from one panel to the other
    // leaves the listener registered.
    if (wanted == listeningForPresses)
        return;
    listeningForPresses = wanted;
    // Registered during the press that opens a panel, the listener still hears
    // that press: the framework calls the global listeners after the pressed
    // component's own mouseDown.
    if (wanted)
        juce::Desktop::getInstance().addGlobalMouseListener(this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void QXVTessalyFloatingPresetView::windowViewabilityChanged(bool viewable)
{
    // The panels keep their state while the window is hidden, so the listener returns with the
    // window if one is still open.
    windowHidden = !viewable;
    updatePressListening();
}

void QXVTessalyFloatingPresetView::componentVisibilityChanged(juce::Component& component)
{
    // Covers a save view shown or hidden directly through getSaveView(), where _updateShadow does
    // not run.
    if (&component == saveView.get())
        updatePressListening();
}

void QXVTessalyFloatingPresetView::resized()
{
    const int w = getWidth(), h = getHeight();
    popup->openBounds = {0, 0, w, h};
    popup->closedBounds = {0, 0, w, QXVTessalyPresetPopup::stripHeight};
    popup->setBounds(popup->isBrowserOpen()
                         ? juce::Rectangle<int>(0, 0, w, h)
                         : juce::Rectangle<int>(0, 0, w, QXVTessalyPresetPopup::stripHeight));

    const int size = QXVTessalyPresetSaveView::viewSize;
    // At the default width of 666 and a size of 482, x is 333 - 241 = 92, so the view spans 92 to
    // 574.
    saveView->setBounds(w / 2 - size / 2, saveViewTop, size, size);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size),
                                saveViewCorner);
    // The path starts at 0,0 because it is in the save view's own coordinates, not the overlay's.
    saveView->getShadow().setShadowPath(outline);
}

bool QXVTessalyFloatingPresetView::keepsPopupOpen(const juce::MouseEvent& e) const
{
    // Screen coordinates are used because a global listener gets events relative to whichever
    // component was pressed.
    const auto screen = e.getScreenPosition();
    const auto onScreen = [&](const juce::Component& c, juce::Rectangle<int> local)
    { return c.localAreaToGlobal(local).contains(screen); };
    if (onScreen(*popup, popup->getContentArea()))
        return true;
    for (auto* button : {&popup->getSelectorButton(), &popup->getPreviousButton(), &popup->getNextButton()})
        if (onScreen(*button, button->getLocalBounds()))
            return true;
    auto* pressed = e.eventComponent;
    return pressed != nullptr && (pressed == this || isParentOf(pressed));
}

bool QXVTessalyFloatingPresetView::isExemptPress(const juce::MouseEvent& e) const
{
    auto* pressed = e.eventComponent;
    if (pressed == nullptr)
        return false;
    if (const auto* knob = dynamic_cast<const QXVParameterKnob*>(pressed))
        if (std::find(exemptParameters.begin(), exemptParameters.end(), knob->getParameterIndex()) !=
            exemptParameters.end())
            return true;
    // A press inside an open pop-up menu.
    const auto* parent = pressed->getParentComponent();
    // Only the direct parent is tested, and it must also be the current modal component; the name
    // "menu" alone is not enough.
    return parent != nullptr && parent->getName() == "menu" &&
           parent == juce::Component::getCurrentlyModalComponent();
}

void QXVTessalyFloatingPresetView::mouseDown(const juce::MouseEvent& e)
{
    const bool popupOpen = popup->isBrowserOpen();
    // Returning here leaves ignoreNextPress untouched, as a press that keeps the popup open does
    // not use it up.
    if (popupOpen && keepsPopupOpen(e))
        return;
    if (!popupOpen && !saveView->isVisible())
        return;
    if (ignoreNextPress)
    {
        // The flag is spent on this press whether or not it is let pass. With an opening press
        // held since time 1000, an event stamped 1000 is skipped, while one stamped 1500 goes on
        // to the checks below.
        ignoreNextPress = false;
        // The opening press when one was held (a later press, after an opening
        // delivered once that press had passed, counts), else the next press.
        if (openingPressTime == juce::Time() || e.eventTime == openingPressTime)
            return;
    }
    if (saveView->isVisible())
    {
        auto* pressed = e.eventComponent;
        if (pressed != nullptr && (pressed == saveView.get() || saveView->isParentOf(pressed)))
            return;
        // Compares by position as well, so a press inside the view's area keeps it open even when
        // the component hit is not one of its children. The screen point is converted to this
        // overlay's space, the one getBounds() uses.
        if (saveView->getBounds().contains(getLocalPoint(nullptr, e.getScreenPosition())))
            return;
    }
    if (isExemptPress(e))
        return;
    popup->setBrowserOpen(false);
    saveView->setVisible(false);
    _updateShadow();
}
