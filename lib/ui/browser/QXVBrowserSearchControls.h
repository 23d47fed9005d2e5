#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "ui/browser/QXVBrowserCategories.h"
#include "ui/browser/QXVBrowserLibraryFilter.h"
#include "ui/browser/QXVBrowserTags.h"
#include "ui/browser/QXVBrowserTextBar.h"
#include "ui/browser/QXVBrowserVolumeSlider.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// What the filter bar of kind T differs in: its search, messages, kind
// number, placeholder and category names.
template <typename T> struct QXVSearchControlsKind
{
    using Content = typename QXVPackContent<T>::type;
    using Pack = typename QXVContentKind<Content>::Pack;
    static constexpr bool isPack = QXVSearchKind<T>::isPack;
    static constexpr int kindNumber = QXVContentKind<T>::family;
    static const char* placeholder();
    static juce::StringArray categoryNames();
    static const char* resultsMessage();
    static const char* removalMessage();
};

// The browser's search and filter bar of one content or pack kind: the text
// field, the library filter (content kinds), the categories, the drill-down
// tags, Reset and Shuffle and the preview volume, in a 228-pixel column over
// the browsing area's background. A change in any widget becomes one query
// set on the kind's search with posting (the search itself is started
// elsewhere); new results and removals bring the search's query back into
// the widgets. Message thread.
template <typename T> class QXVBrowserSearchControls : public QXVComponent
{
public:
    using Kind = QXVSearchControlsKind<T>;

    explicit QXVBrowserSearchControls(QXVProcessorInterface* processorInterface);
    ~QXVBrowserSearchControls() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Copies the search's query and drill-down tags into the widgets and
    // into the last query; calls nothing back.
    void refreshFromSearch();
    // Stops the preview, builds the query of the widgets, logs it and sets it
    // on the kind's search with posting.
    void _applyControlsToQuery();
    // Reset: text, pack and shuffle cleared, the toggles off (content kinds
    // keep User), then one apply.
    void reset();
    // Shuffle: a new seed on both searches of the content kind (no posting),
    // then the browser sort "none" on all six searches.
    void shuffle();

    QXVBrowserSearch<T>* getSearch() const;

    QXVBrowserTextBar& getTextBar() noexcept { return *textBar; }
    QXVBrowserLibraryFilter* getLibraryFilter() noexcept { return libraryFilter.get(); }
    QXVBrowserCategories& getCategories() noexcept { return *categories; }
    QXVBrowserTags& getTags() noexcept { return *tags; }
    QXVBrowserClearShuffle& getClearShuffle() noexcept { return *clearShuffle; }
    QXVBrowserVolumeSlider& getVolumeSlider() noexcept { return *volumeSlider; }
    const QXVBackendSearchQueryData& getLastQuery() const noexcept { return lastQuery; }
    float getShuffleValue() const noexcept { return shuffleValue; }
    const juce::String& getPackFilter() const noexcept { return packFilter; }

private:
    juce::String packFilter;
    const juce::StringArray categoryNames;
    float shuffleValue = 0.0f;
    std::unique_ptr<QXVBrowserTextBar> textBar;
    std::unique_ptr<QXVBrowserLibraryFilter> libraryFilter;
    std::unique_ptr<QXVBrowserCategories> categories;
    std::unique_ptr<QXVBrowserTags> tags;
    std::unique_ptr<QXVBrowserClearShuffle> clearShuffle;
    std::unique_ptr<QXVBrowserVolumeSlider> volumeSlider;
    QXVBackendSearchQueryData lastQuery;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserSearchControls)
};

// The browsing area's background picture stretched over (0, 0, width,
// height). Message thread.
void drawSearchControlsBackplate(juce::Graphics& g, int width, int height);

// The eight lines an apply logs, ending in "CLOUD SEARCH: 1\n".
juce::String describeSearchControlsQuery(const QXVBackendSearchQueryData& query);

extern template class QXVBrowserSearchControls<QXVDBPreset>;
extern template class QXVBrowserSearchControls<QXVDBWavetable>;
extern template class QXVBrowserSearchControls<QXVDBSample>;
extern template class QXVBrowserSearchControls<QXVDBPresetPack>;
extern template class QXVBrowserSearchControls<QXVDBWavetablePack>;
extern template class QXVBrowserSearchControls<QXVDBSamplePack>;
