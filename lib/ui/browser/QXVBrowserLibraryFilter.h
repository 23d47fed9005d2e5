#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <functional>
#include <memory>

// The browser's library filter: three icon toggles, User, Favourites and
// Downloaded. A click toggles its button, then calls onFilterChanged; the
// owner reads the states and sets them without notification. Message thread.
class QXVBrowserLibraryFilter : public QXVComponent
{
public:
    static constexpr int cellWidth = 57;

    explicit QXVBrowserLibraryFilter(QXVProcessorInterface* processorInterface);
    ~QXVBrowserLibraryFilter() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool isUserOnly() const { return userButton->getToggleState(); }
    bool isFavoritesOnly() const { return favoritesButton->getToggleState(); }
    bool isDownloadedOnly() const { return downloadedButton->getToggleState(); }
    void setStates(bool userOnly, bool favoritesOnly, bool downloadedOnly);

    QXVButton& getUserButton() noexcept { return *userButton; }
    QXVButton& getFavoritesButton() noexcept { return *favoritesButton; }
    QXVButton& getDownloadedButton() noexcept { return *downloadedButton; }

    std::function<void()> onFilterChanged;

private:
    std::unique_ptr<QXVButton> makeToggle(const void* svg, int svgSize, const juce::String& tooltip);

    std::unique_ptr<QXVButton> userButton, favoritesButton, downloadedButton;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserLibraryFilter)
};

// The browser's Reset and Shuffle buttons ("Reset Search", "Shuffle Search"):
// each click calls its callback once. Message thread.
class QXVBrowserClearShuffle : public QXVComponent
{
public:
    explicit QXVBrowserClearShuffle(QXVProcessorInterface* processorInterface);
    ~QXVBrowserClearShuffle() override;

    void resized() override;

    QXVButton& getResetButton() noexcept { return *resetButton; }
    QXVButton& getShuffleButton() noexcept { return *shuffleButton; }

    std::function<void()> onReset;
    std::function<void()> onShuffle;

private:
    std::unique_ptr<QXVButton> resetButton, shuffleButton;

    JUCE_DECLARE_NON_COPYABLE(QXVBrowserClearShuffle)
};
