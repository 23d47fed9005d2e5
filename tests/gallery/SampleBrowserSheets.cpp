/*
 * Builds one tall sheet of sample-browser rows, stacked top to bottom with a caption above each.
 * The constructor first writes the PNG and preview files at the paths the backend content manager
 * gives, then fills the rows with made-up packs and records, so the rows are handed entries whose
 * files are already on disk. Ownership of the components goes to rows, while picturesReady keeps
 * plain pointers to those that should end up with a pack image. A caller can poll picturesShown()
 * until these images are valid, then render. The paint method draws only the background and the
 * captions, as the rows are child components.
 */
#include "SampleBrowserSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "services/QXVProcessorInterface.h"
#include "ui/browser/QXVBrowserLists.h"
#include "ui/browser/QXVBrowserRows.h"

#include <cmath>
#include <cstring>

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16, captionHeight = 18, rowWidth = 742, recordWidth = 736;

// Gives the same uuid for the same number, so files and entries made from one number match. 900 is
// 0x384 and becomes 6b000384-0000-4000-8000-000000000384. The sheet uses 1 to 4 for packs, 100 to
// 104 for records, 200 for the opened record and 900 for the artist; a new entry needs a number
// outside these.
std::string uuidNumber(int i)
{
    return juce::String::formatted("%08x-0000-4000-8000-%012x", 0x6b000000 + i, i).toStdString();
}

// Draws a vertical gradient with a half-transparent white disc and saves it as a square PNG of the
// given size. A default-constructed File is taken to mean that there is no place to write, and
// nothing is drawn.
void writePicture(const juce::File& file, juce::Colour top, juce::Colour bottom, int size)
{
    if (file == juce::File())
        return;
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient::vertical(top, 0.0f, bottom, static_cast<float>(size)));
    g.fillAll();
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.fillEllipse(size * 0.25f, size * 0.25f, size * 0.5f, size * 0.5f);
    file.getParentDirectory().createDirectory();
    // FileOutputStream starts at the end of a file that exists, so without the delete a second run
    // would append its PNG after the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Makes 200 float levels and returns their raw bytes in the machine's own byte order, 800 with a
// four-byte float. Each level is a rectified sine under a decaying exponential, scaled by 0.9 and
// lifted by 0.05, so it stays between 0.05 and 0.95. The seed shifts the phase and adds cycles,
// which gives each record its own shape; seed 0 starts at exactly 0.05.
std::vector<char> waveform(int seed)
{
    std::vector<float> levels(200);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // Dividing by 199, the last index, makes t run from 0 to 1 inclusive.
        const double t = static_cast<double>(i) / 199.0;
        levels[i] =
            static_cast<float>(std::abs(std::sin(t * (9.0 + seed) + seed)) * std::exp(-2.0 * t) * 0.9 + 0.05);
    }
    std::vector<char> bytes(levels.size() * sizeof(float));
    std::memcpy(bytes.data(), levels.data(), bytes.size());
    return bytes;
}

// Fills the fields the gallery packs have in common. The badge flags are not set here; the
// constructor sets them on the copy inside each entry.
QXVDBSamplePack pack(int i, const char* name, bool factory, const char* author)
{
    QXVDBSamplePack p;
    p.uuid = uuidNumber(i);
    p.name = name;
    p.tagline = "Field recordings and synthesised textures";
    p.description = "Sixty loops and one-shots recorded in old halls and stairwells, layered with analogue "
                    "drones and granular clouds for patient, evolving pads.";
    p.factory = factory;
    p.author_id = author;
    p.content_count = 60;
    return p;
}
} // namespace

SampleBrowserRowsSheet::SampleBrowserRowsSheet(QXVProcessorInterface* processor)
{
    using Row = QXVPackRowBase<QXVDBSample>;
    auto* manager = processor->getBackendContentManager();
    const auto artistAuthor = uuidNumber(900);
    int y = margin;
    // Takes ownership of a component, puts it under its caption and moves y past both. With a
    // height of 61 and y at 16, the caption sits at 16, the component at 34 and the next caption
    // at 111. Whoever still needs the component must take a raw pointer before moving it in here.
    auto place =
        [&](std::unique_ptr<juce::Component> component, const juce::String& caption, int width, int height)
    {
        captions.push_back({caption, {margin, y, width, captionHeight}});
        component->setBounds(margin, y + captionHeight, width, height);
        addAndMakeVisible(*component);
        rows.push_back(std::move(component));
        y += captionHeight + height + margin;
    };

    struct PackCase
    {
        const char* caption;
        QXVDBSamplePack pack;
        bool published, updated;
    };
    const PackCase packs[] = {
        {"pack row: plain, no badge", pack(1, "Quiet Rooms", true, QXVBrowserRowSupport::reservedAuthorId),
         false, false},
        {"pack row: artist pack, New", pack(2, "Night Ferry", true, artistAuthor.c_str()), true, false},
        {"pack row: user pack", pack(3, "My Field Tapes", false, ""), false, false},
        {"pack row: Updated", pack(4, "Copper Field", true, QXVBrowserRowSupport::reservedAuthorId), false,
         true},
    };
    // One author picture serves the artist's pack row, the in-pack header and the opened record,
    // since all three carry the artist's uuid.
    writePicture(manager->getSamplePackAuthorImageFile(juce::String(artistAuthor)), juce::Colour(0xffe4a672u),
                 juce::Colour(0xff6b3a2au), 96);
    std::vector<Row*> pictured;
    int index = 0;
    for (const auto& c : packs)
    {
        // User packs get no picture and stay out of pictured below; otherwise picturesShown()
        // would wait for an image that this sheet never wrote.
        if (c.pack.factory)
            writePicture(manager->getSamplePackImageFile(juce::String(c.pack.uuid)),
                         juce::Colour::fromHSV(0.15f * static_cast<float>(index), 0.6f, 0.8f, 1.0f),
                         juce::Colour(0xff17142bu), 256);
        // The hue above uses the index before this step and setEntry() the one after it, so the
        // first pack has hue 0 and entry index 1.
        ++index;
        auto container = std::make_unique<QXVPackRowContainer<QXVDBSamplePack>>(processor);
        QXVDBPackEntry<QXVDBSamplePack> entry;
        entry.pack = c.pack;
        entry.pack.recently_published = c.published;
        entry.pack.recently_updated = c.updated;
        entry.author.uuid = c.pack.author_id;
        entry.author.name = "Orla Finch";
        container->setBounds(0, 0, rowWidth, Row::packRowHeight);
        container->getRow().setEntry(entry, index);
        if (c.pack.factory)
            pictured.push_back(&container->getRow());
        place(std::move(container), c.caption, rowWidth, Row::packRowHeight);
    }

    auto header = std::make_unique<Row>(processor, Row::Mode::header);
    QXVDBContentEntry<QXVDBSample> headerEntry;
    headerEntry.pack = packs[1].pack;
    headerEntry.pack.recently_published = true;
    headerEntry.author.uuid = artistAuthor;
    headerEntry.author.name = "Orla Finch";
    header->setBounds(0, 0, rowWidth, Row::headerHeight);
    header->setPack(headerEntry, 0);
    // The pointer stays valid after the move, because the unique_ptr changes hands while the
    // component stays where it is on the heap.
    pictured.push_back(header.get());
    place(std::move(header), "in-pack header: artist pack", rowWidth, Row::headerHeight);

    struct RecordCase
    {
        const char* caption;
        int look; // 0 idle, 1 playing, 2 downloading, 3 loaded, 4 user
    };
    const RecordCase records[] = {{"record: idle", 0},
                                  {"record: playing", 1},
                                  {"record: downloading", 2},
                                  {"record: loaded into the sampler", 3},
                                  {"record: user sample", 4}};
    int r = 0;
    for (const auto& c : records)
    {
        auto row = std::make_unique<QXVPrimaryRecordRow<QXVDBSample>>(processor);
        QXVDBContentEntry<QXVDBSample> entry;
        entry.record.uuid = uuidNumber(100 + r);
        entry.record.name = c.look == 4 ? "kick_take_03.wav" : "Hall Pad C Minor";
        entry.record.key_root = 1 + r;
        entry.record.bpm = 96;
        entry.record.recently_published = r == 0;
        entry.record.thumbnail_levels = waveform(r);
        entry.record.factory = c.look != 4;
        entry.record.downloaded = c.look == 4;
        // Records alternate between the first two packs by index; the user sample then replaces
        // this with the user pack.
        entry.pack = packs[static_cast<size_t>(r % 2)].pack;
        if (c.look == 4)
            entry.pack = packs[2].pack;
        entry.tags = {{"", r % 2 == 0 ? "Minor" : "Major", ""},
                      {"", "Loop", ""},
                      {"", "Pad", QXVRowKind<QXVDBSample>::subcategoryTagType}};
        // A preview on disk lets the row show its player outside cloud mode.
        if (entry.record.factory)
        {
            const auto preview = manager->getSampleContentFile(juce::String(entry.record.uuid), 1);
            preview.getParentDirectory().createDirectory();
            // The file holds the plain word, not audio.
            preview.replaceWithText("preview");
        }
        row->setBounds(0, 0, recordWidth, 61);
        row->setRecord(entry, r, false);
        // The looks are applied after setRecord(), when the row already has its record. The
        // playing look comes from a message carrying the record's uuid, the other two from direct
        // calls on the row's controls.
        if (c.look == 1)
            processor->getMessageManager()->postMessageIgnoringListener(
                nullptr, QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK,
                juce::String(entry.record.uuid), {}, {}, {});
        if (c.look == 2)
            row->getDownload().setDownloadState(1);
        // Without a notification the button changes its look but its click handlers do not run.
        if (c.look == 3)
            row->getLoadButton2().setToggleState(true, juce::dontSendNotification);
        place(std::move(row), c.caption, recordWidth, 61);
        ++r;
    }

    auto container = std::make_unique<QXVBrowserRowContainer<QXVDBSample>>(processor);
    container->setBounds(0, 0, recordWidth, 183);
    container->setState(1);
    QXVDBContentEntry<QXVDBSample> opened;
    opened.record.uuid = uuidNumber(200);
    opened.record.name = "Stairwell Texture";
    opened.record.thumbnail_levels = waveform(7);
    opened.pack = packs[1].pack;
    {
        const auto preview = manager->getSampleContentFile(juce::String(opened.record.uuid), 1);
        preview.getParentDirectory().createDirectory();
        preview.replaceWithText("preview");
    }
    opened.author.uuid = artistAuthor;
    opened.author.name = "Orla Finch";
    container->getRecordRow().setRecord(opened, 0, true);
    // The pointer from getPackRow() is used unchecked, so the container must have its pack row by
    // now.
    container->getPackRow()->setPack(opened, 0);
    pictured.push_back(container->getPackRow());
    place(std::move(container), "record with its pack row opened beneath", recordWidth, 183);

    // y already includes the margin after the last row, so no bottom margin is added. The width is
    // 742 + 32 = 774.
    setSize(rowWidth + 2 * margin, y);
    // The lambda copies the list of five pointers: three factory pack rows, the header and the
    // opened pack row. They point into components owned by rows, so those must not be removed
    // while the sheet lives. Only pack images are tested, not author pictures or waveforms.
    picturesReady = [pictured]
    {
        for (auto* row : pictured)
            if (!row->getDynamicLayer().getPackImage().isValid())
                return false;
        return true;
    };
}

SampleBrowserRowsSheet::~SampleBrowserRowsSheet() = default;

// Calling an empty std::function throws, hence the test before the call; with no check installed
// the answer is false.
bool SampleBrowserRowsSheet::picturesShown() const
{
    return picturesReady != nullptr && picturesReady();
}

void SampleBrowserRowsSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xffa6aec0u));
    g.setFont(QXVFonts::inter12());
    for (const auto& [text, area] : captions)
        g.drawText(text, area, juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
