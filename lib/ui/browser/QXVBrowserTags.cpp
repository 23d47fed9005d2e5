/*
 * Turns the drill-down tags of a search into toggle rows and reports which are on. Each update
 * destroys the old rows and builds new ones from the tags and the query. A click flips its row and
 * then calls onSelectionChanged, whose receiver can read the new choice with getSelectedTags. The
 * rows own the toggle state, so the selection survives an update only through the selected flags
 * passed in.
 */
#include "QXVBrowserTags.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "constants/QXVViewColours.h"

QXVBrowserTag::QXVBrowserTag(QXVProcessorInterface* processorInterface, const juce::String& name, int count)
    : juce::Button("Tag"), QXVProcessorAccess(processorInterface), tagName(name), resultCount(count)
{
    // The button flips its state before onClick runs, so the callback already sees the new
    // selection.
    setClickingTogglesState(true);
}

QXVBrowserTag::~QXVBrowserTag() = default;

void QXVBrowserTag::paintButton(juce::Graphics& g, bool hovered, bool)
{
    const bool on = getToggleState();
    juce::Colour fill = juce::Colours::transparentBlack, text(QXVPalette::browserTags::text);
    // Hover takes precedence over the on state for the colours, but the bar or number below still
    // follows the on state.
    if (hovered)
    {
        fill = QXVPalette::violet2;
        text = QXVPalette::grey2;
    }
    else if (on)
    {
        fill = QXVPalette::grey8;
        text = QXVPalette::grey2;
    }
    const int w = getWidth(), h = getHeight();
    if (!fill.isTransparent())
    {
        g.setColour(fill);
        g.fillRoundedRectangle(0.0f, 1.0f, static_cast<float>(juce::jmax(w, 0)),
                               static_cast<float>(juce::jmax(h - 2, 0)), 2.0f);
    }
    g.setFont(QXVFonts::inter10());
    g.setColour(text);
    // Capping the indent at the width keeps the text width from going negative in a very narrow
    // row.
    const int x0 = juce::jmin(w, 22);
    g.drawText(tagName, x0, 0, w - x0, h, juce::Justification::centredLeft, true);
    if (on)
    {
        g.setColour(QXVPalette::grey7);
        // In a 23-pixel row the bar covers y 10 to 13, centred on 11.5 like the 9-pixel divider
        // drawn when off.
        g.fillRect(131, 10, 40, 3);
        return;
    }
    g.setColour(text);
    g.fillRect(143, 7, 1, 9);
    g.drawText(juce::String(resultCount), 151, 0, 40, h, juce::Justification::centredLeft, true);
}

QXVBrowserTags::QXVBrowserTags(QXVProcessorInterface* processorInterface, int kind)
    : QXVComponent(processorInterface), contentKind(kind)
{
    getShadow().setDrawingEnabled(false, false);
    viewport.setWantsKeyboardFocus(false);
    // The false argument leaves ownership of content here; it is a member and the viewport must
    // not delete it.
    viewport.setViewedComponent(&content, false);
    // Both scroll bars stay hidden, while vertical scrolling without a bar remains allowed.
    viewport.setScrollBarsShown(false, false, true, false);
    addAndMakeVisible(viewport);
}

QXVBrowserTags::~QXVBrowserTags()
{
    viewport.setViewedComponent(nullptr, false);
    content.removeAllChildren();
    while (!rows.empty())
        rows.pop_back();
}

void QXVBrowserTags::resized()
{
    viewport.setBounds(getLocalBounds());
}

// Pointers and references to earlier rows are invalid after this call.
void QXVBrowserTags::updateFromSearchState(const std::vector<QXVDrilldownTag>& tags,
                                           const QXVBackendSearchQueryData& query)
{
    content.removeAllChildren();
    while (!rows.empty())
        rows.pop_back();
    for (const auto& tag : tags)
    {
        const auto name = juce::String::fromUTF8(tag.tag.name.data(), static_cast<int>(tag.tag.name.size()));
        // This test comes first, so the row is left out even when its tag is selected.
        if (query.userOnly && name == "Factory Presets")
            continue;
        // With 40 results, an unselected tag counted 40 times would narrow nothing and is dropped,
        // while one counted 12 times stays. A selected tag stays so that it can be switched off.
        if (!tag.selected && tag.count == query.totalCount)
            continue;
        auto row = std::make_unique<QXVBrowserTag>(processorInterface, name, tag.count);
        row->setToggleState(tag.selected, juce::dontSendNotification);
        // The callback is looked up at click time, so it may be assigned or replaced after the
        // rows are built.
        row->onClick = [this]
        {
            if (onSelectionChanged)
                onSelectionChanged();
        };
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        return;
    // Row i at (0, 23 i), as wide as the viewport is now.
    const int width = viewport.getWidth();
    int y = 0;
    for (auto& row : rows)
    {
        content.addAndMakeVisible(*row);
        row->setBounds(0, y, width, QXVBrowserTag::rowHeight);
        y += QXVBrowserTag::rowHeight;
    }
    // Three rows sit at y 0, 23 and 46, which makes the content 69 high.
    content.setBounds(0, 0, width, y);
    viewport.setViewPosition(0, 0);
}

juce::StringArray QXVBrowserTags::getSelectedTags() const
{
    juce::StringArray selected;
    for (const auto& row : rows)
        if (row->getToggleState())
            selected.add(row->tagName);
    return selected;
}
