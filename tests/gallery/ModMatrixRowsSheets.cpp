/*
 * Lays out the mod matrix's amount sliders and skew widgets in a fixed grid, and separately a
 * routing list filled through the modulation manager. The controls get their values directly from
 * tables in the constructor, while the list gets its content from routings added before it is
 * built. Both paint() methods only fill the background, since the child components draw
 * themselves.
 */
#include "ModMatrixRowsSheets.h"

#include "GallerySheets.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterDefinition.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVModMatrixListBox.h"
#include "ui/modulation/QXVModMatrixPropertySlider.h"
#include "ui/modulation/QXVModMatrixSkewWidget.h"

namespace tessaly::gallery
{
namespace
{
// The modulatable parameter of that name.
int synthParameter(QXVProcessorInterface* processor, const juce::String& name)
{
    // Returns the lowest index whose display name matches exactly, or -1 when there is none.
    // Parameters that can't be modulated are passed over even if the name fits.
    auto* parameters = processor->getParameterManager();
    for (int p = 0; p < QXVParameterManager::numParameters; ++p)
        if (auto* parameter = parameters->getParameter(p);
            parameter->isModulatable() && parameter->getDefinition().displayName == name)
            return p;
    return -1;
}
} // namespace

//==============================================================================
ModMatrixControlsSheet::ModMatrixControlsSheet(QXVProcessorInterface* processorInterface)
{
    struct SliderCase
    {
        bool bipolar;
        double value;
        bool enabled;
        bool decibels;
    };
    // Three unipolar values, one of them negative, then two bipolar ones, a disabled slider and
    // one that displays decibels.
    const SliderCase cases[] = {{false, 0.0, true, false},  {false, 0.5, true, false},
                                {false, -0.3, true, false}, {true, -0.5, true, false},
                                {true, 1.0, true, false},   {false, 0.4, false, false},
                                {false, 0.25, true, true}};
    int x = 10;
    int y = 10;
    for (const auto& c : cases)
    {
        auto slider = std::make_unique<QXVModMatrixPropertySlider>(processorInterface);
        if (c.decibels)
        {
            juce::Array<QXVParameterRange> ranges;
            ranges.add(makeParameterRange(QXVConverterKind::Decibel, -24.0f, 24.0f, 0.0f, 1.0f, 0.0f));
            // Only this case gets a display range; the others keep the slider's initial display
            // mode.
            slider->setDisplayMode(ranges, 0);
        }
        slider->setBipolar(c.bipolar);
        slider->setValue(c.value, juce::sendNotificationSync);
        slider->setEnabled(c.enabled);
        slider->setTopLeftPosition(x, y);
        addAndMakeVisible(*slider);
        sliders.push_back(std::move(slider));
        x += 146;
        // Wraps when another 136 pixel slot would pass the sheet's width of 820. Five sliders fit,
        // at x = 10 to 594; the next x is 740, and 740 + 136 = 876, so the last two go to a second
        // row at y = 46.
        if (x + 136 > 820)
        {
            x = 10;
            y += 36;
        }
    }

    const float skews[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 6; ++i)
        {
            auto widget = std::make_unique<QXVModMatrixSkewWidget>(processorInterface);
            widget->bipolar = row == 1;
            // The sixth widget in each row is the disabled one and has its own skew, as the table
            // holds just five values. The upper row is unipolar and the lower one bipolar.
            widget->skew = i < 5 ? skews[i] : 0.7f;
            widget->setEnabled(i < 5);
            // The rows start at y = 78 and 120 and are 36 high, so they end at 114 and 156, within
            // the sheet's height of 170.
            widget->setBounds(10 + i * 45, 90 + row * 42 - 12, 33, 36);
            addAndMakeVisible(*widget);
            widgets.push_back(std::move(widget));
        }
    setSize(820, 170);
}

ModMatrixControlsSheet::~ModMatrixControlsSheet() = default;

void ModMatrixControlsSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

//==============================================================================
ModMatrixListSheet::ModMatrixListSheet(QXVProcessorInterface* processorInterface)
{
    auto* modulation = processorInterface->getModulationManager();
    const int cutoff = synthParameter(processorInterface, "Filter 1 Cutoff");
    // Despite its name, this holds the index of the filter's morph parameter.
    const int attack = synthParameter(processorInterface, "Filter 1 Morph");
    const int pan = synthParameter(processorInterface, "Osc A Pan");
    const int volume = synthParameter(processorInterface, "Osc A Level");
    // All four parameters must be found, otherwise no routing is added at all. The list is still
    // built below, so the sheet keeps its size.
    if (modulation != nullptr && cutoff >= 0 && attack >= 0 && pan >= 0 && volume >= 0)
    {
        // The parameter index and the number after it together identify a routing. Each one is
        // added first, and the setters then address it by the same pair, so the two routings that
        // share the number 5 keep separate amounts.
        modulation->addModulation(attack, 5, false);
        modulation->setModAmount(attack, 5, 0.45f);
        modulation->addModulation(cutoff, 5, false);
        modulation->setModAmount(cutoff, 5, -0.3f);
        modulation->setModBiPolar(cutoff, 5, true);
        modulation->setModRemapSkew(cutoff, 5, 0.6f);
        modulation->addModulation(pan, 0, false);
        modulation->setModAmount(pan, 0, 0.8f);
        // The bypassed routing is given an amount as well, so its row has a value to show.
        modulation->setModBypass(pan, 0, true);
        modulation->addModulation(volume, 9, false);
        modulation->setModAmount(volume, 9, 0.5f);
        // Comes after the plain routing of the same parameter, which it builds on.
        modulation->addDepthModulation(volume, 1, 9, true, false);
    }
    list = std::make_unique<QXVModMatrixListBox>(processorInterface);
    list->setBounds(0, 0, 800, 5 * QXVModMatrixListBox::rowHeight);
    list->getListBox().setRowHeight(QXVModMatrixListBox::rowHeight);
    addAndMakeVisible(*list);
    // Fills the rows from the routings added above; a routing added after this call would need
    // another rebuild here.
    list->rebuildRows();
    setSize(800, 5 * QXVModMatrixListBox::rowHeight);
}

ModMatrixListSheet::~ModMatrixListSheet() = default;

void ModMatrixListSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
