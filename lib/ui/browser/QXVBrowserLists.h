#pragma once

#include "managers/QXVBackendContentManager.h"
#include "managers/QXVBrowserSearch.h"
#include "ui/browser/QXVBrowserListBox.h"

#include <array>
#include <map>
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
    static constexpr int finalRowNumber = std::is_same_v<T, QXVDBSample> ? 20 : std::is_same_v<T, QXVDBWavetable> ? 19 : 18;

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
            return new QXVFinalRowComponent(getProcessorInterface(), QXVBrowserListKind<Content>::finalRowNumber);
        }
        auto* textRow = dynamic_cast<QXVBrowserTextRow*>(existing);
        if (textRow == nullptr)
        {
            delete existing;
            textRow = new QXVBrowserTextRow();
        }
        if (row >= 0 && row < static_cast<int>(results.size()))
        {
            const auto& entry = results[static_cast<size_t>(row)];
            textRow->setTexts(juce::String::fromUTF8(entry.pack.name.c_str()),
                              juce::String::fromUTF8(entry.author.name.c_str()), isSelected);
        }
        return textRow;
    }

    void listWasScrolled() override
    {
        const int n = getNumRows();
        requestNextPageWhenShown(n < 4 ? 0 : n - 3, browserSearchOf<P>(getProcessorInterface()));
    }

    const juce::Identifier& getScrollPositionStateKey() override
    {
        static const juce::Identifier key = QXVBrowserListKind<Content>::scrollKey("_PACK_LIST_BOX_SCROLL_POSITION");
        return key;
    }

    std::vector<Entry> results;
};

// The content list of a content kind's browser: one 61-pixel row per
// result in result order (the final row when there are none). Row states
// (bit 0: the row's own pack opened below it; bit 1: the pack header above
// it, row 0 only) change a row's height. The next page is asked for once
// the row 15 from the end shows.
template <typename T> class QXVContentListBox : public QXVBrowserListBox
{
public:
    using Entry = QXVDBContentEntry<T>;
    static constexpr std::array<int, 4> stateHeights{61, 183, 244, 366};

    explicit QXVContentListBox(QXVProcessorInterface* processorInterface) : QXVBrowserListBox(processorInterface)
    {
        setRowHeight(stateHeights[0]);
        showListBox();
    }
    ~QXVContentListBox() override { destroyListBox(); }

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
        if (records.empty())
        {
            if (auto* finalRow = dynamic_cast<QXVFinalRowComponent*>(existing))
                return finalRow;
            delete existing;
            return new QXVFinalRowComponent(getProcessorInterface(), QXVBrowserListKind<T>::finalRowNumber);
        }
        auto* textRow = dynamic_cast<QXVBrowserTextRow*>(existing);
        if (textRow == nullptr)
        {
            delete existing;
            textRow = new QXVBrowserTextRow();
        }
        const auto& entry = records[static_cast<size_t>(row)];
        auto name = juce::String::fromUTF8(entry.record.display_name.empty() ? entry.record.name.c_str()
                                                                              : entry.record.display_name.c_str());
        textRow->setTexts(name, juce::String::fromUTF8(entry.pack.name.c_str()), isSelected,
                          (getRowState(row) & 2) != 0);
        return textRow;
    }

    void listWasScrolled() override
    {
        requestNextPageWhenShown(static_cast<int>(records.size()) - 15, browserSearchOf<T>(getProcessorInterface()));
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
        static const juce::Identifier key = QXVBrowserListKind<T>::scrollKey("_CONTENT_LIST_BOX_SCROLL_POSITION");
        return key;
    }

    std::vector<Entry> records;
    // The pack the list is browsing (default while it browses none).
    Entry headerEntry;

private:
    std::map<int, int> rowStates;
};
