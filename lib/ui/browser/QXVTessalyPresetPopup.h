#pragma once

#include "constants/QXVViewColours.h"
#include "ui/browser/QXVContentPopupBase.h"
#include "ui/browser/QXVPresetPopupPackCards.h"
#include "ui/browser/QXVTessalyPresetPopupSearchBar.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// The preset picker at the top of the editor, held by the floating preset
// view. Closed it is a 36-pixel strip: the loaded preset's name on the
// selector between a previous and a next arrow, the strip itself letting
// clicks through. Open it covers its owner (666 x 658): a search field,
// three tag filters, a shuffle button, the preset packs on the left and their
// presets on the right, and two cards of the newest back-end packs. Choosing
// a preset hands it to the back-end content, which loads it a moment later;
// the selection then follows the loaded preset. The play view steps and
// shuffles through it by bus messages. Message thread.
class QXVTessalyPresetPopup : public QXVContentPopupBase<QXVDBPreset>
{
public:
    static constexpr int stripHeight = 36;
    static constexpr int popupWidth = 666;
    static constexpr int popupHeight = 658;
    static constexpr juce::uint32 brightColour = QXVPalette::presetPopup::bright;
    static constexpr juce::uint32 dimColour = QXVPalette::presetPopup::dim;
    static constexpr int tagMenuLimit = 14;
    static constexpr const char* instrumentCategoryKey =
        "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";
    static constexpr const char* expansionAuthorId = "72726a5a-ed38-0000-0000-000000000000";

    explicit QXVTessalyPresetPopup(QXVProcessorInterface* processorInterface);
    ~QXVTessalyPresetPopup() override;

    // The selector's text: "Default" with no content preset loaded, else the
    // loaded preset's display name (its name when the database lacks it), trimmed.
    void updateSelectorButton() override;
    void updateSelectorText() { updateSelectorButton(); }
    // The record that stands for the loaded preset (see the source).
    QXVDBPreset getLoadedContent() override;
    // Hands an on-disk preset to the back-end content to load (true); a
    // preset not on disk is left alone (false).
    bool loadContent(const QXVDBPreset& record) override;
    std::vector<std::string> getTagCategoryTypes(int level) override;
    void stylePackButton(QXVButton& button, const QXVDBPresetPack& pack) override;
    void styleContentRowButton(QXVButton& button) override;
    void styleFavoriteButton(QXVButton& button) override;
    void updateBrowserArea() override;
    void paintBrowserBackground(juce::Graphics& g) override;
    void browserOpenStateChanged() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    // The step and shuffle messages, the page colours and the loaded preset;
    // then the base's handling.
    void handleMessage(const QXVMessage* message) override;

    // The icon (resource bytes and size) a pack button gets, by its id first, then by its kind.
    static std::pair<const char*, int> packIcon(const juce::String& id, const QXVDBPresetPack& pack);

    juce::Rectangle<int> getContentArea() const noexcept { return browserArea; }
    const juce::Path& getBackgroundOutline() const noexcept { return backgroundOutline; }
    QXVButton& getSelectorButton() noexcept { return *selectorButton; }
    QXVButton& getPreviousButton() noexcept { return *previousButton; }
    QXVButton& getNextButton() noexcept { return *nextButton; }
    QXVButton& getRandomButton() noexcept { return *randomButton; }
    QXVButton& getExploreButton() noexcept { return *getMoreButton; }
    QXVTessalyPresetPopupSearchBar& getSearchBar() noexcept { return searchBar; }
    QXVPresetPopupPackCards& getPackCards() noexcept { return packCards; }
    QXVShadowRenderer& getPackShadowRenderer() noexcept { return packShadowRenderer; }

    // Called after every change of the open state (the owner updates its panels).
    std::function<void()> onOpenStateChanged;

private:
    void setHeaderColours(bool playView);
    void openFullBrowser();
    void search();
    void followLoadedPreset();
    // Looks up a loaded preset the list does not hold, off the message thread.
    void lookUpLoadedPreset(const std::string& uuid);

    QXVTessalyPresetPopupSearchBar searchBar;
    QXVPresetPopupPackCards packCards;
    juce::Path backgroundOutline;
    QXVShadowRenderer packShadowRenderer;
    std::map<const char*, QXVSvg> packIcons;
    // The loaded preset as the database holds it, when the list does not.
    std::string lookedUpUuid;
    std::optional<QXVDBPreset> lookedUpRecord;
    std::shared_ptr<int> lookupToken = std::make_shared<int>(0);

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPresetPopup)
};
