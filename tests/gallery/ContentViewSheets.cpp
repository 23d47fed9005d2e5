/*
 * Lays out eight browser views of one content kind in a grid of three columns and three rows,
 * whose last cell stays empty. The views are built from the same two searches, one for content and
 * one for packs, and the same session tree. addViews() therefore puts these shared objects into a
 * state, constructs a view from them and detaches it before it sets up the next state. The
 * constructor first settles the connection state, then calls addViews() for the chosen kind, and
 * paint() adds the captions recorded there.
 */
#include "ContentViewSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/browser/QXVContentView.h"

namespace tessaly::gallery
{
namespace
{
constexpr int margin = 16;
constexpr int captionHeight = 18;
constexpr int viewWidth = 994, viewHeight = 635;

const char* const packNames[] = {"Glass Rooms",   "Night Ferry", "Copper Field",    "Low Tide",
                                 "Paper Engines", "Salt Flats",  "Northern Lights", "Soft Machines"};
const char* const authorNames[] = {"Orla Finch", "Teo Marsh", "Ines Varga", "Kit Adeyemi"};
const char* const recordNames[] = {"Warm Pad",    "Tape Keys",  "Dust Bells",   "Hollow Bass",
                                   "Glass Pluck", "Slow Choir", "Rubber Lead",  "Air Drone",
                                   "Metal Sweep", "Soft Arp",   "Broken Organ", "Night Strings"};

// The pack the content lists browse inside a pack (the first pack of the pack search).
constexpr char browsedPack[] = "4f0c2a11-7d3e-4b8a-9c10-5e6f7a8b9c0d";

// Gives the search of kind S n entries of page 1.
template <typename S> void fill(QXVProcessorInterface* processor, int n)
{
    auto* search = browserSearchOf<S>(processor);
    QXVSearchAnswer<typename QXVBrowserSearch<S>::Row> answer;
    // The answer carries the search's present generation, so a query has to be set before fill()
    // is called, not after.
    answer.generation = search->getGeneration();
    answer.totalCount = n;
    for (int i = 0; i < n; ++i)
    {
        typename QXVBrowserSearch<S>::Row row;
        if constexpr (QXVSearchKind<S>::isPack)
        {
            // The first pack has the fixed id that the in-pack views put in their query; the
            // others get random ids that differ from run to run.
            row.pack.uuid = i == 0 ? std::string(browsedPack) : juce::Uuid().toString().toStdString();
            // Names repeat once n exceeds the table: with 20 entries, pack 8 is "Glass Rooms"
            // again and record 12 is "Warm Pad" again.
            row.pack.name = packNames[i % 8];
            row.author.name = authorNames[i % 4];
        }
        else
        {
            row.record.uuid = juce::Uuid().toString().toStdString();
            row.record.name = recordNames[i % 12];
            row.pack.name = packNames[i % 8];
        }
        answer.rows.push_back(row);
    }
    search->applyAnswer(std::move(answer));
}

template <typename T>
void addViews(QXVProcessorInterface* processor, std::vector<std::unique_ptr<juce::Component>>& views,
              std::vector<std::pair<juce::String, juce::Rectangle<int>>>& captions, juce::Component& sheet)
{
    using Pack = typename QXVContentKind<T>::Pack;
    const char* states[] = {"results", "no results", "searching"};
    for (int packs = 1; packs >= 0; --packs)
        for (int state = 0; state < 3; ++state)
        {
            // The states "no results" and "searching" both have empty answers and differ only in
            // the isSearching flag set below.
            const int n = state == 0 ? 20 : 0;
            fill<T>(processor, n);
            fill<Pack>(processor, n);
            // The tree and the flags are set before the view is constructed, because a detached
            // view no longer follows later changes.
            processor->getSessionInfo()->tree.setProperty(
                QXVMessageNames::browserInPackView(QXVContentKind<T>::family), packs == 1, nullptr);
            browserSearchOf<T>(processor)->isSearching = state == 2;
            browserSearchOf<Pack>(processor)->isSearching = state == 2;
            auto view = std::make_unique<QXVContentView<T>>(processor);
            // Frozen in this state: the sheet's later fills do not reach it.
            view->unlistenAll();
            // Cleared at once, since the in-pack views further down do not set the flags and would
            // otherwise be built as if still searching.
            browserSearchOf<T>(processor)->isSearching = false;
            browserSearchOf<Pack>(processor)->isSearching = false;
            // Pack lists fill row 0 and content lists row 1. Rows are 635 + 18 + 16 = 669 pixels
            // apart, so their views start at 34 and 703.
            const int col = state, row = 1 - packs;
            const juce::Rectangle<int> area(
                margin + col * (viewWidth + margin),
                margin + captionHeight + row * (viewHeight + captionHeight + margin), viewWidth, viewHeight);
            view->setBounds(area);
            sheet.addAndMakeVisible(*view);
            captions.emplace_back(juce::String(packs == 1 ? "pack list, " : "content list, ") + states[state],
                                  area.withY(area.getY() - captionHeight).withHeight(captionHeight));
            views.push_back(std::move(view));
        }

    // The content list inside a pack: its header above the results, or above
    // the final row when the search finds nothing there.
    auto* search = browserSearchOf<T>(processor);
    // A copy of the query, changed here and used again at the end to take the pack out.
    auto query = search->getQuery();
    query.pack = browsedPack;
    search->setQuery(query, false);
    processor->getSessionInfo()->tree.setProperty(
        QXVMessageNames::browserInPackView(QXVContentKind<T>::family), false, nullptr);
    for (int col = 0; col < 2; ++col)
    {
        // The loop above leaves the pack search empty. Eight packs put the browsed one back as its
        // first row, also for the column whose content search finds nothing.
        fill<Pack>(processor, 8);
        fill<T>(processor, col == 0 ? 20 : 0);
        auto view = std::make_unique<QXVContentView<T>>(processor);
        view->unlistenAll();
        const juce::Rectangle<int> area(margin + col * (viewWidth + margin),
                                        margin + captionHeight + 2 * (viewHeight + captionHeight + margin),
                                        viewWidth, viewHeight);
        view->setBounds(area);
        sheet.addAndMakeVisible(*view);
        captions.emplace_back(col == 0 ? "content list inside a pack, results"
                                       : "content list inside a pack, no results",
                              area.withY(area.getY() - captionHeight).withHeight(captionHeight));
        views.push_back(std::move(view));
    }
    // Leaves the shared search outside a pack for whatever uses the processor next.
    query.pack.clear();
    search->setQuery(query, false);
}
} // namespace

// A kind other than 0 or 1 gives presets. The processor has to outlive the sheet, whose views are
// built on it.
ContentViewSheet::ContentViewSheet(QXVProcessorInterface* processor, int kind)
{
    // The lists show once the connection state is known; the gallery has no
    // back-end, so one unanswered health check decides it (offline, local mode).
    if (!processor->getRequestManager()->isConnectionStateKnown())
    {
        // The request is not started here; it only serves as the subject of the failure reported
        // to the manager.
        QXVPingTestRequest ping(processor);
        processor->getRequestManager()->onRequestFinished(
            ping, QXVRequestResponse(QXVRequestStatus::NetworkFailure, std::nullopt, std::nullopt));
    }
    // Lets messages posted by the reported failure arrive before the first view is built.
    tessaly::test::runMessageLoopFor(20);
    if (kind == 0)
        addViews<QXVDBSample>(processor, views, captions, *this);
    else if (kind == 1)
        addViews<QXVDBWavetable>(processor, views, captions, *this);
    else
        addViews<QXVDBPreset>(processor, views, captions, *this);
    // Comes to 3046 x 2023: three columns of 994 + 16 and three rows of 669, plus one margin each
    // way.
    setSize(margin + 3 * (viewWidth + margin), margin + 3 * (viewHeight + captionHeight + margin));
}

ContentViewSheet::~ContentViewSheet() = default;

void ContentViewSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    g.setColour(juce::Colour(0xffa6aec0));
    g.setFont(QXVFonts::inter12());
    for (const auto& [caption, area] : captions)
        g.drawText(caption, area, juce::Justification::centredLeft, true);
}
} // namespace tessaly::gallery
