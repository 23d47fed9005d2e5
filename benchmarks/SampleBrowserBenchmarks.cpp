#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "support/HostSimulator.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVBrowserLists.h"
#include "ui/browser/QXVBrowserRows.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>

// The browser's sample rows on a real processor: one wheel step of a
// 10,000-record sample list with real rows (refreshes, layers and paint)
// beside a plain fill, with the row components alive; the paint of one record
// row, one pack row and the in-pack header, their cached layers kept and
// dropped; the shadow renders per 100 rows scrolled; one picture decode
// beside a plain copy of the same bytes; the page job's tag and favourite
// reads for 1,000 entries beside the per-row reads they replace; and the
// idle Explore page on screen with a preview playing (repaints, the rows
// that paint, message-thread time per second) beside nothing playing.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

std::vector<QXVDBContentEntry<QXVDBSample>> samples(int n)
{
    std::vector<float> levels(200, 0.4f);
    std::vector<char> bytes(levels.size() * sizeof(float));
    std::memcpy(bytes.data(), levels.data(), bytes.size());
    std::vector<QXVDBContentEntry<QXVDBSample>> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        auto& row = rows[static_cast<size_t>(i)];
        row.record.uuid = juce::String::formatted("%08x-0000-4000-8000-%012x", i, i).toStdString();
        row.record.name = "Sample " + std::to_string(i);
        row.record.thumbnail_levels = bytes;
        row.pack.uuid = juce::String::formatted("%08x-1111-4000-8000-%012x", i % 300, i % 300).toStdString();
        row.pack.name = "Pack " + std::to_string(i % 300);
        row.pack.factory = true;
        row.tags = {{"", "Loop", ""}, {"", "Minor", ""}};
    }
    return rows;
}

struct Rig
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};

void BM_SampleListWheelStep(benchmark::State& state)
{
    Rig rig;
    QXVContentListBox<QXVDBSample> list(&rig.processor);
    list.records = samples(10000);
    list.setBounds(0, 0, 749, 619);
    list.getListBox().updateContent();
    auto& viewport = list.getListBox().getViewport();
    juce::Image image(juce::Image::ARGB, 749, 619, true);
    std::vector<double> stepped, filled;
    int y = 0, most = 0;
    const int renders = list.getShadowRenderers()[0].getRenderCount();
    int steps = 0;
    for (auto _ : state)
    {
        y += 61;
        if (y > 10000 * 61 - 619)
            y = 0;
        auto start = Clock::now();
        viewport.setViewPosition(0, y);
        {
            juce::Graphics g(image);
            list.paintEntireComponent(g, true);
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        stepped.push_back(milliseconds(Clock::now() - start));
        most = juce::jmax(most, viewport.getNumRowComponents());
        ++steps;

        start = Clock::now();
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff282c33));
        }
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        filled.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["step_ms"] = median(stepped);
    state.counters["fill_ms"] = median(filled);
    state.counters["ratio"] = median(filled) > 0.0 ? median(stepped) / median(filled) : 0.0;
    state.counters["row_components"] = most;
    // Rows scrolled past and the state-0 shadow renders they cost in all.
    state.counters["rows_scrolled"] = steps;
    state.counters["shadow_renders"] = list.getShadowRenderers()[0].getRenderCount() - renders;
}
BENCHMARK(BM_SampleListWheelStep)->Unit(benchmark::kMillisecond);

// range(0) the scale; range(1) 0 a record row, 1 a pack row, 2 the header;
// range(2) 1 keeps the cached layers, 0 drops them before every paint.
void BM_SampleRowPaint(benchmark::State& state)
{
    Rig rig;
    using PackRow = QXVPackRowBase<QXVDBSample>;
    std::unique_ptr<juce::Component> row;
    const auto entry = samples(1).front();
    const int kind = static_cast<int>(state.range(1));
    if (kind == 0)
    {
        auto record = std::make_unique<QXVPrimaryRecordRow<QXVDBSample>>(&rig.processor);
        record->setBounds(0, 0, 736, 61);
        record->setRecord(entry, 0, false);
        row = std::move(record);
    }
    else
    {
        auto pack = std::make_unique<PackRow>(&rig.processor,
                                              kind == 1 ? PackRow::Mode::packList : PackRow::Mode::header);
        pack->setBounds(0, 0, 742, kind == 1 ? 122 : 183);
        pack->setPack(entry, 0);
        row = std::move(pack);
    }
    const bool cached = state.range(2) == 1;
    std::function<void(juce::Component&)> invalidate = [&](juce::Component& c)
    {
        c.repaint();
        for (auto* child : c.getChildren())
            invalidate(*child);
    };
    timePaintBesideFill(state, row->getWidth(), row->getHeight(),
                        [&](juce::Graphics& g)
                        {
                            if (!cached)
                                invalidate(*row);
                            row->paintEntireComponent(g, true);
                        });
}
BENCHMARK(BM_SampleRowPaint)
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 2, 1})
    ->Args({1, 2, 0})
    ->Args({2, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_PackPictureDecode(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, 512, 512, true);
    juce::Graphics(image).fillAll(juce::Colours::orange);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    std::vector<double> decoded, copied;
    for (auto _ : state)
    {
        auto start = Clock::now();
        auto picture = juce::ImageFileFormat::loadFrom(png.getData(), png.getDataSize());
        benchmark::DoNotOptimize(picture.getWidth());
        decoded.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        juce::MemoryBlock copy(png.getData(), png.getDataSize());
        benchmark::DoNotOptimize(copy.getData());
        copied.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["decode_ms"] = median(decoded);
    state.counters["copy_ms"] = median(copied);
    state.counters["ratio"] = median(copied) > 0.0 ? median(decoded) / median(copied) : 0.0;
}
BENCHMARK(BM_PackPictureDecode)->Unit(benchmark::kMillisecond);

// The page job's two reads (the page's tags in one statement, the kind's
// favourite uuids in another) for 1,000 entries, beside the 2,000 per-row
// reads (tags and favourite of each row) a row-by-row fill would make.
void BM_PageDetailsRead(benchmark::State& state)
{
    Rig rig;
    auto* database = rig.processor.getDatabaseManager();
    auto& access = database->getAccess();
    auto rows = samples(1000);
    std::vector<QXVDBSample> records;
    std::vector<QXVDBTagging> taggings;
    std::vector<QXVDBFavorite> favorites;
    const std::vector<QXVDBTag> tags{
        {"0b000000-0000-4000-8000-000000000000", "Loop", "Brenvikaudio::Content::Tag::Any"},
        {"0b000000-0000-4000-8000-000000000001", "Minor", "Brenvikaudio::Content::Tag::Any"}};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        records.push_back(rows[i].record);
        taggings.push_back({tags[0].uuid, rows[i].record.uuid, "sample"});
        if (i % 2 == 0)
            taggings.push_back({tags[1].uuid, rows[i].record.uuid, "sample"});
        if (i % 10 == 0)
            favorites.push_back({rows[i].record.uuid, "sample", false});
    }
    access.safeOperation(
        [&]
        {
            QXVDbTransaction transaction(access.storage(), QXVTransactionMode::immediate);
            access.storage().replaceRange(records);
            access.storage().replaceRange(tags);
            access.storage().replaceRange(taggings);
            access.storage().replaceRange(favorites);
            transaction.commit();
            return true;
        });
    std::vector<double> paged, perRow;
    size_t found = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        const auto pageTags = database->getTags()->getTagsForRecords(records);
        const auto marks = database->getFavorites()->getFavoriteUuids("sample");
        paged.push_back(milliseconds(Clock::now() - start));
        found = pageTags.size() + marks.size();
        benchmark::DoNotOptimize(found);

        start = Clock::now();
        size_t perRowFound = 0;
        for (const auto& record : records)
        {
            perRowFound +=
                database->getTags()->getTagsForRecord(record).value_or(std::vector<QXVDBTag>{}).size();
            perRowFound += database->getFavorites()->isFavorite(record) ? 1 : 0;
        }
        benchmark::DoNotOptimize(perRowFound);
        perRow.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["page_job_ms"] = median(paged);
    state.counters["per_row_ms"] = median(perRow);
    state.counters["ratio"] = median(perRow) > 0.0 ? median(paged) / median(perRow) : 0.0;
    state.counters["entries_with_tags"] = static_cast<double>(found);
}
BENCHMARK(BM_PageDetailsRead)->Unit(benchmark::kMillisecond);

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// The window the page sits in, counting its paints (a child's repaint paints
// the window's area under it too).
struct CountingWindow : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colour(0xff1c1f24));
    }
    int paints = 0;
};

// The Explore page's sample tab on screen, 60 rows, left idle; arg 1: the
// first row's preview plays (an audio thread runs the host's blocks in real
// time), arg 0: nothing plays (the reference). Counters: the window's paints
// per second, the playing row's paints per second and every other row's,
// and the message thread's CPU time per second.
void BM_IdleExplorePageWithPreview(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    Rig rig;
    auto& processor = rig.processor;
    const auto rows = samples(60);
    // The search's answer, given once the shown view's own search has run.
    const auto answerRows = [&]
    {
        auto* search = processor.getBackendContentManager()->getBrowserSearch<QXVDBSample>();
        QXVSearchAnswer<QXVDBContentEntry<QXVDBSample>> answer;
        answer.generation = search->getGeneration();
        answer.totalCount = 60;
        answer.rows = rows;
        search->applyAnswer(std::move(answer));
    };
    // The first row's preview is on disk, so its player shows offline.
    const auto preview =
        processor.getBackendContentManager()->getSampleContentFile(juce::String(rows[0].record.uuid), 1);
    preview.getParentDirectory().createDirectory();
    preview.replaceWithText("preview");
    QXVPingTestRequest ping(&processor);
    processor.getRequestManager()->onRequestFinished(
        ping, QXVRequestResponse(QXVRequestStatus::NetworkFailure, std::nullopt, std::nullopt));

    tessaly::test::HostSimulator host(processor, 48000.0, 512);
    host.prepare();
    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            while (running)
            {
                host.runBlock(512);
                std::this_thread::sleep_for(std::chrono::microseconds(10667));
            }
        });

    // The sample tab shows its content list, not its packs.
    processor.getSessionInfo()->tree.setProperty(juce::Identifier("BROWSER_IN_PACK_VIEW_0"), false, nullptr);
    CountingWindow window;
    window.setBounds(0, 0, 994, 667);
    QXVBrowserView browser(&processor);
    browser.setBounds(window.getLocalBounds());
    window.addAndMakeVisible(browser);
    browser.selectTab(0);
    auto& list = browser.getSoundsView().getContentList();
    const bool playing = state.range(0) != 0;

    for (auto _ : state)
    {
        int windowBefore = 0;
        std::vector<int> rowBefore;
        std::vector<QXVPrimaryRecordRow<QXVDBSample>*> shown;
        double cpuBefore = 0.0;
        const auto start = Clock::now();
        const double cpu = tessaly::bench::idleCpuPerSecond(
            window, 3,
            [&]
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
                answerRows();
                juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
                if (playing)
                {
                    juce::AudioBuffer<float> tone(2, 48000 * 30);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < tone.getNumSamples(); ++i)
                            tone.setSample(c, i, 0.3f * std::sin(0.0576f * static_cast<float>(i)));
                    if (auto* node = QXVBrowserRowSupport::previewNode(&processor))
                        node->play(std::move(tone), juce::String(rows[0].record.uuid),
                                   QXVAudioPreviewNode::ContentKind::sample);
                    juce::MessageManager::getInstance()->runDispatchLoopUntil(300); // the start message
                }
                for (int row = 0; row < list.getNumRows(); ++row)
                    if (auto* recordRow = list.shownRecordRow(row))
                    {
                        shown.push_back(recordRow);
                        rowBefore.push_back(recordRow->getPaintCount());
                    }
                windowBefore = window.paints;
                cpuBefore = threadCpuMs();
            });
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        juce::ignoreUnused(wall);
        const double messageMs = threadCpuMs() - cpuBefore;
        int playingRow = 0, otherRows = 0;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            const int paints = shown[i]->getPaintCount() - rowBefore[i];
            if (shown[i]->getRowIndex() == 0)
                playingRow += paints;
            else
                otherRows += paints;
        }
        state.counters["repaints_per_s"] = (window.paints - windowBefore) / 3.0;
        state.counters["playing_row_paints_per_s"] = playingRow / 3.0;
        state.counters["other_row_paints_per_s"] = otherRows / 3.0;
        state.counters["message_thread_ms_per_s"] = messageMs / 3.0;
        state.counters["process_cpu_ms_per_s"] = cpu * 1000.0;
        state.counters["rows_shown"] = static_cast<double>(shown.size());
        state.counters["player_playing"] = shown.empty()
                                               ? 0.0
                                               : (shown.front()->getPreviewPlayer().getLook() ==
                                                          QXVBrowserPreviewPlayer<QXVDBSample>::Look::playing
                                                      ? 1.0
                                                      : 0.0);
    }
    running = false;
    audio.join();
}
BENCHMARK(BM_IdleExplorePageWithPreview)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
