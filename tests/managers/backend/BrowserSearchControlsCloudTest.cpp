// The preset search bar end to end in cloud mode against the fake back-end:
// a text committed in the bar becomes one request whose drill-down tags come
// back as tag rows, fast typing shows only the last query's tags, a stalled
// answer never blocks the message thread, and a bar destroyed before its
// answer arrives is left alone by it.

#include "CloudTestSupport.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "ui/browser/QXVBrowserSearchControls.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// Builds one tag as the back-end would send it. The id is derived from the name, so "Warm" becomes
// "tag-Warm", and the tag is unselected.
nlohmann::json chip(const std::string& name, int count)
{
    return {{"id", "tag-" + name}, {"name", name}, {"type", "Genre"}, {"count", count}, {"selected", false}};
}

// Wraps the names into a search answer with no content entries, so the tags are what a test can
// see of it. Counts start at 2 and rise in the order given: {"Warm", "Dark"} gives Warm 2 and Dark
// 3.
FakeAnswer tagsAnswer(const std::vector<std::string>& names)
{
    std::vector<nlohmann::json> chips;
    int count = 2;
    for (const auto& name : names)
        chips.push_back(chip(name, count++));
    return FakeAnswer::json(
        FakeBackend::searchAnswer(nlohmann::json::array(), 1, 40, nlohmann::json(chips), "harlunePresets"));
}

// Stands in for the content view: searches its kind's query when it changes.
struct TestOwner : QXVMessageListener
{
    explicit TestOwner(QXVProcessorInterface* processor, QXVBrowserSearch<QXVDBPreset>& s)
        : QXVMessageListener(processor), search(s)
    {
        listenForMessage(Names::CONTENT_QUERY_CHANGED);
    }
    ~TestOwner() override { unlistenAll(); }
    void handleMessage(const QXVMessage* message) override
    {
        // The first value is the kind number, and 2 stands for presets. Query changes of other
        // kinds must not start a preset search.
        if (message != nullptr && static_cast<int>(message->value1) == 2)
            search.searchIfDirty();
    }
    QXVBrowserSearch<QXVDBPreset>& search;
};

class PresetBarInCloudModeTest : public ::testing::Test
{
protected:
    // The fake is told how to answer before the processor gets its address, and the owner exists
    // before the bar, so a commit in the bar finds a listener that runs the search.
    PresetBarInCloudModeTest()
    {
        fake.setHealth(FakeBackend::Health::ok);
        fake.acceptEvents();
        processor = std::make_unique<CloudProcessor>(fake.baseUrl());
        presets().resetQuery(false);
        processor->session->tree.setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
        processor->content->setCloudMode(true, false);
        runMessageLoopFor(30);
        owner = std::make_unique<TestOwner>(processor.get(), presets());
        bar = std::make_unique<QXVBrowserSearchControls<QXVDBPreset>>(processor.get());
        bar->setBounds(8, 8, 978, 619);
        bar->refreshFromSearch();
    }
    ~PresetBarInCloudModeTest() override
    {
        // Bar and owner go first so that a late answer finds no listener. The fake stops next,
        // which ends stalled answers, and only then are the requests waited for, with the
        // processor still alive.
        bar.reset();
        owner.reset();
        fake.stop();
        settleCloudRequests(*processor, 5000);
    }

    QXVBrowserSearch<QXVDBPreset>& presets() { return *processor->content->presets().contentSearch; }
    void commit(const juce::String& text)
    {
        auto& editor = bar->getTextBar().getEditor();
        // The false keeps the text change silent, so the return key alone commits the query.
        editor.setText(text, false);
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        runMessageLoopFor(5);
    }
    std::vector<juce::String> rowNames()
    {
        std::vector<juce::String> names;
        for (const auto& row : bar->getTags().rows)
            names.push_back(row->tagName);
        return names;
    }
    std::vector<std::string> textsAsked() const
    {
        std::vector<std::string> texts;
        for (const auto& exchange : fake.exchangesTo("/api/v2/graphql"))
        {
            // With exceptions off, unreadable variables parse to a discarded value, which is no
            // object, so such a request is skipped instead of ending the test.
            const auto variables = nlohmann::json::parse(exchange.queryValue("variables"), nullptr, false);
            if (variables.is_object() && variables.contains("text") && variables["text"].is_string())
                texts.push_back(variables["text"].get<std::string>());
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the processor goes before the fake it talks to
    // and the folders go last.
    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<CloudProcessor> processor;
    std::unique_ptr<TestOwner> owner;
    std::unique_ptr<QXVBrowserSearchControls<QXVDBPreset>> bar;
};

TEST_F(PresetBarInCloudModeTest, ACommittedTextSendsOneRequestWhoseTagsBecomeRows)
{
    answerSearchesByText(fake, {{"pad", tagsAnswer({"Warm", "Dark"})}});
    commit("pad");
    ASSERT_TRUE(dispatchUntil([&] { return rowNames().size() == 2; }, 10000));
    EXPECT_EQ(rowNames(), (std::vector<juce::String>{"Warm", "Dark"}));
    EXPECT_EQ(textsAsked(), std::vector<std::string>{"pad"});
    EXPECT_EQ(bar->getLastQuery().textSearch, "pad");
    EXPECT_FALSE(presets().isSearching.load());
}

TEST_F(PresetBarInCloudModeTest, FastTypingShowsOnlyTheLastQuerysTags)
{
    std::map<std::string, FakeAnswer> answers;
    for (int i = 1; i <= 5; ++i)
    {
        // The delays run from 240 ms for t1 down to 0 for t5, so answers tend to arrive in the
        // opposite order to the typing.
        auto answer = tagsAnswer({"Tag" + std::to_string(i) + "a", "Tag" + std::to_string(i) + "b"});
        // The older the query, the later its answer.
        answer.delayBeforeHeadersMs = (5 - i) * 60;
        answers["t" + std::to_string(i)] = answer;
    }
    answerSearchesByText(fake, answers);
    for (int i = 1; i <= 5; ++i)
        commit("t" + juce::String(i));
    settleCloudRequests(*processor, 10000);
    // Longer than the longest delay of 240 ms, so a late answer has time to do its damage before
    // the rows are compared.
    runMessageLoopFor(400);
    settleCloudRequests(*processor, 10000);
    EXPECT_EQ(rowNames(), (std::vector<juce::String>{"Tag5a", "Tag5b"}));
    EXPECT_EQ(bar->getLastQuery().textSearch, "t5");
    EXPECT_FALSE(textsAsked().empty());
}

TEST_F(PresetBarInCloudModeTest, AStalledAnswerLeavesTheMessageThreadFreeAndMissesADestroyedBar)
{
    answerSearchesByText(fake, {{"slow", FakeAnswer::stalled()}});
    // JUCE timers call back on the message thread, so ticks count only while that thread is free.
    // 600 ms at 50 ms would give about 12, and asking for 8 allows for jitter.
    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    } ticker;
    ticker.startTimer(50);
    commit("slow");
    runMessageLoopFor(600);
    ticker.stopTimer();
    EXPECT_GE(ticker.ticks, 8) << "the message thread keeps running";
    EXPECT_TRUE(presets().isSearching.load());

    auto& bus = dynamic_cast<QXVMessageManager&>(*processor->getMessageManager());
    const int before = bus.getNumRegistrations(Names::CONTENT_SEARCH_RESULTS_CHANGED);
    bar.reset();
    owner.reset();
    // TestOwner registers only for the query message, so the drop here comes from the bar.
    EXPECT_LT(bus.getNumRegistrations(Names::CONTENT_SEARCH_RESULTS_CHANGED), before);
    fake.stop(); // the stalled answer ends now and reaches nobody
    settleCloudRequests(*processor, 5000);
    runMessageLoopFor(50);
}
} // namespace
