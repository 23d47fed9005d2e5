// The Explore page's sample list in the whole editor over 10,000 samples in
// 300 packs (with tags and favourite marks): scrolling while another thread
// or another connection holds the database, and the editor closed while
// the rows' work (page reads, picture decodes, a download-all job, a preview,
// a menu) is under way.

#include "ui/browser/ContentPopupPickers.h"
#include "ui/browser/ExploreTestSupport.h"

#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "support/HostSimulator.h"
#include "ui/MenuHook.h"
#include "ui/browser/QXVBrowserLists.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <atomic>
#include <future>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::FakeBackend;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;
namespace Names = QXVMessageNames;

namespace
{
// Sample i lies in pack i % 300; every sample is a "Pad", the even ones are
// loops at 120 BPM, every third is in a minor key; every tenth sample and
// every tenth pack is a favourite.
struct SeededSamples
{
    static constexpr int count = 10000, packs = 300;
    static constexpr const char* subcategory = "Brenvikaudio::Content::Tag::SampleInstrumentSubcategory";

    static std::string uuidOf(int i)
    {
        return juce::String::formatted("0a100000-0000-4000-8000-%012d", i).toStdString();
    }
    static std::string packOf(int p)
    {
        return juce::String::formatted("0a000000-0000-4000-8000-%012d", p).toStdString();
    }
    static std::string tagOf(int t)
    {
        return juce::String::formatted("0b000000-0000-4000-8000-%012d", t).toStdString();
    }

    static void writeInto(TessalyAudioProcessor& processor)
    {
        std::vector<float> levels(200, 0.4f);
        std::vector<char> bytes(levels.size() * sizeof(float));
        std::memcpy(bytes.data(), levels.data(), bytes.size());
        std::vector<QXVDBSamplePack> packRecords;
        for (int p = 0; p < packs; ++p)
        {
            QXVDBSamplePack pack;
            pack.uuid = packOf(p);
            pack.name = "Pack " + std::to_string(p);
            pack.factory = true;
            pack.author_id = QXVBrowserRowSupport::reservedAuthorId;
            pack.content_count = count / packs + 1;
            packRecords.push_back(std::move(pack));
        }
        std::vector<QXVDBSample> samples;
        std::vector<QXVDBTagging> taggings;
        std::vector<QXVDBFavorite> favorites;
        for (int i = 0; i < count; ++i)
        {
            QXVDBSample sample;
            sample.uuid = uuidOf(i);
            sample.pack_id = packOf(i % packs);
            sample.name = "Sample " + std::to_string(i);
            sample.display_name = sample.name;
            sample.factory = true;
            sample.downloaded = true;
            sample.key_root = 1 + i % 12;
            sample.bpm = i % 2 == 0 ? 120 : 0;
            sample.thumbnail_levels = bytes;
            taggings.push_back({tagOf(0), sample.uuid, "sample"});
            if (i % 2 == 0)
                taggings.push_back({tagOf(1), sample.uuid, "sample"});
            if (i % 3 == 0)
                taggings.push_back({tagOf(2), sample.uuid, "sample"});
            if (i % 10 == 0)
                favorites.push_back({sample.uuid, "sample", false});
            samples.push_back(std::move(sample));
        }
        for (int p = 0; p < packs; p += 10)
            favorites.push_back({packOf(p), "sample_pack", false});
        const std::vector<QXVDBTag> tags{{tagOf(0), "Pad", subcategory},
                                         {tagOf(1), "Loop", "Brenvikaudio::Content::Tag::Any"},
                                         {tagOf(2), "Minor", "Brenvikaudio::Content::Tag::Any"}};
        auto& access = processor.getDatabaseManager()->getAccess();
        const auto written = access.safeOperation(
            [&]
            {
                QXVDbTransaction transaction(access.storage(), QXVTransactionMode::immediate);
                access.storage().replaceRange(packRecords);
                access.storage().replaceRange(samples);
                access.storage().replaceRange(tags);
                access.storage().replaceRange(taggings);
                access.storage().replaceRange(favorites);
                transaction.commit();
                return true;
            });
        ASSERT_TRUE(written.value_or(false));
    }
};

// One plug-in instance over the seeded samples, the project opening on the
// Explore page's sample tab with its content list shown, local mode.
class SampleExploreRig
{
public:
    SampleExploreRig()
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
        fake.acceptEvents();
        auto tree = instance.processor->getSessionInfo()->tree;
        tree.setProperty(viewKeys().SELECTED_PANEL_ID, 2, nullptr);
        tree.setProperty(BROWSER_VIEW_TAB_CLICKED(), 0, nullptr);
        tree.setProperty(juce::Identifier("BROWSER_IN_PACK_VIEW_0"), false, nullptr);
        SeededSamples::writeInto(*instance.processor);
    }

    TessalyAudioProcessor& processor() { return *instance.processor; }
    QXVBackendContentManager& content()
    {
        return *dynamic_cast<QXVBackendContentManager*>(instance.processor->getBackendContentManager());
    }
    QXVContentListBox<QXVDBSample>& list()
    {
        return instance.editor->getMainView()->getBrowserView().getSoundsView().getContentList();
    }

    // Local mode, the editor open and the list showing all samples with the
    // page's tags and marks read.
    void openFilled()
    {
        fake.setHealth(FakeBackend::Health::unavailable);
        fake.setFallback(tessaly::test::FakeAnswer::withStatus(503));
        content().enterCloudMode();
        ASSERT_TRUE(dispatchUntil(
            [&] {
                return processor().getRequestManager()->isConnectionStateKnown() &&
                       content().isCloudModeResolved();
            },
            5000));
        auto& main = *instance.openEditor().getMainView();
        main.getActionableIssueView().setVisible(false);
        ASSERT_TRUE(dispatchUntil(
            [&] { return list().records.size() == static_cast<size_t>(SeededSamples::count); }, 15000));
        ASSERT_TRUE(drainJobs());
        ASSERT_TRUE(dispatchUntil([&] { return list().getDetailsAppliedCount() > 0; }, 5000));
        ASSERT_TRUE(drainJobs());
    }

    bool drainJobs(int timeoutMs = 10000)
    {
        return dispatchUntil([&] { return processor().getThreadPoolManager()->getNumJobs() == 0; },
                             timeoutMs);
    }

    tessaly::test::ScopedTestFolders folders;
    FakeBackend fake;
    Instance instance;
};

// Holds a lock on a thread of its own from construction until release() or
// until the longest hold has passed (a message thread that waited for the
// lock shows as a stall, not as a hung test).
class LockHolder
{
public:
    LockHolder(std::function<void()> onTake, std::function<void()> onRelease,
               std::chrono::milliseconds longest = std::chrono::milliseconds(8000))
    {
        std::promise<void> taken;
        auto future = letGo.get_future();
        thread = std::thread(
            [this, &taken, onTake, onRelease, longest, future = std::move(future)]() mutable
            {
                onTake();
                taken.set_value();
                reachedLongest = future.wait_for(longest) == std::future_status::timeout;
                onRelease();
            });
        taken.get_future().wait();
    }
    ~LockHolder() { release(); }
    void release()
    {
        if (!thread.joinable())
            return;
        letGo.set_value();
        thread.join();
    }

    // Whether the hold ended by its longest time rather than by release()
    // (read once released).
    bool endedByItself() const noexcept { return reachedLongest; }

private:
    std::promise<void> letGo;
    std::thread thread;
    std::atomic<bool> reachedLongest{false};
};

// The first row in view (its top may be scrolled out).
int firstShownRow(QXVContentListBox<QXVDBSample>& list)
{
    return list.getListBox().rowAtContentY(list.getListBox().getViewport().getViewPositionY());
}

// A message-thread timer that writes down when it fires.
struct TickRecorder : juce::Timer
{
    std::vector<juce::uint32> ticks;
    void timerCallback() override { ticks.push_back(juce::Time::getMillisecondCounter()); }
    juce::uint32 longestGap() const
    {
        juce::uint32 gap = 0;
        for (size_t i = 1; i < ticks.size(); ++i)
            gap = juce::jmax(gap, ticks[i] - ticks[i - 1]);
        return gap;
    }
};
} // namespace

// While another connection holds the write lock, or another thread of the
// plug-in holds the database, the list scrolls through its rows with the
// page's tags and marks still to be read: no statement runs on the message
// thread, no step waits, a 50 ms timer keeps firing, and the rows take the
// tags once the read answers.
TEST(SampleExploreThreads, UnderAHeldDatabaseTheListScrollsWithoutAStatementOnTheMessageThread)
{
    SampleExploreRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.openFilled());
    auto& list = rig.list();
    auto& viewport = list.getListBox().getViewport();
    auto& access = rig.processor().getDatabaseManager()->getAccess();

    for (const bool ownLock : {false, true})
    {
        SCOPED_TRACE(ownLock ? "the plug-in's database lock held" : "a second connection's write lock held");
        viewport.setViewPosition(0, 0);
        runMessageLoopFor(20);
        const int applied = list.getDetailsAppliedCount();
        StatementLog log;
        std::unique_ptr<SQLite::Database> other;
        if (!ownLock)
            other = std::make_unique<SQLite::Database>(
                rig.processor().getDatabaseManager()->getDatabasePath().toStdString(), SQLite::OPEN_READWRITE,
                1000);
        auto holder = std::make_unique<LockHolder>(
            [&]
            {
                if (ownLock)
                    access.getLock().enter();
                else
                {
                    other->exec("BEGIN EXCLUSIVE");
                    other->exec("UPDATE sample SET name = 'Held' WHERE uuid = '" +
                                SeededSamples::uuidOf(9999) + "'");
                }
            },
            [&]
            {
                if (ownLock)
                    access.getLock().exit();
                else
                    other->exec("COMMIT");
            },
            std::chrono::milliseconds(120000));

        // The page as it comes from the search: its tags are still to be read.
        for (auto& entry : list.records)
            entry.tags.clear();
        list.fillPageDetails();
        // The mark of a row in view changed elsewhere: the list reads the marks again.
        ASSERT_NE(list.shownRecordRow(0), nullptr);
        QXVBrowserRowSupport::post(&rig.processor(), Names::FAVORITES_UPDATED, 0,
                                   juce::String(list.records[0].record.uuid));

        TickRecorder timer;
        timer.startTimer(50);
        const auto start = juce::Time::getMillisecondCounter();
        double longestStep = 0.0;
        int y = 0;
        for (int step = 0; step < 120; ++step)
        {
            y += 3 * 61;
            const auto before = juce::Time::getMillisecondCounterHiRes();
            viewport.setViewPosition(0, y);
            list.getListBox().repaint();
            runMessageLoopFor(10);
            longestStep = juce::jmax(longestStep, juce::Time::getMillisecondCounterHiRes() - before);
        }
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        timer.stopTimer();
        const auto onMessageThread = log.onMessageThread();
        const auto firstOnMessageThread = onMessageThread > 0 ? log.messageThread.front() : std::string();
        holder->release();
        const bool heldThroughout = !holder->endedByItself();
        holder.reset();

        EXPECT_EQ(onMessageThread, 0u) << firstOnMessageThread;
        // The scrolling ended while the database was still held: no step waited
        // for it (one that did would have lasted until the hold's end). The
        // longest gap and step are shown, not judged: a loaded machine
        // stretches them.
        EXPECT_TRUE(heldThroughout) << "a scroll step waited for the held database (longest step "
                                    << longestStep << " ms, longest timer gap " << timer.longestGap()
                                    << " ms)";
        EXPECT_GE(static_cast<int>(timer.ticks.size()), static_cast<int>(elapsed / 50 / 2))
            << "the timer stalled";
        EXPECT_GT(y / 61, 300) << "the list went through its rows";

        // Once the database is free the read answers and the shown rows take its tags.
        ASSERT_TRUE(dispatchUntil([&] { return list.getDetailsAppliedCount() > applied; }, 10000));
        ASSERT_TRUE(rig.drainJobs());
        runMessageLoopFor(20);
        const int first = firstShownRow(list);
        ASSERT_GE(first, 0);
        auto* row = list.shownRecordRow(first);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getSecondLine(), "Pad");
        const auto number = juce::String(row->getEntry().record.uuid).getLastCharacters(12).getIntValue();
        EXPECT_EQ(row->getFavorite().isShownFavorite(), number % 10 == 0) << row->getEntry().record.name;
    }
}

// The editor closed while the rows' work is under way: page reads and heart
// reads waiting for a held database, picture decodes queued, a download-all
// job queued, a preview playing and a row's menu open. The work ends without
// the editor, the late answers and messages reach no row, and nothing of the
// editor stays attached (the address sanitizer's build checks the memory).
TEST(SampleExploreThreads, ClosingTheEditorWithTheRowsWorkUnderWayLeavesNothingBehind)
{
    SampleExploreRig rig;
    HostSimulator host(rig.processor(), 48000.0, 512);
    host.prepare();
    // Pictures of the first packs, so that the rows queue decodes.
    QXVBrowserRowSupport::ImageCache::clear();
    for (int p = 0; p < 20; ++p)
    {
        juce::Image image(juce::Image::ARGB, 64, 64, true);
        juce::Graphics(image).fillAll(juce::Colour(0xff000000u + static_cast<juce::uint32>(p * 1000)));
        const auto file = rig.content().getSamplePackImageFile(juce::String(SeededSamples::packOf(p)));
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out(file);
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    ASSERT_NO_FATAL_FAILURE(rig.openFilled());
    rig.instance.closeEditor();
    runMessageLoopFor(30);
    const auto baseline = ProcessorAttachments::of(rig.processor());
    QXVBrowserRowSupport::ImageCache::clear();

    MenuHook menus;
    auto& main = *rig.instance.openEditor().getMainView();
    main.getActionableIssueView().setVisible(false);
    ASSERT_TRUE(dispatchUntil(
        [&] { return rig.list().records.size() == static_cast<size_t>(SeededSamples::count); }, 15000));
    auto& list = rig.list();
    auto& access = rig.processor().getDatabaseManager()->getAccess();
    ASSERT_TRUE(rig.drainJobs());
    // A row's menu open.
    auto* row = list.shownRecordRow(firstShownRow(list));
    ASSERT_NE(row, nullptr);
    row->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                    juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, row, row, juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                    juce::Time::getCurrentTime(), 1, false));
    ASSERT_TRUE(menus.hasMenu());
    {
        LockHolder holder([&] { access.getLock().enter(); }, [&] { access.getLock().exit(); });
        for (auto& entry : list.records)
            entry.tags.clear();
        list.fillPageDetails();
        // New rows come into view: their pictures decode, their page read waits.
        list.getListBox().getViewport().setViewPosition(0, 61 * 40);
        runMessageLoopFor(20);
        row = list.shownRecordRow(firstShownRow(list));
        ASSERT_NE(row, nullptr);

        // A download-all job queued, a preview playing.
        rig.processor().getThreadPoolManager()->addJob(
            std::make_shared<QXVDownloadAllJob<QXVDBSample>>(&rig.processor(),
                                                             juce::String(SeededSamples::packOf(3))),
            Names::STARTING_DOWNLOAD_ALL, Names::FINISHED_DOWNLOAD_ALL);
        previewNodeOf(rig.processor())
            .play(previewTone(0.3), juce::String(row->getEntry().record.uuid),
                  QXVAudioPreviewNode::ContentKind::sample);
        for (int i = 0; i < 4; ++i)
            host.runBlock(512);
        runMessageLoopFor(20);

        const auto before = juce::Time::getMillisecondCounterHiRes();
        rig.instance.closeEditor();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 2000.0)
            << "closing waited for the database";
        runMessageLoopFor(20);
    }
    // The late answers: the menu's choice, the jobs' and the preview's ends, and row messages.
    while (menus.hasMenu())
        menus.answer(1);
    const bool ended = dispatchUntil(
        [&]
        {
            host.runBlock(512);
            return rig.processor().getThreadPoolManager()->getNumJobs() == 0 &&
                   !isAudioPreviewPlaying(&rig.processor());
        },
        10000);
    EXPECT_TRUE(ended);
    auto* bus = rig.processor().getMessageManager();
    const auto pack = juce::String(SeededSamples::packOf(3));
    bus->postMessage(Names::PACK_DOWNLOADED_COUNT_UPDATED, pack, 0, {}, {});
    bus->postMessage(Names::PACK_IMAGE_DOWNLOADED, pack, 0, {}, {});
    bus->postMessage(Names::FAVORITES_UPDATED, 0, juce::String(SeededSamples::uuidOf(40)), {}, {});
    bus->postMessage(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK, juce::String(SeededSamples::uuidOf(40)), {},
                     {}, {});
    bus->postMessage(Names::FINISHED_DOWNLOAD_ALL, pack, {}, {}, {});
    runMessageLoopFor(50);
    EXPECT_TRUE(rig.drainJobs());
    const auto after = ProcessorAttachments::of(rig.processor());
    EXPECT_TRUE(after == baseline) << ProcessorAttachments::differences(baseline, after);
}
