#pragma once

#include "core/QXVFileAccess.h"

class QXVProcessorInterface;

// The access check for writes made for the user (saving a preset, unpacking
// content): true when the target may be written. Otherwise it logs the target
// and queues a disk-permissions issue (popup and notify) so that the user
// learns why nothing was saved, and answers false. A null processor interface
// answers false without checking or logging. Any thread.
bool dispatchDiskPermissionsIssue(QXVProcessorInterface* processorInterface, const juce::File& target);

// The check before a file is read for the user (content embedded into a
// preset): true for a regular file that the process may read (access(R_OK)).
// Otherwise the same log line and issue as above, and false. A null processor
// interface checks without reporting. Any thread.
bool dispatchDiskReadPermissionsIssue(QXVProcessorInterface* processorInterface, const juce::File& file);
