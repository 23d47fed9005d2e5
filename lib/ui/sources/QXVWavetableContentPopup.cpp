/*
 * Connects the wavetable picker to the synth node's content handler, reading the installed record
 * from it and installing the picked one. The node is looked up afresh on each call, so the popup
 * also copes with a node that isn't there: it then reports an empty record or a failed load.
 */
#include "ui/sources/QXVWavetableContentPopup.h"

#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyNodeContentHandler.h"
#include "ui/sources/QXVSampleDropTarget.h"

QXVWavetableContentPopup::QXVWavetableContentPopup(QXVProcessorInterface* processorInterface, int oscillator)
    : QXVContentPopupBase<QXVDBWavetable>(processorInterface), oscillatorIndex(oscillator)
{
}

QXVWavetableContentPopup::~QXVWavetableContentPopup() = default;

QXVDBWavetable QXVWavetableContentPopup::getLoadedContent()
{
    if (oscillatorIndex != 1 && oscillatorIndex != 2)
        return {};
    auto* node = QXVSampleImport::findSynthNode(getProcessorInterface());
    if (node == nullptr)
        return {};
    const auto records = node->getContentHandler().getRecords();
    return oscillatorIndex == 1 ? records.wavetable1 : records.wavetable2;
}

bool QXVWavetableContentPopup::loadContent(const QXVDBWavetable& record)
{
    if (oscillatorIndex != 1 && oscillatorIndex != 2)
        return false;
    auto* node = QXVSampleImport::findSynthNode(getProcessorInterface());
    if (node == nullptr)
        return false;
    auto& content = node->getContentHandler();
    if (content.setDBWavetable(record, oscillatorIndex, true))
        return true;
    // Only an oscillator left with nothing at all gets the default table.
    const auto records = content.getRecords();
    // Refers into the local copy of the records, which must stay in scope. An oscillator that
    // still has both a record and its frames keeps them after a failed load.
    const auto& installed = oscillatorIndex == 1 ? records.wavetable1 : records.wavetable2;
    if (installed.uuid.empty() || content.getInstalledFrames(oscillatorIndex) == nullptr)
        content.setWavetableByUuid(oscillatorIndex, true);
    return false;
}

std::vector<std::string> QXVWavetableContentPopup::getTagCategoryTypes(int level)
{
    // Levels 0 and 1 both offer the type column; a level other than these gets the miscellaneous
    // tags.
    switch (level)
    {
    case 0:
        return {"Brenvikaudio::Content::Tag::WavetableSourceCategory",
                "Brenvikaudio::Content::Tag::WavetableType"};
    case 1:
        return {"Brenvikaudio::Content::Tag::WavetableType",
                "Brenvikaudio::Content::Tag::WavetableCharacteristic"};
    default:
        return {"Brenvikaudio::Content::Tag::WavetableMiscellaneous"};
    }
}
