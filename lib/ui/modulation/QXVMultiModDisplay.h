#pragma once

#include "ui/modulation/QXVSingleModDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>
#include <vector>

struct QXVMultiModDisplayConfig
{
    int gap = 2;                // between two displays
    int dropdownPosition = 21;  // handed to every display
    bool sizedByOwner = true;
    bool displayOutlines = true; // every display's outline flag
};

// A row of modulator displays, one per modulation slot, equally wide with
// the configuration's gap between them; each shows the selected modulator of
// its slot and follows slot swaps and preset loads. Message thread.
class QXVMultiModDisplay : public QXVComponent
{
public:
    QXVMultiModDisplay(QXVProcessorInterface* processorInterface, int count, QXVMultiModDisplayConfig config);
    ~QXVMultiModDisplay() override;

    // Display d shows modulation slot s (0 to 8); other numbers change nothing.
    void assignSlot(int display, int slot);
    // The slot display d shows, or -1.
    int getAssignedSlot(int display) const;

    int getNumDisplays() const noexcept { return static_cast<int>(displays.size()); }
    QXVSingleModDisplay& getDisplay(int index) noexcept { return *displays[static_cast<size_t>(index)]; }
    const QXVMultiModDisplayConfig& getConfig() const noexcept { return config; }

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

private:
    void refreshSources();

    const QXVMultiModDisplayConfig config;
    std::vector<std::unique_ptr<QXVSingleModDisplay>> displays;
    std::vector<int> slots;

    JUCE_DECLARE_NON_COPYABLE(QXVMultiModDisplay)
};
