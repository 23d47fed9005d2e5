#pragma once

#include "ui/modulation/QXVModulatorPopupView.h"
#include "ui/toolkit/QXVLooks.h"

// The product's modulator popup. Its content for a source is the editor of
// the node's kind, named after it: "Curve", "Follower", "Envelope", "LFO",
// and for the MIDI sources "Key Mod" (the six key-modulation curves; a macro
// or an unknown type gets them too, unnamed).
// It follows the page switches: on the Engine and Effects pages it reopens
// the source the session remembers, on the Play page it hides (keeping the
// memory), and the Explore page leaves it as it is. Message thread only.
class QXVTessalyModulatorPopupView : public QXVModulatorPopupView
{
public:
    explicit QXVTessalyModulatorPopupView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyModulatorPopupView() override;

    // The content name for a node type (empty for a type without one).
    static juce::String contentNameForNodeType(int nodeType);

protected:
    void handleOtherMessage(const QXVMessage& message) override;
    int getDefaultModuleNumber() override;
    std::unique_ptr<juce::Component> createModulatorView(int k, int moduleNumber, int nodeType) override;

private:
    void followPage(QXVMainPage::Page view);
    // Whether source k's node belongs to a processor group.
    bool isInProcessorGroup(int k);

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyModulatorPopupView)
};
