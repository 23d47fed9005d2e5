#pragma once

#include "managers/presets/QXVPresetSave.h"
#include "managers/records/QXVContentRecords.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QXVButton;
class QXVDropdown;
class QXVPresetManager;
class QXVTextEditor;

// The panel in which the user saves the sound that plays as a user preset:
// the name, the pack (with "Show user presets" and "Create user pack"), the
// embed switch, the chosen tags and the tags that can be added, grouped in
// six categories. 482 x 482; its owner calls reset() and then shows it.
//
// The database reads of an opening (the preset tags, the loaded preset's
// tags, the user packs) run on one pool job, so that a database held by
// another instance never freezes the editor: the view shows its name, embed
// switch and pack at once and fills the pack list and the tags when the job
// answers. Until then Save (and Return) do nothing. An answer for an earlier
// opening is dropped. While a job runs, Save is disabled; a press on it (or
// Return) asks for the save, which takes the sound, name and embed switch at
// once and goes, once, when the answer brings the tags, into the pack shown
// then (the one the user chose, else the answer's); meanwhile the view keeps
// that job (a load or a new pack starts no other read). A save asked for
// goes even when the view is gone before the answer (the editor closed). A
// library that cannot be read answers after one read's retries (about 5 s),
// not one per read.
//
// The pack list holds only packs a user can save into: "User" and the user
// packs the library lists. Until the library answered once, and while it
// cannot be read, the user packs are the last ones it listed, else the pack
// folders below "Presets"; the loaded preset's pack is selected only when it
// is one of them (a factory preset's pack never is).
//
// The view follows the loaded preset while it is shown: a load that finishes
// after the opening starts the reads again for the new preset, and its name,
// pack and tags replace what the view proposed (a name the user typed and
// tags the user chose or removed stay). The loaded preset's tags come from
// its database record, else from its file; when the record could not be
// read, or neither can be, the save goes ahead with the tags shown and says
// so (a notice and a WARN).
// Message thread.
class QXVTessalyPresetSaveView : public QXVComponent
{
public:
    static constexpr int viewSize = 482;

    // The six tag categories: type key and display name, in display order.
    struct Category
    {
        const char* typeKey;
        const char* displayName;
    };
    static const std::vector<Category>& categories();

    // The name field's look: a dark pill with a 1-pixel lighter rim, no outline.
    class TextEditorFeel : public QXVLookAndFeel
    {
    public:
        TextEditorFeel() : QXVLookAndFeel(KeepFontCaches{}) {}
        void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                      juce::TextEditor& editor) override;
    };

    // One category's group of unchosen tags, with its title; the view
    // places the buttons inside it.
    class CategoryComponent : public juce::Component
    {
    public:
        CategoryComponent() { setInterceptsMouseClicks(false, true); }
        void paint(juce::Graphics& g) override;
        juce::String title;
    };

    explicit QXVTessalyPresetSaveView(QXVProcessorInterface* processorInterface);
    ~QXVTessalyPresetSaveView() override;

    // Empties the name and the tags and starts the opening's database job.
    void reset();
    // Showing fills in the name, the embed switch and the pack list.
    void setVisible(bool shouldBeVisible) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Refills the pack chooser from the last packs read and selects the
    // named pack (ignoring case), else the loaded preset's, else the first.
    void _rebuildPackList(std::optional<juce::String> packToSelect);
    void _addTag(const juce::String& tagName);
    void _removeTag(const juce::String& tagName);

    // The save action of the Save button and of Return; while the database
    // job runs, the save waits for its answer (a second ask adds nothing).
    void saveFromControls();
    // Whether a save waits for the database job's answer.
    bool isSaveWaiting() const noexcept { return waitingSave.has_value(); }
    // Whether a database job of this view has not answered yet.
    bool isQueryPending() const noexcept { return pendingQuery != 0; }
    // The uuid of the preset whose tags the last job read (or reads).
    const juce::String& getQueriedPresetUuid() const noexcept { return queriedUid; }
    // Why the loaded preset's tags could not be read at the last answer; empty when they were.
    const juce::String& getUnreadTagsProblem() const noexcept { return unreadTagsProblem; }

    // What one database job reads (any thread).
    struct QueryResult
    {
        bool withTags = false;
        bool packsRead = false;              // the user packs were read (empty is an answer)
        std::vector<juce::String> packNames; // user packs, the database's order
        std::vector<QXVDBTag> tags;          // preset tags, the database's order
        std::vector<QXVDBTag> chosen;        // tags of the loaded preset (record, else file)
        bool tagsRead = true;                // the preset tags were read (empty is an answer)
        bool chosenFromFile = false;         // `chosen` came from the preset file (names only)
        // Why the loaded preset's tags are unknown; empty when they were read
        // (or no preset is loaded).
        juce::String chosenProblem;
    };
    // `presetPath` is the loaded preset's file, read when the database cannot
    // give the record's tags (its "Meta" must name the same uuid).
    static QueryResult readDatabase(QXVProcessorInterface* processorInterface, const std::string& presetUuid,
                                    bool withTags, const juce::String& presetPath = {});
    // The tag model built from a job's answer (message thread).
    void applyQueryResult(const QueryResult& result);

    QXVTextEditor& getNameEditor() noexcept { return *nameEditor; }
    QXVButton& getSaveButton() noexcept { return *saveButton; }
    QXVButton& getEmbedUserContentButton() noexcept { return *embedUserContentButton; }
    QXVButton& getClearTagsButton() noexcept { return *clearTagsButton; }
    QXVDropdown& getPackDropdown() noexcept { return *packDropdown; }
    juce::Drawable& getPackArrow() noexcept { return *packArrow; }
    juce::Viewport& getCategoriesViewport() noexcept { return categoriesViewport; }
    juce::Viewport& getSelectedTagsViewport() noexcept { return selectedTagsViewport; }
    juce::Component& getCategoriesContainer() noexcept { return categoriesContainer; }
    juce::Component& getSelectedTagsContainer() noexcept { return selectedTagsContainer; }
    const std::vector<std::unique_ptr<QXVButton>>& getSelectedTagButtons() const noexcept
    {
        return selectedTagButtons;
    }
    // The unchosen buttons of a category (display name); null when it offered no tag.
    const std::vector<std::unique_ptr<QXVButton>>* getCategoryTagButtons(const std::string& category) const;
    CategoryComponent* getCategoryComponent(const std::string& category) const;
    int getShowUserPresetsItemId() const noexcept { return showUserPresetsItemId; }
    int getCreateUserPackItemId() const noexcept { return createUserPackItemId; }
    int getLastPackItemId() const noexcept { return lastPackItemId; }

    // The tag layout: the flow of one row of buttons into an area.
    static int layOutTags(const std::vector<std::unique_ptr<QXVButton>>& buttons,
                          juce::Rectangle<float> area);

private:
    // What a press on Save asked for, taken at the press.
    struct AskedSave
    {
        juce::String name, packName;
        bool embed = false;
        QXVPresetSaveSound sound;
    };
    AskedSave takeSave();

    // A save still waiting for its read when the view goes: what the view
    // would have decided at the answer, kept for the answer.
    struct ParkedSave
    {
        AskedSave save;
        juce::uint64 generation = 0;
        std::optional<std::vector<juce::String>> userTags; // the user's choice, when they made one
        std::vector<juce::String> shownTags;               // for an answer without tags
        QXVUnreadPresetTags shownUnread;                   // and what it would say
        bool packChosen = false;                           // the user chose save.packName
        juce::String packTarget, queriedName;
        std::vector<juce::String> packNames;
    };
    // Performs a parked save with the answer it waited for (message thread).
    static void performParkedSave(QXVProcessorInterface* processor, const ParkedSave& parked,
                                  const QueryResult& result);

    // The tags an answer gives: the offered tags (name and category, in the
    // answer's order), which of them are chosen, and chosen names no offered
    // tag matches that are kept. `userTags`: the user's own choice.
    struct TagChoice
    {
        std::vector<std::pair<std::string, std::string>> offered;
        std::vector<bool> chosen;
        std::vector<juce::String> keptUnoffered;
    };
    static TagChoice chooseTags(const QueryResult& result,
                                const std::optional<std::vector<juce::String>>& userTags);
    // The pack list's names: "User" added when missing, first; the rest by text.
    static std::vector<juce::String> listedPackNames(std::vector<juce::String> names);
    // The index of the pack named `target` ignoring case in a pack list, else 0 (the first).
    static size_t indexOfPack(const std::vector<juce::String>& names, const juce::String& target);
    // What the save reports of tags that were not read: nothing once the user
    // chose the tags over a file's proposal.
    static QXVUnreadPresetTags unreadToReport(const juce::String& presetName, const juce::String& problem,
                                              bool fromFile, bool userChoseTags);
    // Hands a save with these tags to the preset actions (tags and pack in upper case).
    static void handOverSave(QXVPresetManager& presets, const AskedSave& save,
                             const std::vector<juce::String>& tagNames, const QXVUnreadPresetTags& unread);
    // The texts of the chosen tags' buttons, in their order.
    std::vector<juce::String> selectedTagNames() const;
    // The pack folders below "Presets", by name (the list before the library answers).
    static std::vector<juce::String> packFoldersOnDisk();
    // Whether the pack shown is one the user picked since the last rebuild.
    bool isPackChosenByUser() const;
    // Hands the save to the preset actions, then asks the owner to hide the view.
    void performSave(const AskedSave& save);
    // The save asked for during the job that just answered, if any.
    void performWaitingSave();

    void startQuery(bool withTags);
    // A load finished while the view is shown: its name, pack and tags are proposed.
    void followLoadedPreset();
    juce::String proposedNameFor(const juce::String& presetName) const;
    // Every tag button and group goes; no tag is offered.
    void clearTagModel();
    void onPackChosen();
    void updateClearButton();
    void unfocusAll();
    std::unique_ptr<QXVButton> makeTagButton(const juce::String& name);
    void setTagAction(QXVButton& button, bool chosen);
    void layOutTagArea(int width);
    void updateSaveEnablement();

    std::unique_ptr<QXVTextEditor> nameEditor;
    TextEditorFeel feel;
    std::unique_ptr<QXVButton> saveButton;
    std::unique_ptr<QXVButton> embedUserContentButton;
    std::unique_ptr<QXVButton> clearTagsButton;
    juce::Viewport categoriesViewport;
    juce::Component categoriesContainer;
    juce::Viewport selectedTagsViewport;
    juce::Component selectedTagsContainer;
    std::vector<std::unique_ptr<QXVButton>> selectedTagButtons;
    std::unique_ptr<QXVDropdown> packDropdown;
    std::unique_ptr<juce::Drawable> packArrow;
    int lastPackItemId = -1;
    int showUserPresetsItemId = -1;
    int createUserPackItemId = -1;
    juce::Path backgroundPath;

    std::unordered_map<std::string, std::vector<std::unique_ptr<QXVButton>>> categoryTagButtons;
    std::unordered_map<std::string, std::unique_ptr<CategoryComponent>> categoryComponents;
    std::unordered_map<std::string, std::string> tagCategories;
    std::unordered_set<std::string> offeredTagNames; // at the last answer of an opening
    std::vector<std::string> categoryOrder;

    std::vector<juce::String> packNames; // of the last answer that read them (see above)
    bool packsKnown = false;             // an answer read them
    std::shared_ptr<std::optional<ParkedSave>> parked = std::make_shared<std::optional<ParkedSave>>();
    juce::String packTarget;          // the pack to select when packs arrive
    int rebuiltSelectionId = 0;       // the item the last rebuild selected
    juce::uint64 queryGeneration = 0; // of the last job started
    juce::uint64 pendingQuery = 0;    // that job's number while it runs, else 0
    juce::String queriedUid;          // the loaded preset the last job read for
    juce::String queriedName;         // and its name
    juce::String proposedName;        // the name field's text as the view proposed it
    bool tagsEdited = false;          // the user chose or removed a tag since the opening
    juce::String unreadTagsProblem;   // of the last answer with tags
    bool unreadTagsFromFile = false;  // and the file's tags were proposed instead
    std::optional<AskedSave> waitingSave;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPresetSaveView)
};
