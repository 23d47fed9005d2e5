#pragma once

#include "managers/database_manager/QXVContentRecords.h"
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
// Only files that lie, links resolved, inside the product's content folders
// (or are this instance's copies) are read: a record path from elsewhere
// cannot carry an arbitrary file into a shared preset.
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
    // outside the content folders or over the size limit logs a WARN.
    void bundleWavetable(juce::ValueTree bundle, const QXVDBWavetable& record);
    // The same for a sample ("Sample"), without a cached copy.
    void bundleSample(juce::ValueTree bundle, const QXVDBSample& record);

    // Copies a user wavetable's file into this instance's cache under its
    // uuid (safe characters only) and its extension, written to a temporary
    // name and renamed. A second copy for the uuid replaces the first. False
    // when nothing was cached (factory content, no readable file inside the
    // content folders, no usable cache).
    bool cacheContentFile(const QXVDBWavetable& record);

    // The preset loader's import of embedded content: every item of the
    // state's "BinaryContent" that passes the checks of QXVEmbeddedContent is
    // written into "Bundled Content" (a temporary file renamed into place; a
    // file of that name already there is kept as it is), then
    // the bus's unbundle-success message carries the number written. Returns
    // that number. The files are not added to the content database here.
    virtual int unbundleContent(const juce::ValueTree& presetState);

    // The folders whose files may be embedded: the product support folder's
    // "Factory", "Bundled Content" and "WaveSlicer_Wavetables", and the
    // factory folder of the settings.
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
