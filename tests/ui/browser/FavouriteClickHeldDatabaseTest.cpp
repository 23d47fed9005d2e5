// Favourite clicks in the browser's rows and in a content list while another
// thread holds the content database (as a rebuild does): the click returns at
// once and shows the new mark, the record holds it once the lock is free, and
// a write that cannot be stored puts the mark back.

#include "ui/UiTestSupport.h"

#include "managers/QXVThreadPoolManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "support/HeldDatabase.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVBrowserRowParts.h"
#include "ui/browser/QXVContentListBoxModel.h"

using namespace tessaly::test::ui;
using tessaly::test::HeldDatabase;
using tessaly::test::linesContaining;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
struct Case
{
    const char* what;
    std::string uuid;
    bool storable;
};

const Case cases[] = {
    {"a user sample", "3c4d5e6f-7a8b-4c9d-8e0f-1a2b3c4d5e6f", true},
    {"a uuid the database cannot store", std::string("3c4d5e6f-\xff"), false},
};

QXVDBSample userSample(const std::string& uuid)
{
    QXVDBSample record;
    record.uuid = uuid;
    record.name = record.display_name = "Warm Pad";
    record.factory = false;
    return record;
}

class FavouriteClickHeldDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(waitUntilNoJobs(*processor.getThreadPoolManager(), 10000)); }

    QXVDatabaseManager& database() { return *processor.getDatabaseManager(); }
    bool stored(const QXVDBSample& record) { return database().getFavorites()->isFavorite(record); }
    static double since(double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

    // Clicks (the button's click handler, run here) under a held lock, checks
    // the click did not wait, lets go and waits for the write's jobs.
    template <typename Click, typename Shown> void clickHeld(Click&& click, Shown&& shown)
    {
        HeldDatabase held(database());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        click();
        EXPECT_LT(since(start), 1000.0);
        EXPECT_TRUE(shown()) << "the new mark shows at once";
        runMessageLoopFor(30);
        ASSERT_FALSE(held.wasReleased()) << "the click waited for the database lock";
        held.release();
        ASSERT_TRUE(waitUntilNoJobs(*processor.getThreadPoolManager(), 5000));
        runMessageLoopFor(50);
    }

    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};
} // namespace

TEST_F(FavouriteClickHeldDatabaseTest, ABrowserRowsHeartDoesNotWaitAndPutsBackAWriteThatFailed)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto record = userSample(c.uuid);
        QXVBrowserFavorite<QXVDBSample> favourite(&processor);
        favourite.setBounds(0, 0, 20, 20);
        favourite.setRecord(record, false);
        ASSERT_FALSE(favourite.isShownFavorite());

        clickHeld([&] { favourite.getAddButton().onClick(); }, [&] { return favourite.isShownFavorite(); });
        EXPECT_EQ(stored(record), c.storable);
        EXPECT_EQ(favourite.isShownFavorite(), c.storable) << (c.storable ? "kept" : "put back");
        ASSERT_TRUE(waitUntilNoJobs(*processor.getThreadPoolManager(), 5000)); // the read after a put-back
        runMessageLoopFor(20);
        EXPECT_EQ(favourite.isShownFavorite(), c.storable);
    }
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Favourite change not stored").size(), 1u);
}

TEST_F(FavouriteClickHeldDatabaseTest, AContentListsHeartDoesNotWaitAndPutsBackAWriteThatFailed)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto record = userSample(c.uuid);
        QXVContentListBoxModel<QXVDBSample> model(&processor);
        model.setRows({record}, {}, {false});
        std::unique_ptr<juce::Component> row(model.refreshComponentForRow(0, false, nullptr));
        auto* content = dynamic_cast<QXVPopupContentRow*>(row.get());
        ASSERT_NE(content, nullptr);
        ASSERT_FALSE(model.isRowFavourite(0));

        clickHeld([&] { content->favouriteButton->onClick(); }, [&] { return model.isRowFavourite(0); });
        EXPECT_EQ(stored(record), c.storable);
        EXPECT_EQ(model.isRowFavourite(0), c.storable) << (c.storable ? "kept" : "put back");
    }
}
