#pragma once

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "managers/QXVMessageManager.h"
#include "managers/QXVModulationManager.h"
#include "managers/QXVModulationStates.h"
#include "managers/QXVParameter.h"
#include "managers/QXVParameterManager.h"
#include "ui/toolkit/QXVTimer.h"

#include <vector>

namespace tessaly::test::ui
{
// What an open editor hangs on the processor: listeners of every parameter,
// of the highlight and matrix states, and bus registrations of the names the
// editor's views listen for.
struct Attachments
{
    long parameterListeners = 0;
    int highlightListeners = 0, matrixListeners = 0;
    std::vector<int> registrations;
    // The editor's own timers alive and running, and its frame callbacks.
    int timersAlive = 0, timersRunning = 0, frameCallbacks = 0;

    static Attachments of(TessalyAudioProcessor& processor)
    {
        Attachments a;
        auto* parameters = processor.getParameterManager();
        for (int i = 0; i < QXVParameterManager::numParameters; ++i)
            a.parameterListeners += parameters->getParameter(i)->getNumListeners();
        auto* modulation = processor.getModulationManager();
        a.highlightListeners = modulation->getHighlightState().getNumListeners();
        a.matrixListeners = modulation->getMatrixState().getNumListeners();
        auto* bus = dynamic_cast<QXVMessageManager*>(processor.getMessageManager());
        for (const char* name : QXVMessageNames::allFixedNames)
            a.registrations.push_back(bus != nullptr ? bus->getNumRegistrations(name) : 0);
        a.timersAlive = QXVTimer::getNumAlive();
        a.timersRunning = QXVTimer::getNumRunning();
        a.frameCallbacks = QXVFrameCallbacks::getNumAttached();
        return a;
    }
    bool operator==(const Attachments& o) const
    {
        return parameterListeners == o.parameterListeners && highlightListeners == o.highlightListeners &&
               matrixListeners == o.matrixListeners && registrations == o.registrations &&
               timersAlive == o.timersAlive && timersRunning == o.timersRunning &&
               frameCallbacks == o.frameCallbacks;
    }
};
} // namespace tessaly::test::ui
