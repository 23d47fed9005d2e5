// The browser's search controls of the six kinds on a real processor, driven
// through its searches, and the browser tabs with their preview meters.

#include "support/DrilldownTags.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVLogger.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/browser/QXVBrowserSearchControls.h"
#include "ui/browser/QXVBrowserTabBar.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
namespace Names = QXVMessageNames;

namespace
{
// A triggered click is posted to the message queue by JUCE and not run on the spot, so the loop
// must turn before a caller reads the result. Without the 10 ms a test would still see the state
// from before the click.
void click(juce::Button& button)
{
    button.triggerClick();
    runMessageLoopFor(10);
}

QXVDrilldownTag tag(const char* name, int count, bool selected)
{
    return tessaly::test::drilldownTag(name, count, selected);
}

// The injected draw of Shuffle while it lives (the clock stays the system's).
struct ScopedDraw
{
    // The draw is captured by value because the constructor's parameter is gone by the time a
    // shuffle calls the lambda. The hooks are static, so they are not tied to one processor, and
    // the destructor has to take them out again before another test draws.
    explicit ScopedDraw(float value)
    {
        QXVShuffleSources::setForTesting([] { return juce::Time::currentTimeMillis(); },
                                         [value] { return value; });
    }
    ~ScopedDraw() { QXVShuffleSources::setForTesting(nullptr, nullptr); }
};

class SearchControlsTest : public ::testing::Test
{
protected:
    // The start-up jobs (the reachability check, whose outcome decides the
    // browser's mode and may reset the searches' sort) end first, and what
    // they posted arrives: the generations the tests count are theirs alone.
    SearchControlsTest()
    {
        // A non-fatal check is used because googletest's fatal assertions cannot be used in a
        // constructor. If the jobs outlast the 30 seconds, the failure is reported and the test
        // body still runs.
        EXPECT_TRUE(tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 30000));
        runMessageLoopFor(20);
    }

    QXVBackendContentManagerInterface& manager() { return *processor.getBackendContentManager(); }
    // The reference is to the manager's own search, the same object the bars write to, so a test
    // can read back what a bar applied. The pointer is dereferenced unchecked.
    template <typename T> QXVBrowserSearch<T>& search() { return *manager().getBrowserSearch<T>(); }

    // Sets a query without posting and gives the search drill-down tags.
    template <typename T>
    void prepare(const QXVBackendSearchQueryData& query, std::vector<QXVDrilldownTag> tags = {})
    {
        search<T>().setQuery(query, false);
        // The drill-down tags belong to the results and are replaced under the results' lock,
        // which is held until the function returns. With the default argument the search ends up
        // with no tags. A bar that already exists shows none of this until it is refreshed.
        const std::lock_guard<std::recursive_mutex> guard(search<T>().results.resultsLock);
        search<T>().results.drilldownTags = std::move(tags);
    }

    // Declaration order matters: the folders are set up before the processor is built and torn
    // down after it is destroyed, so the processor's whole life falls within them.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};

// The bar gets its size and then reads the search, so a query set beforehand is already shown in
// its controls. The size is the one that the pixel positions in the layout test are measured
// against. The bar is given a raw processor pointer, so the fixture's processor has to outlive it.
template <typename T> std::unique_ptr<QXVBrowserSearchControls<T>> makeBar(QXVProcessorInterface* processor)
{
    auto bar = std::make_unique<QXVBrowserSearchControls<T>>(processor);
    bar->setBounds(8, 8, 978, 619);
    bar->refreshFromSearch();
    return bar;
}

//==============================================================================
TEST_F(SearchControlsTest, BarsPlaceTheirWidgetsAndDrawTheirLines)
{
    auto content = makeBar<QXVDBSample>(&processor);
    auto pack = makeBar<QXVDBSamplePack>(&processor);
    EXPECT_EQ(content->getTextBar().getBounds(), juce::Rectangle<int>(9, 43, 210, 24));
    // Content bars have a library filter and pack bars have a null one. The fatal check stops the
    // test before the pointer is used on the next line.
    ASSERT_NE(content->getLibraryFilter(), nullptr);
    EXPECT_EQ(content->getLibraryFilter()->getBounds(), juce::Rectangle<int>(1, 76, 228, 18));
    EXPECT_EQ(content->getCategories().getBounds(), juce::Rectangle<int>(1, 99, 227, 190));
    EXPECT_EQ(content->getTags().getBounds(), juce::Rectangle<int>(12, 295, 202, 255));
    EXPECT_EQ(content->getClearShuffle().getBounds(), juce::Rectangle<int>(0, 556, 228, 32));
    EXPECT_EQ(content->getVolumeSlider().getBounds(), juce::Rectangle<int>(59, 599, 138, 8));
    EXPECT_EQ(pack->getLibraryFilter(), nullptr);
    // With no filter above it, a pack bar's category list starts at y 68 instead of 99 and ends at
    // 292 instead of 289. The tags start at 295 in both, so the lower part of the column lines up.
    EXPECT_EQ(pack->getCategories().getBounds(), juce::Rectangle<int>(1, 68, 228, 224));
    EXPECT_EQ(pack->getTags().getBounds(), juce::Rectangle<int>(12, 295, 202, 255));
    EXPECT_EQ(content->getTextBar().getEditor().getTextToShowWhenEmpty(), "Search sounds...");
    EXPECT_EQ(pack->getTextBar().getEditor().getTextToShowWhenEmpty(), "Search sound packs...");
    EXPECT_EQ(pack->getCategories().categoryNames, juce::StringArray({"User", "Favorites"}));

    const auto line = 0xff434c5au;
    const auto image = snapshotOf(*content);
    // The points follow from the bounds above. x 228 is the right edge of the column, y 556 and
    // 587 are the first and last rows of the 32 pixel clear and shuffle strip, and x 114 is its
    // middle. 57, 114 and 171 are the quarters of 228, at a height inside the filter strip (76 to
    // 94).
    for (auto [x, y] : {std::pair{228, 300},
                        {100, 33},
                        {114, 15},
                        {50, 556},
                        {200, 587},
                        {114, 570},
                        {57, 80},
                        {114, 80},
                        {171, 80}})
        EXPECT_TRUE(colourIs(pixelAt(image, x, y), line)) << x << ", " << y;
    EXPECT_FALSE(colourIs(pixelAt(image, 240, 300), line)) << "the backplate right of the column";
    const auto packImage = snapshotOf(*pack);
    EXPECT_TRUE(colourIs(pixelAt(packImage, 228, 300), line));
    EXPECT_FALSE(colourIs(pixelAt(packImage, 57, 69), line)) << "no filter dividers in a pack bar";
    // The clip covers x 37 to 52, just left of the volume slider that starts at 59. Non-empty
    // bounds mean that at least some pixels there come near the icon's grey; the wide tolerance
    // allows for smoothed edges.
    EXPECT_FALSE(paintedBounds(image.getClippedImage({37, 596, 15, 13}), 100,
                               [](juce::Colour c) { return coloursMatch(c.getARGB(), 0xffa6aec0, 40); })
                     .isEmpty())
        << "the speaker";
}

TEST_F(SearchControlsTest, AnApplyStopsThePreviewLogsTheQueryAndPostsIt)
{
    // The threshold is set before the first apply because the end of the test looks for that
    // apply's query in the log file.
    processor.getLogger()->setThreshold(static_cast<int>(QXVLogLevel::DEBUG));
    auto bar = makeBar<QXVDBPreset>(&processor);
    RecordingBusListener bus(&processor, {Names::AUDIO_PREVIEW_NODE_STOP, Names::CONTENT_QUERY_CHANGED});
    const auto generation = search<QXVDBPreset>().getGeneration();
    // The text is set without a change notification, so it reaches the search through the explicit
    // apply alone, and the message count below stays exact.
    bar->getTextBar().getEditor().setText("warm pad", false);
    bar->_applyControlsToQuery();
    runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 2u);
    EXPECT_EQ(bus.messages[0].name, Names::AUDIO_PREVIEW_NODE_STOP);
    EXPECT_EQ(bus.messages[1].name, Names::CONTENT_QUERY_CHANGED);
    // The first value of the message is the kind: 0 for samples, 1 for wavetables and 2 for
    // presets. The tab indices use the same numbers.
    EXPECT_EQ(static_cast<int>(bus.messages[1].value1), 2);
    EXPECT_EQ(search<QXVDBPreset>().getGeneration(), generation + 1);
    const auto query = search<QXVDBPreset>().getQuery();
    EXPECT_EQ(query.textSearch, "warm pad");
    EXPECT_EQ(query.sort, getBrowserSortType(&processor));
    EXPECT_TRUE(query.isCloudSearch);

    // Nothing changed: still a stop and a posted query.
    bar->_applyControlsToQuery();
    runMessageLoopFor(20);
    EXPECT_EQ(bus.messages.size(), 4u);

    // A fresh query shows the defaults in the text: cloud search prints 1 although it is not set
    // here, the flags print 0, and an empty pack leaves just its label and a space. The seed
    // prints without trailing zeros, so 0.25 stays 0.25.
    QXVBackendSearchQueryData logged;
    logged.textSearch = "warm pad";
    logged.selectedTags = {"Bass", "Dark"};
    logged.userShuffleSeed = 0.25f;
    EXPECT_EQ(describeSearchControlsQuery(logged),
              "TEXT: warm pad\nSELECTED TAGS: Bass, Dark\nPACK: \nSHUFFLE: 0.25\nFAVORITE: 0\nDOWNLOADED: 0\n"
              "USER: 0\nCLOUD SEARCH: 1\n");
    logged.userShuffleSeed = -0.123456789f;
    EXPECT_TRUE(describeSearchControlsQuery(logged).contains("SHUFFLE: -0.123457\n"))
        << "six significant digits";

    const auto log = getProductSupportFolderPath().getChildFile("Logs").getChildFile("Tessaly.log");
    // The file is polled for the last line of the description, so once it is there the earlier
    // lines can be expected too. Waiting for the first line could catch a half-written entry.
    ASSERT_TRUE(dispatchUntil([&] { return log.loadFileAsString().contains("CLOUD SEARCH: 1"); }, 2000));
    const auto text = log.loadFileAsString();
    EXPECT_TRUE(text.contains("TEXT: warm pad"));
    EXPECT_LT(text.indexOf("TEXT: warm pad"), text.indexOf("CLOUD SEARCH: 1"));
}

TEST_F(SearchControlsTest, ContentBarsDeselectACategorySwitchedOffInOnePlace)
{
    auto bar = makeBar<QXVDBPreset>(&processor);
    QXVBackendSearchQueryData selected;
    selected.selectedTags = {"Bass", "Pad"};
    selected.totalCount = 50;
    // The order given here is the order of the tag rows, so rows[2] below is Dark. Dark starts
    // off, while Bass and Pad are on both as rows and as category buttons.
    prepare<QXVDBPreset>(selected, {tag("Bass", 20, true), tag("Pad", 10, true), tag("Dark", 5, false)});
    bar->refreshFromSearch();
    auto& categories = bar->getCategories();
    ASSERT_EQ(categories.getSelectedCategories(), juce::StringArray({"Bass", "Pad"}));
    ASSERT_EQ(bar->getTags().getSelectedTags(), juce::StringArray({"Bass", "Pad"}));

    // Both on in both places: listed once each.
    bar->_applyControlsToQuery();
    EXPECT_EQ(search<QXVDBPreset>().getQuery().selectedTags, juce::StringArray({"Bass", "Pad"}));

    // Bass switched off as a button (the row stays on), Dark newly on as a row.
    categories.buttons[0]->setToggleState(false, juce::dontSendNotification);
    bar->getTags().rows[2]->setToggleState(true, juce::dontSendNotification);
    bar->_applyControlsToQuery();
    EXPECT_EQ(search<QXVDBPreset>().getQuery().selectedTags, juce::StringArray({"Pad", "Dark"}));

    // A category not selected before is taken from either widget.
    bar->refreshFromSearch();
    // Lead is absent from the last query, so there is no earlier selection to cancel and the
    // button alone is enough to add it.
    bar->getCategories().buttons[2]->setToggleState(true, juce::dontSendNotification);
    bar->_applyControlsToQuery();
    EXPECT_TRUE(search<QXVDBPreset>().getQuery().selectedTags.contains("Lead"));
}

TEST_F(SearchControlsTest, SwitchingUserOffClearsDownloadedOnlyAndPackBarsUseFlags)
{
    auto bar = makeBar<QXVDBWavetable>(&processor);
    QXVBackendSearchQueryData user;
    user.userOnly = true;
    user.downloadedOnly = true;
    prepare<QXVDBWavetable>(user);
    bar->refreshFromSearch();
    auto& filter = *bar->getLibraryFilter();
    ASSERT_TRUE(filter.isUserOnly());
    ASSERT_TRUE(filter.isDownloadedOnly());
    // This apply goes from user-only to not user-only, and that change drops the downloaded flag
    // from the query. The Downloaded button itself is left on, so widget and query disagree until
    // the next refresh.
    click(filter.getUserButton());
    auto query = search<QXVDBWavetable>().getQuery();
    EXPECT_FALSE(query.userOnly);
    EXPECT_FALSE(query.downloadedOnly) << "even with Downloaded on";
    EXPECT_TRUE(filter.isDownloadedOnly());
    // The refresh copies the query's cleared flag back to the Downloaded button. Without it the
    // button would still be on and the next click would switch it off instead of on.
    bar->refreshFromSearch();
    click(filter.getDownloadedButton());
    EXPECT_TRUE(search<QXVDBWavetable>().getQuery().downloadedOnly) << "the last query was not user-only";

    auto pack = makeBar<QXVDBPresetPack>(&processor);
    RecordingBusListener bus(&processor, {Names::PACK_QUERY_CHANGED});
    // In a pack bar the two categories turn into query flags and not into tags, which is why the
    // selected tags stay empty. They also exclude each other: the later click on User drops
    // Favorites.
    click(*pack->getCategories().buttons[1]); // Favorites
    auto packQuery = search<QXVDBPresetPack>().getQuery();
    EXPECT_TRUE(packQuery.isPackSearch);
    EXPECT_TRUE(packQuery.favoritesOnly);
    EXPECT_FALSE(packQuery.userOnly);
    EXPECT_FALSE(packQuery.downloadedOnly);
    EXPECT_TRUE(packQuery.selectedTags.isEmpty());
    click(*pack->getCategories().buttons[0]); // User, Favorites off
    packQuery = search<QXVDBPresetPack>().getQuery();
    EXPECT_TRUE(packQuery.userOnly);
    EXPECT_FALSE(packQuery.favoritesOnly);
    EXPECT_TRUE(packQuery.selectedTags.isEmpty());
    runMessageLoopFor(20);
    EXPECT_EQ(bus.messages.size(), 2u);
}

// The six bars of one processor.
struct SixBars
{
    explicit SixBars(QXVProcessorInterface* p)
        : presets(makeBar<QXVDBPreset>(p)), wavetables(makeBar<QXVDBWavetable>(p)),
          samples(makeBar<QXVDBSample>(p)), presetPacks(makeBar<QXVDBPresetPack>(p)),
          wavetablePacks(makeBar<QXVDBWavetablePack>(p)), samplePacks(makeBar<QXVDBSamplePack>(p))
    {
    }
    // The order is fixed: presets, wavetables, samples, then the packs in the same order. The
    // expected lists in the tests are compared by position, so a change here has to be made there
    // too.
    std::vector<juce::String> texts() const
    {
        return {presets->getTextBar().getEditor().getText(),
                wavetables->getTextBar().getEditor().getText(),
                samples->getTextBar().getEditor().getText(),
                presetPacks->getTextBar().getEditor().getText(),
                wavetablePacks->getTextBar().getEditor().getText(),
                samplePacks->getTextBar().getEditor().getText()};
    }
    std::unique_ptr<QXVBrowserSearchControls<QXVDBPreset>> presets;
    std::unique_ptr<QXVBrowserSearchControls<QXVDBWavetable>> wavetables;
    std::unique_ptr<QXVBrowserSearchControls<QXVDBSample>> samples;
    std::unique_ptr<QXVBrowserSearchControls<QXVDBPresetPack>> presetPacks;
    std::unique_ptr<QXVBrowserSearchControls<QXVDBWavetablePack>> wavetablePacks;
    std::unique_ptr<QXVBrowserSearchControls<QXVDBSamplePack>> samplePacks;
};

TEST_F(SearchControlsTest, ResultsAndRemovalMessagesRefreshTheBarsOfTheirKindAndPage)
{
    SixBars bars(&processor);
    // Each search gets the new text without a post, so the bars go on showing their old text. A
    // bar that shows the new one must therefore have been refreshed by a message.
    const auto giveText = [&](const juce::String& text)
    {
        QXVBackendSearchQueryData content, pack;
        content.textSearch = pack.textSearch = text;
        pack.isPackSearch = true;
        search<QXVDBPreset>().setQuery(content, false);
        search<QXVDBWavetable>().setQuery(content, false);
        search<QXVDBSample>().setQuery(content, false);
        search<QXVDBPresetPack>().setQuery(pack, false);
        search<QXVDBWavetablePack>().setQuery(pack, false);
        search<QXVDBSamplePack>().setQuery(pack, false);
    };
    auto* bus = processor.getMessageManager();
    // Both result messages go out for each of the three kinds with the same page number, so any
    // difference between the bars comes from how each one treats the page.
    const auto postAll = [&](const char* content, const char* pack, int page)
    {
        for (int kind : {0, 1, 2})
        {
            bus->postMessage(content, kind, page, {}, {});
            bus->postMessage(pack, kind, page, {}, {});
        }
        runMessageLoopFor(30);
    };

    giveText("two");
    postAll(Names::CONTENT_SEARCH_RESULTS_CHANGED, Names::PACK_SEARCH_RESULTS_CHANGED, 2);
    EXPECT_EQ(bars.texts(), (std::vector<juce::String>{"two", "", "", "", "", ""})) << "page 2: presets only";
    giveText("one");
    // No bar has kind 7. The preset search already holds "one", so a bar that ignored the kind
    // would show it here; the preset bar still shows "two".
    bus->postMessage(Names::CONTENT_SEARCH_RESULTS_CHANGED, 7, 1, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(bars.texts()[0], "two") << "another kind's number";
    postAll(Names::CONTENT_SEARCH_RESULTS_CHANGED, Names::PACK_SEARCH_RESULTS_CHANGED, 1);
    EXPECT_EQ(bars.texts(), std::vector<juce::String>(6, "one"));

    giveText("gone");
    // Removal messages carry the uuid first and the kind second, unlike the result messages, where
    // the kind comes first. Content of kind 1 refreshes the wavetable bar, at position 1, and a
    // pack of kind 0 the sample pack bar, at position 5.
    bus->postMessage(Names::CONTENT_REMOVED_FROM_LIBRARY, juce::var("uuid"), 1, {}, {});
    bus->postMessage(Names::PACK_REMOVED_FROM_LIBRARY, juce::var("uuid"), 0, {}, {});
    runMessageLoopFor(30);
    EXPECT_EQ(bars.texts(), (std::vector<juce::String>{"one", "gone", "one", "one", "one", "gone"}));
}

TEST_F(SearchControlsTest, SavedAndRescannedPresetsReapplyOnlyAUserOnlyPresetBar)
{
    SixBars bars(&processor);
    // An apply posts a preview stop, so counting the stops counts the applies.
    RecordingBusListener stops(&processor, {Names::AUDIO_PREVIEW_NODE_STOP});
    auto* bus = processor.getMessageManager();
    const auto postBoth = [&]
    {
        bus->postMessage(Names::PRESET_SAVED, {}, {}, {}, {});
        bus->postMessage(Names::RESCAN_USER_PRESET_FOLDERS_COMPLETE, {}, {}, {}, {});
        runMessageLoopFor(30);
    };
    postBoth();
    EXPECT_TRUE(stops.messages.empty()) << "the last query is not user-only";

    QXVBackendSearchQueryData user;
    user.userOnly = true;
    // Both searches become user-only without a post, and the bars are then refreshed by hand to
    // take over the User toggle. The wavetable bar is the control case: if it reacted to the
    // preset messages as well, there would be four stops and not two.
    search<QXVDBPreset>().setQuery(user, false);
    search<QXVDBWavetable>().setQuery(user, false);
    bars.presets->refreshFromSearch();
    bars.wavetables->refreshFromSearch();
    postBoth();
    EXPECT_EQ(stops.messages.size(), 2u) << "the preset bar, once per message";
    EXPECT_TRUE(search<QXVDBPreset>().getQuery().userOnly);
}

TEST_F(SearchControlsTest, ShuffleSeedsBothSearchesOfTheKindAndSortsAllSixUnsorted)
{
    SixBars bars(&processor);
    const ScopedDraw draw(0.375f);
    // The preview stop is listened for as well, so a stray one would push the count above six. The
    // six are three content and three pack query messages.
    RecordingBusListener bus(&processor, {Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED,
                                          Names::AUDIO_PREVIEW_NODE_STOP});
    click(bars.samples->getClearShuffle().getShuffleButton());
    runMessageLoopFor(30);
    EXPECT_FLOAT_EQ(bars.samples->getShuffleValue(), 0.375f);
    EXPECT_FLOAT_EQ(bars.samplePacks->getShuffleValue(), 0.0f) << "the other bar keeps its own";
    // One click seeds the content search and the pack search of its kind, while the preset seed
    // stays 0. The sort, in contrast, is set to 0 for the other kinds and for the browser's own
    // setting.
    EXPECT_FLOAT_EQ(search<QXVDBSample>().getQuery().userShuffleSeed, 0.375f);
    EXPECT_FLOAT_EQ(search<QXVDBSamplePack>().getQuery().userShuffleSeed, 0.375f);
    EXPECT_FLOAT_EQ(search<QXVDBPreset>().getQuery().userShuffleSeed, 0.0f);
    EXPECT_EQ(bus.messages.size(), 6u) << "one query message per search, no preview stop";
    EXPECT_EQ(search<QXVDBPreset>().getQuery().sort, 0);
    EXPECT_EQ(search<QXVDBWavetablePack>().getQuery().sort, 0);
    EXPECT_EQ(getBrowserSortType(&processor), 0);

    // The next apply of the pack bar writes its own, older value.
    bars.samplePacks->_applyControlsToQuery();
    EXPECT_FLOAT_EQ(search<QXVDBSamplePack>().getQuery().userShuffleSeed, 0.0f);
}

TEST_F(SearchControlsTest, ResetClearsTheBarButKeepsTheContentUserToggle)
{
    const ScopedDraw draw(-0.5f);
    auto bar = makeBar<QXVDBSample>(&processor);
    QXVBackendSearchQueryData busy;
    busy.textSearch = "kick";
    busy.pack = "pack-1";
    busy.selectedTags = {"Drum", "Dark"};
    busy.userOnly = busy.favoritesOnly = busy.downloadedOnly = true;
    busy.totalCount = 9;
    prepare<QXVDBSample>(busy, {tag("Dark", 3, true)});
    bar->refreshFromSearch();
    // The shuffle gives the reset a non-zero seed to clear. The recorder is created after this
    // click, so the shuffle's own messages are not counted as the reset's.
    click(bar->getClearShuffle().getShuffleButton());
    ASSERT_FLOAT_EQ(bar->getShuffleValue(), -0.5f);
    EXPECT_EQ(bar->getPackFilter(), "pack-1");

    RecordingBusListener bus(&processor, {Names::AUDIO_PREVIEW_NODE_STOP, Names::CONTENT_QUERY_CHANGED});
    click(bar->getClearShuffle().getResetButton());
    runMessageLoopFor(20);
    // One apply makes two messages, the preview stop and the query. Clearing the controls one by
    // one with an apply for each would show up as more.
    EXPECT_EQ(bus.messages.size(), 2u) << "one apply";
    const auto query = search<QXVDBSample>().getQuery();
    EXPECT_TRUE(query.textSearch.isEmpty());
    EXPECT_TRUE(query.pack.isEmpty());
    EXPECT_TRUE(query.selectedTags.isEmpty());
    EXPECT_EQ(query.userShuffleSeed, 0.0f);
    EXPECT_TRUE(query.userOnly) << "User stays";
    EXPECT_FALSE(query.favoritesOnly);
    EXPECT_FALSE(query.downloadedOnly);
    EXPECT_FALSE(bar->getTextBar().getClearButton().isVisible());

    auto pack = makeBar<QXVDBSamplePack>(&processor);
    click(*pack->getCategories().buttons[0]);
    ASSERT_TRUE(search<QXVDBSamplePack>().getQuery().userOnly);
    // In a pack bar User is one of the category buttons, so clearing the categories clears it. In
    // a content bar it sits in the library filter, which keeps it.
    click(pack->getClearShuffle().getResetButton());
    EXPECT_FALSE(search<QXVDBSamplePack>().getQuery().userOnly) << "pack bars switch User off too";
    EXPECT_TRUE(pack->getCategories().getSelectedCategories().isEmpty());
}

TEST_F(SearchControlsTest, BarsAndTabsLeaveNoBusRegistrationBehind)
{
    // The registration count is read through the concrete manager. The cast is to a reference, so
    // a different implementation would throw here and not give a null pointer.
    auto& bus = dynamic_cast<QXVMessageManager&>(*processor.getMessageManager());
    const char* names[] = {Names::CONTENT_SEARCH_RESULTS_CHANGED,
                           Names::PACK_SEARCH_RESULTS_CHANGED,
                           Names::CONTENT_REMOVED_FROM_LIBRARY,
                           Names::PACK_REMOVED_FROM_LIBRARY,
                           Names::PRESET_SAVED,
                           Names::BROWSER_VIEW_TAB_CLICKED};
    // The counts are taken before any bar exists and compared with equality at the end, so
    // registrations made by the processor itself do not matter. The positions follow the names
    // above: 0 is the content results and 5 the tab click.
    std::vector<int> before;
    for (const auto* name : names)
        before.push_back(bus.getNumRegistrations(name));
    {
        SixBars bars(&processor);
        QXVBrowserTabBar tabs(&processor);
        EXPECT_GT(bus.getNumRegistrations(Names::CONTENT_SEARCH_RESULTS_CHANGED), before[0]);
        EXPECT_GT(bus.getNumRegistrations(Names::BROWSER_VIEW_TAB_CLICKED), before[5]);
        // A message posted now arrives after they are gone.
        processor.getMessageManager()->postMessage(Names::CONTENT_SEARCH_RESULTS_CHANGED, 2, 1, {}, {});
        processor.getMessageManager()->postMessage(Names::BROWSER_VIEW_TAB_CLICKED, 1, {}, {}, {});
    }
    runMessageLoopFor(30);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(bus.getNumRegistrations(names[i]), before[i]) << names[i];
}

//==============================================================================
class BrowserTabsTest : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};

TEST_F(BrowserTabsTest, TabsSitInARowAndSelectWhatTheBusNames)
{
    QXVBrowserTabBar bar(&processor);
    bar.setBounds(0, 0, 472, 32);
    // JUCE components start out invisible, and a repaint of an invisible one is dropped before it
    // reaches the cached image. The repaint counter further down would stay at 0 without this.
    bar.setVisible(true);
    // The tabs run from right to left by index: presets (2) come first and sounds (0) last. Each
    // is 144 wide with a gap of 20, so they start at 0, 164 and 328 and end at 472, the width of
    // the bar.
    EXPECT_EQ(bar.getTab(2).getBounds(), juce::Rectangle<int>(0, 0, 144, 32));
    EXPECT_EQ(bar.getTab(1).getBounds(), juce::Rectangle<int>(164, 0, 144, 32));
    EXPECT_EQ(bar.getTab(0).getBounds(), juce::Rectangle<int>(328, 0, 144, 32));
    EXPECT_EQ(bar.getSelectedIndex(), 0) << "sounds starts selected";
    EXPECT_EQ(bar.getTab(0).getButton().getButtonText(), "Sounds");
    EXPECT_EQ(bar.getTab(1).getButton().getTooltip(), "View Wavetables");
    EXPECT_EQ(bar.getTab(2).getButton().getButtonText(), "Presets");

    RecordingBusListener bus(&processor, {Names::BROWSER_VIEW_TAB_CLICKED});
    bar.getTab(1).getButton().triggerClick();
    dispatchUntil([&] { return !bus.messages.empty(); }, 1000);
    // The wait above ends with the first message. The extra time lets a second one arrive, so that
    // the count of exactly one means something.
    runMessageLoopFor(20);
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 1);
    EXPECT_TRUE(bus.messages[0].value2.isVoid());
    EXPECT_EQ(bar.getSelectedIndex(), 1);
    EXPECT_FALSE(bar.getTab(0).getButton().getToggleState());

    const auto selected = snapshotOf(bar.getTab(1));
    EXPECT_TRUE(colourIs(pixelAt(selected, 72, 2), 0xff4e5765, 6)) << "gradient top";
    EXPECT_TRUE(colourIs(pixelAt(selected, 72, 31), 0xff8d7aff)) << "the violet line";
    const auto other = snapshotOf(bar.getTab(2));
    EXPECT_TRUE(colourIs(pixelAt(other, 72, 31), 0xffa6aec0)) << "the grey line";
    EXPECT_EQ(other.getPixelAt(72, 10).getAlpha(), 0) << "no fill on a tab at rest";

    // 3 is one past the last tab and -1 one before the first. Neither may move the selection from
    // 1.
    for (int bad : {3, -1})
    {
        // The bar takes ownership of the counter, and setting the cached image back to null
        // deletes it. The repaint count must be read before that.
        auto* counter = new RepaintCounter;
        bar.setCachedComponentImage(counter);
        processor.getMessageManager()->postMessage(Names::BROWSER_VIEW_TAB_CLICKED, bad, {}, {}, {});
        runMessageLoopFor(20);
        EXPECT_EQ(bar.getSelectedIndex(), 1) << bad;
        EXPECT_GT(counter->repaints, 0) << "still repaints";
        bar.setCachedComponentImage(nullptr);
    }
}

TEST_F(BrowserTabsTest, TabMeterShowsThePreviewLevelOfItsKind)
{
    QXVBrowserTabBar bar(&processor);
    bar.setBounds(0, 0, 472, 32);
    auto& tab = bar.getTab(2);
    ASSERT_NE(tab.getMeter(), nullptr);
    EXPECT_EQ(tab.getMeter()->getBounds(), juce::Rectangle<int>(128, 8, 10, 15));
    EXPECT_EQ(tab.getIconCentre(), juce::Point<float>(18.0f, 15.5f));
    auto& meter = *tab.getMeter();
    EXPECT_FLOAT_EQ(meter.getState().minDb, -60.0f);
    EXPECT_FLOAT_EQ(meter.getState().maxDb, 12.0f);

    // The meter is 15 pixels high and spans 72 dB, so the edge lies at 15 * (12 - dB) / 72 from
    // the top. -24 dB gives 7.5, making row 8 the first fully lit one; -60 gives 15, below the
    // last row; 12 gives 0, a full meter.
    struct Case
    {
        float db;
        int firstLitRow; // -1: none
    } cases[] = {{-24.0f, 8}, {-60.0f, -1}, {12.0f, 0}};
    for (const auto& c : cases)
    {
        meter.getLevels().levelDb = {c.db, c.db};
        const auto image = snapshotOf(meter);
        int first = -1;
        for (int y = 0; y < 15 && first < 0; ++y)
            if (coloursMatch(pixelAt(image, 1, y), 0xff8d7aff, 40))
                first = y;
        EXPECT_EQ(first, c.firstLitRow) << c.db;
        // At -24 dB the edge falls on y 7.5: that row is half lit.
        if (c.db == -24.0f)
        {
            EXPECT_FALSE(coloursMatch(pixelAt(image, 1, 7), 0xff8d7aff, 40));
        }
    }

    // The level map of the preview node reaches the tab of its kind within two frames.
    auto* node = processor.getAudioGraphManager()->getNode(QXVBrowserTab::previewModule);
    ASSERT_NE(node, nullptr);
    // The keys are in kind order, so keys[kind] feeds the tab with the same index.
    const char* keys[] = {"PREVIEW_SOUNDS_LEFT", "PREVIEW_WAVETABLES_LEFT", "PREVIEW_PRESETS_LEFT"};
    for (int kind = 0; kind < 3; ++kind)
    {
        // Meters and amplitudes are cleared on each pass, so that a level left from the kind
        // before cannot pass for a reaction to this one.
        for (int i = 0; i < 3; ++i)
            bar.getTab(i).getMeter()->getLevels().reset();
        for (const auto* key : keys)
            node->setAmplitude(key, 0.0f);
        node->setAmplitude(keys[kind], 0.5f);
        // The frames are stepped by hand, so the test does not depend on a timer. An amplitude of
        // 0.5 is about -6 dB; the check asks only for more than -30, which leaves the meter room
        // to still be rising after two steps.
        for (int frame = 0; frame < 2; ++frame)
            for (int i = 0; i < 3; ++i)
                bar.getTab(i).getMeter()->step(true);
        for (int i = 0; i < 3; ++i)
        {
            const float level = bar.getTab(i).getMeter()->getState().levelDb[0];
            if (i == kind)
            {
                EXPECT_GT(level, -30.0f) << kind;
            }
            else
                EXPECT_FLOAT_EQ(level, -60.0f) << kind << " " << i;
        }
    }
    // The last pass left the presets meter above -30 dB. One hidden step takes it straight to the
    // floor, with no gradual fall.
    bar.getTab(2).getMeter()->step(false);
    EXPECT_FLOAT_EQ(bar.getTab(2).getMeter()->getState().levelDb[0], -60.0f) << "hidden: at the floor";
}

TEST_F(BrowserTabsTest, DisabledTabBarDrawsItsIconsDimmed)
{
    QXVBrowserTabBar bar(&processor);
    bar.setBounds(0, 0, 472, 32);
    EXPECT_EQ(bar.getTab(0).iconColour().getARGB(), 0xffe4e4ebu) << "selected";
    EXPECT_EQ(bar.getTab(1).iconColour().getARGB(), 0xffa6aec0u) << "at rest";
    bar.setEnabled(false);
    // 0xbf is 191 of 255, about three quarters opacity. It applies to the selected tab and to one
    // at rest alike.
    EXPECT_EQ(bar.getTab(0).iconColour().getAlpha(), 0xbf);
    EXPECT_EQ(bar.getTab(1).iconColour().getAlpha(), 0xbf);
    // The snapshot is taken for its painting, which gives the icon its colour, and the picture
    // itself is not looked at. The icon's colour can be checked only after it.
    const auto image = snapshotOf(bar.getTab(1));
    juce::ignoreUnused(image);
    EXPECT_EQ(bar.getTab(1).getIcon().getColour().getAlpha(), 0xbf) << "painted with it";
}
} // namespace
