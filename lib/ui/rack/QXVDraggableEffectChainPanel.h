#pragma once

#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/rack/QXVDraggableSlotContainer.h"
#include "ui/toolkit/QXVSvg.h"

#include <memory>

class QXVButton;
class QXVDraggableEffectChainPanel;
class QXVProcessorGroup;
class QXVProcessorGroupBank;

// One row of the effect chain: an effect slot (processor group 9 to 17) with
// its effect's icon and name, a bypass button, a button that opens the effect
// selector, and a click that shows the slot's effect view. Every change it
// makes to the group runs inside the processor's output fade. Message thread.
class QXVDraggableEffectChainSlot : public QXVDraggableSlot,
                                    public QXVAudioGraphManagerInterface::GraphListener
{
public:
    QXVDraggableEffectChainSlot(QXVProcessorInterface* processorInterface,
                                QXVDraggableEffectChainPanel* panel);
    ~QXVDraggableEffectChainSlot() override;

    // Binds the row to a group (a missing group leaves the row inert).
    void setProcessorGroupID(int id);

    void graphRebuilt() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The bypass button's click: flips the group's bypass inside a fade.
    void toggleBypass();
    // The group's bypass set to the value inside a fade, when it differs.
    void setBypassedInFade(bool bypassed);
    // The colour the icon and name are drawn in now.
    juce::Colour getContentColour() const;
    // The name shown: the selected module's display name without its slot letter.
    juce::String getShownName() const;

    bool isSelected = false;
    juce::Path outline;
    QXVSvg gripIcon;
    QXVSvg effectIcon;
    int shownEffectType = -1;
    int processorGroupID = -1;
    QXVProcessorGroup* processorGroup = nullptr;
    std::unique_ptr<QXVButton> powerButton;
    std::unique_ptr<QXVButton> selectorButton;

private:
    // Loads the small icon of the group's selected effect when it changed.
    void _refreshEffectIcon();
    bool _isHoveredAndEnabled() const;

    QXVAudioGraphManagerInterface* graphManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE(QXVDraggableEffectChainSlot)
};

// The column of the nine effect slots at the left of the effects area, in
// processing order: dragging a row reorders the rack's chain (bank 0), an
// Alt-drag copies a slot's effect, settings and bypass onto another slot.
// It mirrors the graph: after every rebuild it re-reads the order and the
// rack bypass (a bypassed rack disables the rows). Message thread.
class QXVDraggableEffectChainPanel : public QXVDraggableSlotContainer,
                                     public QXVAudioGraphManagerInterface::GraphListener
{
public:
    explicit QXVDraggableEffectChainPanel(QXVProcessorInterface* processorInterface);
    ~QXVDraggableEffectChainPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void applyOrder(const SlotOrder& newOrder) override;
    void copySlotOnto(QXVDraggableSlot* target, QXVDraggableSlot* source) override;
    void handleMessage(const QXVMessage* message) override;
    void graphRebuilt() override;

    // The row of a group, or null.
    QXVDraggableEffectChainSlot* getSlotForGroup(int groupId) const;

    juce::Rectangle<int> panelBounds;
    int selectedIndex = -1;
    juce::Path outline;
    QXVProcessorGroupBank* bank = nullptr;
    juce::OwnedArray<QXVDraggableEffectChainSlot> slots;
    int selectedGroupID = -1;

private:
    void _select(int groupId);
    juce::Array<QXVDraggableSlot*> _slotList() const;

    QXVAudioGraphManagerInterface* graphManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE(QXVDraggableEffectChainPanel)
};
