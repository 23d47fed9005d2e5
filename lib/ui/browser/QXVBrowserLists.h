#pragma once

#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "ui/browser/QXVBrowserListBox.h"
#include "ui/browser/QXVBrowserRows.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include "constants/QXVMessageNames.h"

#include <array>
#include <map>
#include <set>
#include <vector>

// What the three content kinds' lists differ in.
template <typename T> struct QXVBrowserListKind
{
    // The word the lists' scroll keys start with.
    static const char* word()
    {
        if constexpr (std::is_same_v<T, QXVDBSample>)
            return "Sample";
        else if constexpr (std::is_same_v<T, QXVDBWavetable>)
            return "Wavetable";
        else
            return "Tessaly Preset";
    }
    // The number the lists give their final row.
    static constexpr int finalRowNumber = std::is_same_v<T, QXVDBSample>      ? 20
                                          : std::is_same_v<T, QXVDBWavetable> ? 19
                                                                              : 18;

    // "<WORD>" upper-cased with blanks as "_", then the suffix.
    static juce::Identifier scrollKey(const char* suffix)
    {
        return juce::Identifier(juce::String(word()).toUpperCase().replaceCharacter(' ', '_') + suffix);
    }
};

// The search of a kind (any of the six), or null.
template <typename S> QXVBrowserSearch<S>* browserSearchOf(QXVProcessorInterface* processorInterface)
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return manager != nullptr ? manager->template getBrowserSearch<S>() : nullptr;
}

// The pack list of a content kind's browser: one 122-pixel row per pack of
// the pack search's results (the final row when there are none), the next
// page asked for once the third row from the end shows.
template <typename P> class QXVPackListBox : public QXVBrowserListBox
{
public:
    using Entry = QXVDBPackEntry<P>;
    using Content = typename QXVPackContent<P>::type;
    static constexpr int rowHeightPixels = 122;

    explicit QXVPackListBox(QXVProcessorInterface* processorInterface) : QXVBrowserListBox(processorInterface)
    {
        setRowHeight(rowHeightPixels);
        showListBox();
    }
    ~QXVPackListBox() override { destroyListBox(); }

    int getNumRows() override { return juce::jmax(1, static_cast<int>(results.size())); }
    bool hasResults() override { return !results.empty(); }
    int getRowHeight(int) override { return rowHeightPixels; }
    int getRowPosition(int row) override { return juce::jmax(0, row) * rowHeightPixels; }
    int getTotalHeight() override { return getRowPosition(getNumRows()); }

    juce::Component* refreshComponentForRow(int row, bool isSelected, juce::Component* existing) override
    {
        if (results.empty())
        {
            if (auto* finalRow = dynamic_cast<QXVFinalRowComponent*>(existing))
                return finalRow;
            delete existing;
            return new QXVFinalRowComponent(getProcessorInterface(),
                                            QXVBrowserListKind<Content>::finalRowNumber);
        }
        auto* container = dynamic_cast<QXVPackRowContainer<P>*>(existing);
        if (container == nullptr)
        {
            delete existing;
            container = new QXVPackRowContainer<P>(getProcessorInterface());
        }
        auto& packRow = container->getRow();
        if (row >= 0 && row < static_cast<int>(results.size()))
            packRow.setEntry(results[static_cast<size_t>(row)], row);
        packRow.getStaticLayer().getShadow().useSharedRenderer(&shadowRenderer);
        packRow.setSelected(isSelected);
        return container;
    }

    // Return opens the selected row's pack when its row is on screen.
    void returnKeyPressed(int row) override
    {
        if (auto* shown = getListBox().getComponentForRowIfOnscreen(row))
            if (auto* container = dynamic_cast<QXVPackRowContainer<P>*>(shown->getCustomComponent()))
                container->getRow().openPack();
    }

    void listWasScrolled() override
    {
        const int n = getNumRows();
        requestNextPageWhenShown(n < 4 ? 0 : n - 3, browserSearchOf<P>(getProcessorInterface()));
    }

    const juce::Identifier& getScrollPositionStateKey() override
    {
        static const juce::Identifier key =
            QXVBrowserListKind<Content>::scrollKey("_PACK_LIST_BOX_SCROLL_POSITION");
        return key;
    }

    std::vector<Entry> results;
    // The drop shadow of every row renders through it.
    QXVShadowRenderer shadowRenderer;
};

// The content list of a content kind's browser: one 61-pixel row per
// result in result order (the final row in place of the record row when
// there are none, below the pack header inside a pack). Row states
// (bit 0: the row's own pack opened below it; bit 1: the pack header above
// it, row 0 only) change a row's height. The next page is asked for once
// the row 15 from the end shows.
template <typename T> class QXVContentListBox : public QXVBrowserListBox
{
public:
    using Entry = QXVDBContentEntry<T>;
    static constexpr std::array<int, 4> stateHeights{61, 183, 244, 366};

    explicit QXVContentListBox(QXVProcessorInterface* processorInterface)
        : QXVBrowserListBox(processorInterface)
    {
        setRowHeight(stateHeights[0]);
        listenForMessage(QXVMessageNames::PACK_IMAGE_CLICKED);
        listenForMessage(QXVMessageNames::PACK_EXIT_CLICKED);
        listenForMessage(QXVMessageNames::FAVORITES_UPDATED);
        showListBox();
    }
    ~QXVContentListBox() override
    {
        unlistenAll();
        destroyListBox();
    }

    int getNumRows() override { return juce::jmax(1, static_cast<int>(records.size())); }
    bool hasResults() override { return !records.empty(); }

    int getRowState(int row) const
    {
        const auto found = rowStates.find(row);
        return found != rowStates.end() ? found->second : 0;
    }
    int getRowHeight(int row) override { return stateHeights[static_cast<size_t>(getRowState(row) & 3)]; }
    int getRowPosition(int row) override
    {
        int y = juce::jmax(0, row) * stateHeights[0];
        for (const auto& [r, state] : rowStates)
        {
            if (r >= row)
                break;
            if (r >= 0)
                y += stateHeights[static_cast<size_t>(state & 3)] - stateHeights[0];
        }
        return y;
    }
    int getTotalHeight() override { return getRowPosition(getNumRows()); }

    // Sets one row's state; a pack row opening (1 or 3) closes any other.
    void setRowState(int row, int state, bool refresh)
    {
        state &= 3;
        if (state == 1 || state == 3)
            for (auto& [r, s] : rowStates)
                if (r != row && (s & 1) != 0)
                    s &= 2;
        if (getRowState(row) == state && rowStates.count(row) != 0)
            return;
        rowStates[row] = state;
        if (refresh)
        {
            auto& list = getListBox();
            if (list.getSelectedRow() >= getNumRows())
                list.selectRow(-1);
            list.updateContent();
            list.repaint();
        }
    }
    void clearRowStates() { rowStates.clear(); }
    const std::map<int, int>& getRowStates() const noexcept { return rowStates; }

    juce::Component* refreshComponentForRow(int row, bool isSelected, juce::Component* existing) override
    {
        if (row >= getNumRows())
        {
            delete existing;
            return nullptr;
        }
        // An empty list's one row is a container too: inside a pack its header
        // stays above the final row.
        auto* container = dynamic_cast<QXVBrowserRowContainer<T>*>(existing);
        if (container == nullptr)
        {
            delete existing;
            container = new QXVBrowserRowContainer<T>(getProcessorInterface());
        }
        const int state = getRowState(row);
        container->setState(state);
        auto& recordRow = container->getRecordRow();
        recordRow.getShadow().useSharedRenderer(&shadowRenderers[0]);
        if (auto* packRow = container->getPackRow())
            packRow->getStaticLayer().getShadow().useSharedRenderer(&shadowRenderers[1]);
        if (auto* header = container->getHeader())
            header->getStaticLayer().getShadow().useSharedRenderer(
                &shadowRenderers[static_cast<size_t>(state)]);
        container->setEmptyState(records.empty(), shownQuery);
        if (state == 2 || state == 3)
            if (auto* header = container->getHeader(); header != nullptr && header->isVisible())
                header->setPack(headerEntry, row);
        if (records.empty())
            return container;
        const auto& entry = records[static_cast<size_t>(row)];
        if (recordRow.favoriteLookup == nullptr)
            recordRow.favoriteLookup = [this](const std::string& uuid) -> std::optional<bool>
            {
                if (!favoritesKnown)
                    return std::nullopt;
                return favoriteUuids.count(uuid) != 0;
            };
        recordRow.setRecord(entry, row, isSelected);
        if (auto* packRow = container->getPackRow())
            packRow->setPack(entry, row);
        return container;
    }

    // The record row of a row on screen, or null.
    QXVPrimaryRecordRow<T>* shownRecordRow(int row)
    {
        auto* shown = getListBox().getComponentForRowIfOnscreen(row);
        auto* container = shown != nullptr
                              ? dynamic_cast<QXVBrowserRowContainer<T>*>(shown->getCustomComponent())
                              : nullptr;
        return container != nullptr && !records.empty() ? &container->getRecordRow() : nullptr;
    }

    // Arrow keys onto a row start its preview when it has one, else stop any.
    void selectedRowChanged(int row, int cause) override
    {
        if (cause != 0)
            return;
        auto* recordRow = shownRecordRow(row);
        if (recordRow == nullptr)
            return;
        auto& player = recordRow->getPreviewPlayer();
        if (player.isVisible() && player.getPlayButton().isVisible())
            player.play();
        else
            postAudioPreviewStop(getProcessorInterface());
    }

    // Double click or Return: the row loads (asking where when it can go two ways).
    void returnKeyPressed(int row) override
    {
        if (auto* recordRow = shownRecordRow(row))
            recordRow->load();
    }
    void listBoxItemDoubleClicked(int row) override { returnKeyPressed(row); }

    // A record's pack image opens its pack row (value 3: 0), its exit closes it;
    // a changed favourite mark reads the page's marks again.
    void handleMessage(const QXVMessage* message) override
    {
        if (message->value1.isVoid() || static_cast<int>(message->value1) != QXVContentKind<T>::family)
            return;
        if (message->name == QXVMessageNames::FAVORITES_UPDATED)
        {
            // Also while a read is under way: it may have read before the change.
            if (!records.empty())
                fillPageDetails();
            return;
        }
        const int row = static_cast<int>(message->value2);
        if (row < 0 || row >= static_cast<int>(records.size()))
            return;
        if (message->name == QXVMessageNames::PACK_IMAGE_CLICKED)
        {
            if (!message->value3.isVoid() && static_cast<int>(message->value3) == 0)
                setRowState(row, getRowState(row) == 2 ? 3 : 1, true);
        }
        else if (message->name == QXVMessageNames::PACK_EXIT_CLICKED)
        {
            setRowState(row, getRowState(row) == 3 ? 2 : 0, true);
        }
    }

    const std::array<QXVShadowRenderer, 4>& getShadowRenderers() const noexcept { return shadowRenderers; }

    // Reads the page's missing tags and the favourite marks in one job (two
    // statements) and keeps them with the entries; the rows read them from
    // here, not from the database. A later call supersedes an unanswered one.
    void fillPageDetails()
    {
        const int generation = ++detailsGeneration;
        auto* processorInterface = getProcessorInterface();
        auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
        auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
        if (pools == nullptr || database == nullptr)
            return;
        std::vector<T> missing;
        for (const auto& entry : records)
            if (entry.tags.empty() && !entry.record.uuid.empty())
                missing.push_back(entry.record);
        juce::Component::SafePointer<QXVContentListBox> self(this);
        const std::string type = T().taggable_type;
        pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                          "Browser Page Details",
                          [database, missing = std::move(missing), type, self, generation]
                          {
                              std::map<std::string, std::vector<QXVDBTag>> tags;
                              if (!missing.empty())
                                  if (auto* service = database->getTags())
                                      tags = service->getTagsForRecords(missing);
                              std::vector<std::string> favorites;
                              if (auto* service = database->getFavorites())
                                  favorites = service->getFavoriteUuids(type);
                              juce::MessageManager::callAsync(
                                  [self, generation, tags = std::move(tags), favorites = std::move(favorites)]
                                  {
                                      if (self != nullptr && self->detailsGeneration == generation)
                                          self->applyPageDetails(tags, favorites);
                                  });
                          },
                          0),
                      {}, {});
    }

    void applyPageDetails(const std::map<std::string, std::vector<QXVDBTag>>& tags,
                          const std::vector<std::string>& favorites)
    {
        favoriteUuids = std::set<std::string>(favorites.begin(), favorites.end());
        favoritesKnown = true;
        for (auto& entry : records)
            if (entry.tags.empty())
                if (const auto found = tags.find(entry.record.uuid); found != tags.end())
                    entry.tags = found->second;
        ++detailsApplied;
        if (records.empty())
            return;
        for (int row = 0; row < static_cast<int>(records.size()); ++row)
            if (auto* recordRow = shownRecordRow(row))
                if (recordRow->getRowIndex() == row)
                    recordRow->setDetails(
                        records[static_cast<size_t>(row)].tags,
                        favoriteUuids.count(records[static_cast<size_t>(row)].record.uuid) != 0);
    }
    int getDetailsAppliedCount() const noexcept { return detailsApplied; }

    void listWasScrolled() override
    {
        requestNextPageWhenShown(static_cast<int>(records.size()) - 15,
                                 browserSearchOf<T>(getProcessorInterface()));
    }

    // Escape inside a pack leaves the pack.
    void escapeKeyPressed() override
    {
        if (shownQuery.pack.isNotEmpty())
            if (auto* search = browserSearchOf<T>(getProcessorInterface()))
                search->onBrowserTabClicked();
    }

    const juce::Identifier& getScrollPositionStateKey() override
    {
        static const juce::Identifier key =
            QXVBrowserListKind<T>::scrollKey("_CONTENT_LIST_BOX_SCROLL_POSITION");
        return key;
    }

    std::vector<Entry> records;
    // The pack the list is browsing (default while it browses none).
    Entry headerEntry;

private:
    std::map<int, int> rowStates;
    std::array<QXVShadowRenderer, 4> shadowRenderers;
    std::set<std::string> favoriteUuids;
    bool favoritesKnown = false;
    int detailsGeneration = 0;
    int detailsApplied = 0;
};
