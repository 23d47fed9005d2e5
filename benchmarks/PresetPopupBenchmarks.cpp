/*
 * Times the preset popup against a seeded library: painting, scrolling, refreshing the pack cards
 * and stepping the selection. The Library constructor fills the database and the picture files,
 * lays the popup out closed and lets its refreshes finish, so background work stays out of the
 * timings that follow. Benchmarks that need the long list then call openOnTheBigPack before their
 * loop. The paint cases hand a drawing lambda to timePaintBesideFill; the others clock their own
 * spans and publish medians, which one slow iteration hardly moves.
 */
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVTessalyPresetPopup.h"

#include <benchmark/benchmark.h>

// The preset popup: the paint of its closed strip, of its open panel (30
// packs, a 5,000-preset pack scrolled to the middle, both cards with
// pictures) and of one pack card with and without its picture, each beside a
// plain fill; a scroll step of the 5,000 rows; the cards' refresh with 200
// back-end packs, the job and the message-thread part apart; and a step
// forward with the load itself left out.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

// The number is padded to twelve digits, so 7 ends in 000000000007. Presets use 0 to 4999 and
// back-end packs count from 900000, so their ids cannot collide.
std::string uuidOf(int i)
{
    return juce::String::formatted("7b2f0000-0000-4000-8000-%012d", i).toStdString();
}

void writePicture(const juce::File& file)
{
    juce::Image image(juce::Image::ARGB, 173, 173, true);
    // The temporary Graphics dies at the end of this statement, so the drawing is complete before
    // the image is encoded.
    juce::Graphics(image).fillAll(juce::Colour(0xff8d7aff));
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file; deleting it first makes the PNG start at byte
    // 0.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// A popup whose loads change nothing but the selection (the load itself is not timed).
class BenchPopup : public QXVTessalyPresetPopup
{
public:
    using QXVTessalyPresetPopup::QXVTessalyPresetPopup;
    // Library marks its 5,000 presets as downloaded, so for them the popup sees a successful load.
    bool loadContent(const QXVDBPreset& record) override { return record.downloaded; }
};

struct Library
{
    explicit Library(int backendPacks = 2)
    {
        auto& storage = processor.getDatabaseManager()->getAccess().storage();
        std::vector<QXVDBPresetPack> packs;
        for (int p = 0; p < 30; ++p)
        {
            QXVDBPresetPack pack;
            pack.uuid = "pack-" + std::to_string(p);
            pack.name = "Pack " + std::to_string(p);
            // Every third pack is a user pack: 0, 3 and so on to 27, ten in all. pack-1, which
            // holds the presets, is a factory pack.
            pack.factory = p % 3 != 0;
            pack.author_id = "a";
            packs.push_back(pack);
        }
        for (int p = 0; p < backendPacks; ++p)
        {
            QXVDBPresetPack pack;
            pack.uuid = uuidOf(900000 + p);
            pack.name = "Cloud Pack " + std::to_string(p);
            pack.factory = true;
            // The two flags overlap on purpose-built indices: with 200 packs, 40 are recently
            // published, 29 recently updated, and 6 (0, 35, 70 and so on) are both.
            pack.recently_published = p % 5 == 0;
            pack.recently_updated = p % 7 == 0;
            packs.push_back(pack);
        }
        storage.replaceRange(packs);
        // Just the first two back-end packs get a picture, whatever backendPacks is; with 200
        // packs the other 198 have none.
        for (int p = 0; p < 2; ++p)
            writePicture(processor.getBackendContentManager()->getPresetPackImageFile(
                juce::String(uuidOf(900000 + p))));
        std::vector<QXVDBPreset> presets(5000);
        for (int i = 0; i < 5000; ++i)
        {
            auto& preset = presets[static_cast<size_t>(i)];
            preset.uuid = uuidOf(i);
            preset.pack_id = "pack-1";
            preset.name = preset.display_name = juce::String::formatted("Preset %05d", i).toStdString();
            preset.downloaded = true;
        }
        // Stored after the packs that the presets refer to by pack_id, and before the popup is
        // given its bounds and settled.
        storage.replaceRange(presets);
        popup.stateKeyPrefix = "PRESETS_POPUP";
        popup.openBounds = {0, 0, 666, 658};
        popup.closedBounds = {0, 0, 666, 36};
        popup.setBounds(popup.closedBounds);
        settle();
    }
    // Pumps the message loop until neither the popup nor its cards report a refresh, within the
    // limit passed to dispatchUntil, then runs it briefly once more for messages still queued.
    // Call it after each change that may start a refresh; otherwise that work would land inside a
    // timed span.
    void settle()
    {
        tessaly::test::dispatchUntil(
            [&] { return !popup.isRefreshRunning() && !popup.getPackCards().isRefreshPending(); }, 30000);
        tessaly::test::runMessageLoopFor(5);
    }
    void openOnTheBigPack()
    {
        // The panel has to be open and settled before the button is looked up, because a refresh
        // may still be building the pack buttons.
        popup.setBrowserOpen(true);
        settle();
        if (auto* button = popup.getPackButton("pack-1"))
        {
            // The state is set silently and onClick called by hand, so the handler runs exactly
            // once and already sees the button switched on.
            button->setToggleState(true, juce::dontSendNotification);
            button->onClick();
            settle();
        }
        auto& viewport = popup.listModel.listBox.getViewport();
        // With rows 27 pixels high this is 67,500 pixels down, the middle of the 5,000 rows.
        viewport.setViewPosition(0, 2500 * 27);
    }

    // Declaration order matters: the folders exist before the processor starts, and the popup,
    // which holds a pointer to the processor, is destroyed before it.
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    BenchPopup popup{&processor};
};

void BM_PresetPopupClosedStripPaint(benchmark::State& state)
{
    Library lib;
    tessaly::bench::timePaintBesideFill(state, 666, 36,
                                        [&](juce::Graphics& g) { lib.popup.paintEntireComponent(g, true); });
}
BENCHMARK(BM_PresetPopupClosedStripPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PresetPopupOpenPanelPaint(benchmark::State& state)
{
    Library lib;
    lib.openOnTheBigPack();
    tessaly::bench::timePaintBesideFill(state, 666, 658,
                                        [&](juce::Graphics& g) { lib.popup.paintEntireComponent(g, true); });
}
BENCHMARK(BM_PresetPopupOpenPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PresetPopupPackCardPaint(benchmark::State& state)
{
    Library lib;
    lib.popup.setBrowserOpen(true);
    lib.settle();
    auto& cards = lib.popup.getPackCards();
    auto& card = cards.getLeftCard();
    // The second argument picks the case: 1 keeps the pack that the refresh gave the card, 0
    // replaces it with an empty one.
    if (state.range(1) == 0)
        card.setPack(QXVDBPresetPack()); // no pack: the mark
    tessaly::bench::timePaintBesideFill(state, card.getWidth(), card.getHeight(),
                                        [&](juce::Graphics& g)
                                        {
                                            // The card's own drawing, not its buffer.
                                            card.paint(g);
                                        });
}
BENCHMARK(BM_PresetPopupPackCardPaint)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

void BM_PresetPopupScrollStep(benchmark::State& state)
{
    Library lib;
    lib.openOnTheBigPack();
    auto& viewport = lib.popup.listModel.listBox.getViewport();
    int y = 2500 * 27;
    std::vector<double> steps;
    for (auto _ : state)
    {
        // Moves one row per iteration, so each call has a new position to show. From 67,500 the
        // 200 steps end at 72,900; past 108,000 it would wrap to 27,000, well inside the list at
        // both ends.
        y = y >= 4000 * 27 ? 1000 * 27 : y + 27;
        const auto start = Clock::now();
        viewport.setViewPosition(0, y);
        steps.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["step_ms"] = median(steps);
    state.counters["row_components"] = viewport.getNumRowComponents();
}
BENCHMARK(BM_PresetPopupScrollStep)->Iterations(200);

void BM_PresetPopupRefreshPacks(benchmark::State& state)
{
    Library lib(200);
    auto* processor = static_cast<QXVProcessorInterface*>(&lib.processor);
    auto& cards = lib.popup.getPackCards();
    std::vector<double> jobs, applies;
    for (auto _ : state)
    {
        auto start = Clock::now();
        // Called directly instead of through the popup's own refresh, so the reading is timed
        // without any wait for a thread.
        auto packs = QXVPresetPopupPackCards::readPacks(processor, {});
        jobs.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        // The latest sequence number goes with the packs, so they do not count as older than a
        // refresh the popup asked for itself.
        cards.applyPacks(cards.getLatestSequence(), std::move(packs));
        applies.push_back(milliseconds(Clock::now() - start));
        // Outside both timed spans: messages left by applyPacks are handled here and do not pile
        // up into the next iteration.
        tessaly::test::runMessageLoopFor(1);
    }
    state.counters["job_ms"] = median(jobs);
    state.counters["message_ms"] = median(applies);
    state.counters["packs"] = static_cast<double>(cards.getPacks().size());
}
BENCHMARK(BM_PresetPopupRefreshPacks)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PresetPopupStepForward(benchmark::State& state)
{
    Library lib;
    lib.openOnTheBigPack();
    std::vector<double> steps;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The loop dispatches no messages between steps, so the figure covers what stepSelection
        // does before it returns, and anything it posts stays queued.
        lib.popup.stepSelection(+1);
        steps.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["step_ms"] = median(steps);
}
BENCHMARK(BM_PresetPopupStepForward)->Iterations(200);
} // namespace
