/*
 * Drives an effect selector built directly on a processor, with no panel around it. The fixture's
 * show() stands in for the host: it sets the group, refreshes the rows and lays them out. A choice
 * is then made through a tile press, a button click or _selectNode. Three recorders catch the
 * result: a journal that the processor and a value tree listener both write to, a bus listener for
 * posted messages, and an event recorder. Because fades and slot changes share one journal, their
 * relative order can be checked as a single string.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVEffectDescriptions.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/EventRecorder.h"
#include "support/TestJobs.h"
#include "ui/rack/QXVTessalyEffectSelector.h"

using namespace tessaly::test::ui;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;

namespace
{
// The processor group that the fixture's helpers use by default. The three values below are
// compared with a member's nodeType; they are not positions in the group.
constexpr int slotA = 9;
constexpr int emptyType = 2;
constexpr int reverbType = 3;
constexpr int chorusType = 4;

// Writes a group's "ActiveSlot" changes into the journal.
struct ActiveSlotWatcher : juce::ValueTree::Listener
{
    // Both references must outlive the watcher. In the test it is a local, so it unregisters
    // before TearDown destroys the processor and its groups.
    ActiveSlotWatcher(QXVProcessorGroup& g, Journal& j) : group(g), journal(j)
    {
        group.state.addListener(this);
    }
    ~ActiveSlotWatcher() override { group.state.removeListener(this); }
    // Value tree listeners are called synchronously, so the entry lands between whatever the
    // processor journals before and after the switch. The number written is a member index read
    // back from the group, not a module number.
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property.toString() == group.activeSlotKey)
            journal.add("active " + juce::String(group.getActiveSlot()));
    }
    QXVProcessorGroup& group;
    Journal& journal;
};

class EffectSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = std::make_unique<Instance>(std::make_unique<CountingProcessor>());
        counting().journal = &journal;
        // Waits for background jobs to finish before the selector is built on the processor. A
        // timeout here is fatal, so the test body is skipped, while TearDown still runs with a
        // null selector.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
        selector = std::make_unique<QXVTessalyEffectSelector>(pi());
        selector->setBounds(0, 0, 766, 452);
    }
    void TearDown() override
    {
        // The selector was constructed with a pointer to the processor, so it has to go first. The
        // journal is a fixture member and still exists while the processor that points to it is
        // destroyed.
        selector.reset();
        instance.reset();
    }

    QXVProcessorInterface* pi() { return instance->processor.get(); }
    // The cast holds because SetUp hands Instance a CountingProcessor.
    CountingProcessor& counting() { return static_cast<CountingProcessor&>(*instance->processor); }
    QXVProcessorGroup& group(int id = slotA) { return *pi()->getAudioGraphManager()->getProcessorGroup(id); }

    // Gives the position in the group's members, which is what setActiveSlot, _selectNode and
    // nodeToRow work with. Bus messages and getNode use the module number instead, so the two must
    // not be mixed. A missing type is reported as a failure and yields -1.
    int indexOfType(int type, int id = slotA)
    {
        auto& g = group(id);
        for (int i = 0; i < g.members.size(); ++i)
            if (g.members[i]->nodeType == type)
                return i;
        ADD_FAILURE() << "no node of type " << type;
        return -1;
    }

    // The rows depend on groupID and on the group's active slot, so call this again after changing
    // either. The layout pass comes last, when the rows it places exist.
    void show(int id = slotA)
    {
        selector->groupID = id;
        selector->_updateRows();
        selector->resized();
    }

    QXVTessalyEffectSelectorButton* tileOfType(int type)
    {
        const int node = indexOfType(type);
        // A lookup with find keeps a node without a tile, such as the empty one, apart from row 0.
        // Indexing the map would insert an entry that points at the first tile.
        const auto it = selector->nodeToRow.find(node);
        return it != selector->nodeToRow.end() ? selector->rows[static_cast<size_t>(it->second)].get()
                                               : nullptr;
    }

    // A mouse press as the framework delivers it to the tile.
    static void pressOn(juce::Component& c)
    {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {}, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                 juce::Time::getCurrentTime(), 1, false);
        c.mouseDown(e);
    }

    std::unique_ptr<Instance> instance;
    Journal journal;
    std::unique_ptr<QXVTessalyEffectSelector> selector;
};

TEST_F(EffectSelectorTest, SlotAOffersTenTilesByNameInAFourColumnGrid)
{
    show();
    ASSERT_EQ(selector->rows.size(), 10u);
    // Eleven nodes but ten tiles: the empty node is counted and gets no tile. Node and row numbers
    // can therefore differ, which is why the two maps are checked against each other below.
    EXPECT_EQ(selector->nodeCount, 11);
    EXPECT_EQ(selector->emptyNodeIndex, indexOfType(emptyType));

    const juce::StringArray expected{
        "Dorrel Filter", "Graddo Shifter",      "Jorvin Distortion", "Nimbrel Delay", "Pardune Phaser",
        "Plenth Reverb", "Quillane Compressor", "Sarnet Flanger",    "Tarvo Chorus",  "Velkor EQ"};
    // Tiles are 176 by 120 with gaps of 12, so columns step by 188 and rows by 132. Tile 5,
    // "Plenth Reverb", has column 5 % 4 = 1 and row 5 / 4 = 1 and sits at (201, 187). The last
    // column ends at 577 + 176 = 753, leaving the same 13 pixels as on the left.
    const int xs[] = {13, 201, 389, 577};
    const int ys[] = {55, 187, 319};
    const auto& descriptions = QXVEffectDescriptions::effectDescriptions();
    for (size_t k = 0; k < selector->rows.size(); ++k)
    {
        auto& tile = *selector->rows[k];
        SCOPED_TRACE(expected[static_cast<int>(k)]);
        EXPECT_EQ(tile.firstWord + " " + tile.secondWord, expected[static_cast<int>(k)]);
        EXPECT_EQ(tile.getBounds(), juce::Rectangle<int>(xs[k % 4], ys[k / 4], 176, 120));
        const int node = selector->rowToNode[static_cast<int>(k)];
        EXPECT_EQ(selector->nodeToRow[node], static_cast<int>(k));
        const auto type = group().members[node]->nodeType;
        EXPECT_EQ(tile.getTooltip(), descriptions.at(type));
        EXPECT_TRUE(tile.icon.hasData());
    }
    // Groups outside 0 .. 17 make no tiles.
    EXPECT_EQ(QXVTessalyEffectSelector::nodeCountForGroup(18), -1);
    EXPECT_EQ(QXVTessalyEffectSelector::nodeCountForGroup(3), 4);
}

TEST_F(EffectSelectorTest, TheSelectedEffectIsOutlinedAndTheHeaderOnlyShowsForAFilledSlot)
{
    // With the empty node active there is no tile that could be selected, and nothing to clear or
    // go back to.
    group().setActiveSlot(indexOfType(emptyType));
    show();
    for (const auto& tile : selector->rows)
        EXPECT_FALSE(tile->isSelected);
    EXPECT_FALSE(selector->clearButton->isVisible());
    EXPECT_FALSE(selector->closeButton->isVisible());

    group().setActiveSlot(indexOfType(chorusType));
    show();
    // The count proves there is one outline, and the check on the chorus tile below proves it is
    // the right one.
    int outlined = 0;
    for (const auto& tile : selector->rows)
        outlined += tile->isSelected ? 1 : 0;
    EXPECT_EQ(outlined, 1);
    ASSERT_NE(tileOfType(chorusType), nullptr);
    EXPECT_TRUE(tileOfType(chorusType)->isSelected);
    EXPECT_TRUE(selector->clearButton->isVisible());
    EXPECT_TRUE(selector->closeButton->isVisible());
    // The right edge is 729 + 24 = 753, in line with the last tile column. Both buttons are
    // centred on y 28: 16 + 12 and 15 + 13.
    EXPECT_EQ(selector->closeButton->getBounds(), juce::Rectangle<int>(766 - 37, 16, 24, 24));
    EXPECT_EQ(selector->clearButton->getBounds(), juce::Rectangle<int>(13, 15, 104, 26));

    // The outline is drawn in violet, the other tiles have none.
    const auto image = snapshotOf(*selector);
    const auto chorus = tileOfType(chorusType)->getBounds();
    // The probe is the middle of the tile's top edge. "Tarvo Chorus" is tile 8, at (13, 319), so
    // the pixel is (101, 319); the unselected tile 0 is probed at (101, 55).
    EXPECT_TRUE(colourIs(pixelAt(image, chorus.getCentreX(), chorus.getY()), 0xff8d7aff, 40));
    const auto other = selector->rows[0]->getBounds();
    EXPECT_FALSE(colourIs(pixelAt(image, other.getCentreX(), other.getY()), 0xff8d7aff, 40));
}

TEST_F(EffectSelectorTest, ChoosingAnEffectSwitchesInsideOneFadeAndClearingResetsIt)
{
    EventRecorder events;
    RecordingBusListener bus(
        pi(), {QXVMessageNames::SELECTED_PROCESSOR_CHANGED, QXVMessageNames::SHOW_PROCESSOR_GROUP});
    group().setActiveSlot(indexOfType(emptyType));
    // Read before the switch, because both messages carry the module number of the node that
    // leaves the slot, not of the one that enters it.
    const int emptyModule = group().getSelectedNodeModuleNumber();
    show();
    // Created after the slot has been set to empty, so that this preparation leaves no entry in
    // the journal.
    ActiveSlotWatcher watcher(group(), journal);

    pressOn(*tileOfType(reverbType));
    // The journal is read before the message loop runs again, so the fade and the switch must both
    // be complete when the press returns.
    EXPECT_EQ(journal.joined(), "fade-out, active " + juce::String(indexOfType(reverbType)) + ", fade-in");
    EXPECT_EQ(group().getSelectedNodeType(), reverbType);
    runMessageLoopFor(30);
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::SELECTED_PROCESSOR_CHANGED);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::SHOW_PROCESSOR_GROUP);
    for (const auto& m : bus.messages)
    {
        EXPECT_EQ(static_cast<int>(m.value1), slotA);
        EXPECT_EQ(static_cast<int>(m.value2), emptyModule);
    }
    ASSERT_EQ(events.count("effect_loaded"), 1);
    EXPECT_EQ(events.named("effect_loaded")[0].properties().value("name", ""), "PlenthReverb");

    // A reverb setting changed, then "Clear Effect": the reverb leaves with its defaults.
    const int reverbModule = group().getSelectedNodeModuleNumber();
    auto* reverb = pi()->getAudioGraphManager()->getNode(reverbModule);
    ASSERT_NE(reverb, nullptr);
    auto* parameter = reverb->parameterHandler->parameters.front();
    ASSERT_NE(parameter, nullptr);
    const float defaultValue = parameter->getDefaultValue();
    // The new value lies at least 0.4 from any default between 0 and 1: a default of 0.7 gives
    // 0.1, one of 0.5 gives 0.9. The later comparison with the default can then succeed only after
    // a real reset.
    parameter->setValue(defaultValue > 0.5f ? 0.1f : 0.9f);
    // Refreshes the header for the filled slot, which makes the clear button visible.
    show();
    journal.entries.clear();
    bus.messages.clear();
    ASSERT_TRUE(selector->clearButton->isVisible());
    selector->clearButton->triggerClick();
    // triggerClick only posts the click, so nothing has happened until the loop runs.
    runMessageLoopFor(30);
    EXPECT_EQ(journal.joined(), "fade-out, active " + juce::String(indexOfType(emptyType)) + ", fade-in");
    EXPECT_NEAR(parameter->getValue(), defaultValue, 1.0e-4f);
    ASSERT_EQ(bus.messages.size(), 2u);
    for (const auto& m : bus.messages)
        EXPECT_EQ(static_cast<int>(m.value2), reverbModule);
    // The empty node counts as a change of effect too, under its own class name.
    ASSERT_EQ(events.count("effect_loaded"), 2);
    EXPECT_EQ(events.named("effect_loaded")[1].properties().value("name", ""), "StereoSend");

    // The tile already selected: both messages, no fade, no reset, no event.
    group().setActiveSlot(indexOfType(chorusType));
    show();
    // Setting the slot directly has just written an "active" entry through the watcher. Clearing
    // the journal here leaves the empty string below to speak for _selectNode alone.
    journal.entries.clear();
    bus.messages.clear();
    auto* chorus = pi()->getAudioGraphManager()->getNode(group().getSelectedNodeModuleNumber());
    auto* chorusParameter = chorus->parameterHandler->parameters.front();
    const float changed = chorusParameter->getDefaultValue() > 0.5f ? 0.1f : 0.9f;
    chorusParameter->setValue(changed);
    selector->_selectNode(indexOfType(chorusType));
    runMessageLoopFor(30);
    EXPECT_EQ(journal.joined(), "");
    EXPECT_EQ(group().getSelectedNodeType(), chorusType);
    EXPECT_EQ(bus.messages.size(), 2u);
    // The changed value survives, in contrast to the clear above, which put the default back.
    EXPECT_NEAR(chorusParameter->getValue(), changed, 1.0e-4f);
    EXPECT_EQ(events.count("effect_loaded"), 2);
}

TEST_F(EffectSelectorTest, TheCloseButtonGoesBackToTheSlotAndNoGroupDoesNothing)
{
    RecordingBusListener bus(pi(), {QXVMessageNames::SHOW_PROCESSOR_GROUP});
    group().setActiveSlot(indexOfType(chorusType));
    show();
    selector->closeButton->triggerClick();
    runMessageLoopFor(30);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), slotA);
    // Going back names just the slot. A choice also sends the module number of the node that left.
    EXPECT_TRUE(bus.messages[0].value2.isVoid());

    show(42);
    EXPECT_TRUE(selector->rows.empty());
    const int fades = counting().fadeOuts;
    // With no such group the call has to return before it starts a fade, so the counter is
    // compared with its value just before.
    selector->_selectNode(1);
    EXPECT_EQ(counting().fadeOuts, fades);
}

TEST_F(EffectSelectorTest, TwoWordsStandCentredAndALongWordIsShortened)
{
    const auto& font = QXVFonts::inter14();
    const auto [first, second] = QXVTessalyEffectSelectorButton::wordAreas(176, "Plenth", "Reverb", font);
    EXPECT_EQ(first.getY(), 82);
    // The two areas touch, so the pair is centred as one block and the joint moves with the word
    // lengths. A middle of 88 is half the tile's 176, with 1 allowed for integer halving.
    EXPECT_EQ(first.getRight(), second.getX());
    const int middle = (first.getX() + second.getRight()) / 2;
    EXPECT_NEAR(middle, 88, 1);

    QXVTessalyEffectSelectorButton tile(pi());
    tile.setBounds(0, 0, 176, 120);
    tile.firstWord = "Plenth";
    tile.secondWord = "Reverb";
    const auto image = snapshotOf(tile);
    // The words are told apart by colour: grey for the first, light for the second. Just the
    // pixels close to the full text colour count, so blended glyph edges can drop out, and the
    // middle below is allowed to be 3 off.
    const auto grey =
        paintedBounds(image, 0, [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xff6f788a, 6); });
    const auto light =
        paintedBounds(image, 0, [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 6); });
    ASSERT_FALSE(grey.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    EXPECT_LT(grey.getRight(), light.getX() + 1) << "the first word stands left of the second";
    EXPECT_NEAR((grey.getX() + light.getRight()) / 2, 88, 3);

    // A second word wider than the tile ends in an ellipsis inside it.
    tile.secondWord = "Reverberationsmaschinenraumgrossanlage";
    const auto longImage = snapshotOf(tile);
    const auto longLight =
        paintedBounds(longImage, 0, [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffe4e4eb, 6); });
    EXPECT_LE(longLight.getRight(), 176);
}
} // namespace
