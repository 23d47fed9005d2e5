/*
 * Lets the user store the current sound as a preset with a name, a pack, tags and an embed option.
 * startQuery reads packs and tags on a pool job and the answer returns on the message thread,
 * where applyQueryResult rebuilds the pack list and the tag buttons. Each read has a generation
 * number, and pendingQuery holds the one awaited (0 for none), so a superseded answer is dropped.
 * A save asked for during a read captures its name and sound at once and waits in waitingSave. If
 * the view is destroyed first, the save moves to the shared parked slot and the answer performs it
 * without the view.
 */
#include "QXVTessalyPresetSaveView.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/presets/QXVPresetActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <QXVBinaryData.h>

#include <algorithm>

namespace
{
constexpr QXVButtonLook::Look tagButtonStyle = QXVButtonLook::PresetBrowserTag;
constexpr int tagHeight = 20;
constexpr int tagMargin = 5;
constexpr int tagWidthPadding = 20;
constexpr int queryPoolType = 0;
// Compared ignoring case. chooseTags neither offers a tag of this name nor keeps it as an
// unoffered one.
const juce::String factoryPresetsTag = "Factory Presets";
// Why the loaded preset's tags came from its file rather than its record.
const juce::String libraryUnreadReason = "the library could not be read";

// Whether a preset is loaded whose tags there are to read ("NA": none is).
bool namesAPreset(const std::string& uuid)
{
    return !uuid.empty() && uuid != "NA";
}

// The tags of the preset file at the path when its "Meta" names the uuid and has tags; nothing otherwise.
std::optional<juce::StringArray> tagsOfPresetFile(const juce::String& path, const std::string& uuid)
{
    // juce::File would resolve a relative path against the current working directory and could so
    // find an unrelated file.
    if (!juce::File::isAbsolutePath(path))
        return std::nullopt;
    const juce::File file(path);
    if (!file.existsAsFile())
        return std::nullopt;
    const auto meta = readPresetFileMeta(file);
    // The path alone proves nothing, since another preset may have been written there meanwhile;
    // only a matching uuid makes these the loaded preset's tags.
    if (!meta.hasMeta || !meta.hasTags || meta.uuid.toStdString() != uuid)
        return std::nullopt;
    juce::StringArray tags;
    for (const auto& tag : meta.tags)
        if (tag.isNotEmpty())
            tags.add(tag);
    return tags;
}

const juce::String embedTooltip = "This option will embed any user audio files into the preset file.\n\nIf "
                                  "you plan to distribute this preset "
                                  "or send it to another machine, selecting this option ensures that you do "
                                  "not need to worry about missing "
                                  "user files.";

// Case-sensitive order by button text. Only the owning pointers move, so the raw button pointers
// held by the click handlers stay valid.
void sortByText(std::vector<std::unique_ptr<QXVButton>>& buttons)
{
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto& a, const auto& b)
                     { return a->getButtonText().compare(b->getButtonText()) < 0; });
}

void styleViewport(juce::Viewport& viewport, juce::Component& content)
{
    viewport.setWantsKeyboardFocus(false);
    // The false leaves ownership with the view, whose member the content is; the destructor
    // detaches it again.
    viewport.setViewedComponent(&content, false);
    // A vertical bar, no horizontal one; the third argument lets the content scroll vertically
    // even while no bar shows.
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.getVerticalScrollBar().setAutoHide(true);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::backgroundColourId, QXVPalette::grey2);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, QXVPalette::grey5);
    viewport.setScrollBarThickness(4);
}
} // namespace

// The order here is the order of the groups on screen. The type key must equal a tag's type
// exactly, and a tag of a type not listed here is not offered. The display name is the key of the
// view's per-category maps.
const std::vector<QXVTessalyPresetSaveView::Category>& QXVTessalyPresetSaveView::categories()
{
    static const std::vector<Category> all{
        {"Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory", "Instrument Category"},
        {"Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory", "Subcategory"},
        {"Brenvikaudio::Content::Tag::HarlunePresetArticulation", "Articulation"},
        {"Brenvikaudio::Content::Tag::HarlunePresetFeel", "Feel"},
        {"Brenvikaudio::Content::Tag::HarlunePresetGenre", "Genre"},
        {"Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous", "Misc."},
    };
    return all;
}

// The border is what remains of the outer pill once the inner one, a pixel smaller on each side,
// is painted over it. The clip is restored when the saved state goes out of scope.
void QXVTessalyPresetSaveView::TextEditorFeel::fillTextEditorBackground(juce::Graphics& g, int width,
                                                                        int height, juce::TextEditor&)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const juce::Graphics::ScopedSaveState saved(g);
    juce::Path pill;
    pill.addRoundedRectangle(0.0f, 0.0f, w, h, h / 2.0f);
    g.reduceClipRegion(pill);
    g.setColour(QXVPalette::grey5);
    g.fillPath(pill);
    g.setColour(QXVPalette::grey10);
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, h / 2.0f);
}

void QXVTessalyPresetSaveView::CategoryComponent::paint(juce::Graphics& g)
{
    g.setColour(QXVPalette::grey2);
    g.setFont(QXVFonts::inter10());
    // The title takes the top 15 pixels; layOutTagArea starts the tags at 20, so the two don't
    // overlap.
    g.drawText(title, juce::Rectangle<int>(5, 0, getWidth() - 5, 15), juce::Justification::centredLeft, true);
}

QXVTessalyPresetSaveView::QXVTessalyPresetSaveView(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface)
{
    // layOutTagArea walks this list, so the groups keep the table's order whatever order the maps
    // use.
    for (const auto& category : categories())
    {
        categoryOrder.emplace_back(category.displayName);
    }

    nameEditor = std::make_unique<QXVTextEditor>(processorInterface);
    auto& field = nameEditor->editor;
    field.setTextToShowWhenEmpty("Enter preset name", QXVPalette::grey4);
    field.applyFontToAllText(QXVFonts::inter10());
    field.setFont(QXVFonts::inter10());
    field.setColour(juce::TextEditor::textColourId, QXVPalette::grey1);
    nameEditor->getShadow().setDrawingEnabled(false, false);
    field.setLookAndFeel(&feel);
    field.setJustification(juce::Justification::centred);
    field.onReturnKey = [this] { saveFromControls(); };
    addAndMakeVisible(*nameEditor);

    saveButton = std::make_unique<QXVButton>(processorInterface);
    saveButton->setStyle(QXVButtonLook::NeumorphicText);
    if (saveButton->style != nullptr && saveButton->style->shadow != nullptr)
    {
        saveButton->style->shadow->setStyle(QXVShadowLook::ElevationBlack4);
        saveButton->style->shadow->repaint();
    }
    saveButton->setClickingTogglesState(false);
    saveButton->setButtonText("Save");
    saveButton->onClick = [this] { saveFromControls(); };
    // Disabled during the read, it still takes the press: the save waits for the answer.
    saveButton->onDisabledPress = [this] { saveFromControls(); };
    addAndMakeVisible(*saveButton);

    embedUserContentButton = std::make_unique<QXVButton>(processorInterface);
    embedUserContentButton->setStyle(QXVButtonLook::CheckBox);
    embedUserContentButton->setButtonText("Embed user content");
    embedUserContentButton->setTooltip(embedTooltip);
    addAndMakeVisible(*embedUserContentButton);

    clearTagsButton = std::make_unique<QXVButton>(processorInterface);
    clearTagsButton->setStyle(QXVButtonLook::TextOne);
    clearTagsButton->setButtonText("Clear");
    clearTagsButton->setTooltip("Clear all selected tags");
    if (clearTagsButton->style != nullptr)
    {
        clearTagsButton->style->font = QXVFonts::inter10();
        clearTagsButton->style->justification = juce::Justification::centred;
    }
    clearTagsButton->setClickingTogglesState(false);
    clearTagsButton->onClick = [this]
    {
        // The names are copied first because _removeTag erases from selectedTagButtons, which
        // would break a loop running over it. Two chosen tags of the same name give two entries
        // and two removals.
        juce::StringArray texts;
        for (const auto& button : selectedTagButtons)
            texts.add(button->getButtonText());
        for (const auto& text : texts)
            _removeTag(text);
        updateClearButton();
    };
    // Added hidden; updateClearButton shows it once a tag is chosen.
    addChildComponent(*clearTagsButton);

    styleViewport(categoriesViewport, categoriesContainer);
    addAndMakeVisible(categoriesViewport);
    styleViewport(selectedTagsViewport, selectedTagsContainer);
    addAndMakeVisible(selectedTagsViewport);

    packDropdown = std::make_unique<QXVDropdown>(processorInterface);
    packDropdown->setStyle(QXVDropdownLook::FlatText);
    packDropdown->getStyle().textJustification = juce::Justification::centredLeft;
    packDropdown->getStyle().drawDropArrow = false;
    packDropdown->_updateLookAndFeel();
    auto& box = packDropdown->getDropdownBase();
    box.contextMenuEnabled = false;
    box.setTooltip("Preset Pack\n\nChoose which pack the preset will be saved to.");
    box.onChange = [this] { onPackChosen(); };
    addAndMakeVisible(*packDropdown);

    packArrow = juce::Drawable::createFromImageData(QXVBinaryData::Arrow_Down_svg,
                                                    static_cast<size_t>(QXVBinaryData::Arrow_Down_svgSize));
    // An empty drawable stands in when the image can't be parsed, so resized and mouseDown can use
    // packArrow without a null test.
    if (packArrow == nullptr)
        packArrow = std::make_unique<juce::DrawableComposite>();
    // Clicks on the arrow fall through to the view, whose mouseDown passes them to the pack
    // chooser.
    packArrow->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*packArrow);

    listenForMessage(QXVMessageNames::USER_PACK_CREATED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    updateSaveEnablement();
}

QXVTessalyPresetSaveView::~QXVTessalyPresetSaveView()
{
    // A job still running answers into nothing: its answer finds the view
    // gone, and performs the save that waited for it, if any.
    if (waitingSave.has_value() && pendingQuery != 0)
    {
        // The buttons and the editor are about to go, so everything the save still needs is copied
        // out of them here. The slot is shared with the pending answer, which finds the save by
        // its generation.
        ParkedSave kept;
        kept.save = std::move(*waitingSave);
        kept.generation = pendingQuery;
        kept.shownTags = selectedTagNames();
        // Left empty when the tags were not edited, which tells performParkedSave to take the
        // loaded preset's tags from the answer instead.
        if (tagsEdited)
            kept.userTags = kept.shownTags;
        kept.shownUnread = unreadToReport(queriedName, unreadTagsProblem, unreadTagsFromFile, tagsEdited);
        kept.packChosen = isPackChosenByUser();
        kept.packTarget = packTarget;
        kept.queriedName = queriedName;
        kept.packNames = packNames;
        *parked = std::move(kept);
        waitingSave.reset();
    }
    // The editor and the viewports hold plain pointers to members of this view, so they let go of
    // them before the members are destroyed.
    nameEditor->editor.setLookAndFeel(nullptr);
    categoriesViewport.setViewedComponent(nullptr, false);
    selectedTagsViewport.setViewedComponent(nullptr, false);
    selectedTagButtons.clear();
    categoryTagButtons.clear();
    categoryComponents.clear();
}

void QXVTessalyPresetSaveView::unfocusAll()
{
    // The true counts focus on a child as well. Focus held outside the view is left where it is.
    if (hasKeyboardFocus(true))
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
}

//==============================================================================
void QXVTessalyPresetSaveView::clearTagModel()
{
    // These collections describe one set of tags and are emptied together. A name left in
    // tagCategories or offeredTagNames would make _removeTag put a button back into a group that
    // no longer exists.
    for (auto& button : selectedTagButtons)
        selectedTagsContainer.removeChildComponent(button.get());
    selectedTagButtons.clear();
    tagCategories.clear();
    categoryTagButtons.clear();
    categoryComponents.clear();
    offeredTagNames.clear();
}

// Brings the view back to an untouched state and reads packs and tags afresh. The tag area stays
// empty until the answer arrives; the name is filled in by setVisible, not here.
void QXVTessalyPresetSaveView::reset()
{
    // A save waiting for its read keeps that read (its tags belong to its sound).
    if (waitingSave.has_value())
        return;
    unfocusAll();
    nameEditor->editor.clear(); // text and undo history
    // Must be cleared before the read is answered, or the answer would keep the user's earlier
    // selection in place of the loaded preset's tags.
    tagsEdited = false;
    clearTagModel();
    updateClearButton();
    resized();
    startQuery(true);
}

// Starts a read that replaces the one in progress. With withTags false only the packs are
// refreshed and the tag buttons stay as they are.
void QXVTessalyPresetSaveView::startQuery(bool withTags)
{
    auto* processor = getProcessorInterface();
    // If read 4 is still running when a load starts read 5, pendingQuery becomes 5 and the answer
    // of 4 is ignored when it comes.
    const auto generation = ++queryGeneration;
    pendingQuery = generation;
    updateSaveEnablement();

    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    // Copied before the job starts, so the job works with fixed values even if another preset
    // loads while it runs.
    const auto uuid = presets != nullptr ? presets->getPresetMeta().uid.toStdString() : std::string();
    const auto path = presets != nullptr ? presets->getPresetMeta().path : juce::String();
    if (withTags)
    {
        // Changed only along with a tag read, so the name and id used in reports and logs go with
        // the tags asked for, not with a later packs-only read.
        queriedUid = juce::String::fromUTF8(uuid.c_str());
        queriedName = presets != nullptr ? presets->getPresetMeta().name : juce::String();
    }
    // The preset actions outlive the view; a parked save needs them alive.
    juce::WeakReference<QXVPresetActions> actions(presets != nullptr ? &presets->getPresetActions()
                                                                     : nullptr);
    auto deliver = [safe = juce::Component::SafePointer<QXVTessalyPresetSaveView>(this), generation,
                    kept = parked, actions, processor](std::shared_ptr<QueryResult> result)
    {
        // The job runs on a pool thread, while components may be touched only on the message
        // thread.
        juce::MessageManager::callAsync(
            [safe, generation, result, kept, actions, processor]
            {
                auto* view = safe.getComponent();
                if (view == nullptr)
                {
                    // The slot may hold nothing, or a save that waits for another read; only the
                    // answer with the matching generation may use it and empty it.
                    if (kept->has_value() && (*kept)->generation == generation)
                    {
                        // Once the preset actions are gone there is nothing left to save through,
                        // and the parked save is dropped.
                        if (actions.get() != nullptr)
                            performParkedSave(processor, **kept, *result);
                        kept->reset();
                    }
                    return;
                }
                // A newer read has taken over, and its own answer will fill the view.
                if (view->pendingQuery != generation)
                    return;
                // Zeroed first, because applyQueryResult sets the Save button from it.
                view->pendingQuery = 0;
                view->applyQueryResult(*result);
                // A save asked for during the read goes now, with the tags of the answer.
                view->performWaitingSave();
            });
    };

    auto* pools = processor != nullptr ? processor->getThreadPoolManager() : nullptr;
    if (pools == nullptr)
    {
        // Without a pool the read blocks the caller, but the answer still goes through callAsync,
        // so it arrives after startQuery has returned in both cases.
        deliver(std::make_shared<QueryResult>(readDatabase(processor, uuid, withTags, path)));
        return;
    }
    pools->addJob(
        std::make_shared<QXVThreadPoolJobLambda>(
            "PresetSaveViewQueryJob",
            [processor, uuid, withTags, path, deliver]
            { deliver(std::make_shared<QueryResult>(readDatabase(processor, uuid, withTags, path))); },
            queryPoolType),
        {}, {});
}

// Collects everything the view shows from the library and uses no member of the view, as it may
// run on a pool thread while the view is being destroyed. Reads go from the most to the least
// needed: the preset's own tags, the offered tags, the packs. The first failure clears readable
// and skips the later ones, and the preset file then serves as second source for its tags.
QXVTessalyPresetSaveView::QueryResult QXVTessalyPresetSaveView::readDatabase(QXVProcessorInterface* processor,
                                                                             const std::string& presetUuid,
                                                                             bool withTags,
                                                                             const juce::String& presetPath)
{
    QueryResult result;
    result.withTags = withTags;
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* tags = database != nullptr ? database->getTags() : nullptr;
    // The read a save waits for comes first. A library that fails one read
    // (held by another program: each read waits out its retries) is not
    // asked the others, so that the answer comes after one wait.
    bool readable = database != nullptr;
    // Empty means not asked or not read; a value with found false means the library answered and
    // has no such record. The two cases lead to different reports below.
    std::optional<QXVPresetRecordTags> own;
    if (withTags && namesAPreset(presetUuid) && tags != nullptr)
    {
        own = tags->getPresetRecordTags(presetUuid);
        readable = own.has_value();
    }
    if (withTags)
    {
        std::optional<std::vector<QXVDBTag>> offered;
        if (readable && tags != nullptr)
            offered = selectPresetTags(database->getAccess());
        // Also false when the read was skipped after an earlier failure, so chooseTags knows that
        // an empty list doesn't mean that no tags exist.
        result.tagsRead = offered.has_value();
        result.tags = offered.value_or(std::vector<QXVDBTag>());
        // Having no tag service is no failed read, so the packs are still asked for then.
        readable = readable && (result.tagsRead || tags == nullptr);
    }
    if (readable)
        if (auto* records = database->getRecords())
            if (const auto packs = records->getUserPresetPacks())
            {
                // Set even for an empty list, which tells a library without user packs from one
                // that didn't answer.
                result.packsRead = true;
                for (const auto& pack : *packs)
                    result.packNames.push_back(juce::String::fromUTF8(pack.name.c_str()));
            }
    if (!withTags || !namesAPreset(presetUuid))
        return result;

    if (own.has_value() && own->found)
    {
        result.chosen = std::move(own->tags);
        return result;
    }
    // No record to ask (gone, or not read): the preset's own file holds its tags too.
    if (const auto fromFile = tagsOfPresetFile(presetPath, presetUuid))
    {
        // The file gives names only, so the other fields stay empty; chooseTags uses nothing but
        // the name of a chosen tag.
        for (const auto& name : *fromFile)
            result.chosen.push_back({{}, name.toStdString(), {}});
        // Makes chooseTags compare ignoring case and keep names that no offered tag matches.
        result.chosenFromFile = true;
        // A record that could not be read may hold other tags than the file.
        if (!own.has_value())
            result.chosenProblem = libraryUnreadReason;
        return result;
    }
    // Reached with no tags from either source. The text records whether the library lacked the
    // record or didn't answer.
    result.chosenProblem = own.has_value() ? "the library has no record of it and its file could not be read"
                                           : "the library could not be read, nor its file";
    return result;
}

// Compares with the entry that the last rebuild selected by itself. If the rebuild chose entry 2,
// a shown 2 is not a user choice and a shown 3 is. Picking the same entry again therefore counts
// as no choice, and the two command entries are no packs.
bool QXVTessalyPresetSaveView::isPackChosenByUser() const
{
    const int shown = packDropdown->getDropdownBase().getSelectedId();
    return shown > 0 && shown != rebuiltSelectionId && shown != showUserPresetsItemId &&
           shown != createUserPackItemId;
}

// Folder names serve as pack names until the library has answered once.
std::vector<juce::String> QXVTessalyPresetSaveView::packFoldersOnDisk()
{
    std::vector<juce::String> names;
    for (const auto& path : listUserPresetPackFolders())
        names.push_back(juce::File(path).getFileName());
    return names;
}

// Decides the tags for an open view and for a parked save alike, so both store the same ones.
// Suppose only "Pad" is offered: a record with "Pad" and "Warm" gives "Pad" alone, while a file
// with "PAD" and "WARM" gives the offered "Pad" and keeps "WARM" as unoffered.
QXVTessalyPresetSaveView::TagChoice
QXVTessalyPresetSaveView::chooseTags(const QueryResult& result,
                                     const std::optional<std::vector<juce::String>>& userTags)
{
    // The chosen tags: the user's own choice when they made one, else the
    // loaded preset's (a record's by exact name; a file's, upper-cased, by
    // name ignoring case). Those no offered tag matches stay chosen when they
    // are the user's or the file's, or when the offered tags were not read.
    std::vector<juce::String> wanted;
    // User names come from button texts and record names from the library, so both are compared
    // exactly; only names from a file need the looser comparison.
    bool ignoringCase = false, keepUnoffered = false;
    if (userTags.has_value())
    {
        wanted = *userTags;
        keepUnoffered = true;
    }
    else
    {
        for (const auto& tag : result.chosen)
            wanted.push_back(juce::String::fromUTF8(tag.name.c_str()));
        ignoringCase = result.chosenFromFile;
        // When the library did answer, a record's tag that it doesn't offer is dropped. When it
        // didn't, nothing can be said about the tag and it stays.
        keepUnoffered = result.chosenFromFile || !result.tagsRead;
    }
    // Runs parallel to wanted and notes which names found an offered tag; the rest are the
    // candidates for keptUnoffered.
    std::vector<bool> matched(wanted.size(), false);
    const auto isWanted = [&](const std::string& name)
    {
        const auto text = juce::String::fromUTF8(name.c_str());
        bool any = false;
        // Goes on after the first hit: a file holding "PAD" and "pad" must have both marked, or
        // the second would come back as an unoffered tag.
        for (size_t i = 0; i < wanted.size(); ++i)
            if (ignoringCase ? wanted[i].equalsIgnoreCase(text) : wanted[i] == text)
                any = matched[i] = true;
        return any;
    };

    // The offered tags: the six categories' types, without "Factory Presets",
    // the first of each name ignoring case.
    TagChoice choice;
    // Filled as the loop goes, so of "Pad" and "pad" the one earlier in the result is offered.
    std::unordered_set<std::string> seen;
    for (const auto& tag : result.tags)
    {
        const auto& all = categories();
        const auto found =
            std::find_if(all.begin(), all.end(), [&tag](const Category& c) { return tag.type == c.typeKey; });
        if (found == all.end())
            continue;
        if (juce::String::fromUTF8(tag.name.c_str()).equalsIgnoreCase(factoryPresetsTag))
            continue;
        if (isDuplicateTagName(seen, tag))
            continue;
        choice.offered.emplace_back(tag.name, found->displayName);
    }
    // Keeps chosen[i] in step with offered[i]. It also fills matched as a side effect, so it has
    // to run before the unoffered names are collected.
    for (const auto& [name, category] : choice.offered)
        choice.chosen.push_back(isWanted(name));
    if (keepUnoffered)
    {
        std::unordered_set<std::string> kept;
        for (size_t i = 0; i < wanted.size(); ++i)
        {
            const auto& name = wanted[i];
            // The insert stands last so that only a name that passed the other tests is recorded;
            // its failure drops a repeat that differs only in case.
            if (matched[i] || name.isEmpty() || name.equalsIgnoreCase(factoryPresetsTag) ||
                !kept.insert(name.toLowerCase().toStdString()).second)
                continue;
            choice.keptUnoffered.push_back(name);
        }
    }
    return choice;
}

// Does what applyQueryResult and performWaitingSave would have done together, working from the
// copies in the parked save instead of from the controls.
void QXVTessalyPresetSaveView::performParkedSave(QXVProcessorInterface* processor, const ParkedSave& parked,
                                                 const QueryResult& result)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    // The pack: the user's choice, else the one the rebuilt list would select.
    auto save = parked.save;
    if (!parked.packChosen)
    {
        // Falls back on the packs the view knew when this read brought none. listedPackNames adds
        // "User" when absent, so the list isn't empty and the index from indexOfPack is valid.
        const auto names = listedPackNames(result.packsRead ? result.packNames : parked.packNames);
        save.packName = names[indexOfPack(names, parked.packTarget)];
    }
    // Used as they are when the answer is for a packs-only read, which says nothing about tags.
    std::vector<juce::String> names = parked.shownTags;
    auto unread = parked.shownUnread;
    if (result.withTags)
    {
        // The user's own tags win when there were edits; otherwise the answer decides, even if the
        // view showed other tags at its end.
        const auto choice = chooseTags(result, parked.userTags);
        names.clear();
        for (size_t i = 0; i < choice.offered.size(); ++i)
            if (choice.chosen[i])
                names.push_back(juce::String::fromUTF8(choice.offered[i].first.c_str()));
        names.insert(names.end(), choice.keptUnoffered.begin(), choice.keptUnoffered.end());
        unread = unreadToReport(parked.queriedName, result.chosenProblem,
                                result.chosenFromFile && result.chosenProblem.isNotEmpty(),
                                parked.userTags.has_value());
    }
    // Uses the same comparison as sortByText, so the tags go out in the order the view would have
    // given them.
    std::stable_sort(names.begin(), names.end(),
                     [](const juce::String& a, const juce::String& b) { return a.compare(b) < 0; });
    processor->log() << QXVLogLevel::INFO
                     << "Save view: closed before the library answered; the save asked for goes now: "
                     << parked.save.name;
    handOverSave(*presets, save, names, unread);
}

// Gives an empty report when the tags to be saved are reliable. If both library and file failed,
// the report stands even when the user chose tags, because the preset's earlier tags are still
// unknown. If the file supplied them, a choice made by the user settles the matter.
QXVUnreadPresetTags QXVTessalyPresetSaveView::unreadToReport(const juce::String& presetName,
                                                             const juce::String& problem, bool fromFile,
                                                             bool userChoseTags)
{
    // Tags the user chose are theirs, whatever the file proposed.
    if (problem.isEmpty() || (fromFile && userChoseTags))
        return {};
    return {presetName, problem, fromFile};
}

// Both ways to save end here, from the open view and from a parked save, so the upper-casing of
// tags and pack stands in one place.
void QXVTessalyPresetSaveView::handOverSave(QXVPresetManager& presets, const AskedSave& save,
                                            const std::vector<juce::String>& tagNames,
                                            const QXVUnreadPresetTags& unread)
{
    // A preset file holds its tags in upper case, as it does its pack: the
    // library's names are handed over in that case, so the save corrects none.
    juce::StringArray tags;
    for (const auto& name : tagNames)
        tags.add(name.toUpperCase());
    // The sound passed on is the state captured when Save was pressed, not whatever is loaded by
    // now.
    presets.getPresetActions().saveTessalyPreset(save.name, tags, save.embed, true,
                                                 save.packName.toUpperCase(), unread, save.sound);
}

// In button order: sorted after an answer, with tags added since then at the end in the order they
// were added.
std::vector<juce::String> QXVTessalyPresetSaveView::selectedTagNames() const
{
    std::vector<juce::String> names;
    for (const auto& button : selectedTagButtons)
        names.push_back(button->getButtonText());
    return names;
}

void QXVTessalyPresetSaveView::applyQueryResult(const QueryResult& result)
{
    // A library that could not be read keeps the packs known before.
    if (result.packsRead)
    {
        // Replaced only by a successful read, even an empty one. From then on setVisible no longer
        // looks at the folders on disk.
        packNames = result.packNames;
        packsKnown = true;
    }
    updateSaveEnablement();

    // A pack the user chose meanwhile stays chosen.
    auto& box = packDropdown->getDropdownBase();
    auto target = packTarget;
    // Has to be asked before the rebuild, which clears the box and resets the ids this test
    // compares with.
    if (isPackChosenByUser())
        target = box.getText();
    _rebuildPackList(target);

    // A packs-only answer leaves the tag buttons and the record of unread tags untouched.
    if (!result.withTags)
        return;

    unreadTagsProblem = result.chosenProblem;
    unreadTagsFromFile = result.chosenFromFile && unreadTagsProblem.isNotEmpty();
    if (unreadTagsProblem.isNotEmpty())
        if (auto* processor = getProcessorInterface())
            processor->log() << QXVLogLevel::WARN << "Save view: the tags of the loaded preset \""
                             << queriedName << "\" could not be read (" << unreadTagsProblem << ")"
                             << (unreadTagsFromFile ? juce::String("; its file's tags are proposed")
                                                    : juce::String())
                             << ": uuid=" << queriedUid;

    // The names are read off the buttons here because clearTagModel below destroys those buttons.
    std::optional<std::vector<juce::String>> userTags;
    if (tagsEdited)
        userTags = selectedTagNames();
    const auto choice = chooseTags(result, userTags);

    clearTagModel();

    for (const auto& [name, category] : choice.offered)
    {
        tagCategories[name] = category;
        offeredTagNames.insert(name);
        // The lookup creates an empty list where none exists. A category whose tags are all chosen
        // so still has a list and a group, and _removeTag has somewhere to put a tag back.
        categoryTagButtons[category];
        if (categoryComponents.find(category) == categoryComponents.end())
        {
            auto group = std::make_unique<CategoryComponent>();
            categoriesContainer.addAndMakeVisible(*group);
            categoryComponents.emplace(category, std::move(group));
        }
    }

    // Each offered tag gets one button, either among the chosen ones or in its category, and its
    // toggle state must agree with where it sits.
    for (size_t i = 0; i < choice.offered.size(); ++i)
    {
        const auto& [name, category] = choice.offered[i];
        auto button = makeTagButton(juce::String::fromUTF8(name.c_str()));
        if (choice.chosen[i])
        {
            setTagAction(*button, true);
            selectedTagsContainer.addAndMakeVisible(*button);
            selectedTagButtons.push_back(std::move(button));
        }
        else
        {
            setTagAction(*button, false);
            categoryComponents[category]->addAndMakeVisible(*button);
            categoryTagButtons[category].push_back(std::move(button));
        }
    }
    // A tag of no offered category, as one the user adds by name.
    for (const auto& name : choice.keptUnoffered)
    {
        // Its name isn't in offeredTagNames, so removing this tag later deletes the button instead
        // of moving it to a category.
        auto button = makeTagButton(name);
        setTagAction(*button, true);
        selectedTagsContainer.addAndMakeVisible(*button);
        selectedTagButtons.push_back(std::move(button));
    }
    for (auto& [category, buttons] : categoryTagButtons)
        sortByText(buttons);
    sortByText(selectedTagButtons);
    updateClearButton();
    resized();
}

void QXVTessalyPresetSaveView::performWaitingSave()
{
    if (!waitingSave.has_value())
        return;
    // Moving out of the optional leaves it engaged, so it is reset as well. Until then reset() and
    // the load messages would treat the save as still waiting.
    auto save = std::move(*waitingSave);
    waitingSave.reset();
    // The pack shown now: the user's choice, else the one the answer selected.
    save.packName = packDropdown->getDropdownBase().getText();
    updateSaveEnablement();
    performSave(save);
}

std::unique_ptr<QXVButton> QXVTessalyPresetSaveView::makeTagButton(const juce::String& name)
{
    auto button = std::make_unique<QXVButton>(getProcessorInterface());
    button->setStyle(tagButtonStyle);
    // The toggle state tells the click handler whether the tag is chosen, so the click itself must
    // not flip it first.
    button->setClickingTogglesState(false);
    button->setButtonText(name);
    button->setState(juce::Button::buttonNormal);
    // One action for the button's life (it is never replaced while it runs):
    // a chosen tag goes back, an unchosen one is chosen.
    auto* target = button.get();
    button->onClick = [this, target]
    {
        // The button is about to move to another area or be deleted, so its pressed look is
        // dropped beforehand.
        target->setState(juce::Button::buttonNormal);
        if (target->getToggleState())
            _removeTag(target->getButtonText());
        else
            _addTag(target->getButtonText());
    };
    return button;
}

void QXVTessalyPresetSaveView::setTagAction(QXVButton& button, bool chosen)
{
    // Sent without notification: this records where the button is and must not act like a click.
    button.setToggleState(chosen, juce::dontSendNotification);
}

void QXVTessalyPresetSaveView::_addTag(const juce::String& tagName)
{
    unfocusAll();
    // From now on an answer keeps the selected tags, also after another preset loads, until
    // reset() clears the flag.
    tagsEdited = true;
    const auto key = tagName.toStdString();
    const auto found = tagCategories.find(key);
    if (found != tagCategories.end())
    {
        auto& buttons = categoryTagButtons[found->second];
        const auto match = std::find_if(buttons.begin(), buttons.end(),
                                        [&](const auto& b) { return b->getButtonText() == tagName; });
        if (match != buttons.end())
        {
            // Ownership is taken before the erase, which would otherwise delete the button. This
            // often runs from that button's own click.
            auto button = std::move(*match);
            buttons.erase(match);
            setTagAction(*button, true);
            // Adding a component to a new parent takes it out of the old one, so the category
            // group needs no separate removal.
            selectedTagsContainer.addAndMakeVisible(*button);
            selectedTagButtons.push_back(std::move(button));
            updateClearButton();
            resized();
            return;
        }
    }
    // A tag of no known category, or no longer in its category: a new chosen button.
    auto button = makeTagButton(tagName);
    setTagAction(*button, true);
    selectedTagsContainer.addAndMakeVisible(*button);
    selectedTagButtons.push_back(std::move(button));
    updateClearButton();
    resized();
}

// Takes the first chosen button with exactly this text. An offered tag goes back to its category
// in sorted place; any other loses its button for good.
void QXVTessalyPresetSaveView::_removeTag(const juce::String& tagName)
{
    unfocusAll();
    const auto key = tagName.toStdString();
    const auto found = tagCategories.find(key);
    const auto match = std::find_if(selectedTagButtons.begin(), selectedTagButtons.end(),
                                    [&](const auto& b) { return b->getButtonText() == tagName; });
    // An unknown name changes nothing, and the tags don't count as edited.
    if (match == selectedTagButtons.end())
        return;
    tagsEdited = true;

    auto button = std::move(*match);
    selectedTagButtons.erase(match);
    if (tagName.isNotEmpty() && offeredTagNames.count(key) != 0 && found != tagCategories.end() &&
        !found->second.empty())
    {
        const auto& category = found->second;
        setTagAction(*button, false);
        if (auto group = categoryComponents.find(category); group != categoryComponents.end())
            group->second->addAndMakeVisible(*button);
        auto& buttons = categoryTagButtons[category];
        buttons.push_back(std::move(button));
        sortByText(buttons);
    }
    else
    {
        // A button may be deleted from its own click (it touches nothing of itself afterwards).
        if (auto* parent = button->getParentComponent())
            parent->removeChildComponent(button.get());
        // When called from the click handler, tagName refers to this button's own text, so nothing
        // below may read it.
        button.reset();
    }
    updateClearButton();
    resized();
}

void QXVTessalyPresetSaveView::updateClearButton()
{
    clearTagsButton->setVisible(!selectedTagButtons.empty());
}

// Null for a category without a list, as before the first answer. The pointer holds until the tag
// model is cleared, which each answer with tags does.
const std::vector<std::unique_ptr<QXVButton>>*
QXVTessalyPresetSaveView::getCategoryTagButtons(const std::string& category) const
{
    const auto found = categoryTagButtons.find(category);
    return found != categoryTagButtons.end() ? &found->second : nullptr;
}

QXVTessalyPresetSaveView::CategoryComponent*
QXVTessalyPresetSaveView::getCategoryComponent(const std::string& category) const
{
    const auto found = categoryComponents.find(category);
    return found != categoryComponents.end() ? found->second.get() : nullptr;
}

//==============================================================================
void QXVTessalyPresetSaveView::setVisible(bool shouldBeVisible)
{
    // The controls are filled before the view shows. This happens at each call with true, also on
    // a view already visible, and then replaces a typed name. The tags are not read here; reset()
    // and a finished load do that.
    if (shouldBeVisible)
    {
        auto* processor = getProcessorInterface();
        auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
        proposedName = proposedNameFor(presets != nullptr ? presets->getPresetMeta().name : juce::String());
        // proposedName keeps what was put into the field, so followLoadedPreset can tell later
        // whether the user changed it.
        nameEditor->editor.setText(proposedName, true);
        embedUserContentButton->setToggleState(processor != nullptr && processor->shouldBundlePresetContent(),
                                               juce::dontSendNotification);
        packTarget = presets != nullptr ? presets->getPresetMeta().pack : juce::String();
        // Until the library answers once, the user packs are the folders that hold them.
        if (!packsKnown)
            packNames = packFoldersOnDisk();
        _rebuildPackList(std::nullopt);
    }
    QXVComponent::setVisible(shouldBeVisible);
}

// "Default" in any case gives an empty name, so the field shows its prompt and the user has to
// think of one.
juce::String QXVTessalyPresetSaveView::proposedNameFor(const juce::String& presetName) const
{
    return presetName.equalsIgnoreCase("DEFAULT") ? juce::String() : presetName;
}

void QXVTessalyPresetSaveView::followLoadedPreset()
{
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    const auto& meta = presets->getPresetMeta();
    // A name the user typed stays; the proposal follows the load.
    auto& field = nameEditor->editor;
    // With "Dust" proposed and still in the field, loading "Glow" changes it to "Glow". With
    // "Mine" typed over it, the texts differ and "Mine" stays.
    if (field.getText() == proposedName)
    {
        proposedName = proposedNameFor(meta.name);
        if (field.getText() != proposedName)
            field.setText(proposedName, true);
    }
    // The rebuild at the answer keeps a pack the user chose meanwhile.
    packTarget = meta.pack;
    // tagsEdited is left alone, so tags the user has changed survive the load and only an
    // untouched selection follows the new preset.
    startQuery(true);
}

// An unknown pack gives 0, which after listedPackNames is the "User" pack. The same 0 comes back
// for an empty list, so callers pass a list with at least one name.
size_t QXVTessalyPresetSaveView::indexOfPack(const std::vector<juce::String>& names,
                                             const juce::String& target)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase(target))
            return i;
    return 0;
}

// Puts the user pack first and the others in case-sensitive order: "Zeta" and "Alpha" become
// "User", "Alpha", "Zeta". An existing "USER" counts as the user pack and no second one is added.
std::vector<juce::String> QXVTessalyPresetSaveView::listedPackNames(std::vector<juce::String> names)
{
    if (std::none_of(names.begin(), names.end(),
                     [](const juce::String& n) { return n.equalsIgnoreCase("User"); }))
        names.emplace_back("User");
    std::stable_sort(names.begin(), names.end(),
                     [](const juce::String& a, const juce::String& b)
                     {
                         const bool userA = a.equalsIgnoreCase("USER"), userB = b.equalsIgnoreCase("USER");
                         // Entries that both spell the user pack fall through to the text
                         // comparison, which keeps the ordering consistent for the sort.
                         if (userA != userB)
                             return userA;
                         return a.compare(b) < 0;
                     });
    return names;
}

void QXVTessalyPresetSaveView::_rebuildPackList(std::optional<juce::String> packToSelect)
{
    juce::String target;
    if (packToSelect.has_value())
        target = *packToSelect;
    else if (auto* presets = getProcessorInterface()->getPresetManager())
        target = presets->getPresetMeta().pack;

    const auto names = listedPackNames(packNames);

    auto& box = packDropdown->getDropdownBase();
    // Silent, so onPackChosen isn't called for the moment in which nothing is selected.
    box.clear(juce::dontSendNotification);
    const int count = static_cast<int>(names.size());
    for (int i = 1; i <= count; ++i)
    {
        // Ids are positions plus one, since 0 means no selection in a juce::ComboBox. An empty
        // name is skipped but keeps its id, so the ids still match the positions in names.
        if (names[static_cast<size_t>(i - 1)].isNotEmpty())
            box.addItem(names[static_cast<size_t>(i - 1)], i);
        if (i == 1 && count > 1)
            box.addSeparator();
    }
    box.addSeparator();
    // The commands follow the last pack: three packs take ids 1 to 3 and the commands 4 and 5.
    // They shift with the number of packs, so they are stored at each rebuild.
    showUserPresetsItemId = count + 1;
    box.addItem("Show user presets", showUserPresetsItemId);
    createUserPackItemId = count + 2;
    box.addItem("Create user pack", createUserPackItemId);

    const int selected = static_cast<int>(indexOfPack(names, target)) + 1;
    // Lets isPackChosenByUser tell this selection from one the user makes.
    rebuiltSelectionId = selected;
    // The box shows the entry at once; the later notice makes onPackChosen store it in
    // lastPackItemId.
    box.setSelectedId(selected, juce::sendNotificationAsync);
}

// Handles packs and commands in one list: a pack is remembered, a command is carried out and the
// previous pack selected again.
void QXVTessalyPresetSaveView::onPackChosen()
{
    auto& box = packDropdown->getDropdownBase();
    const int id = box.getSelectedId();
    if (id != showUserPresetsItemId && id != createUserPackItemId)
    {
        lastPackItemId = id;
        return;
    }
    // A command must not stay selected, because a save takes its pack name from the box's text.
    // The notice this sends comes back with a pack's id and ends in the branch above.
    box.setSelectedId(lastPackItemId, juce::sendNotificationAsync);
    if (id == showUserPresetsItemId)
    {
        const auto folder = getUserPresetsFolder();
        // The folder may not exist before the first save, and there must be something to reveal.
        if (!folder.isDirectory())
            folder.createDirectory();
        QXVSiteLinks::revealInFileBrowser(folder);
    }
    else if (auto* processor = getProcessorInterface())
        if (auto* bus = processor->getMessageManager())
            bus->postMessage(QXVMessageNames::OPEN_CREATE_USER_PACK_POPUP, {}, {}, {}, {});
}

void QXVTessalyPresetSaveView::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
    {
        // A hidden view starts from the loaded preset at its next opening; a
        // save waiting for its read keeps the sound and tags it was asked with.
        if (isVisible() && !waitingSave.has_value())
            followLoadedPreset();
        return;
    }
    if (message->name != QXVMessageNames::USER_PACK_CREATED)
        return;
    // Stored even while a save waits: the rebuild at the answer then selects the new pack, and the
    // waiting save goes there unless the user picked another one.
    packTarget = message->value1.toString();
    if (waitingSave.has_value())
        return;
    // The new pack is selected, whatever was chosen before.
    rebuiltSelectionId = packDropdown->getDropdownBase().getSelectedId();
    // Packs are read on a job like every other read of the view; an opening's
    // job still running is replaced by one that reads its tags too.
    startQuery(pendingQuery != 0);
}

void QXVTessalyPresetSaveView::mouseDown(const juce::MouseEvent& e)
{
    // The arrow is placed by a transform: its own bounds stay at the origin.
    const auto arrow = packArrow->getBoundsInParent();
    const auto chooser = packDropdown->getBounds();
    // Joins the arrow, the gap and the chooser into one target, roughly x 61 to 238 and y 59 to
    // 83, so a click at (75, 60) between the two also opens the list.
    if (e.x >= arrow.getX() && e.x < chooser.getRight() && e.y >= juce::jmin(arrow.getY(), chooser.getY()) &&
        e.y < juce::jmax(arrow.getBottom(), chooser.getBottom()))
    {
        auto& box = packDropdown->getDropdownBase();
        // Converted to the box's own coordinates, as if the box had been clicked directly.
        box.mouseDown(e.getEventRelativeTo(&box));
    }
}

//==============================================================================
void QXVTessalyPresetSaveView::updateSaveEnablement()
{
    // Depends on pendingQuery alone, so it has to be called after each change of that value.
    saveButton->setEnabled(pendingQuery == 0);
}

void QXVTessalyPresetSaveView::saveFromControls()
{
    // One save waits at a time; further presses are ignored and don't replace the sound captured
    // by the first.
    if (waitingSave.has_value())
        return;
    // Taken before the test for a running read, so that a waiting save keeps the name and sound of
    // the moment of the press.
    auto save = takeSave();
    if (pendingQuery != 0)
    {
        if (auto* processor = getProcessorInterface())
            processor->log() << QXVLogLevel::DEBUG
                             << "Save view: the save waits for the tags of the loaded preset: uuid="
                             << queriedUid;
        waitingSave = std::move(save);
        updateSaveEnablement();
        return;
    }
    performSave(save);
}

// Captures what can change while a save waits. The pack name is provisional, as performWaitingSave
// takes it anew from the rebuilt list, and the tags are left out because they come from the
// selected buttons.
QXVTessalyPresetSaveView::AskedSave QXVTessalyPresetSaveView::takeSave()
{
    AskedSave save;
    save.name = nameEditor->editor.getText();
    save.embed = embedUserContentButton->getToggleState();
    save.packName = packDropdown->getDropdownBase().getText();
    // Without a preset manager the sound stays at its default value.
    if (auto* processor = getProcessorInterface())
        if (auto* presets = processor->getPresetManager())
        {
            save.sound.activeUid = presets->getPresetMeta().uid;
            presets->getPresetActions().createPresetState(save.sound.state, false);
        }
    return save;
}

// Expects the tag buttons to be up to date, so it runs only when no read is pending.
void QXVTessalyPresetSaveView::performSave(const AskedSave& save)
{
    auto* processor = getProcessorInterface();
    if (auto* presets = processor->getPresetManager())
        handOverSave(*presets, save, selectedTagNames(),
                     unreadToReport(queriedName, unreadTagsProblem, unreadTagsFromFile, tagsEdited));
    unfocusAll();
    // The view doesn't hide itself: it asks over the bus, once the save has been handed over.
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(QXVMessageNames::HIDE_PRESET_SAVE_VIEW, {}, {}, {}, {});
}

//==============================================================================
void QXVTessalyPresetSaveView::resized()
{
    const int w = getWidth(), h = getHeight();
    backgroundPath.clear();
    // The half-pixel inset centres the one-pixel outline on whole pixels; jmax keeps the size at
    // zero or above for an empty view.
    backgroundPath.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(w - 1, 0)),
                                       static_cast<float>(juce::jmax(h - 1, 0)), 8.0f);
    nameEditor->setSize(426, 30);
    nameEditor->setTopLeftPosition(w / 2 - 426 / 2, 17);
    saveButton->setSize(194, 30);
    saveButton->setTopLeftPosition(w / 2 - 194 / 2, 94);
    // Fits the drawing into a 10 by 6 box through a transform, which is why mouseDown asks for the
    // bounds in the parent.
    packArrow->setTransformToFit(juce::Rectangle<float>(61.0f, 67.0f, 10.0f, 6.0f),
                                 juce::RectanglePlacement::stretchToFit);
    packDropdown->setBounds(79, 59, 159, 24);
    embedUserContentButton->setBounds(293, 59, 133, 24);
    clearTagsButton->setBounds(433, 148, 28, 14);
    // Ends at 165 + 56 = 221, above the rule that paint draws at 228; the categories start below
    // it at 237. Moving one means moving the other.
    selectedTagsViewport.setBounds(16, 165, w - 32, 56);
    categoriesViewport.setBounds(16, 237, w - 32, 232);
    layOutTagArea(w);
}

// Flows the buttons into rows within the area, places them and returns the bottom of the last one,
// or 0 without buttons. In an area starting at y 0 a single row lies at 5 to 25, and each further
// row adds 30: the tag height plus a margin above and below.
int QXVTessalyPresetSaveView::layOutTags(const std::vector<std::unique_ptr<QXVButton>>& buttons,
                                         juce::Rectangle<float> area)
{
    juce::FlexBox flow;
    flow.flexDirection = juce::FlexBox::Direction::row;
    flow.flexWrap = juce::FlexBox::Wrap::wrap;
    flow.alignContent = juce::FlexBox::AlignContent::flexStart;
    flow.alignItems = juce::FlexBox::AlignItems::center;
    flow.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    for (const auto& button : buttons)
    {
        const auto& font = button->style != nullptr ? button->style->font : QXVFonts::inter10();
        // Measured on the upper-case text; a name 40 pixels wide gives a button of 60.
        const float width = font.getStringWidthFloat(button->getButtonText().toUpperCase()) + tagWidthPadding;
        juce::FlexItem item(*button);
        // With the minimum equal to the width, a full row wraps instead of squeezing its buttons,
        // although shrinking is allowed.
        item.width = item.minWidth = width;
        item.height = item.minHeight = static_cast<float>(tagHeight);
        item.margin = juce::FlexItem::Margin(static_cast<float>(tagMargin));
        item.flexGrow = 0.0f;
        item.flexShrink = 1.0f;
        item.flexBasis = 0.0f;
        flow.items.add(item);
    }
    flow.performLayout(area);
    if (flow.items.isEmpty())
        return 0;
    // Rows run downwards and the buttons share one height, so no button reaches lower than the
    // last. Its margin isn't included, and callers add their own space.
    const auto& last = flow.items.getReference(flow.items.size() - 1).currentBounds;
    return juce::roundToInt(last.getY()) + juce::roundToInt(last.getHeight());
}

void QXVTessalyPresetSaveView::layOutTagArea(int width)
{
    // The viewports are w - 32 wide, so this leaves 6 pixels for the 4-pixel scroll bar and a
    // small gap.
    const int inner = width - 38;
    const int chosenBottom = layOutTags(selectedTagButtons, {0.0f, 0.0f, static_cast<float>(inner), 2000.0f});
    selectedTagsContainer.setSize(inner, chosenBottom + 5);

    int y = 0;
    for (const auto& name : categoryOrder)
    {
        const auto buttons = categoryTagButtons.find(name);
        if (buttons == categoryTagButtons.end())
            continue;
        auto* group = getCategoryComponent(name);
        if (group == nullptr)
            continue;
        // A category whose tags are all chosen is hidden and takes no height; its list stays for
        // tags that come back.
        if (buttons->second.empty())
        {
            group->setVisible(false);
            continue;
        }
        group->title = name;
        // Starts at 20 to leave room for the title. One row ends at 45, so the group is 51 high
        // and the next one starts 57 further down, 6 pixels below it.
        const int bottom = layOutTags(buttons->second, {0.0f, 20.0f, static_cast<float>(inner), 2000.0f});
        group->setBounds(0, y, inner, bottom + 6);
        group->setVisible(true);
        group->repaint();
        y += bottom + 12;
    }
    // Takes off the gap after the last group: two groups of one row bring y to 114 and the
    // container to 108. Without groups y - 6 is negative, hence the jmax.
    categoriesContainer.setSize(inner, juce::jmax(0, y - 6));
}

void QXVTessalyPresetSaveView::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (!g.getClipBounds().isEmpty() && !backgroundPath.isEmpty())
    {
        g.setGradientFill(
            juce::ColourGradient(QXVPalette::grey6, 0.0f, 0.0f, QXVPalette::grey8, 0.0f, h, false));
        g.fillPath(backgroundPath);
        g.setGradientFill(
            juce::ColourGradient(QXVPalette::grey5, 0.0f, 0.0f, QXVPalette::grey7, 0.0f, h, false));
        g.strokePath(backgroundPath, juce::PathStrokeType(1.0f));
    }
    g.setColour(QXVPalette::grey5);
    // Two rules set off the selected tags from the controls above and the categories below; the
    // short upright line stands between the pack chooser and the embed option.
    g.fillRect(0.0f, 142.0f, w, 1.0f);
    g.fillRect(0.0f, 228.0f, w, 1.0f);
    g.fillRect(241.0f, 64.0f, 1.0f, 14.0f);
    g.setColour(QXVPalette::grey2);
    g.setFont(QXVFonts::inter10());
    // The 21 is the viewport's left edge of 16 plus the tag margin of 5, so the label lines up
    // with the first tag.
    g.drawText("Selected tags", juce::Rectangle<int>(21, 148, 100, 14), juce::Justification::centredLeft,
               true);
}
