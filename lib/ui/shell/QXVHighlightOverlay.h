#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A veil over the whole main view that leaves one outlined area clear, for
// pointing at a control. Takes no clicks.
class QXVHighlightOverlay : public juce::Component
{
public:
    QXVHighlightOverlay();
    ~QXVHighlightOverlay() override;

    const juce::Path& getHighlightOutline() const noexcept { return highlightOutline; }

private:
    juce::Path highlightOutline;

    JUCE_DECLARE_NON_COPYABLE(QXVHighlightOverlay)
};
