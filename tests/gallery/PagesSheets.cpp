/*
 * Builds sheets that show whole pages of the editor: the instrument page twice, the browser, and
 * the modulation matrix over stripes. Each constructor creates its views over the processor it is
 * given, brings them to the wanted state and fixes their bounds and the sheet's size. Tabs are
 * chosen by handing messages directly to one page's parts, so two pages on one sheet can show
 * different tabs. The matrix is opened through selection state held by the processor's modulation
 * manager.
 */
#include "PagesSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/modulation/QXVModMatrixView.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 20;

// What the bus would deliver: the tab message straight to the page's listeners.
void chooseTab(QXVInstrumentView& view, int tab)
{
    // The message lives on the stack and its address is passed to three handlers in turn, so it
    // has to remain valid just until the last of them returns.
    QXVMessage message{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab, {}, {}, {}};
    view.getTabBar().handleMessage(&message);
    view.getEngineArea().handleMessage(&message);
    view.getFilterModArea().handleMessage(&message);
}

// Here y is the top edge of the view being labelled; the text fills the 20 pixels above it, which
// the layout must leave free.
void caption(juce::Graphics& g, const juce::String& text, int y)
{
    g.setFont(QXVFonts::inter12());
    g.setColour(juce::Colour(0xffa6aec0));
    g.drawText(text, margin, y - captionHeight, 600, captionHeight, juce::Justification::centredLeft, true);
}
} // namespace

InstrumentViewSheet::InstrumentViewSheet(QXVProcessorInterface* processorInterface)
{
    first = std::make_unique<QXVInstrumentView>(processorInterface);
    chosen = std::make_unique<QXVInstrumentView>(processorInterface);
    chooseTab(*first, 0);
    // Each call chooses one tab, so two are needed. The caption in paint names both choices, and
    // has to follow if these numbers change.
    chooseTab(*chosen, 1);
    chooseTab(*chosen, 4);
    first->setBounds(margin, margin + captionHeight, 994, 452);
    // The first page spans y = 36 to 488, so the second starts at 488 + 16 + 20 = 524.
    chosen->setBounds(margin, first->getBottom() + margin + captionHeight, 994, 452);
    addAndMakeVisible(*first);
    addAndMakeVisible(*chosen);
    setSize(994 + 2 * margin, chosen->getBottom() + margin);
}

InstrumentViewSheet::~InstrumentViewSheet() = default;

void InstrumentViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    caption(g, "Wavetables and Filters (at opening)", first->getY());
    caption(g, "Granular and FM | AM", chosen->getY());
}

BrowserViewSheet::BrowserViewSheet(QXVProcessorInterface* processorInterface)
{
    view = std::make_unique<QXVBrowserView>(processorInterface);
    view->setBounds(margin, margin, 994, 667);
    addAndMakeVisible(*view);
    setSize(994 + 2 * margin, 667 + 2 * margin);
}

BrowserViewSheet::~BrowserViewSheet() = default;

void BrowserViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}

ModMatrixSheet::ModMatrixSheet(QXVProcessorInterface* processorInterface)
{
    view = std::make_unique<QXVModMatrixView>(processorInterface);
    auto& overlay = view->getSelectionOverlay();
    // The rectangles reach one pixel past the sheet, to x = -1 on the left and 79 + 1022 = 1101 on
    // the right, so those edges fall outside the picture.
    overlay.addFreeRectangle({-1, 43, 82, 669});
    overlay.addFreeRectangle({79, 495, 1022, 75});
    view->getPanel().getListBox().rebuildRows();
    // Opened as the matrix button opens it, around the button's place in the toolbar.
    view->getPanel().placementOffset = {40, 0};
    const juce::Rectangle<float> button(93.0f, 502.0f, 16.0f, 60.0f);
    juce::Path outline;
    // Reducing the button by half a pixel per side leaves it 15 wide, and a 7.5 corner is half of
    // that, so the ends are fully round.
    outline.addRoundedRectangle(button.reduced(0.5f), 7.5f);
    processorInterface->getModulationManager()->getMatrixState().setGlobalMatrixSelected(button, outline);
    view->setBounds(0, 0, 1100, 720);
    addAndMakeVisible(*view);
    setSize(1100, 720);
}

ModMatrixSheet::~ModMatrixSheet() = default;

void ModMatrixSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    // Stripes under the veil show where it lies and where it leaves the editor clear.
    g.setColour(juce::Colour(0xff4e5765));
    // Each line rises 720 pixels over 720 across. Starting at x = -720, whose line ends at the top
    // left corner, covers the left side too.
    for (int x = -720; x < 1100; x += 24)
        g.drawLine(static_cast<float>(x), 720.0f, static_cast<float>(x + 720), 0.0f, 2.0f);
    g.setColour(juce::Colour(0xffe4e4eb));
    g.setFont(QXVFonts::inter12());
    g.drawText("left strip", 4, 60, 72, 20, juce::Justification::centred, true);
    g.drawText("toolbar area", 80, 520, 1020, 20, juce::Justification::centred, true);
}
} // namespace tessaly::gallery
