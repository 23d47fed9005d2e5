#pragma once

#include "managers/modulation/QXVModulationStates.h"
#include "ui/modulation/QXVModMatrixListBox.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <memory>

// The mod matrix's floating card: a rounded backplate with its header strip,
// the routing list under five column titles and, in the global matrix, the
// filter bar (filter bypass, modulator filter, destination filter). For one
// modulator or one parameter the header shows its icon and name instead. The
// panel takes no clicks itself, only its children do. Message thread.
class QXVModMatrixPanel : public QXVComponent, public QXVModulationMatrixState::Listener
{
public:
    static constexpr int bodyWidth = 803;
    static constexpr int rowHeight = 49;
    static constexpr int maxRows = 6;

    // Background, header, column titles, icon and title; rendered into a
    // buffered image, with the ElevationBlack8 component shadow.
    class Backplate : public QXVComponent
    {
    public:
        Backplate(QXVProcessorInterface* processorInterface, QXVModMatrixPanel& owner);

        void paint(juce::Graphics& g) override;
        void resized() override;
        // Title and icon from the matrix state's selection.
        void refreshTitle();

        const juce::String& getTitle() const noexcept { return title; }
        const QXVSvg& getIcon() const noexcept { return icon; }
        const juce::Path& getOutline() const noexcept { return outline; }
        int getPaintCount() const noexcept { return paintCount; }

    private:
        QXVModMatrixPanel& panel;
        QXVSvg icon;
        juce::Path outline;
        juce::String title;
        int paintCount = 0;
    };

    explicit QXVModMatrixPanel(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixPanel() override;

    void resized() override;

    // Shows the filter bar only in the global matrix, enables the two filter
    // buttons only while the bypass is off and writes their captions.
    void _updateFilterControls();

    // Empties the routing list and has it gathered afresh (the list does the
    // work only while it is visible).
    void rebuildList();

    // The name of modulation source k as the module table gives it ("ERROR"
    // outside), and the display name of parameter p ("" outside the table).
    static juce::String sourceDisplayName(int k);
    juce::String parameterDisplayName(int p) const;
    // The header icon for a modulation source's name: follower, envelope,
    // curve, wave, knob or the generic source icon, by the first word found.
    struct IconData
    {
        const char* data = nullptr;
        int size = 0;
    };
    static IconData iconForSourceName(const juce::String& name);

    int visibleRows = maxRows;
    juce::Point<int> placementOffset;

    Backplate& getBackplate() noexcept { return *backplate; }
    QXVButton& getBypassButton() noexcept { return *filterBypassButton; }
    QXVButton& getModulatorFilterButton() noexcept { return *modulatorFilterButton; }
    QXVButton& getParameterFilterButton() noexcept { return *parameterFilterButton; }
    QXVButton& getCloseButton() noexcept { return *closeButton; }
    QXVModMatrixListBox& getListBox() noexcept { return *listBox; }
    QXVModulationMatrixState* getMatrixState() const noexcept { return matrixState; }

    // QXVModulationMatrixState::Listener
    void selectedModulatorChanged() override { selectionChanged(); }
    void selectedParameterChanged() override { selectionChanged(); }
    void modulatorIDFilterChanged() override { _updateFilterControls(); }
    void parameterIDFilterChanged() override { _updateFilterControls(); }

private:
    void selectionChanged();
    void filterBypassClicked();
    void modulatorFilterClicked();
    void parameterFilterClicked();
    // Shows a copy of the list's menu at the button, "All" on id 1 and the
    // entry of tickedId ticked; a new pick reaches the handler later, while
    // the panel still lives.
    void showFilterMenu(QXVButton& button, const juce::PopupMenu& menu, int tickedId,
                        std::function<void(QXVModMatrixPanel&, int)> picked);

    QXVModulationMatrixState* matrixState = nullptr;
    const juce::Identifier filterBypassProperty;
    const juce::String allText{"All"};
    std::unique_ptr<Backplate> backplate;
    std::unique_ptr<QXVButton> modulatorFilterButton, parameterFilterButton, filterBypassButton, closeButton;
    std::unique_ptr<QXVModMatrixListBox> listBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVModMatrixPanel)
    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixPanel)
};
