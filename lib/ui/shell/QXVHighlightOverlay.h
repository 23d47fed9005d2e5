#pragma once

#include "constants/QXVViewColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A veil over the whole main view that leaves one outlined area clear, for
// pointing at a control; with no outline it veils everything. Takes no
// clicks. The main view keeps it hidden: nothing shows it yet.
class QXVHighlightOverlay : public juce::Component
{
public:
    static constexpr juce::uint32 veilColour =
        QXVPalette::highlight::veil; // the shared dark colour at half alpha
    static constexpr juce::uint32 ringColour = QXVPalette::highlight::ring;
    static constexpr float ringThickness = 2.0f;

    QXVHighlightOverlay();
    ~QXVHighlightOverlay() override;

    const juce::Path& getHighlightOutline() const noexcept { return highlightOutline; }
    // The outline in the overlay's coordinates; repaints.
    void setHighlightOutline(const juce::Path& outline);

    void paint(juce::Graphics& g) override;

private:
    juce::Path highlightOutline;

    JUCE_DECLARE_NON_COPYABLE(QXVHighlightOverlay)
};
