#pragma once

#include <vector>

class QXVParameterManager;

// One host parameter's place in the engine: the node (module number) and the
// slot (local index) that its definition names.
struct TessalyRegistrationEntry
{
    int moduleNumber = -1;
    int globalIndex = -1;
    int localIndex = -1;

    friend bool operator==(const TessalyRegistrationEntry& a, const TessalyRegistrationEntry& b) noexcept
    {
        return a.moduleNumber == b.moduleNumber && a.globalIndex == b.globalIndex &&
               a.localIndex == b.localIndex;
    }
};

// The registration entries by ascending global index, from each parameter's
// definition; a missing parameter gives an entry with module and slot -1.
std::vector<TessalyRegistrationEntry> deriveRegistrationEntries(const QXVParameterManager& parameters);
