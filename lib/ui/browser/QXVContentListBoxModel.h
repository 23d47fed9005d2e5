#pragma once

#include "managers/records/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"
#include "ui/browser/QXVListBox.h"
#include "ui/toolkit/QXVButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One row of a content picker's list: a wide button with the record's text
// that loads it, and a small favourite button in front of its right end. The
// owner styles both when the row is made. Message thread.
class QXVPopupContentRow : public juce::Component
{
public:
    QXVPopupContentRow(QXVProcessorInterface* processorInterface, juce::Rectangle<int> mainBounds,
                       juce::Rectangle<int> favouriteBounds);
    ~QXVPopupContentRow() override;

    void resized() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    // The main button shows its over state while the row is selected or the
    // pointer is over it.
    void updateOverState();

    std::unique_ptr<QXVButton> mainButton;
    std::unique_ptr<QXVButton> favouriteButton;
    juce::Rectangle<int> mainButtonBounds, favouriteButtonBounds;
    bool isSelected = false;

    JUCE_DECLARE_NON_COPYABLE(QXVPopupContentRow)
};

// The rows of a content picker's list (presets, wavetables or samples): the
// records the picker's refresh listed, with each row's category name and
// favourite state as that refresh read them, so making or recycling a row
// asks the database nothing. It owns the list box; the picker installs the
// six callbacks before the list is first shown. Message thread.
template <typename T> class QXVContentListBoxModel : public QXVListBoxModel, public QXVProcessorAccess
{
public:
    using RowCallback = std::function<void(const T& record, QXVButton* button)>;

    explicit QXVContentListBoxModel(QXVProcessorInterface* processorInterface);
    ~QXVContentListBoxModel() override;

    int getNumRows() override;
    // Rows of one height: positions without a walk over the rows above.
    int getRowPosition(int row) override;
    int getTotalHeight() override;
    juce::Component* refreshComponentForRow(int row, bool isRowSelected, juce::Component* existing) override;
    // Switches the row's main button on (running its click) unless it is on already.
    void returnKeyPressed(int row) override;
    void escapeKeyPressed() override;

    // The record in use: its uuid and the index of its first row (-1 when
    // not listed). The owner refreshes the list afterwards.
    void setSelectedUuid(const std::string& uuid);

    // New rows, with their category names and favourite states (each either
    // empty or one per row). The owner updates the list afterwards.
    void setRows(std::vector<T> newRows, std::vector<std::string> categories = {},
                 std::vector<bool> favourites = {});

    // The row's text: the short category name, " - " and the display name
    // when grouping with a category, else the display name; upper case when asked.
    juce::String getRowText(int row) const;
    const std::string& getRowCategory(int row) const;
    bool isRowFavourite(int row) const;
    // A category as a row shows it: "Atmos", "Inst", else the first five
    // characters of a name of eight or more, else the whole name.
    static juce::String shortCategoryName(const juce::String& name);

    // The row's record at the time of the call, or null for an index the rows no longer hold.
    const T* recordAt(int row) const;

    RowCallback onRowClicked;
    RowCallback onRowRightClicked;
    RowCallback onRowDoubleClicked;
    std::function<void()> onEscapePressed;
    std::function<void(QXVButton*)> onRowButtonCreated;
    std::function<void(QXVButton*)> onFavouriteButtonCreated;

    std::string selectedUuid;
    int selectedIndex = -1;
    bool upperCaseText = false;
    juce::String groupingTagType;
    juce::Rectangle<int> rowButtonBounds{0, 0, 168, 20};
    juce::Rectangle<int> favouriteButtonBounds{145, 0, 20, 20};
    std::vector<T> rows;
    std::vector<std::string> rowCategories;
    std::vector<bool> rowFavourites;
    QXVListBox listBox{*this};

private:
    void toggleFavourite(int row);
    bool isConnected() const;
};

extern template class QXVContentListBoxModel<QXVDBPreset>;
extern template class QXVContentListBoxModel<QXVDBWavetable>;
extern template class QXVContentListBoxModel<QXVDBSample>;
