/*
 * Shows three save-preset views side by side, fed with hand-made query results instead of a
 * database. The order of calls matters: a view gets its result first, is then made visible, which
 * fills in its name, and only after that is a name typed over it. The Save button of the third
 * view is disabled last.
 */
#include "SaveViewSheets.h"

#include "GallerySheets.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVTextEditor.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 24;

// The uuid is built from the name alone, so two calls with "Pad" both give "gallery-Pad", whatever
// the type key. Names must therefore be unique across the offered tags.
QXVDBTag tag(const std::string& name, const char* typeKey)
{
    QXVDBTag t;
    t.uuid = "gallery-" + name;
    t.name = name;
    t.type = typeKey;
    return t;
}
} // namespace

SaveViewSheet::SaveViewSheet(QXVProcessorInterface* processorInterface)
{
    const int size = QXVTessalyPresetSaveView::viewSize;
    emptyView = std::make_unique<QXVTessalyPresetSaveView>(processorInterface);
    taggedView = std::make_unique<QXVTessalyPresetSaveView>(processorInterface);
    emptyView->setBounds(margin, margin, size, size);
    taggedView->setBounds(2 * margin + size, margin, size, size);

    // What the database job would hand back, without a database.
    QXVTessalyPresetSaveView::QueryResult empty;
    // Marks the result as carrying tags although its list is empty. The same result also feeds the
    // third view.
    empty.withTags = true;
    emptyView->applyQueryResult(empty);

    const char* const names[][6] = {
        {"Bass", "Keys", "Lead", "Pad", "Pluck", "Strings"},
        {"Acid", "Analog", "Digital", "FM", "Granular", "Sub"},
        {"Arp", "Legato", "Long", "Short", "Stab", "Swell"},
        {"Aggressive", "Bright", "Dark", "Soft", "Warm", "Wide"},
        {"Ambient", "Cinematic", "Electronica", "House", "Techno", "Trap"},
        {"Evolving", "Experimental", "Lo-Fi", "Mono", "Vintage", "Vocal"},
    };
    QXVTessalyPresetSaveView::QueryResult tagged;
    tagged.withTags = true;
    tagged.packNames = {"Night Drive", "Alpha"};
    // The view's own category list drives the loop, so names needs at least one row per category,
    // in the same order. Each row must hold six names, as a shorter one would leave null pointers
    // that tag() cannot take.
    const auto& categories = QXVTessalyPresetSaveView::categories();
    for (size_t c = 0; c < categories.size(); ++c)
        for (const auto* name : names[c])
            tagged.tags.push_back(tag(name, categories[c].typeKey));
    for (const auto* chosen : {"Pad", "Warm", "Ambient"})
        tagged.chosen.push_back(tag(chosen, categories[0].typeKey));
    taggedView->applyQueryResult(tagged);
    // Showing fills the name from the loaded preset ("Default": the placeholder).
    addAndMakeVisible(*emptyView);
    addAndMakeVisible(*taggedView);
    // Passing false sets the text without sending a change message to the editor's listeners.
    taggedView->getNameEditor().editor.setText("Night Drive", false);
    // While the tags are read, Save is drawn disabled.
    readingView = std::make_unique<QXVTessalyPresetSaveView>(processorInterface);
    readingView->setBounds(3 * margin + 2 * size, margin, size, size);
    readingView->applyQueryResult(empty);
    addAndMakeVisible(*readingView);
    readingView->getNameEditor().editor.setText("Night Drive", false);
    readingView->getSaveButton().setEnabled(false);
    setSize(4 * margin + 3 * size, 2 * margin + size);
}

SaveViewSheet::~SaveViewSheet() = default;

void SaveViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
}
} // namespace tessaly::gallery
