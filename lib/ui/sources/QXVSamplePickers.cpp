/*
 * Implements the sample pickers of the sampler and the granular engine on one template, whose flag
 * selects the state properties and handler calls. To find the loaded sample, it compares the uuid
 * in the synth node's state with a cached one and, when they differ, asks the content handler and
 * then the database. Picking a sample goes the other way: its record is read from the database and
 * installed through the handler. The two popups add their own button and browser layout.
 */
#include "ui/sources/QXVSamplePickers.h"

#include "constants/QXVMessageNames.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"
#include "ui/sources/QXVGranulatorPanel.h"
#include "ui/sources/QXVSampleDropTarget.h"

namespace
{
constexpr juce::uint32 stepColourOff = 0xff6f788a;
constexpr juce::uint32 stepColourOffOver = 0xfff2f2f5;
} // namespace

template <bool Granular>
QXVSamplePickerBase<Granular>::QXVSamplePickerBase(QXVProcessorInterface* processorInterface)
    : QXVContentPopupBase<QXVDBSample>(processorInterface)
{
    // Set before it is read back as the key prefix. It differs between the engines, so their state
    // keys get different prefixes.
    setName(Granular ? "GRANULAR_SAMPLE_POPUP" : "SAMPLER_SAMPLE_POPUP");
    stateKeyPrefix = getName();
    if (auto* next = nextButton->style.get())
    {
        next->colourOff = juce::Colour(stepColourOff);
        next->colourOffOver = juce::Colour(stepColourOffOver);
        if (auto* previous = previousButton->style.get())
        {
            previous->colourOff = next->colourOff;
            previous->colourOffOver = next->colourOffOver;
            previous->colourOn = next->colourOn;
            previous->colourOnOver = next->colourOnOver;
        }
    }
    lookupRetry.onFire = [this] { updateSelectorButton(); };
    getMoreButton->onClick = [this]
    {
        if (auto* bus =
                getProcessorInterface() != nullptr ? getProcessorInterface()->getMessageManager() : nullptr)
        {
            bus->postMessage(QXVMessageNames::SHOW_VIEW, 2, {}, {}, {});
            bus->postMessage(QXVMessageNames::BROWSER_VIEW_TAB_CLICKED, 0, {}, {}, {});
        }
        // The handler is copied before the call, so the running function stays valid even if
        // closing replaces or clears `onClick`.
        if (auto close = closeButton->onClick)
            close();
    };
}

template <bool Granular> QXVSamplePickerBase<Granular>::~QXVSamplePickerBase()
{
    // The timer callback and the click handler both capture `this`, so they are disarmed before
    // the picker's members go.
    lookupRetry.stopTimer();
    getMoreButton->onClick = nullptr;
}

template <bool Granular> QXVDBSample QXVSamplePickerBase<Granular>::getLoadedContent()
{
    auto* processor = getProcessorInterface();
    auto* node = QXVSampleImport::findSynthNode(processor);
    if (node == nullptr || !node->nodeState.isValid())
        return {};
    // Runs once. Seeding from the handler lets a first call whose uuid matches return without a
    // database look-up.
    if (!cacheSeeded)
    {
        // The handler holds the installed record already.
        const auto records = node->getContentHandler().getRecords();
        cachedRecord = Granular ? records.granularSample : records.samplerSample;
        cachedUuid = cachedRecord.uuid;
        cacheSeeded = true;
    }
    const auto uuid = node->nodeState.getProperty(Granular ? "GranularSampleUUID" : "SamplerSampleUUID")
                          .toString()
                          .toStdString();
    if (uuid == cachedUuid)
        return cachedRecord;
    // A changed uuid is usually the sample just installed: the handler holds
    // its record, so the database is not asked.
    {
        const auto records = node->getContentHandler().getRecords();
        const auto& installed = Granular ? records.granularSample : records.samplerSample;
        if (installed.uuid == uuid)
        {
            cachedUuid = uuid;
            cachedRecord = installed;
            return cachedRecord;
        }
    }
    QXVDBSample record;
    if (!uuid.empty())
    {
        // One look-up, kept until the uuid changes again. The message thread
        // never waits for the database lock (a rebuild may hold it for
        // seconds): while it is taken, the name the state carries stands in
        // and the picker asks again a moment later.
        auto* database = processor->getDatabaseManager();
        auto* service = database != nullptr ? database->getRecords() : nullptr;
        // Nothing is cached here, so the next call tries again.
        if (service == nullptr)
            return record;
        // Held to the end of this block, so the look-up below runs under the lock.
        const juce::ScopedTryLock held(database->getAccess().getLock());
        if (!held.isLocked())
        {
            record.uuid = uuid;
            record.name = node->nodeState.getProperty(Granular ? "GranularSampleName" : "SamplerSampleName")
                              .toString()
                              .toStdString();
            record.display_name = record.name;
            // A running timer is left alone: restarting it on calls that come every 100 ms would
            // put off the 250 ms without end.
            if (!lookupRetry.isTimerRunning())
                lookupRetry.startTimer(250);
            return record;
        }
        lookupRetry.stopTimer();
        ++lookups;
        // A separate object, so whatever a failed look-up may have written to it stays out of
        // `record`.
        QXVDBSample found;
        if (service->getRecord(uuid, found))
            record = found;
    }
    // A miss is cached too, as an empty record, so a uuid that the database lacks is not looked up
    // on every call.
    cachedUuid = uuid;
    cachedRecord = record;
    return record;
}

template <bool Granular> bool QXVSamplePickerBase<Granular>::loadContent(const QXVDBSample& picked)
{
    auto* processor = getProcessorInterface();
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    auto* node = QXVSampleImport::findSynthNode(processor);
    if (records == nullptr || node == nullptr)
        return false;
    // The stored record is installed, not the picked copy, so a sample that has left the database
    // since it was listed is refused with false.
    QXVDBSample stored;
    if (!records->getRecord(picked.uuid, stored))
        return false;
    auto& handler = node->getContentHandler();
    return Granular ? handler.setDBGranularSample(stored, true) : handler.setDBSamplerSample(stored, true);
}

template <bool Granular> std::vector<std::string> QXVSamplePickerBase<Granular>::tagCategoryKeys(int level)
{
    if (level == 0)
        return {"Brenvikaudio::Content::Tag::SampleInstrumentCategory"};
    if (level == 1)
        return {"Brenvikaudio::Content::Tag::SampleInstrumentSubcategory"};
    // Every level other than 0 and 1 gets these three categories together.
    return {"Brenvikaudio::Content::Tag::SampleArticulation", "Brenvikaudio::Content::Tag::SampleFeel",
            "Brenvikaudio::Content::Tag::SampleSourceCategory"};
}

template <bool Granular>
std::vector<std::string> QXVSamplePickerBase<Granular>::getTagCategoryTypes(int level)
{
    return tagCategoryKeys(level);
}

template <bool Granular> void QXVSamplePickerBase<Granular>::clearLoadedContent()
{
    if (auto* node = QXVSampleImport::findSynthNode(getProcessorInterface()))
    {
        if (Granular)
            node->getContentHandler().clearGranularSample(true);
        else
            node->getContentHandler().clearSamplerSample(true);
    }
}

// The template's members are defined in this source file, so both variants are instantiated here
// for other sources to link against.
template class QXVSamplePickerBase<false>;
template class QXVSamplePickerBase<true>;

//==============================================================================
QXVSamplerContentPopup::QXVSamplerContentPopup(QXVProcessorInterface* processorInterface)
    : QXVSamplePickerBase<false>(processorInterface)
{
}

QXVSamplerContentPopup::~QXVSamplerContentPopup() = default;

void QXVSamplerContentPopup::paint(juce::Graphics& g)
{
    QXVContentPopupBase<QXVDBSample>::paint(g);
    if (!isBrowserOpen())
        return;
    g.setColour(juce::Colour(dividerColour));
    g.fillRect(browserArea.getWidth() - 28, 5, 1, 13);
}

void QXVSamplerContentPopup::resized()
{
    QXVContentPopupBase<QXVDBSample>::resized();
    // Comes after the base layout because it keeps the button's size and moves its centre. An area
    // at x 0 with width 400 puts the centre at x 354.
    clearButton->setBounds(
        clearButton->getBounds().withCentre({browserArea.getX() + browserArea.getWidth() - 46, 11}));
}

//==============================================================================
QXVGranularSamplerContentPopup::QXVGranularSamplerContentPopup(QXVProcessorInterface* processorInterface)
    : QXVSamplePickerBase<true>(processorInterface)
{
}

QXVGranularSamplerContentPopup::~QXVGranularSamplerContentPopup() = default;

void QXVGranularSamplerContentPopup::updateBrowserArea()
{
    // Leaves 173 pixels on either side, 346 together: a width of 900 gives an area from 173 to
    // 727. In a view narrower than 346 the width is held at 0 instead of going negative.
    browserArea = {173, 0, juce::jmax(0, getWidth() - 346), juce::jmax(0, getHeight())};
}

void QXVGranularSamplerContentPopup::mouseDown(const juce::MouseEvent& e)
{
    // Clicks that began on another component are ignored. In a view 900 wide, a click at x 100
    // lies outside the area and closes the browser.
    if (!isBrowserOpen() || e.eventComponent != this)
        return;
    if (!browserArea.contains(e.getPosition()))
        setBrowserOpen(false);
}

void QXVGranularSamplerContentPopup::resized()
{
    QXVContentPopupBase<QXVDBSample>::resized();
    const auto a = browserArea;
    // Centres the 202-pixel selector in the area, with a step button against each edge. For an
    // area at 173 with width 554 it spans 349 to 551; the previous button starts at 328 and the
    // next one at 551.
    selectorButton->setBounds(a.getX() + a.getWidth() / 2 - 101, 1, 202, 21);
    previousButton->setBounds(selectorButton->getX() - 21, 1, 21, 21);
    nextButton->setBounds(selectorButton->getRight(), 1, 21, 21);
    clearButton->setBounds(clearButton->getBounds().withCentre({a.getX() + a.getWidth() - 14, 11}));
}

void QXVGranularSamplerContentPopup::browserOpenStateChanged()
{
    // The panel disables its other controls while the picker is open.
    if (auto* panel = dynamic_cast<QXVGranulatorPanel*>(getParentComponent()))
        panel->_refreshControls();
}
