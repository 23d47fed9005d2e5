#pragma once

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace tessaly::test::ui
{
// The desktop's global mouse listeners (the framework keeps no public count;
// tests/ui/EditorAttachments.cpp reads its list).
int numGlobalMouseListeners();

// Listeners on the drawn-curve models of the modulation slots' curve nodes.
int numDrawnCurveListeners(TessalyAudioProcessor& processor);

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
    // The desktop's global mouse listeners and the drawn curves' listeners.
    int globalMouseListeners = 0, curveListeners = 0;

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
        a.globalMouseListeners = numGlobalMouseListeners();
        a.curveListeners = numDrawnCurveListeners(processor);
        return a;
    }
    bool operator==(const Attachments& o) const
    {
        return parameterListeners == o.parameterListeners && highlightListeners == o.highlightListeners &&
               matrixListeners == o.matrixListeners && registrations == o.registrations &&
               timersAlive == o.timersAlive && timersRunning == o.timersRunning &&
               frameCallbacks == o.frameCallbacks && globalMouseListeners == o.globalMouseListeners &&
               curveListeners == o.curveListeners;
    }
    // The differing counts, "name before -> after", for a failure message.
    juce::String differencesFrom(const Attachments& before) const
    {
        juce::StringArray lines;
        const auto add = [&lines](const char* name, long was, long is)
        {
            if (was != is)
                lines.add(juce::String(name) + " " + juce::String(was) + " -> " + juce::String(is));
        };
        add("parameter listeners", before.parameterListeners, parameterListeners);
        add("highlight listeners", before.highlightListeners, highlightListeners);
        add("matrix listeners", before.matrixListeners, matrixListeners);
        for (size_t i = 0; i < registrations.size() && i < before.registrations.size(); ++i)
            add(QXVMessageNames::allFixedNames[i], before.registrations[i], registrations[i]);
        add("timers alive", before.timersAlive, timersAlive);
        add("timers running", before.timersRunning, timersRunning);
        add("frame callbacks", before.frameCallbacks, frameCallbacks);
        add("global mouse listeners", before.globalMouseListeners, globalMouseListeners);
        add("drawn-curve listeners", before.curveListeners, curveListeners);
        return lines.joinIntoString("; ");
    }
};

// What one component runs of its own: its frame callback (attached to the
// display's frames) and the timers whose object it is.
struct OwnActivity
{
    juce::Component* component = nullptr;
    bool frameCallback = false;
    int timersRunning = 0;
};

// The components under root (root included) that run a frame callback or a
// timer of their own. A timer held as a member of a component (not as its
// base) belongs to no component here; see runningTimersOfNoComponent.
inline std::vector<OwnActivity> activityBelow(juce::Component& root)
{
    std::vector<OwnActivity> found;
    auto running = QXVTimer::getRunningTimerObjects();
    std::sort(running.begin(), running.end());
    std::vector<juce::Component*> stack{&root};
    while (!stack.empty())
    {
        auto* c = stack.back();
        stack.pop_back();
        OwnActivity a;
        a.component = c;
        if (auto* q = dynamic_cast<QXVComponent*>(c))
            a.frameCallback = q->getVBlankAttachment() != nullptr;
        const auto* object = dynamic_cast<const void*>(c);
        const auto range = std::equal_range(running.begin(), running.end(), object);
        a.timersRunning = static_cast<int>(std::distance(range.first, range.second));
        if (a.frameCallback || a.timersRunning > 0)
            found.push_back(a);
        for (auto* child : c->getChildren())
            stack.push_back(child);
    }
    return found;
}

// Running timers that belong to no component under root.
inline int runningTimersOfNoComponent(juce::Component& root)
{
    std::vector<const void*> components;
    std::vector<juce::Component*> stack{&root};
    while (!stack.empty())
    {
        auto* c = stack.back();
        stack.pop_back();
        components.push_back(dynamic_cast<const void*>(c));
        for (auto* child : c->getChildren())
            stack.push_back(child);
    }
    std::sort(components.begin(), components.end());
    int loose = 0;
    for (const auto* object : QXVTimer::getRunningTimerObjects())
        loose += std::binary_search(components.begin(), components.end(), object) ? 0 : 1;
    return loose;
}

// "Class (x, y, w, h)" of a component, for failure messages.
inline std::string describeComponent(const juce::Component& c)
{
    return std::string(typeid(c).name()) + " " + c.getBounds().toString().toStdString() +
           (c.getComponentID().isNotEmpty() ? " id " + c.getComponentID().toStdString() : std::string());
}
} // namespace tessaly::test::ui
