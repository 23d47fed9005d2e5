#pragma once

#include "ui/shell/QXVTessalyPresetSaveView.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The overlay over the middle of the top bar that carries the preset panels.
// For now it carries only the save-preset view: it makes it hidden, places it
// 482 x 482 centred 44 pixels below its own top with a drop shadow along its
// rounded outline, and shows or hides it on the bus. The overlay itself draws
// nothing and lets clicks through to what lies below; only the save view
// takes them. Message thread.
class QXVTessalyFloatingPresetView : public QXVComponent
{
public:
    static constexpr int viewWidth = 666;
    static constexpr int viewHeight = 658;
    static constexpr int saveViewTop = 44;

    explicit QXVTessalyFloatingPresetView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyFloatingPresetView() override;

    void handleMessage(const QXVMessage* message) override;
    void resized() override;

    QXVTessalyPresetSaveView& getSaveView() noexcept { return *saveView; }

private:
    std::unique_ptr<QXVTessalyPresetSaveView> saveView;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyFloatingPresetView)
};
