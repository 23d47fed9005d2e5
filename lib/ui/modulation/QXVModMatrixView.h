#pragma once

#include "managers/QXVModulationStates.h"
#include "ui/modulation/QXVModMatrixListBox.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>
#include <vector>

// The mod matrix's panel: the backplate, the bypass toggle, the modulator and
// destination filter buttons, the close button and the routing list. It takes
// no clicks itself, only its children do. Message thread.
class QXVModMatrixPanel : public QXVComponent, public QXVModulationMatrixState::Listener
{
public:
    static constexpr int panelWidth = 803;
    static constexpr int headerHeight = 60;
    static constexpr int footerHeight = 20;

    // The panel's plate: drawn once into a cached image, with its shadow.
    class Backplate : public QXVComponent
    {
    public:
        explicit Backplate(QXVProcessorInterface* processorInterface);
        void paint(juce::Graphics& g) override;
        int getPaintCount() const noexcept { return paintCount; }

    private:
        int paintCount = 0;
    };

    explicit QXVModMatrixPanel(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixPanel() override;

    void resized() override;

    // The two filter buttons work only while the bypass is off; the modulator
    // button names the filtered modulator ("All" when none is).
    void _updateFilterControls();

    // The panel's height for its rows.
    int getPreferredHeight() const noexcept
    {
        return headerHeight + visibleRows * QXVModMatrixListBox::rowHeight + footerHeight;
    }

    int visibleRows = 6;
    juce::Point<int> highlightOffset;

    Backplate& getBackplate() noexcept { return *backplate; }
    QXVButton& getBypassButton() noexcept { return *bypassButton; }
    QXVButton& getModulatorFilterButton() noexcept { return *modulatorFilterButton; }
    QXVButton& getParameterFilterButton() noexcept { return *parameterFilterButton; }
    QXVButton& getCloseButton() noexcept { return *closeButton; }
    QXVModMatrixListBox& getListBox() noexcept { return *listBox; }

    // QXVModulationMatrixState::Listener
    void selectedModulatorChanged() override {}
    void selectedParameterChanged() override {}
    void modulatorIDFilterChanged() override { _updateFilterControls(); }
    void parameterIDFilterChanged() override { _updateFilterControls(); }

private:
    void bypassClicked();
    void modulatorFilterClicked();
    void parameterFilterClicked();
    // Shows the menu at the button with the entry ticked; the pick, when it
    // differs, goes to the handler (on the message thread, later).
    void showFilterMenu(QXVButton& button, const juce::PopupMenu& menu, int tickedId,
                        std::function<void(int)> picked);
    void rowsChanged();

    const juce::Identifier bypassKey;
    const juce::String allText{"All"};
    QXVModulationMatrixState* matrixState = nullptr;
    std::unique_ptr<Backplate> backplate;
    std::unique_ptr<QXVButton> modulatorFilterButton, parameterFilterButton, bypassButton, closeButton;
    std::unique_ptr<QXVModMatrixListBox> listBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVModMatrixPanel)
    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixPanel)
};

class QXVModMatrixSelectionOverlay;

// A highlight that follows the matrix selection. Takes no clicks; it has no
// animation of its own yet and draws nothing.
class QXVModMatrixAnimatedHighlight : public QXVComponent
{
public:
    QXVModMatrixAnimatedHighlight(QXVProcessorInterface* processorInterface,
                                  QXVModMatrixSelectionOverlay* owner);

    float alpha = 1.0f;
    int strokeWidth = 2;

private:
    QXVModMatrixSelectionOverlay* const owner;
};

// Over the whole editor while the matrix is open: it veils what lies outside
// the panel's box and its free rectangles, leaves presses inside those to the
// components below and closes the matrix on a press anywhere else.
class QXVModMatrixSelectionOverlay : public QXVComponent,
                                     public QXVModulationMatrixState::Listener,
                                     public QXVModulationHighlightState::Listener
{
public:
    static constexpr juce::uint32 veilColour = 0x99131619;

    QXVModMatrixSelectionOverlay(QXVProcessorInterface* processorInterface, QXVModMatrixPanel* panel);
    ~QXVModMatrixSelectionOverlay() override;

    void addFreeRectangle(juce::Rectangle<int> area) { freeRectangles.push_back(area); }
    const std::vector<juce::Rectangle<int>>& getFreeRectangles() const noexcept { return freeRectangles; }

    // The 803-pixel-wide box around the panel, from its highlight offset.
    juce::Rectangle<int> getBoxArea() const;

    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void selectedModulatorChanged() override {}
    void selectedParameterChanged() override {}
    void modulationHighlightChanged() override {}

    QXVModMatrixAnimatedHighlight& getAnimatedHighlight() noexcept { return *highlight; }

private:
    std::vector<juce::Rectangle<int>> freeRectangles;
    QXVModMatrixPanel* const panel;
    QXVModulationMatrixState* matrixState = nullptr;
    std::unique_ptr<QXVModMatrixAnimatedHighlight> highlight;
};

// The global modulation matrix over the whole main view: the panel, centred
// over the pages, and the selection overlay above it. Hidden until
// OPEN_MOD_MATRIX; CLOSE_MOD_MATRIX and HIDE_ALL_FLOATING_PANELS hide it.
// It takes no clicks itself. Message thread.
class QXVModMatrixView : public QXVComponent
{
public:
    explicit QXVModMatrixView(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixView() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    QXVModMatrixPanel& getPanel() noexcept { return *panel; }
    QXVModMatrixSelectionOverlay& getSelectionOverlay() noexcept { return *selectionOverlay; }

private:
    std::unique_ptr<QXVModMatrixPanel> panel;
    std::unique_ptr<QXVModMatrixSelectionOverlay> selectionOverlay;
};
