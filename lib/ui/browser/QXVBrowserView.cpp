/*
 * Builds the Explore page and keeps its tab, its visible list and the session in step.
 * Construction, a tab message and a finished login all go through selectTab, which writes the tab
 * to the session, toggles the tab buttons, shows one of three stacked content views and refreshes
 * that one. The sort dropdown takes the other route: its handler passes the choice to the backend
 * content manager. The tab bar, the views and the dropdown must exist before the first selectTab
 * or message, as both use them unchecked.
 */
#include "QXVBrowserView.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVShadowCover.h"

#include "ui/browser/QXVContentView.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

namespace
{
// The content views below the tab bar: their bars sit 8 pixels in from every edge.
constexpr int contentTop = 32;
} // namespace

QXVBrowserView::QXVBrowserView(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    tabBar = std::make_unique<QXVBrowserTabBar>(processorInterface);
    addAndMakeVisible(*tabBar);

    soundsView = std::make_unique<QXVContentView<QXVDBSample>>(processorInterface);
    // Added hidden, like the two views below; selectTab at the end of the constructor makes one of
    // them visible.
    addChildComponent(*soundsView);
    wavetablesView = std::make_unique<QXVContentView<QXVDBWavetable>>(processorInterface);
    addChildComponent(*wavetablesView);
    presetsView = std::make_unique<QXVContentView<QXVDBPreset>>(processorInterface);
    addChildComponent(*presetsView);

    sortDropdown = std::make_unique<QXVDropdown>(processorInterface);
    sortDropdown->setStyle(QXVDropdownLook::FlatText);
    {
        auto& style = sortDropdown->getStyle();
        style.textJustification = juce::Justification::centredLeft;
        style.font = QXVFonts::inter10();
        style.textColour = QXVPalette::grey2;
        style.textInset = 0;
        style.drawSeparators = false;
        style.drawDropArrow = true;
        sortDropdown->_updateLookAndFeel();
    }
    auto& sortBox = sortDropdown->getDropdownBase();
    sortBox.addItem("Shuffle", 1);
    sortBox.addItem("Sort A-Z", 2);
    sortBox.addItem("Recent", sortItemRecent);
    sortBox.attachToSharedProperty(browserSortTypeKey());
    sortBox.onChange = [this]
    {
        const int id = sortDropdown->getDropdownBase().getSelectedId();
        auto* content = getProcessorInterface() != nullptr
                            ? getProcessorInterface()->getBackendContentManager()
                            : nullptr;
        // Item ids start at 1 because a combo box reports 0 for no selection, while sort types
        // start at 0: "Sort A-Z" has id 2 and is passed on as type 1.
        if (id > 0 && content != nullptr)
            content->setBrowserSortType(id - 1);
    };
    addAndMakeVisible(*sortDropdown);
    const auto storedSort = browserSessionTree(processorInterface).getProperty(browserSortTypeKey());
    // The reverse of the mapping in onChange: a stored 0 selects id 1, "Shuffle". Without
    // notification, restoring the choice does not send it to the content manager again.
    sortBox.setSelectedId(QXVSettingRules::intValue(storedSort, 0) + 1, juce::dontSendNotification);

    onlineIndicator = std::make_unique<QXVBrowserOnlineIndicator>(processorInterface);
    addAndMakeVisible(*onlineIndicator);

    for (const char* name :
         {QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, QXVMessageNames::LOGIN_FINISHED_WITH_SUCCESS,
          QXVMessageNames::PRESET_LOAD_FINISHED, QXVMessageNames::BROWSER_ENTERED_CLOUD_MODE,
          QXVMessageNames::BROWSER_ENTERED_LOCAL_MODE})
        listenForMessage(name);

    // Comes after the views and the tab bar are built, since selectTab dereferences them.
    selectTab(storedTab(processorInterface));
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(QXVShadowLook::ElevationBlack4);
}

QXVBrowserView::~QXVBrowserView()
{
    // Runs before the members are destroyed, so that no message reaches handleMessage when its
    // views are gone.
    unlistenAll();
}

int QXVBrowserView::storedTab(QXVProcessorInterface* processorInterface)
{
    const auto stored = browserSessionTree(processorInterface).getProperty(BROWSER_VIEW_TAB_CLICKED());
    if (stored.isVoid())
        return 0;
    // The fallback of -1 lies outside the range, so a value that yields it takes the warning path
    // below instead of passing for tab 0.
    const int tab = QXVSettingRules::intValue(stored, -1);
    if (tab >= 0 && tab <= 2)
        return tab;
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Stored browser tab " << stored.toString()
                                  << " is not one of 0 to 2; the Explore page opens on Sounds";
    return 0;
}

juce::Component& QXVBrowserView::contentView(int tab)
{
    // Numbers other than 1 and 2 give the sounds view; callers check the range first.
    if (tab == 1)
        return *wavetablesView;
    if (tab == 2)
        return *presetsView;
    return *soundsView;
}

void QXVBrowserView::selectTab(int tab)
{
    if (tab < 0 || tab > 2)
        return;
    selectedTab = tab;
    // Without a session tree the tab still changes on screen, it is just not remembered. The null
    // undo manager keeps tab changes out of the undo history.
    if (auto tree = browserSessionTree(getProcessorInterface()); tree.isValid())
        tree.setProperty(BROWSER_VIEW_TAB_CLICKED(), tab, nullptr);
    // No notification, so setting the states here does not run the buttons' click handlers.
    for (int i = 0; i < 3; ++i)
        tabBar->getTab(i).getButton().setToggleState(i == tab, juce::dontSendNotification);
    tabBar->repaint();
    for (int i = 0; i < 3; ++i)
        contentView(i).setVisible(i == tab);
    // Only the view now shown is refreshed; a hidden one waits until its tab is selected.
    if (tab == 0)
        soundsView->refresh();
    else if (tab == 1)
        wavetablesView->refresh();
    else
        presetsView->refresh();
}

void QXVBrowserView::stopPreviews()
{
    // The rows have no players of their own yet: the node's stop is all there is to stop.
    postAudioPreviewStop(getProcessorInterface());
}

void QXVBrowserView::resized()
{
    tabBar->setBounds(0, 0, 472, 32);
    onlineIndicator->setBounds(getWidth() - QXVBrowserOnlineIndicator::indicatorWidth, 3,
                               QXVBrowserOnlineIndicator::indicatorWidth,
                               QXVBrowserOnlineIndicator::indicatorHeight);
    // The left edge lies 32 pixels before the indicator's (88 - 120), so the 104-pixel dropdown
    // reaches 72 pixels into the indicator's bounds.
    sortDropdown->setBounds(onlineIndicator->getX() + 88 - 120, 3, 104, 27);
    // The three views share one rectangle. At 994 x 667 it is 994 x 635, starting at y 32.
    const juce::Rectangle<int> content(0, contentTop, getWidth(), getHeight() - contentTop);
    soundsView->setBounds(content);
    wavetablesView->setBounds(content);
    presetsView->setBounds(content);
    QXVShadowCover::setCoveredArea(*this, content.reduced(14)); // inside the lists' rounded plate
}

void QXVBrowserView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    const auto& name = message->name;
    if (name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        stopPreviews();
    }
    else if (name == QXVMessageNames::BROWSER_VIEW_TAB_CLICKED)
    {
        stopPreviews();
        // A value that reads as -1 changes nothing in selectTab, but the preview has been stopped
        // by then.
        const int tab = QXVSettingRules::intValue(message->value1, -1);
        selectTab(tab);
        // A content view's own tab buttons also say which of its lists to show.
        if (tab >= 0 && tab <= 2 && message->value2.isBool())
        {
            // Set after selectTab, so it acts on the view that was just shown. A message whose
            // second value is not a bool leaves that view's choice of list alone.
            const bool packs = static_cast<bool>(message->value2);
            if (tab == 0)
                soundsView->setPacksShown(packs);
            else if (tab == 1)
                wavetablesView->setPacksShown(packs);
            else
                presetsView->setPacksShown(packs);
        }
    }
    else if (name == QXVMessageNames::LOGIN_FINISHED_WITH_SUCCESS)
    {
        // Selecting the stored tab again also refreshes its content view, even when the tab stays
        // the same.
        selectTab(storedTab(getProcessorInterface()));
    }
    else if (name == QXVMessageNames::BROWSER_ENTERED_CLOUD_MODE ||
             name == QXVMessageNames::BROWSER_ENTERED_LOCAL_MODE)
    {
        auto* content = getProcessorInterface() != nullptr
                            ? getProcessorInterface()->getBackendContentManager()
                            : nullptr;
        // "Recent" can be chosen in cloud mode only; without a content manager it is disabled as
        // well.
        sortDropdown->getDropdownBase().setItemEnabled(sortItemRecent,
                                                       content != nullptr && content->isCloudMode());
    }
}
