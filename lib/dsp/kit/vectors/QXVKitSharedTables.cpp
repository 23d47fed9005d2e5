/*
 * Keeps one lazily built block per table, with a user count and a build count. Acquire and release
 * change a slot under that table's own mutex, while readers load only the atomic pointer. The
 * release store after building pairs with the acquire load, so a reader that sees the pointer also
 * sees the finished contents.
 */
#include "QXVKitSharedTables.h"

#include <atomic>
#include <mutex>

namespace
{
constexpr int tableCount = 5;

struct Slot
{
    std::atomic<void*> data{nullptr};
    // Plain ints, because they are read and written only under the table's lock.
    int users = 0;
    int builds = 0;
};

Slot& slotOf(KitSharedTable table)
{
    static Slot slots[tableCount];
    return slots[static_cast<int>(table)];
}

std::mutex& lockOf(KitSharedTable table)
{
    static std::mutex locks[tableCount];
    return locks[static_cast<int>(table)];
}
} // namespace

int kitSharedTableAcquire(KitSharedTable table, KitTableBuilder build)
{
    Slot& slot = slotOf(table);
    const std::lock_guard<std::mutex> guard(lockOf(table));
    if (slot.data.load(std::memory_order_relaxed) == nullptr)
    {
        // After a failed build the pointer stays null and the next acquire tries again; the user
        // is counted either way.
        if (void* built = build())
        {
            slot.data.store(built, std::memory_order_release);
            ++slot.builds;
        }
    }
    return slot.users++;
}

void kitSharedTableRelease(KitSharedTable table, KitTableDestroyer destroy)
{
    Slot& slot = slotOf(table);
    const std::lock_guard<std::mutex> guard(lockOf(table));
    void* data = slot.data.load(std::memory_order_relaxed);
    if (slot.users < 2 && data != nullptr)
    {
        // Cleared before the destroy call, so later loads get null rather than a freed block.
        slot.data.store(nullptr, std::memory_order_release);
        destroy(data);
    }
    if (slot.users > 0)
        --slot.users;
}

const void* kitSharedTableData(KitSharedTable table) noexcept
{
    return slotOf(table).data.load(std::memory_order_acquire);
}

void kitStaticInit()
{
    for (int t = 0; t < tableCount; ++t)
    {
        slotOf(static_cast<KitSharedTable>(t));
        lockOf(static_cast<KitSharedTable>(t));
    }
}

void kitNoOperation() noexcept {}

int kitSharedTableUsersForTesting(KitSharedTable table)
{
    const std::lock_guard<std::mutex> guard(lockOf(table));
    return slotOf(table).users;
}

int kitSharedTableBuildsForTesting(KitSharedTable table)
{
    const std::lock_guard<std::mutex> guard(lockOf(table));
    return slotOf(table).builds;
}
