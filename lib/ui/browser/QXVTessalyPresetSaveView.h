#pragma once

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
// opening, or one that arrives after the view has gone, is dropped. Message
// thread.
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
    // Hands the preset to the preset actions, then asks the owner to hide the view.
    void _savePreset(bool embed, const juce::String& packName);
    void _addTag(const juce::String& tagName);
    void _removeTag(const juce::String& tagName);

    // The save action of the Save button and of Return: nothing while the
    // database job runs.
    void saveFromControls();
    // Whether a database job of this view has not answered yet.
    bool isQueryPending() const noexcept { return pendingQuery != 0; }

    // What one database job reads (any thread).
    struct QueryResult
    {
        bool withTags = false;
        std::vector<juce::String> packNames; // user packs, the database's order
        std::vector<QXVDBTag> tags;          // preset tags, the database's order
        std::vector<QXVDBTag> chosen;        // tags of the loaded preset's record
    };
    static QueryResult readDatabase(QXVProcessorInterface* processorInterface, const std::string& presetUuid,
                                    bool withTags);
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
    void startQuery(bool withTags);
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
    std::unordered_map<std::string, std::string> categoryNames;

    std::vector<juce::String> packNames; // of the last answer
    juce::String packTarget;             // the pack to select when packs arrive
    int rebuiltSelectionId = 0;          // the item the last rebuild selected
    juce::uint64 queryGeneration = 0;    // of the last job started
    juce::uint64 pendingQuery = 0;       // that job's number while it runs, else 0

    JUCE_DECLARE_NON_COPYABLE(QXVTessalyPresetSaveView)
};
