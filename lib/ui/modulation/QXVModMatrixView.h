#pragma once

#include "ui/modulation/QXVModMatrixPanel.h"
#include "ui/modulation/QXVModMatrixSelectionOverlay.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The full-editor layer of the mod matrix: the panel and, above it, the
// selection overlay with its animated highlight. It opens and closes on bus
// messages, keeps the matrix consistent when presets load, effects are
// replaced or modulator slots swap their nodes, clears the selection when it
// closes and reports each opening. It takes no clicks itself. Message thread.
class QXVModMatrixView : public QXVComponent
{
public:
    explicit QXVModMatrixView(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixView() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    // Shows or hides the list with the view, gathers it afresh and reports
    // the opening, or clears the selection on closing; the highlight's frame
    // callback runs exactly while the view is visible.
    void setVisible(bool shouldBeVisible) override;

    QXVModMatrixPanel& getPanel() noexcept { return *panel; }
    QXVModMatrixSelectionOverlay& getSelectionOverlay() noexcept { return *overlay; }

private:
    QXVModulationMatrixState* matrixState() const;
    void clearFilters();
    void clearSelection();
    void processorReplaced(int moduleNumber);
    void setListVisible(bool visible);

    std::unique_ptr<QXVModMatrixPanel> panel;
    std::unique_ptr<QXVModMatrixSelectionOverlay> overlay;

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixView)
};
