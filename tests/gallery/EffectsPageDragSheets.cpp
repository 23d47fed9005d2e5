/*
 * Shows two complete effects pages, one above the other, with a drag frozen in the chain of each.
 * The rack is filled before the pages are created, and the message loop runs twice so that both
 * pages are settled on slot B before any drag state is written. The drag itself comes from the
 * fakeDrag helper, applied to the chain panel inside each page. The stored pointer positions then
 * tell the last paint pass where to draw the drag image.
 */
#include "EffectsPageDragSheets.h"

#include "EffectChainSheets.h"
#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;
constexpr int pageWidth = 994, pageHeight = 452;
} // namespace

EffectsPageDragSheet::EffectsPageDragSheet(QXVProcessorInterface* processor)
{
    fillRackForSheets(processor);
    int y = margin + captionHeight;
    for (auto* page : {&inserting, &copying})
    {
        *page = std::make_unique<QXVEffectsView>(processor);
        (*page)->setBounds(margin, y, pageWidth, pageHeight);
        addAndMakeVisible(**page);
        y += pageHeight + margin + captionHeight;
    }
    // Lets the messages from creating the pages run out first, so that the selection posted next
    // is handled after them and isn't overridden.
    tessaly::test::runMessageLoopFor(50);
    processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP, 10, {}, {}, {});
    tessaly::test::runMessageLoopFor(50);

    auto& insertChain = inserting->getChainPanel();
    auto& copyChain = copying->getChainPanel();
    // Has to precede fakeDrag, which leaves slot A hidden. Both pages show the same rack, so one
    // snapshot serves for both.
    dragImage = renderDragSnapshot(*insertChain.slots[0]);
    fakeDrag(insertChain, 100, false);
    fakeDrag(copyChain, 150, true);
    // Converted from the chain's content to sheet coordinates, through every component in between.
    // The y values repeat those given to fakeDrag.
    insertPointer = getLocalPoint(&insertChain.contentComponent, juce::Point<int>(100, 100));
    copyPointer = getLocalPoint(&copyChain.contentComponent, juce::Point<int>(100, 150));
    // y runs 32, 516, 1000. The second page ends at 968, so 32 pixels stay free below it.
    setSize(pageWidth + 2 * margin, y);
}

EffectsPageDragSheet::~EffectsPageDragSheet() = default;

void EffectsPageDragSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    const std::pair<juce::Component*, const char*> captions[] = {
        {inserting.get(), "effects page, B shown: A dragged below C"},
        {copying.get(), "effects page, B shown: A dragged with Alt onto D"}};
    // Each caption sits in the 16 pixels that the constructor's y steps keep free above its page.
    for (const auto& [page, text] : captions)
        g.drawText(text, page->getX(), page->getY() - captionHeight, pageWidth, captionHeight,
                   juce::Justification::centredLeft);
}

void EffectsPageDragSheet::paintOverChildren(juce::Graphics& g)
{
    // The drag image as the drag-and-drop container shows it: the grabbed
    // point (100, 20) under the pointer, at half the image's pixel size.
    for (const auto pointer : {insertPointer, copyPointer})
        g.drawImage(dragImage, juce::Rectangle<float>(static_cast<float>(pointer.x - 100),
                                                      static_cast<float>(pointer.y - 20), 218.0f, 40.0f));
}
} // namespace tessaly::gallery
