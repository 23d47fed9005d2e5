/*
 * Checks that the installed catalogue hands out the very records of QXVNodeKinds, and that a node
 * takes its row count and its voice advance from whichever catalogue is installed when it is made.
 * OneKindCatalogue swaps itself in for that second check and puts the former one back when it
 * goes, so the swap must end before another test reads the installed catalogue. The other tests
 * walk the node types of the real catalogue, comparing each record with a live node or with the
 * module numbers of the effect slots.
 */
#include "graph/GraphTestSupport.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVNodeKindCatalogue.h"
#include "nodes/QXVNodeKinds.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessaly::test;

namespace
{
// A catalogue of one kind at type 3, installed for the life of the object; the
// one it replaced comes back after.
class OneKindCatalogue final : public QXVNodeKindCatalogue
{
public:
    // getInstalled() has to run before install(this), and does as an initialiser; otherwise
    // previous would be this object and the destructor would leave a dead catalogue installed.
    explicit OneKindCatalogue(QXVGraphNodeKind only) : kind(only), previous(getInstalled()) { install(this); }
    ~OneKindCatalogue() override { install(previous); }

    // One more than the highest type, 3, though types 0 to 2 have no record.
    int getNumKinds() const noexcept override { return 4; }
    const QXVGraphNodeKind* findKind(int nodeType) const noexcept override
    {
        return nodeType == kind.nodeType ? &kind : nullptr;
    }

private:
    const QXVGraphNodeKind kind;
    const QXVNodeKindCatalogue* const previous;
};
} // namespace

TEST(NodeKindCatalogue, TheNodesLayersRecordsAreTheOnesTheGraphReads)
{
    const auto* installed = QXVNodeKindCatalogue::getInstalled();
    ASSERT_EQ(installed, &QXVNodeKinds::catalogue());
    EXPECT_EQ(installed->getNumKinds(), QXVNodeKinds::numNodeTypes);
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const QXVGraphNodeKind* record = QXVNodeKinds::find(type);
        EXPECT_EQ(installed->findKind(type), record) << type;
        EXPECT_EQ(record->nodeType, type);
    }
    for (const int type : {-1, QXVNodeKinds::numNodeTypes})
        EXPECT_EQ(installed->findKind(type), nullptr) << type;
}

TEST(NodeKindCatalogue, ANodeBaseTakesItsRowsAndVoiceAdvanceFromTheInstalledRecord)
{
    struct Case
    {
        int rows;
        bool onlyWhileFeeding;
    };
    for (const auto& c : {Case{5, true}, Case{0, false}, Case{31, false}})
    {
        // Made before the node and so destroyed after it, which keeps the record alive as long as
        // the node.
        const OneKindCatalogue catalogue({3, c.rows, 1, c.onlyWhileFeeding});
        TestNode node(62, 3, {2, 2, false, false});
        EXPECT_EQ(node.parameterHandler->getNumRows(), c.rows);
        EXPECT_EQ(node.advancesForVoices(), !c.onlyWhileFeeding) << c.rows;
        node.modOutFeedsSynth = true;
        EXPECT_TRUE(node.advancesForVoices()) << c.rows;
        // A type the catalogue has no record of makes no node.
        EXPECT_THROW(TestNode(62, 7, {2, 2, false, false}), std::invalid_argument);
    }
}

TEST(NodeKindCatalogue, TheVoicesAdvanceTheMacrosLfosAndDrawnCurvesOnlyWhileTheyFeedTheSynth)
{
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const bool onlyWhileFeeding = type == 13 || type == 16 || type == 17;
        EXPECT_EQ(QXVNodeKinds::get(type).advancesOnlyWhileFeedingSynth, onlyWhileFeeding) << type;
        TestNode node(8, type, {2, 2, false, false});
        EXPECT_EQ(node.advancesForVoices(), !onlyWhileFeeding) << type;
    }
}

TEST(NodeKindCatalogue, EachEffectKindSitsAtItsPositionInEverySlot)
{
    int effects = 0;
    for (int type = 0; type < QXVNodeKinds::numNodeTypes; ++type)
    {
        const auto& kind = QXVNodeKinds::get(type);
        if (!kind.isEffect())
            continue;
        ++effects;
        EXPECT_NE(kind.viewKey, nullptr) << type;
        for (int slot = 0; slot < QXVModuleIds::numEffectSlots; ++slot)
        {
            // Two kinds at one position would give the same module number, which maps back to one
            // type only, so one of them would fail here.
            const int module = QXVModuleIds::effectModuleNumber(kind.effectPosition, slot);
            EXPECT_EQ(QXVNodeKinds::engineNodeType(module), type) << module;
            EXPECT_TRUE(QXVModuleIds::moduleIdForNumber(module).startsWith(kind.className)) << module;
        }
    }
    EXPECT_EQ(effects, QXVModuleIds::numEffectPositions);
}
