#pragma once

#include "managers/records/QXVContentRecords.h"
#include "ui/toolkit/QXVComponent.h"

// The small label of a pack that is new ("NEW") or was updated ("UPDATED"):
// a rounded plate with the word. It shows itself when handed a pack with one
// of the two flags and hides for any other. The two sizes are the plate's
// widths for the short and the long word. Message thread.
class QXVPresetCardBadge : public QXVComponent
{
public:
    explicit QXVPresetCardBadge(QXVProcessorInterface* processorInterface);
    ~QXVPresetCardBadge() override;

    void setSizes(int newWidth, int updatedWidth);
    void setPack(const QXVDBPresetPack& pack);

    // "NEW", "UPDATED" or empty.
    juce::String getText() const;
    int getPlateWidth() const noexcept;

    void paint(juce::Graphics& g) override;

private:
    QXVDBPresetPack shownPack;
    int newPlateWidth = 40;
    int updatedPlateWidth = 60;

    JUCE_DECLARE_NON_COPYABLE(QXVPresetCardBadge)
};
