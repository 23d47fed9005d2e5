/*
 * Builds a sheet of three effect chain panels held in fixed states, and provides the rack and drag
 * helpers that the effects page sheet also uses. The constructor fills the shared graph first,
 * creates the panels over it, then runs the message loop so that the posted selection arrives.
 * Only after that is drag state written into two of the panels. Painting takes two passes:
 * captions go beneath the panels, and the drag image goes over them at pointer positions stored
 * during construction.
 */
#include "EffectChainSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 16;
} // namespace

void selectType(QXVProcessorGroup& group, int type, bool bypassed)
{
    // The scan doesn't stop at a match, so with two members of the type the later one ends up
    // active. With no match the active slot stays as it was, but the bypass state is still
    // applied.
    for (int i = 0; i < group.members.size(); ++i)
        if (group.members[i]->nodeType == type)
            group.setActiveSlot(i);
    group.setBypassed(bypassed);
}

void fakeDrag(QXVDraggableEffectChainPanel& chain, int pointerY, bool alt)
{
    auto* a = chain.slots[0];
    // Worked out from committedOrder, not from an earlier liveOrder, so repeated calls don't build
    // on each other. The chain must have at least one slot.
    chain.liveOrder = QXVDraggableSlotContainer::orderForPointer(chain.committedOrder, a, pointerY,
                                                                 chain.slotBounds, chain.slotGap);
    chain.draggedSlot = a;
    // currentModifiers is a static shared by the whole process. Alt is forced on or off only
    // around updateLayout and the old value is put back, so a later layout doesn't inherit it.
    const auto before = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = alt ? before.withFlags(juce::ModifierKeys::altModifier)
                                               : before.withoutFlags(juce::ModifierKeys::altModifier);
    chain.updateLayout();
    juce::ModifierKeys::currentModifiers = before;
}

void fillRackForSheets(QXVProcessorInterface* processor)
{
    auto* graph = processor->getAudioGraphManager();
    // Pairs of processor group and node type: {9, 3} makes type 3 active in slot A's group.
    const int effects[][2] = {{9, 3}, {10, 4}, {11, 8}, {13, 12}, {14, 6}};
    for (const auto& e : effects)
        selectType(*graph->getProcessorGroup(e[0]), e[1], e[0] == 11);
}

EffectChainSheet::EffectChainSheet(QXVProcessorInterface* processor)
{
    fillRackForSheets(processor);

    int x = margin;
    for (auto* chain : {&resting, &inserting, &copying})
    {
        *chain = std::make_unique<QXVDraggableEffectChainPanel>(processor);
        (*chain)->setBounds(x, margin + captionHeight, 228, 414);
        addAndMakeVisible(**chain);
        x += 228 + margin * 2;
    }
    processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_PROCESSOR_GROUP, 10, {}, {}, {});
    tessaly::test::runMessageLoopFor(50);

    // Taken before fakeDrag, because slot A is hidden in the chain once it counts as dragged.
    dragImage = renderDragSnapshot(*inserting->slots[0]);
    fakeDrag(*inserting, 100, false);
    fakeDrag(*copying, 150, true);
    // Must use the same content y as the fakeDrag call, or the image and the gap in the chain
    // would disagree.
    insertPointer = getLocalPoint(&inserting->contentComponent, juce::Point<int>(100, 100));
    copyPointer = getLocalPoint(&copying->contentComponent, juce::Point<int>(100, 150));
    // x has already moved past the last panel: 16, 276, 536, then 796. Taking one margin off gives
    // 780, which is the last right edge, 764, plus 16.
    setSize(x - margin, margin * 2 + captionHeight + 414);
}

EffectChainSheet::~EffectChainSheet() = default;

void EffectChainSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setFont(QXVFonts::inter10());
    g.setColour(QXVPalette::grey5);
    const std::pair<juce::Component*, const char*> captions[] = {
        {resting.get(), "at rest, B selected, C bypassed"},
        {inserting.get(), "A dragged below C"},
        {copying.get(), "A dragged with Alt onto D"}};
    for (const auto& [chain, text] : captions)
        g.drawText(text, chain->getX(), margin, 228, captionHeight, juce::Justification::centredLeft);
}

void EffectChainSheet::paintOverChildren(juce::Graphics& g)
{
    // The drag image as the drag-and-drop container shows it: the grabbed
    // point (100, 20) under the pointer, at half the image's pixel size.
    for (const auto pointer : {insertPointer, copyPointer})
        g.drawImage(dragImage, juce::Rectangle<float>(static_cast<float>(pointer.x - 100),
                                                      static_cast<float>(pointer.y - 20), 218.0f, 40.0f));
}
} // namespace tessaly::gallery
