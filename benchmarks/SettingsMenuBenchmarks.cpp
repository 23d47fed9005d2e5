#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"
#include "ui/shell/QXVTessalyGlobalSettingsPopupMenu.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The product's settings menu beside a plain framework menu of the same shape
// (as many items, the same sub-menus, fixed texts, no tests or actions), in
// the same run: building it once, and one tick refresh beside a walk that
// sets every tick from a plain table.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;

// A plain copy of the menu's tree: every item's text and id, no callbacks.
juce::PopupMenu plainCopy(const juce::PopupMenu& menu)
{
    juce::PopupMenu copy;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            copy.addSeparator();
        else if (item.subMenu != nullptr)
            copy.addSubMenu(item.text, plainCopy(*item.subMenu), true);
        else
            copy.addItem(item.itemID, item.text, true, false);
    }
    return copy;
}

void tickFromTable(juce::PopupMenu& menu, const std::vector<bool>& ticked)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
            tickFromTable(*item.subMenu, ticked);
        const auto index = static_cast<size_t>(item.itemID);
        item.isTicked = item.itemID > 0 && index < ticked.size() && ticked[index];
    }
}

struct MenuRig
{
    tessaly::test::ScopedTestFolders folders;
    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
};

void BM_SettingsMenuBuildBesidePlainMenu(benchmark::State& state)
{
    MenuRig rig;
    QXVTessalyGlobalSettingsPopupMenu shape(rig.processor.get());
    shape.fill();
    const auto plain = plainCopy(shape);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            QXVTessalyGlobalSettingsPopupMenu menu(rig.processor.get());
            menu.fill();
            benchmark::DoNotOptimize(menu.getNumItems());
        }
        measured += Clock::now() - start;
        start = Clock::now();
        {
            const auto copy = plainCopy(plain);
            benchmark::DoNotOptimize(copy.getNumItems());
        }
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
    state.counters["items"] = static_cast<double>(shape.getTickedItemCallbacks().size());
}
BENCHMARK(BM_SettingsMenuBuildBesidePlainMenu)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_SettingsMenuTickRefreshBesidePlainWalk(benchmark::State& state)
{
    MenuRig rig;
    QXVTessalyGlobalSettingsPopupMenu menu(rig.processor.get());
    menu.fill();
    auto plain = plainCopy(menu);
    std::vector<bool> table(menu.getTickedItemCallbacks().size() + 1, false);
    for (size_t i = 0; i < table.size(); i += 3)
        table[i] = true;
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        menu._updateTickedItems();
        measured += Clock::now() - start;
        start = Clock::now();
        tickFromTable(plain, table);
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_SettingsMenuTickRefreshBesidePlainWalk)->Iterations(2000)->Unit(benchmark::kMicrosecond);
} // namespace
