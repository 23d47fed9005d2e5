#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/records/QXVContentRecords.h"
#include "ui/browser/QXVContentListBoxModel.h"
#include "ui/browser/QXVContentPopupQuery.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QXVDatabaseManager;

// The compact content picker that panels embed to choose a preset, a
// wavetable or a sample. Closed it is one line: the loaded content's name
// between a previous and a next arrow. Open it grows to its open bounds and
// shows three tag levels, the pack list, the content list, a close button, a
// random (presets) or clear (samples) button and a footer.
//
// Every database read runs in a refresh job on pool 0 whose result comes
// back on the message thread, guarded by the picker's owner token and
// numbered: only the newest is applied, and until then the rows shown stay.
// Steps and the random pick that find a refresh pending run once it is
// applied. Message thread.
template <typename T> class QXVContentPopupBase : public QXVComponent, private QXVTimer
{
public:
    using Pack = typename QXVContentKind<T>::Pack;
    using Result = QXVContentPopupResult<T>;
    using PackEntry = QXVContentPopupPackEntry<T>;
    // The kind number of the bus messages: 0 samples, 1 wavetables, 2 presets.
    static constexpr int kindNumber = QXVContentKind<T>::family;
    static constexpr int timerPeriodMs = 2000;

    explicit QXVContentPopupBase(QXVProcessorInterface* processorInterface);
    ~QXVContentPopupBase() override;

    // What the derived pickers supply, in this order.
    virtual void updateSelectorButton();
    virtual T getLoadedContent() = 0;
    virtual bool loadContent(const T& record) = 0;
    virtual std::vector<std::string> getTagCategoryTypes(int level) = 0;
    virtual void clearLoadedContent() {}
    virtual void stylePackButton(QXVButton& button, const Pack& pack);
    virtual void styleContentRowButton(QXVButton& button);
    virtual void styleFavoriteButton(QXVButton& button);
    virtual void updateBrowserArea();
    virtual void paintBrowserBackground(juce::Graphics& g);
    virtual void browserOpenStateChanged() {}

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    // Opens (the open bounds, a refresh, the 2000 ms timer) or closes (the
    // closed bounds, the timer stopped); the state it has changes nothing.
    void setBrowserOpen(bool open);
    bool isBrowserOpen() const noexcept { return isOpen; }
    // Loads the record through loadContent and marks it (only when it
    // loaded, the answer); a click records "load_content" whatever the answer.
    bool selectContent(const T& record, bool byClick);
    // The previous (-1) or next (+1) row, wrapping; row 0 without a selection.
    // A row that does not load leaves the selection as it was.
    void stepSelection(int delta);
    // Another row than the selected one, by the random source.
    void selectRandomContent();
    // Shows the browser's controls while open, the tag levels in cascade.
    void updateControlVisibility();
    // Starts a refresh job (superseding one that runs). The rows stay until
    // its result is applied; resetScroll then puts both lists at the top.
    void refreshContent(bool resetScroll);
    // Applies a refresh result: dropped unless it is the newest asked for.
    void applyRefreshResult(Result result);

    // The word that names a kind in texts: "wavetable", "sound", "preset" or "".
    static juce::String getContentKindWord(const juce::String& taggableType);

    // The draw of the random pick: a uniform index in [0, n) (juce::Random by default).
    void setRandomSource(std::function<int(int n)> source) { randomSource = std::move(source); }

    // Whether a refresh job is outstanding (tests pump the loop until it is not).
    bool isRefreshRunning() const { return query.isRefreshPending(); }
    bool isRefreshNeeded() const noexcept { return needsRefresh; }
    // Refresh jobs started and results applied, and default-content checks run.
    int getRefreshesStarted() const noexcept { return refreshesStarted; }
    int getRefreshesApplied() const noexcept { return refreshesApplied; }
    int getDefaultContentChecks() const noexcept { return defaultContentChecks; }
    bool isTimerRunning() const noexcept { return juce::Timer::isTimerRunning(); }
    int getTimerPeriod() const noexcept { return juce::Timer::getTimerInterval(); }
    // Runs the timer's tick now (tests).
    void runTimerTickForTesting() { timerCallback(); }
    juce::String getKindWord() const { return kindWord; }
    const std::array<QXVDBTag, 3>& getSelectedTags() const noexcept { return selectedTags; }
    QXVButton* getPackButton(const juce::String& id) const;
    const std::vector<std::unique_ptr<QXVButton>>& getPackButtons() const noexcept { return packButtons; }

    QXVDatabaseManager* databaseManager = nullptr;
    std::unique_ptr<QXVButton> selectorButton, nextButton, previousButton, randomButton, closeButton,
        getMoreButton, clearButton;
    std::array<std::unique_ptr<QXVButton>, 3> tagButtons;
    std::array<juce::PopupMenu, 3> tagMenus;
    std::array<QXVDBTag, 3> selectedTags;
    juce::Viewport packViewport;
    juce::Component packListContent;
    std::vector<std::unique_ptr<QXVButton>> packButtons;
    std::vector<bool> packRemovable; // beside packButtons: "Delete pack" enabled
    juce::Rectangle<int> browserArea;
    QXVContentListBoxModel<T> listModel;
    juce::String stateKeyPrefix;
    juce::String searchText;
    int maxTagMenuItems = 11;
    bool isOpen = false;
    juce::Rectangle<int> openBounds, closedBounds;
    bool needsRefresh = true;
    bool resetScrollOnRefresh = true;
    juce::String selectedPackId;
    QXVButton* selectedPackButton = nullptr;
    QXVButton* favoritesPackButton = nullptr;
    QXVButton* userPackButton = nullptr;
    QXVButton* allPackButton = nullptr;

protected:
    void timerCallback() override;

    // A tag level's choice: the level's tag and, on a change, the cascade
    // clearing the deeper levels; stores the uuid in the session.
    void _setTag(int level, const QXVDBTag& tag);
    // Selects the pack entry; with resetTags the three levels are cleared
    // first. Starts a refresh job for the rows.
    void _selectPack(QXVButton* packButton, bool resetTags);
    // The picker's local query: downloaded content of the selected pack (or
    // favourites, or every pack), the tags of the levels, by name.
    QXVBackendSearchQueryData _buildQuery() const;

    juce::ValueTree sessionTree() const;
    // The tag buttons' texts and toggles from selectedTags.
    void showTagLevels();

private:
    void showTagMenu(int level);
    void showTagMenuWithCounts(int level, const QXVContentPopupTagCounts& counts);
    void tagMenuAnswered(int level, int chosen, const std::map<int, QXVDBTag>& items);
    void showRowMenu(const T& record, QXVButton* button);
    void rowMenuAnswered(const T& record, int chosen);
    void showPackMenu(QXVButton* button, bool removable);
    void confirmClear();
    void rebuildPackButtons(const Result& result);
    void addPackButton(const PackEntry& entry);
    void revealSelectedPack();
    void scrollSelectedRowIntoView();
    // With showSelection the applied result reveals the selected pack and
    // scrolls the loaded row into view after placing the lists.
    void startRefresh(bool resetScroll, bool showSelection);
    // Selects the row of the list and loads it (it stays selected when the load fails).
    void loadRow(int index);
    // Runs now, or after the outstanding refresh is applied.
    void runWhenRefreshed(std::function<void()> action);
    void refreshOrMark();
    bool isShowingOnScreen() const;
    template <typename Work, typename Apply> void runOffThread(const char* name, Work work, Apply apply);

    std::shared_ptr<int> ownerToken = std::make_shared<int>(0);
    juce::String kindWord;
    std::function<int(int)> randomSource;
    bool pendingResetScroll = false;
    bool pendingShowSelection = false;
    // The opening's refresh checks the default content once it is applied.
    bool verifyAfterRefresh = false;
    std::vector<std::function<void()>> afterRefresh;
    int refreshesStarted = 0, refreshesApplied = 0, defaultContentChecks = 0;
    // The database work; last, so it goes first and no answer outlives the picker.
    QXVContentPopupQuery<T> query;

    JUCE_DECLARE_NON_COPYABLE(QXVContentPopupBase)
};

extern template class QXVContentPopupBase<QXVDBPreset>;
extern template class QXVContentPopupBase<QXVDBWavetable>;
extern template class QXVContentPopupBase<QXVDBSample>;
