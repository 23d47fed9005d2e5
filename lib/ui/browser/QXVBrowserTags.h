#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "services/QXVProcessorAccess.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>
#include <memory>
#include <vector>

// One drill-down tag row: the name and, while off, the number of results
// that carry it; while on a dark bar stands in for the number. Message thread.
class QXVBrowserTag : public juce::Button, public QXVProcessorAccess
{
public:
    static constexpr int rowHeight = 23;

    QXVBrowserTag(QXVProcessorInterface* processorInterface, const juce::String& name, int count);
    ~QXVBrowserTag() override;

    const juce::String tagName;
    const int resultCount;

protected:
    void paintButton(juce::Graphics& g, bool hovered, bool pressed) override;
};

// The drill-down tags of the latest results as a scrolling column of toggle
// rows. A tag every result carries gets no row unless it is selected; a
// user-only query shows no "Factory Presets" row. Every click calls
// onSelectionChanged. Message thread.
class QXVBrowserTags : public QXVComponent
{
public:
    QXVBrowserTags(QXVProcessorInterface* processorInterface, int contentKind);
    ~QXVBrowserTags() override;

    void resized() override;

    // Deletes the rows and builds one per shown tag, in the tags' order, at
    // the viewport's present width; scrolls back to the top.
    void updateFromSearchState(const std::vector<QXVDrilldownTag>& tags,
                               const QXVBackendSearchQueryData& query);
    // The names of the rows that are on, in row order.
    juce::StringArray getSelectedTags() const;

    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    int getContentKind() const noexcept { return contentKind; }

    std::function<void()> onSelectionChanged;
    std::vector<std::unique_ptr<QXVBrowserTag>> rows;

private:
    juce::Viewport viewport;
    juce::Component content;
    const int contentKind;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserTags)
};
