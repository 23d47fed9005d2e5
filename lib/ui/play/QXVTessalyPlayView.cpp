/*
 * Builds the play page and keeps its title, favourite heart, cover and colours in step with the
 * loaded preset. Layout, a finished preset load, the retry timer and the first showing all lead to
 * refreshPresetInfo(), which reads the preset and its pack under the database's lock, or shows
 * what the preset manager knows while the lock is taken. A changed pack goes on through
 * loadPackArt() to analysePackImage(), which rewrites the palette and backdrop the child
 * components reach through this view. Hidden pages only note that a read is owed.
 */
#include "ui/play/QXVTessalyPlayView.h"
#include "constants/QXVViewColours.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVJson.h"
#include "core/QXVSupportFolders.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/play/QXVPackArtAnalysis.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/button_styles/QXVBS_FlatStroke.h"

#include <QXVBinaryData.h>

#include <optional>

namespace
{
constexpr juce::uint32 darkest = QXVPalette::playPage::backdropDisc;
constexpr juce::uint32 packNameColour = QXVPalette::playPage::packName;
constexpr juce::uint32 titleColour = QXVPalette::playPage::presetTitle;
constexpr juce::uint32 lineGrey = QXVPalette::playPage::line;
constexpr int presetKind = 2; // the content kind of presets in favourite messages
constexpr int stepButtonWidth = 27, stepButtonGap = 5;
// The uid of a state that comes from no stored preset; it is never looked up in the database.
const char* const defaultUid = "NA";

const juce::String& randomPresetHelp()
{
    static const juce::String text(
        "Random Preset\n\nChoose this button to load a preset picked at random from "
        "the presets that the pack and tag filters of the preset popup allow.");
    return text;
}

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

juce::Image embeddedImage(const void* data, int size)
{
    return QXVEmbeddedImages::get(data, static_cast<size_t>(size));
}

juce::Image defaultCover()
{
    return embeddedImage(QXVBinaryData::default_pack_cover_png, QXVBinaryData::default_pack_cover_pngSize);
}

// A cover, decoded again when the file changed.
juce::Image coverFromFile(const juce::File& file, juce::int64)
{
    return QXVEmbeddedImages::getFromFile(file);
}

// The passed pointer owns the button. The reference is for the caller, who goes on to change the
// style object, so the look is set here first.
QXVButton& makeButton(std::unique_ptr<QXVButton>& button, QXVProcessorInterface* processor,
                      QXVButtonLook::Look style, const juce::String& tooltip, const void* icon, int iconSize)
{
    button = std::make_unique<QXVButton>(processor);
    button->setStyle(style);
    // A click must not flip the toggle by itself: the heart's state comes from the favourites
    // service.
    button->setClickingTogglesState(false);
    button->setTooltip(tooltip);
    setButtonIcon(*button, icon, static_cast<size_t>(iconSize));
    return *button;
}

void drawFadingLine(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    // Both ends carry the same grey at zero alpha, so only the opacity changes along the line,
    // with its peak at the midpoint.
    juce::ColourGradient gradient(juce::Colour(lineGrey).withAlpha(0.0f), from,
                                  juce::Colour(lineGrey).withAlpha(0.0f), to, false);
    gradient.addColour(0.5, juce::Colour(lineGrey));
    g.setGradientFill(gradient);
    g.drawLine({from, to}, 1.0f);
}
} // namespace

QXVTessalyPlayView::QXVTessalyPlayView(QXVProcessorInterface* processorInterface, bool builtHidden)
    : QXVComponent(processorInterface)
{
    using namespace QXVBinaryData;
    // The page itself takes no clicks, but its children still do.
    setInterceptsMouseClicks(false, true);
    // The backdrop covers the whole page: nothing beneath it is painted.
    setOpaque(true);
    if (backgroundImage.getWidth() != designWidth || backgroundImage.getHeight() != designHeight)
        backgroundImage = juce::Image(juce::Image::RGB, designWidth, designHeight, true);
    logo = embeddedImage(Play_View_Brenvik_Logo_png, Play_View_Brenvik_Logo_pngSize);

    macroGroup1 = std::make_unique<QXVTessalyPlayViewMacroGroup>(processorInterface, this, 1);
    macroGroup2 = std::make_unique<QXVTessalyPlayViewMacroGroup>(processorInterface, this, 2);
    // The base class repaints the macro groups through these plain pointers when the active pad
    // changes; the unique pointers keep the ownership.
    macroGroups[0] = macroGroup1.get();
    macroGroups[1] = macroGroup2.get();
    addAndMakeVisible(*macroGroup1);
    addAndMakeVisible(*macroGroup2);

    // The pack art fills the whole page, so it has to be added before the controls that lie above
    // it.
    packArt = std::make_unique<QXVTessalyPlayViewPackArt>(processorInterface, this);
    addAndMakeVisible(*packArt);

    auto& favourite =
        makeButton(favouriteButton, processorInterface, QXVButtonLook::FlatDualSVG, "Favorite Preset",
                   Play_View_Preset_Unfavorited_svg, Play_View_Preset_Unfavorited_svgSize);
    favourite.style->secondIcon =
        QXVSvg(Play_View_Preset_Favorited_svg, static_cast<size_t>(Play_View_Preset_Favorited_svgSize));
    favourite.style->colourOff = QXVPalette::grey2;
    favourite.style->colourOffOver = QXVPalette::violet2;
    favourite.style->colourOn = QXVPalette::violet2;
    favourite.style->colourOnOver = QXVPalette::violet1;
    favourite.onClick = [this] { favouriteClicked(); };
    addAndMakeVisible(favourite);

    auto& random = makeButton(randomButton, processorInterface, QXVButtonLook::FlatStroke, randomPresetHelp(),
                              Play_View_Shuffle_Preset_svg, Play_View_Shuffle_Preset_svgSize);
    random.onClick = [this] { shuffleClicked(); };
    addAndMakeVisible(random);

    const auto stepButton =
        [&](std::unique_ptr<QXVButton>& button, const char* tooltip, const void* icon, int size, int step)
    {
        auto& b = makeButton(button, processorInterface, QXVButtonLook::FlatStroke, tooltip, icon, size);
        b.style->cornerRadius = 7.0f;
        // Shifts the arrow one pixel in its own direction, left for -1 and right for 1.
        if (auto* stroke = dynamic_cast<QXVBS_FlatStroke*>(b.style.get()))
            stroke->iconOffsetX = static_cast<float>(step);
        // The step is captured by value, because the handler outlives this constructor while the
        // lambda's references do not.
        b.onClick = [this, step] { stepClicked(step); };
        addAndMakeVisible(b);
    };
    stepButton(previousButton, "Previous Preset", Play_View_Previous_Preset_svg,
               Play_View_Previous_Preset_svgSize, -1);
    stepButton(nextButton, "Next Preset", Play_View_Next_Preset_svg, Play_View_Next_Preset_svgSize, 1);

    for (int source = 0; source < QXVNumSoundSources; ++source)
    {
        // The index is the value of the sound source, and resized() places the rows in the same
        // order.
        auto& row = engineGroups[static_cast<size_t>(source)];
        row = std::make_unique<QXVTessalyPlayViewEngineGroup>(
            processorInterface, static_cast<QXVTessalySoundSourceOptions>(source));
        addAndMakeVisible(*row);
    }

    xyPads = std::make_unique<QXVTessalyPlayViewXYPad>(processorInterface, this);
    xyPadGroup = xyPads.get();
    xyPads->setCallVBlankCallback(true);
    addAndMakeVisible(*xyPads);

    // One timer serves both the preset lookup and the favourite lookup, as the full refresh
    // includes the heart.
    lookupRetry.onFire = [this] { refreshPresetInfo(); };
    xyPads->resetBlobPositions();
    refreshFavourite();
    // A page built hidden reads the preset and decodes and analyses its cover
    // as it first shows (before its first paint); until then nothing draws it.
    if (builtHidden)
        readOwedWhenShown = true;
    else
        analysePackImage();

    listenForMessage(QXVMessageNames::FAVORITES_UPDATED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVTessalyPlayView::~QXVTessalyPlayView()
{
    // The timer and the messages are stopped first, since either could start a refresh that uses
    // the children destroyed below.
    lookupRetry.stopTimer();
    lookupRetry.onFire = nullptr;
    unlistenAll();
    // The plain pointers are cleared before their components go, so that a late setActiveXYPad()
    // finds null and skips them.
    xyPadGroup = nullptr;
    macroGroups[0] = macroGroups[1] = nullptr;
    xyPads.reset();
    for (auto row = engineGroups.rbegin(); row != engineGroups.rend(); ++row)
        row->reset();
}

juce::Rectangle<float> QXVTessalyPlayView::getBackdropDisc() const
{
    // For the 514-pixel pads at (293, 38) this gives a disc of 514 - 80 + 28 = 462 pixels at (319,
    // 64), centred on the pads at (550, 295). The lower limit of 0 keeps the size positive before
    // the pads have bounds.
    const auto b = xyPads->getBounds();
    return juce::Rectangle<int>(b.getX() + 26, b.getY() + 26, juce::jmax(b.getWidth() - 80, 0) + 28,
                                juce::jmax(b.getHeight() - 80, 0) + 28)
        .toFloat();
}

void QXVTessalyPlayView::resized()
{
    macroGroup1->setBounds(100, 105, 236, 63);
    macroGroup2->setBounds(100, 417, 236, 63);
    packArt->setBounds(getLocalBounds());
    xyPads->setBounds(293, 38, 514, 514);
    // Each row sits 17 pixels further left and 52 lower than the one before, so the second is at
    // (839, 290).
    for (int i = 0; i < QXVNumSoundSources; ++i)
        engineGroups[static_cast<size_t>(i)]->setBounds(856 - 17 * i, 238 + 52 * i, 192, 40);
    favouriteButton->setBounds(828, 185, 18, 17);
    // The buttons are placed from the right edge of the first engine row, so the rows must have
    // their bounds by now. With that edge at 1048, next starts at 1021, previous at 989 and random
    // at 957.
    const int nextX = engineGroups[0]->getRight() - stepButtonWidth;
    const int previousX = nextX - stepButtonWidth - stepButtonGap;
    nextButton->setBounds(nextX, 181, stepButtonWidth, 25);
    previousButton->setBounds(previousX, 181, stepButtonWidth, 25);
    randomButton->setBounds(previousX - stepButtonWidth - stepButtonGap, 181, stepButtonWidth, 25);
    // Layout also reads the preset, which fills in the title and cover of a page that is not built
    // hidden.
    refreshPresetInfo();
}

void QXVTessalyPlayView::paint(juce::Graphics& g)
{
    {
        // The dithered backdrop is drawn at the design size; nearest pixels keep its dither
        // and spare the filtering of the whole area at higher scales.
        juce::Graphics::ScopedSaveState saved(g);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImage(backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    if (logo.isValid())
        g.drawImage(logo, {58.0f, 624.0f, 40.0f, 44.0f}, juce::RectanglePlacement::stretchToFit);
    g.setColour(juce::Colour(darkest));
    g.fillEllipse(getBackdropDisc());

    g.setFont(QXVFonts::inter12());
    g.setColour(juce::Colour(packNameColour));
    g.drawText(fromUtf8(packRecord.name), 828, 97, 260, 24, juce::Justification::centredLeft, true);
    g.setFont(QXVFonts::display20());
    g.setColour(juce::Colour(titleColour));
    g.drawText(titleLine1.toUpperCase(), 828, 123, 260, 23, juce::Justification::centredLeft, true);
    g.drawText(titleLine2.toUpperCase(), 828, 146, 260, 23, juce::Justification::centredLeft, true);
}

void QXVTessalyPlayView::paintOverChildren(juce::Graphics& g)
{
    const auto pads = xyPads->getBounds().toFloat();
    // The half-pixel coordinate puts a line one unit thick on a single row instead of spreading it
    // over two.
    drawFadingLine(g, {pads.getX() - 120.0f, 35.5f}, {pads.getRight() + 120.0f, 35.5f});
    drawFadingLine(g, {79.0f, pads.getY()}, {79.0f, pads.getBottom()});
}

// Splits a preset name into two upper-case lines. It first breaks between words, by their number,
// and falls back to cutting the name in the middle when either line is wider than the given width.
std::pair<juce::String, juce::String> QXVTessalyPlayView::splitTitle(const juce::String& displayName,
                                                                     const juce::Font& font, int width)
{
    const auto upper = displayName.toUpperCase();
    juce::StringArray words;
    words.addTokens(upper.replace("_", " ").trim(), " ", "");
    // Runs backwards, so that removing a word does not shift those still to be checked.
    for (int i = words.size(); --i >= 0;)
        if (words[i].trim().isEmpty())
            words.remove(i);

    const auto join = [&](int from, int to)
    {
        juce::String line;
        for (int i = from; i < to; ++i)
            line << words[i] << " ";
        return line.trim();
    };
    const int n = words.size();
    juce::String line1, line2;
    if (n == 1)
        line1 = words[0];
    else if (n == 2)
    {
        line1 = words[0];
        line2 = words[1];
    }
    else if (n == 3)
    {
        // The middle word joins the shorter of the outer two: DARK BLUE HORIZON becomes DARK BLUE
        // and HORIZON, while MIDNIGHT SUN SKY becomes MIDNIGHT and SUN SKY. Equal lengths leave
        // the first word alone.
        if (words[0].length() < words[2].length())
        {
            line1 = join(0, 2);
            line2 = words[2];
        }
        else
        {
            line1 = words[0];
            line2 = join(1, 3);
        }
    }
    else if (n == 4)
    {
        line1 = join(0, 2);
        line2 = join(2, 4);
    }
    else
    {
        // Five words split into two and three. A name without words also ends here and gives two
        // empty lines.
        line1 = join(0, n / 2);
        line2 = join(n / 2, n);
    }

    const auto measured = [&](const juce::String& line)
    { return static_cast<int>(std::ceil(font.getStringWidthFloat(line))); };
    if (measured(line1) <= width && measured(line2) <= width)
        return {line1, line2};

    // Cut the whole name in the middle (lengths in code points).
    const int length = upper.length();
    // The first line gets the extra character of an odd length: 11 characters split into 6 and 5.
    const int firstLength = juce::jmax(0, length - length / 2);
    line1 = upper.substring(0, firstLength);
    line2 = upper.substring(firstLength).trim();
    // A cut that falls after a space needs no hyphen, so the space is dropped instead. The lines
    // are not measured again; paint() lets drawText() shorten them with an ellipsis.
    if (line1.endsWithChar(' '))
        line1 = line1.dropLastCharacters(1);
    else
        line1 << "-";
    return {line1, line2};
}

// Makes a preset record without the database, from what the preset manager holds. It stands in
// both while the database is busy and when the database has no such preset.
QXVDBPreset QXVTessalyPlayView::storedPresetRecord() const
{
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    QXVDBPreset record;
    const auto meta = presets != nullptr ? presets->getPresetMeta() : QXVPresetMeta();
    if (presets != nullptr && meta.uid != defaultUid)
    {
        // A preset file that is not in the database: shown from its record in the state.
        const bool userFile =
            juce::File::isAbsolutePath(meta.path) && juce::File(meta.path).isAChildOf(getPresetsFolder());
        record.uuid = meta.uid.toStdString();
        record.name = meta.name.toStdString();
        record.display_name = record.name;
        record.factory = !userFile;
        record.pack_id = userFile ? std::string(QXVDefaultContent::USER_PACK_UUID) : meta.pack.toStdString();
    }
    else
    {
        // Without a preset manager or a stored preset the page shows "Default" in the user pack.
        record.uuid = defaultUid;
        record.name = "Default";
        record.display_name = record.name;
        record.pack_id = QXVDefaultContent::USER_PACK_UUID;
        record.factory = false;
    }
    return record;
}

void QXVTessalyPlayView::retryLater()
{
    // A running timer is left alone, because restarting it on each failed read would keep pushing
    // the next attempt back.
    if (!lookupRetry.isTimerRunning())
        lookupRetry.startTimer(retryMs);
}

// Tells the caller to stop when the page is hidden, and notes that a read is owed. A view without
// a parent is never deferred, whatever its visible flag says.
bool QXVTessalyPlayView::deferWhileHidden()
{
    if (getParentComponent() == nullptr || isVisible())
        return false;
    readOwedWhenShown = true;
    // The retry would only be deferred again; the first showing does the read instead.
    lookupRetry.stopTimer();
    return true;
}

void QXVTessalyPlayView::visibilityChanged()
{
    QXVComponent::visibilityChanged();
    if (isVisible() && readOwedWhenShown)
    {
        // One full refresh pays for however many reads were put off while the page was hidden.
        readOwedWhenShown = false;
        refreshPresetInfo();
    }
}

// Brings the whole page in line with the loaded preset. The order matters: the heart and the pack
// lookup both use the preset record read just before them, and the cover depends on the pack.
void QXVTessalyPlayView::refreshPresetInfo()
{
    if (deferWhileHidden())
        return;
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;

    // The message thread never waits for the database's lock (a rebuild or a
    // long job may hold it for seconds): while it is taken, the state's
    // record stands in and the view reads again a moment later.
    std::optional<juce::ScopedTryLock> held;
    // Without a database there is no lock to take, and the reads below fall back to the state's
    // record and the user pack.
    if (database != nullptr)
    {
        held.emplace(database->getAccess().getLock());
        if (!held->isLocked())
        {
            if (presets != nullptr)
                showStoredPresetInfo();
            retryLater();
            return;
        }
    }
    // The lock is held, so a pending retry has nothing left to do. This must come before
    // refreshFavourite(), which may start the timer again.
    lookupRetry.stopTimer();

    // The reads, under the lock; the cover is decoded after it is let go.
    if (presets != nullptr)
    {
        const auto meta = presets->getPresetMeta();
        QXVDBPreset found;
        // The default uid, or a preset the database does not know, is shown from the state
        // instead.
        if (meta.uid != defaultUid && records != nullptr &&
            records->getRecord<QXVDBPreset>(meta.uid.toStdString(), found))
            presetRecord = found;
        else
            presetRecord = storedPresetRecord();
    }
    // This takes a lock of its own while the one above is held. A juce::CriticalSection lets its
    // holding thread enter again, so it works even if both are the same.
    refreshFavourite();
    QXVDBPresetPack found;
    const bool packFound = records != nullptr && !presetRecord.pack_id.empty() &&
                           records->getRecord<QXVDBPresetPack>(presetRecord.pack_id, found);
    held.reset();

    std::tie(titleLine1, titleLine2) = splitTitle(fromUtf8(presetRecord.display_name), QXVFonts::display20());
    // Kept before the record is overwritten, to tell below whether the pack changed.
    const auto previousPack = packRecord.uuid;
    if (packFound)
    {
        packRecord = found;
        // Presets of the same pack share the cover, so it is left alone. A pack record made from
        // the state lacked details such as the name, so it is checked again even when the uuid
        // matches.
        if (packRecord.uuid != previousPack || loadedArt == nullptr || packFromState)
            loadPackArt();
    }
    else
    {
        // A preset without a known pack appears under the user pack, which has no palette of its
        // own and so gets the default accent. loadPackArt() returns early if this was already
        // shown.
        packRecord = QXVDBPresetPack();
        packRecord.name = "User";
        packRecord.factory = false;
        loadPackArt();
    }
    packFromState = false;

    xyPads->resetBlobPositions();
    xyPads->invalidateBackdrop();
    repaint();
}

void QXVTessalyPlayView::showStoredPresetInfo()
{
    const auto stored = storedPresetRecord();
    if (stored.uuid != presetRecord.uuid)
    {
        presetRecord = stored;
        std::tie(titleLine1, titleLine2) =
            splitTitle(fromUtf8(presetRecord.display_name), QXVFonts::display20());
        // Not known until the database answers.
        favouriteButton->setToggleState(false, juce::dontSendNotification);
    }
    const bool userPack = presetRecord.pack_id == QXVDefaultContent::USER_PACK_UUID;
    // The pack is already shown if its uuid matches, or if the user pack is wanted and the
    // placeholder without a uuid is in place.
    const bool packShown = (!packRecord.uuid.empty() && packRecord.uuid == presetRecord.pack_id) ||
                           (userPack && packRecord.uuid.empty() && packRecord.name == "User");
    if (!packShown)
    {
        // The user pack is what a missing record shows anyway; any other
        // pack is known by its uuid (its cover comes without the database),
        // and its name is drawn once it is read.
        packRecord = QXVDBPresetPack();
        if (userPack)
            packRecord.name = "User";
        else
        {
            packRecord.uuid = presetRecord.pack_id;
            packRecord.factory = presetRecord.factory;
        }
        // Makes the next successful read go through loadPackArt() again, even for the same uuid.
        packFromState = true;
        loadPackArt();
    }
    xyPads->resetBlobPositions();
    xyPads->invalidateBackdrop();
    repaint();
}

// Finds, decodes and analyses the cover of the current pack record. Factory packs get their file
// from the backend content manager, other packs from a search by uuid and name.
void QXVTessalyPlayView::loadPackArt()
{
    auto* processor = getProcessorInterface();
    const auto uuid = fromUtf8(packRecord.uuid), name = fromUtf8(packRecord.name);
    juce::File file;
    if (packRecord.factory)
    {
        if (auto* backend = processor != nullptr ? processor->getBackendContentManager() : nullptr)
            file = backend->getPresetAssetFile(uuid, 2);
    }
    else
        file = findPackImageFile(uuid, name);

    // A missing file gives an empty path and time 0, and the default cover is used.
    const bool usable = file != juce::File() && file.existsAsFile();
    // Everything that affects the result goes into this key. The modification time catches a cover
    // replaced under the same path; the name and factory flag matter because the palette rule for
    // user packs depends on them.
    LoadedArt art{usable ? file.getFullPathName() : juce::String(),
                  usable ? file.getLastModificationTime().toMilliseconds() : 0, packRecord.uuid,
                  packRecord.name, packRecord.factory};
    // Decoding and analysis are skipped when nothing in the key changed, so callers need not check
    // first.
    if (loadedArt != nullptr && *loadedArt == art)
        return;
    loadedArt = std::make_unique<LoadedArt>(art);

    packImage = usable ? coverFromFile(file, art.modified) : defaultCover();
    ++packArtLoads;
    analysePackImage();
    packArt->repaint();
    xyPads->invalidateBackdrop();
}

void QXVTessalyPlayView::analysePackImage()
{
    ++analyses;
    // The view is itself the state being rewritten: the palette, the tint and the backdrop change
    // in place, which is why the pads and the page are refreshed afterwards.
    QXVPackArtAnalysis::analyse(*this);
    if (xyPads != nullptr)
        xyPads->invalidateBackdrop();
    repaint();
}

// Sets the heart from the favourites service for the preset now shown. No notification is sent, so
// the change does not act like a click.
void QXVTessalyPlayView::refreshFavourite()
{
    if (deferWhileHidden())
        return;
    auto* processor = getProcessorInterface();
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* favourites = database != nullptr ? database->getFavorites() : nullptr;
    if (favourites == nullptr || presetRecord.uuid.empty())
    {
        favouriteButton->setToggleState(false, juce::dontSendNotification);
        return;
    }
    // The heart keeps what it shows while the database's lock is taken.
    const juce::ScopedTryLock held(favourites->getAccess()->getLock());
    if (!held.isLocked())
    {
        // The retry runs the full refresh, which comes back here.
        retryLater();
        return;
    }
    favouriteButton->setToggleState(favourites->isFavorite(presetRecord), juce::dontSendNotification);
}

// Flips the favourite state of the shown preset, then brings the heart up to date and tells the
// other listeners.
void QXVTessalyPlayView::favouriteClicked()
{
    // The default state names no preset, so it cannot be a favourite.
    if (presetRecord.uuid.empty() || presetRecord.uuid == defaultUid)
        return;
    auto* processor = getProcessorInterface();
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* favourites = database != nullptr ? database->getFavorites() : nullptr;
    if (favourites == nullptr)
        return;
    const auto record = presetRecord; // the service may post and the view refresh meanwhile
    // The service is asked rather than the button, whose state may be out of date after a busy
    // lock.
    const bool wasFavourite = favourites->isFavorite(record);
    favourites->setFavorite<QXVDBPreset>(record, !wasFavourite, true);
    // Only adding a favourite is reported, and a user preset goes out as "User Content" instead of
    // its own name. The processor cannot be null here, since the favourites were reached through
    // it.
    if (!wasFavourite)
        if (auto* analytics = processor->getAnalyticsManager())
            analytics->postEvent(
                "favorite_content",
                QXVJsonWrap{{"id", record.uuid},
                            {"name", record.factory ? record.name : std::string("User Content")},
                            {"content_type", record.taggable_type},
                            {"source", "playview"}}
                    .json);
    refreshFavourite();
    // This view listens for the message too, so the heart may be read once more, which changes
    // nothing.
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, presetKind, fromUtf8(record.uuid), {}, {});
}

// Only posts the step, -1 or 1; the page itself changes when the message for a finished preset
// load arrives.
void QXVTessalyPlayView::stepClicked(int step)
{
    auto* processor = getProcessorInterface();
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::INCREMENT_TESSALY_PRESET_POPUP, step, {}, {}, {});
}

void QXVTessalyPlayView::shuffleClicked()
{
    auto* processor = getProcessorInterface();
    // Like a step, this leaves the choice of preset to whoever handles the message.
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(QXVMessageNames::SHUFFLE_TESSALY_PRESET_POPUP, {}, {}, {}, {});
}

void QXVTessalyPlayView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        refreshPresetInfo();
    else if (message->name == QXVMessageNames::FAVORITES_UPDATED)
    {
        // The values stand in the order favouriteClicked() posts them: the content kind, then the
        // uuid. Messages about other kinds or other presets do not concern the heart.
        const bool presets = static_cast<int>(message->value1) == presetKind;
        if (presets && !presetRecord.uuid.empty() &&
            message->value2.toString() == fromUtf8(presetRecord.uuid))
            refreshFavourite();
    }
}
