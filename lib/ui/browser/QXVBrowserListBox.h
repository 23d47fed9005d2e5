#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "ui/browser/QXVListBox.h"
#include "ui/toolkit/QXVComponent.h"

#include <memory>

// The processor's session state tree, or an invalid tree without one.
juce::ValueTree browserSessionTree(QXVProcessorInterface* processorInterface);

// Posts AUDIO_PREVIEW_NODE_STOP with four void values.
void postAudioPreviewStop(QXVProcessorInterface* processorInterface);

// Whether the preview node (module 173) is playing. Message thread.
bool isAudioPreviewPlaying(QXVProcessorInterface* processorInterface);

// A pack's picture filling the area; without one, the built-in cover art
// inset by 14 % of the area.
void drawPackImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, bool factory);

// The row a browser list shows when its search found nothing.
class QXVFinalRowComponent : public QXVComponent
{
public:
    QXVFinalRowComponent(QXVProcessorInterface* processorInterface, int number);
    ~QXVFinalRowComponent() override;

    void paint(juce::Graphics& g) override;
    int getNumber() const noexcept { return number; }

    static constexpr const char* text = "No search results";

private:
    const int number;
};

// A plain row of a browser list: a title and a line below it, drawn over a
// dark card that lights when the row is selected. Lets the mouse through.
class QXVBrowserTextRow : public juce::Component
{
public:
    QXVBrowserTextRow();

    // Repaints only when something shown changed.
    void setTexts(const juce::String& title, const juce::String& detail, bool selected, bool header = false);
    void paint(juce::Graphics& g) override;

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getDetail() const noexcept { return detail; }
    bool isSelected() const noexcept { return selected; }
    bool isHeader() const noexcept { return header; }

    // The height of the pack header drawn above a header row's record.
    static constexpr int headerHeight = 183;

private:
    juce::String title, detail;
    bool selected = false;
    bool header = false;
};

// The base of the browser's lists: a component that is the model of the
// list box it owns, with the browser's scroll-bar look (6 pixels, rows 7
// pixels narrower than the content), no wrapping, a copy of the query of
// the shown results, the next-page flag and the stored scroll position.
// Message thread.
class QXVBrowserListBox : public QXVComponent, public QXVListBoxModel
{
public:
    explicit QXVBrowserListBox(QXVProcessorInterface* processorInterface);
    ~QXVBrowserListBox() override;

    void resized() override;

    // Applies the fraction stored under the list's key on its first call
    // with results (once the list has a size), true then and false afterwards.
    bool restoreScrollPosition();
    // Stores the present fraction under the key, once the first restore was applied.
    void saveScrollPosition();
    virtual const juce::Identifier& getScrollPositionStateKey() = 0;

    // The view's top over the scrollable height (0 when the content fits).
    double getScrollFraction();
    void setScrollFraction(double fraction);

    // Whether the list holds results (a stored position waits for them).
    virtual bool hasResults() = 0;
    void deselectAndScrollToTop();

    // Space: stops a playing preview; used only then.
    bool spaceKeyPressed() override;

    QXVListBox& getListBox() noexcept { return *listBox; }
    QXVScrollBar_LookAndFeel& getScrollBarLook() noexcept { return scrollBarLook; }
    bool isScrollRestored() const noexcept { return scrollRestored; }

    // The query of the results shown.
    QXVBackendSearchQueryData shownQuery;
    // Set by a page request, cleared by the next refresh: one request per refill.
    bool nextPageRequested = false;

protected:
    // Derived lists call it in their destructors: the list box asks its
    // model (the derived list) on the way out.
    void destroyListBox();
    // Derived lists call it at the end of their constructors.
    void showListBox();

    // Asks the search for its next page when the row (n - k from the end)
    // is in view and no request is outstanding.
    template <typename S> void requestNextPageWhenShown(int row, QXVBrowserSearch<S>* search)
    {
        if (scrollRestored && !restorePending)
            saveScrollPosition();
        if (row < 0 || nextPageRequested || search == nullptr)
            return;
        auto& viewport = listBox->getViewport();
        const juce::Rectangle<int> rowArea(0, getRowPosition(row), viewport.getViewedComponent()->getWidth(),
                                           getRowHeight(row));
        const auto visible = viewport.getViewArea();
        if (rowArea.isEmpty() || visible.isEmpty() || !rowArea.intersects(visible))
            return;
        nextPageRequested = true;
        search->requestNextPage();
    }

private:
    void applyPendingRestore();

    QXVScrollBar_LookAndFeel scrollBarLook;
    std::unique_ptr<QXVListBox> listBox;
    bool scrollRestored = false;
    bool restorePending = false;
    double pendingFraction = 0.0;
};
