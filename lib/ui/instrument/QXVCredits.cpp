/*
 * Turns the embedded credits text into sections, the sections into one attributed string, and
 * draws that string wrapped to the component's width. Parsing, appending and styling are separate
 * steps, and the component builds its string once in the constructor, so a list changed afterwards
 * does not reach it. Measuring and painting share one cached layout, keyed by width alone because
 * the text never changes.
 */
#include "QXVCredits.h"

#include "constants/QXVFonts.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>

namespace QXVCredits
{
CreditsList parseCreditsText(const juce::String& text)
{
    CreditsList list;
    Section section;
    bool inSection = false;
    // Resets the section whether or not it was kept, so several blank lines in a row add nothing
    // and a heading without names cannot leak into the next section.
    const auto finishSection = [&]
    {
        if (inSection && !section.names.isEmpty())
            list.push_back(section);
        section = {};
        inSection = false;
    };

    for (const auto& rawLine : juce::StringArray::fromLines(text))
    {
        const auto line = rawLine.trim();
        if (line.isEmpty())
        {
            finishSection();
            continue;
        }
        if (!inSection)
        {
            section.heading = line.endsWithChar(':') ? line.dropLastCharacters(1).trimEnd() : line;
            inSection = true;
        }
        else
            section.names.add(line);
    }
    // A text that does not end in a blank line still has its last section open here.
    finishSection();

    // The index counts within the parsed text, so the unsorted section is the first parsed one
    // even when buildCreditsList appends to a list that already has entries.
    for (size_t i = 1; i < list.size(); ++i)
    {
        auto& names = list[i].names.strings;
        std::stable_sort(names.begin(), names.end(),
                         [](const juce::String& a, const juce::String& b)
                         { return a.compareNatural(b, false) < 0; });
    }
    return list;
}

void buildCreditsList(CreditsList& list)
{
    const auto text = juce::String::fromUTF8(QXVBinaryData::credits_txt, QXVBinaryData::credits_txtSize);
    for (auto& section : parseCreditsText(text))
        list.push_back(std::move(section));
}

juce::AttributedString makeCreditsText(const CreditsList& list)
{
    juce::AttributedString text;
    text.setLineSpacing(2.0f);
    text.setJustification(juce::Justification::topLeft);
    text.setWordWrap(juce::AttributedString::byWord);

    const auto& headingFont = QXVFonts::inter12();
    const auto& nameFont = QXVFonts::inter10();
    const juce::Colour heading(headingColour), name(nameColour);
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (i > 0)
            text.append("\n\n", headingFont, heading);
        text.append(list[i].heading + ":\n", headingFont, heading);
        text.append(list[i].names.joinIntoString(", "), nameFont, name);
    }
    return text;
}
} // namespace QXVCredits

QXVCreditsComponent::QXVCreditsComponent(const QXVCredits::CreditsList& list)
    : text(QXVCredits::makeCreditsText(list))
{
    setInterceptsMouseClicks(false, false);
}

QXVCreditsComponent::~QXVCreditsComponent() = default;

int QXVCreditsComponent::getTextHeight(int width)
{
    layOutAt(width);
    return static_cast<int>(std::ceil(layout.getHeight()));
}

void QXVCreditsComponent::layOutAt(int width)
{
    // Laid out once per width; a paint only draws.
    if (width != layoutWidth)
    {
        layoutWidth = width;
        // At least 1 wide, since a component without a size asks with width 0.
        layout.createLayout(text, static_cast<float>(juce::jmax(1, width)));
    }
}

void QXVCreditsComponent::resized()
{
    layOutAt(getWidth());
}

void QXVCreditsComponent::paint(juce::Graphics& g)
{
    layOutAt(getWidth());
    layout.draw(g, getLocalBounds().toFloat());
}
