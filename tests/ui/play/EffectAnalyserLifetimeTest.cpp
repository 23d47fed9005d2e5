// Spectrum views on the EQ node's analysers inside the editor: closing the
// editor while they show leaves no "Analyzer" thread and no feeding, also
// over 100 open and close cycles.

#include "ui/UiTestSupport.h"

#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVVelkorEQNode.h"
#include "ui/play/QXVSpectrumView.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tessaly::test::ui;

namespace
{
// Threads of this process by name (Linux: /proc/self/task/*/comm).
int threadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            ++count;
    }
    return count;
}

// A new thread names itself once it runs: waits up to a second for `count`.
bool threadsNamedReach(const std::string& name, int count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (threadsNamed(name) != count)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int threadCount()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator{}));
}

struct EQUnderView
{
    explicit EQUnderView(Instance& i)
        : node(*dynamic_cast<QXVVelkorEQNode*>(i.processor->getAudioGraphManager()->getNode(59)))
    {
        node.prepareToPlay(48000.0, 512);
    }

    void renderBlocks(int count)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 512; ++s)
                    buffer.setSample(c, s, 0.5f * std::sin(0.05f * static_cast<float>(s + 512 * b)));
            node.processBlock(buffer, midi);
        }
    }

    long long pushes() { return pair().getInput().getNumPushes() + pair().getOutput().getNumPushes(); }
    QXVAnalyzerPair& pair() { return node.getAnalyserPair(); }

    QXVVelkorEQNode& node;
};

// The editor with an input and an output spectrum view on the EQ, both shown
// (one frame step each); the views go with the editor.
struct EditorWithSpectra
{
    EditorWithSpectra(Instance& i, EQUnderView& eq) : instance(i)
    {
        auto& editor = instance.openEditor();
        for (auto* analyser : {&eq.pair().getInput(), &eq.pair().getOutput()})
        {
            auto view = std::make_unique<QXVSpectrumView>(instance.processor.get(), analyser);
            view->setBounds(0, 0, 500, 200);
            editor.addAndMakeVisible(*view);
            view->step(true);
            views.push_back(std::move(view));
        }
    }
    ~EditorWithSpectra()
    {
        views.clear();
        instance.closeEditor();
    }

    Instance& instance;
    std::vector<std::unique_ptr<QXVSpectrumView>> views;
};
} // namespace

TEST(EffectAnalyserLifetime, ClosingTheEditorWithAShownViewerStopsTheThreadAndTheFeeding)
{
    Instance instance;
    EQUnderView eq(instance);
    const int analysersBefore = threadsNamed("Analyzer");
    {
        EditorWithSpectra open(instance, eq);
        EXPECT_TRUE(threadsNamedReach("Analyzer", analysersBefore + 2)) << threadsNamed("Analyzer");
        eq.renderBlocks(8);
        EXPECT_GT(eq.pushes(), 0);
    }
    EXPECT_EQ(threadsNamed("Analyzer"), analysersBefore);
    EXPECT_EQ(eq.pair().getInput().getNumViewers() + eq.pair().getOutput().getNumViewers(), 0);
    const long long pushes = eq.pushes();
    eq.renderBlocks(8);
    EXPECT_EQ(eq.pushes(), pushes) << "fed with the editor closed";
}

TEST(EffectAnalyserLifetime, A100EditorCyclesLeaveNoThreadOrViewerBehind)
{
    Instance instance;
    EQUnderView eq(instance);
    // Threads the first editor starts for the process's life (pools) are counted in.
    {
        EditorWithSpectra first(instance, eq);
    }
    const int threadsBefore = threadCount();
    for (int cycle = 1; cycle < 100; ++cycle)
    {
        EditorWithSpectra open(instance, eq);
        ASSERT_TRUE(eq.pair().getOutput().isThreadRunning()) << cycle;
        eq.renderBlocks(1);
    }
    EXPECT_EQ(instance.editor, nullptr);
    EXPECT_EQ(threadsNamed("Analyzer"), 0);
    EXPECT_FALSE(eq.pair().getInput().isAnalysing());
    EXPECT_EQ(eq.pair().getInput().getNumViewers() + eq.pair().getOutput().getNumViewers(), 0);
    EXPECT_LE(threadCount(), threadsBefore);
}
