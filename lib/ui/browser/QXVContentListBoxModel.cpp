/*
 * Turns the records of a content picker into list rows and sends what the user does on a row back
 * to the picker through callbacks. setRows stores three parallel vectors, the list box then asks
 * refreshComponentForRow for each row it needs, and the handlers installed there look the record
 * up again by row number when an event arrives. Favourites are the exception: toggleFavourite
 * writes them to the database itself. After setRows the owner must call setSelectedUuid, because
 * the selected index is not adjusted to the new rows, and then update the list box.
 */
#include "ui/browser/QXVContentListBoxModel.h"

#include "core/QXVJson.h"
#include "core/QXVUtf8.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/requests/QXVRequestManager.h"
#include "services/QXVProcessorInterface.h"

QXVPopupContentRow::QXVPopupContentRow(QXVProcessorInterface* processorInterface,
                                       juce::Rectangle<int> mainBounds, juce::Rectangle<int> favouriteBounds)
    : mainButton(std::make_unique<QXVButton>(processorInterface)),
      favouriteButton(std::make_unique<QXVButton>(processorInterface)), mainButtonBounds(mainBounds),
      favouriteButtonBounds(favouriteBounds)
{
    // Listens to the button and its children too: the button covers most of the row, so the row's
    // own enter and exit events would miss the pointer moving over it.
    mainButton->addMouseListener(this, true);
    addAndMakeVisible(*mainButton);
    // Added last so that it lies in front of the main button and gets the clicks where the two
    // overlap.
    addAndMakeVisible(*favouriteButton);
}

QXVPopupContentRow::~QXVPopupContentRow()
{
    // The button still exists here, as members are destroyed after this body; it must not keep a
    // pointer to a row that is going away.
    mainButton->removeMouseListener(this);
}

void QXVPopupContentRow::resized()
{
    mainButton->setBounds(mainButtonBounds);
    favouriteButton->setBounds(favouriteButtonBounds);
}

void QXVPopupContentRow::updateOverState()
{
    const bool over = isSelected || mainButton->isMouseOver(true);
    // The pressed state stays while a press is held.
    if (mainButton->getState() == juce::Button::buttonDown)
        return;
    mainButton->setState(over ? juce::Button::buttonOver : juce::Button::buttonNormal);
}

void QXVPopupContentRow::mouseEnter(const juce::MouseEvent&)
{
    updateOverState();
}

void QXVPopupContentRow::mouseExit(const juce::MouseEvent&)
{
    updateOverState();
}

//==============================================================================
template <typename T>
QXVContentListBoxModel<T>::QXVContentListBoxModel(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

template <typename T> QXVContentListBoxModel<T>::~QXVContentListBoxModel() = default;

template <typename T> int QXVContentListBoxModel<T>::getNumRows()
{
    return static_cast<int>(rows.size());
}

template <typename T> int QXVContentListBoxModel<T>::getRowPosition(int row)
{
    // The height of row 0 stands for that of the others. With 20-pixel rows, row 5 starts at 100;
    // zero and negative rows give 0.
    return row <= 0 ? 0 : row * getRowHeight(0);
}

template <typename T> int QXVContentListBoxModel<T>::getTotalHeight()
{
    // The position one past the last row is the total: 3 rows of 20 pixels give 60, an empty list
    // 0.
    return getRowPosition(getNumRows());
}

template <typename T> const T* QXVContentListBoxModel<T>::recordAt(int row) const
{
    // The pointer leads into the rows vector and is valid only until setRows replaces it, so copy
    // the record before calling anything that may refresh the list.
    return row >= 0 && row < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(row)] : nullptr;
}

template <typename T> const std::string& QXVContentListBoxModel<T>::getRowCategory(int row) const
{
    // A lasting empty string, so that a reference can be returned for a row without a category.
    static const std::string none;
    return row >= 0 && row < static_cast<int>(rowCategories.size()) ? rowCategories[static_cast<size_t>(row)]
                                                                    : none;
}

template <typename T> bool QXVContentListBoxModel<T>::isRowFavourite(int row) const
{
    return row >= 0 && row < static_cast<int>(rowFavourites.size()) &&
           rowFavourites[static_cast<size_t>(row)];
}

template <typename T> juce::String QXVContentListBoxModel<T>::shortCategoryName(const juce::String& name)
{
    if (name == "Atmosphere")
        return "Atmos";
    if (name == "Instrument")
        return "Inst";
    // "Percussion" has ten characters and becomes "Percu"; "Ambient" has seven and stays whole.
    return name.length() >= 8 ? name.substring(0, 5) : name;
}

template <typename T> juce::String QXVContentListBoxModel<T>::getRowText(int row) const
{
    const auto* record = recordAt(row);
    if (record == nullptr)
        return {};
    auto text = stringFromUntrustedUtf8(record->display_name);
    const auto& category = getRowCategory(row);
    if (groupingTagType.isNotEmpty() && !category.empty())
        text = shortCategoryName(stringFromUntrustedUtf8(category)) + " - " + text;
    // Applied last, so the category prefix is upper-cased with the name: "Percu - Kick" becomes
    // "PERCU - KICK".
    return upperCaseText ? text.toUpperCase() : text;
}

template <typename T> void QXVContentListBoxModel<T>::setSelectedUuid(const std::string& uuid)
{
    selectedUuid = uuid;
    // Reset before the search, so an empty or unlisted uuid leaves no stale index behind.
    selectedIndex = -1;
    if (uuid.empty())
        return;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].uuid == uuid)
        {
            selectedIndex = static_cast<int>(i);
            return;
        }
}

template <typename T>
void QXVContentListBoxModel<T>::setRows(std::vector<T> newRows, std::vector<std::string> categories,
                                        std::vector<bool> favourites)
{
    rows = std::move(newRows);
    rowCategories = std::move(categories);
    rowFavourites = std::move(favourites);
    // Brings both side vectors to the row count: an omitted one is filled with empty names or
    // false, a longer one is cut. toggleFavourite relies on this when it indexes rowFavourites
    // unchecked.
    rowCategories.resize(rows.size());
    rowFavourites.resize(rows.size(), false);
}

template <typename T> bool QXVContentListBoxModel<T>::isConnected() const
{
    auto* requests = processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr;
    return requests != nullptr && requests->isConnected();
}

template <typename T>
juce::Component* QXVContentListBoxModel<T>::refreshComponentForRow(int row, bool isRowSelected,
                                                                   juce::Component* existing)
{
    // Takes over the component the list box hands in, so that it is deleted on the way out unless
    // it is returned.
    std::unique_ptr<juce::Component> owned(existing);
    const auto* record = recordAt(row);
    if (record == nullptr)
        return nullptr;

    auto* content = dynamic_cast<QXVPopupContentRow*>(owned.get());
    // Nothing to recycle, or a component of another type: the assignment deletes the old one and
    // makes a row. The styling callbacks run only here; a recycled row keeps its look.
    if (content == nullptr)
    {
        owned =
            std::make_unique<QXVPopupContentRow>(processorInterface, rowButtonBounds, favouriteButtonBounds);
        content = static_cast<QXVPopupContentRow*>(owned.get());
        if (onRowButtonCreated)
            onRowButtonCreated(content->mainButton.get());
        if (onFavouriteButtonCreated)
            onFavouriteButtonCreated(content->favouriteButton.get());
    }
    content->isSelected = isRowSelected;
    content->updateOverState();

    auto& main = *content->mainButton;
    main.setComponentID(stringFromUntrustedUtf8(record->uuid));
    const auto text = getRowText(row);
    if (main.getButtonText() != text)
        main.setButtonText(text);

    // The handlers read the row when the event comes, and do nothing for a
    // row the list no longer holds.
    auto* button = &main;
    // Set again on every call, because a recycled component may now stand for another row number.
    main.onClick = [this, row, button]
    {
        if (const auto* r = recordAt(row); r != nullptr && onRowClicked)
            onRowClicked(*r, button);
    };
    main.onRightClick = [this, row, button](const juce::MouseEvent&)
    {
        if (const auto* r = recordAt(row); r != nullptr && onRowRightClicked)
            onRowRightClicked(*r, button);
    };
    main.onDoubleClick = [this, row, button](const juce::MouseEvent&)
    {
        if (const auto* r = recordAt(row); r != nullptr && onRowDoubleClicked)
            onRowDoubleClicked(*r, button);
    };
    // The toggle marks the record in use and is independent of isRowSelected, which is the list
    // box's own selection and drives the over state.
    main.setToggleState(row == selectedIndex, juce::dontSendNotification);
    main.suppressClickOnDoubleClick = true;

    auto& favourite = *content->favouriteButton;
    favourite.setToggleState(isRowFavourite(row), juce::dontSendNotification);
    // The heart of a factory record works only while connected; that of a user record works
    // offline too.
    favourite.setEnabled(!record->factory || isConnected());
    favourite.onClick = [this, row] { toggleFavourite(row); };
    // Ownership goes back to the list box.
    return owned.release();
}

template <typename T> void QXVContentListBoxModel<T>::toggleFavourite(int row)
{
    const auto* found = recordAt(row);
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* favourites = database != nullptr ? database->getFavorites() : nullptr;
    if (found == nullptr || favourites == nullptr)
        return;
    const T record = *found; // the setter's announcement may replace the rows
    // Read before the flip below, as both the stored value and the analytics test need the old
    // state.
    const bool wasFavourite = isRowFavourite(row);
    // Shown at once; the refresh that follows the setter's announcement reads the stored state.
    rowFavourites[static_cast<size_t>(row)] = !wasFavourite;
    favourites->setFavorite<T>(record, !wasFavourite, true);
    // Only adding a favourite is tracked, not removing one.
    if (wasFavourite)
        return;
    // For user records the name is replaced by "User Content", so the user's own file names are
    // not sent.
    if (auto* analytics = processorInterface->getAnalyticsManager())
        analytics->trackInterfaceEvent(
            "favorite_content",
            QXVJsonWrap{{"id", record.uuid},
                        {"name", record.factory ? record.name : std::string("User Content")},
                        {"content_type", record.taggable_type},
                        {"source", "content_popup"}}
                .json);
}

template <typename T> void QXVContentListBoxModel<T>::returnKeyPressed(int row)
{
    // Null when the row is scrolled out of view; Return then does nothing.
    auto* rowComponent = listBox.getComponentForRowIfOnscreen(row);
    auto* content = rowComponent != nullptr
                        ? dynamic_cast<QXVPopupContentRow*>(rowComponent->getCustomComponent())
                        : nullptr;
    // A row that is on is the record in use already, so Return does not load it again.
    if (content == nullptr || content->mainButton->getToggleState())
        return;
    content->mainButton->setToggleState(true, juce::sendNotificationSync);
}

template <typename T> void QXVContentListBoxModel<T>::escapeKeyPressed()
{
    if (onEscapePressed)
        onEscapePressed();
}

// The member definitions live in this file, so each record type needs a line here and its extern
// counterpart in the header.
template class QXVContentListBoxModel<QXVDBPreset>;
template class QXVContentListBoxModel<QXVDBWavetable>;
template class QXVContentListBoxModel<QXVDBSample>;
