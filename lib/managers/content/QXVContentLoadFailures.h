#pragma once

#include "core/QXVIOHelpers.h"
#include "managers/records/QXVContentRecords.h"

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// What a failed load of a wavetable's or sample's file turns into, so that
// the user can act on it (issues are queued with popup and notify):
// - NoWriteAccess: DiskPermissionsFailed with the file's full path.
// - NotFound: MissingFactoryContent or MissingUserContent (by the record's
//   factory flag) carrying `dispatchMessage`.
// - UnsupportedFormat or Unreadable, user record: "Unable to load wavetable"
//   or "Unable to load sample", offering to reveal the file.
// - UnsupportedFormat or Unreadable, factory record: the file is deleted and
//   the item dispatched again (a fresh download), once per item while the
//   plug-in runs; a second failure, or a file that may not be deleted (not a
//   regular file inside the factory folder), raises MissingFactoryContent.
// - Success: nothing.
// A factory record whose uuid is no content uuid is left alone (its file was
// never looked up). Message thread, or a thread holding the message manager
// lock.
namespace QXVContentLoadFailures
{
void report(QXVProcessorInterface* processor, const QXVDBWavetable& record, const juce::File& file,
            QXVIOHelpers::Status status, const juce::String& dispatchMessage);
void report(QXVProcessorInterface* processor, const QXVDBSample& record, const juce::File& file,
            QXVIOHelpers::Status status, const juce::String& dispatchMessage);

// Whether the file is a regular file whose real path lies inside the real
// path of the folder (links resolved).
bool liesInside(const juce::File& file, const juce::File& folder);

// Forgets which items were downloaded again.
void forgetRedownloadsForTesting();
} // namespace QXVContentLoadFailures
