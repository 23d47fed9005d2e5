#pragma once

#include "managers/records/QXVContentRecords.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewEngineGroup.h"
#include "ui/play/QXVTessalyPlayViewMacroGroup.h"
#include "ui/play/QXVTessalyPlayViewPackArt.h"
#include "ui/play/QXVTessalyPlayViewXYPad.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVTimer.h"

#include <array>
#include <functional>
#include <memory>

// The editor's performance page: the loaded preset's title in large capitals
// and its pack's name, the pack's cover cut to the disc behind the two XY
// pads, a favourite heart, previous / next / random preset buttons, the two
// macro groups and one engine row per sound source. It holds the preset and
// pack records, the palette and the backdrop that its children share through
// the play-view interface, and re-reads the records on every layout and
// preset load (the cover is decoded and analysed again only when it changed).
// It never waits for the database's lock: while another thread holds it, the
// loaded preset's record in the state stands in and the view reads again a
// moment later. Message thread only.
class QXVTessalyPlayView : public QXVComponent, public QXVPlayViewState
{
public:
    static constexpr int designWidth = 1100;
    static constexpr int designHeight = 720;
    static constexpr int titleWidth = 260;

    // Built hidden in a main view (`builtHidden`), the cover's first analysis
    // waits until the page first shows; built alone, it is analysed at once.
    explicit QXVTessalyPlayView(QXVProcessorInterface* processorInterface, bool builtHidden = false);
    ~QXVTessalyPlayView() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void handleMessage(const QXVMessage* message) override;

    // Re-reads the loaded preset's record, its title lines, the heart and the
    // pack (whose cover loads when the pack changed or has no record). With
    // the database's lock taken, shows what the state stores and asks again.
    void refreshPresetInfo();
    // True while a read that the database's lock kept from the view is owed.
    bool isWaitingForTheDatabase() const noexcept { return lookupRetry.isTimerRunning(); }
    // Loads the pack's cover (or the built-in one) and analyses it, unless
    // the file, its modification time and the pack are the ones loaded last.
    void loadPackArt();
    // Rewrites the palette, the derived colour and every pixel of the backdrop
    // from the pack image and record. Without an image (one that could not be
    // decoded) the previous palette stays and the rest is recomputed from it.
    void analysePackImage();

    // The two title lines of a display name: upper case, underscores as
    // blanks, words spread over both lines, or the name cut in the middle
    // (with a hyphen) when a line would be wider than the width in the font.
    static std::pair<juce::String, juce::String> splitTitle(const juce::String& displayName,
                                                            const juce::Font& font, int width = titleWidth);

    const QXVDBPreset& getPresetRecord() const noexcept { return presetRecord; }
    const juce::String& getTitleLine(int line) const noexcept { return line == 0 ? titleLine1 : titleLine2; }
    // How often a cover was decoded and analysed (not the analysis at
    // construction, nor the one a page built hidden owes until it shows).
    int getPackArtLoadCount() const noexcept { return packArtLoads; }
    int getAnalysisCount() const noexcept { return analyses; }

    QXVTessalyPlayViewMacroGroup& getMacroGroup(int number) noexcept
    {
        return number == 2 ? *macroGroup2 : *macroGroup1;
    }
    QXVTessalyPlayViewXYPad& getXYPads() noexcept { return *xyPads; }
    QXVTessalyPlayViewPackArt& getPackArt() noexcept { return *packArt; }
    QXVTessalyPlayViewEngineGroup& getEngineGroup(int source) noexcept
    {
        return *engineGroups[static_cast<size_t>(juce::jlimit(0, QXVNumSoundSources - 1, source))];
    }
    QXVButton& getFavouriteButton() noexcept { return *favouriteButton; }
    QXVButton& getRandomButton() noexcept { return *randomButton; }
    QXVButton& getPreviousButton() noexcept { return *previousButton; }
    QXVButton& getNextButton() noexcept { return *nextButton; }

    // The disc behind the pads: the pad group's bounds in by 26 on the left
    // and top, 28 larger than its inner area.
    juce::Rectangle<float> getBackdropDisc() const;

private:
    void favouriteClicked();
    void stepClicked(int step);
    void shuffleClicked();
    void refreshFavourite();
    // The loaded preset as the state describes it, without the database.
    QXVDBPreset storedPresetRecord() const;
    // The busy database's stand-in: the state's record, the heart kept for
    // an unchanged preset, the pack known by its uuid only.
    void showStoredPresetInfo();
    void retryLater();
    // True when the page is hidden in its main view: the database is read
    // again as it shows (a hidden page runs no statement on the message thread).
    bool deferWhileHidden();

    static constexpr int retryMs = 250;

    std::unique_ptr<QXVTessalyPlayViewMacroGroup> macroGroup1, macroGroup2;
    std::unique_ptr<QXVTessalyPlayViewPackArt> packArt;
    std::unique_ptr<QXVButton> favouriteButton, randomButton, previousButton, nextButton;
    std::array<std::unique_ptr<QXVTessalyPlayViewEngineGroup>, QXVNumSoundSources> engineGroups;
    std::unique_ptr<QXVTessalyPlayViewXYPad> xyPads;

    QXVDBPreset presetRecord;
    juce::String titleLine1, titleLine2;
    juce::Image logo;
    // Reads again what the database's lock kept from the view.
    QXVOneShotTimer lookupRetry{this};
    bool packFromState = false; // the pack shown is not yet read from the database
    bool readOwedWhenShown = false;

    // What the cover loaded last came from.
    struct LoadedArt
    {
        juce::String path;
        juce::int64 modified = 0;
        std::string packUuid, packName;
        bool factory = false;
        bool operator==(const LoadedArt& other) const
        {
            return path == other.path && modified == other.modified && packUuid == other.packUuid &&
                   packName == other.packName && factory == other.factory;
        }
    };
    std::unique_ptr<LoadedArt> loadedArt;
    int packArtLoads = 0;
    int analyses = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPlayView)
};
