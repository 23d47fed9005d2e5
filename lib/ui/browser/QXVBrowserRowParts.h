#pragma once

#include "managers/backend/QXVBackendContent.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QXVAudioPreviewNode;

// What the browser rows of the three content kinds (T: QXVDBSample,
// QXVDBWavetable, QXVDBPreset) differ in.
template <typename T> struct QXVRowKind;

template <> struct QXVRowKind<QXVDBSample>
{
    static constexpr int kind = 0;
    static constexpr const char* noun = "Sample";
    static constexpr const char* subcategoryTagType =
        "Brenvikaudio::Content::Tag::SampleInstrumentSubcategory";
    static constexpr int firstTarget = 2;  // granular
    static constexpr int secondTarget = 4; // sampler
    static constexpr bool hasKeyAndTempo = true;
    static constexpr bool exactLevels = true; // exactly 200 levels
};
template <> struct QXVRowKind<QXVDBWavetable>
{
    static constexpr int kind = 1;
    static constexpr const char* noun = "Wavetable";
    static constexpr const char* subcategoryTagType = "Brenvikaudio::Content::Tag::WavetableType";
    static constexpr int firstTarget = 0;  // oscillator 1
    static constexpr int secondTarget = 1; // oscillator 2
    static constexpr bool hasKeyAndTempo = false;
    static constexpr bool exactLevels = false;
};
template <> struct QXVRowKind<QXVDBPreset>
{
    static constexpr int kind = 2;
    static constexpr const char* noun = "Preset";
    static constexpr const char* subcategoryTagType =
        "Brenvikaudio::Content::Tag::HarlunePresetInstrumentSubcategory";
    static constexpr int firstTarget = 17;  // the global preset
    static constexpr int secondTarget = 21; // none: one load button
    static constexpr bool hasKeyAndTempo = true;
    static constexpr bool exactLevels = false;
};

// Small helpers of the browser rows. Message thread unless said otherwise.
namespace QXVBrowserRowSupport
{
// The reserved author of the maker's own packs.
inline constexpr const char* reservedAuthorId = "72726a5a-ed38-0000-0000-000000000000";
inline constexpr int noTarget = 21;

bool isCloudMode(QXVProcessorInterface* processorInterface);
bool isConnected(QXVProcessorInterface* processorInterface);
// One analytics event of the interface (nothing without the manager).
void track(QXVProcessorInterface* processorInterface, const char* eventName, nlohmann::json properties);
void post(QXVProcessorInterface* processorInterface, const juce::String& name, juce::var v1 = {},
          juce::var v2 = {}, juce::var v3 = {}, juce::var v4 = {});
// An existing regular file with something in it.
bool isFileWithData(const juce::File& file);
// The record's name as analytics carries it: "User Content" for the user's own.
juce::String nameForAnalytics(const std::string& name, bool factory);
// The dispatch message of a load target; empty for a target without one.
juce::String dispatchMessageFor(int target);
// The key line: the note name (back-end content with a key root 1 to 12,
// from the sharp-and-flat note names: "C♯/D♭"), "-" (key root 0, or the
// user's content) and the mode suffix of the tags.
juce::String keyText(int keyRoot, bool factory, const std::vector<QXVDBTag>& tags);
// The tempo line: "<bpm> BPM" (or "-" for 0) for a loop, "One-Shot", else "-".
juce::String tempoText(int bpm, const std::vector<QXVDBTag>& tags);
// The name of the last tag of that type; empty without one.
juce::String lastTagOfType(const std::vector<QXVDBTag>& tags, const char* type);
// The levels stored as 32-bit floats in native byte order.
std::vector<float> levelsOf(const std::vector<char>& bytes);
// The preview node (module 173), or null.
QXVAudioPreviewNode* previewNode(QXVProcessorInterface* processorInterface);
// The uuid of what the engine holds for a load target (empty when nothing
// is known): the granular and sampler samples, the two wavetables, the
// loaded preset.
juce::String heldUuidFor(QXVProcessorInterface* processorInterface, int target);
// The user pack's picture: the built-in artwork's file of the pack, the
// pack's name made a legal file name first. The file may not exist.
juce::File userPackImageFile(const std::string& packUuid, const std::string& packName);

// Decoded pack and author pictures, one cache by path and modification time.
// A look-up that misses queues one decode job (on the processor's pool 0; at
// once without one) and calls `ready` on the message thread while `owner`
// lives; `deleteEmptyFactoryFile` removes an empty file inside the factory
// folder so that a download can replace it. The cache keeps the 96 pictures
// used last.
class ImageCache
{
public:
    static juce::Image lookUp(QXVProcessorInterface* processorInterface, const juce::File& file,
                              bool deleteEmptyFactoryFile, juce::Component* owner,
                              std::function<void()> ready);
    static int getDecodeCount() noexcept;
    static int getMessageThreadDecodeCount() noexcept;
    static void clear();
    static constexpr size_t capacity = 96;
};
} // namespace QXVBrowserRowSupport

// A pack's "New" (58 wide) or "Updated" (81 wide) badge; hidden for a pack
// that is neither.
template <typename P> class QXVPackNewUpdatedBadge : public QXVComponent
{
public:
    explicit QXVPackNewUpdatedBadge(QXVProcessorInterface* processorInterface);
    ~QXVPackNewUpdatedBadge() override;

    void setPack(const P& newPack);
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::String getText() const { return pack.recently_published ? "New" : "Updated"; }
    static constexpr int newWidth = 58, updatedWidth = 81, badgeHeight = 16;

private:
    P pack;
    juce::Path outline;
};

// The favourite hearts of a record or pack: the outline heart sets the
// mark, the filled heart clears it. Back-end content needs the connection.
// The mark is never read on the message thread: it comes from the owner (a
// list's page read) or from one small job; only the user's own click writes
// it from here.
template <typename R> class QXVBrowserFavorite : public QXVComponent
{
public:
    explicit QXVBrowserFavorite(QXVProcessorInterface* processorInterface);
    ~QXVBrowserFavorite() override;

    // Takes the record; a new record's mark is read in a job (unless the
    // owner gives marks), the same record keeps the mark it shows.
    void setRecord(const R& newRecord);
    // Takes the record with its mark as already read.
    void setRecord(const R& newRecord, bool favorite);
    // The owner gives every mark (also after FAVORITES_UPDATED): no job of its own.
    void setMarksFromOwner(bool fromOwner) noexcept { marksFromOwner = fromOwner; }
    // Reads the mark again in a job (nothing without a record).
    void refresh();
    void resized() override;
    void _toggleFavorite(bool set);

    bool isShownFavorite() const noexcept { return removeButton->isVisible(); }
    // Whether the shown mark is known (given or read), not a stand-in while a read runs.
    bool isMarkKnown() const noexcept { return markKnown; }
    QXVButton& getAddButton() noexcept { return *addButton; }
    QXVButton& getRemoveButton() noexcept { return *removeButton; }
    const R& getRecord() const noexcept { return record; }
    // Reads of the mark this part queued (tests and benchmarks).
    int getReadCount() const noexcept { return readCount; }

private:
    void show(bool favorite);
    void updateEnablement();

    std::unique_ptr<QXVButton> addButton;
    std::unique_ptr<QXVButton> removeButton;
    R record;
    bool marksFromOwner = false;
    bool markKnown = false;
    int readGeneration = 0;
    int readCount = 0;
};

// The download-all button of a pack: hidden outside cloud mode and for user
// packs; "downloading" while a download-all job of the pack is queued or
// running, "downloaded" once the downloaded count reached a known content
// count, else enabled. A click queues the job.
template <typename P> class QXVPackDownloadButton : public QXVButton, public QXVMessageListener
{
public:
    using Content = typename QXVPackContent<P>::type;
    enum class State
    {
        hidden,
        downloading,
        downloaded,
        downloadable
    };

    explicit QXVPackDownloadButton(QXVProcessorInterface* processorInterface);
    ~QXVPackDownloadButton() override;

    // A pack of another uuid: takes it with its count from the searches'
    // cached entries (a job reads it when none carries the pack) and re-checks.
    void setPack(const P& newPack);
    // The same with the count as the entry carries it (-1: not counted yet, read as above).
    void setPack(const P& newPack, int knownCount);
    void checkDownloadState();
    void downloadAll();
    // The count from the searches' cached entries, else from a job; the
    // message thread reads no database.
    void readDownloadedCount();
    // Called on the message thread whenever the count changed.
    std::function<void()> onCountChanged;

    void handleMessage(const QXVMessage* message) override;
    void paintOverChildren(juce::Graphics& g) override;

    State getState() const noexcept { return state; }
    const P& getPack() const noexcept { return pack; }
    int getDownloadedCount() const noexcept { return downloadedCount; }
    void setDownloadedCount(int count) noexcept
    {
        ++countGeneration;
        downloadedCount = count;
    }
    juce::String getLabel() const;

    static constexpr int buttonWidth = 104, buttonHeight = 26;

private:
    QXVProcessorInterface* processor = nullptr;
    void takeCount(int count);

    P pack;
    int downloadedCount = 0;
    int countGeneration = 0;
    State state = State::hidden;
};
