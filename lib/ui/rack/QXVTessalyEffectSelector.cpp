/*
 * Shows the effects a slot can hold as a grid of tiles and switches the slot to the one pressed.
 * The owner sets groupID and calls _updateRows, which reads the group's members, sorts them by
 * name and fills the tiles; resized must follow, since new tiles have no bounds. A press goes to
 * _selectNode, which changes the active member and then posts bus messages that lead the panel to
 * its next view. Throughout, a node index is a position in the group, while a row is a position in
 * the sorted grid.
 */
#include "ui/rack/QXVTessalyEffectSelector.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include "constants/QXVEffectDescriptions.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/button_styles/QXVBS_FlatSVGText.h"

#include <QXVBinaryData.h>

#include <algorithm>

namespace
{
// The group member of this type stands for "no effect": it gets no tile and is reached through the
// clear button.
constexpr int emptyNodeType = 2;
// Four tiles across take 704 pixels and three down take 360, the sums that resized subtracts; a
// change of tile size must change those too.
constexpr int tileWidth = 176;
constexpr int tileHeight = 120;

QXVAudioGraphManagerInterface* graphOf(QXVProcessorInterface* processor)
{
    return processor != nullptr ? processor->getAudioGraphManager() : nullptr;
}

// Gives null for a negative id, so a selector without a slot simply has no group.
QXVProcessorGroup* groupOf(QXVProcessorInterface* processor, int groupId)
{
    auto* graph = graphOf(processor);
    return graph != nullptr && groupId >= 0 ? graph->getProcessorGroup(groupId) : nullptr;
}

// The style must exist already, so setStyle has to be called on the button first. On and off share
// their colours because the header buttons do not toggle.
void setHeaderColours(QXVButton& button)
{
    auto& style = *button.style;
    style.colourOff = QXVPalette::grey4;
    style.colourOffOver = QXVPalette::grey2;
    style.colourOn = QXVPalette::grey4;
    style.colourOnOver = QXVPalette::grey2;
}
} // namespace

//==============================================================================
QXVTessalyEffectSelectorButton::QXVTessalyEffectSelectorButton(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);
}

QXVTessalyEffectSelectorButton::~QXVTessalyEffectSelectorButton() = default;

// paint picks its colours by whether the mouse is over the tile, so entering and leaving both need
// a repaint.
void QXVTessalyEffectSelectorButton::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void QXVTessalyEffectSelectorButton::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

// Acts on the press, not on the release.
void QXVTessalyEffectSelectorButton::mouseDown(const juce::MouseEvent&)
{
    // A copy: the choice may rebuild the tiles.
    if (auto action = onClick)
        action();
}

void QXVTessalyEffectSelectorButton::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path shape;
    shape.addRoundedRectangle(0.0f, 0.0f, w, h, 8.0f);
    // The shadow follows the full tile, while the outline below is inset by half a pixel for a
    // sharp one-pixel line.
    getShadow().setShadowPath(shape);
    QXVShadowCover::setCoveredArea(*this, getLocalBounds()); // the tile is filled opaque
    outline.clear();
    outline.addRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 8.0f);
}

// Centres both words and the space between them as one unit, splitting the space between the two
// areas. With a width of 176 and word widths of 50 and 60 around a space of 5, left is 61 / 2 =
// 30, the first area spans 30 to 82 and the second 82 to 145. Rounding the widths up keeps a word
// from being cut short in its own area.
std::pair<juce::Rectangle<int>, juce::Rectangle<int>>
QXVTessalyEffectSelectorButton::wordAreas(int width, const juce::String& firstWord,
                                          const juce::String& secondWord, const juce::Font& font)
{
    const auto a = static_cast<int>(std::ceil(font.getStringWidthFloat(firstWord)));
    const auto s = static_cast<int>(std::ceil(font.getStringWidthFloat(" ")));
    const auto b = static_cast<int>(std::ceil(font.getStringWidthFloat(secondWord)));
    const int left = (width - s - a - b) / 2;
    return {{left, 82, a + s / 2, 16}, {left + a + s / 2, 82, s - s / 2 + b, 16}};
}

void QXVTessalyEffectSelectorButton::paint(juce::Graphics& g)
{
    const bool over = isMouseOver(true);
    g.setColour(juce::Colour(over ? 0xff353d47 : 0xff282c33));
    g.fillPath(outline);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (isSelected)
    {
        g.setColour(juce::Colour(over ? 0xffa68bfa : 0xff8d7aff));
        g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 8.0f,
                               1.0f);
    }
    if (icon.hasData())
    {
        icon.setColour(QXVPalette::grey2);
        icon.drawAt(g, juce::Rectangle<float>(0.0f, 0.0f, w, 90.0f), juce::Justification::centred);
    }
    const auto& font = QXVFonts::inter14();
    g.setFont(font);
    // Measured with the same font that draws the words; another font would make the areas too
    // narrow or off centre.
    const auto [first, second] = wordAreas(getWidth(), firstWord, secondWord, font);
    g.setColour(QXVPalette::grey5);
    g.drawText(firstWord, first, juce::Justification::centredLeft, true);
    g.setColour(QXVPalette::grey2);
    g.drawText(secondWord, second, juce::Justification::centredLeft, true);
}

//==============================================================================
QXVTessalyEffectSelector::QXVTessalyEffectSelector(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    setComponentID("EffectSelector");

    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setStyle(QXVButtonLook::FlatSVG);
    // A plain action button: a click must not leave it switched on.
    closeButton->setClickingTogglesState(false);
    setButtonIcon(*closeButton, QXVBinaryData::Exit_Icon_24x24_svg,
                  static_cast<size_t>(QXVBinaryData::Exit_Icon_24x24_svgSize));
    setHeaderColours(*closeButton);
    closeButton->setComponentID("SelectorClose");
    // groupID is read at the time of the click, so the one callback serves whichever slot the
    // selector was last opened for. The SafePointer turns null if the selector is deleted.
    closeButton->onClick = [safe = juce::Component::SafePointer<QXVTessalyEffectSelector>(this)]
    {
        if (safe != nullptr)
            safe->_post(QXVMessageNames::SHOW_PROCESSOR_GROUP, safe->groupID, {});
    };
    addAndMakeVisible(*closeButton);

    clearButton = std::make_unique<QXVButton>(processorInterface);
    clearButton->setStyle(QXVButtonLook::FlatSVGText);
    clearButton->setClickingTogglesState(false);
    setButtonIcon(*clearButton, QXVBinaryData::Trash_Icon_22x22_svg,
                  static_cast<size_t>(QXVBinaryData::Trash_Icon_22x22_svgSize));
    setHeaderColours(*clearButton);
    clearButton->setButtonText("Clear Effect");
    clearButton->style->font = QXVFonts::inter10();
    // The outline fields belong to this style class only, hence the cast; with another style the
    // button just has no outline.
    if (auto* textStyle = dynamic_cast<QXVBS_FlatSVGText*>(clearButton->style.get()))
    {
        textStyle->drawOutline = true;
        textStyle->outlineColour = QXVPalette::grey6;
        textStyle->outlineCornerRadius = 13.0f;
        textStyle->outlineThickness = 1.0f;
    }
    clearButton->setTooltip("Clear Effect\n\nRemoves the effect loaded in this slot.");
    clearButton->setComponentID("SelectorClear");
    // Clearing is choosing the empty member, so it takes the same path as a tile: fade, reset of
    // the old effect and messages. An index of -1 means the group has no empty member, and nothing
    // happens.
    clearButton->onClick = [safe = juce::Component::SafePointer<QXVTessalyEffectSelector>(this)]
    {
        if (safe != nullptr && safe->emptyNodeIndex >= 0)
            safe->_selectNode(safe->emptyNodeIndex);
    };
    addAndMakeVisible(*clearButton);
}

QXVTessalyEffectSelector::~QXVTessalyEffectSelector()
{
    // Weak references made from this master read null from here on, before the members are
    // destroyed.
    masterReference.clear();
}

// The number of members to look through, the empty one included. An id outside the known groups
// gives -1, which makes the loop in _updateRows run zero times.
int QXVTessalyEffectSelector::nodeCountForGroup(int groupId) noexcept
{
    if (groupId >= 0 && groupId < QXVProcessorGroupIds::firstEffectSlot)
        return 4;
    if (groupId >= QXVProcessorGroupIds::firstEffectSlot && groupId < QXVProcessorGroupIds::numGroups)
        return 11;
    return -1;
}

// Strips the leading "QXV" and every "Node", so a class named "QXVAbcNode" would be reported as
// "Abc".
juce::String QXVTessalyEffectSelector::analyticsNameForClass(const juce::String& className)
{
    auto name = className;
    if (name.startsWith("QXV"))
        name = name.substring(3);
    return name.replace("Node", "");
}

// Keeps the two maps exact inverses by first dropping any pair that uses the node or the row. With
// 4-0 and 7-1 held, inserting node 4 at row 1 removes both and leaves only 4-1.
void QXVTessalyEffectSelector::_insertPair(int nodeIndex, int row)
{
    if (const auto it = nodeToRow.find(nodeIndex); it != nodeToRow.end())
    {
        rowToNode.erase(it->second);
        nodeToRow.erase(it);
    }
    if (const auto it = rowToNode.find(row); it != rowToNode.end())
    {
        nodeToRow.erase(it->second);
        rowToNode.erase(it);
    }
    nodeToRow[nodeIndex] = row;
    rowToNode[row] = nodeIndex;
}

void QXVTessalyEffectSelector::_updateRows()
{
    nodeCount = nodeCountForGroup(groupID);
    auto* group = groupOf(getProcessorInterface(), groupID);
    // Cleared on each update, so an index from the previous slot cannot survive into a group
    // without an empty member.
    emptyNodeIndex = -1;

    struct Entry
    {
        int node;
        juce::String name;
    };
    std::vector<Entry> entries;
    for (int i = 0; group != nullptr && i < nodeCount; ++i)
    {
        const auto* node = group->getMember(i);
        // Missing members are skipped, which is why each entry carries its group index and does
        // not rely on its place in the list.
        if (node == nullptr)
            continue;
        if (node->nodeType == emptyNodeType)
            emptyNodeIndex = i;
        else
            entries.push_back({i, moduleDisplayNameForNumber(node->moduleNumber)});
    }
    // Code point order, case-sensitive.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name.compare(b.name) < 0; });

    nodeToRow.clear();
    rowToNode.clear();
    for (size_t k = 0; k < entries.size(); ++k)
        _insertPair(entries[k].node, static_cast<int>(k));

    // Tiles are replaced only when their number changes; otherwise the existing ones are refilled
    // below and keep their bounds.
    if (rows.size() != entries.size())
    {
        for (auto& row : rows)
            removeChildComponent(row.get());
        rows.clear();
        for (size_t k = 0; k < entries.size(); ++k)
        {
            rows.push_back(std::make_unique<QXVTessalyEffectSelectorButton>(getProcessorInterface()));
            addAndMakeVisible(*rows.back());
        }
    }

    // Without a group this is -1, which matches no tile.
    const int active = group != nullptr ? group->getActiveSlot() : -1;
    const auto& descriptions = QXVEffectDescriptions::effectDescriptions();
    for (size_t k = 0; k < rows.size(); ++k)
    {
        auto& tile = *rows[k];
        // Each row has an entry here, as there are now as many tiles as sorted entries. That
        // matters because the operator would insert node 0 for a missing row.
        const int i = rowToNode[static_cast<int>(k)];
        auto* again = groupOf(getProcessorInterface(), groupID);
        auto* n = again != nullptr ? again->getMember(i) : nullptr;
        if (n == nullptr)
            continue;
        const int t = n->nodeType;
        const auto words =
            juce::StringArray::fromTokens(moduleDisplayNameForNumber(n->moduleNumber), " \r\n\t", "");
        // Repeated spaces produce empty tokens, which are dropped: "A  B" gives "A" and "B". A
        // one-word name leaves the second word empty, since StringArray returns an empty string
        // beyond its end, and words after the second are not shown.
        juce::StringArray nonEmpty;
        for (const auto& word : words)
            if (word.isNotEmpty())
                nonEmpty.add(word);
        tile.firstWord = nonEmpty[0];
        tile.secondWord = nonEmpty[1];
        tile.icon.setEffectIcon(t, true);
        tile.isSelected = i == active;
        tile.repaint();
        if (const auto it = descriptions.find(t); it != descriptions.end())
            tile.setTooltip(it->second);
        // Captures the group index, not the row, because _selectNode addresses the group's
        // members.
        tile.onClick = [safe = juce::Component::SafePointer<QXVTessalyEffectSelector>(this), i]
        {
            if (safe != nullptr)
                safe->_selectNode(i);
        };
    }

    // With the empty member active there is nothing to clear and no effect view to return to. For
    // example, with the empty member at 0 the buttons are hidden while 0 is active and shown while
    // 3 is.
    const bool headerShown = groupID >= 0 && (emptyNodeIndex < 0 || emptyNodeIndex != active);
    clearButton->setVisible(headerShown);
    closeButton->setVisible(headerShown);
}

// Makes the member active, then announces it. Choosing the member that is already active skips the
// fade, the reset and the analytics event but still posts both messages, so the panel goes back to
// its view.
void QXVTessalyEffectSelector::_selectNode(int nodeIndex)
{
    auto* processor = getProcessorInterface();
    auto* group = groupOf(processor, groupID);
    if (group == nullptr)
        return;
    // Read before the switch: afterwards the group reports the new node, and the old one could no
    // longer be reset or named in the messages.
    const int before = group->getSelectedNodeModuleNumber();
    const int current = group->getActiveSlot();
    const bool changes = nodeIndex != current;
    if (!changes)
    {
        group->setActiveSlot(nodeIndex);
    }
    else
    {
        // The slot changes between the fade-out and the fade-in. The processor cannot be null
        // here, as the group was found through it.
        processor->fadeOutOutput();
        group->setActiveSlot(nodeIndex);
        processor->fadeInOutput();
        // The effect taken out comes back with its default settings.
        if (auto* graph = graphOf(processor))
            if (auto* old = graph->getNode(before))
                old->resetState();
    }

    // The messages may lead to this selector being hidden or rebuilt; what
    // follows uses only copies.
    const int group_ = groupID;
    juce::String analyticsName;
    if (changes)
        if (const auto* node = group->getMember(nodeIndex))
            analyticsName = analyticsNameForClass(QXVOptionLists::nodeClassNames()[node->nodeType]);

    // Both messages carry the slot and the module number that was selected before. The second
    // makes the panel show the slot; if the empty member was chosen, the panel asks for the
    // selector again, which refreshes the tiles.
    _post(QXVMessageNames::SELECTED_PROCESSOR_CHANGED, group_, before);
    _post(QXVMessageNames::SHOW_PROCESSOR_GROUP, group_, before);

    if (changes && analyticsName.isNotEmpty())
        if (auto* analytics = processor->getAnalyticsManager())
            analytics->postEvent("effect_loaded", {{"name", analyticsName.toStdString()}});
}

// Without a processor or a message bus the message is silently dropped.
void QXVTessalyEffectSelector::_post(const char* name, const juce::var& value1, const juce::var& value2)
{
    if (auto* processor = getProcessorInterface())
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(name, value1, value2, {}, {});
}

void QXVTessalyEffectSelector::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    headerBounds = {0, 10, W, 42};
    // Both buttons keep 13 pixels from their side of the panel and share the vertical centre y =
    // 28.
    closeButton->setBounds(W - 37, 16, 24, 24);
    clearButton->setBounds(13, 15, 104, 26);
    if (rows.empty())
        return;
    // Spreads the spare width over five gaps and the spare height over four. With W = 956, dx is
    // (954 - 704) / 5 = 50, so the columns start at 51, 277, 503 and 729; with H = 504, dy is 25
    // and the rows start at 68, 213 and 358. The gaps stay fractional until the final cast, so
    // rounding does not add up across the grid.
    const double dx = (juce::jmax(W - 2, 0) - 704) / 5.0;
    const double dy = (juce::jmax(H - 44, 0) - 360) / 4.0;
    for (size_t k = 0; k < rows.size(); ++k)
    {
        const auto column = static_cast<double>(k % 4);
        const auto row = static_cast<double>(k / 4);
        rows[k]->setBounds(static_cast<int>(column * (tileWidth + dx) + dx + 1),
                           static_cast<int>(row * (tileHeight + dy) + dy + 43), tileWidth, tileHeight);
    }
}

void QXVTessalyEffectSelector::paint(juce::Graphics& g)
{
    // The header has no area until resized has run with a real width.
    if (headerBounds.isEmpty())
        return;
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText(QXVFonts::inter40(), "Select Effect", static_cast<float>(headerBounds.getX()),
                         static_cast<float>(headerBounds.getY()), static_cast<float>(headerBounds.getWidth()),
                         static_cast<float>(headerBounds.getHeight()), juce::Justification::centred, 1, 0.0f);
    // The title is filled as one path, with the gradient running over the header's height, from y
    // = 10 to y = 52.
    juce::Path title;
    glyphs.createPath(title);
    const auto top = static_cast<float>(headerBounds.getY());
    const auto bottom = static_cast<float>(headerBounds.getBottom());
    g.setGradientFill(
        juce::ColourGradient(QXVPalette::grey7, 0.0f, top, QXVPalette::grey10, 0.0f, bottom, false));
    g.fillPath(title);
}
