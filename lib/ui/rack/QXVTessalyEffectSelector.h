#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// One tile of the effect selector: the effect's large icon, its name in two
// colours (first word grey, second word light) and its description as
// tooltip; outlined while it is the slot's effect. Reacts on mouse down.
class QXVTessalyEffectSelectorButton : public QXVComponent, public juce::SettableTooltipClient
{
public:
    explicit QXVTessalyEffectSelectorButton(QXVProcessorInterface* processorInterface);
    ~QXVTessalyEffectSelectorButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Where the two words go for a tile of that width: the first word's area,
    // then the second's (each 16 high at y 82), together centred.
    static std::pair<juce::Rectangle<int>, juce::Rectangle<int>> wordAreas(int width,
                                                                           const juce::String& firstWord,
                                                                           const juce::String& secondWord,
                                                                           const juce::Font& font);

    std::function<void()> onClick;
    QXVSvg icon;
    juce::String firstWord;
    juce::String secondWord;
    juce::Path outline;
    bool isSelected = false;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyEffectSelectorButton)
};

// The effect selector of one slot (processor group): a tile per effect the
// group holds, sorted by name, the selected one outlined; a click puts that
// effect into the slot inside an output fade and resets the effect taken out.
// "Clear Effect" selects the empty node; the cross goes back to the slot's
// view. The effect rack panel owns it, sets groupID and calls _updateRows.
// Message thread.
class QXVTessalyEffectSelector : public QXVComponent
{
public:
    explicit QXVTessalyEffectSelector(QXVProcessorInterface* processorInterface);
    ~QXVTessalyEffectSelector() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Rebuilds the node counts, the maps, the tiles and the header buttons for groupID.
    void _updateRows();
    // Makes that node the selected node of group groupID.
    void _selectNode(int nodeIndex);

    // The number of nodes a group of that ID holds: 4 modulation, 11 effect, else -1.
    static int nodeCountForGroup(int groupId) noexcept;
    // An effect node class name as analytics names it: without "QXV" and "Node".
    static juce::String analyticsNameForClass(const juce::String& className);

    std::unique_ptr<QXVButton> clearButton;
    std::unique_ptr<QXVButton> closeButton;
    std::vector<std::unique_ptr<QXVTessalyEffectSelectorButton>> rows;
    int groupID = -1;
    std::map<int, int> nodeToRow;
    std::map<int, int> rowToNode;
    int nodeCount = -1;
    int emptyNodeIndex = -1;
    juce::Rectangle<int> headerBounds;

private:
    void _insertPair(int nodeIndex, int row);
    void _post(const char* name, const juce::var& value1, const juce::var& value2);

    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVTessalyEffectSelector)
    JUCE_DECLARE_NON_COPYABLE(QXVTessalyEffectSelector)
};
