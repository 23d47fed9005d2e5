#pragma once

#include "ui/browser/QXVBrowserLists.h"
#include "ui/browser/QXVBrowserSearchControls.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLoadingAnimation.h"

#include <memory>

// The browser's page of one content kind T (samples, wavetables or
// presets): either its pack list or its content list, each beside its own
// search bar, the two tab buttons "Packs" and the kind's name above the bar,
// and a spinner over the lists' area while the shown search runs. It starts
// the shown list's search (when its query changed) only while it is shown,
// refills a list when its search's results arrive and keeps the pack / content
// choice in the project. Message thread.
template <typename T> class QXVContentView : public QXVComponent, private juce::ComponentListener
{
public:
    using Pack = typename QXVContentKind<T>::Pack;
    static constexpr int kindNumber = QXVContentKind<T>::family;

    explicit QXVContentView(QXVProcessorInterface* processorInterface);
    ~QXVContentView() override;

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void handleMessage(const QXVMessage* message) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // Shows the pack list (true) or the content list; unchanged and not
    // forced does nothing. Stored under the view's in-pack-view key.
    void setPacksShown(bool shown, bool force = false);
    bool isPacksShown() const noexcept { return packsShown; }

    // The spinner while the shown search runs or the connection state is
    // not known yet; else the shown list and its bar, enabled, the list
    // holding the keyboard focus while the view shows.
    void _updateVisibility();
    // Refills the pack list (isPack) or the content list from its search.
    // resultsChanged: new results (page 1 deselects and scrolls to the top);
    // false when content left the library.
    void _refreshListFromSearch(bool resultsChanged, bool isPack);
    // The header's pack and author of the pack the content list browses.
    void _fillPackHeader(QXVContentListBox<T>& list);

    // The browser shows the view: its bar and visibility brought up to date.
    void refresh();
    int getRefreshCount() const noexcept { return refreshCount; }

    // Starts the shown list's search when its query changed, while the view
    // and its parent are visible.
    void searchShownIfDirty();

    QXVBrowserSearchControls<T>& getContentControls() noexcept { return *contentControls; }
    QXVBrowserSearchControls<Pack>& getPackControls() noexcept { return *packControls; }
    QXVContentListBox<T>& getContentList() noexcept { return *contentList; }
    QXVPackListBox<Pack>& getPackList() noexcept { return *packList; }
    QXVButton& getPacksButton() noexcept { return *packsButton; }
    QXVButton& getContentButton() noexcept { return *contentButton; }
    QXVLoadingAnimation& getLoadingAnimation() noexcept { return *loading; }
    const juce::Identifier& getInPackViewKey() const noexcept { return inPackViewKey; }

    // The content button's text: "Samples", "Wavetables" or "Presets".
    static const char* contentButtonText();

    static constexpr int barsX = 8, barsY = 8, barsWidth = 978, barsHeight = 619;
    static constexpr int listsX = 237, listsWidth = 749;

private:
    juce::Component& shownList();
    // The parent (the Explore page) shown again: the shown list's search runs when dirty.
    void componentVisibilityChanged(juce::Component& component) override;
    void refreshBarsOnce();
    // Suspends the frame callbacks below the view while it or its parent is hidden.
    void followFrameCallbacks();

    // In the order they are deleted.
    std::unique_ptr<QXVButton> contentButton;
    std::unique_ptr<QXVButton> packsButton;
    std::unique_ptr<QXVBrowserSearchControls<T>> contentControls;
    std::unique_ptr<QXVBrowserSearchControls<Pack>> packControls;
    std::unique_ptr<QXVLoadingAnimation> loading;
    std::unique_ptr<QXVContentListBox<T>> contentList;
    std::unique_ptr<QXVPackListBox<Pack>> packList;
    const juce::Identifier inPackViewKey;
    juce::Component::SafePointer<juce::Component> watchedParent;
    bool packsShown = false;
    bool barsRefreshedForMode = false;
    int refreshCount = 0;
};

extern template class QXVContentView<QXVDBSample>;
extern template class QXVContentView<QXVDBWavetable>;
extern template class QXVContentView<QXVDBPreset>;
