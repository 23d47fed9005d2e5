#include "QXVTessalyFloatingPresetView.h"

#include "constants/QXVMessageNames.h"

namespace
{
constexpr int saveViewShadowStyle = 21;
constexpr float saveViewCorner = 8.0f;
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
    setSize(viewWidth, viewHeight);

    for (const auto* name : {QXVMessageNames::HIDE_ALL_FLOATING_PANELS, QXVMessageNames::HIDE_PRESET_SAVE_VIEW,
                             QXVMessageNames::SHOW_SAVE_PRESET_VIEW, QXVMessageNames::SHOW_PRESET_BROWSER_VIEW})
        listenForMessage(name);
}

QXVTessalyFloatingPresetView::~QXVTessalyFloatingPresetView() = default;

void QXVTessalyFloatingPresetView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::SHOW_SAVE_PRESET_VIEW)
    {
        // The message toggles the view; an opening starts from the loaded preset.
        if (saveView->isVisible())
            saveView->setVisible(false);
        else
        {
            saveView->reset();
            saveView->setVisible(true);
        }
    }
    else if (name == QXVMessageNames::HIDE_PRESET_SAVE_VIEW || name == QXVMessageNames::HIDE_ALL_FLOATING_PANELS ||
             name == QXVMessageNames::SHOW_PRESET_BROWSER_VIEW)
        saveView->setVisible(false);
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void QXVTessalyFloatingPresetView::resized()
{
    const int size = QXVTessalyPresetSaveView::viewSize;
    saveView->setBounds(getWidth() / 2 - size / 2, saveViewTop, size, size);
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size), saveViewCorner);
    saveView->getShadow().setShadowPath(outline);
}
