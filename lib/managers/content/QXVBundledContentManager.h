#pragma once

#include "managers/content/QXVEmbeddedContent.h"
#include "managers/records/QXVContentRecords.h"
#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <mutex>
#include <vector>

// Embeds the user's own content files into a preset tree, as the
// "BinaryContent" items of QXVEmbeddedContent, and keeps copies of the user
// wavetables added while the processor lives, so that a wavetable deleted
// meanwhile still goes into the presets and states that this instance saves.
//
// The copies live in a folder of this instance only, made on first use below
// the per-user bundle cache (owner-only, a name no other instance takes) and
// removed with the manager: two instances never see each other's copies.
//
// Only regular files are read, links resolved. Those inside the product's
// content folders (or this instance's copies) are read as they are; a user's
// own file from elsewhere only when it is a sound of a content audio format:
// its name one an embedded item may carry, of an extension the processor's
// formats read, and its bytes opening as that format (a wavetable no longer
// than its import takes). A record path cannot carry an arbitrary file into a
// shared preset.
//
// Threads: cacheContentFile runs on the message thread, the bundling on the
// thread that writes a state; the cache is guarded by its own lock. Nothing
// here is for the audio thread.
class QXVBundledContentManager : public QXVProcessorAccess
{
public:
    // cacheRoot: the per-user bundle cache (getBundleCacheFolder).
    QXVBundledContentManager(QXVProcessorInterface* processorInterface, juce::File cacheRoot);
    // Deletes the regular files in this instance's folder (no link is
    // followed), then the folder.
    virtual ~QXVBundledContentManager();

    // Collects the content the instance plays and embeds it into the preset
    // root's "BinaryContent" child (created when missing).
    virtual void bundleContent(juce::ValueTree presetRoot) = 0;

    // Appends a "Wavetable" item for a user wavetable: nothing for factory
    // content or a uuid the bundle already holds; the file at the record's
    // path, or this instance's copy when that is gone; a missing file is
    // passed over, an unreadable one raises the disk-permissions issue, one
    // refused by the rules above or over the size limit logs a WARN.
    void bundleWavetable(juce::ValueTree bundle, const QXVDBWavetable& record);
    // The same for a sample ("Sample"), without a cached copy.
    void bundleSample(juce::ValueTree bundle, const QXVDBSample& record);

    // A file whose Base64 text would take the bundle's texts past this is
    // left out with a WARN (tests lower it).
    size_t bundleTextBudget = QXVEmbeddedContent::maxBundleTextBytes;

    // Copies a user wavetable's file into this instance's cache under its
    // uuid (safe characters only) and its extension, written to a temporary
    // name and renamed. A second copy for the uuid replaces the first. False
    // when nothing was cached (factory content, no file the rules above let
    // be read, no usable cache).
    bool cacheContentFile(const QXVDBWavetable& record);

    // The import of embedded content (preset load, state restore, a preset
    // state from the back-end). Each "Wavetable" or "Sample" item of the
    // state's "BinaryContent" child whose content is not present (no record
    // of its uuid, or no file for it) is decoded into
    // "Bundled Content/<uuid>/<filename>" (a hidden temporary file renamed
    // into place once whole) and added as user content of the reserved
    // "Embedded" pack of its kind. The uuid must be 8-4-4-4-12 hexadecimal and
    // the file name a plain base name of a content format; other items are
    // skipped with an ERROR, as are items the access check refuses, Base64 that
    // does not decode, and files whose bytes give another uuid. Items over
    // QXVEmbeddedContent::maxFileBytes and those past the eighth are skipped
    // with a WARN. CONTENT_UNBUNDLE_SUCCESS is posted with the kind (1 for
    // wavetables, then 0 for samples) when an item of that kind was imported.
    // False without a "BinaryContent" child, with an empty one, or when an item
    // of another element name stops the import (later items are not read);
    // true otherwise. Runs on the caller's thread (not the audio thread).
    virtual bool unbundleContent(const juce::ValueTree& presetState);
    // The same for a preset file (read with loadPresetFileTree); false when
    // the file gives no tree.
    bool unbundleContentFromPreset(const juce::String& path);

    // The folders whose files may be embedded: the product support folder's
    // "Factory", "Bundled Content" and "WaveSlicer_Wavetables", the imported
    // wavetables (the wave slicer's output) and the factory folder of the
    // settings.
    std::vector<juce::File> getContentFolders() const;

    const juce::File& getCacheRoot() const noexcept { return cacheRoot; }
    // This instance's folder; empty until the first copy is made.
    juce::File getInstanceFolder() const;
    int getNumCachedCopies() const;
    // The copy recorded for a uuid, empty when there is none.
    juce::File getCachedCopy(const juce::String& uuid) const;

private:
    struct CachedCopy
    {
        juce::File copy;
        juce::String originalName;
    };

    // The file to embed for a record, and the name it goes under; empty when
    // there is nothing to embed.
    juce::File _sourceFor(const std::string& path, const std::string& uuid, juce::String& filename) const;
    bool _isInsideContentFolders(const juce::File& file) const;
    // The bytes of a source file by the rules above, `filename` the name it
    // goes under; a refusal logs "<action> <path>: <reason>" (WARN). Their
    // Base64 text must fit what textBudget leaves after textBefore.
    bool _readSource(const juce::File& source, const juce::String& filename, bool wavetable,
                     const juce::String& action, size_t textBefore, size_t textBudget,
                     juce::MemoryBlock& data) const;
    void _appendItem(juce::ValueTree& bundle, const char* type, const std::string& uuid,
                     const std::string& name, const std::string& path, bool useCache);
    juce::File _makeInstanceFolder();

    const juce::File cacheRoot;
    mutable std::mutex cacheLock;
    juce::File instanceFolder;
    bool cacheUnusable = false;
    std::map<juce::String, CachedCopy> cache;

    JUCE_DECLARE_NON_COPYABLE(QXVBundledContentManager)
};
