#pragma once

#include "constants/QXVViewColours.h"
#include "managers/records/QXVContentRecords.h"
#include "ui/browser/QXVPresetCardBadge.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One back-end preset pack on a card under the preset popup's lists: its
// picture (cut to the card's rounded outline), its name with a new/updated
// badge, and an action line. A card without a pack shows the product's mark
// and offers to browse the packs. A press opens the browser on the pack (or
// on the packs). Message thread.
class QXVPresetPopupPackCard : public QXVComponent
{
public:
    static constexpr juce::uint32 fillColour = QXVPalette::presetPopupPackCards::fill;
    static constexpr juce::uint32 brightColour = QXVPalette::presetPopupPackCards::bright;
    static constexpr juce::uint32 dimTextColour = QXVPalette::presetPopupPackCards::dimText;
    static constexpr juce::uint32 outlineColour = QXVPalette::presetPopupPackCards::outline;
    static constexpr int nameX = 114;
    static constexpr int maxNameWidth = 176;
    static constexpr int badgeGap = 124;

    explicit QXVPresetPopupPackCard(QXVProcessorInterface* processorInterface);
    ~QXVPresetPopupPackCard() override;

    // Shows the pack (the badge gets a copy); a default record shows none.
    // The same pack again changes nothing.
    void setPack(const QXVDBPresetPack& newPack);
    const QXVDBPresetPack& getPack() const noexcept { return pack; }
    bool hasPack() const noexcept { return !pack.uuid.empty(); }

    // The pack's picture file (none for a user pack), and whether it can be
    // drawn: an existing file of at least one byte.
    juce::File getImageFile() const;
    static bool isImageUsable(const juce::File& file);

    // The action line as painted now: "View In Explore " or "Browse Packs ", and the arrow.
    juce::String getActionText() const;
    bool isHovered() const;
    // Draws the card as hovered (or not) whatever the pointer does; cleared by
    // std::nullopt (sheets and tests, which have no pointer).
    void setHoverOverride(std::optional<bool> hovered);

    QXVPresetCardBadge& getBadge() noexcept { return *badge; }
    const juce::Path& getOutline() const noexcept { return outline; }
    int getPaintCount() const noexcept { return paintCount; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    // PACK_IMAGE_DOWNLOADED repaints the card.
    void handleMessage(const QXVMessage* message) override;

private:
    void openInBrowser();

    QXVDBPresetPack pack;
    std::unique_ptr<QXVPresetCardBadge> badge;
    juce::Path outline;
    QXVSvg mark;
    std::optional<bool> hoverOverride;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVPresetPopupPackCard)
};

// The strip of two pack cards under the preset popup's lists, with buttons
// that page through the back-end packs one place at a time; without any pack
// one card alone, centred, offers to browse the packs. The packs come
// from the local pack search, run as a pool job; the cards fill on the
// message thread once the newest refresh answers (an older answer is
// dropped), and show no pack until then. Each refresh also asks for the
// pictures that are missing. Message thread.
class QXVPresetPopupPackCards : public QXVComponent
{
public:
    explicit QXVPresetPopupPackCards(QXVProcessorInterface* processorInterface);
    ~QXVPresetPopupPackCards() override;

    // Reads the packs again (a pool job), returns to the first page when the
    // answer arrives, asks for missing pictures and lays out.
    void refreshPacks();
    // Whether an opening of the popup should refresh: fewer than two packs,
    // or a pack whose picture is missing or empty.
    bool arePackImagesIncomplete() const;

    // The back-end packs in display order: recently published first, then
    // recently updated, then by name in byte order. User packs are dropped.
    static std::vector<QXVDBPresetPack> orderForCards(std::vector<QXVDBPresetPack> found);

    void pageForward();
    void pageBack();

    const std::vector<QXVDBPresetPack>& getPacks() const noexcept { return packs; }
    uint64_t getFirstShownIndex() const noexcept { return firstShown; }
    QXVPresetPopupPackCard& getLeftCard() noexcept { return *leftCard; }
    QXVPresetPopupPackCard& getRightCard() noexcept { return *rightCard; }
    QXVButton& getPreviousPageButton() noexcept { return *previousPage; }
    QXVButton& getNextPageButton() noexcept { return *nextPage; }
    int getRefreshesStarted() const noexcept { return refreshesStarted; }
    int getRefreshesApplied() const noexcept { return refreshesApplied; }
    bool isRefreshPending() const noexcept { return pending; }

    // The job's answer for the refresh with this number (tests and benchmarks
    // call it with a number of their own to time the message-thread part).
    void applyPacks(uint64_t sequence, std::vector<QXVDBPresetPack> found);
    uint64_t getLatestSequence() const noexcept { return latestSequence->load(); }
    // What the job does: the local pack search, ordered, and the picture requests.
    static std::vector<QXVDBPresetPack> readPacks(QXVProcessorInterface* processorInterface,
                                                  const std::function<bool()>& stop);

    void resized() override;
    // PACK_SEARCH_RESULTS_CHANGED with 2 (preset packs) refreshes.
    void handleMessage(const QXVMessage* message) override;

private:
    void updatePageButtons();

    std::unique_ptr<QXVButton> previousPage, nextPage;
    uint64_t firstShown = 0;
    juce::Rectangle<int> leftSlot, rightSlot;
    std::unique_ptr<QXVPresetPopupPackCard> leftCard, rightCard;
    std::vector<QXVDBPresetPack> packs;
    int refreshesStarted = 0, refreshesApplied = 0;
    bool pending = false;
    std::shared_ptr<std::atomic<uint64_t>> latestSequence = std::make_shared<std::atomic<uint64_t>>(0);
    // Outstanding jobs find it gone and deliver nothing.
    std::shared_ptr<int> ownerToken = std::make_shared<int>(0);

    JUCE_DECLARE_NON_COPYABLE(QXVPresetPopupPackCards)
};
