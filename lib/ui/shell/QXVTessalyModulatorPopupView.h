#pragma once

#include "ui/modulation/QXVModulatorPopupView.h"
#include "ui/toolkit/QXVLooks.h"

// The product's modulator popup. Its content for a source is the editor of
// the node's kind, named after it: "Curve", "Follower", "Envelope", "LFO",
// and for the MIDI sources "Key Mod" (the six key-modulation curves; a macro
// or an unknown type gets them too, unnamed).
// Message thread only.
class QXVTessalyModulatorPopupView : public QXVModulatorPopupView
{
public:
    explicit QXVTessalyModulatorPopupView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyModulatorPopupView() override;

    // The content name for a node type (empty for a type without one).
    static juce::String contentNameForNodeType(int nodeType);

    // Follows the main view's page switch (however it was asked for): on the
    // Engine and Effects pages it reopens the source the session remembers,
    // on the Play and Explore pages it hides, keeping that memory. Any other
    // number changes nothing.
    void followPage(QXVMainPage::Page view);

protected:
    int getDefaultModuleNumber() override;
    std::unique_ptr<juce::Component> createModulatorView(int k, int moduleNumber, int nodeType) override;

private:
    // Whether source k's node belongs to a processor group.
    bool isInProcessorGroup(int k);

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyModulatorPopupView)
};
