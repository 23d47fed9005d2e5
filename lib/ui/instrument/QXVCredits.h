#pragma once

#include "constants/QXVViewColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The credits the account view shows: titled sections of names.
namespace QXVCredits
{
struct Section
{
    juce::String heading; // without a colon
    juce::StringArray names;

    bool operator==(const Section& other) const { return heading == other.heading && names == other.names; }
};

// The sections in the order they are shown.
using CreditsList = std::vector<Section>;

// The sections of a credits text: sections parted by one or more empty
// lines, each a heading line and then one name a line (lines are trimmed, a
// colon that ends the heading is dropped). A heading without names gives no
// section. The first section keeps the order of its names; every later one
// is sorted in natural order without regard to case (digit runs by value,
// equal names keep their order).
CreditsList parseCreditsText(const juce::String& text);

// Appends the product's own sections (the embedded credits text).
void buildCreditsList(CreditsList& list);

// The whole credits text: each heading with ":" and a line break (two line
// breaks before every heading but the first) in the heading style, then the
// names joined by ", " in the name style; line spacing 2, top-left, wrapped by word.
juce::AttributedString makeCreditsText(const CreditsList& list);

inline constexpr juce::uint32 headingColour = QXVPalette::credits::heading;
inline constexpr juce::uint32 nameColour = QXVPalette::credits::name;
} // namespace QXVCredits

// The credits text, laid out at the component's width and drawn in its bounds.
class QXVCreditsComponent : public juce::Component
{
public:
    explicit QXVCreditsComponent(const QXVCredits::CreditsList& list);
    ~QXVCreditsComponent() override;

    const juce::AttributedString& getText() const noexcept { return text; }
    // The height of the text laid out at the width, raised to a whole pixel
    // (the layout is kept for a paint at that width).
    int getTextHeight(int width);

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void layOutAt(int width);

    juce::AttributedString text;
    juce::TextLayout layout;
    int layoutWidth = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QXVCreditsComponent)
};
