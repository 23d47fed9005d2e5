// The browser's content views of the three kinds on a real processor: the
// lists filled from their searches' answers, paging, scroll positions kept in
// the project, the pack / content choice, the spinner and the messages.

#include "ui/browser/ExploreTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/BackendAddressSetting.h"
#include "ui/browser/QXVBrowserView.h"
#include "ui/browser/QXVContentView.h"

#include <atomic>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
namespace Names = QXVMessageNames;

namespace
{
// Each test gets a fixture of its own, so folders, fake back-end, processor and parent are new
// each time and nothing stored by one test reaches the next. T is the record type and Pack its
// pack type. A test makes a view with makeView(), then either hands a search its results through
// answer() or calls connectLocally() so that real searches run, and reads the lists afterwards.
template <typename T> class ContentViewTest : public ::testing::Test
{
protected:
    using Pack = typename QXVContentKind<T>::Pack;
    // The number by which bus messages tell the three kinds apart; the tests rely on it being 0, 1
    // or 2 when they work out another kind's number.
    static constexpr int kind = QXVContentKind<T>::family;

    // The browser mode stays undecided unless a test connects: the start-up
    // check (and every other exchange) goes to the fake, whose answers say
    // nothing of the connection, so searches only wait, and the answers a test
    // hands its searches are all they get. The start-up jobs (the library's indexing, which holds the
    // database, and the start-up check, whose outcome may settle the mode) end first, as they have once an
    // instance has started.
    ContentViewTest()
    {
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor does
        // not allow that. The members are already built here, so the processor's start-up jobs are
        // under way.
        EXPECT_TRUE(tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 30000));
        runMessageLoopFor(20);
    }

    // A back-end that answers 503: the connection state is known (lost), the
    // mode local, and searches run on the empty library and end.
    void connectLocally()
    {
        // The fake's answers are set before enterCloudMode(), so that an exchange it causes
        // already meets the 503.
        fake.setHealth(tessaly::test::FakeBackend::Health::unavailable);
        fake.setFallback(tessaly::test::FakeAnswer::withStatus(503));
        processor.getBackendContentManager()->enterCloudMode();
        // ASSERT leaves only this helper when it fails, and it needs a function returning void.
        // Both conditions are waited for, since a known connection state alone does not say that
        // the mode is settled.
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return processor.getRequestManager()->isConnectionStateKnown() &&
                       processor.getBackendContentManager()->isCloudModeResolved();
            },
            5000));
        settle();
    }

    QXVProcessorInterface* pi() { return &processor; }
    // A juce::ValueTree is a handle to shared data, so a property set on the returned copy is set
    // in the session itself.
    juce::ValueTree session() { return processor.getSessionInfo()->tree; }
    // S may be the record type or the pack type: each has a search with its own query, generation
    // and dirty flag.
    template <typename S> QXVBrowserSearch<S>& search() { return *browserSearchOf<S>(pi()); }

    // Waits until no search is busy, then runs the loop a little longer so that messages posted at
    // a search's end are delivered too. A timeout is not reported here; it shows in the
    // expectations of the caller.
    void settle()
    {
        dispatchUntil([&] { return !processor.getBackendContentManager()->isAnySearchBusy(); }, 5000);
        runMessageLoopFor(20);
    }

    // A view in a parent of the browser's size, shown or not.
    std::unique_ptr<QXVContentView<T>> makeView(bool shown = true)
    {
        // The view itself is made visible in both cases and only the parent differs, so a test can
        // show or hide it later through the parent. The caller owns the view: it goes at the end
        // of the test or at reset(), before the fixture's parent and processor.
        auto view = std::make_unique<QXVContentView<T>>(pi());
        view->setBounds(0, 0, 994, 635);
        parent.setBounds(0, 0, 994, 635);
        parent.setVisible(shown);
        parent.addChildComponent(*view);
        view->setVisible(true);
        runMessageLoopFor(10);
        return view;
    }

    // An answer of n records (named "<prefix> i") of the present query.
    template <typename S> void answer(int n, int page, int totalPages, const char* prefix = "Record")
    {
        QXVSearchAnswer<typename QXVBrowserSearch<S>::Row> a;
        // The generation is read at the time of the call, so the answer belongs to the query as it
        // is now. Change the query or request the page first, then call answer().
        a.generation = search<S>().getGeneration();
        a.page = page;
        a.totalPages = totalPages;
        // The total assumes that all pages are equally full: 40 records on 3 pages give 120. With
        // n = 0 the total is 0 and no row is added.
        a.totalCount = n * totalPages;
        for (int i = 0; i < n; ++i)
        {
            typename QXVBrowserSearch<S>::Row row;
            const auto name = (juce::String(prefix) + " " + juce::String(i)).toStdString();
            // Chosen at compile time, as S is either a pack or a record type. A record row gets no
            // pack or author here, so a pack header cannot be filled from these rows.
            if constexpr (QXVSearchKind<S>::isPack)
            {
                row.pack.uuid = juce::Uuid().toString().toStdString();
                row.pack.name = name;
            }
            else
            {
                row.record.uuid = juce::Uuid().toString().toStdString();
                row.record.name = name;
            }
            a.rows.push_back(row);
        }
        search<S>().applyAnswer(std::move(a));
        runMessageLoopFor(10);
    }

    // The title shown in a row, or "" when it is out of view.
    template <typename L> static juce::String rowText(L& list, int row)
    {
        return shownRowTitle(list.getListBox(), row);
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The folders come before the processor that works in them, the fake before the
    // address that points to it, and the parent goes before the processor.
    ScopedTestFolders folders;
    tessaly::test::FakeBackend fake;
    // Named before the processor is built, so that even its start-up check goes there.
    tessaly::test::BackendAddressSetting address{tessaly::test::redirectingInALoop(fake).baseUrl()};
    TessalyAudioProcessor processor;
    juce::Component parent;
};

using Kinds = ::testing::Types<QXVDBSample, QXVDBWavetable, QXVDBPreset>;
// Runs each TYPED_TEST below once for every type in Kinds. Inside them the base class depends on
// the type, which is why members are reached with this-> and member templates with this->template.
TYPED_TEST_SUITE(ContentViewTest, Kinds);
} // namespace

// Follows one list through a first page, an appended page, messages of another kind, a removal and
// a new query, checking at each step what survives: selection, scroll position and row states.
TYPED_TEST(ContentViewTest, ResultsOfItsOwnKindFillTheListAndPagesAppend)
{
    using T = TypeParam;
    auto view = this->makeView(false);
    auto& list = view->getContentList();
    this->template answer<T>(40, 1, 3);
    ASSERT_EQ(list.records.size(), 40u);
    EXPECT_EQ(this->rowText(list, 0), "Record 0");
    EXPECT_EQ(list.getListBox().getViewport().getSingleStepY(), 15);
    ASSERT_NE(list.getListBox().getComponentForRowIfOnscreen(0), nullptr);
    EXPECT_EQ(list.getListBox().getComponentForRowIfOnscreen(0)->getWidth(), 736)
        << "749 less the 6-pixel bar and 7";
    EXPECT_EQ(list.getListBox().getSelectionHandler().wrapMode, 0);

    // About ten rows of 61 pixels fit into the 619-pixel list, so row 20 starts out of view and
    // selecting it has to scroll. That gives a position other than 0 to compare with later.
    list.getListBox().selectRow(20);
    const int scrolled = list.getListBox().getViewport().getViewPositionY();
    ASSERT_GT(scrolled, 0);
    list.setRowState(20, 1, true);

    // Page 2 appends, keeping selection, scroll and row states.
    ASSERT_TRUE(this->template search<T>().requestNextPage());
    this->template answer<T>(40, 2, 3, "Second");
    EXPECT_EQ(list.records.size(), 80u);
    EXPECT_EQ(list.getListBox().getSelectedRow(), 20);
    EXPECT_EQ(list.getListBox().getViewport().getViewPositionY(), scrolled);
    EXPECT_EQ(list.getRowState(20), 1);

    // Another kind's messages change nothing.
    const int other = (this->kind + 1) % 3;
    // The next kind in the circle, so 2 gives 0. The search messages carry the kind in their first
    // value, the removal message in its second; a kind put in the wrong place would make this
    // check pass without testing anything.
    for (const char* name : {Names::CONTENT_SEARCH_RESULTS_CHANGED, Names::NEW_CONTENT_SEARCH_STARTING})
        this->pi()->getMessageManager()->postMessage(name, other, 1, {}, {});
    this->pi()->getMessageManager()->postMessage(Names::CONTENT_REMOVED_FROM_LIBRARY, {}, other, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(list.getListBox().getSelectedRow(), 20);
    EXPECT_EQ(list.records.size(), 80u);

    // A removal refreshes without deselecting or scrolling.
    this->pi()->getMessageManager()->postMessage(Names::CONTENT_REMOVED_FROM_LIBRARY, {}, this->kind, {}, {});
    // Messages are delivered by the message loop, so it has to run before the list can be
    // compared.
    runMessageLoopFor(20);
    EXPECT_EQ(list.getListBox().getSelectedRow(), 20);
    EXPECT_EQ(list.getListBox().getViewport().getViewPositionY(), scrolled);

    // A new first page: the selection goes, the list is back at its top, row states cleared.
    this->template search<T>().resetQuery(false);
    this->template answer<T>(5, 1, 1, "Fresh");
    EXPECT_EQ(list.records.size(), 5u);
    EXPECT_EQ(list.getListBox().getSelectedRow(), -1);
    EXPECT_EQ(list.getListBox().getViewport().getViewPositionY(), 0);
    EXPECT_TRUE(list.getRowStates().empty());
    EXPECT_EQ(this->rowText(list, 0), "Fresh 0");
}

// Both lists are given an empty first page, as each is filled by its own search, and each must
// then show one row holding the final text.
TYPED_TEST(ContentViewTest, AnEmptyResultShowsOnlyTheFinalRow)
{
    using T = TypeParam;
    auto view = this->makeView(false);
    this->template answer<T>(0, 1, 1);
    this->template answer<typename TestFixture::Pack>(0, 1, 1);
    // The casts bring two unrelated template instances to their common base, so that one loop body
    // can check both.
    for (QXVBrowserListBox* list : {static_cast<QXVBrowserListBox*>(&view->getContentList()),
                                    static_cast<QXVBrowserListBox*>(&view->getPackList())})
    {
        auto& box = list->getListBox();
        EXPECT_EQ(list->getNumRows(), 1);
        EXPECT_EQ(box.getViewport().getNumRowComponents(), 1);
        auto* row = box.getComponentForRowIfOnscreen(0);
        // Stops here if the row is missing, because the pointer is used just below.
        ASSERT_NE(row, nullptr);
        // The pack list shows the final row itself, the content list inside its row container.
        if (list == &view->getContentList())
            EXPECT_NE(dynamic_cast<QXVBrowserRowContainer<T>*>(row->getCustomComponent()), nullptr);
        EXPECT_EQ(shownRowTitle(box, 0), QXVFinalRowComponent::text);
    }
    EXPECT_EQ(this->template search<T>().getQuery().page, 1) << "an empty list asks for no page";
}

TYPED_TEST(ContentViewTest, ThePackListAsksOnceForTheNextPageFromItsThirdRowFromTheEnd)
{
    using Pack = typename TestFixture::Pack;
    auto view = this->makeView(false);
    view->setPacksShown(true);
    // Counting three from the end of two packs gives 2 - 3 = -1, so row 0 stands in for it. It is
    // visible at once, and page 2 is requested without any scrolling.
    this->template answer<Pack>(2, 1, 3);
    EXPECT_EQ(this->template search<Pack>().getQuery().page, 2) << "two packs: row 0 is in view at once";
    auto& viewport = view->getPackList().getListBox().getViewport();
    // Scrolls away from row 0 and back several times. If the list asked again on each return, the
    // query would move on to page 3.
    for (int y : {0, 100, 0, 200})
        viewport.setViewPosition(0, y);
    EXPECT_EQ(this->template search<Pack>().getQuery().page, 2) << "one request per refill";
    EXPECT_TRUE(view->getPackList().nextPageRequested);
}

TYPED_TEST(ContentViewTest, TheContentListPagesWhenTheRowFifteenFromTheEndShows)
{
    using T = TypeParam;
    auto view = this->makeView(false);
    auto& list = view->getContentList();
    auto& viewport = list.getListBox().getViewport();

    // 14 - 15 = -1, so no row triggers a request. The content list differs here from the pack
    // list, which falls back to row 0.
    this->template answer<T>(14, 1, 3);
    // Goes down one row height at a time to 14 * 61 = 854, so each row comes into view on the way.
    for (int y = 0; y <= 14 * 61; y += 61)
        viewport.setViewPosition(0, y);
    EXPECT_EQ(this->template search<T>().getQuery().page, 1) << "14 records never page";

    this->template search<T>().resetQuery(false);
    this->template answer<T>(30, 1, 3);
    EXPECT_EQ(this->template search<T>().getQuery().page, 1)
        << "row 15 is not in view yet (rows 0 to 10 are)";
    // The trigger is row 30 - 15 = 15, which begins at 15 * 61 = 915. Scrolled to 305, the
    // 619-pixel view reaches 924 and shows its first pixels; one row less, at 244, it would end at
    // 863 and miss it.
    viewport.setViewPosition(0, 5 * 61);
    EXPECT_EQ(this->template search<T>().getQuery().page, 2);
    // Takes row 15 out of view and, with the next line, brings it back (rows 8 to 18), so that it
    // appears a second time for the same results.
    viewport.setViewPosition(0, 0);
    viewport.setViewPosition(0, 8 * 61);
    EXPECT_EQ(this->template search<T>().getQuery().page, 2) << "not again before new results";
}

TYPED_TEST(ContentViewTest, TheStoredScrollFractionComesBackAndFollowsEveryScroll)
{
    using T = TypeParam;
    const juce::String word = QXVBrowserListKind<T>::word();
    // The key is the kind's word in capitals with underscores for spaces, so "some word" would
    // give SOME_WORD_CONTENT_LIST_BOX_SCROLL_POSITION. Projects store their positions under it, so
    // changing the spelling loses the positions already saved.
    const auto key = word.toUpperCase().replaceCharacter(' ', '_') + "_CONTENT_LIST_BOX_SCROLL_POSITION";
    EXPECT_EQ(key, juce::String(QXVContentListBox<T>(this->pi()).getScrollPositionStateKey().toString()));
    EXPECT_EQ(QXVPackListBox<typename TestFixture::Pack>(this->pi()).getScrollPositionStateKey().toString(),
              word.toUpperCase().replaceCharacter(' ', '_') + "_PACK_LIST_BOX_SCROLL_POSITION");
    // Stored before the view exists, as in a project that was saved earlier and is opened now.
    this->session().setProperty(juce::Identifier(key), 0.5, nullptr);

    auto view = this->makeView(false);
    auto& list = view->getContentList();
    this->template answer<T>(100, 1, 1);
    // The view position is a whole number of pixels, so the fraction comes back only
    // approximately. Position 0 is exact, hence the much smaller tolerance after the scroll to the
    // top.
    EXPECT_NEAR(list.getScrollFraction(), 0.5, 0.01) << "the first refresh applies it";
    list.getListBox().getViewport().setViewPosition(0, 0);
    EXPECT_NEAR(static_cast<double>(this->session()[juce::Identifier(key)]), 0.0, 1e-9)
        << "a scroll stores it";
    list.setScrollFraction(0.25);
    EXPECT_NEAR(static_cast<double>(this->session()[juce::Identifier(key)]), 0.25, 0.01);

    // Outside input: a text or an out-of-range number restores as 0 .. 1.
    view.reset();
    this->session().setProperty(juce::Identifier(key), "lots", nullptr);
    auto again = this->makeView(false);
    this->template answer<T>(100, 1, 1);
    // A juce::var holding a text without a number converts to 0.0, so the list stands at its top
    // and the comparison can be exact.
    EXPECT_EQ(again->getContentList().getScrollFraction(), 0.0);
}

TYPED_TEST(ContentViewTest, TheTabButtonsPostTheirChoiceAndTheChoiceIsKeptInTheProject)
{
    auto view = this->makeView(false);
    EXPECT_FALSE(view->isPacksShown()) << "the content list at first";
    EXPECT_EQ(view->getInPackViewKey().toString(), "BROWSER_IN_PACK_VIEW_" + juce::String(this->kind));
    EXPECT_EQ(view->getPacksButton().getBounds(), juce::Rectangle<int>(9, 8, 113, 33));
    EXPECT_EQ(view->getContentButton().getBounds(), juce::Rectangle<int>(123, 8, 113, 33));
    EXPECT_EQ(view->getContentButton().getButtonText(), QXVContentView<TypeParam>::contentButtonText());
    // The controls leave 8 pixels on each side of the 994 x 635 view: 994 - 16 = 978 and 635 - 16
    // = 619. The list ends at the same right edge, 237 + 749 = 986 = 8 + 978.
    EXPECT_EQ(view->getContentControls().getBounds(), juce::Rectangle<int>(8, 8, 978, 619));
    EXPECT_EQ(view->getContentList().getBounds(), juce::Rectangle<int>(237, 8, 749, 619));

    RecordingBusListener bus(this->pi(), {Names::BROWSER_VIEW_TAB_CLICKED});
    // triggerClick() only posts the click, so both messages arrive later through the loop, in the
    // order of the clicks.
    view->getPacksButton().triggerClick();
    view->getContentButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 2; }, 2000));
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), this->kind);
    // isBool() checks the type as well as the value: a number 1 in place of true would fail.
    EXPECT_TRUE(bus.messages[0].value2.isBool() && static_cast<bool>(bus.messages[0].value2));
    EXPECT_TRUE(bus.messages[1].value2.isBool() && !static_cast<bool>(bus.messages[1].value2));

    view->setPacksShown(true);
    EXPECT_TRUE(view->getPackControls().isVisible());
    EXPECT_FALSE(view->getContentControls().isVisible());
    EXPECT_TRUE(view->getPacksButton().getToggleState());
    EXPECT_FALSE(view->getContentButton().getToggleState());
    EXPECT_TRUE(static_cast<bool>(this->session()[view->getInPackViewKey()]));
    // Only the session is left of the choice now, so the second view can have it from nowhere
    // else.
    view.reset();
    auto again = this->makeView(false);
    EXPECT_TRUE(again->isPacksShown()) << "back with the project";
    EXPECT_TRUE(again->getPackControls().isVisible());
}

TYPED_TEST(ContentViewTest, AQueryNamingAPackShowsTheContentListWithThePackInItsHeader)
{
    using T = TypeParam;
    using Pack = typename TestFixture::Pack;
    auto* records = this->processor.getDatabaseManager()->getRecords();
    typename QXVContentKind<T>::Author author;
    author.uuid = "0d8c5c2e-1111-4a3b-9c55-000000000001";
    author.name = "Orla Finch";
    Pack pack;
    pack.uuid = "0d8c5c2e-2222-4a3b-9c55-000000000002";
    pack.name = "Glass Rooms";
    pack.author_id = author.uuid;
    // value_or(false) makes an upsert that returns no value count as failed, just like one that
    // returns false.
    ASSERT_TRUE(records->upsertRecord(author).value_or(false));
    ASSERT_TRUE(records->upsertRecord(pack).value_or(false));

    auto view = this->makeView(false);
    // Starts from the pack list, so that the change to the content list can be seen to come from
    // the query.
    view->setPacksShown(true);
    auto query = this->template search<T>().getQuery();
    query.pack = pack.uuid;
    this->template search<T>().setQuery(query, true);
    ASSERT_TRUE(dispatchUntil([&] { return !view->isPacksShown(); }, 2000)) << "the content list is shown";
    this->template answer<T>(3, 1, 1);
    auto& list = view->getContentList();
    // The rows from answer() carry no pack, so these names can only come from the records stored
    // above.
    EXPECT_EQ(list.headerEntry.pack.name, "Glass Rooms");
    EXPECT_EQ(list.headerEntry.author.name, "Orla Finch");
    EXPECT_EQ(list.getRowState(0), 2);
    // Row 0 in state 2 holds the 183-pixel pack header and a normal 61-pixel row: 183 + 61 = 244.
    // Row 2 therefore starts after it and one plain row, at 244 + 61 = 305.
    EXPECT_EQ(list.getRowHeight(0), 244);
    EXPECT_EQ(list.getRowPosition(2), 244 + 61);

    // Rows that carry the pack and its author fill the header from there,
    // without waiting for the database a long write holds.
    {
        auto& lock = this->processor.getDatabaseManager()->getAccess().getLock();
        // Atomic because two threads use them: held reports that the writer has the lock, release
        // lets it stop before its time is up.
        std::atomic<bool> held{false}, release{false};
        std::thread writer(
            [&]
            {
                const juce::ScopedLock sl(lock);
                held = true;
                // The hold is limited to 300 * 5 ms = 1.5 s. A header that waited for the lock
                // would thus fail the 500 ms check below instead of hanging the test.
                for (int i = 0; i < 300 && !release; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        // The answer may be delivered only once the lock is really taken, or the check would prove
        // nothing. Use no ASSERT from the start of the thread to join(): an early return would
        // destroy a running std::thread, which ends the program.
        while (!held)
            std::this_thread::yield();
        QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> a;
        a.generation = this->template search<T>().getGeneration();
        a.page = a.totalPages = a.totalCount = 1;
        typename QXVBrowserSearch<T>::Row row;
        row.record.uuid = "0d8c5c2e-3333-4a3b-9c55-000000000003";
        row.pack = pack;
        // Differs from the stored name on purpose, so that the header shows which source it was
        // filled from.
        row.pack.name = "Glass Rooms, as the row has it";
        row.author = author;
        a.rows.push_back(row);
        const auto before = juce::Time::getMillisecondCounterHiRes();
        this->template search<T>().applyAnswer(std::move(a));
        runMessageLoopFor(10);
        const auto took = juce::Time::getMillisecondCounterHiRes() - before;
        // The time is already taken, so the writer can end early and join() need not wait for the
        // full 1.5 s.
        release = true;
        writer.join();
        EXPECT_LT(took, 500.0) << "the header waited for the database (held 1.5 s)";
        EXPECT_EQ(list.headerEntry.pack.name, "Glass Rooms, as the row has it");
        EXPECT_EQ(list.headerEntry.author.name, "Orla Finch");
    }

    // Escape inside a pack leaves it.
    list.escapeKeyPressed();
    ASSERT_TRUE(dispatchUntil([&] { return this->template search<T>().getQuery().pack.isEmpty(); }, 2000));
    this->template answer<T>(3, 1, 1);
    EXPECT_TRUE(list.headerEntry.pack.uuid.empty()) << "a query without a pack resets the header";
    EXPECT_EQ(list.getRowState(0), 0);
}

TYPED_TEST(ContentViewTest, AnEmptySearchInsideAPackKeepsThePackHeaderAboveTheFinalRow)
{
    using T = TypeParam;
    using Pack = typename TestFixture::Pack;
    auto* records = this->processor.getDatabaseManager()->getRecords();
    Pack pack;
    pack.uuid = "0d8c5c2e-2222-4a3b-9c55-000000000002";
    pack.name = "Glass Rooms";
    ASSERT_TRUE(records->upsertRecord(pack).value_or(false));

    // The library's own search answers (local mode, nothing matches).
    this->connectLocally();
    // Here the view is shown and the connection settled first, so setQuery() leads to a real
    // search, whose empty result replaces the answers that other tests hand in.
    auto view = this->makeView(true);
    auto query = this->template search<T>().getQuery();
    query.pack = pack.uuid;
    query.textSearch = "nothing like this";
    this->template search<T>().setQuery(query, true);
    ASSERT_TRUE(dispatchUntil([&] { return !view->isPacksShown(); }, 2000));
    this->settle();
    auto& list = view->getContentList();
    ASSERT_TRUE(list.isEnabled());
    EXPECT_TRUE(list.records.empty());
    // One row holds both the header and the final text, which is why it is 244 pixels high
    // although there are no records.
    ASSERT_EQ(list.getNumRows(), 1);
    EXPECT_EQ(list.getRowState(0), 2);
    EXPECT_EQ(list.getRowHeight(0), 244);
    auto* shown = list.getListBox().getComponentForRowIfOnscreen(0);
    ASSERT_NE(shown, nullptr);
    // The cast gives null if the list put the bare final row here, as it would then have no header
    // and no exit button.
    auto* container = dynamic_cast<QXVBrowserRowContainer<T>*>(shown->getCustomComponent());
    ASSERT_NE(container, nullptr) << "the row is the final row alone";
    ASSERT_EQ(container->getHeight(), 244);
    EXPECT_EQ(container->getRowTitle(), QXVFinalRowComponent::text);

    // The header with the pack, its heart, its download-all button and its
    // exit; the final row below it where the record row would be.
    auto* header = container->getHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->getBounds(), juce::Rectangle<int>(0, 0, container->getWidth(), 183));
    EXPECT_EQ(header->getPack().name, "Glass Rooms");
    EXPECT_TRUE(header->getExitButton().isVisible());
    EXPECT_TRUE(header->getFavorite().isVisible());
    EXPECT_EQ(header->getDownloadButton().getParentComponent(), header);
    auto* finalRow = container->getFinalRow();
    ASSERT_NE(finalRow, nullptr);
    EXPECT_TRUE(finalRow->isVisible());
    // Starts where the header ends, at 183, and fills the remaining 61 pixels. The record row
    // would take the same place, so it has to be hidden.
    EXPECT_EQ(finalRow->getBounds(), juce::Rectangle<int>(0, 183, container->getWidth(), 61));
    EXPECT_FALSE(container->getRecordRow().isVisible());

    // Painted: the header's backdrop covers its area, the final row's text
    // lies in the bottom 61 pixels.
    juce::Image image(juce::Image::ARGB, container->getWidth(), container->getHeight(), true);
    {
        juce::Graphics g(image);
        container->paintEntireComponent(g, false);
    }
    const juce::Colour text = QXVPalette::grey4;
    int covered = 0, textBelow = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Only fully opaque pixels within 5 steps of the text colour in each channel count,
            // which leaves out the blended edges of the letters.
            const bool isText = c.getAlpha() == 255 && std::abs(c.getRed() - text.getRed()) < 6 &&
                                std::abs(c.getGreen() - text.getGreen()) < 6 &&
                                std::abs(c.getBlue() - text.getBlue()) < 6;
            // The image starts fully transparent, so any alpha above 0 means that something was
            // painted there.
            if (y < 178 && c.getAlpha() > 0)
                ++covered;
            if (isText && y >= 183)
                ++textBelow;
        }
    // Nine tenths of the area must be covered: at a width of 100 that is more than 16020 of 17800
    // pixels.
    EXPECT_GT(covered, 178 * image.getWidth() * 9 / 10) << "the header's area is not painted";
    EXPECT_GT(textBelow, 20) << "no text in the final row";

    // The exit button leaves the pack from here.
    ASSERT_TRUE(header->getExitButton().isEnabled());
    header->getExitButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return this->template search<T>().getQuery().pack.isEmpty(); }, 2000));
    EXPECT_EQ(this->template search<T>().getQuery().textSearch, "nothing like this") << "the search stays";
    // Leaving the pack changes the query and so leads to another search; the row is compared only
    // after it has ended.
    this->settle();
    EXPECT_TRUE(list.headerEntry.pack.uuid.empty());
    EXPECT_EQ(list.getRowState(0), 0);
    EXPECT_EQ(list.getRowHeight(0), 61);
    EXPECT_EQ(this->rowText(list, 0), QXVFinalRowComponent::text);
}

TYPED_TEST(ContentViewTest, AHiddenViewStartsNoSearchAndShownAgainStartsOne)
{
    using T = TypeParam;
    // Needed before the listener is set up: with an undecided mode searches only wait, and no
    // start would be seen even in a visible view.
    this->connectLocally();
    auto view = this->makeView(false);
    RecordingBusListener starts(this->pi(), {Names::NEW_CONTENT_SEARCH_STARTING});
    auto query = this->template search<T>().getQuery();
    query.textSearch = "pad";
    this->template search<T>().setQuery(query, true);
    // That nothing happens cannot be waited for with a condition, so the loop runs for a fixed
    // time.
    runMessageLoopFor(50);
    EXPECT_TRUE(starts.messages.empty());
    // The dirty flag remembers the search that was held back; showing the parent below starts it,
    // and the flag is then cleared.
    EXPECT_TRUE(this->template search<T>().isDirty.load());

    this->parent.setVisible(true);
    ASSERT_TRUE(dispatchUntil([&] { return !starts.messages.empty(); }, 2000));
    this->settle();
    EXPECT_EQ(starts.messages.size(), 1u);
    EXPECT_FALSE(this->template search<T>().isDirty.load());

    // Switching lists starts the pack search only because its query is dirty; back, nothing.
    RecordingBusListener packStarts(this->pi(), {Names::NEW_PACK_SEARCH_STARTING});
    view->setPacksShown(true);
    this->settle();
    view->setPacksShown(false);
    view->setPacksShown(true);
    this->settle();
    // At most one: the first switch may start the pack search if its query is dirty, and the
    // second finds it clean. The content search was clean already, so its count stays at 1.
    EXPECT_LE(packStarts.messages.size(), 1u);
    EXPECT_EQ(starts.messages.size(), 1u);
}

TYPED_TEST(ContentViewTest, TheSpinnerShowsWhileTheShownSearchRuns)
{
    using T = TypeParam;
    auto view = this->makeView(false);
    this->template answer<T>(3, 1, 1);
    EXPECT_TRUE(view->getLoadingAnimation().isVisible()) << "the connection state is not known yet";
    EXPECT_FALSE(view->getContentList().isVisible());
    this->connectLocally();
    // With the connection known, a result now ends the wait, and the list takes the spinner's
    // place.
    this->template answer<T>(3, 1, 1);
    EXPECT_FALSE(view->getLoadingAnimation().isVisible());
    EXPECT_TRUE(view->getContentList().isVisible());
    EXPECT_TRUE(view->getContentList().isEnabled());
    EXPECT_TRUE(view->getContentControls().isVisible());

    // Imitates a running search: the flag and the start message are set by hand and no search
    // works behind them, so the spinner cannot vanish before it is checked. The answer below ends
    // this state.
    this->template search<T>().isSearching = true;
    this->pi()->getMessageManager()->postMessage(Names::NEW_CONTENT_SEARCH_STARTING, this->kind, 1, {}, {});
    runMessageLoopFor(20);
    EXPECT_TRUE(view->getLoadingAnimation().isVisible());
    EXPECT_TRUE(view->getLoadingAnimation().isCallingVBlankCallback());
    EXPECT_FALSE(view->getContentList().isVisible());
    // The spinner is centred on the list's area, to the right of the buttons, and not on the whole
    // view.
    EXPECT_EQ(view->getLoadingAnimation().getBounds().getCentre(),
              juce::Rectangle<int>(237, 8, 749, 619).getCentre());

    this->template answer<T>(3, 1, 1);
    EXPECT_FALSE(view->getLoadingAnimation().isVisible());
    EXPECT_FALSE(view->getLoadingAnimation().isCallingVBlankCallback()) << "no frames while idle";
    EXPECT_TRUE(view->getContentList().isVisible());
}

TYPED_TEST(ContentViewTest, SpaceStopsNothingWhileNoPreviewPlays)
{
    auto view = this->makeView(false);
    RecordingBusListener bus(this->pi(), {Names::AUDIO_PREVIEW_NODE_STOP});
    // False tells the caller that the key was not used, so it can be handled elsewhere.
    EXPECT_FALSE(view->getContentList().spaceKeyPressed());
    runMessageLoopFor(20);
    EXPECT_TRUE(bus.messages.empty());
    // Posts the stop directly to show that the listener does hear this message; without that, the
    // empty list above could also come from a listener that hears nothing.
    postAudioPreviewStop(this->pi());
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 1; }, 2000));
    EXPECT_TRUE(bus.messages[0].value1.isVoid() && bus.messages[0].value4.isVoid());
}
