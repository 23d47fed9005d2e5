/*
 * Keeps a panel of search controls and a search query in step, for three kinds of content and
 * their three pack kinds. A change in a control gathers the state of all of them into a fresh
 * query for the kind's search; when that search reports results, its query and tags are written
 * back into the controls. The last query taken back is kept, because the next gathering and the
 * text field need it to tell what the user changed since. The pack filter has no control here, so
 * it is carried from the search's query into the next one. Shuffling bypasses the gathering and
 * reseeds the content search and the pack search directly.
 */
#include "QXVBrowserSearchControls.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "ui/toolkit/QXVLooks.h"

#include <QXVBinaryData.h>

#include <cstdio>

// The per-kind constants.
template <typename T> const char* QXVSearchControlsKind<T>::placeholder()
{
    // The last branch takes whatever kind is not named above it, so a new kind compiles without an
    // error and shows the sound pack text until it gets its own branch.
    if constexpr (std::is_same_v<T, QXVDBPreset>)
        return "Search presets...";
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        return "Search wavetables...";
    else if constexpr (std::is_same_v<T, QXVDBSample>)
        return "Search sounds...";
    else if constexpr (std::is_same_v<T, QXVDBPresetPack>)
        return "Search preset packs...";
    else if constexpr (std::is_same_v<T, QXVDBWavetablePack>)
        return "Search wavetable packs...";
    else
        return "Search sound packs...";
}

template <typename T> juce::StringArray QXVSearchControlsKind<T>::categoryNames()
{
    // _applyControlsToQuery looks these two names up by their text and turns them into flags. A
    // name changed only here would be sent as an ordinary tag instead.
    if constexpr (isPack)
        return {"User", "Favorites"};
    else if constexpr (std::is_same_v<T, QXVDBPreset>)
        return presetCategoryNames();
    else if constexpr (std::is_same_v<T, QXVDBWavetable>)
        return wavetableCategoryNames();
    else
        return sampleCategoryNames();
}

template <typename T> const char* QXVSearchControlsKind<T>::resultsMessage()
{
    // The three content kinds share one message and the three pack kinds the other, so a receiver
    // must also compare the kind number that comes with it.
    return isPack ? QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED
                  : QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED;
}

template <typename T> const char* QXVSearchControlsKind<T>::removalMessage()
{
    return isPack ? QXVMessageNames::PACK_REMOVED_FROM_LIBRARY
                  : QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY;
}

void drawSearchControlsBackplate(juce::Graphics& g, int width, int height)
{
    // A component without a size yet has nothing to draw, and the divisions by w and h below rely
    // on sizes above zero.
    if (width <= 0 || height <= 0)
        return;
    // Resampling the 1956 x 1238 picture costs some 15 ms a paint; the bars
    // share one copy at the pixel size they are drawn at, which then goes to
    // the screen unscaled.
    struct Scaled
    {
        juce::Image image;
        int width = 0, height = 0;
    };
    // One copy for all callers, holding the last size only: a bar of another size, or the same bar
    // on a display of another scale, replaces it and pays for the resampling again.
    static Scaled scaled;
    // Sizes the copy in physical pixels: 229 x 600 at scale 2 gives 458 x 1200.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt(static_cast<float>(width) * scale);
    const int h = juce::roundToInt(static_cast<float>(height) * scale);
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return;
    if (scaled.image.isNull() || scaled.width != w || scaled.height != h)
    {
        const auto source = QXVEmbeddedImages::get(QXVBinaryData::browser_search_controls_backplate_png,
                                                   QXVBinaryData::browser_search_controls_backplate_pngSize);
        if (source.isNull())
            return;
        scaled.image = source.rescaled(w, h, juce::Graphics::highResamplingQuality);
        scaled.width = w;
        scaled.height = h;
    }
    // Undoes the display scale that is already in w and h. For 229 drawn from 458 pixels the
    // factor is 0.5, which the context's own scale of 2 brings back to one picture pixel per
    // screen pixel.
    g.drawImageTransformed(scaled.image,
                           juce::AffineTransform::scale(static_cast<float>(width) / static_cast<float>(w),
                                                        static_cast<float>(height) / static_cast<float>(h)));
}

juce::String describeSearchControlsQuery(const QXVBackendSearchQueryData& query)
{
    char shuffle[32];
    // %g drops trailing zeros, so a seed of 0.5 is logged as 0.5 and an unset one of zero as 0.
    std::snprintf(shuffle, sizeof(shuffle), "%g", static_cast<double>(query.userShuffleSeed));
    const auto flag = [](bool b) { return juce::String(b ? "1" : "0"); };
    juce::String text;
    text << "TEXT: " << query.textSearch << "\n"
         << "SELECTED TAGS: " << query.selectedTags.joinIntoString(", ") << "\n"
         << "PACK: " << query.pack << "\n"
         << "SHUFFLE: " << shuffle << "\n"
         << "FAVORITE: " << flag(query.favoritesOnly) << "\n"
         << "DOWNLOADED: " << flag(query.downloadedOnly) << "\n"
         << "USER: " << flag(query.userOnly) << "\n"
         << "CLOUD SEARCH: " << flag(query.isCloudSearch) << "\n";
    return text;
}

template <typename T>
QXVBrowserSearchControls<T>::QXVBrowserSearchControls(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), categoryNames(Kind::categoryNames())
{
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack2);

    textBar = std::make_unique<QXVBrowserTextBar>(processorInterface, Kind::placeholder());
    textBar->onTextCommitted = [this] { _applyControlsToQuery(); };
    addAndMakeVisible(*textBar);

    // Pack kinds have no library filter: the pointer stays null for them, which is why code shared
    // by all kinds tests it before use.
    if constexpr (!Kind::isPack)
    {
        libraryFilter = std::make_unique<QXVBrowserLibraryFilter>(processorInterface);
        libraryFilter->onFilterChanged = [this] { _applyControlsToQuery(); };
        addAndMakeVisible(*libraryFilter);
    }

    categories = std::make_unique<QXVBrowserCategories>(processorInterface, categoryNames, Kind::isPack);
    categories->onSelectionChanged = [this] { _applyControlsToQuery(); };
    addAndMakeVisible(*categories);

    tags = std::make_unique<QXVBrowserTags>(processorInterface, Kind::kindNumber);
    tags->onSelectionChanged = [this] { _applyControlsToQuery(); };
    addAndMakeVisible(*tags);

    clearShuffle = std::make_unique<QXVBrowserClearShuffle>(processorInterface);
    clearShuffle->onReset = [this] { reset(); };
    clearShuffle->onShuffle = [this] { shuffle(); };
    addAndMakeVisible(*clearShuffle);

    volumeSlider = std::make_unique<QXVBrowserVolumeSlider>(processorInterface);
    addAndMakeVisible(*volumeSlider);

    // Registered after the children exist, since an arriving message leads to refreshFromSearch,
    // which uses them without a test.
    listenForMessage(Kind::resultsMessage());
    listenForMessage(Kind::removalMessage());
    if constexpr (std::is_same_v<T, QXVDBPreset>)
    {
        listenForMessage(QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE);
        listenForMessage(QXVMessageNames::PRESET_SAVED);
    }
}

template <typename T> QXVBrowserSearchControls<T>::~QXVBrowserSearchControls()
{
    // Comes first, so that no message reaches handleMessage while the children it works on are
    // being deleted.
    unlistenAll();
    volumeSlider.reset();
    clearShuffle.reset();
    tags.reset();
    categories.reset();
    libraryFilter.reset();
    textBar.reset();
}

// Null without a processor, a content manager or a search for this kind; callers must test the
// result.
template <typename T> QXVBrowserSearch<T>* QXVBrowserSearchControls<T>::getSearch() const
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr;
}

template <typename T> void QXVBrowserSearchControls<T>::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == Kind::resultsMessage())
    {
        // Presets refresh on results of any page, the other kinds only when value2 is 1, so later
        // pages leave their controls alone.
        const bool anyPage = std::is_same_v<T, QXVDBPreset>;
        if (static_cast<int>(message->value1) == Kind::kindNumber &&
            (anyPage || static_cast<int>(message->value2) == 1))
            refreshFromSearch();
    }
    else if (name == Kind::removalMessage())
    {
        // This message carries the kind in value2, whereas the results message carries it in
        // value1.
        if (static_cast<int>(message->value2) == Kind::kindNumber)
            refreshFromSearch();
    }
    else if (std::is_same_v<T, QXVDBPreset> &&
             (name == QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE ||
              name == QXVMessageNames::PRESET_SAVED))
    {
        // A rescan or a saved preset matters here only while the list is limited to user content;
        // the same controls are then sent again to fetch the new state.
        if (lastQuery.userOnly)
            _applyControlsToQuery();
    }
}

template <typename T> void QXVBrowserSearchControls<T>::refreshFromSearch()
{
    auto* search = getSearch();
    if (search == nullptr)
        return;
    const auto query = search->getQuery();
    std::vector<QXVDrilldownTag> drilldownTags;
    {
        // The lock covers only the copy of the tags, so the controls are updated from it without
        // holding up whoever fills the results.
        const std::lock_guard<std::recursive_mutex> guard(search->results.resultsLock);
        drilldownTags = search->results.drilldownTags;
    }
    packFilter = query.pack;
    categories->setFromQuery(query);
    tags->updateFromSearchState(drilldownTags, query);
    // Text the user is typing, or has just committed (the field hands on its
    // Return a message later), is theirs: results of an earlier search that
    // arrive meanwhile do not write the query they were made for over it.
    auto& field = textBar->getEditor();
    // Example: the last query held "ba", the field has the focus and reads "bass". Results for
    // "ba" then leave the field as it is. Without focus, or with the text unchanged since the last
    // query, the field follows the search.
    const bool userEditing = field.hasKeyboardFocus(true) && field.getText() != lastQuery.textSearch;
    if (!userEditing && field.getText() != query.textSearch)
        field.setText(query.textSearch, true);
    if (libraryFilter != nullptr)
        libraryFilter->setStates(query.userOnly, query.favoritesOnly, query.downloadedOnly);
    // Stored last, because the test on the text field above needs the previous query. It therefore
    // trails the controls until results arrive, which lets _applyControlsToQuery see what was
    // switched off.
    lastQuery = query;
}

// Builds the query from nothing, so a setting that is not copied in here falls back to its default
// with every change of a control.
template <typename T> void QXVBrowserSearchControls<T>::_applyControlsToQuery()
{
    if (processorInterface == nullptr)
        return;
    if (auto* bus = processorInterface->getMessageManager())
        bus->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {});

    QXVBackendSearchQueryData query;
    query.sort = getBrowserSortType(processorInterface);
    auto selectedCategories = categories->getSelectedCategories();
    auto selectedTags = tags->getSelectedTags();

    if constexpr (Kind::isPack)
    {
        query.isPackSearch = true;
        // Both pack categories become flags and leave the list, so that they are not sent as tags
        // too: with "User" and "Favorites" selected, both flags are set and no category remains.
        const int favorites = selectedCategories.indexOf("Favorites");
        if (favorites >= 0)
        {
            selectedCategories.remove(favorites);
            query.favoritesOnly = true;
        }
        if (!selectedCategories.isEmpty())
        {
            const int user = selectedCategories.indexOf("User");
            if (user >= 0)
            {
                selectedCategories.remove(user);
                query.userOnly = true;
            }
        }
    }
    else
    {
        // A selected category shows as a button and as a tag row: switched
        // off in either place, it goes.
        for (const auto& name : categoryNames)
        {
            // Only names in the last query can have been switched off; one selected just now in a
            // single place must stay. Example: "Bass" was in the last query and its button is
            // released while its tag row is still lit. The two differ, so it is taken out of both
            // lists; otherwise the row would add it again.
            if (!lastQuery.selectedTags.contains(name))
                continue;
            const bool asButton = selectedCategories.contains(name);
            const bool asRow = selectedTags.contains(name);
            if (asButton != asRow)
            {
                selectedCategories.removeString(name);
                selectedTags.removeString(name);
            }
        }
    }

    query.textSearch = textBar->getEditor().getText();
    query.pack = packFilter;
    // A category can be selected as a button and as a row at once; adding it only when absent
    // keeps it in the query a single time.
    for (const auto& name : selectedCategories)
        query.selectedTags.addIfNotAlreadyThere(name);
    for (const auto& name : selectedTags)
        query.selectedTags.addIfNotAlreadyThere(name);
    query.userShuffleSeed = shuffleValue;

    if constexpr (!Kind::isPack)
    {
        query.downloadedOnly = libraryFilter->isDownloadedOnly();
        query.favoritesOnly = libraryFilter->isFavoritesOnly();
        query.userOnly = libraryFilter->isUserOnly();
        // Leaving the user filter also drops the downloaded filter, even if its button is still
        // lit. The button follows when refreshFromSearch takes the query back.
        if (lastQuery.userOnly && !query.userOnly)
            query.downloadedOnly = false;
    }

    processorInterface->log() << QXVLogLevel::DEBUG << describeSearchControlsQuery(query);
    if (auto* search = getSearch())
        search->setQuery(query, true);
}

template <typename T> void QXVBrowserSearchControls<T>::reset()
{
    packFilter = {};
    shuffleValue = 0.0f;
    textBar->clearText();
    // Clearing keeps the user filter as it is and switches off only favorites and downloaded.
    if (libraryFilter != nullptr)
        libraryFilter->setStates(libraryFilter->isUserOnly(), false, false);
    // Buttons and rows change silently, so that one query goes out at the end rather than one for
    // each of them.
    for (auto& button : categories->buttons)
        button->setToggleState(false, juce::dontSendNotification);
    for (auto& row : tags->rows)
        row->setToggleState(false, juce::dontSendNotification);
    _applyControlsToQuery();
}

template <typename T> void QXVBrowserSearchControls<T>::shuffle()
{
    const float value = juce::jlimit(-1.0f, 1.0f, QXVShuffleSources::draw());
    // Stored before the manager is looked up, so later queries from _applyControlsToQuery carry
    // the same seed and keep the order.
    shuffleValue = value;
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    if (manager == nullptr)
        return;
    const auto reseed = [value](auto* search)
    {
        if (search == nullptr)
            return;
        // Starts from the search's own query, so its text, tags and filters survive and only the
        // seed changes.
        auto query = search->getQuery();
        query.userShuffleSeed = value;
        search->setQuery(query, false);
    };
    reseed(manager->template getBrowserSearch<typename Kind::Content>());
    reseed(manager->template getBrowserSearch<typename Kind::Pack>());
    // Set once both searches hold the new seed.
    manager->setBrowserSortType(0);
}

// The children sit at fixed places and only the shadow outline follows the size. The lines drawn
// in paint repeat these numbers, so the two must be changed together.
template <typename T> void QXVBrowserSearchControls<T>::resized()
{
    juce::Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                                9.0f, 9.0f, true, true, true, true);
    getShadow().setShadowPath(outline);

    textBar->setBounds(9, 43, 210, 24);
    if (libraryFilter != nullptr)
        libraryFilter->setBounds(1, 76, 228, 18);
    // Without the filter row, which takes 76 to 94, the pack categories can start higher and run
    // from 68 to 292. The others run from 99 to 289; both end above the tags at 295.
    if constexpr (Kind::isPack)
        categories->setBounds(1, 68, 228, 224);
    else
        categories->setBounds(1, 99, 227, 190);
    tags->setBounds(12, 295, 202, 255);
    clearShuffle->setBounds(0, 556, 228, 32);
    volumeSlider->setBounds(59, 599, 138, 8);
}

template <typename T> void QXVBrowserSearchControls<T>::paint(juce::Graphics& g)
{
    drawSearchControlsBackplate(g, getWidth(), getHeight());
    const auto speaker = QXVEmbeddedImages::get(QXVBinaryData::browser_sound_icon_png,
                                                QXVBinaryData::browser_sound_icon_pngSize);
    g.drawImage(speaker, juce::Rectangle<float>(37.0f, 596.0f, 15.0f, 13.0f),
                juce::RectanglePlacement::stretchToFit);

    g.setColour(QXVPalette::grey7);
    g.drawRect(228, 1, 1, getHeight() - 2, 1);
    g.drawRect(2, 33, 226, 1, 1);
    g.drawRect(114, 10, 1, 16, 1);
    g.drawRect(2, 556, 226, 1, 1);
    g.drawRect(2, 587, 226, 1, 1);
    // Splits the 228 wide clear and shuffle bar in half, between the lines at 556 and 587.
    g.drawRect(114, 557, 1, 30, 1);
    if constexpr (!Kind::isPack)
    {
        // Three separators 57 apart cut the 228 wide filter row into four equal cells.
        g.drawRect(57, 76, 1, 18, 1);
        g.drawRect(114, 76, 1, 18, 1);
        g.drawRect(171, 76, 1, 18, 1);
    }
}

// The template bodies live in this source file, so other sources can link only to the kinds listed
// here. A new kind needs a line in this list and in the one below.
template struct QXVSearchControlsKind<QXVDBPreset>;
template struct QXVSearchControlsKind<QXVDBWavetable>;
template struct QXVSearchControlsKind<QXVDBSample>;
template struct QXVSearchControlsKind<QXVDBPresetPack>;
template struct QXVSearchControlsKind<QXVDBWavetablePack>;
template struct QXVSearchControlsKind<QXVDBSamplePack>;

template class QXVBrowserSearchControls<QXVDBPreset>;
template class QXVBrowserSearchControls<QXVDBWavetable>;
template class QXVBrowserSearchControls<QXVDBSample>;
template class QXVBrowserSearchControls<QXVDBPresetPack>;
template class QXVBrowserSearchControls<QXVDBWavetablePack>;
template class QXVBrowserSearchControls<QXVDBSamplePack>;
