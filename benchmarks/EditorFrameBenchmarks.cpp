/*
 * Times the software painting of the editor's parts, and a few operations that are not paints,
 * such as scanning jobs, building menus and reading tags. Each benchmark builds its subject and
 * data before the measuring loop. Simple paints are passed as a lambda to `timePaintBesideFill`,
 * while those with several phases per iteration take `Clock` spans by hand, collect them in
 * vectors and publish the medians as counters once the loop ends. Every benchmark makes its own
 * fixture, so none depends on another having run. The `BENCHMARK` lines register the functions,
 * and their arguments come back through `state.range`.
 */
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMenus.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/CreditsFixtures.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/instrument/QXVAccountView.h"
#include "ui/instrument/QXVCredits.h"
#include "ui/shell/QXVTessalyGlobalSettingsPopupMenu.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVXYPad.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The editor frame's paints in software, into an image: each as the median
// milliseconds of a full paint at scale 1 and 2 (the benchmark's argument)
// beside a plain fill of the same area in the same run.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

// A menu window of 22 entries as the framework lays it out: a header, a
// separator, ticked, inactive, submenu and shortcut items among plain ones.
struct MenuEntry
{
    // Entries are filled by position from braces, so the order of these fields is part of how
    // `menuEntries` works; a field inserted in the middle would silently shift the flags. A text
    // that starts with "HEADER_" makes the entry a section header when painted.
    juce::String text;
    bool separator = false;
    bool active = true;
    bool ticked = false;
    bool subMenu = false;
    juce::String shortcut;
};

std::vector<MenuEntry> menuEntries()
{
    std::vector<MenuEntry> entries;
    entries.push_back({"HEADER_Window Size"});
    // Only "100%" gets its tick, from the comparison in the fourth position. With the header at
    // index 0, the eleven scales take indices 1 to 11, so "100%" is at index 6.
    for (const char* scale :
         {"50%", "60%", "70%", "80%", "90%", "100%", "110%", "125%", "150%", "175%", "200%"})
        entries.push_back({scale, false, true, juce::String(scale) == "100%"});
    // A separator has an empty text and only its second field set; the sizing and drawing calls
    // are told of it through that flag.
    entries.push_back({{}, true});
    entries.push_back({"Enable OpenGL", false, true, true});
    entries.push_back({"Show Tooltips", false, true, true});
    entries.push_back({"Frame Rate", false, true, false, true});
    entries.push_back({"Logging", false, true, false, true});
    entries.push_back({"Reset Window Size"});
    entries.push_back({{}, true});
    entries.push_back({"Copy Settings", false, true, false, false, "Ctrl+C"});
    // The one inactive entry, so the disabled look is painted too.
    entries.push_back({"Paste Settings", false, false, false, false, "Ctrl+V"});
    entries.push_back({"Support", false, true, false, true});
    return entries;
}

// Lays the entries out once before timing, so the lambda repeats drawing alone and no size
// calculation.
void BM_PopupMenuWindowPaint(benchmark::State& state)
{
    QXVLookAndFeel look;
    const auto entries = menuEntries();
    std::vector<int> heights;
    // Starts at 8 for a margin of 4 above the first row and 4 below the last; the paint starts at
    // y = 4 to match. Two rows of 21 would give 8 + 42 = 50.
    int height = 8;
    for (const auto& e : entries)
    {
        int w = 0, h = 0;
        // The ideal width in `w` is ignored because this window has a fixed width; only the height
        // decides the layout.
        look.getIdealPopupMenuItemSize(e.text, e.separator, 21, w, h);
        heights.push_back(h);
        height += h;
    }
    constexpr int width = 240;
    state.counters["entries"] = static_cast<double>(entries.size());
    timePaintBesideFill(state, width, height,
                        [&](juce::Graphics& g)
                        {
                            look.drawPopupMenuBackground(g, width, height);
                            int y = 4;
                            // Index 3 is drawn as highlighted, which is the "70%" row, so the
                            // highlight and the tick on "100%" fall on different rows. `heights`
                            // was filled in the order of `entries`, and the two must stay
                            // parallel.
                            for (size_t i = 0; i < entries.size(); ++i)
                            {
                                const auto& e = entries[i];
                                const juce::Rectangle<int> area(0, y, width, heights[i]);
                                if (e.text.startsWith("HEADER_"))
                                    look.drawPopupMenuSectionHeader(g, area, e.text);
                                else
                                    look.drawPopupMenuItem(g, area, e.separator, e.active, i == 3, e.ticked,
                                                           e.subMenu, e.text, e.shortcut, nullptr, nullptr);
                                y += heights[i];
                            }
                        });
}
BENCHMARK(BM_PopupMenuWindowPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TooltipPaint(benchmark::State& state)
{
    QXVLookAndFeel look;
    const juce::String text = "Filter Input\n\nChoose which sound sources will be sent through Filter 1.";
    // Only the width and height of these bounds are used, so the pointer position of 0, 0 has no
    // effect on the painted picture. The last rectangle is the area the tooltip must fit in.
    const auto bounds = look.getTooltipBounds(text, {0, 0}, {0, 0, 1100, 720});
    state.counters["lines"] = static_cast<double>(QXVLookAndFeel::createTooltipLayout(text).getNumLines());
    timePaintBesideFill(state, bounds.getWidth(), bounds.getHeight(),
                        [&](juce::Graphics& g)
                        { look.drawTooltip(g, text, bounds.getWidth(), bounds.getHeight()); });
}
BENCHMARK(BM_TooltipPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Opening the editor and its first full snapshot at scale 1 and 2, beside a
// fill of the same size; the look-and-feel is made with the first editor.
void BM_EditorFrameOpenAndFirstSnapshot(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    // Made outside the loop, so the cost of constructing the processor is in none of the measured
    // spans.
    TessalyAudioProcessor processor;
    std::vector<double> opening, painting, filling;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The `unique_ptr` owns the editor while the processor still refers to it as its active
        // one, which is why the end of this iteration has to detach it before deleting it.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        const auto opened = Clock::now();
        auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, scale);
        // Reading a pixel keeps the painted image observable, so the work cannot be optimised
        // away. The read comes before the `painted` time and so counts towards the snapshot.
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
        const auto painted = Clock::now();
        // Must come before `reset`: the processor forgets its active editor here, and the next
        // `createEditorIfNeeded` then makes a new one instead of returning a deleted one.
        processor.editorBeingDeleted(editor.get());
        editor.reset();

        const auto fillStart = Clock::now();
        // The size comes from the snapshot, already in scaled pixels, so the fill needs no
        // transform. Creating the image is inside the fill's span, just as the snapshot creates
        // its own image inside its span. The pixels are left uncleared because the opaque fill
        // covers them all.
        juce::Image fill(juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
        {
            juce::Graphics g(fill);
            g.fillAll(juce::Colour(0xff1c1f24));
        }
        benchmark::DoNotOptimize(fill.getPixelAt(5, 5));
        filling.push_back(milliseconds(Clock::now() - fillStart));
        // Opening and painting share the `opened` time as their border, so the two spans neither
        // overlap nor leave a gap.
        opening.push_back(milliseconds(opened - start));
        painting.push_back(milliseconds(painted - opened));
    }
    state.counters["open_ms"] = median(opening);
    state.counters["snapshot_ms"] = median(painting);
    state.counters["fill_ms"] = median(filling);
    state.counters["snapshot_ratio"] = median(painting) / median(filling);
}
BENCHMARK(BM_EditorFrameOpenAndFirstSnapshot)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

namespace account_view
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

// The account view over the main view's whole 1100 x 720 area, its credits a
// 60-name list: the first paint (which blurs the card's shadow), then whole
// repaints from the cached shadow, against filling the image. The counters
// are medians over the iterations.
void BM_AccountViewPaint(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0));
    // Declared before the processor and therefore destroyed after it, so the processor lives
    // entirely within the lifetime of the test folders. The other fixtures that use these folders
    // keep the same order.
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    // Sized in physical pixels: 1100 x 720 at scale 1, 2200 x 1440 at scale 2. Naming the software
    // image type keeps the drawing on the CPU whatever the platform's native image type is.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1100 * scale), juce::roundToInt(720 * scale), true,
                      juce::SoftwareImageType());
    // Paints the view with its children in logical coordinates, with the transform enlarging them
    // to the image. The span covers creating and destroying the graphics context, but not the
    // pixel read after it.
    const auto paintOnce = [&](juce::Component& view)
    {
        const auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            view.paintEntireComponent(g, true);
        }
        const double ms = milliseconds(Clock::now() - start);
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
        return ms;
    };

    std::vector<double> firsts, repaints, fills;
    for (auto _ : state)
    {
        // A new view in every iteration is what makes the next paint a true first paint; a view
        // kept across iterations would already hold its cached shadow. Its construction is in none
        // of the hand-taken spans.
        QXVAccountView view(&processor, QXVViewSizeDefines::Large, tessaly::test::sixtyCreditNames(),
                            QXVBinaryData::Tessaly_Logo_No_Icon_svg,
                            QXVBinaryData::Tessaly_Logo_No_Icon_svgSize);
        view.setBounds(0, 0, 1100, 720);
        view.setVisible(true);
        firsts.push_back(paintOnce(view));
        // Must follow the first paint, which leaves the cache these repaints use. Over 20
        // iterations this gives 100 repaint samples against 20 first paints and 20 fills.
        for (int i = 0; i < 5; ++i)
            repaints.push_back(paintOnce(view));

        const auto start = Clock::now();
        // The temporary context has no transform and fills the image in physical pixels; it is
        // gone at the end of the statement, before the time is taken.
        juce::Graphics(image).fillAll(juce::Colour(0xff1c1f24));
        fills.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(image.getPixelAt(1, 1));
    }
    // The floor keeps the ratios finite if the median fill is measured as 0. The reported
    // `fill_median_ms` is the value without the floor.
    const double fill = std::max(1e-9, median(fills));
    state.counters["first_paint_median_ms"] = median(firsts);
    state.counters["repaint_median_ms"] = median(repaints);
    state.counters["fill_median_ms"] = median(fills);
    state.counters["repaint_ratio"] = median(repaints) / fill;
    state.counters["first_paint_ratio"] = median(firsts) / fill;
}
BENCHMARK(BM_AccountViewPaint)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace account_view

namespace xy_pad
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;

// The XY pad at 434 x 434 in disc mode, bound to two macros, with its handle
// active and its value tab showing (the most it draws), at scale 1 and 2.
void BM_XYPadDiscPaint(benchmark::State& state)
{
    const auto scale = static_cast<float>(state.range(0));
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    // No pointer moves over the pad in a benchmark, so the override reports one over the handle at
    // all times and the active state is painted in each iteration.
    struct ActivePad : QXVXYPad
    {
        using QXVXYPad::QXVXYPad;
        bool isPointerOverHandle() const override { return true; }
    } pad(&processor);
    pad.discMode = true;
    pad.setSize(434, 434);
    auto* parameters = processor.getParameterManager();
    // These values are normalised to the range 0 to 1. They are set before the pad is bound, so
    // the pad meets them in place when it receives the parameters.
    parameters->getParameter(0)->setValueNotifyingHost(0.7f);
    parameters->getParameter(1)->setValueNotifyingHost(0.6f);
    pad.setParameters(parameters->getParameter(0), parameters->getParameter(1), nullptr);

    // 434 pixels at scale 1 and 868 at scale 2.
    const int side = static_cast<int>(434 * scale);
    juce::Image image(juce::Image::ARGB, side, side, true);
    std::vector<double> paints, fills;
    for (auto _ : state)
    {
        // Clears before the clock starts, so each paint blends over transparent pixels rather than
        // the last iteration's fill, and the clearing is not counted.
        image.clear(image.getBounds());
        const auto start = Clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            pad.paintEntireComponent(g, true);
        }
        const auto painted = Clock::now();
        {
            // Uses the same scale and logical size as the pad, so both spans cover the same
            // pixels.
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.setColour(juce::Colour(0xff1c1f24));
            g.fillRect(0, 0, 434, 434);
        }
        benchmark::DoNotOptimize(image.getPixelAt(5, 5));
        paints.push_back(milliseconds(painted - start));
        fills.push_back(milliseconds(Clock::now() - painted));
    }
    // Takes the parameters away from the pad while the processor they came from still exists.
    pad.setParameters(nullptr, nullptr, nullptr);
    const double paint = median(paints), fill = median(fills);
    state.counters["paint_median_ms"] = paint;
    state.counters["fill_median_ms"] = fill;
    // Reports 0 instead of dividing when the median fill is 0.
    state.counters["ratio"] = fill > 0.0 ? paint / fill : 0.0;
}
BENCHMARK(BM_XYPadDiscPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace xy_pad
// The top bar at 1100 x 36 in the Engine and the Play view (scale 1 and 2:
// the first argument; the view: the second), and one busy scan of the cloud
// button over 50 running jobs of the pool.
namespace top_bar
{
void BM_TopBarPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    const int view = static_cast<int>(state.range(1));
    // Stored before the bar is constructed, so the session already names the chosen view at that
    // point. The null argument means the change is not recorded for undo.
    processor->getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID, view, nullptr);
    QXVTessalyTopBar bar(processor.get());
    bar.setSize(1100, 36);
    QXVMessage shown{QXVMessageNames::SHOW_VIEW, view, {}, {}, {}};
    // A direct call rather than a posted message, so the bar has handled the view change before
    // the first timed paint.
    bar.handleMessage(&shown);
    timePaintBesideFill(state, 1100, 36, [&](juce::Graphics& g) { bar.paintEntireComponent(g, true); });
}
BENCHMARK(BM_TopBarPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 3})
    ->Args({2, 3})
    ->Unit(benchmark::kMillisecond);

// Jobs that run until told to stop, to fill the pool's list.
class SpinningJob : public QXVThreadPoolJobBase
{
public:
    SpinningJob() : QXVThreadPoolJobBase("Spinning", 5) {}
    JobStatus runJob() override
    {
        // The sleep of 1 ms between checks keeps a job alive at almost no processor cost, so 50 of
        // them disturb the timed scan little, yet each notices a stop request soon.
        while (!shouldExit())
            juce::Thread::sleep(1);
        return jobHasFinished;
    }
};

void BM_CloudButtonBusyScan(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    auto& pool = *processor->getThreadPoolManager();
    // The jobs never finish by themselves, so the list keeps its length through all the scans.
    for (int i = 0; i < 50; ++i)
        pool.addJob(std::make_shared<SpinningJob>(), {}, {});
    QXVTopBarCloudStatusButton button(processor.get());
    std::vector<double> scans;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(button.isBusy());
        // Milliseconds times 1000 gives microseconds: 0.002 ms is stored as 2.
        scans.push_back(milliseconds(Clock::now() - start) * 1000.0);
    }
    state.counters["scan_median_us"] = median(scans);
    // The jobs loop until asked to exit, so they are removed here, while the button, the pool and
    // the processor still exist.
    pool.removeAllJobs();
}
BENCHMARK(BM_CloudButtonBusyScan)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The product's settings menu: its window (the top level, 18 entries without
// developer mode, or the "Audio engine" sub-menu: the second argument 0 or 1)
// painted as the framework's window paints it; building and filling a menu
// object; refreshing its ticks before a showing.
void BM_SettingsMenuPaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    QXVTessalyGlobalSettingsPopupMenu menu(processor.get());
    // The order matters: `fill` creates the items, the refresh sets their ticks, and `describe`
    // then reads both into the list that is painted.
    menu.fill();
    menu._updateTickedItems();
    auto items = QXVMenus::describe(menu);
    // The result is dereferenced directly, so the text must match an item of the menu; renaming
    // that item means changing it here as well.
    if (state.range(1) == 1)
        items = QXVMenus::findItem(items, "Audio engine")->subMenu;
    QXVLookAndFeel look;
    std::vector<int> heights;
    int width = 0, height = 8;
    for (const auto& item : items)
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize(item.text, item.separator, 21, w, h);
        heights.push_back(h);
        height += h;
        // The widest item decides the width, with 16 added: ideal widths of 120, 180 and 150 give
        // a window of 196.
        width = std::max(width, w + 16);
    }
    state.counters["entries"] = static_cast<double>(items.size());
    timePaintBesideFill(state, width, height,
                        [&](juce::Graphics& g)
                        {
                            look.drawPopupMenuBackground(g, width, height);
                            int y = 4;
                            for (size_t i = 0; i < items.size(); ++i)
                            {
                                const auto& item = items[i];
                                // The row at index 2 is drawn as highlighted, and the empty braces
                                // mean that no shortcut text is shown.
                                look.drawPopupMenuItem(g, {0, y, width, heights[i]}, item.separator,
                                                       item.enabled, i == 2, item.ticked, item.hasSubMenu,
                                                       item.text, {}, nullptr, nullptr);
                                y += heights[i];
                            }
                        });
}
BENCHMARK(BM_SettingsMenuPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SettingsMenuBuildAndRefresh(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    // Filled once and kept for all the refreshes, apart from the menus that are built and dropped
    // in each iteration.
    QXVTessalyGlobalSettingsPopupMenu shown(processor.get());
    shown.fill();
    std::vector<double> builds, refreshes;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            // The inner scope ends before the time is taken, so a build sample covers
            // constructing, filling and destroying one menu.
            QXVTessalyGlobalSettingsPopupMenu menu(processor.get());
            menu.fill();
            benchmark::DoNotOptimize(menu.getNumItems());
        }
        builds.push_back(milliseconds(Clock::now() - start) * 1000.0);
        start = Clock::now();
        shown._updateTickedItems();
        refreshes.push_back(milliseconds(Clock::now() - start) * 1000.0);
    }
    // Counts the registered tick callbacks, which need not equal the number of rows in the menu.
    state.counters["items"] = static_cast<double>(shown.getTickedItemCallbacks().size());
    state.counters["build_median_us"] = median(builds);
    state.counters["refresh_median_us"] = median(refreshes);
}
BENCHMARK(BM_SettingsMenuBuildAndRefresh)->Iterations(300)->Unit(benchmark::kMicrosecond);
} // namespace top_bar
// The save view at 482 x 482 with 60 tags in six groups (scale 1 and 2), one
// tag moved into the chosen strip and back (the move and the flow layout),
// and an opening over 5,000 preset tags: the database job's read, and apart
// from it the buttons and the flow layout built on the message thread.
namespace save_view
{
// Makes `perGroup` tags for each category, with the group and index in both the identifier and the
// name. Group 2, index 5 becomes "t2-5" and "Tag 2.5", so no two tags share either.
QXVTessalyPresetSaveView::QueryResult tagsOfSixGroups(int perGroup)
{
    QXVTessalyPresetSaveView::QueryResult result;
    result.withTags = true;
    result.packNames = {"Alpha", "Night Drive"};
    const auto& categories = QXVTessalyPresetSaveView::categories();
    for (size_t c = 0; c < categories.size(); ++c)
        for (int i = 0; i < perGroup; ++i)
        {
            QXVDBTag tag;
            tag.uuid = "t" + std::to_string(c) + "-" + std::to_string(i);
            tag.name = "Tag " + std::to_string(c) + "." + std::to_string(i);
            tag.type = categories[c].typeKey;
            result.tags.push_back(tag);
        }
    return result;
}

// A save view of a fresh instance showing 60 tags in six groups.
struct SaveViewWithTags
{
    // The members are complete when this body runs, so the tags go into a view that is already
    // sized, and it is made visible last.
    SaveViewWithTags()
    {
        view.setSize(482, 482);
        view.applyQueryResult(tagsOfSixGroups(10));
        view.setVisible(true);
    }
    // Members are built in this order and destroyed in reverse: folders, processor, view. The view
    // takes the processor's pointer in its initialiser, so moving it above the processor would
    // pass a pointer not yet set.
    tessaly::test::ScopedTestFolders folders;
    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
    QXVTessalyPresetSaveView view{processor.get()};
};

void BM_SaveViewPaint(benchmark::State& state)
{
    SaveViewWithTags fixture;
    timePaintBesideFill(state, 482, 482,
                        [&](juce::Graphics& g) { fixture.view.paintEntireComponent(g, true); });
}
BENCHMARK(BM_SaveViewPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SaveViewTagMove(benchmark::State& state)
{
    SaveViewWithTags fixture;
    auto& view = fixture.view;
    std::vector<double> moves;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The name has to exist in the fixture, which holds groups of ten with indices 0 to 9.
        // Adding and then removing the tag returns the view to its starting selection, so each
        // iteration does the same work.
        view._addTag("Tag 2.5");
        view._removeTag("Tag 2.5");
        // One span holds two moves, so half of it is the average of a single move.
        moves.push_back(milliseconds(Clock::now() - start) / 2.0);
    }
    state.counters["move_median_ms"] = median(moves);
}
BENCHMARK(BM_SaveViewTagMove)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_SaveViewOpeningOver5000Tags(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    auto processor = std::make_unique<TessalyAudioProcessor>();
    auto* records = processor->getDatabaseManager()->getRecords();
    // Integer division gives 833, plus 1 is 834 per group; six groups make 5,004 tags, just over
    // the 5,000 intended.
    const auto seeded = tagsOfSixGroups(5000 / 6 + 1);
    // The tags must be in the database before the loop, since every iteration reads them back from
    // there.
    records->upsertRecords(seeded.tags);
    QXVTessalyPresetSaveView view(processor.get());
    view.setSize(482, 482);
    std::vector<double> reads, builds;
    for (auto _ : state)
    {
        auto start = Clock::now();
        // Runs on the benchmark's own thread instead of as a pool job, so the sample is the read
        // itself without any wait for a worker.
        const auto result = QXVTessalyPresetSaveView::readDatabase(processor.get(), "none", true);
        reads.push_back(milliseconds(Clock::now() - start));
        start = Clock::now();
        // Takes the result just read, so this second span holds only the work of updating the view
        // and none of the database access.
        view.applyQueryResult(result);
        builds.push_back(milliseconds(Clock::now() - start));
        benchmark::DoNotOptimize(result.tags.size());
    }
    state.counters["job_read_ms"] = median(reads);
    state.counters["message_thread_build_ms"] = median(builds);
}
BENCHMARK(BM_SaveViewOpeningOver5000Tags)->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace save_view
} // namespace
