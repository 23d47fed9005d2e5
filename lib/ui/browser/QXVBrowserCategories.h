#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "services/QXVProcessorAccess.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVComponentShadow.h"
#include "ui/toolkit/QXVSvg.h"

#include <functional>
#include <memory>
#include <vector>

// One large category toggle: its artwork over its name, outlined in the
// state's accent. Message thread.
class QXVBrowserCategoryButton : public juce::Button, public QXVProcessorAccess
{
public:
    QXVBrowserCategoryButton(QXVProcessorInterface* processorInterface, const juce::String& name,
                             bool packMode);
    ~QXVBrowserCategoryButton() override;

    // The accent colour of a state.
    static juce::Colour accentColour(bool on, bool hovered);

    QXVComponentShadow shadow;
    const bool packMode;
    const juce::String categoryName;
    juce::String displayText;
    QXVSvg icon;

protected:
    void paintButton(juce::Graphics& g, bool hovered, bool pressed) override;
};

// The row (content kinds) or column (pack kinds) of category toggles of the
// browser's filter bar. Content categories are tags, any number of them on
// ("One-Shot" and "Loop" exclude each other); pack categories are the "User"
// and "Favorites" filters, at most one on. Every click calls
// onSelectionChanged; setFromQuery shows a query without calling it.
// Message thread.
class QXVBrowserCategories : public QXVComponent
{
public:
    static constexpr float contentMinimumWidth = 103.0f;
    static constexpr float contentMargin = 3.5f;
    static constexpr float packMargin = 4.0f;

    QXVBrowserCategories(QXVProcessorInterface* processorInterface, juce::StringArray categoryNames,
                         bool packMode);
    ~QXVBrowserCategories() override;

    void resized() override;

    // The names of the buttons that are on, in button order.
    juce::StringArray getSelectedCategories() const;
    // On exactly the buttons named among the query's tags (pack kinds: and
    // "Favorites" / "User" from its two flags); no notification.
    void setFromQuery(const QXVBackendSearchQueryData& query);

    // The icon and the text a category name is shown with.
    static void describeCategory(const juce::String& name, QXVSvg& icon, juce::String& displayText);

    std::function<void()> onSelectionChanged;
    const juce::StringArray categoryNames;
    std::vector<std::unique_ptr<QXVBrowserCategoryButton>> buttons;
    const bool packMode;

private:
    void buttonClicked(QXVBrowserCategoryButton& clicked);

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserCategories)
};
