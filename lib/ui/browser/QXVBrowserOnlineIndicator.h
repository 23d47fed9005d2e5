#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The browser's switch between local and cloud search (300 x 27). It shows
// the back-end content manager's mode and can be pressed only while no search
// runs and once the manager has chosen a mode. A press asks the manager to
// change the mode; the switch follows the manager's mode messages, never
// the press itself. Message thread.
class QXVBrowserOnlineIndicator : public QXVComponent
{
public:
    static constexpr int indicatorWidth = 300;
    static constexpr int indicatorHeight = 27;

    explicit QXVBrowserOnlineIndicator(QXVProcessorInterface* processorInterface);
    ~QXVBrowserOnlineIndicator() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Enabled exactly when no search runs and the mode has been chosen once;
    // toggled exactly in cloud mode.
    void refresh();

    QXVButton& getButton() noexcept { return *button; }

private:
    void clicked();

    std::unique_ptr<QXVButton> button;
};
