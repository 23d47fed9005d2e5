#pragma once

#include "ui/browser/QXVBrowserListBox.h"
#include "ui/browser/QXVBrowserRowParts.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVLoadingAnimation.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

// A row of a browser list that names what it shows (tests and tools read it).
class QXVTitledRow
{
public:
    virtual ~QXVTitledRow() = default;
    virtual juce::String getRowTitle() const = 0;
};

// One pack of a content kind T, drawn over two cached layers that let the
// mouse through: the static layer (background, texts, badge, count line) and
// the moving layer (hover outline, pack picture, artist plate). Three modes:
// a row of the pack list (122 high), the header above the first record
// while the browser is inside the pack (183 high), and the pack row a record
// opens beneath itself (122 high).
template <typename T> class QXVPackRowBase : public QXVComponent, public QXVTitledRow
{
public:
    using Pack = typename QXVContentKind<T>::Pack;
    using Author = typename QXVContentKind<T>::Author;
    static constexpr int kind = QXVRowKind<T>::kind;

    enum class Mode
    {
        packList,
        header,
        packRow
    };

    class StaticLayers : public QXVComponent
    {
    public:
        StaticLayers(QXVProcessorInterface* processorInterface, QXVPackRowBase& owner);
        ~StaticLayers() override;
        void paint(juce::Graphics& g) override;
        void resized() override;
        // The count line: "<d> / <n> <Noun>s" for a factory pack in cloud
        // mode, else "<d> <Noun>" with "s" unless d is 1.
        static juce::String _makeCountText(int downloaded, int contentCount, bool cloud, bool factory);
        QXVPackNewUpdatedBadge<Pack>& getBadge() noexcept { return *badge; }
        int getPaintCount() const noexcept { return paintCount; }
        juce::String getCountText() const;
        juce::Rectangle<int> getCountArea() const;

    private:
        QXVPackRowBase& row;
        std::unique_ptr<QXVPackNewUpdatedBadge<Pack>> badge;
        QXVDrawnSizeImage background; // resampled once per size and scale
        int paintCount = 0;
    };

    class DynamicLayers : public QXVComponent
    {
    public:
        DynamicLayers(QXVProcessorInterface* processorInterface, QXVPackRowBase& owner);
        ~DynamicLayers() override;
        void paint(juce::Graphics& g) override;
        // (Re)loads the pack and author pictures through the image cache.
        void loadImages();
        const juce::Image& getPackImage() const noexcept { return packImage; }
        const juce::Image& getAuthorImage() const noexcept { return authorImage; }
        int getPaintCount() const noexcept { return paintCount; }

    private:
        QXVPackRowBase& row;
        juce::Image packImage, authorImage;
        QXVShadowRenderer plateShadow;
        int paintCount = 0;
        int loadGeneration = 0;
    };

    QXVPackRowBase(QXVProcessorInterface* processorInterface, Mode mode);
    ~QXVPackRowBase() override;

    // A pack-list entry or a record's entry; the same row, pack, factory
    // flag and count change nothing.
    void setEntry(const QXVDBPackEntry<Pack>& entry, int row);
    void setPack(const QXVDBContentEntry<T>& entry, int row);
    void setSelected(bool selected);

    // Opens the pack in the content list.
    void openPack();

    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void handleRowMessage(const QXVMessage* message);
    juce::String getRowTitle() const override { return juce::String::fromUTF8(pack.name.c_str()); }

    // A factory pack of an author other than the reserved one.
    bool isArtistPack() const;
    bool isHeader() const noexcept { return mode == Mode::header; }
    Mode getMode() const noexcept { return mode; }
    bool isRowSelected() const noexcept { return selected; }
    const Pack& getPack() const noexcept { return pack; }
    const Author& getAuthor() const noexcept { return author; }
    int getRowIndex() const noexcept { return rowIndex; }
    // The count the count line shows (the download-all button's).
    int getDownloadedCount() const noexcept { return downloadButton->getDownloadedCount(); }
    const juce::Rectangle<int>& getOutlineBounds() const noexcept { return outlineBounds; }

    StaticLayers& getStaticLayer() noexcept { return *staticLayer; }
    DynamicLayers& getDynamicLayer() noexcept { return *dynamicLayer; }
    QXVButton& getExitButton() noexcept { return *exitButton; }
    QXVBrowserFavorite<Pack>& getFavorite() noexcept { return *favorite; }
    QXVPackDownloadButton<Pack>& getDownloadButton() noexcept { return *downloadButton; }

    static constexpr int packRowHeight = 122, headerHeight = 183;

private:
    void show(const Pack& newPack, const Author& newAuthor, const std::vector<QXVDBTag>& newTags, int count,
              int row);
    void rereadUserPack();
    void takeRereadPack(const Pack& fresh);
    void showMenu(juce::Point<int> position);

    const Mode mode;
    std::unique_ptr<StaticLayers> staticLayer;
    std::unique_ptr<QXVButton> exitButton;
    std::unique_ptr<QXVBrowserFavorite<Pack>> favorite;
    std::unique_ptr<QXVPackDownloadButton<Pack>> downloadButton;
    std::unique_ptr<DynamicLayers> dynamicLayer;
    Pack pack;
    Author author;
    std::vector<QXVDBTag> tags;
    int downloadedCount = -1; // as the entry carried it
    int rowIndex = -1;
    bool hasData = false;
    bool selected = false;
    juce::Rectangle<int> outlineBounds;
    juce::Path outline;
};

// The component the pack list reuses across rows: one pack row filling it.
template <typename P> class QXVPackRowContainer : public QXVComponent, public QXVTitledRow
{
public:
    using Content = typename QXVPackContent<P>::type;
    explicit QXVPackRowContainer(QXVProcessorInterface* processorInterface);
    ~QXVPackRowContainer() override;
    void resized() override;
    QXVPackRowBase<Content>& getRow() noexcept { return *row; }
    juce::String getRowTitle() const override { return row->getRowTitle(); }

private:
    std::unique_ptr<QXVPackRowBase<Content>> row;
};

// The base of a record row and of its parts that show the record.
template <typename T> class QXVRowPartialBase
{
public:
    virtual ~QXVRowPartialBase() = default;

    // Same uuid, downloaded flag, pack count, row and selection: nothing.
    // Otherwise the entry is copied and recordChanged runs.
    void setRecord(const QXVDBContentEntry<T>& newEntry, int row, bool isSelected);
    virtual void recordChanged() = 0;

    const QXVDBContentEntry<T>& getEntry() const noexcept { return entry; }
    int getRowIndex() const noexcept { return rowIndex; }
    bool isRowSelected() const noexcept { return selected; }

protected:
    QXVDBContentEntry<T> entry;
    int rowIndex = -1;
    bool selected = false;
};

// A load button of a record row: dispatches the record to its target
// (downloading it first when needed) and lights while the engine holds it.
template <typename T> class QXVBrowserLoadToButton : public QXVButton
{
public:
    explicit QXVBrowserLoadToButton(QXVProcessorInterface* processorInterface);
    ~QXVBrowserLoadToButton() override;

    // Keeps the entry (owned by the row); a new target sets text and icon.
    void setTarget(const QXVDBContentEntry<T>* newEntry, int newTarget);
    void dispatch();
    int getTarget() const noexcept { return target; }
    // The label of a target: "Granular", "Sampler", "Wavetable 1", "Wavetable 2", "Load".
    static juce::String labelFor(int target);

private:
    QXVProcessorInterface* processor = nullptr;
    const QXVDBContentEntry<T>* entry = nullptr;
    int target = QXVBrowserRowSupport::noTarget;
};

// A record's download control: the arrow (state 0), the spinner while its
// content file downloads (1), the lit arrow once it is on disk (2).
template <typename T> class QXVBrowserDownload : public QXVRowPartialBase<T>, public QXVComponent
{
public:
    explicit QXVBrowserDownload(QXVProcessorInterface* processorInterface);
    ~QXVBrowserDownload() override;

    void startDownload();
    void setDownloadState(int state);
    void recordChanged() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    int getDownloadState() const noexcept { return downloadState; }
    QXVButton& getButton() noexcept { return *button; }
    QXVAnimatedSpriteSheet& getSpinner() noexcept { return spinner; }

private:
    QXVAnimatedSpriteSheet spinner;
    std::unique_ptr<QXVButton> button;
    int downloadState = 0;
};

template <typename T> class QXVContentDownloadRequest;
class QXVRequestManager;
// The queued and running content downloads of kind T (the manager's list is
// copied under its lock); none without a manager.
template <typename T>
std::vector<std::shared_ptr<QXVContentDownloadRequest<T>>>
getActiveContentDownloads(QXVRequestManager* manager);

// A record's waveform with its preview controls: idle (play), loading
// (spinner) and playing (stop and the playhead).
template <typename T> class QXVBrowserPreviewPlayer : public QXVRowPartialBase<T>, public QXVComponent
{
public:
    enum class Look
    {
        idle,
        loading,
        playing
    };

    explicit QXVBrowserPreviewPlayer(QXVProcessorInterface* processorInterface);
    ~QXVBrowserPreviewPlayer() override;

    void play();
    void updateAvailability();
    void recordChanged() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void vBlankCallback(double timestampSeconds) override;
    void handleMessage(const QXVMessage* message) override;

    Look getLook() const noexcept { return look; }
    const juce::Rectangle<int>& getWaveformArea() const noexcept { return waveformArea; }
    QXVButton& getPlayButton() noexcept { return *playButton; }
    QXVButton& getStopButton() noexcept { return *stopButton; }
    QXVAnimatedSpriteSheet& getSpinner() noexcept { return spinner; }
    // The levels drawn (empty: no waveform).
    const std::vector<float>& getLevels() const noexcept { return levels; }
    bool isPlayingThis() const;

private:
    void setLook(Look newLook);

    std::unique_ptr<QXVButton> playButton;
    std::unique_ptr<QXVButton> stopButton;
    QXVAnimatedSpriteSheet spinner;
    juce::Rectangle<int> waveformArea;
    std::vector<float> levels;
    Look look = Look::idle;
};

// The picture of a record's pack with the "New" strip; a press opens the
// pack row beneath the record, and while that is open the chevron closes it.
template <typename T> class QXVPackImageButton : public QXVComponent
{
public:
    explicit QXVPackImageButton(QXVProcessorInterface* processorInterface);
    ~QXVPackImageButton() override;

    void setEntry(const QXVDBContentEntry<T>& newEntry, int row);
    void setRowState(int state);
    void setPackFilterMode(int mode);
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void reloadImage();

    int getRowState() const noexcept { return rowState; }
    int getPackFilterMode() const noexcept { return packFilterMode; }
    int getRowIndex() const noexcept { return rowIndex; }
    bool isBackendPack() const noexcept { return backendPack; }
    const std::string& getPackUuid() const noexcept { return entry.pack.uuid; }
    const QXVDBContentEntry<T>& getEntry() const noexcept { return entry; }
    const juce::Image& getImage() const noexcept { return image; }

private:
    QXVDBContentEntry<T> entry;
    juce::Image image;
    juce::Path outline;
    int rowIndex = -1;
    int packFilterMode = 3;
    int rowState = 0;
    int loadGeneration = 0;
    bool backendPack = false;
};

// One record of a content list: a 61-pixel card with the pack picture, the
// waveform and its preview controls, name and subcategory, key and tempo,
// favourite, download and the load buttons, which light while the engine
// holds this record. Its menu deletes downloaded content or reveals a user
// file.
template <typename T>
class QXVPrimaryRecordRow : public QXVRowPartialBase<T>, public QXVComponent, public QXVTitledRow
{
public:
    explicit QXVPrimaryRecordRow(QXVProcessorInterface* processorInterface);
    ~QXVPrimaryRecordRow() override;

    void recordChanged() override;
    void updateLoadedHighlights();
    // Loads the record: at once with one load button, else asks where.
    void load();

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void handleMessage(const QXVMessage* message) override;
    juce::String getRowTitle() const override;

    juce::String getTitleLine() const;
    juce::String getSecondLine() const;
    juce::String getKeyLine() const;
    juce::String getTempoLine() const;
    const std::vector<QXVDBTag>& getTags() const noexcept { return tags; }
    const juce::Rectangle<int>& getCardBounds() const noexcept { return cardBounds; }
    // Pack image, waveform, title, key and tempo, favourite, download, load.
    const std::array<juce::Rectangle<int>, 7>& getColumns() const noexcept { return columns; }
    void setRowState(int state);
    int getPaintCount() const noexcept { return paintCount; }
    // The page's tags and favourite mark, read by the list's job.
    void setDetails(const std::vector<QXVDBTag>& newTags, std::optional<bool> favoriteMark);
    // The list's favourite marks of its page: nothing while they are not read yet.
    std::function<std::optional<bool>(const std::string& uuid)> favoriteLookup;

    QXVPackImageButton<T>& getPackImageButton() noexcept { return *packImage; }
    QXVBrowserFavorite<T>& getFavorite() noexcept { return *favorite; }
    QXVBrowserDownload<T>& getDownload() noexcept { return *download; }
    QXVBrowserPreviewPlayer<T>& getPreviewPlayer() noexcept { return *player; }
    QXVBrowserLoadToButton<T>& getLoadButton1() noexcept { return *loadButton1; }
    QXVBrowserLoadToButton<T>& getLoadButton2() noexcept { return *loadButton2; }

    static constexpr std::array<int, 8> columnWidths{68, 200, 174, 85, 40, 56, 6, 107};

private:
    void updatePackFilterMode();
    void showMenu(juce::Point<int> position);
    bool isUnderMouse() const;

    std::unique_ptr<QXVPackImageButton<T>> packImage;
    std::unique_ptr<QXVBrowserFavorite<T>> favorite;
    std::unique_ptr<QXVBrowserDownload<T>> download;
    std::unique_ptr<QXVBrowserPreviewPlayer<T>> player;
    std::unique_ptr<QXVBrowserLoadToButton<T>> loadButton1;
    std::unique_ptr<QXVBrowserLoadToButton<T>> loadButton2;
    std::vector<QXVDBTag> tags;
    QXVDrawnSizeImage backplate; // resampled once per size and scale
    juce::Rectangle<int> cardBounds;
    juce::Path cardOutline;
    std::array<juce::Rectangle<int>, 7> columns;
    int paintCount = 0;
};

// The component a content list reuses across rows: the record row, and by
// the row's state the record's pack row beneath it (1, 3) and the in-pack
// header above it (2, 3); the final row while the list is empty.
template <typename T> class QXVBrowserRowContainer : public QXVComponent, public QXVTitledRow
{
public:
    explicit QXVBrowserRowContainer(QXVProcessorInterface* processorInterface);
    ~QXVBrowserRowContainer() override;

    // Creates and deletes the pack row and the header for the state.
    void setState(int newState);
    void setEmptyState(bool empty, const QXVBackendSearchQueryData& query);
    void resized() override;
    juce::String getRowTitle() const override;

    int getState() const noexcept { return state; }
    QXVPrimaryRecordRow<T>& getRecordRow() noexcept { return *recordRow; }
    QXVPackRowBase<T>* getPackRow() noexcept { return packRow.get(); }
    QXVPackRowBase<T>* getHeader() noexcept { return header.get(); }
    QXVFinalRowComponent* getFinalRow() noexcept { return finalRow.get(); }
    // The part that casts the row's outer shadow in its state.
    QXVComponent& outermostPart();

private:
    std::unique_ptr<QXVPrimaryRecordRow<T>> recordRow;
    std::unique_ptr<QXVPackRowBase<T>> packRow;
    std::unique_ptr<QXVPackRowBase<T>> header;
    std::unique_ptr<QXVFinalRowComponent> finalRow;
    QXVBackendSearchQueryData lastQuery;
    int state = 0;
    bool listEmpty = false;
    bool emptyStateSet = false;
};

extern template class QXVPackRowBase<QXVDBSample>;
extern template class QXVPackRowBase<QXVDBWavetable>;
extern template class QXVPackRowBase<QXVDBPreset>;
extern template class QXVPackRowContainer<QXVDBSamplePack>;
extern template class QXVPackRowContainer<QXVDBWavetablePack>;
extern template class QXVPackRowContainer<QXVDBPresetPack>;
extern template class QXVPrimaryRecordRow<QXVDBSample>;
extern template class QXVPrimaryRecordRow<QXVDBWavetable>;
extern template class QXVPrimaryRecordRow<QXVDBPreset>;
extern template class QXVBrowserRowContainer<QXVDBSample>;
extern template class QXVBrowserRowContainer<QXVDBWavetable>;
extern template class QXVBrowserRowContainer<QXVDBPreset>;
