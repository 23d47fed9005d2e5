/*
 * Draws the card where a pack name is typed and turns that name into a folder on disk. The button
 * and the return key both lead to _createPack, which checks the name, reports a refusal as a
 * notification, and either calls createPackFolder at once or first queues a question when
 * something already lies there. createPackFolder resolves the place again, moves the old entry to
 * the trash, writes the pack's two files, hides the view, reveals the folder and has the presets
 * rescanned before it posts USER_PACK_CREATED. Both stages judge the place through
 * resolvePackFolder, so a change to its rules affects the question and the action alike.
 */
#include "ui/instrument/QXVCreateUserPackView.h"
#include "constants/QXVViewColours.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVFileAccess.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/QXVDesktopTrash.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

#include <climits>
#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <sys/stat.h>
#endif

namespace
{
constexpr QXVShadowLook::Look cardShadowStyle = QXVShadowLook::ElevationBlack8;
constexpr float cardCorner = 8.0f;
constexpr juce::uint32 iconColour = QXVPalette::createUserPackView::icon;

// "pack.json" of a new pack: both members empty, keys sorted, CR LF ends.
const char packJson[] = "{\r\n    \"description\": \"\",\r\n    \"tagline\": \"\"\r\n}";

// Without a processor or an issue manager the message is dropped silently, so callers may pass a
// null pi.
void notify(QXVProcessorInterface* pi, const juce::String& title, const juce::String& text,
            const juce::String& question, QXVIssues::Icon icon)
{
    if (pi == nullptr)
        return;
    if (auto* issues = pi->getActionableIssueManager())
        issues->addIssue(std::make_shared<QXVIssues::Notification>(pi, title, text, question, icon), true,
                         true);
}

// Names no pack folder may have: only dots or blanks (the presets folder
// itself or its parent to the file system), control characters, longer
// than a file name can be.
bool isUnusablePackName(const juce::String& name)
{
    // The limit counts UTF-8 bytes, not characters: 127 letters "é" take 254 bytes and pass, 128
    // take 256 and are refused.
    if (name.getNumBytesAsUTF8() > 255)
        return true;
    bool dotsOrBlanksOnly = true;
    for (const auto c : name)
    {
        // A tab or line feed is refused here, before the blank test below could treat it as
        // whitespace.
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            return true;
        // One other character is enough to clear the flag: "..." and ". ." are refused, ".a"
        // passes. An empty name leaves it set and is refused as well.
        if (c != '.' && !juce::CharacterFunctions::isWhitespace(c))
            dotsOrBlanksOnly = false;
    }
    return dotsOrBlanksOnly;
}

// lstat examines the entry itself and not what it points to, so a link with a missing target is
// still recognised. An entry that cannot be examined counts as no link.
bool isLink(const juce::File& item)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    struct stat st
    {
    };
    return ::lstat(item.getFullPathName().toRawUTF8(), &st) == 0 && S_ISLNK(st.st_mode);
#else
    return item.isSymbolicLink();
#endif
}

// exists() follows links, so a link to a missing target would look like a free name; the second
// test catches it.
bool existsAsEntry(const juce::File& item)
{
    return item.exists() || isLink(item);
}

// Follows every link in the path and gives an empty string when the path cannot be resolved, for
// example because it does not exist. In the other branch the path comes back unresolved, so
// comparing two results there compares only their spelling.
juce::String realPathOf(const juce::File& item)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    char resolved[PATH_MAX];
    if (::realpath(item.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
#else
    return item.getFullPathName();
#endif
}

// Where the pack of the name lies: a folder directly inside the real
// "Presets" folder, the existing one when its name matches ignoring case.
struct PackFolder
{
    juce::File folder;   // the folder to make
    juce::File existing; // what lies there now (ignoring case), or nothing
    bool usable = false; // a plain direct child that is not a link
};

// Looks only and changes nothing on disk. The early returns leave usable false; callers then look
// at existing to tell a link, which gets its own notice, from a name that is not acceptable.
PackFolder resolvePackFolder(const juce::String& name)
{
    PackFolder result;
    const auto presets = getPresetsFolder();
    if (presets.getFullPathName().isEmpty() || !isPlainPathComponent(name))
        return result;
    result.folder = presets.getChildFile(name);
    // The exact name is tried first, then one differing in case: with "Bass" on disk and "bass"
    // typed, folder can be "bass" while existing is "Bass". The old entry is then trashed under
    // its own name and the new one made as typed.
    if (existsAsEntry(result.folder))
        result.existing = result.folder;
    else if (const auto variant = findChildIgnoringCase(presets, name); variant != juce::File())
        result.existing = variant;
    // existing is already filled at this return, which is how the callers recognise a link.
    if (result.existing != juce::File() && isLink(result.existing))
        return result;
    // The folder's parent, resolved, must be the presets folder itself.
    if (presets.isDirectory() && realPathOf(result.folder.getParentDirectory()) != realPathOf(presets))
        return result;
    // getChildFile reads the name as a relative path, so a name that led elsewhere would show here
    // as another parent or file name.
    result.usable = result.folder.getParentDirectory() == presets && result.folder.getFileName() == name;
    return result;
}

// Callers pass the name found on disk, which may differ in case from the typed one. Neither the
// link nor its target is touched.
void refuseLinkedPack(QXVProcessorInterface* pi, const juce::String& name)
{
    writeLogLineDirect("Pack folder is no plain folder of the presets folder: " + name, QXVLogLevel::WARN);
    notify(pi, "Could not replace pack",
           "\"" + name + "\" is a link to another folder and was left as it is.",
           "Please choose another name.", QXVIssues::warningTriangleIcon());
}
} // namespace

QXVCreateUserPackView::Panel::Panel(QXVProcessorInterface* processorInterface, QXVCreateUserPackView& view)
    : QXVComponent(processorInterface), owner(view)
{
    auto& shadow = getShadow();
    shadow.setStyle(cardShadowStyle);
    shadow.setDrawingEnabled(true, false);

    closeButton = std::make_unique<QXVButton>(processorInterface);
    closeButton->setClickingTogglesState(false);
    closeButton->setStyle(QXVButtonLook::FlatSVG);
    closeButton->style->icon =
        QXVSvg(QXVBinaryData::Floating_Panel_Exit_Icon_svg, QXVBinaryData::Floating_Panel_Exit_Icon_svgSize);
    // Only hides the view; the typed name is cleared when the view is next shown.
    closeButton->onClick = [this] { owner.setVisible(false); };
    addAndMakeVisible(*closeButton);

    nameField = std::make_unique<QXVTextEditor>(processorInterface);
    auto& field = nameField->editor;
    // The editor only borrows this look, so the destructor has to take it away again before the
    // members are destroyed.
    field.setLookAndFeel(&feel);
    field.setTextToShowWhenEmpty("Enter pack name", juce::Colour(placeholderColour));
    nameField->getShadow().setDrawingEnabled(false, false);
    field.setFont(QXVFonts::inter10());
    field.setColour(juce::TextEditor::textColourId, juce::Colour(nameColour));
    field.setJustification(juce::Justification::centred);
    field.onReturnKey = [this] { returnPressed(); };
    addAndMakeVisible(*nameField);

    createButton = std::make_unique<QXVButton>(processorInterface);
    createButton->setClickingTogglesState(false);
    createButton->setStyle(QXVButtonLook::ActionableIssuePanelButton);
    // With a style of another class the cast gives null and the corners stay as they are.
    if (auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(createButton->style.get()))
        style->roundBottomLeft = style->roundBottomRight = true;
    createButton->setButtonText("Create pack");
    createButton->onClick = [this] { _createPack(); };
    addAndMakeVisible(*createButton);

    field.applyFontToAllText(QXVFonts::inter10());
    clearName();
}

QXVCreateUserPackView::Panel::~Panel()
{
    nameField->editor.setLookAndFeel(nullptr);
}

void QXVCreateUserPackView::Panel::clearName()
{
    auto& field = nameField->editor;
    // Without notification; the framework clears the undo history with it.
    field.setText({}, false);
    field.repaint();
}

void QXVCreateUserPackView::Panel::returnPressed()
{
    // Return on an empty field does nothing, whereas a click on the button there brings up the
    // "Empty pack name" notice. Otherwise both run the same onClick.
    if (nameField->editor.getText().isEmpty() || !createButton->isEnabled())
        return;
    if (createButton->onClick)
        createButton->onClick();
}

juce::Rectangle<int> QXVCreateUserPackView::Panel::getTitleArea() const
{
    return {11, 146, getWidth() - 22, 22};
}

// The checks on the text alone come first, then the one that looks at the disk. Each refusal
// returns without hiding the view or clearing the field, so the name can be corrected and tried
// again.
void QXVCreateUserPackView::Panel::_createPack()
{
    auto* pi = getProcessorInterface();
    const auto name = nameField->editor.getText();
    if (name.isEmpty())
    {
        notify(pi, "Empty pack name", "Enter a name for your pack, and try again.", {},
               QXVIssues::bellIcon());
        return;
    }
    // bad holds the offending characters themselves, which the notice quotes.
    if (const auto bad = findIllegalNameCharacters(name); bad.isNotEmpty())
    {
        notify(pi, "Invalid pack name", "Pack names cannot contain \"" + bad + "\"", {},
               QXVIssues::warningTriangleIcon());
        return;
    }
    if (isUnusablePackName(name))
    {
        notify(pi, "Invalid pack name", unusableNameText(), {}, QXVIssues::warningTriangleIcon());
        return;
    }
    const auto target = resolvePackFolder(name);
    if (!target.usable)
    {
        if (target.existing != juce::File() && isLink(target.existing))
            refuseLinkedPack(pi, target.existing.getFileName());
        else
            notify(pi, "Invalid pack name", unusableNameText(), {}, QXVIssues::warningTriangleIcon());
        return;
    }
    // Becomes null when the view is deleted, so an answer given later can still create the pack
    // and merely skips the hiding.
    const juce::Component::SafePointer<QXVCreateUserPackView> view(&owner);
    if (target.existing == juce::File())
    {
        // Nothing lies there, so there is nothing to confirm.
        createPackFolder(pi, name, view);
        return;
    }
    // The answer may come after the editor has gone: the action holds no component.
    auto question = std::make_shared<QXVIssues::CancelConfirm>(
        pi, "Overwrite existing pack", "This will overwrite \"" + name + "\", including all its presets.",
        "Would you like to continue?", [pi, name, view] { createPackFolder(pi, name, view); }, nullptr,
        "Overwrite", "Keep");
    // Without an issue manager the question cannot be put, and the existing pack stays as it is.
    if (auto* issues = pi != nullptr ? pi->getActionableIssueManager() : nullptr)
        issues->addIssue(std::move(question), true, true);
}

// Needs neither a live view nor, for the file work, a processor of its own: it runs directly from
// _createPack or later from the answered question. An unusable place or a failed move to the trash
// returns early and leaves the view open. Past that point the view is hidden whether or not the
// writing succeeded.
void QXVCreateUserPackView::createPackFolder(QXVProcessorInterface* pi, const juce::String& name,
                                             juce::Component::SafePointer<QXVCreateUserPackView> view)
{
    const auto hide = [view]
    {
        // Asked at the moment of hiding, not when the lambda is made, as the view may be gone by
        // then.
        if (auto* v = view.getComponent())
            v->setVisible(false);
    };
    // Checked again: the folders may have changed while the question waited.
    const auto target = resolvePackFolder(name);
    if (!target.usable)
    {
        if (target.existing != juce::File() && isLink(target.existing))
            refuseLinkedPack(pi, target.existing.getFileName());
        return;
    }
    // A move that reports success while something still lies there counts as failed.
    if (target.existing != juce::File() &&
        (!QXVDesktopTrash::moveToTrash(target.existing) || existsAsEntry(target.existing)))
    {
        // Stops before anything is written, so the new files are never mixed into what still lies
        // there.
        writeLogLineDirect("Pack folder could not be moved to the trash: " +
                               target.existing.getFullPathName(),
                           QXVLogLevel::WARN);
        notify(pi, "Could not replace pack", "The existing pack could not be moved to the trash.",
               "Please try again.", QXVIssues::warningTriangleIcon());
        return;
    }
    const auto& folder = target.folder;
    // The presets folder itself may not exist yet: resolvePackFolder compares real paths only when
    // it is already a directory.
    createFolderPath(folder.getParentDirectory());
    bool ok = false;
    // When this returns false nothing is written and ok stays false, so the pack is neither
    // revealed nor announced.
    if (dispatchDiskPermissionsIssue(pi, folder))
    {
        if (!folder.isDirectory())
            createFolderPath(folder);
        // Makes the folder itself writable, without its contents, ahead of the two writes into it.
        folder.setReadOnly(false, false);
        // The "- 1" leaves out the string's terminating zero, which must not end up in the JSON
        // file.
        const bool jsonWritten =
            replaceFileWithBytes(folder.getChildFile("pack.json"), packJson, sizeof(packJson) - 1);
        // Tried even when pack.json failed. The two results are joined only afterwards, so one
        // failure is enough to make ok false.
        const bool imageWritten = replaceFileWithBytes(
            folder.getChildFile("primary_image.png"), QXVBinaryData::default_pack_cover_png,
            static_cast<size_t>(QXVBinaryData::default_pack_cover_pngSize));
        ok = jsonWritten && imageWritten;
        if (!ok)
            writeLogLineDirect("Pack files could not be written in " + folder.getFullPathName(),
                               QXVLogLevel::ERROR);
    }
    hide();
    if (!ok || pi == nullptr)
        return;
    QXVSiteLinks::revealInFileBrowser(folder);
    // The rescan runs on the rescan pool; the pack is announced once the
    // database knows it, so that a save view reading its packs finds it.
    auto* presetManager = pi->getPresetManager();
    auto* pools = pi->getThreadPoolManager();
    // Rescan first, then post: the other order would let listeners look for the pack before it is
    // known. The lambda holds raw pointers, so the processor interface and the preset manager have
    // to outlive a queued job. The name is copied, since the caller's string may be gone when the
    // job runs.
    const auto rescanAndAnnounce = [pi, presetManager, name]
    {
        if (presetManager != nullptr)
            presetManager->getPresetFolderActions().rescanUserPresetFolders(false);
        if (auto* bus = pi->getMessageManager())
            bus->postMessage(QXVMessageNames::USER_PACK_CREATED, name, {}, {}, {});
    };
    // Without pools the rescan runs on the calling thread and the message is posted before this
    // method returns; otherwise both happen in the job.
    if (pools == nullptr)
        rescanAndAnnounce();
    else
        pools->addJob(std::make_shared<QXVThreadPoolJobLambda>("Rescan Preset Folders", rescanAndAnnounce,
                                                               QXVPresetFolderActions::rescanPoolType),
                      juce::String(), juce::String());
}

void QXVCreateUserPackView::Panel::resized()
{
    const int w = getWidth(), h = getHeight();
    outline.clear();
    // The lower bound of zero matters before the card has a size: a width of 0 would otherwise
    // give -1.
    outline.addRoundedRectangle(0.5f, 0.5f, std::max(0.0f, static_cast<float>(w) - 1.0f),
                                std::max(0.0f, static_cast<float>(h) - 1.0f), cardCorner);
    // Has to follow the rebuilding of outline, or the shadow would keep the previous size.
    getShadow().setShadowPath(outline);
    closeButton->setBounds(w - 30, 10, 20, 20);
    nameField->setBounds(48, 190, w - 96, 40);
    // Unlike the two controls above, the button does not follow the width: 330 px from x = 1
    // leaves one pixel free on both sides of a card 332 px wide.
    createButton->setBounds(1, 300, 330, createButtonHeight);
}

void QXVCreateUserPackView::Panel::paint(juce::Graphics& g)
{
    drawGradientPanel(g, getLocalBounds(), cardCorner);
    // The icon is loaded and coloured at the first paint and reused by later ones.
    if (!icon.hasData())
    {
        icon.setData(QXVBinaryData::actionable_issue_panel_user_icon_svg,
                     QXVBinaryData::actionable_issue_panel_user_icon_svgSize);
        icon.setColour(juce::Colour(iconColour));
    }
    icon.drawAt(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(getWidth()), 178.0f),
                juce::Justification::horizontallyCentred);

    g.setColour(juce::Colour(titleColour));
    g.setFont(QXVFonts::inter14());
    g.drawText("Create preset pack", getTitleArea(), juce::Justification::centred, true);

    g.setColour(juce::Colour(dotColour));
    // Each dot is 2 px across, so the grid spans dotPitch * (dotColumns - 1) + 2 px from this left
    // edge.
    const float left = static_cast<float>(getDotLeft());
    for (int row = 0; row < dotRows; ++row)
        for (int column = 0; column < dotColumns; ++column)
            g.fillEllipse(left + static_cast<float>(dotPitch * column),
                          static_cast<float>(dotTop + dotPitch * row), 2.0f, 2.0f);
}

// The panel receives this view while it is still being constructed; its constructor only keeps the
// reference and uses it later, on a click.
QXVCreateUserPackView::QXVCreateUserPackView(QXVProcessorInterface* processorInterface)
    : QXVFloatingPanelBase(processorInterface), panel(processorInterface, *this)
{
    addAndMakeVisible(panel);
}

QXVCreateUserPackView::~QXVCreateUserPackView() = default;

// Shared by two refusals in _createPack, the one on the text of the name and the one on its place
// on disk.
juce::String QXVCreateUserPackView::unusableNameText()
{
    return "Pack names cannot be empty, dots only, or longer than 255 bytes.";
}

// The field is emptied before the view appears, so an earlier name is not seen again. A call with
// true on a view already showing also wipes what has been typed.
void QXVCreateUserPackView::setVisible(bool shouldBeVisible)
{
    if (shouldBeVisible)
        panel.clearName();
    QXVFloatingPanelBase::setVisible(shouldBeVisible);
}

void QXVCreateUserPackView::resized()
{
    QXVFloatingPanelBase::resized();
    // The size has to be set first, as centring works from the current one: a card 332 px wide
    // centred on 550 starts at 384, but centred while 0 wide it would start at 550 and stay there
    // when enlarged.
    panel.setSize(cardWidth, cardHeight);
    panel.setCentrePosition(cardCentreX, cardCentreY);
}

void QXVCreateUserPackView::paint(juce::Graphics& g)
{
    paintPanel(g);
}
