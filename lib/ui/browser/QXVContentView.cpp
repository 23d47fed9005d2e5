/*
 * Keeps one page of the browser in step with two searches, one for a kind's packs and one for its
 * content, of which packsShown picks the one on view. Bus messages drive it: a finished search has
 * its query and rows copied into the matching list under the search's locks, then
 * _updateVisibility decides between that list and the spinner. A search is started only through
 * searchShownIfDirty, and only for the list on view while the view and its parent are visible. The
 * pack or content choice is read from the session tree at construction and written back by
 * setPacksShown. Rows are drawn from the lists' own copies, so a running search can't change them
 * midway.
 */
#include "QXVContentView.h"

#include "constants/QXVMessageNames.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
// Tests the var's type before converting it, since a conversion alone would accept too much: an
// empty var converts to 0 and would match a kind numbered 0, and text is parsed as a number.
// Doubles are truncated, so 1.0 matches kind 1.
bool isKind(const juce::var& value, int kind)
{
    return (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()) &&
           static_cast<int>(value) == kind;
}

constexpr int loadingSize = 48;
} // namespace

template <typename T> const char* QXVContentView<T>::contentButtonText()
{
    if constexpr (std::is_same_v<T, QXVDBSample>)
        return "Samples";
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        return "Wavetables";
    else
        return "Presets";
}

// Builds the bars and lists before listening, because handleMessage uses them without null checks.
// The stored choice is read after that, and the first _updateVisibility comes last, once
// packsShown is settled and both lists are filled.
template <typename T>
QXVContentView<T>::QXVContentView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), inPackViewKey(QXVMessageNames::browserInPackView(kindNumber))
{
    const auto makeTab = [this, processorInterface](const char* text, bool showsPacks)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::EngineTabs);
        button->setButtonText(text);
        // A click must not light the button by itself: the toggle states follow packsShown and are
        // set only in the constructor and in setPacksShown. The click just posts the kind and the
        // wanted list on the bus, a message this view does not listen for.
        button->setClickingTogglesState(false);
        button->onClick = [this, showsPacks]
        {
            if (auto* bus = getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager()
                                                               : nullptr)
                bus->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, kindNumber, showsPacks, {}, {});
        };
        return button;
    };
    contentButton = makeTab(contentButtonText(), false);
    packsButton = makeTab("Packs", true);

    contentControls = std::make_unique<QXVBrowserSearchControls<T>>(processorInterface);
    packControls = std::make_unique<QXVBrowserSearchControls<Pack>>(processorInterface);
    for (juce::Component* bar : {static_cast<juce::Component*>(contentControls.get()),
                                 static_cast<juce::Component*>(packControls.get())})
        addChildComponent(*bar);
    // The bars fill the view, which clips their shadows away: drawing them
    // would cost a full-page image draw for nothing on every repaint.
    contentControls->getShadow().setDrawingEnabled(false, false);
    packControls->getShadow().setDrawingEnabled(false, false);

    contentList = std::make_unique<QXVContentListBox<T>>(processorInterface);
    packList = std::make_unique<QXVPackListBox<Pack>>(processorInterface);
    addChildComponent(*contentList);
    addChildComponent(*packList);
    loading = std::make_unique<QXVLoadingAnimation>(processorInterface);
    // It spins over the bars' still backplate (the lists are hidden meanwhile).
    loading->setKeepsBackdrop(true);
    addChildComponent(*loading);
    // The tab buttons are added after the bars and so lie in front of them; the bars' area covers
    // the same corner, and behind them the buttons could be neither seen nor clicked.
    addAndMakeVisible(*packsButton);
    addAndMakeVisible(*contentButton);

    for (const char* name :
         {QXVMessageNames::NEW_CONTENT_SEARCH_STARTING, QXVMessageNames::NEW_PACK_SEARCH_STARTING,
          QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED, QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED,
          QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, QXVMessageNames::PACK_REMOVED_FROM_LIBRARY,
          QXVMessageNames::NETWORK_CONNECTION_GAINED, QXVMessageNames::NETWORK_CONNECTION_LOST,
          QXVMessageNames::CONTENT_QUERY_CHANGED, QXVMessageNames::PACK_QUERY_CHANGED,
          QXVMessageNames::BROWSER_ENTERED_CLOUD_MODE, QXVMessageNames::BROWSER_ENTERED_LOCAL_MODE})
        listenForMessage(name);

    packControls->refreshFromSearch();
    contentControls->refreshFromSearch();

    // The project's choice of list; a value that is no bool or number reads false.
    const auto stored = browserSessionTree(processorInterface).getProperty(inPackViewKey);
    packsShown = (stored.isBool() || stored.isInt() || stored.isInt64() || stored.isDouble()) &&
                 static_cast<bool>(stored);
    // packsShown was assigned directly, so the buttons are set here by hand. setPacksShown would
    // return early for the unchanged value, or, when forced, write the property back to the
    // session tree.
    packsButton->setToggleState(packsShown, juce::dontSendNotification);
    contentButton->setToggleState(!packsShown, juce::dontSendNotification);

    // Results a search already holds (an editor opened again) show at once.
    _refreshListFromSearch(false, true);
    _refreshListFromSearch(false, false);
    _updateVisibility();
}

// Messages and parent callbacks are cut off first, since both lead to code that uses the children.
// watchedParent turns null by itself when the parent was deleted earlier, so the listener is
// removed only from a living parent.
template <typename T> QXVContentView<T>::~QXVContentView()
{
    unlistenAll();
    if (watchedParent != nullptr)
        watchedParent->removeComponentListener(this);
    // The resets fix the deletion order. unique_ptr::reset clears the pointer before it deletes
    // the object, so a focus request raised while a list is being deleted finds null in
    // createKeyboardFocusTraverser.
    contentButton.reset();
    packsButton.reset();
    contentControls.reset();
    packControls.reset();
    loading.reset();
    contentList.reset();
    packList.reset();
}

// Dereferences without a check, so it may be called only while both lists exist, not once the
// destructor has begun its resets.
template <typename T> juce::Component& QXVContentView<T>::shownList()
{
    if (packsShown)
        return *packList;
    return *contentList;
}

// Positions are fixed and ignore the view's own size. Bars and lists end at the same right edge (8
// + 978 = 237 + 749 = 986), and the two tab buttons end at 236, just left of the lists. The 48
// pixel spinner is centred over the lists, at x = 237 + (749 - 48) / 2 = 587.
template <typename T> void QXVContentView<T>::resized()
{
    const juce::Rectangle<int> bars(barsX, barsY, barsWidth, barsHeight);
    contentControls->setBounds(bars);
    packControls->setBounds(bars);
    packsButton->setBounds(9, 8, 113, 33);
    contentButton->setBounds(123, 8, 113, 33);
    const juce::Rectangle<int> lists(listsX, barsY, listsWidth, barsHeight);
    contentList->setBounds(lists);
    packList->setBounds(lists);
    loading->setBounds(lists.withSizeKeepingCentre(loadingSize, loadingSize));
}

// Checks only the visible flags of the view and its parent, which is less than isShowing asks: a
// hidden component further up does not hold the search back. The search of the list not on view is
// left alone until that list is chosen.
template <typename T> void QXVContentView<T>::searchShownIfDirty()
{
    auto* parent = getParentComponent();
    if (!isVisible() || parent == nullptr || !parent->isVisible())
        return;
    if (packsShown)
    {
        if (auto* search = browserSearchOf<Pack>(getProcessorInterface()))
            search->searchIfDirty();
    }
    else if (auto* search = browserSearchOf<T>(getProcessorInterface()))
    {
        search->searchIfDirty();
    }
}

// packsShown has to change first, since searchShownIfDirty, _updateVisibility and the focus
// traverser all read it. The search is asked for before _updateVisibility looks at isSearching.
// With force, an unchanged value is stored and applied again.
template <typename T> void QXVContentView<T>::setPacksShown(bool shown, bool force)
{
    if (shown == packsShown && !force)
        return;
    packsShown = shown;
    if (isShowing())
        searchShownIfDirty();
    // Without a valid session tree the switch still takes effect but is not stored. The null undo
    // manager keeps it out of any undo history.
    if (auto tree = browserSessionTree(getProcessorInterface()); tree.isValid())
        tree.setProperty(inPackViewKey, shown, nullptr);
    packsButton->setToggleState(shown, juce::dontSendNotification);
    contentButton->setToggleState(!shown, juce::dontSendNotification);
    _updateVisibility();
    resized();
}

// Only the search of the list on view counts as busy, so a content search running behind the pack
// list shows no spinner. A missing search counts as idle, but a missing request manager or an
// unknown connection state keeps the spinner up and the list hidden.
template <typename T> void QXVContentView<T>::_updateVisibility()
{
    auto* processorInterface = getProcessorInterface();
    bool busy = false;
    if (packsShown)
    {
        if (auto* search = browserSearchOf<Pack>(processorInterface))
            busy = search->isSearching.load();
    }
    else if (auto* search = browserSearchOf<T>(processorInterface))
    {
        busy = search->isSearching.load();
    }
    auto* requests = processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr;
    const bool spinning = busy || requests == nullptr || !requests->isConnectionStateKnown();

    loading->setVisible(spinning);
    loading->setCallVBlankCallback(spinning);

    // The shown bar stays usable while its search runs, so that the search can be refined.
    contentControls->setVisible(!packsShown);
    packControls->setVisible(packsShown);
    contentControls->setEnabled(true);
    packControls->setEnabled(true);

    auto& list = shownList();
    auto& other =
        packsShown ? static_cast<juce::Component&>(*contentList) : static_cast<juce::Component&>(*packList);
    other.setVisible(false);
    list.setVisible(!spinning);
    list.setEnabled(!spinning);

    if (!spinning && isShowing())
    {
        // Not while the user is typing into one of the bars.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const bool editing = focused != nullptr && dynamic_cast<juce::TextEditor*>(focused) != nullptr &&
                             (contentControls->isParentOf(focused) || packControls->isParentOf(focused));
        if (!editing)
        {
            // The list was made visible above, which has to come first: JUCE gives keyboard focus
            // only to a component that is showing.
            auto& box = packsShown ? packList->getListBox() : contentList->getListBox();
            box.grabKeyboardFocus();
        }
    }
}

// Copies a search's query and entries into one list, whether or not that list is on view, so
// switching lists needs no refill. Without a search the list keeps its former rows. The selection
// and scroll position are reset only for new results on page 1; later pages and removals leave the
// user's place.
template <typename T> void QXVContentView<T>::_refreshListFromSearch(bool resultsChanged, bool isPack)
{
    auto* processorInterface = getProcessorInterface();
    if (isPack)
    {
        auto& list = *packList;
        list.nextPageRequested = false;
        if (auto* search = browserSearchOf<Pack>(processorInterface))
        {
            // Both locks are held until the copies are done, so the query and the entries belong
            // together. Take them in this order, query before results, wherever both are needed,
            // or two threads could block each other.
            const std::lock_guard<std::recursive_mutex> queryGuard(search->queryLock);
            list.shownQuery = search->getQuery();
            const std::lock_guard<std::recursive_mutex> guard(search->results.resultsLock);
            list.results = search->results.entries;
        }
        if (list.shownQuery.page == 1 && resultsChanged)
            list.deselectAndScrollToTop();
    }
    else
    {
        auto& list = *contentList;
        list.nextPageRequested = false;
        if (auto* search = browserSearchOf<T>(processorInterface))
        {
            const std::lock_guard<std::recursive_mutex> queryGuard(search->queryLock);
            list.shownQuery = search->getQuery();
            const std::lock_guard<std::recursive_mutex> guard(search->results.resultsLock);
            list.records = search->results.entries;
        }
        if (list.shownQuery.page == 1)
        {
            list.clearRowStates();
            if (resultsChanged)
                list.deselectAndScrollToTop();
            // Decided on page 1 only, so the header found there stays while further pages of the
            // same pack arrive. A query without a pack empties it, or the previous pack's header
            // would remain.
            if (list.shownQuery.pack.isNotEmpty())
            {
                _fillPackHeader(list);
                list.setRowState(0, 2, false);
            }
            else
            {
                list.headerEntry = {};
            }
        }
        list.fillPageDetails();
    }

    QXVBrowserListBox& list =
        isPack ? static_cast<QXVBrowserListBox&>(*packList) : static_cast<QXVBrowserListBox&>(*contentList);
    // The list may have shrunk: with row 9 selected and 9 rows left (0 to 8), the selection points
    // past the end and is dropped. No selection is -1 and passes the test.
    auto& box = list.getListBox();
    if (box.getSelectedRow() >= list.getNumRows())
        box.selectRow(-1);
    if (box.getViewport().setSingleSteps(20, 15))
        box.getViewport().updateContents(true);
    box.updateContent();
    if (!list.restoreScrollPosition())
        list.saveScrollPosition();
}

// Expects shownQuery and records to be filled already, and a pack uuid in the query. The content
// search's locks are released by then, so the pack search's results lock is taken on its own.
template <typename T> void QXVContentView<T>::_fillPackHeader(QXVContentListBox<T>& list)
{
    // The pack and its author come with every row of the pack's content, and
    // with the pack's own row of the pack search the user opened it from; the
    // database is read only when neither holds it (no row matches), since the
    // message thread would wait there behind a long write.
    const auto uuid = list.shownQuery.pack.toStdString();
    const auto takeFrom = [&list, &uuid](const auto& entries)
    {
        for (const auto& entry : entries)
            if (entry.pack.uuid == uuid)
            {
                list.headerEntry.pack = entry.pack;
                list.headerEntry.author = entry.author;
                return true;
            }
        return false;
    };
    if (takeFrom(list.records))
        return;
    auto* processorInterface = getProcessorInterface();
    if (auto* packs = browserSearchOf<Pack>(processorInterface))
    {
        const std::lock_guard<std::recursive_mutex> guard(packs->results.resultsLock);
        if (takeFrom(packs->results.entries))
            return;
    }
    // Cleared before the database is asked, so a pack that isn't found leaves an empty header
    // instead of the previous pack's, and a missing author leaves just the author empty.
    list.headerEntry = {};
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    Pack pack;
    if (records != nullptr && records->template getRecord<Pack>(uuid, pack))
    {
        list.headerEntry.pack = pack;
        typename QXVContentKind<T>::Author author;
        if (records->template getRecord<typename QXVContentKind<T>::Author>(pack.author_id, author))
            list.headerEntry.author = author;
    }
}

// Runs for the first cloud or local mode message only; the flag is never reset, so later mode
// changes update the visibility but not the bars.
template <typename T> void QXVContentView<T>::refreshBarsOnce()
{
    if (barsRefreshedForMode)
        return;
    barsRefreshedForMode = true;
    packControls->refreshFromSearch();
    contentControls->refreshFromSearch();
}

template <typename T> void QXVContentView<T>::refresh()
{
    ++refreshCount;
    if (packsShown)
        packControls->refreshFromSearch();
    else
        contentControls->refreshFromSearch();
    _updateVisibility();
}

template <typename T> void QXVContentView<T>::followFrameCallbacks()
{
    // A view of another browser tab, or on a hidden page, runs no frames.
    auto* parent = getParentComponent();
    setFrameCallbacksSuspendedBelow(*this, !isVisible() || (parent != nullptr && !parent->isVisible()));
}

template <typename T> void QXVContentView<T>::visibilityChanged()
{
    followFrameCallbacks();
    searchShownIfDirty();
    if (isShowing())
        _updateVisibility();
}

// JUCE calls this for a change anywhere above the view, so an unchanged direct parent returns
// early. Otherwise the listener moves from the old parent to the new one; with no parent, nothing
// is watched.
template <typename T> void QXVContentView<T>::parentHierarchyChanged()
{
    if (watchedParent.getComponent() == getParentComponent())
        return;
    if (watchedParent != nullptr)
        watchedParent->removeComponentListener(this);
    watchedParent = getParentComponent();
    if (watchedParent != nullptr)
        watchedParent->addComponentListener(this);
    followFrameCallbacks();
}

// Needed because JUCE calls visibilityChanged only for a component's own flag, not when its parent
// is hidden or shown. Hiding just suspends the frame callbacks; showing also starts a changed
// search and refreshes the spinner and list.
template <typename T> void QXVContentView<T>::componentVisibilityChanged(juce::Component& component)
{
    if (&component != watchedParent.getComponent())
        return;
    followFrameCallbacks();
    if (component.isVisible())
    {
        searchShownIfDirty();
        if (isShowing())
            _updateVisibility();
    }
}

// Reads the list pointers directly instead of calling shownList, which would dereference a null
// one. The traverser keeps a reference to the list box, so it must not outlive that list.
template <typename T>
std::unique_ptr<juce::ComponentTraverser> QXVContentView<T>::createKeyboardFocusTraverser()
{
    // Focus goes to the shown list.
    struct ShownListTraverser : public juce::KeyboardFocusTraverser
    {
        explicit ShownListTraverser(juce::Component& list) : list(list) {}
        juce::Component* getDefaultComponent(juce::Component*) override { return &list; }
        juce::Component& list;
    };
    // While the view is being taken apart (the editor closing with the focus
    // in a list or a field), the shown list may be gone already: the focus
    // then finds its way as it would anywhere else.
    auto* list = packsShown ? static_cast<QXVBrowserListBox*>(packList.get())
                            : static_cast<QXVBrowserListBox*>(contentList.get());
    if (list == nullptr)
        return std::make_unique<juce::KeyboardFocusTraverser>();
    return std::make_unique<ShownListTraverser>(list->getListBox());
}

template <typename T> void QXVContentView<T>::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    // The pack case is told by the text of the name, so the result and removal messages for packs
    // must contain "PACK" in capitals, and those for content must not.
    const bool isPack = name.contains("PACK");
    namespace N = QXVMessageNames;
    if (name == N::NEW_CONTENT_SEARCH_STARTING || name == N::NEW_PACK_SEARCH_STARTING)
    {
        if (isKind(message->value1, kindNumber))
            _updateVisibility();
    }
    else if (name == N::CONTENT_SEARCH_RESULTS_CHANGED || name == N::PACK_SEARCH_RESULTS_CHANGED)
    {
        if (isKind(message->value1, kindNumber))
        {
            // The rows are refilled first, so the list already holds the new ones when
            // _updateVisibility brings it back.
            _refreshListFromSearch(true, isPack);
            _updateVisibility();
        }
    }
    else if (name == N::CONTENT_REMOVED_FROM_LIBRARY || name == N::PACK_REMOVED_FROM_LIBRARY)
    {
        // Removal messages carry the kind in value2, unlike the search and query messages, which
        // carry it in value1.
        if (isKind(message->value2, kindNumber))
            _refreshListFromSearch(false, isPack);
    }
    else if (name == N::NETWORK_CONNECTION_GAINED || name == N::NETWORK_CONNECTION_LOST)
    {
        _updateVisibility();
    }
    else if (name == N::CONTENT_QUERY_CHANGED || name == N::PACK_QUERY_CHANGED)
    {
        if (!isKind(message->value1, kindNumber))
            return;
        // A content query that names a pack means the user is browsing into it, so the view
        // switches to the content list. setPacksShown does nothing if that list is already on
        // view, which is why the search is asked for again below.
        if (name == N::CONTENT_QUERY_CHANGED)
            if (auto* search = browserSearchOf<T>(getProcessorInterface());
                search != nullptr && search->getQuery().pack.isNotEmpty())
                setPacksShown(false);
        searchShownIfDirty();
    }
    else if (name == N::BROWSER_ENTERED_CLOUD_MODE || name == N::BROWSER_ENTERED_LOCAL_MODE)
    {
        refreshBarsOnce();
        _updateVisibility();
    }
}

// The member definitions live in this source file, so a further kind needs its own line here and a
// matching extern declaration in the header, or its users fail to link.
template class QXVContentView<QXVDBSample>;
template class QXVContentView<QXVDBWavetable>;
template class QXVContentView<QXVDBPreset>;
