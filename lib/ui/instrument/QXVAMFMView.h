#pragma once

#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVBypassOverlay;
class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVTwoOptionRadioButton;

// The display name of sound source 0..4 (Osc A, Osc B, granular, sub,
// sampler): "Grains" for the granular source when short, else "Granular";
// empty for any other number.
juce::String getSoundSourceName(int source, bool shortName);

// The "FM | AM" page of the filter and modulation area: the section's power
// switch and one row per sound source with its modulator source, the
// modulation type (FM or AM) and the amount. Everything it edits is a
// property or parameter of the synth node (module 52). Size 286 x 406.
// Message thread.
class QXVAMFMView : public QXVComponent
{
public:
    static constexpr int synthModule = 52;
    static constexpr int numRows = 5;
    static constexpr juce::uint32 iconOnColour = QXVPalette::amFmView::iconOn;
    static constexpr juce::uint32 iconOffColour = QXVPalette::amFmView::iconOff;
    static constexpr juce::uint32 veilColour = QXVPalette::amFmView::veil;
    static constexpr juce::uint32 nameOnColour = QXVPalette::amFmView::nameOn;
    static constexpr juce::uint32 nameOffColour = QXVPalette::amFmView::nameOff;
    static constexpr float offIconAngle = 1.5707964f;

    // One sound source's row: the name strip, modulator source, type and amount.
    class SourceRow : public QXVComponent, public QXVValueTreeControlBase
    {
    public:
        SourceRow(QXVProcessorInterface* processorInterface, int index);
        ~SourceRow() override;

        void paintOverChildren(juce::Graphics& g) override;
        void resized() override;

        int getIndex() const noexcept { return index; }
        bool isSourceOn() const;
        QXVDropdown& getSourceDropdown() noexcept { return *sourceDropdown; }
        QXVTwoOptionRadioButton& getTypeSwitch() noexcept { return *typeSwitch; }
        QXVKnobContainer& getAmountKnob() noexcept { return *amountKnob; }
        const juce::String& getName() const noexcept { return name; }
        // The colour the name was drawn in by the last paint.
        juce::Colour getNameColour() const noexcept { return nameColour; }

        // The modulator sources (1..9) a row offers: all but its own, in order.
        static std::vector<int> offeredSources(int index);

    protected:
        void onPropertyValueChanged(const juce::Identifier& property) override;

    private:
        const int index;
        juce::Path veilPath;
        std::unique_ptr<QXVDropdown> sourceDropdown;
        std::unique_ptr<QXVTwoOptionRadioButton> typeSwitch;
        std::unique_ptr<QXVKnobContainer> amountKnob;
        juce::String name;
        juce::Colour nameColour{nameOffColour};

        JUCE_DECLARE_NON_COPYABLE(SourceRow)
    };

    explicit QXVAMFMView(QXVProcessorInterface* processorInterface);
    ~QXVAMFMView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    QXVButton& getPowerButton() noexcept { return *powerButton; }
    QXVBypassOverlay& getBypassOverlay() noexcept { return *bypassOverlay; }
    SourceRow& getRow(int k) noexcept { return *rows[static_cast<size_t>(k)]; }
    QXVSvg& getIcon() noexcept { return icon; }
    int getPaintCount() const noexcept { return paintCount; }

private:
    void _updateEnabledState();

    std::unique_ptr<QXVButton> powerButton;
    std::unique_ptr<QXVBypassOverlay> bypassOverlay;
    QXVSvg icon;
    std::vector<std::unique_ptr<SourceRow>> rows;
    QXVDrawnSizeImage backplate;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVAMFMView)
};
