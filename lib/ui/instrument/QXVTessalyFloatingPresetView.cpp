#include "QXVTessalyFloatingPresetView.h"

#include "constants/QXVMessageNames.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <algorithm>

namespace
{
constexpr int saveViewShadowStyle = 21;
constexpr float saveViewCorner = 8.0f;
const char* const popupName = "PRESETS_POPUP";
} // namespace

QXVTessalyFloatingPresetView::QXVTessalyFloatingPresetView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, true);
    saveView = std::make_unique<QXVTessalyPresetSaveView>(processorInterface);
    addChildComponent(*saveView);
    // The save view's own shadow follows its visibility: it shows exactly while the view does.
    auto& shadow = saveView->getShadow();
    shadow.setStyle(saveViewShadowStyle);
    shadow.setDrawingEnabled(true, false);

    popup = std::make_unique<QXVTessalyPresetPopup>(processorInterface);
    popup->setName(popupName);
    popup->stateKeyPrefix = popupName;
    popup->setBrowserOpen(false);
    popup->updateSelectorText();
    popup->onOpenStateChanged = [this] { popupOpenStateChanged(); };
    addAndMakeVisible(*popup);
    setSize(viewWidth, viewHeight);

    for (const auto* name : {QXVMessageNames::HIDE_ALL_FLOATING_PANELS, QXVMessageNames::HIDE_PRESET_VIEW,
                             QXVMessageNames::HIDE_PRESET_SAVE_VIEW, QXVMessageNames::SHOW_SAVE_PRESET_VIEW,
                             QXVMessageNames::SHOW_PRESET_BROWSER_VIEW})
        listenForMessage(name);
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

QXVTessalyFloatingPresetView::~QXVTessalyFloatingPresetView()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    unlistenAll();
    popup.reset();
    saveView.reset();
}

void QXVTessalyFloatingPresetView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SHOW_SAVE_PRESET_VIEW)
    {
        popup->setBrowserOpen(false);
        // The message toggles the view; an opening starts from the loaded preset.
        if (saveView->isVisible())
            saveView->setVisible(false);
        else
        {
            saveView->reset();
            saveView->setVisible(true);
        }
    }
    else if (name == QXVMessageNames::HIDE_PRESET_SAVE_VIEW)
        saveView->setVisible(false);
    else if (name == QXVMessageNames::HIDE_PRESET_VIEW)
        popup->setBrowserOpen(false);
    else if (name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS)
    {
        popup->setBrowserOpen(false);
        saveView->setVisible(false);
    }
    else if (name == QXVMessageNames::SHOW_PRESET_BROWSER_VIEW)
    {
        saveView->setVisible(false);
        popup->setBrowserOpen(!popup->isBrowserOpen());
    }
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void QXVTessalyFloatingPresetView::popupOpenStateChanged()
{
    ++popupStateUpdates;
    if (popup->isBrowserOpen())
        saveView->setVisible(false);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void QXVTessalyFloatingPresetView::resized()
{
    const int w = getWidth(), h = getHeight();
    popup->openBounds = {0, 0, w, h};
    popup->closedBounds = {0, 0, w, QXVTessalyPresetPopup::stripHeight};
    popup->setBounds(popup->isBrowserOpen() ? juce::Rectangle<int>(0, 0, w, h)
                                     : juce::Rectangle<int>(0, 0, w, QXVTessalyPresetPopup::stripHeight));

    const int size = QXVTessalyPresetSaveView::viewSize;
    saveView->setBounds(w / 2 - size / 2, saveViewTop, size, size);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size), saveViewCorner);
    saveView->getShadow().setShadowPath(outline);
}

bool QXVTessalyFloatingPresetView::keepsPopupOpen(const juce::MouseEvent& e) const
{
    const auto screen = e.getScreenPosition();
    const auto onScreen = [&](const juce::Component& c, juce::Rectangle<int> local)
    { return c.localAreaToGlobal(local).contains(screen); };
    if (onScreen(*popup, popup->getContentArea()))
        return true;
    for (auto* button : {&popup->getSelectorButton(), &popup->getPreviousButton(), &popup->getNextButton()})
        if (onScreen(*button, button->getLocalBounds()))
            return true;
    auto* pressed = e.eventComponent;
    if (pressed == nullptr)
        return false;
    if (pressed == this || isParentOf(pressed))
        return true;
    if (const auto* knob = dynamic_cast<const QXVParameterKnob*>(pressed))
        if (std::find(exemptParameters.begin(), exemptParameters.end(), knob->getParameterIndex()) !=
            exemptParameters.end())
            return true;
    // A press inside an open pop-up menu.
    const auto* parent = pressed->getParentComponent();
    return parent != nullptr && parent->getName() == "menu" &&
           parent == juce::Component::getCurrentlyModalComponent();
}

void QXVTessalyFloatingPresetView::mouseDown(const juce::MouseEvent& e)
{
    if (!popup->isBrowserOpen() || keepsPopupOpen(e))
        return;
    popup->setBrowserOpen(false);
}
