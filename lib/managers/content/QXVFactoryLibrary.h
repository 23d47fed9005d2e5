#pragma once

#include <juce_core/juce_core.h>

class QXVProcessorInterface;

// The factory library installed with the plug-in: its files lie in the
// factory folder in the layout of downloaded factory content, and its record
// file "factory_library.json" there holds, under "presets", "wavetables" and
// "samples", each item's detail object in the form the back-end's detail
// answer gives it (the item with its pack, the pack's author and its tags).
// Indexing reads that file and stores the records of every item whose
// record is missing or whose stored content tag or downloaded flag differs
// (a changed or newly installed file), or whose stored names, key, pack or
// pack author differ (a library that describes the item anew); others are
// left as they are.
namespace QXVFactoryLibrary
{
inline constexpr char recordFileName[] = "factory_library.json";
// The largest record file read.
inline constexpr juce::int64 maxRecordFileBytes = 16 * 1024 * 1024;

struct IndexResult
{
    bool found = false; // a record file was there and parsed
    int stored = 0;     // records written
    int unchanged = 0;  // records already in line with the file
    int refused = 0;    // objects the detail road refused (each logged)
    int unstored = 0;   // objects read whose records the database did not take
};

// Reads the record file of the processor's factory folder and stores what
// changed (see above); one INFO line with the counts, or, when the database
// took not every record (a library file that is no database, a damaged or
// full one), one WARN line with them that says why nothing more was stored.
// A missing file gives found false and nothing else; an unreadable or
// malformed one one WARN.
// Pool threads or the message thread, never the audio thread.
IndexResult indexFactoryLibrary(QXVProcessorInterface* processor);

// Stores the record of the one item of kind T (QXVDBWavetable, QXVDBSample or
// QXVDBPreset) whose "id" is `uuid`, read from the record file as the
// indexing reads it, whatever the database holds: for content found on disk
// before the indexing reached it. True when the record is stored afterwards;
// false for no such item, a uuid that is not 8-4-4-4-12 hexadecimal, or a
// database that cannot be written. A record file that does not hold the uuid
// is not parsed. Not the audio thread.
template <typename T> bool indexFactoryItem(QXVProcessorInterface* processor, const juce::String& uuid);
} // namespace QXVFactoryLibrary
