/*
 * Times software paints of three kinds of view, plus a text layout and a pop-up sync. The paint
 * benchmarks pass paintView a lambda that builds their view; paintView supplies the test folders
 * and the processor, then sizes the view and has it painted. The pop-up's lambdas first bring the
 * issue queue into the wanted state, then create the view and call syncPanels. The last two
 * benchmarks set up their own data and run the benchmark loop directly.
 */
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVSupportFolders.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "support/CreditsFixtures.h"
#include "support/ScopedTestFolders.h"
#include "ui/instrument/QXVAccountView.h"
#include "ui/instrument/QXVActionableIssueView.h"
#include "ui/instrument/QXVChangelogViewport.h"
#include "ui/instrument/QXVOnboardingViewBase.h"

#include <benchmark/benchmark.h>

#include <QXVBinaryData.h>

#include <memory>

// The issue pop-up, the walkthrough and the account view painted in software
// over the main view's 1100 x 720 area at scale 1 and 2 (the argument), each
// beside a plain fill of the same image in the same run; the changelog's
// layout of 200 lines and the pop-up's sync with 20 queued issues.
namespace
{
using tessaly::bench::timePaintBesideFill;

// Shared by the views and the fill they are compared with, so both cover the same number of
// pixels.
constexpr int viewWidth = 1100, viewHeight = 720;

// A heading replaces the change line at multiples of 40. For 200 lines, i runs from 1 to 199: 40,
// 80, 120 and 160 give the headings 2.2.1 to 2.2.4, the other 195 give change lines. A blank line
// before each of these headings brings the text to 204 lines.
juce::String changelogOf(int lines)
{
    juce::String text = "2.3.0\n";
    for (int i = 1; i < lines; ++i)
        text << (i % 40 == 0 ? juce::String("\n2.2.") + juce::String(i / 40) + "\n"
                             : "- Change " + juce::String(i) + ": a line of release notes that may wrap\n");
    return text;
}

// Removes whatever a new processor has queued, so the cards depend on what the benchmark adds.
void clearQueue(QXVProcessorInterface* pi)
{
    auto* issues = pi->getActionableIssueManager();
    for (const auto& issue : issues->getIssues())
        issues->removeIssue(issue);
}

// A walkthrough of one step whose look follows the kind: it sets the header, and kind 1 alone also
// shows the secondary button.
class BenchOnboardingView : public QXVOnboardingViewBase
{
public:
    BenchOnboardingView(QXVProcessorInterface* pi, int kind) : QXVOnboardingViewBase(pi), layoutKind(kind) {}
    void addSteps() override
    {
        QXVWalkthroughStep step;
        step.headerKind = layoutKind;
        step.title = "A step";
        step.body = "Some text of the step that wraps over two or three lines of the callout's width.";
        step.highlightArea = {267, 3, 30, 30};
        step.showSecondaryButton = layoutKind == 1;
        getWalkthroughFlow().addStep(0, step);
    }
    std::string getExitStepName() override { return {}; }

private:
    int layoutKind;
};

// Repaints of one view (the first paint, which blurs the shadows and lays
// out the texts, is among the iterations; the median is a cached repaint).
template <typename Make> void paintView(benchmark::State& state, Make make)
{
    // Locals are destroyed in reverse order, so the view goes before the processor it was given,
    // and the processor before the folders.
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto view = make(&processor);
    // For a view its lambda has already sized this changes nothing; the account view gets its size
    // here.
    view->setBounds(0, 0, viewWidth, viewHeight);
    view->setVisible(true);
    timePaintBesideFill(state, viewWidth, viewHeight,
                        [&](juce::Graphics& g) { view->paintEntireComponent(g, true); });
}

void BM_IssueViewDefaultCardPaint(benchmark::State& state)
{
    paintView(state,
              [](QXVProcessorInterface* pi) -> std::unique_ptr<juce::Component>
              {
                  clearQueue(pi);
                  auto view = std::make_unique<QXVActionableIssueView>(pi);
                  view->setBounds(0, 0, viewWidth, viewHeight);
                  view->syncPanels();
                  return view;
              });
}
// Forty fixed iterations make the slow first paint one sample among 40, too few to move the
// median.
BENCHMARK(BM_IssueViewDefaultCardPaint)->Arg(1)->Arg(2)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_IssueViewUpdateCardPaint(benchmark::State& state)
{
    paintView(state,
              [](QXVProcessorInterface* pi) -> std::unique_ptr<juce::Component>
              {
                  // The notes are written before the issue is queued and the panels are synced, so
                  // they are on disk when the card is made. The version has to match the one given
                  // to the issue below.
                  const auto notes = getChangelogFile("2.3.0");
                  if (!notes.existsAsFile())
                  {
                      notes.getParentDirectory().createDirectory();
                      notes.replaceWithText(changelogOf(200));
                  }
                  clearQueue(pi);
                  pi->getActionableIssueManager()->addIssue(
                      std::make_shared<QXVIssues::DownloadNewVersion>(pi, "2.3.0", false), false, false);
                  auto view = std::make_unique<QXVActionableIssueView>(pi);
                  view->setBounds(0, 0, viewWidth, viewHeight);
                  view->syncPanels();
                  return view;
              });
}
BENCHMARK(BM_IssueViewUpdateCardPaint)->Arg(1)->Arg(2)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_WalkthroughStepPaint(benchmark::State& state)
{
    // The first argument is the scale, the second the kind: two scales and three kinds give six
    // runs.
    const int kind = static_cast<int>(state.range(1));
    paintView(state,
              [kind](QXVProcessorInterface* pi) -> std::unique_ptr<juce::Component>
              {
                  auto view = std::make_unique<BenchOnboardingView>(pi, kind);
                  view->setBounds(0, 0, viewWidth, viewHeight);
                  view->startWalkthrough(0);
                  return view;
              });
}
BENCHMARK(BM_WalkthroughStepPaint)
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

void BM_AccountViewWithCreditsPaint(benchmark::State& state)
{
    paintView(state,
              [](QXVProcessorInterface* pi) -> std::unique_ptr<juce::Component>
              {
                  return std::make_unique<QXVAccountView>(pi, 2, tessaly::test::sixtyCreditNames(),
                                                          QXVBinaryData::Auth_Header_Tessaly_svg,
                                                          QXVBinaryData::Auth_Header_Tessaly_svgSize);
              });
}
BENCHMARK(BM_AccountViewWithCreditsPaint)->Arg(1)->Arg(2)->Iterations(40)->Unit(benchmark::kMillisecond);

// The layout of a 200-line changelog beside building its attributed text.
void BM_ChangelogLayout200Lines(benchmark::State& state)
{
    const auto text = changelogOf(200);
    const auto attributed = QXVChangelogViewport::makeText(text);
    for (auto _ : state)
    {
        // Both makeText and the line breaking at a width of 365 are inside the loop, so the figure
        // is their sum.
        juce::TextLayout layout;
        layout.createLayout(QXVChangelogViewport::makeText(text), 404.0f - 39.0f);
        benchmark::DoNotOptimize(layout.getHeight());
    }
    juce::ignoreUnused(attributed);
}
BENCHMARK(BM_ChangelogLayout200Lines)->Unit(benchmark::kMillisecond);

// One sync of the pop-up with 20 queued issues whose cards exist.
void BM_IssueViewSync20(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    clearQueue(&processor);
    for (int i = 0; i < 20; ++i)
        processor.getActionableIssueManager()->addIssue(
            std::make_shared<QXVIssues::Notification>(&processor, "Notice " + juce::String(i), "Text"), false,
            false);
    QXVActionableIssueView view(&processor);
    view.setBounds(0, 0, viewWidth, viewHeight);
    for (auto _ : state)
        view.syncPanels();
    // A plain count taken after the last sync, to show how many cards the timing covers.
    state.counters["cards"] = static_cast<double>(view.getPanels().size());
}
BENCHMARK(BM_IssueViewSync20)->Unit(benchmark::kMicrosecond);
} // namespace
