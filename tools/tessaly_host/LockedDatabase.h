#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::host
{
struct LockedDatabaseOptions
{
    // Instances of each kind (healthy, beside the held database), alternating.
    int rounds = 7;
    // The largest ratio of the medians (beside the held database over healthy)
    // that passes, for construction and for deletion alike.
    double ratioLimit = 2.0;
    int stageTimeoutSeconds = 120;
};

// Instances constructed and deleted on the host's message thread while
// another process holds the content database in an exclusive transaction,
// against instances of the same support folder without the lock, alternating
// in one run: the medians of both, their ratios and that the library fills
// once the lock goes. Returns the process exit status.
int runLockedDatabase(const juce::File& plugin, const LockedDatabaseOptions& options);
} // namespace tessaly::host
