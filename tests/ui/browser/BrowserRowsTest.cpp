// The browser's rows built alone on a real processor: pack rows with their
// download-all button, the record rows with their load, download, favourite
// and preview parts, and the content list's row states.

#include "ui/browser/ContentPopupPickers.h"
#include "ui/browser/ExploreTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVOptionLists.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeBackend.h"
#include "ui/MenuHook.h"
#include "ui/browser/QXVBrowserLists.h"
#include "ui/browser/QXVBrowserRows.h"

#include <QXVBinaryData.h>

#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
namespace Names = QXVMessageNames;

namespace
{
// The number goes into both the first and the last group, so one number gives the same id in any
// test and two numbers give two ids. For example 1001 is 0x3e9 and gives
// 5a0003e9-0000-4000-8000-0000000003e9.
std::string uuidNumber(int i)
{
    return juce::String::formatted("%08x-0000-4000-8000-%012x", 0x5a000000 + i, i).toStdString();
}

// The uuid and name follow from i alone, so two calls with one i describe the same pack even when
// contentCount differs. The author id is the reserved one; tests that need an artist's pack
// overwrite it.
QXVDBSamplePack factoryPack(int i, int contentCount = 10)
{
    QXVDBSamplePack pack;
    pack.uuid = uuidNumber(i);
    pack.name = "Pack " + std::to_string(i);
    pack.tagline = "Tagline";
    pack.description = "A description of the pack.";
    pack.factory = true;
    pack.author_id = QXVBrowserRowSupport::reservedAuthorId;
    pack.content_count = contentCount;
    return pack;
}

// Levels are stored as the raw bytes of floats, four to a level where float has 32 bits: 200
// levels become 800 bytes. The copy keeps the machine's own byte order.
std::vector<char> levelBytes(size_t count, float value = 0.5f)
{
    std::vector<float> levels(count, value);
    std::vector<char> bytes(count * sizeof(float));
    std::memcpy(bytes.data(), levels.data(), bytes.size());
    return bytes;
}

// Samples number from 1000 and packs from 0 to 6, so their ids don't collide. The pack is i modulo
// 7: samples 1 and 8 share pack 1, while 1 and 2 lie in different packs. The record's factory flag
// is left at its default, which is true.
QXVDBContentEntry<QXVDBSample> sampleEntry(int i)
{
    QXVDBContentEntry<QXVDBSample> entry;
    entry.record.uuid = uuidNumber(1000 + i);
    entry.record.name = "Sample " + std::to_string(i);
    entry.record.pack_id = uuidNumber(i % 7);
    entry.record.thumbnail_levels = levelBytes(200);
    entry.pack = factoryPack(i % 7);
    return entry;
}

// Every message of the names the test listens for, in order.
struct BusRecorder
{
    // The handler keeps a pointer to this recorder, so the recorder must stay where it was built:
    // a copy or a move would leave the handler writing to the old object.
    explicit BusRecorder(QXVProcessorInterface* processorInterface) : listener(processorInterface)
    {
        // Each message is copied, so a test can read it long after the call that delivered it has
        // returned.
        listener.messageHandler = [this](const QXVMessage* message) { messages.push_back(*message); };
    }
    void listen(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            listener.listenForMessage(name);
    }
    int count(const juce::String& name) const
    {
        int n = 0;
        for (const auto& message : messages)
            n += message.name == name ? 1 : 0;
        return n;
    }
    // Returns null when no such message came, so callers check count() first. The pointer leads
    // into the vector and may dangle once another message is recorded.
    const QXVMessage* last(const juce::String& name) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    QXVMessageListener listener;
    std::vector<QXVMessage> messages;
};

class BrowserRowsTest : public ::testing::Test
{
protected:
    // The observer writes into the fixture's events through this, so it is set when the members
    // exist and taken away again in the destructor.
    BrowserRowsTest()
    {
        // The processor is already built as a member here, so its backend address is replaced
        // before connect() asks for cloud mode.
        processor.getGlobalInfo()->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
        fake.acceptEvents();
        QXVAnalyticsManager::setInterfaceEventObserverForTesting(
            [this](const std::string& name, const nlohmann::json& properties)
            { events.emplace_back(name, properties); });
        runMessageLoopFor(20);
    }
    ~BrowserRowsTest() override
    {
        // The observer goes first because jobs still running below could otherwise report into
        // events. The wait for the thread pool then gives jobs up to 5 seconds to end while the
        // processor and the fake backend still exist.
        QXVAnalyticsManager::setInterfaceEventObserverForTesting(nullptr);
        dispatchUntil([&] { return processor.getThreadPoolManager()->getNumJobs() == 0; }, 5000);
    }

    QXVProcessorInterface* pi() { return &processor; }
    QXVBackendContentManager& content()
    {
        return *dynamic_cast<QXVBackendContentManager*>(processor.getBackendContentManager());
    }

    // Brings the processor into the wanted mode and returns once that mode has settled. Tests call
    // it first, since the rows look at the mode when they are given their data. A failed ASSERT in
    // here leaves this helper only; the calling test goes on.
    void connect(bool cloud)
    {
        if (cloud)
        {
            fake.setHealth(tessaly::test::FakeBackend::Health::ok);
        }
        else
        {
            fake.setHealth(tessaly::test::FakeBackend::Health::unavailable);
            fake.setFallback(tessaly::test::FakeAnswer::withStatus(503));
        }
        // Local mode is reached through cloud mode too: the request makes the connection state
        // known, here as failed when cloud is false, and only a resolved state is then switched to
        // local.
        content().enterCloudMode();
        ASSERT_TRUE(dispatchUntil(
            [&] {
                return processor.getRequestManager()->isConnectionStateKnown() &&
                       content().isCloudModeResolved();
            },
            5000));
        if (!cloud)
            content().enterLocalMode();
        ASSERT_TRUE(dispatchUntil([&] { return content().isCloudMode() == cloud; }, 5000));
        // Searches started by the change of mode are let finish, so that their results and
        // messages don't fall into the test's own steps. The result is not checked.
        dispatchUntil([&] { return !content().isAnySearchBusy(); }, 5000);
        runMessageLoopFor(20);
    }

    int eventCount(const std::string& name) const
    {
        int n = 0;
        for (const auto& [eventName, properties] : events)
            n += eventName == name ? 1 : 0;
        return n;
    }
    // Gives a null json when the event was not reported, so tests that read a property from it
    // check eventCount() first.
    nlohmann::json lastEvent(const std::string& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->first == name)
                return it->second;
        return {};
    }

    // A PNG of one colour at the path.
    static void writePicture(const juce::File& file, juce::Colour colour, int size = 64)
    {
        juce::Image image(juce::Image::ARGB, size, size, true);
        juce::Graphics(image).fillAll(colour);
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out(file);
        // A juce::FileOutputStream opens an existing file at its end. Without going back to 0 and
        // cutting the file there, a second picture would be appended behind the first, and a
        // decoder would still find the old one.
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    // Members are built in this order and destroyed in the reverse one: the folders and the fake
    // backend exist before the processor starts and outlast it.
    ScopedTestFolders folders;
    tessaly::test::FakeBackend fake;
    TessalyAudioProcessor processor;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};
} // namespace

TEST(JoinedSampleEntry, DefaultsNameTheKindsAndKnowNothingYet)
{
    const QXVDBContentEntry<QXVDBSample> entry;
    EXPECT_EQ(entry.record.taggable_type, "sample");
    EXPECT_EQ(entry.pack.taggable_type, "sample_pack");
    EXPECT_EQ(entry.author.taggable_type, "sample_pack_author");
    EXPECT_EQ(entry.record.path, "content_folder");
    EXPECT_EQ(entry.record.key_root, -1);
    EXPECT_EQ(entry.record.key_mode, -1);
    EXPECT_EQ(entry.record.bpm, -1);
    // A record is a factory one unless told otherwise, while a pack is not. That is why the tests
    // here set record.factory to false for user content and factoryPack() sets the pack's flag to
    // true.
    EXPECT_TRUE(entry.record.factory);
    EXPECT_FALSE(entry.record.downloaded);
    EXPECT_EQ(entry.pack.content_count, -1);
    EXPECT_FALSE(entry.pack.factory);
    // -1 stands for a count nobody has read yet, as distinct from 0, which says that nothing is
    // downloaded.
    EXPECT_EQ(entry.packDownloadedCount, -1);
    EXPECT_TRUE(entry.tags.empty());
    EXPECT_TRUE(entry.record.uuid.empty() && entry.record.name.empty() && entry.pack.name.empty());
}

TEST_F(BrowserRowsTest, DownloadAllButtonFollowsModePackCountsAndJobs)
{
    using State = QXVPackDownloadButton<QXVDBSamplePack>::State;
    connect(true);
    QXVPackDownloadButton<QXVDBSamplePack> button(pi());
    EXPECT_EQ(button.getWidth(), 104);
    EXPECT_EQ(button.getHeight(), 26);

    // A pack counts as downloaded when its content count is known and the downloaded count reaches
    // it: 12 of 10 does, 3 of 10 does not, and 0 of 0 does at once. With the content count at -1
    // the button stays downloadable even after 5 downloads, as there is no total to reach.
    struct Case
    {
        bool factory;
        int contentCount, downloaded;
        State state;
        bool enabled;
    } cases[] = {
        {false, 10, 0, State::hidden, false},     {true, 10, 10, State::downloaded, false},
        {true, 10, 12, State::downloaded, false}, {true, 10, 3, State::downloadable, true},
        {true, -1, 0, State::downloadable, true}, {true, -1, 5, State::downloadable, true},
        {true, 0, 0, State::downloaded, false},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        // Each case gets a pack of its own, so no state of the case before can be carried over
        // under the same uuid.
        auto pack = factoryPack(++i, c.contentCount);
        pack.factory = c.factory;
        button.setPack(pack);
        button.setDownloadedCount(c.downloaded);
        button.checkDownloadState();
        EXPECT_EQ(button.getState(), c.state) << "case " << i;
        EXPECT_EQ(button.isEnabled(), c.enabled) << "case " << i;
        EXPECT_EQ(button.isVisible(), c.state != State::hidden) << "case " << i;
    }
}

TEST_F(BrowserRowsTest, OutsideCloudModeTheDownloadAllButtonIsHiddenAndDoesNothing)
{
    connect(false);
    QXVPackDownloadButton<QXVDBSamplePack> button(pi());
    button.setPack(factoryPack(1));
    EXPECT_EQ(button.getState(), QXVPackDownloadButton<QXVDBSamplePack>::State::hidden);
    EXPECT_FALSE(button.isVisible());
    EXPECT_FALSE(button.isEnabled());
    // Called directly, past the disabled button, so the method itself has to refuse: no job is
    // queued and no event is reported.
    button.downloadAll();
    EXPECT_TRUE(processor.getThreadPoolManager()->getJobsOfType<QXVDownloadAllJob<QXVDBSample>>().empty());
    EXPECT_EQ(eventCount("download_pack"), 0);
}

TEST_F(BrowserRowsTest, ADownloadAllClickQueuesOneJobThatEveryRowOfThePackShows)
{
    connect(true);
    // The job's first page is held back so that it runs while the test looks.
    auto slow =
        tessaly::test::FakeAnswer::json({{"data", {{"samples", {{"collection", nlohmann::json::array()}}}}}});
    slow.delayBeforeHeadersMs = 1500;
    // The slow answer is routed after connect(), so whatever connecting requests is not held back
    // by it. The 1.5 seconds leave room for the checks on the running job.
    fake.route("POST", "/api/v2/graphql", slow);

    const auto pack = factoryPack(3);
    QXVDBPackEntry<QXVDBSamplePack> entry;
    entry.pack = pack;
    QXVPackRowBase<QXVDBSample> listRow(pi(), QXVPackRowBase<QXVDBSample>::Mode::packList);
    QXVPackRowBase<QXVDBSample> header(pi(), QXVPackRowBase<QXVDBSample>::Mode::header);
    listRow.setBounds(0, 0, 742, 122);
    header.setBounds(0, 0, 742, 183);
    listRow.setEntry(entry, 0);
    QXVDBContentEntry<QXVDBSample> headerEntry;
    headerEntry.pack = pack;
    header.setPack(headerEntry, 0);
    using State = QXVPackDownloadButton<QXVDBSamplePack>::State;
    // Both rows start from the same pack with 10 contents and no known downloads, so a later
    // difference could only come from the click or its message.
    ASSERT_EQ(listRow.getDownloadButton().getState(), State::downloadable);
    ASSERT_EQ(header.getDownloadButton().getState(), State::downloadable);

    // Only the list row's button is used. The header's must change through the message and the job
    // it finds for the same pack uuid.
    listRow.getDownloadButton().downloadAll();
    runMessageLoopFor(20);
    const auto jobs = processor.getThreadPoolManager()->getJobsOfType<QXVDownloadAllJob<QXVDBSample>>();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]->getJobName(), "Download All");
    EXPECT_EQ(jobs[0]->poolType, 3);
    EXPECT_EQ(jobs[0]->packUuid, juce::String(pack.uuid));
    // Page 1 shows that the job still waits for its first answer, so the state below is read while
    // it runs.
    EXPECT_EQ(jobs[0]->page, 1);
    EXPECT_EQ(jobs[0]->pageSize, 25);
    EXPECT_EQ(listRow.getDownloadButton().getState(), State::downloading);
    EXPECT_EQ(header.getDownloadButton().getState(), State::downloading)
        << "STARTING_DOWNLOAD_ALL re-checks every button";
    EXPECT_FALSE(header.getDownloadButton().isEnabled());
    ASSERT_EQ(eventCount("download_pack"), 1);
    const auto properties = lastEvent("download_pack");
    EXPECT_EQ(properties["id"], pack.uuid);
    EXPECT_EQ(properties["name"], pack.name);
    EXPECT_EQ(properties["content_type"], "sample_pack");

    // Another pack's end leaves them downloading while their own job runs.
    processor.getMessageManager()->postMessage(Names::FINISHED_DOWNLOAD_ALL, {}, {}, {}, {});
    // The finishing message carries no pack uuid. The buttons may check again on it, but the job
    // for their pack is still in the pool, so the answer stays the same.
    EXPECT_EQ(listRow.getDownloadButton().getState(), State::downloading);
    EXPECT_EQ(header.getDownloadButton().getState(), State::downloading);

    // The held page has no samples, so the job ends with nothing downloaded. None of 10 is not
    // complete, hence downloadable and not downloaded. The 8 seconds cover the 1.5 of the delay
    // with room for slow machines.
    ASSERT_TRUE(
        dispatchUntil([&] { return listRow.getDownloadButton().getState() == State::downloadable; }, 8000));
    EXPECT_EQ(header.getDownloadButton().getState(), State::downloadable);
}

TEST_F(BrowserRowsTest, PackRowLaysOutItsPartsBadgeAndCountLine)
{
    connect(true);
    QXVPackRowBase<QXVDBSample> row(pi(), QXVPackRowBase<QXVDBSample>::Mode::packList);
    row.setBounds(0, 0, 742, 122);
    QXVDBPackEntry<QXVDBSamplePack> entry;
    entry.pack = factoryPack(1);
    row.setEntry(entry, 0);
    // The outline is 5 pixels shorter than the row, which leaves the gap to the next row. The
    // download button ends at 81 + 26 = 107, 10 pixels above the outline's lower edge.
    EXPECT_EQ(row.getOutlineBounds(), juce::Rectangle<int>(0, 0, 742, 117));
    EXPECT_EQ(row.getFavorite().getBounds(), juce::Rectangle<int>(709, 6, 20, 20));
    EXPECT_EQ(row.getDownloadButton().getBounds(), juce::Rectangle<int>(623, 81, 104, 26));
    EXPECT_FALSE(row.getExitButton().isVisible());

    // Published wins over updated: with both flags set the badge has the narrower width of 58, as
    // with published alone. With neither it is hidden, though its width still reads 81.
    struct Case
    {
        bool published, updated;
        bool visible;
        int width;
    } badges[] = {
        {true, false, true, 58}, {true, true, true, 58}, {false, true, true, 81}, {false, false, false, 81}};
    int i = 10;
    for (const auto& c : badges)
    {
        // A new pack for each case, because setting the entry of the pack already shown, with the
        // same count, changes nothing in a row.
        entry.pack = factoryPack(++i);
        entry.pack.recently_published = c.published;
        entry.pack.recently_updated = c.updated;
        row.setEntry(entry, 0);
        auto& badge = row.getStaticLayer().getBadge();
        EXPECT_EQ(badge.isVisible(), c.visible);
        EXPECT_EQ(badge.getWidth(), c.width);
        EXPECT_EQ(badge.getY(), 35);
        // The row is painted before x is read. The badge follows the name, so its x is the width
        // of the upper-case name in the title font plus 289.
        snapshotOf(row);
        const auto name = juce::String(entry.pack.name).toUpperCase();
        EXPECT_EQ(badge.getX(), juce::roundToInt(QXVFonts::display20().getStringWidthFloat(name)) + 289);
    }

    using Layers = QXVPackRowBase<QXVDBSample>::StaticLayers;
    // The total appears only when both flags are true. Otherwise the line gives the downloaded
    // count alone, and only that form uses the singular: 1 / 1 keeps "Samples", while a bare 1
    // gives "1 Sample".
    EXPECT_EQ(Layers::_makeCountText(3, 10, true, true), "3 / 10 Samples");
    EXPECT_EQ(Layers::_makeCountText(1, 1, true, true), "1 / 1 Samples");
    EXPECT_EQ(Layers::_makeCountText(1, 10, false, true), "1 Sample");
    EXPECT_EQ(Layers::_makeCountText(0, 10, true, false), "0 Samples");
    EXPECT_EQ(QXVPackRowBase<QXVDBWavetable>::StaticLayers::_makeCountText(2, 5, false, false),
              "2 Wavetables");
    EXPECT_EQ(QXVPackRowBase<QXVDBPreset>::StaticLayers::_makeCountText(1, 5, false, false), "1 Preset");

    // The in-pack header and the pack row beneath a record.
    QXVPackRowBase<QXVDBSample> header(pi(), QXVPackRowBase<QXVDBSample>::Mode::header);
    header.setBounds(0, 0, 742, 183);
    // The header has a close button, which takes the right-hand place, so the heart moves left of
    // it: it ends at 671 + 20 = 691, 16 pixels before the close button at 707.
    EXPECT_EQ(header.getExitButton().getBounds(), juce::Rectangle<int>(707, 10, 20, 20));
    EXPECT_EQ(header.getFavorite().getBounds(), juce::Rectangle<int>(671, 10, 20, 20));
    EXPECT_EQ(header.getDownloadButton().getBounds(), juce::Rectangle<int>(275, 129, 104, 26));
    QXVDBContentEntry<QXVDBSample> headerEntry;
    headerEntry.pack = factoryPack(2);
    headerEntry.pack.recently_updated = true;
    header.setPack(headerEntry, 0);
    EXPECT_EQ(header.getStaticLayer().getBadge().getY(), 43);
    // The count line starts 28 pixels after the download button, which ends at 275 + 104 = 379.
    EXPECT_EQ(header.getStaticLayer().getCountArea().getX(), 407);
    QXVPackRowBase<QXVDBSample> beneath(pi(), QXVPackRowBase<QXVDBSample>::Mode::packRow);
    // The y of 61 is the height of the record row above it. Together with its own 122 pixels this
    // gives the 183 of an opened row in the content list.
    beneath.setBounds(0, 61, 742, 122);
    EXPECT_EQ(beneath.getExitButton().getBounds(), juce::Rectangle<int>(707, 6, 20, 20));
    EXPECT_EQ(beneath.getFavorite().getBounds(), juce::Rectangle<int>(673, 6, 20, 20));
    // In this mode the button is never added to the row, which is more than hiding it: it has no
    // place in the layout.
    EXPECT_EQ(beneath.getDownloadButton().getParentComponent(), nullptr);
}

TEST_F(BrowserRowsTest, InLocalModeTheHeaderHidesDownloadAllAndItsCountLineMovesLeft)
{
    connect(false);
    QXVPackRowBase<QXVDBSample> header(pi(), QXVPackRowBase<QXVDBSample>::Mode::header);
    header.setBounds(0, 0, 742, 183);
    QXVDBContentEntry<QXVDBSample> entry;
    entry.pack = factoryPack(2);
    header.setPack(entry, 0);
    EXPECT_FALSE(header.getDownloadButton().isVisible());
    // With the button hidden the count line takes over its x of 275 instead of standing at 407
    // beside an empty space.
    EXPECT_EQ(header.getStaticLayer().getCountArea().getX(), 275);
    // The entry's downloaded count is still -1 here, and the line shows that as 0. The pack's 10
    // contents are left out outside cloud mode.
    EXPECT_EQ(header.getStaticLayer().getCountText(), "0 Samples");
}

TEST_F(BrowserRowsTest, PackRowOpensItsPackAndOffersDeletionOfDownloadedPacksOnly)
{
    connect(true);
    MenuHook menus;
    BusRecorder bus(pi());
    // Listening starts before the queries are set below. The single message counted later
    // therefore also shows that setQuery() with false posts none.
    bus.listen({Names::CONTENT_QUERY_CHANGED});
    auto& packSearch = *content().getBrowserSearch<QXVDBSamplePack>();
    auto packQuery = packSearch.getQuery();
    // These flags differ from what the opened pack should show, so the checks below can tell which
    // ones are copied and which are reset.
    packQuery.userOnly = true;
    packQuery.downloadedOnly = true; // as a local pack search leaves it
    packSearch.setQuery(packQuery, false);
    auto& samples = *content().getBrowserSearch<QXVDBSample>();
    auto start = samples.getQuery();
    start.favoritesOnly = true;
    start.downloadedOnly = true;
    start.textSearch = "kick";
    samples.setQuery(start, false);

    juce::Component window;
    window.setBounds(0, 0, 742, 122);
    QXVPackRowContainer<QXVDBSamplePack> container(pi());
    window.addAndMakeVisible(container);
    container.setBounds(0, 0, 742, 122);
    auto& row = container.getRow();
    QXVDBPackEntry<QXVDBSamplePack> entry;
    entry.pack = factoryPack(4);
    row.setEntry(entry, 0);

    row.openPack();
    const auto opened = samples.getQuery();
    // The new query mixes three sources: userOnly comes from the pack search, the typed text stays
    // from the sample search, and the pack, cloud and opened-from-list values come from the row.
    // The two filters that would hide part of the pack are cleared, although both were set.
    EXPECT_EQ(opened.pack, juce::String(entry.pack.uuid));
    EXPECT_TRUE(opened.openedFromPackList);
    EXPECT_FALSE(opened.favoritesOnly);
    EXPECT_TRUE(opened.userOnly) << "copied from the pack search";
    EXPECT_FALSE(opened.downloadedOnly) << "the pack opens whole";
    EXPECT_TRUE(opened.isCloudSearch) << "a factory pack";
    EXPECT_EQ(opened.textSearch, "kick");
    ASSERT_EQ(bus.count(Names::CONTENT_QUERY_CHANGED), 1);
    EXPECT_EQ(static_cast<int>(bus.last(Names::CONTENT_QUERY_CHANGED)->value1), 0);

    // A right-button press at (400, 60), clear of the heart and the download button, so the row
    // itself handles it.
    const auto down = juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {400.0f, 60.0f},
                                       juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       &row, &row, juce::Time::getCurrentTime(), {400.0f, 60.0f},
                                       juce::Time::getCurrentTime(), 1, false);
    row.mouseDown(down);
    ASSERT_TRUE(menus.hasMenu());
    ASSERT_NE(menus.find("Delete pack"), nullptr);
    EXPECT_FALSE(menus.find("Delete pack")->enabled) << "no downloaded samples";
    // 0 is what a JUCE popup menu returns when it is dismissed with nothing chosen, so the pack
    // must still be shown afterwards.
    menus.answer(0);
    EXPECT_EQ(row.getRowTitle(), juce::String(entry.pack.name));
}

TEST_F(BrowserRowsTest, PackPicturesDecodeOffTheMessageThreadAndFollowTheirMessages)
{
    connect(true);
    // The cache is shared by the rows and outlives a single one. A picture left under the same
    // pack id would make the decode counts below wrong.
    QXVBrowserRowSupport::ImageCache::clear();
    auto pack = factoryPack(5);
    const auto packFile = content().getSamplePackImageFile(juce::String(pack.uuid));
    writePicture(packFile, juce::Colours::red);
    // The counters run on over time, so the checks compare with the values found here and not with
    // zero.
    const int before = QXVBrowserRowSupport::ImageCache::getDecodeCount();
    const int messageThreadBefore = QXVBrowserRowSupport::ImageCache::getMessageThreadDecodeCount();

    QXVPackRowBase<QXVDBSample> row(pi(), QXVPackRowBase<QXVDBSample>::Mode::packList);
    row.setBounds(0, 0, 742, 122);
    QXVDBPackEntry<QXVDBSamplePack> entry;
    entry.pack = pack;
    row.setEntry(entry, 0);
    EXPECT_FALSE(row.getDynamicLayer().getPackImage().isValid())
        << "drawn without the picture until the decode answers";
    ASSERT_TRUE(dispatchUntil([&] { return row.getDynamicLayer().getPackImage().isValid(); }, 3000));
    EXPECT_EQ(QXVBrowserRowSupport::ImageCache::getDecodeCount(), before + 1);
    EXPECT_EQ(QXVBrowserRowSupport::ImageCache::getMessageThreadDecodeCount(), messageThreadBefore);

    // A second row of the same pack takes the cached picture.
    QXVPackRowBase<QXVDBSample> second(pi(), QXVPackRowBase<QXVDBSample>::Mode::packList);
    // No message loop runs between setting the entry and the check: a cached picture is there at
    // once, with no new decode.
    second.setEntry(entry, 1);
    EXPECT_TRUE(second.getDynamicLayer().getPackImage().isValid());
    EXPECT_EQ(QXVBrowserRowSupport::ImageCache::getDecodeCount(), before + 1);

    // Rebuilding the row for the same pack and count changes nothing.
    const int paints = row.getStaticLayer().getPaintCount();
    // The first snapshot lets the static layer draw if it still has to. Only the count after it is
    // a fair starting point for the check that a repeated entry draws nothing.
    snapshotOf(row);
    const int afterSnapshot = row.getStaticLayer().getPaintCount();
    row.setEntry(entry, 0);
    snapshotOf(row);
    EXPECT_EQ(row.getStaticLayer().getPaintCount(), afterSnapshot) << "the cached layer is not drawn again";
    EXPECT_GE(afterSnapshot, paints);

    // Another pack's picture, or another kind's, leaves the row alone; its own reloads.
    auto* bus = processor.getMessageManager();
    writePicture(packFile, juce::Colours::blue);
    // Both pictures may be written within one tick of the file system's clock. Moving the time on
    // by 5 seconds gives the blue file a time unlike the red one's.
    packFile.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5));
    bus->postMessage(Names::PACK_IMAGE_DOWNLOADED, juce::String(factoryPack(6).uuid), 0, {}, {});
    bus->postMessage(Names::PACK_IMAGE_DOWNLOADED, juce::String(pack.uuid), 1, {}, {});
    runMessageLoopFor(50);
    // Neither message fits: the first names pack 6 and the second gives kind 1, where a sample
    // pack has kind 0. The decode count is therefore unchanged after 50 ms of message loop.
    EXPECT_EQ(QXVBrowserRowSupport::ImageCache::getDecodeCount(), before + 1);
    EXPECT_TRUE(row.getDynamicLayer().getPackImage().isValid());
    bus->postMessage(Names::PACK_IMAGE_DOWNLOADED, juce::String(pack.uuid), 0, {}, {});
    // The second decode is waited for before the picture, since a valid image alone could still be
    // the red one the row held until now.
    ASSERT_TRUE(dispatchUntil(
        [&] { return QXVBrowserRowSupport::ImageCache::getDecodeCount() >= before + 2; }, 3000));
    ASSERT_TRUE(dispatchUntil([&] { return row.getDynamicLayer().getPackImage().isValid(); }, 3000));
    EXPECT_EQ(row.getDynamicLayer().getPackImage().getPixelAt(2, 2).getBlue(), 255);
}

TEST_F(BrowserRowsTest, AuthorPicturesOnlyEverLeaveTheFactoryFolderUntouched)
{
    connect(true);
    // An artist pack whose author id climbs out of the folder.
    auto pack = factoryPack(7);
    pack.author_id = "../../x";
    // This is where ../../x leads from a folder one level below the factory folder: up to its
    // parent and into x.
    const auto sentinel =
        content().getFactoryFolder().getParentDirectory().getChildFile("x").getChildFile("primary_image.png");
    sentinel.getParentDirectory().createDirectory();
    // The sentinel must be an empty file, because an empty author picture is what the row deletes,
    // as the next part shows. If a path were built from the id, the file would be gone after the
    // wait.
    sentinel.deleteFile();
    sentinel.create();
    ASSERT_TRUE(sentinel.existsAsFile());
    QXVDBPackEntry<QXVDBSamplePack> entry;
    entry.pack = pack;
    entry.author.uuid = pack.author_id;
    QXVPackRowBase<QXVDBSample> row(pi(), QXVPackRowBase<QXVDBSample>::Mode::packList);
    row.setEntry(entry, 0);
    runMessageLoopFor(100);
    EXPECT_TRUE(sentinel.existsAsFile()) << "no path is built from the id";
    EXPECT_FALSE(row.getDynamicLayer().getAuthorImage().isValid());

    // An empty author picture inside the folder goes, so that a download can replace it.
    auto artist = factoryPack(8);
    artist.author_id = uuidNumber(77);
    const auto authorFile = content().getSamplePackAuthorImageFile(juce::String(artist.author_id));
    // create() leaves an existing file as it is, so the old file is deleted first to be certain of
    // an empty one. It needs its parent folder.
    authorFile.getParentDirectory().createDirectory();
    authorFile.deleteFile();
    authorFile.create();
    entry.pack = artist;
    entry.author.uuid = artist.author_id;
    row.setEntry(entry, 0);
    // The file goes some time after setEntry() returns, so the check has to let the message loop
    // run.
    ASSERT_TRUE(dispatchUntil([&] { return !authorFile.existsAsFile(); }, 3000));
    EXPECT_FALSE(row.getDynamicLayer().getAuthorImage().isValid());

    // A picture path that is a folder leaves the image empty.
    auto folderPack = factoryPack(9);
    // The path exists but can't be read as a picture, which is a different case from a missing
    // file.
    content().getSamplePackImageFile(juce::String(folderPack.uuid)).createDirectory();
    entry.pack = folderPack;
    row.setEntry(entry, 0);
    // Nothing announces a picture that fails to load, so a fixed time passes here before the image
    // is checked.
    runMessageLoopFor(100);
    EXPECT_FALSE(row.getDynamicLayer().getPackImage().isValid());
}

TEST_F(BrowserRowsTest, PackListShowsOneFinalRowWhenEmptyAndReusesItsRows)
{
    connect(false);
    QXVPackListBox<QXVDBSamplePack> list(pi());
    list.setBounds(0, 0, 749, 619);
    // A list without results still has one row, made with no earlier component to reuse.
    auto* empty = list.refreshComponentForRow(0, false, nullptr);
    ASSERT_NE(dynamic_cast<QXVFinalRowComponent*>(empty), nullptr);
    EXPECT_EQ(dynamic_cast<QXVFinalRowComponent*>(empty)->getNumber(), 20);
    EXPECT_EQ(list.getNumRows(), 1);
    EXPECT_EQ(list.getScrollPositionStateKey().toString(), "SAMPLE_PACK_LIST_BOX_SCROLL_POSITION");

    QXVDBPackEntry<QXVDBSamplePack> entry;
    entry.pack = factoryPack(1);
    list.results = {entry};
    // A JUCE list passes in the row's old component and gives up its ownership: the model returns
    // it, or deletes it and builds another. The final row can't show a pack, so it is replaced,
    // and empty must not be used after this call.
    auto* built = list.refreshComponentForRow(0, false, empty); // deletes the final row
    auto* container = dynamic_cast<QXVPackRowContainer<QXVDBSamplePack>*>(built);
    ASSERT_NE(container, nullptr);
    // Outside a real list box nobody owns the built row, so the test holds it.
    std::unique_ptr<juce::Component> owner(built);
    container->setBounds(0, 0, 742, 122);
    snapshotOf(*container);
    const int paints = container->getRow().getStaticLayer().getPaintCount();
    // Getting the same pointer back means that the row was kept and not deleted, so owner still
    // holds a living component. As pack and count are unchanged, the next snapshot draws no static
    // layer.
    EXPECT_EQ(list.refreshComponentForRow(0, false, built), built);
    snapshotOf(*container);
    EXPECT_EQ(container->getRow().getStaticLayer().getPaintCount(), paints);
    EXPECT_TRUE(container->getRow().getStaticLayer().getShadow().getSharedRenderer() != nullptr);
    // Ownership is given up before the delete, so the row is freed once and not again at the end
    // of the scope.
    owner.release();
    delete built;
}

TEST_F(BrowserRowsTest, RecordRowLaysOutItsColumnsAndLoadButtons)
{
    connect(true);
    QXVPrimaryRecordRow<QXVDBSample> row(pi());
    row.setBounds(0, 0, 736, 61);
    row.setRecord(sampleEntry(1), 0, false);
    // The card leaves 5 of the 61 pixels as the gap between rows. The two load buttons fill its
    // inside: 1 to 27 and 28 to 55, with a line of one pixel between them.
    EXPECT_EQ(row.getCardBounds(), juce::Rectangle<int>(0, 0, 736, 56));
    EXPECT_EQ(row.getPackImageButton().getBounds(), juce::Rectangle<int>(12, 6, 44, 44));
    EXPECT_EQ(row.getFavorite().getBounds(), juce::Rectangle<int>(527, 0, 40, 56)) << "the whole column";
    EXPECT_EQ(row.getLoadButton1().getBounds(), juce::Rectangle<int>(629, 1, 107, 26));
    EXPECT_EQ(row.getLoadButton2().getBounds(), juce::Rectangle<int>(629, 28, 107, 27));
    EXPECT_EQ(row.getLoadButton1().getButtonText(), "Granular");
    EXPECT_EQ(row.getLoadButton2().getButtonText(), "Sampler");
    // Each column ends where the next begins, so the widths are 68, 200, 174, 85, 40, 62 and, up
    // to the row's 736, 107.
    const std::array<int, 7> xs{0, 68, 268, 442, 527, 567, 629};
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(row.getColumns()[i].getX(), xs[i]) << "column " << i;

    row.setSize(500, 61);
    // At 500 pixels the columns keep their x and are cut at the right edge. The last would start
    // at 629 and gets nothing, column 3 keeps 500 - 442 = 58, and column 2 ends at 442 and keeps
    // its 174.
    EXPECT_EQ(row.getColumns()[6].getWidth(), 0) << "the rightmost columns go first";
    EXPECT_EQ(row.getColumns()[3].getWidth(), 58);
    EXPECT_EQ(row.getColumns()[2].getWidth(), 174);

    // setTarget twice with one target keeps text and icon.
    const auto* icon =
        row.getLoadButton2().style->icon.hasData() ? &row.getLoadButton2().style->icon : nullptr;
    ASSERT_NE(icon, nullptr);
    // 4 is the target this button already has, so the call must leave it as it is.
    row.getLoadButton2().setTarget(&row.getEntry(), 4);
    EXPECT_EQ(row.getLoadButton2().getButtonText(), "Sampler");
}

// The key names come from the shared list of twelve, sharps with their flats.
TEST_F(BrowserRowsTest, KeyAndTempoLinesFollowTheTags)
{
    auto tag = [](const char* name) { return QXVDBTag{"", name, ""}; };
    // juce::String takes a plain char pointer as ASCII, so the sharp and flat signs are passed
    // explicitly as UTF-8. In the literals below a letter from A to F or a digit must not follow a
    // hex escape directly, as it would be read as part of it.
    const auto note = [](const char* utf8) { return juce::String(juce::CharPointer_UTF8(utf8)); };
    struct Case
    {
        int keyRoot, bpm;
        bool factory;
        std::vector<QXVDBTag> tags;
        juce::String key, tempo;
    } cases[] = {
        {10, 0, true, {tag("Minor")}, "A Minor", "-"},
        {11, 0, true, {tag("Minor")}, note("A\xe2\x99\xaf/B\xe2\x99\xad Minor"), "-"},
        {2, 120, true, {tag("Loop"), tag("Major")}, note("C\xe2\x99\xaf/D\xe2\x99\xad Major"), "120 BPM"},
        {3, 0, true, {tag("Loop")}, "D", "-"},
        {7, 0, true, {}, note("F\xe2\x99\xaf/G\xe2\x99\xad"), "-"},
        {0, 90, true, {tag("One-Shot")}, "-", "One-Shot"},
        {13, 90, true, {tag("Minor")}, " Minor", "-"},
        {5, 90, false, {}, "-", "-"},
    };
    for (const auto& c : cases)
    {
        // Roots count from 1, so 10 takes the tenth name, A, and 0 means no key. 13 lies past the
        // list and leaves an empty name, so only " Minor" remains, with its blank. The mode comes
        // from the tags. A record that isn't a factory one shows no key.
        EXPECT_EQ(QXVBrowserRowSupport::keyText(c.keyRoot, c.factory, c.tags), c.key) << c.key;
        // The tempo depends on the tags as well: 120 shows with Loop, while One-Shot replaces a
        // tempo of 90. Without either tag 90 gives a dash, as does Loop with a tempo of 0.
        EXPECT_EQ(QXVBrowserRowSupport::tempoText(c.bpm, c.tags), c.tempo) << c.tempo;
    }

    QXVPrimaryRecordRow<QXVDBSample> row(pi());
    row.setBounds(0, 0, 736, 61);
    auto entry = sampleEntry(2);
    entry.record.factory = false;
    entry.pack.name = "  My Pack ";
    entry.record.display_name = "  Spaced ";
    row.setRecord(entry, 0, false);
    // The display name wins over the name "Sample 2", and both lines are trimmed of their outer
    // blanks.
    EXPECT_EQ(row.getTitleLine(), "Spaced");
    EXPECT_EQ(row.getSecondLine(), "My Pack");
    EXPECT_EQ(row.getKeyLine(), "-");
    // The sample does have the 200 levels a factory sample needs, so it is the flag alone that
    // hides the player.
    EXPECT_FALSE(row.getPreviewPlayer().isVisible()) << "a user sample never shows the player";
}

// A row the list hands another sample keeps its pack picture, and the
// picture's "New" strip, only while the new sample is of the same pack.
TEST_F(BrowserRowsTest, ARecycledRowShowsTheNewSamplesPackPicture)
{
    connect(true);
    QXVBrowserRowSupport::ImageCache::clear();
    // Samples 1 and 2 fall into packs 1 and 2, as the pack is the number modulo 7. The assertion
    // below guards this, since with one shared pack the test would prove nothing.
    auto first = sampleEntry(1), second = sampleEntry(2);
    ASSERT_NE(first.pack.uuid, second.pack.uuid);
    first.record.recently_published = true;
    writePicture(content().getSamplePackImageFile(juce::String(first.pack.uuid)), juce::Colours::red);
    writePicture(content().getSamplePackImageFile(juce::String(second.pack.uuid)), juce::Colours::blue);

    QXVPrimaryRecordRow<QXVDBSample> row(pi());
    row.setBounds(0, 0, 736, 61);
    auto& picture = row.getPackImageButton();
    row.setRecord(first, 3, false);
    ASSERT_TRUE(dispatchUntil([&] { return picture.getImage().isValid(); }, 3000));
    EXPECT_EQ(picture.getImage().getPixelAt(2, 2).getRed(), 255);
    EXPECT_TRUE(picture.getEntry().record.recently_published);

    // A new search puts another pack's sample into the same row.
    row.setRecord(second, 3, false);
    // The row number is the same 3 as before, so the change has to be seen from the entry. Pack
    // and strip change at once; the picture may follow after its decode.
    EXPECT_EQ(picture.getPackUuid(), second.pack.uuid);
    EXPECT_FALSE(picture.getEntry().record.recently_published) << "no \"New\" strip of the other sample";
    ASSERT_TRUE(dispatchUntil([&] { return picture.getImage().isValid(); }, 3000));
    // Red and blue are pure colours, so both channels together show that the picture is the second
    // pack's and not the one left from the first.
    EXPECT_EQ(picture.getImage().getPixelAt(2, 2).getBlue(), 255);
    EXPECT_EQ(picture.getImage().getPixelAt(2, 2).getRed(), 0);
}

TEST_F(BrowserRowsTest, LoadButtonsDispatchTheirTargetsMessageAndReportIt)
{
    // The numbers between and beyond the known targets have to give an empty name and not a
    // neighbour's message, which is why 3, 5, 16, 18 and 40 are in the table.
    const struct
    {
        int target;
        const char* message;
    } targets[] = {{0, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1},
                   {1, Names::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_2},
                   {2, Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR},
                   {4, Names::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER},
                   {17, Names::BROWSER_DISPATCH_GLOBAL_PRESET},
                   {3, ""},
                   {5, ""},
                   {16, ""},
                   {18, ""},
                   {40, ""}};
    for (const auto& t : targets)
        EXPECT_EQ(QXVBrowserRowSupport::dispatchMessageFor(t.target), juce::String(t.message)) << t.target;

    connect(true);
    QXVBrowserLoadToButton<QXVDBSample> button(pi());
    button.dispatch();
    EXPECT_EQ(eventCount("browser_load_to"), 0) << "a click before the row has a record does nothing";

    auto entry = sampleEntry(3);
    // For user content the event carries a fixed name in place of the real "Sample 3", so what
    // users call their files is not reported. The id is still sent.
    entry.record.factory = false;
    button.setTarget(&entry, 2);
    button.dispatch();
    ASSERT_EQ(eventCount("browser_load_to"), 1);
    const auto properties = lastEvent("browser_load_to");
    EXPECT_EQ(properties["id"], entry.record.uuid);
    EXPECT_EQ(properties["name"], "User Content");
    EXPECT_EQ(properties["content_type"], "sample");
    EXPECT_EQ(properties["dispatch_event"], Names::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR);
    EXPECT_EQ(properties["source"], "stream");
}

TEST_F(BrowserRowsTest, DownloadControlFollowsTheFileAndItsOwnDownloadsOnly)
{
    connect(true);
    QXVBrowserDownload<QXVDBSample> control(pi());
    control.setBounds(0, 0, 56, 56);
    auto entry = sampleEntry(4);
    control.setRecord(entry, 0, false);
    EXPECT_EQ(control.getDownloadState(), 0);
    EXPECT_TRUE(control.isEnabled());

    auto* bus = processor.getMessageManager();
    const juce::String uuid(entry.record.uuid);
    bus->postMessage(Names::CONTENT_DOWNLOAD_STARTING, uuid, 0, 1, {});
    EXPECT_EQ(control.getDownloadState(), 0) << "the preview's download changes nothing";
    bus->postMessage(Names::CONTENT_DOWNLOAD_STARTING, juce::String(uuidNumber(9999)), 0, 0, {});
    EXPECT_EQ(control.getDownloadState(), 0);
    // The state is checked with no message loop in between, so these steps rely on postMessage()
    // reaching the listeners before it returns on the message thread. Only the control's own uuid
    // together with a last value of 0, the content file, changes it.
    bus->postMessage(Names::CONTENT_DOWNLOAD_STARTING, uuid, 0, 0, {});
    EXPECT_EQ(control.getDownloadState(), 1);
    EXPECT_TRUE(control.getSpinner().isVisible());
    EXPECT_FALSE(control.getButton().isVisible());
    bus->postMessage(Names::CONTENT_DOWNLOAD_FAILED, uuid, 0, 1, {});
    // The failure of the preview's download must not end the spinner of the content download still
    // running.
    EXPECT_EQ(control.getDownloadState(), 1);
    bus->postMessage(Names::CONTENT_DOWNLOAD_FAILED, uuid, 0, 0, {});
    EXPECT_EQ(control.getDownloadState(), 0);

    // An empty content file is not downloaded; one with data is.
    const auto file = content().getSampleContentFile(uuid, 0);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.create();
    // The pack's count changes along with the file, so the same sample comes back as an entry that
    // differs from the one the control already holds.
    entry.packDownloadedCount = 1;
    control.setRecord(entry, 0, false);
    EXPECT_EQ(control.getDownloadState(), 0);
    file.replaceWithText("data");
    entry.packDownloadedCount = 2;
    control.setRecord(entry, 0, false);
    EXPECT_EQ(control.getDownloadState(), 2);
    EXPECT_TRUE(control.getButton().getToggleState());
    control.startDownload();
    EXPECT_EQ(eventCount("download_content"), 0) << "state 2: a click does nothing";

    auto user = sampleEntry(5);
    user.record.factory = false;
    // No file is written for this sample: for user content the record's flag is enough to reach
    // state 2.
    user.record.downloaded = true;
    control.setRecord(user, 1, false);
    EXPECT_EQ(control.getDownloadState(), 2);

    // State 0: a click dispatches with no message, spins and reports once.
    auto other = sampleEntry(6);
    // The control goes from state 2 back to 0 with the new sample, as a reused row must not keep
    // the tick of the sample it showed before.
    control.setRecord(other, 2, false);
    ASSERT_EQ(control.getDownloadState(), 0);
    control.startDownload();
    // The control spins straight from the click, before a starting message from the download could
    // arrive.
    EXPECT_EQ(control.getDownloadState(), 1);
    EXPECT_EQ(eventCount("download_content"), 1);
    EXPECT_EQ(lastEvent("download_content")["content_type"], "sample");
}

TEST_F(BrowserRowsTest, PreviewPlayerShowsOnlyForPlayableBackendSamples)
{
    connect(true);
    QXVBrowserPreviewPlayer<QXVDBSample> player(pi());
    player.setBounds(0, 0, 200, 56);
    EXPECT_EQ(player.getPlayButton().getWidth(), 40);
    // The waveform starts where the 40 pixel play button ends and stops 14 pixels before the right
    // edge. Its 22 pixels are centred in 56, with 17 above and below.
    EXPECT_EQ(player.getWaveformArea(), juce::Rectangle<int>(40, 17, 146, 22));

    // A sample needs exactly 200 levels: one fewer or one more hides the player, and so does a
    // record that isn't a factory one. The cases share one player, so it must also hide again
    // after having been shown.
    struct Case
    {
        size_t levels;
        bool factory;
        bool visible;
    } cases[] = {
        {200, true, true}, {199, true, false}, {201, true, false}, {200, false, false}, {0, true, false}};
    int i = 20;
    for (const auto& c : cases)
    {
        auto entry = sampleEntry(++i);
        entry.record.thumbnail_levels = levelBytes(c.levels);
        entry.record.factory = c.factory;
        player.setRecord(entry, 0, false);
        EXPECT_EQ(player.isVisible(), c.visible) << c.levels << " levels, factory " << c.factory;
    }

    // Wavetables draw any level count of at least 2.
    QXVBrowserPreviewPlayer<QXVDBWavetable> wavetable(pi());
    QXVDBContentEntry<QXVDBWavetable> table;
    table.record.uuid = uuidNumber(555);
    // 480 levels would hide a sample's player. All of them are kept here and not cut to 200.
    table.record.thumbnail_levels = levelBytes(480);
    wavetable.setRecord(table, 0, false);
    EXPECT_TRUE(wavetable.isVisible());
    EXPECT_EQ(wavetable.getLevels().size(), 480u);
}

TEST_F(BrowserRowsTest, PlayStopsEveryOtherPlayerAndAFailedPreviewReturnsToIdle)
{
    connect(true);
    using Look = QXVBrowserPreviewPlayer<QXVDBSample>::Look;
    QXVBrowserPreviewPlayer<QXVDBSample> a(pi()), b(pi());
    a.setRecord(sampleEntry(30), 0, false);
    b.setRecord(sampleEntry(31), 1, false);
    auto* bus = processor.getMessageManager();
    // The uuid can be had from sampleEntry(31) again, since the same number gives the same id. The
    // message puts b into playing without any sound being played.
    bus->postMessage(Names::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK, juce::String(sampleEntry(31).record.uuid),
                     {}, {}, {});
    ASSERT_EQ(b.getLook(), Look::playing);

    // a has no preview ready yet, so it waits in loading, while b hears the stop and returns to
    // idle. The callback on each screen refresh is attached during this wait and gone once the
    // player is idle.
    a.play();
    EXPECT_EQ(a.getLook(), Look::loading);
    EXPECT_EQ(b.getLook(), Look::idle) << "the stop skips only the player that plays";
    EXPECT_TRUE(a.getSpinner().isVisible());
    EXPECT_TRUE(a.isCallingVBlankCallback());

    bus->postMessage(Names::CONTENT_DOWNLOAD_FAILED, juce::String(sampleEntry(30).record.uuid), 0, 0, {});
    EXPECT_EQ(a.getLook(), Look::loading) << "the content file's failure is not the preview's";
    // The last value tells the two files of a sample apart: 1 is the preview, the one this player
    // waits for.
    bus->postMessage(Names::CONTENT_DOWNLOAD_FAILED, juce::String(sampleEntry(30).record.uuid), 0, 1, {});
    EXPECT_EQ(a.getLook(), Look::idle);
    EXPECT_FALSE(a.isCallingVBlankCallback());
}

TEST_F(BrowserRowsTest, PackImagePressesOpenOrCloseThePackRow)
{
    connect(true);
    BusRecorder bus(pi());
    bus.listen({Names::PACK_IMAGE_CLICKED, Names::PACK_EXIT_CLICKED});
    QXVPackImageButton<QXVDBSample> button(pi());
    button.setBounds(12, 6, 44, 44);
    button.setEntry(sampleEntry(7), 5);
    button.setPackFilterMode(0);
    // The press is built by hand and used for both presses, so only the button's row state can
    // make the second one post another message.
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &button, &button, juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                 juce::Time::getCurrentTime(), 1, false);
    button.mouseDown(press);
    ASSERT_EQ(bus.count(Names::PACK_IMAGE_CLICKED), 1);
    const auto* clicked = bus.last(Names::PACK_IMAGE_CLICKED);
    EXPECT_EQ(static_cast<int>(clicked->value1), 0);
    EXPECT_EQ(static_cast<int>(clicked->value2), 5);
    // The third value is 0 in an ordinary list. The content list opens no pack row when it
    // receives 3 there.
    EXPECT_EQ(static_cast<int>(clicked->value3), 0);

    button.setRowState(1);
    // In row state 1 the pack row is already open, so the same press asks to close it. The row
    // number travels as the second value again.
    button.mouseDown(press);
    ASSERT_EQ(bus.count(Names::PACK_EXIT_CLICKED), 1);
    EXPECT_EQ(static_cast<int>(bus.last(Names::PACK_EXIT_CLICKED)->value2), 5);

    // The strip of a recently published sample.
    auto fresh = sampleEntry(8);
    fresh.record.recently_published = true;
    button.setRowState(0);
    button.setEntry(fresh, 6);
    const auto image = snapshotOf(button);
    // The point lies near the lower left corner of the 44 pixel picture, where the strip covers
    // it.
    EXPECT_TRUE(colourIs(pixelAt(image, 3, 39), 0xfffbcb15u));
}

TEST_F(BrowserRowsTest, ContentListOpensOnePackRowAtATimeAndSharesItsShadows)
{
    connect(false);
    QXVContentListBox<QXVDBSample> list(pi());
    juce::Component parent;
    parent.setBounds(0, 0, 749, 619);
    parent.addAndMakeVisible(list);
    list.setBounds(0, 0, 749, 619);
    // 300 rows of 61 pixels are far more than the 619 of the list, so there is enough to scroll
    // through below.
    for (int i = 0; i < 300; ++i)
        list.records.push_back(sampleEntry(i));
    list.getListBox().updateContent();
    runMessageLoopFor(20);
    EXPECT_EQ(list.getScrollPositionStateKey().toString(), "SAMPLE_CONTENT_LIST_BOX_SCROLL_POSITION");

    auto* bus = processor.getMessageManager();
    bus->postMessage(Names::PACK_IMAGE_CLICKED, 0, 2, 0, {});
    EXPECT_EQ(list.getRowState(2), 1);
    bus->postMessage(Names::PACK_IMAGE_CLICKED, 1, 5, 0, {});
    EXPECT_EQ(list.getRowState(5), 0) << "another kind's message";
    bus->postMessage(Names::PACK_IMAGE_CLICKED, 0, 5, 3, {});
    EXPECT_EQ(list.getRowState(5), 0) << "inside a pack a press opens nothing";
    bus->postMessage(Names::PACK_IMAGE_CLICKED, 0, 5, 0, {});
    // Opening row 5 closes row 2. At most one pack row is open, so the heights of the other rows
    // stay at 61.
    EXPECT_EQ(list.getRowState(2), 0);
    EXPECT_EQ(list.getRowState(5), 1);
    EXPECT_EQ(list.getRowHeight(5), 183);
    // Five closed rows and the open one come before row 6: 305 + 183 = 488. Had row 2 stayed open,
    // this would be 610.
    EXPECT_EQ(list.getRowPosition(6), 5 * 61 + 183);
    auto* shown = list.getListBox().getComponentForRowIfOnscreen(5);
    ASSERT_NE(shown, nullptr);
    auto* container = dynamic_cast<QXVBrowserRowContainer<QXVDBSample>*>(shown->getCustomComponent());
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->getPackRow(), nullptr);
    EXPECT_EQ(container->getPackRow()->getBounds().getY(), 61);
    // The picture button learns that its pack row is open, so its next press posts the closing
    // message.
    EXPECT_EQ(container->getRecordRow().getPackImageButton().getRowState(), 1);
    bus->postMessage(Names::PACK_EXIT_CLICKED, 0, 5, {}, {});
    EXPECT_EQ(list.getRowState(5), 0);

    // Scrolling through 100 rows renders the record rows' shadow once.
    const int rendersBefore = list.getShadowRenderers()[0].getRenderCount();
    for (int step = 0; step < 100; ++step)
    {
        // Each step moves on by one closed row and paints the list, so rows are reused and new
        // ones come into view all the time.
        list.getListBox().getViewport().setViewPosition(0, step * 61);
        snapshotOf(parent);
    }
    // The limit is 1 and not 0, because the shared shadow may still need its first rendering here.
    // A renderer for each row would exceed it.
    EXPECT_LE(list.getShadowRenderers()[0].getRenderCount() - rendersBefore, 1);
}

TEST_F(BrowserRowsTest, WavetableAndPresetRowsLoadToTheirOwnTargets)
{
    connect(false);
    QXVPrimaryRecordRow<QXVDBWavetable> wavetableRow(pi());
    wavetableRow.setBounds(0, 0, 736, 61);
    QXVDBContentEntry<QXVDBWavetable> table;
    table.record.uuid = uuidNumber(600);
    table.record.name = "Table";
    wavetableRow.setRecord(table, 0, false);
    EXPECT_EQ(wavetableRow.getLoadButton1().getButtonText(), "Wavetable 1");
    EXPECT_EQ(wavetableRow.getLoadButton2().getButtonText(), "Wavetable 2");
    EXPECT_EQ(wavetableRow.getKeyLine(), "-");
    EXPECT_EQ(wavetableRow.getTempoLine(), "-");

    QXVPrimaryRecordRow<QXVDBPreset> presetRow(pi());
    presetRow.setBounds(0, 0, 736, 61);
    QXVDBContentEntry<QXVDBPreset> preset;
    preset.record.uuid = uuidNumber(601);
    preset.record.name = "Preset";
    // The first root, 1, takes index 0 of the list of names, which the expected key line below
    // uses.
    preset.record.key_root = 1;
    preset.tags = {QXVDBTag{"", "Major", ""}};
    presetRow.setRecord(preset, 0, false);
    EXPECT_EQ(presetRow.getLoadButton1().getButtonText(), "Load");
    EXPECT_EQ(presetRow.getLoadButton1().getTarget(), 17);
    EXPECT_FALSE(presetRow.getLoadButton2().isVisible());
    // With the second button hidden, the first takes the full height: 54 pixels, where two buttons
    // have 26 and 27 with a gap.
    EXPECT_EQ(presetRow.getLoadButton1().getBounds(), juce::Rectangle<int>(635, 1, 101, 54));
    EXPECT_EQ(presetRow.getKeyLine(), QXVOptionLists::noteNamesSharp()[0] + " Major");

    BusRecorder bus(pi());
    bus.listen({Names::SHOW_VIEW});
    presetRow.getLoadButton1().onDoubleClick(
        juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                         0.0f, &presetRow.getLoadButton1(), &presetRow.getLoadButton1(),
                         juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false));
    ASSERT_EQ(bus.count(Names::SHOW_VIEW), 1);
    EXPECT_EQ(static_cast<int>(bus.last(Names::SHOW_VIEW)->value1), 3);
}

TEST_F(BrowserRowsTest, AContentListReadsItsPagesTagsAndFavouriteMarksInOneJob)
{
    connect(false);
    std::vector<QXVDBContentEntry<QXVDBSample>> entries{sampleEntry(40), sampleEntry(41), sampleEntry(42)};
    auto& access = processor.getDatabaseManager()->getAccess();
    const QXVDBTag pad{uuidNumber(800), "Pad", QXVRowKind<QXVDBSample>::subcategoryTagType};
    // The rows are written in a single transaction before the list exists. safeOperation() gives
    // an optional, so an operation that failed has no value and counts as false below.
    const auto written = access.safeOperation(
        [&]
        {
            QXVDbTransaction transaction(access.storage(), QXVTransactionMode::immediate);
            for (const auto& entry : entries)
                access.storage().replace(entry.record);
            access.storage().replace(pad);
            access.storage().replace(QXVDBTagging{pad.uuid, entries[0].record.uuid, "sample"});
            access.storage().replace(QXVDBFavorite{entries[1].record.uuid, "sample", false});
            transaction.commit();
            return true;
        });
    ASSERT_TRUE(written.value_or(false));

    QXVContentListBox<QXVDBSample> list(pi());
    juce::Component parent;
    parent.setBounds(0, 0, 749, 619);
    parent.addAndMakeVisible(list);
    list.setBounds(0, 0, 749, 619);
    list.records = entries;
    list.getListBox().updateContent();
    list.fillPageDetails();
    // A count of 1 says that tags and marks came with a single applied read for the page, and not
    // row by row.
    ASSERT_TRUE(dispatchUntil([&] { return list.getDetailsAppliedCount() == 1; }, 3000));
    ASSERT_NE(list.shownRecordRow(0), nullptr);
    // For this factory sample the second line shows the subcategory tag. The row was already on
    // screen with no tags, so the read has to reach the row as well as the entry.
    EXPECT_EQ(list.shownRecordRow(0)->getSecondLine(), "Pad");
    EXPECT_EQ(list.records[0].tags.size(), 1u) << "kept with the entry";
    EXPECT_FALSE(list.shownRecordRow(0)->getFavorite().isShownFavorite());
    // Only the second record was marked. Its neighbours are checked too, so a mark put on the
    // wrong row would show.
    EXPECT_TRUE(list.shownRecordRow(1)->getFavorite().isShownFavorite());
    EXPECT_FALSE(list.shownRecordRow(2)->getFavorite().isShownFavorite());
}

TEST_F(BrowserRowsTest, LoadingARowThatCanGoTwoWaysAsksWhereAndOneWayLoadsAtOnce)
{
    connect(false);
    QXVContentListBox<QXVDBSample> list(pi());
    juce::Component parent;
    parent.setBounds(0, 0, 749, 619);
    parent.addAndMakeVisible(list);
    list.setBounds(0, 0, 749, 619);
    list.records = {sampleEntry(50), sampleEntry(51)};
    list.records[1].record.display_name = "Glass Pluck";
    list.getListBox().updateContent();
    auto* issues = processor.getActionableIssueManager();
    const auto before = issues->getIssues().size();

    list.returnKeyPressed(1);
    // The list is kept in a variable because question points to an issue in it and is used until
    // the end of the choice.
    const auto queued = issues->getIssues();
    ASSERT_EQ(queued.size(), before + 1);
    QXVIssues::CancelConfirm* question = nullptr;
    for (const auto& issue : queued) // a shown issue takes the present place
        if (auto* confirm = dynamic_cast<QXVIssues::CancelConfirm*>(issue.get()))
            question = confirm;
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getTitle(), "Glass Pluck");
    EXPECT_EQ(question->getDescription(), "Where would you like to load this?");
    // Confirming stands for the row's second load button and cancelling for the first, so both
    // answers lead to a load.
    EXPECT_EQ(question->confirmLabel, "Sampler");
    EXPECT_EQ(question->cancelLabel, "Granular");
    ASSERT_NE(question->getIcon().svg, nullptr);
    EXPECT_TRUE(juce::String(question->getIcon().svg).contains("width=\"330\" height=\"70\""));

    // Choosing one clicks that button, which dispatches and reports once.
    question->confirmAction();
    ASSERT_TRUE(dispatchUntil([&] { return eventCount("browser_load_to") == 1; }, 2000));
    // The event is the one a click on the button itself reports, here for target 4.
    EXPECT_EQ(lastEvent("browser_load_to")["dispatch_event"], Names::BROWSER_DISPATCH_SAMPLE_TO_SAMPLER);

    // A preset row has one load button: it loads at once.
    QXVContentListBox<QXVDBPreset> presets(pi());
    parent.addAndMakeVisible(presets);
    presets.setBounds(0, 0, 749, 619);
    QXVDBContentEntry<QXVDBPreset> preset;
    preset.record.uuid = uuidNumber(700);
    preset.record.name = "Lead";
    presets.records = {preset};
    presets.getListBox().updateContent();
    presets.listBoxItemDoubleClicked(0);
    // The count goes on from the sample's event, so 2 means that the preset added exactly one.
    ASSERT_TRUE(dispatchUntil([&] { return eventCount("browser_load_to") == 2; }, 2000));
    EXPECT_EQ(lastEvent("browser_load_to")["dispatch_event"], Names::BROWSER_DISPATCH_GLOBAL_PRESET);
    EXPECT_EQ(issues->getIssues().size(), before + 1) << "no question for one way";
}

// The rows never read the database on the message thread: a list's rows show
// no mark until the page read answers and take a changed mark from the list's
// next read; a pack row's heart and its downloaded count come from jobs.
TEST_F(BrowserRowsTest, RowsReadTheirMarksAndCountsOffTheMessageThread)
{
    connect(false);
    std::vector<QXVDBContentEntry<QXVDBSample>> entries{sampleEntry(60), sampleEntry(61), sampleEntry(62)};
    const auto pack = entries[0].pack;
    auto& access = processor.getDatabaseManager()->getAccess();
    const auto written = access.safeOperation(
        [&]
        {
            QXVDbTransaction transaction(access.storage(), QXVTransactionMode::immediate);
            for (const auto& entry : entries)
                access.storage().replace(entry.record);
            access.storage().replace(pack);
            access.storage().replace(QXVDBFavorite{entries[1].record.uuid, "sample", false});
            access.storage().replace(QXVDBFavorite{pack.uuid, "sample_pack", false});
            transaction.commit();
            return true;
        });
    ASSERT_TRUE(written.value_or(false));
    // What the writes above announced is handled before the log starts, so it isn't counted as
    // reading by the rows.
    runMessageLoopFor(20);
    // The log begins after the test's own writes, which do run on the message thread. From here
    // on, other threads have to do the database work.
    StatementLog log;

    QXVContentListBox<QXVDBSample> list(pi());
    juce::Component parent;
    parent.setBounds(0, 0, 749, 619);
    parent.addAndMakeVisible(list);
    list.setBounds(0, 0, 749, 619);
    list.records = entries;
    list.getListBox().updateContent();
    ASSERT_NE(list.shownRecordRow(1), nullptr);
    // The row is on screen but its mark is still unknown, which is a different state from known
    // and not a favourite.
    EXPECT_FALSE(list.shownRecordRow(1)->getFavorite().isMarkKnown()) << "no mark before the page read";
    EXPECT_EQ(list.shownRecordRow(1)->getFavorite().getReadCount(), 0) << "the list reads it, not the row";
    list.fillPageDetails();
    ASSERT_TRUE(dispatchUntil([&] { return list.getDetailsAppliedCount() == 1; }, 3000));
    EXPECT_TRUE(list.shownRecordRow(1)->getFavorite().isShownFavorite());
    EXPECT_FALSE(list.shownRecordRow(2)->getFavorite().isShownFavorite());

    // A mark set elsewhere (another thread writes and announces it).
    std::thread(
        [&] { processor.getDatabaseManager()->getFavorites()->setFavorite(entries[2].record, true, false); })
        .join();
    // The writer thread is joined first, which blocks the message thread, so the write must be
    // able to finish without it. The new mark then arrives through the message loop. Row 1 is
    // checked again, since the new read must keep its mark.
    ASSERT_TRUE(dispatchUntil([&] { return list.shownRecordRow(2)->getFavorite().isShownFavorite(); }, 3000));
    EXPECT_TRUE(list.shownRecordRow(1)->getFavorite().isShownFavorite());

    // A pack row alone: the heart from a job, the count from its entry, then
    // from a job when no search's entry carries the pack.
    QXVPackRowBase<QXVDBSample> row(pi(), QXVPackRowBase<QXVDBSample>::Mode::packList);
    row.setBounds(0, 0, 742, 122);
    QXVDBPackEntry<QXVDBSamplePack> packEntry;
    packEntry.pack = pack;
    // The 3 is made up and differs from the database, where no sample is marked as downloaded.
    // This shows whether the line below comes from the entry or from a read.
    packEntry.packDownloadedCount = 3;
    row.setEntry(packEntry, 0);
    EXPECT_EQ(row.getStaticLayer().getCountText(), "3 Samples");
    EXPECT_FALSE(row.getFavorite().isMarkKnown());
    ASSERT_TRUE(dispatchUntil([&] { return row.getFavorite().isMarkKnown(); }, 3000));
    EXPECT_TRUE(row.getFavorite().isShownFavorite());
    // The message names the pack but brings no new count the row could use, so the row has a job
    // read it. The 3 of the entry is then replaced by the 0 found in the database.
    QXVBrowserRowSupport::post(pi(), Names::PACK_DOWNLOADED_COUNT_UPDATED, juce::String(pack.uuid), 0);
    ASSERT_TRUE(dispatchUntil([&] { return row.getDownloadedCount() == 0; }, 3000))
        << "the database holds none";
    EXPECT_EQ(row.getStaticLayer().getCountText(), "0 Samples");

    // The pack's mark cleared elsewhere reaches the row's heart.
    std::thread([&] { processor.getDatabaseManager()->getFavorites()->setFavorite(pack, false, false); })
        .join();
    // The heart was known and set, so this waits for a real change and can't be met by a mark that
    // was never read.
    ASSERT_TRUE(dispatchUntil([&] { return !row.getFavorite().isShownFavorite(); }, 3000));

    // On a failure the first statement that ran on the message thread is printed, which leads to
    // the code that issued it.
    EXPECT_EQ(log.onMessageThread(), 0u) << (log.messageThread.empty() ? "" : log.messageThread.front());
    // Without this a log that recorded nothing would satisfy the check above.
    EXPECT_GT(log.total(), 0u);
}
