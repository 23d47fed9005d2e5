#pragma once

#include "core/QXVFileAccess.h"

#include <juce_core/juce_core.h>

// Where the product keeps its files. On Linux the maker's folder is
// $XDG_DATA_HOME/Brenvik (default ~/.local/share/Brenvik) and the product's
// folder is its child "Tessaly". TESSALY_SUPPORT_DIR, when set, names the
// product's folder directly (its parent then counts as the maker's folder).

// The product's support folder path; computing it creates nothing.
juce::File getProductSupportFolderPath();

// The maker's shared support folder, created when missing.
juce::File getSharedSupportFolder();

// The product's support folder, created when missing (returned even when that fails).
juce::File getProductSupportFolder();

// Creates the folder (and its parents) when nothing exists there and create is set.
juce::File getOrCreateFolder(const juce::File& folder, bool create);

// <product>/name; the product folder is created when missing, the child
// only when create is set (so a file name is never made a folder with false).
juce::File getProductSupportSubfolder(const juce::String& name, bool create);

// Each of these creates every missing level on its way (a file standing at a
// level counts as existing: nothing is made over it).
juce::File getPresetsFolder();        // <product>/Presets
juce::File getUserPresetsFolder();    // <product>/Presets/User
juce::File getBundledContentFolder(); // <product>/Bundled Content
// <product>/Presets/name, for a user pack name that is one plain path
// component (not empty, ".", "..", no separator, no control character); the
// empty file for any other name. The pack's folder is neither tested nor made.
juce::File getUserPresetPackFolder(const juce::String& packName);
juce::File getSubPresetsFolder();                             // <product>/SubPresets
juce::File getSubPresetsSubfolder(const juce::String& name);  // <product>/SubPresets/name
juce::File getUserSubPresetsFolder(const juce::String& name); // <product>/SubPresets/name/User
juce::File getUpdatesFolder();                                // <product>/Updates

// <product>/Updates/<version>/Changelog.txt; creates Updates but neither the
// version folder nor the file. The version comes from the back-end, so only
// one to four groups of digits separated by dots are accepted: any other text
// gives an empty path, a WARN line and creates nothing.
juce::File getChangelogFile(const juce::String& version);

// Whether a text is a version of one to four dot-separated groups of digits.
bool isPlainVersionText(const juce::String& version);

// The per-user bundle cache: $XDG_CACHE_HOME/Brenvik/Tessaly_BUNDLE_CACHE
// (default ~/.cache/...), owner-only (0700). Refuses a link or a folder owned by
// another user: then it logs and returns the path without using it.
juce::File getBundleCacheFolder();
