#pragma once

// The five tables that all instances of a kind of voice block share: built by
// the first user under the table's own lock, counted per user, and freed when
// the last user releases it. Reading a table takes no lock: a block reads it
// only between its own acquire and release.

enum class KitSharedTable
{
    resamplingKernel,
    stateVariableNoise,
    ladderNoise,
    cosineTable,
    sawResidual
};

using KitTableBuilder = void* (*)();
using KitTableDestroyer = void (*)(void*);

// Under the table's lock: builds it with `build` when it does not exist (a
// null result leaves it absent) and counts one more user. Returns the user
// count before this one.
int kitSharedTableAcquire(KitSharedTable table, KitTableBuilder build);
// Under the table's lock: frees the table with `destroy` when fewer than two
// users are counted, and counts one user less (never below 0).
void kitSharedTableRelease(KitSharedTable table, KitTableDestroyer destroy);
// The table, or null when it does not exist.
const void* kitSharedTableData(KitSharedTable table) noexcept;

// Creates the five locks at once; the first acquire would create them anyway.
void kitStaticInit();
// Does nothing.
void kitNoOperation() noexcept;

// Test hooks: the user count and how often the table was built since the program started.
int kitSharedTableUsersForTesting(KitSharedTable table);
int kitSharedTableBuildsForTesting(KitSharedTable table);
