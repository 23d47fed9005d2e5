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

juce::File getPresetsFolder();
juce::File getBundledContentFolder();
juce::File getSubPresetsFolder();
juce::File getSubPresetsSubfolder(const juce::String& name);
juce::File getUserSubPresetsFolder(const juce::String& name);

// The per-user bundle cache: $XDG_CACHE_HOME/Brenvik/Tessaly_BUNDLE_CACHE
// (default ~/.cache/...), owner-only (0700). Refuses a link or a folder owned by
// another user: then it logs and returns the path without using it.
juce::File getBundleCacheFolder();
