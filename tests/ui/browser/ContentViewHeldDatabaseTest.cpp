// The content view inside a pack while another thread holds the content
// database (the plug-in's lock and a write transaction on a connection of its
// own): building the view and delivering results do not wait, and the pack
// header fills with the pack and its author once the lock is free.

#include "ui/browser/ExploreTestSupport.h"

#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "support/HeldDatabase.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::HeldDatabase;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

TEST(ContentViewHeldDatabase, BuildingTheViewAndResultsDoNotWaitAndTheHeaderFillsOnceFree)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    ASSERT_TRUE(waitUntilNoJobs(*processor.getThreadPoolManager(), 10000));
    auto* records = processor.getDatabaseManager()->getRecords();
    QXVDBSamplePackAuthor author;
    author.uuid = "0d8c5c2e-1111-4a3b-9c55-000000000001";
    author.name = "Orla Finch";
    QXVDBSamplePack pack;
    pack.uuid = "0d8c5c2e-2222-4a3b-9c55-000000000002";
    pack.name = "Glass Rooms";
    pack.author_id = author.uuid;
    ASSERT_TRUE(records->upsertRecord(author).value_or(false));
    ASSERT_TRUE(records->upsertRecord(pack).value_or(false));

    auto& search = *browserSearchOf<QXVDBSample>(&processor);
    auto query = search.getQuery();
    query.pack = pack.uuid;
    search.setQuery(query, false);

    std::unique_ptr<QXVContentView<QXVDBSample>> view;
    HeldDatabase held(*processor.getDatabaseManager());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    view = std::make_unique<QXVContentView<QXVDBSample>>(&processor);
    view->setBounds(0, 0, 994, 635);

    // Results of the pack arrive while the lock is still held.
    QXVSearchAnswer<QXVBrowserSearch<QXVDBSample>::Row> answer;
    answer.generation = search.getGeneration();
    answer.page = 1;
    answer.totalPages = 1;
    answer.totalCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        QXVBrowserSearch<QXVDBSample>::Row row;
        row.record.uuid = juce::Uuid().toString().toStdString();
        row.record.name = "Record " + std::to_string(i);
        answer.rows.push_back(row);
    }
    search.applyAnswer(std::move(answer));
    runMessageLoopFor(50);
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    ASSERT_FALSE(held.wasReleased()) << "the view waited for the database lock";
    auto& list = view->getContentList();
    EXPECT_EQ(list.getRowState(0), 2) << "the header row is laid out at once";
    EXPECT_EQ(view->getHeaderReadsApplied(), 0);
    EXPECT_TRUE(list.headerEntry.pack.name.empty()) << "not read yet";

    held.release();
    ASSERT_TRUE(dispatchUntil([&] { return view->getHeaderReadsApplied() > 0; }, 5000));
    EXPECT_EQ(list.headerEntry.pack.name, "Glass Rooms");
    EXPECT_EQ(list.headerEntry.author.name, "Orla Finch");
    EXPECT_EQ(list.getRowState(0), 2);

    // A view deleted before its read lands is left alone.
    {
        HeldDatabase heldAgain(*processor.getDatabaseManager());
        auto doomed = std::make_unique<QXVContentView<QXVDBSample>>(&processor);
        doomed.reset();
    }
    ASSERT_TRUE(waitUntilNoJobs(*processor.getThreadPoolManager(), 5000));
    runMessageLoopFor(30);
}
