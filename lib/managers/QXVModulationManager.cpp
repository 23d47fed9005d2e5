#include "QXVModulationManager.h"

#include "constants/QXVChannelNameMaps.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "services/QXVProcessorInterface.h"

bool QXVModulationManager::landsOnMidiChannel(int parameterIndex, int offset)
{
    auto* parameters = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    const auto* parameter = parameters != nullptr ? parameters->getParameter(parameterIndex) : nullptr;
    if (parameter == nullptr || !parameter->isModulatable() ||
        parameter->getModInputChannel() + offset != QXVChannelNames::midiChannelIndex)
        return false;
    processorInterface->log() << QXVLogLevel::WARN << "Modulation of parameter " << parameterIndex << " ("
                              << parameter->getParameterID() << ") refused: its input "
                              << QXVChannelNames::midiChannelIndex << " of module "
                              << parameter->getModuleNumber() << " is the MIDI channel";
    return true;
}
