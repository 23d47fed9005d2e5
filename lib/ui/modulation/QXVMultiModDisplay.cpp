#include "ui/modulation/QXVMultiModDisplay.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
constexpr int numModulationSlots = 9;
}

QXVMultiModDisplay::QXVMultiModDisplay(QXVProcessorInterface* processorInterface, int count,
                                       QXVMultiModDisplayConfig configuration)
    : QXVComponent(processorInterface), config(configuration)
{
    setRepaintsOnMouseActivity(false);
    getShadow().setDrawingEnabled(true, false);
    getShadow().setStyle(19);
    const int n = juce::jmax(0, count);
    for (int i = 0; i < n; ++i)
    {
        auto display = std::make_unique<QXVSingleModDisplay>(processorInterface, 1, false, config.dropdownPosition);
        auto* raw = display.get();
        display->onSelected = [raw] { raw->toFront(false); };
        display->setSlotNumber(i + 1);
        display->corners = {false, false, false, false};
        display->getPreview().corners = {false, false, false, false};
        display->drawsOutline = config.displayOutlines;
        addAndMakeVisible(*display);
        displays.push_back(std::move(display));
    }
    if (n > 0)
    {
        // Only the outer ends of the strip are rounded.
        auto& first = *displays.front();
        first.corners[QXVSingleModDisplay::topLeft] = first.corners[QXVSingleModDisplay::bottomLeft] = true;
        first.getPreview().corners[QXVSingleModDisplay::bottomLeft] = first.getSize() == QXVSingleModDisplay::large;
        auto& last = *displays.back();
        last.corners[QXVSingleModDisplay::topRight] = last.corners[QXVSingleModDisplay::bottomRight] = true;
        last.getPreview().corners[QXVSingleModDisplay::topRight] = last.getSize() != QXVSingleModDisplay::large;
        last.getPreview().corners[QXVSingleModDisplay::bottomRight] = true;
    }
    slots.assign(static_cast<size_t>(n), -1);
    listenForMessage(QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVMultiModDisplay::~QXVMultiModDisplay()
{
    unlistenAll();
}

void QXVMultiModDisplay::assignSlot(int display, int slot)
{
    if (display < 0 || display >= getNumDisplays() || slot < 0 || slot >= numModulationSlots)
        return;
    slots[static_cast<size_t>(display)] = slot;
    refreshSources();
}

int QXVMultiModDisplay::getAssignedSlot(int display) const
{
    return display >= 0 && display < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(display)] : -1;
}

void QXVMultiModDisplay::refreshSources()
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    for (size_t i = 0; i < displays.size(); ++i)
    {
        auto* group = graph != nullptr && slots[i] >= 0 ? graph->getProcessorGroup(slots[i]) : nullptr;
        const int module = group != nullptr ? group->getSelectedNodeModuleNumber() : -1;
        const int source = module >= 3 ? module - 3 : -1;
        if (source != displays[i]->getModulationSource())
            displays[i]->setModulationSource(source);
    }
}

void QXVMultiModDisplay::resized()
{
    const int n = getNumDisplays();
    if (n == 0)
        return;
    const int width = (getWidth() - config.gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i)
        displays[static_cast<size_t>(i)]->setBounds(i * (width + config.gap), 0, width, getHeight());
}

void QXVMultiModDisplay::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    if (message->name == QXVMessageNames::MODULATOR_SLOT_NODE_SWAPPED ||
        message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
        refreshSources();
}
