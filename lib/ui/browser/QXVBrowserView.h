#pragma once

#include "managers/records/QXVContentRecords.h"
#include "ui/browser/QXVBrowserOnlineIndicator.h"
#include "ui/browser/QXVBrowserTabBar.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDropdown.h"

#include <memory>

// The content views (ui/browser/QXVContentView.h), kept out of this header
// so that the editor's many includers do not compile the browser's lists.
template <typename T> class QXVContentView;

// The Explore page (view 2): the content tabs, one content view per kind (one
// shown at a time), the sort choice and the local / cloud switch. Built at
// 994 x 667. The session keeps the tab (BROWSER_VIEW_TAB_CLICKED) and the sort
// (BROWSER_SORT_TYPE). Message thread.
class QXVBrowserView : public QXVComponent
{
public:
    static constexpr int sortItemRecent = 3;

    explicit QXVBrowserView(QXVProcessorInterface* processorInterface);
    ~QXVBrowserView() override;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Stores tab 0 .. 2 in the session, toggles its tab alone, shows its
    // content view alone and refreshes it; other numbers change nothing.
    void selectTab(int tab);
    int getSelectedTab() const noexcept { return selectedTab; }

    // The session's tab: 0 when absent; a value outside 0 .. 2 (a hand-edited
    // or foreign project) reads 0 with a warning.
    static int storedTab(QXVProcessorInterface* processorInterface);

    QXVBrowserTabBar& getTabBar() noexcept { return *tabBar; }
    QXVContentView<QXVDBSample>& getSoundsView() noexcept { return *soundsView; }
    QXVContentView<QXVDBWavetable>& getWavetablesView() noexcept { return *wavetablesView; }
    QXVContentView<QXVDBPreset>& getPresetsView() noexcept { return *presetsView; }
    QXVDropdown& getSortDropdown() noexcept { return *sortDropdown; }
    QXVBrowserOnlineIndicator& getOnlineIndicator() noexcept { return *onlineIndicator; }

private:
    juce::Component& contentView(int tab);
    void stopPreviews();

    std::unique_ptr<QXVBrowserTabBar> tabBar;
    std::unique_ptr<QXVContentView<QXVDBSample>> soundsView;
    std::unique_ptr<QXVContentView<QXVDBWavetable>> wavetablesView;
    std::unique_ptr<QXVContentView<QXVDBPreset>> presetsView;
    std::unique_ptr<QXVDropdown> sortDropdown;
    std::unique_ptr<QXVBrowserOnlineIndicator> onlineIndicator;
    int selectedTab = 0;
};
