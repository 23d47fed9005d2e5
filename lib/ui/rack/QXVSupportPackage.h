#pragma once

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// "Collect support info" of the settings menus: gathers what support needs
// (the log, the settings, the database and the loaded preset, or one module's
// sub-preset when a kind and a module number of 0 or more are given) into a
// zip archive in the support folder. Until the collection is built it only
// reports that no archive was made: it queues the notice "Failed to create
// support zip file" (never a success) and logs a warning. Message thread.
void collectSupportPackage(QXVProcessorInterface* processorInterface, const juce::String& subPresetKind,
                           int moduleNumber);
