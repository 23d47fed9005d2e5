#pragma once

#include "managers/modulation/QXVModulationManager.h"
#include "ui/modulation/QXVModMatrixListBox.h"
#include "ui/modulation/QXVModMatrixPropertySlider.h"
#include "ui/modulation/QXVModMatrixSkewWidget.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

struct QXVParameterRange;

// One line of the mod-matrix list: a routing (or the blank line for a new
// one) as a strip of controls on a rounded plate: bypass, source, polarity,
// skew, destination, amount, depth source and depth range. For a routing the
// toggles, the skew curve and the sliders are bound to its properties in the
// destination's node state; the blank line only holds values until it becomes
// a routing. The three text buttons open the source, destination and
// depth-source menus; a choice moves or creates the routing in one graph
// rebuild. The list recycles rows: a menu answer is applied only while the row
// still shows the routing it was opened for. Message thread.
class QXVModMatrixRow : public QXVComponent,
                        public QXVModulationManager::Listener,
                        public QXVModulationHighlightState::Listener
{
public:
    // The row's plate: its picture stretched over it, with its drop shadow.
    class Backplate : public QXVComponent
    {
    public:
        explicit Backplate(QXVProcessorInterface* processorInterface);
        void paint(juce::Graphics& g) override;
        void resized() override;

        juce::Image image;
        bool showsActiveImage = true;
    };

    // The menu a row has open, with the routing it was opened for.
    enum class Menu
    {
        none,
        source,
        destination,
        depthSource
    };

    QXVModMatrixRow(QXVProcessorInterface* processorInterface, QXVModMatrixListBox* owner);
    ~QXVModMatrixRow() override;

    // Shows the record as row i of the list.
    void refreshFromRecord(int rowIndex, const QXVModulationRecord& record);

    void resized() override;

    void connectionBypassChanged(int parameterIndex, int modulatorIndex) override;
    void modulationHighlightChanged() override {}

    // The destination's name as a row shows it (shortened macro and effect names).
    static juce::String destinationText(int parameterIndex);
    // A macro's own parameter loses its trailing "Macro"; the compressor and
    // distortion effects' names are abbreviated.
    static juce::String shortenDestinationName(const juce::String& name);
    // The name of modulation source k as a row shows it, "---" for none.
    static juce::String sourceText(int k);
    // Whether the sliders can show the range in its own units: no skew and a
    // converter of signed numbers, decibels or degrees.
    static bool isDisplayableRange(int rangeIndex, const juce::Array<QXVParameterRange>& ranges);

    void _showModSourcePopup();
    void _showDestinationPopup();
    void _showDepthModPopup();
    // Moves, creates or removes the routing for a new source, destination and
    // depth source (-1 each for none).
    void _changeRouting(int source, int parameter, int depthSource);

    // The menu checks: whether the entry of that id may be chosen now.
    bool sourceEntryEnabled(int id) const;
    bool destinationEntryEnabled(int id) const;
    bool depthEntryEnabled(int id) const;

    const QXVModulationRecord& getRecord() const noexcept { return record; }
    int getRowIndex() const noexcept { return rowIndex; }

    QXVModulationRecord record;
    juce::Rectangle<int> backplateArea{15, 0, 771, 44};
    QXVModMatrixListBox* const listBox;
    int rowIndex = -1;
    std::unique_ptr<Backplate> backplate;
    std::unique_ptr<QXVButton> bypassButton;
    std::unique_ptr<QXVButton> sourceButton;
    std::unique_ptr<QXVButton> bipolarButton;
    std::unique_ptr<QXVModMatrixSkewWidget> skewWidget;
    std::unique_ptr<QXVButton> destinationButton;
    std::unique_ptr<QXVModMatrixPropertySlider> amountSlider;
    std::unique_ptr<QXVButton> depthSourceButton;
    std::unique_ptr<QXVModMatrixPropertySlider> depthSlider;

private:
    void _updateEnablement();
    void _updateBipolarDisplay();
    void _updateSliderDisplays();
    void showChoiceMenu(Menu menu);
    void applyChoice(Menu menu, int chosenId);
    static void setTextIfChanged(QXVButton& button, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixRow)
};
