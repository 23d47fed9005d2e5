/*
 * Runs the pop-up browser in which a preset, wavetable or sample is picked by pack, tags and text.
 * Filters are written to the session tree, startRefresh sends them to the query, and
 * applyRefreshResult puts the answer into the pack buttons, tag buttons and rows. Refreshes can
 * overlap: just the latest answer is applied, and steps or random picks wait in afterRefresh until
 * it is in. While the browser is closed, changes to the library only set needsRefresh, which
 * opening, stepping or a random pick then acts on. Menus, queries and jobs answer later, so their
 * callbacks check that the picker still exists.
 */
#include "ui/browser/QXVContentPopupBase.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVJson.h"
#include "core/QXVMenus.h"
#include "core/QXVTextCase.h"
#include "core/QXVUtf8.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBackendContent.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVSessionInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVLooks.h"

#include <utility>

#include <QXVBinaryData.h>

namespace
{
constexpr juce::uint32 listBackground = QXVPalette::contentPopupBase::listBackground;
constexpr juce::uint32 mutedText = QXVPalette::contentPopupBase::mutedText;
constexpr juce::uint32 brightText = QXVPalette::contentPopupBase::brightText;
constexpr juce::uint32 panelFill = QXVPalette::contentPopupBase::panelFill;
constexpr juce::uint32 dividerColour = QXVPalette::contentPopupBase::divider;
constexpr juce::uint32 tagPlate = QXVPalette::contentPopupBase::tagPlate;
constexpr juce::uint32 favouriteOn = QXVPalette::contentPopupBase::favouriteOn;

const char* const noTagText = "No tag";
// Also a marker of state: updateControlVisibility and tagMenuAnswered compare a button's text with
// it to tell whether a level has a tag. Buttons must therefore get this very constant when their
// level is empty.
const char* const addTagText = "Add tag";

void setIcon(QXVButton& button, const char* data, int size)
{
    // A button without a style object keeps no icon.
    if (button.style != nullptr)
        button.style->icon.setData(data, static_cast<size_t>(size));
}

template <typename T> QXVBackendContent<T>* backendContentOf(QXVProcessorInterface* processor)
{
    // Null without a processor or manager, or when the manager's content for this type is not a
    // QXVBackendContent; callers test the result.
    auto* manager = processor != nullptr ? processor->getBackendContentManager() : nullptr;
    return manager != nullptr ? dynamic_cast<QXVBackendContent<T>*>(manager->template getBackendContent<T>())
                              : nullptr;
}
} // namespace

template <typename T>
QXVContentPopupBase<T>::QXVContentPopupBase(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), QXVTimer(this), listModel(processorInterface),
      query(processorInterface)
{
    databaseManager = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto& list = listModel.listBox;
    list.setColour(juce::ListBox::backgroundColourId, juce::Colour(listBackground));
    list.setColour(juce::ListBox::outlineColourId, juce::Colour(mutedText));
    list.setColour(juce::ListBox::textColourId, juce::Colour(mutedText));

    // A default-constructed record supplies the type name, so the tooltips and labels below follow
    // from T alone.
    kindWord = getContentKindWord(stringFromUntrustedUtf8(T().taggable_type));
    // Asked with n, it returns a number from 0 to n - 1. It is a replaceable function, which is
    // why selectRandomContent limits its result and accepts an empty one.
    randomSource = [](int n) { return juce::Random().nextInt(n); };

    // The buttons made here do not toggle on a click; those with visible set to false appear only
    // through updateControlVisibility.
    const auto make = [&](QXVButtonLook::Look style, bool visible)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setClickingTogglesState(false);
        button->setStyle(style);
        if (visible)
            addAndMakeVisible(*button);
        else
            addChildComponent(*button);
        return button;
    };
    selectorButton = make(QXVButtonLook::TextOne, true);
    if (selectorButton->style != nullptr)
        selectorButton->style->font = QXVFonts::inter10();
    selectorButton->setTooltip(toTitleCase(kindWord, false, true) +
                               " Selector\n\nClick to open or close the " + kindWord + " popup browser.");
    selectorButton->onClick = [this] { setBrowserOpen(!isOpen); };

    previousButton = make(QXVButtonLook::FlatSVG, true);
    setIcon(*previousButton, QXVBinaryData::Dropdown_Left_Medium_svg,
            QXVBinaryData::Dropdown_Left_Medium_svgSize);
    previousButton->setTooltip("Previous " + kindWord);
    previousButton->onClick = [this] { stepSelection(-1); };

    nextButton = make(QXVButtonLook::FlatSVG, true);
    setIcon(*nextButton, QXVBinaryData::Dropdown_Right_Medium_svg,
            QXVBinaryData::Dropdown_Right_Medium_svgSize);
    nextButton->setTooltip("Next " + kindWord);
    nextButton->onClick = [this] { stepSelection(+1); };

    randomButton = make(QXVButtonLook::FlatSVG, false);
    setIcon(*randomButton, QXVBinaryData::preset_popup_randomize_svg,
            QXVBinaryData::preset_popup_randomize_svgSize);
    randomButton->setTooltip("Random " + kindWord + "\n\nRandomly select a " + kindWord +
                             " from the results of the pack and tag filters selected at present.");
    randomButton->onClick = [this] { selectRandomContent(); };

    closeButton = make(QXVButtonLook::FlatSVG, false);
    setIcon(*closeButton, QXVBinaryData::Floating_Panel_Exit_Icon_svg,
            QXVBinaryData::Floating_Panel_Exit_Icon_svgSize);
    closeButton->setTooltip("Close " + kindWord + " browser");
    closeButton->onClick = [this] { setBrowserOpen(false); };

    getMoreButton = make(QXVButtonLook::TextAndSVGCentered, false);
    setIcon(*getMoreButton, QXVBinaryData::explore_nav_icon_small_svg,
            QXVBinaryData::explore_nav_icon_small_svgSize);
    if (auto* style = getMoreButton->style.get())
    {
        style->font = QXVFonts::inter10();
        style->colourOff = juce::Colour(mutedText);
        style->colourOffOver = juce::Colour(brightText);
    }
    getMoreButton->setButtonText("Get more " + kindWord + "s in Explore " +
                                 juce::String::fromUTF8("\xe2\x86\x92"));

    clearButton = make(QXVButtonLook::FlatSVG, false);
    setIcon(*clearButton, QXVBinaryData::Eraser_Icon_24x24_svg, QXVBinaryData::Eraser_Icon_24x24_svgSize);
    clearButton->setTooltip("Clear currently selected " + kindWord);
    clearButton->onClick = [this] { confirmClear(); };

    // False: the viewport must not delete the content, which is a member of this class.
    packViewport.setViewedComponent(&packListContent, false);
    addAndMakeVisible(packViewport);

    // The callbacks must be in place before the list makes its first rows, since the styling ones
    // run only when a row is created.
    listModel.onRowClicked = [this](const T& record, QXVButton*)
    {
        // The record is a reference into the model's rows, which loading may replace, so a copy is
        // passed on. The update that follows makes the rows show the new selection.
        selectContent(T(record), true);
        listModel.listBox.updateContent();
    };
    listModel.onRowRightClicked = [this](const T& record, QXVButton* button) { showRowMenu(record, button); };
    // Only closes the browser; loading belongs to the single-click callback.
    listModel.onRowDoubleClicked = [this](const T&, QXVButton*) { setBrowserOpen(false); };
    listModel.onEscapePressed = [this] { setBrowserOpen(false); };
    listModel.onRowButtonCreated = [this](QXVButton* button) { styleContentRowButton(*button); };
    listModel.onFavouriteButtonCreated = [this](QXVButton* button) { styleFavoriteButton(*button); };
    addAndMakeVisible(list);

    for (int level = 0; level < 3; ++level)
    {
        auto button = std::make_unique<QXVButton>(processorInterface);
        button->setStyle(QXVButtonLook::TextOne);
        if (auto* style = button->style.get())
        {
            style->colourOff = juce::Colour(mutedText);
            style->colourOffOver = juce::Colour(brightText);
            style->colourOn = juce::Colour(brightText);
            style->colourOnOver = juce::Colour(mutedText);
            style->font = QXVFonts::inter10();
        }
        button->setToggleState(false, juce::dontSendNotification);
        button->setClickingTogglesState(false);
        button->setButtonText(addTagText);
        // The level is captured by value, so the three buttons can share one handler body.
        button->onClick = [this, level] { showTagMenu(level); };
        button->setTooltip("Tag " + juce::String(level + 1) +
                           "\n\nClick to select a tag and filter the search results.");
        addAndMakeVisible(*button);
        tagButtons[static_cast<size_t>(level)] = std::move(button);
    }

    // handleMessage has a branch for each of these names; a new name needs one there too.
    for (const auto* name :
         {QXVMessageNames::FAVORITES_UPDATED, QXVMessageNames::PRESET_SAVED,
          QXVMessageNames::REFRESH_CONTENT_POPUP, QXVMessageNames::PRESET_LOAD_FINISHED,
          QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS, QXVMessageNames::CONTENT_UNBUNDLE_SUCCESS,
          QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, QXVMessageNames::PACK_REMOVED_FROM_LIBRARY,
          QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE, QXVMessageNames::NETWORK_CONNECTION_GAINED,
          QXVMessageNames::NETWORK_CONNECTION_LOST})
        listenForMessage(name);

    // Has to follow the creation of the buttons, as it dereferences them. With isOpen still false
    // it hides everything that belongs to the open browser.
    updateControlVisibility();
    // Neither bar is shown, but the third argument still allows vertical scrolling, by mouse wheel
    // for example.
    packViewport.setScrollBarsShown(false, false, true, false);
    list.getViewport().setScrollBarsShown(false, false, true, false);
    packViewport.getVerticalScrollBar().setAutoHide(false);
    list.getViewport().getVerticalScrollBar().setAutoHide(false);
}

template <typename T> QXVContentPopupBase<T>::~QXVContentPopupBase()
{
    // Outstanding jobs and menus find the token gone and touch nothing.
    ownerToken.reset();
    stopTimer();
}

//==============================================================================
template <typename T>
juce::String QXVContentPopupBase<T>::getContentKindWord(const juce::String& taggableType)
{
    return QXVContentPopup::getContentKindWord(taggableType);
}

// Sets the selector's text from the record that is loaded, and enables the clear button only when
// there is something to clear.
template <typename T> void QXVContentPopupBase<T>::updateSelectorButton()
{
    const auto record = getLoadedContent();
    juce::String text;
    // A disabled picker shows this whatever is loaded; the clear button keeps the state it had.
    if (!isEnabled())
    {
        text = "Inactive";
    }
    else if (!record.name.empty())
    {
        text = stringFromUntrustedUtf8(record.display_name);
        clearButton->setEnabled(true);
    }
    else
    {
        // An empty name means nothing is loaded. The record's type still gives the word to show
        // after "Load".
        text = "Load " + toTitleCase(stringFromUntrustedUtf8(record.taggable_type), false, true);
        clearButton->setEnabled(false);
    }
    if (selectorButton->getButtonText() != text)
        selectorButton->setButtonText(text);
}

template <typename T> void QXVContentPopupBase<T>::enablementChanged()
{
    // The "Inactive" text depends on isEnabled, so the selector follows each change of it.
    QXVComponent::enablementChanged();
    updateSelectorButton();
}

template <typename T> void QXVContentPopupBase<T>::parentHierarchyChanged()
{
    // The constructor leaves the selector without text; being added to a parent fills it in.
    updateSelectorButton();
}

// Picks the icon by component id first and by the pack's flags second, so the id must be set
// before this is called. A factory pack with default content is tested before other factory packs,
// or it would get their icon; what is left over keeps the user icon.
template <typename T> void QXVContentPopupBase<T>::stylePackButton(QXVButton& button, const Pack& pack)
{
    button.setStyle(QXVButtonLook::ContentPopupRow);
    const auto id = button.getComponentID();
    const char* data = QXVBinaryData::ContentPopup_User_Icon_svg;
    int size = QXVBinaryData::ContentPopup_User_Icon_svgSize;
    if (id == "Favorites")
        data = QXVBinaryData::ContentPopup_Favorites_Icon_svg,
        size = QXVBinaryData::ContentPopup_Favorites_Icon_svgSize;
    else if (id == "All")
        data = QXVBinaryData::ContentPopup_All_Icon_svg, size = QXVBinaryData::ContentPopup_All_Icon_svgSize;
    else if (pack.factory && pack.default_content)
        data = QXVBinaryData::ContentPopup_Default_Content_Icon_svg,
        size = QXVBinaryData::ContentPopup_Default_Content_Icon_svgSize;
    else if (pack.factory)
        data = QXVBinaryData::ContentPopup_Pack_Icon_svg,
        size = QXVBinaryData::ContentPopup_Pack_Icon_svgSize;
    setIcon(button, data, size); // the same data changes nothing
}

template <typename T> void QXVContentPopupBase<T>::styleContentRowButton(QXVButton& button)
{
    button.setStyle(QXVButtonLook::ContentPopupRow);
}

template <typename T> void QXVContentPopupBase<T>::styleFavoriteButton(QXVButton& button)
{
    // This style holds two icons, the second for a record that is a favourite.
    button.setStyle(QXVButtonLook::FlatDualSVG);
    auto* style = button.style.get();
    if (style == nullptr)
        return;
    style->icon.setData(QXVBinaryData::ContentPopup_Favorites_Icon_svg,
                        static_cast<size_t>(QXVBinaryData::ContentPopup_Favorites_Icon_svgSize));
    style->secondIcon.setData(QXVBinaryData::ContentPopup_FavoritesToggled_Icon_svg,
                              static_cast<size_t>(QXVBinaryData::ContentPopup_FavoritesToggled_Icon_svgSize));
    style->colourOff = juce::Colour(mutedText);
    style->colourOffOver = juce::Colour(brightText);
    style->colourOn = juce::Colour(favouriteOn);
    style->colourOnOver = juce::Colour(favouriteOn).darker(0.25f);
}

template <typename T> void QXVContentPopupBase<T>::updateBrowserArea()
{
    // The area that resized() measures the browser's contents from, moved to the origin whatever
    // place the picker has in its parent.
    browserArea = getLocalBounds().withPosition(0, 0);
}

//==============================================================================
template <typename T> void QXVContentPopupBase<T>::resized()
{
    updateBrowserArea();
    const auto a = browserArea;
    const int half = a.getWidth() / 2;
    const int w = getWidth(), h = getHeight();
    // In an area 340 wide, half is 170: the selector runs from 100 to 240, with the previous
    // button at 79 and the next button at 240.
    selectorButton->setBounds(a.getX() + half - 70, 1, 140, 21);
    previousButton->setBounds(selectorButton->getX() - 21, 1, 21, 21);
    nextButton->setBounds(selectorButton->getRight(), 1, 21, 21);
    closeButton->setBounds(w - 24, 1, 21, 21);
    // The random button (presets) takes the place of the clear button (samples).
    clearButton->setBounds(juce::Rectangle<int>(21, 21).withCentre({a.getX() + a.getWidth() - 46, 11}));
    // Both can share one place because updateControlVisibility shows the clear button for kind 0
    // only and the random button for kind 2 only.
    randomButton->setBounds(clearButton->getBounds());
    for (size_t i = 0; i < packButtons.size(); ++i)
        packButtons[i]->setBounds(0, 20 * static_cast<int>(i), half + 1, 20);
    // The 87 pixels are the 57 above the lists and 30 below them. At a height of 407 the lists are
    // 320 high and end at 377, where the get-more button starts.
    packViewport.setBounds(a.getX() + 1, 57, half - 1, h - 87);
    const int listHeight = 20 * static_cast<int>(packButtons.size());
    // The content's position inside the viewport is its scroll offset, so placing it again would
    // move the view. It is done only when the number of packs changes, and applyRefreshResult
    // restores the saved offset afterwards.
    if (packListContent.getHeight() != listHeight)
        packListContent.setBounds(a.getX() + 1, 57, half - 1, listHeight);
    listModel.listBox.setBounds(a.getX() + half + 1, 57, half - 2, h - 87);
    // Matches the 20-pixel height of the buttons inside a row and of the pack buttons.
    listModel.setRowHeight(20);
    tagButtons[0]->setBounds(a.getX() + 7, 29, 104, 22);
    tagButtons[1]->setBounds(a.getX() + 118, 29, 104, 22);
    tagButtons[2]->setBounds(a.getX() + 229, 29, 104, 22);
    getMoreButton->setBounds(a.getX(), 377, a.getWidth(), 28);
}

template <typename T> void QXVContentPopupBase<T>::paint(juce::Graphics& g)
{
    // Closed, the picker draws nothing itself; its child buttons are all there is to see.
    if (!isOpen)
        return;
    paintBrowserBackground(g);
    for (const auto& button : tagButtons)
    {
        const auto bounds = button->getBounds().toFloat();
        g.setColour(juce::Colour(tagPlate));
        g.fillRoundedRectangle(bounds, 2.0f);
        // A level that cannot be chosen yet has its button hidden; the plate stays, with a dash in
        // its place.
        if (!button->isVisible())
        {
            g.setColour(juce::Colour(mutedText));
            g.setFont(QXVFonts::inter10());
            g.drawText("-", bounds, juce::Justification::centred, true);
        }
    }
}

template <typename T> void QXVContentPopupBase<T>::paintBrowserBackground(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float c = w * 0.5f;
    const juce::Graphics::ScopedSaveState saved(g);
    // Keeps the background out of the top 23 pixels, where the selector and its neighbours lie.
    // The saved state above restores the clip region at the end.
    g.excludeClipRegion({0, 0, getWidth(), 23});
    // From 341 pixels on, the 338-pixel centre panel has room beside it. At a width of 600 the
    // centre is 300, the panel spans 131 to 469, and the half-transparent plate shows on either
    // side.
    const bool wide = getWidth() >= 341;
    if (wide)
    {
        g.setColour(juce::Colour(panelFill).withAlpha(static_cast<juce::uint8>(0x80)));
        g.fillRoundedRectangle(1.0f, 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, h - 2.0f), 8.0f);
    }
    g.setColour(juce::Colour(panelFill));
    const juce::Rectangle<float> panel(c - 169.0f, 1.0f, 338.0f, juce::jmax(0.0f, h - 2.0f));
    // In the wide form the plate behind has the rounded corners, so the panel is square; in the
    // narrow form the panel is the outline itself.
    if (wide)
        g.fillRect(panel);
    else
        g.fillRoundedRectangle(panel, 8.0f);
    const auto& list = listModel.listBox;
    const float top = static_cast<float>(list.getY()), height = static_cast<float>(list.getHeight());
    // Coordinates on half pixels make a line of width 1 cover one whole row or column of pixels
    // instead of blurring over two.
    g.setColour(juce::Colour(dividerColour));
    g.drawLine(c - 169.0f, top - 0.5f, c + 169.0f, top - 0.5f, 1.0f);
    g.drawLine(c - 169.0f, top + height + 0.5f, c + 169.0f, top + height + 0.5f, 1.0f);
    g.drawLine(c, 56.5f, c, 376.5f, 1.0f);
    if (wide)
    {
        g.drawLine(c - 169.5f, 0.5f, c - 169.5f, h - 0.5f, 1.0f);
        g.drawLine(c + 169.5f, 0.5f, c + 169.5f, h - 0.5f, 1.0f);
    }
}

//==============================================================================
template <typename T> void QXVContentPopupBase<T>::refreshOrMark()
{
    // A closed picker does no query; the mark is kept until the next opening, step or random pick,
    // as the timer runs only while the browser is open.
    if (isOpen)
        refreshContent(false);
    else
        needsRefresh = true;
}

template <typename T> void QXVContentPopupBase<T>::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    namespace Names = QXVMessageNames;
    const auto& name = message->name;
    // Tells whether a message concerns this picker's kind of content. The kind arrives in value1
    // for favourites and in value2 for the other messages that carry one.
    const auto kindIn = [&](const juce::var& value) { return static_cast<int>(value) == kindNumber; };
    if (name == Names::FAVORITES_UPDATED)
    {
        if (kindIn(message->value1))
            refreshOrMark();
    }
    else if (name == Names::REFRESH_CONTENT_POPUP)
    {
        if (!kindIn(message->value2))
            return;
        const bool flag = static_cast<bool>(message->value1);
        if (isOpen)
            refreshContent(flag);
        else
        {
            needsRefresh = true;
            // Several requests may arrive while closed; one that asks for a scroll reset is
            // enough, and a later one without it does not cancel it.
            resetScrollOnRefresh = resetScrollOnRefresh || flag;
        }
    }
    else if (name == Names::CONTENT_REMOVED_FROM_LIBRARY || name == Names::PACK_REMOVED_FROM_LIBRARY)
    {
        if (kindIn(message->value2))
            refreshOrMark();
    }
    else if (name == Names::CONTENT_DOWNLOAD_SUCCESS || name == Names::CONTENT_UNBUNDLE_SUCCESS)
    {
        // Downloads come in bursts: the timer refreshes within two seconds.
        if (kindIn(message->value2))
            needsRefresh = true;
    }
    else if (name == Names::PRESET_LOAD_FINISHED)
    {
        // Loading a preset closes the wavetable and sample browsers; the preset browser, kind 2,
        // stays open so that browsing can go on.
        if (kindNumber != 2)
            setBrowserOpen(false);
    }
    else if (name == Names::PRESET_SAVED || name == Names::RESCAN_USER_PRESET_FOLDERS_COMPLETE)
    {
        if (kindNumber == 2)
            refreshOrMark();
    }
    else if (name == Names::NETWORK_CONNECTION_GAINED || name == Names::NETWORK_CONNECTION_LOST)
    {
        // Applies to any kind: whether a factory record's heart can be clicked depends on the
        // connection and is read again when the rows are refreshed.
        refreshOrMark();
    }
}

template <typename T> void QXVContentPopupBase<T>::timerCallback()
{
    // Several marks set between two ticks lead to a single refresh.
    if (needsRefresh)
        refreshContent(false);
}

//==============================================================================
template <typename T> bool QXVContentPopupBase<T>::isShowingOnScreen() const
{
    return isShowing();
}

template <typename T> void QXVContentPopupBase<T>::setBrowserOpen(bool open)
{
    // Repeated calls with the same state return here, so an open browser does not restart its
    // refresh and callers may close without asking first.
    if (open == isOpen)
        return;
    isOpen = open;
    // isOpen is set before this, because setBounds can run resized() and a repaint at once, and
    // both should see the new state.
    setBounds(open ? openBounds : closedBounds);
    if (open)
    {
        // Asks for one check for missing default content; the first refresh applied while open
        // uses it up.
        verifyAfterRefresh = true;
        // The opening shows the loaded row again once the rows are in.
        needsRefresh = false;
        // Takes over the scroll reset noted while closed and clears it in the same step.
        startRefresh(std::exchange(resetScrollOnRefresh, false), true);
        // setBounds lays out only when the size changes, so the layout is done here in any case,
        // before the two calls that depend on positions.
        resized();
        revealSelectedPack();
        scrollSelectedRowIntoView();
        startTimer(timerPeriodMs);
    }
    else
    {
        // A refresh still on its way when the browser closes must not raise the default-content
        // issue.
        verifyAfterRefresh = false;
        stopTimer();
    }
    updateControlVisibility();
    // Tells the owner side last, when bounds and visibility already fit the new state.
    browserOpenStateChanged();
    if (isOpen && listModel.listBox.isShowing())
        listModel.listBox.grabKeyboardFocus();
}

template <typename T> void QXVContentPopupBase<T>::updateControlVisibility()
{
    // Closed, the picker itself lets clicks through to what lies behind it, while its child
    // buttons still take theirs.
    setInterceptsMouseClicks(isOpen, true);
    packViewport.setVisible(isOpen);
    listModel.listBox.setVisible(isOpen);
    listModel.listBox.selectRow(listModel.selectedIndex, 2);
    closeButton->setVisible(isOpen);
    getMoreButton->setVisible(isOpen);
    // Shows all levels first, then hides those whose upper neighbour has no tag. With "Bass" on
    // level 0 and nothing on level 1, buttons 0 and 1 show and 2 is hidden. The test reads the
    // button texts, so showTagLevels must run before this.
    for (auto& button : tagButtons)
        button->setVisible(isOpen);
    clearButton->setVisible(isOpen && kindNumber == 0);
    randomButton->setVisible(isOpen && kindNumber == 2);
    if (tagButtons[0]->getButtonText() == addTagText)
        tagButtons[1]->setVisible(false);
    if (tagButtons[1]->getButtonText() == addTagText)
        tagButtons[2]->setVisible(false);
    repaint();
}

// Scrolls the pack list just far enough to show the selected pack, and not at all when the
// button's centre is in view already.
template <typename T> void QXVContentPopupBase<T>::revealSelectedPack()
{
    if (selectedPackButton == nullptr)
        return;
    const auto b = selectedPackButton->getBounds();
    const juce::Point<int> centre(b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2);
    const auto visible = packViewport.getViewArea();
    if (visible.contains(centre))
        return;
    // A pack below the view is aligned with its bottom edge, one above with its top. In a view 320
    // high at offset 0, a button from 360 to 380 has its centre at 370, so the offset becomes 380
    // - 320 = 60.
    const int y = centre.y >= visible.getBottom() ? b.getBottom() - visible.getHeight() : b.getY();
    packViewport.setViewPosition(0, y);
}

template <typename T> void QXVContentPopupBase<T>::scrollSelectedRowIntoView()
{
    // An index of -1 means the loaded record is not in the list; the list then stays where it is.
    if (listModel.selectedIndex >= 0 && !listModel.rows.empty())
        listModel.listBox.scrollToEnsureRowIsOnscreen(listModel.selectedIndex);
}

//==============================================================================
template <typename T> bool QXVContentPopupBase<T>::selectContent(const T& record, bool byClick)
{
    // The argument may refer to a row of the model, and loading can replace the rows, so the work
    // below uses a copy.
    const T copy = record;
    const bool loaded = loadContent(copy);
    // A record that fails to load changes neither the selection nor the selector's text.
    if (loaded)
    {
        listModel.setSelectedUuid(copy.uuid);
        updateSelectorButton();
        revealSelectedPack();
        scrollSelectedRowIntoView();
    }
    // Clicks are tracked whether or not the record loaded; steps and random picks are not tracked
    // here.
    if (!byClick)
        return loaded;
    auto* processor = getProcessorInterface();
    // The name of user content is replaced by a fixed text, so only factory names are sent.
    if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
        analytics->trackInterfaceEvent(
            "load_content", QXVJsonWrap{{"id", copy.uuid},
                                        {"name", copy.factory ? copy.name : std::string("User Content")},
                                        {"content_type", copy.taggable_type},
                                        {"source", "content_popup"}}
                                .json);
    return loaded;
}

template <typename T> void QXVContentPopupBase<T>::runWhenRefreshed(std::function<void()> action)
{
    // Runs the action at once when the rows are current, else queues it for applyRefreshResult.
    // Actions must read the rows when they run, not when they are queued.
    if (query.isRefreshPending())
        afterRefresh.push_back(std::move(action));
    else
        action();
}

template <typename T> void QXVContentPopupBase<T>::loadRow(int index)
{
    // The picked row stays selected also when it does not load (a record not
    // on disk), so that the next step goes on from it instead of trying it again.
    listModel.selectedIndex = index;
    // The index must be a valid row; both callers leave early on an empty list and keep it in
    // range.
    listModel.selectedUuid = listModel.rows[static_cast<size_t>(index)].uuid;
    selectContent(T(listModel.rows[static_cast<size_t>(index)]), false);
    listModel.listBox.updateContent();
}

template <typename T> void QXVContentPopupBase<T>::stepSelection(int delta)
{
    // Catches up on changes marked while closed, so the step is taken in the current rows; the
    // action below then waits for the answer.
    if (needsRefresh)
        refreshContent(true);
    if (listModel.listBox.isShowing())
        listModel.listBox.grabKeyboardFocus();
    runWhenRefreshed(
        [this, delta]
        {
            const int n = listModel.getNumRows();
            if (n == 0)
                return;
            const int current = listModel.selectedIndex;
            // The remainder of a negative number is negative, so n is added before the second one:
            // with 5 rows, row 0 stepped by -1 gives (-1 + 5) % 5 = 4, and row 4 stepped by +1
            // gives 0. Without a selection either direction starts at row 0.
            const int index = current >= 0 ? ((current + delta) % n + n) % n : 0;
            loadRow(index);
        });
}

template <typename T> void QXVContentPopupBase<T>::selectRandomContent()
{
    if (needsRefresh)
        refreshContent(true);
    if (listModel.listBox.isShowing())
        listModel.listBox.grabKeyboardFocus();
    runWhenRefreshed(
        [this]
        {
            const int n = listModel.getNumRows();
            if (n == 0)
                return;
            int index = juce::jlimit(0, n - 1, randomSource ? randomSource(n) : 0);
            // Avoids picking the current row by taking the next one, wrapping at the end. In a
            // list of one row this gives the same row again.
            if (index == listModel.selectedIndex)
                index = (index + 1) % n;
            loadRow(index);
        });
}

//==============================================================================
template <typename T> juce::ValueTree QXVContentPopupBase<T>::sessionTree() const
{
    return QXVContentPopup::sessionTreeOf(getProcessorInterface());
}

template <typename T> QXVBackendSearchQueryData QXVContentPopupBase<T>::_buildQuery() const
{
    return QXVContentPopup::buildQuery(selectedPackId, selectedTags, QXVContentPopup::tagLevelCount,
                                       searchText);
}

template <typename T> void QXVContentPopupBase<T>::showTagLevels()
{
    // Writes the chosen tags onto their buttons. The texts matter beyond display, so
    // updateControlVisibility has to come after this, not before.
    for (size_t level = 0; level < tagButtons.size(); ++level)
    {
        const auto& tag = selectedTags[level];
        auto& button = *tagButtons[level];
        const auto text = tag.uuid.empty() ? juce::String(addTagText) : stringFromUntrustedUtf8(tag.name);
        if (button.getButtonText() != text)
            button.setButtonText(text);
        button.setToggleState(!tag.uuid.empty(), juce::dontSendNotification);
    }
}

template <typename T> void QXVContentPopupBase<T>::_setTag(int level, const QXVDBTag& tag)
{
    // Levels index the tag arrays directly, so a level outside them is dropped here.
    if (level < 0 || level >= QXVContentPopup::tagLevelCount)
        return;
    // A change of a level's tag name, or a clearing, clears the deeper levels too.
    QXVContentPopup::setTagLevel(sessionTree(), stateKeyPrefix, selectedTags, level, tag);
    showTagLevels();
    updateControlVisibility();
}

template <typename T> void QXVContentPopupBase<T>::_selectPack(QXVButton* packButton, bool resetTags)
{
    // Covers the case where a rebuild left no selected pack, as tagMenuAnswered passes the pointer
    // on unchecked.
    if (packButton == nullptr || packButton->getComponentID().isEmpty())
        return;
    selectedPackButton = packButton;
    selectedPackId = packButton->getComponentID();
    // A click on a pack passes true and goes through storePackClick with the tags; a closed tag
    // menu passes false and stores the pack alone, keeping the tag just chosen.
    if (resetTags)
    {
        QXVContentPopup::storePackClick(sessionTree(), stateKeyPrefix, selectedPackId, selectedTags);
        showTagLevels();
        updateControlVisibility();
    }
    else if (auto tree = sessionTree(); tree.isValid() && stateKeyPrefix.isNotEmpty())
    {
        tree.setProperty(QXVContentPopup::selectedPackKey(stateKeyPrefix), selectedPackId, nullptr);
    }
    // Without notification, because the button's click handler calls this method and would
    // otherwise run again.
    packButton->setToggleState(true, juce::dontSendNotification);
    // Must come after the pack is stored: startRefresh reads the filters back from the session
    // tree.
    startRefresh(false, true);
}

template <typename T> void QXVContentPopupBase<T>::refreshContent(bool resetScroll)
{
    // Both marks are cleared because the refresh started here covers what they asked for.
    needsRefresh = false;
    resetScrollOnRefresh = false;
    startRefresh(resetScroll, false);
}

template <typename T> void QXVContentPopupBase<T>::startRefresh(bool resetScroll, bool showSelection)
{
    // A refresh superseded before it answered hands its scroll reset and its
    // showing of the selection on.
    const bool superseding = query.isRefreshPending();
    // Example: opening asks for the selection to be shown, and a favourite changes before the
    // answer is in. The second refresh did not ask for it, but inherits the wish, so the loaded
    // row is still scrolled into view.
    pendingResetScroll = (superseding && pendingResetScroll) || resetScroll;
    pendingShowSelection = (superseding && pendingShowSelection) || showSelection;
    QXVContentPopupRequest request;
    // The tree, not the member fields, is the source of the filters, so a change made to the
    // session elsewhere takes effect here.
    request.stored = QXVContentPopup::readStoredFilters(sessionTree(), stateKeyPrefix);
    if (stateKeyPrefix.isEmpty() && selectedPackId.isNotEmpty())
        request.stored.packId = selectedPackId; // a picker without keys keeps its choice in memory
    request.current = selectedTags;
    request.searchText = searchText;
    request.groupingTagType = listModel.groupingTagType.toStdString();
    ++refreshesStarted;
    // The answer may come after the picker was deleted; the pointer is null by then.
    juce::Component::SafePointer<QXVContentPopupBase> self(this);
    query.refresh(std::move(request),
                  [self](Result result)
                  {
                      if (self != nullptr)
                          self->applyRefreshResult(std::move(result));
                  });
}

template <typename T> void QXVContentPopupBase<T>::applyRefreshResult(Result result)
{
    if (result.sequence != query.latestRefresh())
        return; // an older refresh: a newer one is on its way
    ++refreshesApplied;
    // Taken and cleared together, so these wishes apply to this answer only.
    const bool resetScroll = std::exchange(pendingResetScroll, false);
    const bool showSelection = std::exchange(pendingShowSelection, false);

    auto& listViewport = listModel.listBox.getViewport();
    // Read before the buttons and rows are replaced, since both the rebuild and the layout can
    // move the views.
    const int packY = packViewport.getViewPositionY();
    const int listY = listViewport.getViewPositionY();

    rebuildPackButtons(result);
    selectedPackId = result.selectedPackId;
    selectedPackButton = getPackButton(selectedPackId);
    // The pack is no longer listed, after a removal for example, so the choice falls back to
    // "All". The pointer stays null if that button is missing too, hence the test below.
    if (selectedPackButton == nullptr)
    {
        selectedPackButton = allPackButton;
        selectedPackId = QXVContentPopup::allPackId;
    }
    if (selectedPackButton != nullptr)
        selectedPackButton->setToggleState(true, juce::dontSendNotification);

    // The levels as restored, and the tree as resolved (a fallen-back pack,
    // levels below the first empty one cleared).
    selectedTags = result.tags;
    showTagLevels();
    // The next startRefresh reads these values, so the fallback must be stored or the missing pack
    // would be asked for again.
    QXVContentPopup::storeResolvedFilters(sessionTree(), stateKeyPrefix, selectedPackId, selectedTags);

    listModel.setRows(std::move(result.rows), std::move(result.rowCategories),
                      std::move(result.rowFavourites));
    // Lets the list box learn the new row count before anything selects or scrolls to a row.
    listModel.listBox.updateContent();
    listModel.setSelectedUuid(getLoadedContent().uuid);
    updateSelectorButton();
    // Gives the pack list its new height before the scroll offsets are restored; an offset set
    // earlier would be limited by the old height.
    resized();
    updateControlVisibility();
    // Run a second time because the selected index was found only after the first: the rows now
    // take their toggle state from it.
    listModel.listBox.updateContent();
    // Both lists go back where they were (or to the top). A chosen pack and
    // an opening then show the selected pack and the loaded row; any other
    // refresh (a heart, a download, a search) leaves the lists there.
    packViewport.setViewPosition(0, resetScroll ? 0 : packY);
    listViewport.setViewPosition(0, resetScroll ? 0 : listY);
    if (showSelection)
    {
        revealSelectedPack();
        scrollSelectedRowIntoView();
    }

    if (verifyAfterRefresh && isOpen)
    {
        verifyAfterRefresh = false;
        // Checked only with "All" selected, where no pack choice narrows the list. The flag is
        // used up even if this test fails, so the check is made at most once per opening.
        if (isShowingOnScreen() && selectedPackButton != nullptr && selectedPackButton == allPackButton)
        {
            ++defaultContentChecks;
            if (result.defaultContentMissing)
                QXVContentPopup::raiseMissingDefaultContentIssue<T>(getProcessorInterface());
        }
    }

    // Steps and random picks that waited for this refresh (a newer refresh
    // asked for meanwhile makes them wait again).
    auto actions = std::move(afterRefresh);
    // The actions are moved out first: one of them may start another refresh, and the remaining
    // ones are then queued again in the emptied list instead of the one being walked.
    afterRefresh.clear();
    for (auto& action : actions)
        runWhenRefreshed(std::move(action));
    repaint();
}

template <typename T> QXVButton* QXVContentPopupBase<T>::getPackButton(const juce::String& id) const
{
    // Null when no button has this id; applyRefreshResult relies on that for its fallback.
    for (const auto& button : packButtons)
        if (button->getComponentID() == id)
            return button.get();
    return nullptr;
}

template <typename T> void QXVContentPopupBase<T>::rebuildPackButtons(const Result& result)
{
    // The same list keeps its buttons (and so its scroll position and hover).
    bool same = packButtons.size() == result.packs.size();
    for (size_t i = 0; same && i < packButtons.size(); ++i)
        same = packButtons[i]->getComponentID() == stringFromUntrustedUtf8(result.packs[i].pack.uuid) &&
               packButtons[i]->getButtonText() == result.packs[i].label &&
               packRemovable[i] == result.packs[i].removable;
    if (same)
        return;
    // These pointers lead to buttons owned by packButtons, so they are cleared before the buttons
    // are deleted.
    selectedPackButton = favoritesPackButton = userPackButton = allPackButton = nullptr;
    packButtons.clear();
    packRemovable.clear();
    for (const auto& entry : result.packs)
        addPackButton(entry);
}

template <typename T> void QXVContentPopupBase<T>::addPackButton(const PackEntry& entry)
{
    auto button = std::make_unique<QXVButton>(getProcessorInterface());
    auto* b = button.get();
    // Set first: stylePackButton chooses the icon by this id, and getPackButton finds the button
    // by it.
    b->setComponentID(stringFromUntrustedUtf8(entry.pack.uuid));
    if (b->getButtonText() != entry.label)
        b->setButtonText(entry.label);
    b->setClickingTogglesState(true);
    // The shared group keeps one pack on at a time: switching one on switches the others off.
    b->setRadioGroupId(QXVContentPopup::packRadioGroup, juce::dontSendNotification);
    stylePackButton(*b, entry.pack);
    juce::Component::SafePointer<QXVButton> safe(b);
    b->onClick = [this, safe]
    {
        // Only a button that is on selects its pack, so one that the group switches off changes
        // nothing.
        if (safe == nullptr || !safe->getToggleState())
            return;
        _selectPack(safe.getComponent(), true);
        updateControlVisibility();
        if (listModel.listBox.isShowing())
            listModel.listBox.grabKeyboardFocus();
    };
    const auto id = b->getComponentID();
    if (id == QXVContentPopup::favoritesPackId)
        favoritesPackButton = b;
    else if (id == "USER")
        userPackButton = b;
    else if (id == QXVContentPopup::allPackId)
        allPackButton = b;
    const bool removable = entry.removable;
    b->onRightClick = [this, safe, removable](const juce::MouseEvent&)
    {
        if (safe != nullptr)
            showPackMenu(safe.getComponent(), removable);
    };
    packListContent.addAndMakeVisible(*b);
    packButtons.push_back(std::move(button));
    // Kept index by index with packButtons; rebuildPackButtons compares both by the same position.
    packRemovable.push_back(removable);
}

//==============================================================================
template <typename T>
template <typename Work, typename Apply>
void QXVContentPopupBase<T>::runOffThread(const char* name, Work work, Apply apply)
{
    // Runs work on a pool thread and hands its result to apply on the message thread. work must
    // not touch the component; apply may. Without a thread pool neither runs.
    auto* processor = getProcessorInterface();
    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
        return;
    std::weak_ptr<const void> owner = ownerToken;
    juce::Component::SafePointer<QXVContentPopupBase> self(this);
    auto job = [work = std::move(work), apply = std::move(apply), owner, self]() mutable
    {
        // The picker went away before the job started, so the work is saved.
        if (owner.expired())
            return;
        // Held by a shared pointer because the posted function has to be copyable, while the
        // result is moved out once at the end.
        auto value = std::make_shared<decltype(work())>(work());
        juce::MessageManager::callAsync(
            [value, apply = std::move(apply), owner, self]() mutable
            {
                // Tested again on the message thread, as the picker may have been deleted while
                // the work ran or the call was queued.
                if (const auto alive = owner.lock(); alive != nullptr && self != nullptr)
                    apply(std::move(*value));
            });
    };
    pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(name, std::move(job), 0), {}, {});
}

template <typename T> void QXVContentPopupBase<T>::showTagMenu(int level)
{
    if (selectedPackButton == nullptr)
        return;
    QXVContentPopupRequest request;
    request.current = selectedTags;
    request.searchText = searchText;
    juce::Component::SafePointer<QXVContentPopupBase> self(this);
    // The counts may arrive later; the menu is built from the answer, using the level it carries.
    query.countTags(selectedPackId, request, level,
                    [self](QXVContentPopupTagCounts counts)
                    {
                        if (self != nullptr)
                            self->showTagMenuWithCounts(counts.level, counts);
                    });
}

template <typename T>
void QXVContentPopupBase<T>::showTagMenuWithCounts(int level, const QXVContentPopupTagCounts& counts)
{
    // The level indexes the menu, button and tag arrays below, so it is checked before the first
    // use.
    if (level < 0 || level >= QXVContentPopup::tagLevelCount)
        return;
    juce::StringArray preferred;
    for (const auto& type : getTagCategoryTypes(level))
        preferred.add(stringFromUntrustedUtf8(type));
    const auto layout = QXVContentPopup::layoutTagMenu(counts.tags, preferred, selectedTags, level,
                                                       listModel.getNumRows(), maxTagMenuItems);
    auto& menu = tagMenus[static_cast<size_t>(level)];
    // Each level keeps its own menu object, which is emptied here so that items of an earlier
    // opening do not pile up.
    menu = juce::PopupMenu();
    // Id 1 is reserved for "No tag", and 0 is what a dismissed menu returns, so tag items need ids
    // from 2 up for tagMenuAnswered to find them.
    menu.addItem(1, noTagText, true, selectedTags[static_cast<size_t>(level)].name.empty());
    menu.addSeparator();
    // Maps item ids back to tags. The callback below keeps its own copy, since the counts are gone
    // when the user answers.
    std::map<int, QXVDBTag> items;
    const auto add = [&](const QXVContentPopup::TagMenuItem& item)
    {
        menu.addItem(item.id, item.text, true, item.ticked);
        items[item.id] = item.tag;
    };
    for (const auto& item : layout.preferred)
        add(item);
    if (layout.separatorAfterPreferred)
        menu.addSeparator();
    for (const auto& item : layout.others)
        add(item);
    // Attached to its tag button: the menu opens beside it, never over it.
    const auto options =
        juce::PopupMenu::Options().withTargetComponent(tagButtons[static_cast<size_t>(level)].get());
    juce::Component::SafePointer<QXVContentPopupBase> self(this);
    QXVMenus::showAsync(menu, options, this,
                        [self, level, items](int chosen)
                        {
                            if (self != nullptr)
                                self->tagMenuAnswered(level, chosen, items);
                        });
}

template <typename T>
void QXVContentPopupBase<T>::tagMenuAnswered(int level, int chosen, const std::map<int, QXVDBTag>& items)
{
    if (chosen == 1)
    {
        // An empty tag clears the level. The two tests after it clear the levels below an empty
        // one: clearing level 0 reaches both, clearing level 1 only level 2.
        _setTag(level, {});
        if (tagButtons[0]->getButtonText() == addTagText)
            _setTag(1, {});
        if (tagButtons[1]->getButtonText() == addTagText)
            _setTag(2, {});
    }
    else if (chosen > 1)
    {
        // An id that is not in the map leaves the tags as they are.
        if (const auto found = items.find(chosen); found != items.end())
            _setTag(level, found->second);
    }
    // Every close, a dismissal too, applies the pack's filter again.
    _selectPack(selectedPackButton, false);
    updateControlVisibility();
    if (listModel.listBox.isShowing())
        listModel.listBox.grabKeyboardFocus();
}

template <typename T> void QXVContentPopupBase<T>::showRowMenu(const T& record, QXVButton* button)
{
    auto* content = backendContentOf<T>(getProcessorInterface());
    // No menu without a content backend, which both the protection lookup and the removal need.
    if (content == nullptr || button == nullptr)
        return;
    // Read now, because the menu opens only after the lookup and the pointer may have moved on by
    // then.
    const auto position = button->getMouseXYRelative();
    juce::Component::SafePointer<QXVButton> anchor(button);
    const T copy = record;
    // Whether the record may be removed is looked up on a pool thread; the menu opens when the
    // answer is back, with "Delete content" disabled for a protected record.
    runOffThread(
        "Content Popup Row Menu",
        [content, uuid = copy.uuid] { return content->isProtectedFromRemoval(uuid); },
        [this, copy, anchor, position](bool isProtected)
        {
            juce::PopupMenu menu;
            menu.addItem(1, "Delete content", !isProtected);
            // Revealing is offered for user content with a known path only.
            if (!copy.factory && !copy.path.empty())
            {
                menu.addSeparator();
                menu.addItem(2, "Reveal file");
            }
            juce::Component::SafePointer<QXVContentPopupBase> self(this);
            auto answered = [self, copy](int chosen)
            {
                if (self != nullptr)
                    self->rowMenuAnswered(copy, chosen);
            };
            // The row's button may have been deleted during the lookup; the menu then opens at the
            // pointer's place in the picker.
            if (anchor != nullptr)
                QXVMenus::showAsyncAt(menu, {}, *anchor, position, std::move(answered));
            else
                QXVMenus::showAsyncAt(menu, {}, *this, getMouseXYRelative(), std::move(answered));
        });
}

template <typename T> void QXVContentPopupBase<T>::rowMenuAnswered(const T& record, int chosen)
{
    if (chosen == 2)
    {
        QXVSiteLinks::revealInFileBrowser(juce::File(stringFromUntrustedUtf8(record.path)));
    }
    else if (chosen == 1)
    {
        // Looked up again rather than kept from the time the menu opened. The list is not changed
        // here: it refreshes when the removal message for this kind arrives.
        if (auto* content = backendContentOf<T>(getProcessorInterface()))
            content->removeFromLibrary(record);
    }
    repaint();
}

template <typename T> void QXVContentPopupBase<T>::showPackMenu(QXVButton* button, bool removable)
{
    if (button == nullptr)
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Delete pack", removable);
    // Copied as text, since a refresh can delete the button while the menu is open.
    const auto id = button->getComponentID().toStdString();
    juce::Component::SafePointer<QXVContentPopupBase> self(this);
    QXVMenus::showAsyncAt(menu, {}, *button, button->getMouseXYRelative(),
                          [self, id](int chosen)
                          {
                              if (self == nullptr)
                                  return;
                              if (chosen == 1)
                                  QXVContentPopup::removePack<T>(self->getProcessorInterface(), id);
                              self->repaint();
                          });
}

template <typename T> void QXVContentPopupBase<T>::confirmClear()
{
    auto* processor = getProcessorInterface();
    auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr;
    // Without the issue manager the question cannot be asked, so nothing is cleared.
    if (issues == nullptr)
        return;
    juce::Component::SafePointer<QXVContentPopupBase> self(this);
    // Shows a confirmation; the first function runs on "Clear", while the empty one leaves "Keep"
    // without effect. The wording can say "sample" because the clear button is visible for kind 0
    // only.
    auto issue = std::make_shared<QXVIssues::CancelConfirm>(
        processor, "Clear sample", "This action clears the sample that is loaded at present.",
        "Are you sure you wish to continue?",
        [self]
        {
            if (self == nullptr)
                return;
            // The content goes first, as the selector's text and the refreshed selection are both
            // read from what is loaded. Closing comes last and does not cancel the refresh, whose
            // answer is still applied.
            self->clearLoadedContent();
            self->updateSelectorButton();
            self->refreshContent(false);
            self->setBrowserOpen(false);
        },
        std::function<void()>(), "Clear", "Keep");
    issues->addIssue(issue, true, true);
}

// The templates are defined in this file, so the compiler must be told here which record types to
// build; a further type needs its own line.
template class QXVContentPopupBase<QXVDBPreset>;
template class QXVContentPopupBase<QXVDBWavetable>;
template class QXVContentPopupBase<QXVDBSample>;
