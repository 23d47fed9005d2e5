#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

// The preset picker at the top of the editor, held by the floating preset
// view. Closed it is a 36-pixel strip: the loaded preset's name on the
// selector between a previous and a next arrow, the strip itself letting
// clicks through. Open it covers its owner (666 x 658) with the panel's
// backdrop. It lists no packs or presets yet and its arrows step through
// nothing. Its header colours follow the page shown (light on the Play page).
// Message thread.
class QXVTessalyPresetPopup : public QXVComponent
{
public:
    static constexpr int stripHeight = 36;
    static constexpr juce::uint32 brightColour = 0xffe4e4eb;
    static constexpr juce::uint32 dimColour = 0xffa6aec0;

    explicit QXVTessalyPresetPopup(QXVProcessorInterface* processorInterface);
    ~QXVTessalyPresetPopup() override;

    // Opens (open bounds, takes clicks) or closes (strip bounds, only the
    // header's buttons take clicks); the present state changes nothing.
    // A change tells the owner (onOpenStateChanged).
    void setOpen(bool open);
    bool isOpen() const noexcept { return openFlag; }
    void setOpenBounds(juce::Rectangle<int> bounds) { openBounds = bounds; }
    void setClosedBounds(juce::Rectangle<int> bounds) { closedBounds = bounds; }

    // "Default" while no content preset is loaded, else the loaded preset's name.
    void updateSelectorText();

    // The panel's area when open, and its rounded outline (the owner's shadow follows it).
    juce::Rectangle<int> getContentArea() const noexcept { return {0, 44, getWidth(), getHeight() - 44}; }
    const juce::Path& getBackgroundOutline() const noexcept { return backgroundOutline; }

    QXVButton& getSelectorButton() noexcept { return selector; }
    QXVButton& getPreviousButton() noexcept { return previous; }
    QXVButton& getNextButton() noexcept { return next; }

    std::function<void()> onOpenStateChanged;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // SHOW_VIEW recolours the header; PRESET_LOAD_FINISHED and PRESET_SAVED rename the selector.
    void handleMessage(const QXVMessage* message) override;

private:
    void setHeaderColours(bool playView);

    QXVButton selector;
    QXVButton previous;
    QXVButton next;
    juce::Path backgroundOutline;
    juce::Rectangle<int> openBounds, closedBounds;
    bool openFlag = true; // the owner closes it right after building it

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPresetPopup)
};
