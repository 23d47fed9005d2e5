// Turns between connections writing one file: an operation that finds the
// file busy holds the turnstile while it tries again, and every outermost
// operation waits at the turnstile while another connection holds it.

#include "DatabaseTestSupport.h"

#include "managers/database_manager/QXVDatabaseAccess.h"
#include "managers/database_manager/QXVDatabaseTurnstile.h"

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace tessaly::test;

namespace
{
// The turnstile's file as another connection sees it.
class OtherConnection
{
public:
    // Opens the lock file next to the database on its own. An flock belongs to the opened file and
    // not to the process, so this lock conflicts with the layer's even though both live in one
    // program.
    explicit OtherConnection(const juce::File& database)
        : fd(::open((database.getFullPathName() + "-writers").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC,
                    0644))
    {
    }
    ~OtherConnection()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Returns at once, with false if another holder has the lock. On success the caller holds it
    // and must call release(), or operations on this database will wait.
    bool tryHold() { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }
    void release() { ::flock(fd, LOCK_UN); }

    int fd;
};

class DatabaseTurnstileTest : public ::testing::Test
{
protected:
    // The schema is created here because the tests count presets, which needs the table to exist.
    void SetUp() override
    {
        makeParentFolder(file());
        holder = std::make_unique<QXVDatabaseStorage>(file().getFullPathName().toStdString());
        holder->open();
        holder->syncSchema();
        access = std::make_unique<QXVDatabaseAccess>(&processor, &lock, &holder, &healthy);
    }

    juce::File file() const { return folders.productFolder().getChildFile("turns.db"); }

    // The access object holds pointers to the processor, the lock, the storage and the health
    // flag. It is declared last so that it is destroyed before them.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
    juce::CriticalSection lock;
    std::unique_ptr<QXVDatabaseStorage> holder;
    std::atomic<bool> healthy{true};
    std::unique_ptr<QXVDatabaseAccess> access;
};
} // namespace

TEST_F(DatabaseTurnstileTest, ABusyOperationHoldsTheTurnstileWhileItTriesAgainAndLetsGoAfter)
{
    OtherConnection other(file());
    ASSERT_GE(other.fd, 0);
    // Makes the count fail three times, so that the operation has to wait three times before it
    // succeeds.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT COUNT(*)", 1, 3, 5});
    std::vector<bool> heldElsewhereDuringWaits;
    // The first function is a clock that stands still, so the retries do not run out of time. The
    // second takes the place of the wait between two tries, and there the test looks at the
    // turnstile from outside.
    access->setRetryClockForTesting([] { return juce::int64{0}; },
                                    [&](int)
                                    {
                                        const bool mine = other.tryHold();
                                        // A lock taken by the probe is given back at once, as the
                                        // next try could otherwise be held up by the test itself.
                                        if (mine)
                                            other.release();
                                        heldElsewhereDuringWaits.push_back(!mine);
                                    });

    const auto count = access->safeOperation([&] { return holder->count<QXVDBPreset>(); });
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(heldElsewhereDuringWaits, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(other.tryHold()) << "let go once the operation is through";
    other.release();
}

TEST_F(DatabaseTurnstileTest, AnOperationWaitsWhileAnotherConnectionHoldsTheTurnstile)
{
    OtherConnection other(file());
    ASSERT_TRUE(other.tryHold());
    std::atomic<bool> released{false};
    std::atomic<bool> ranBeforeRelease{false};
    std::thread caller(
        [&]
        {
            access->safeOperation(
                [&]
                {
                    if (!released.load())
                        ranBeforeRelease = true;
                    return holder->count<QXVDBPreset>();
                });
        });
    // Gives the thread time to reach the turnstile. On a slow machine it may arrive later, which
    // makes the check weaker but cannot make it fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the lock is released: an operation let through by the release is then certain to
    // read true.
    released = true;
    other.release();
    caller.join();
    EXPECT_FALSE(ranBeforeRelease.load());
}

TEST_F(DatabaseTurnstileTest, ANestedOperationAndAMemoryDatabaseNeverWait)
{
    // Nested: the outer operation already passed; the inner one does not wait
    // even though another connection now holds the turnstile.
    OtherConnection other(file());
    const auto inner = access->safeOperation(
        [&]
        {
            // This succeeds because the outer operation met no busy file and so does not hold the
            // turnstile itself. An inner operation that waited would wait for a lock released only
            // on its own thread, two lines later.
            EXPECT_TRUE(other.tryHold());
            const auto value = access->safeOperation([&] { return holder->count<QXVDBPreset>(); });
            other.release();
            // A failed count becomes -1, which differs from the 0 of an empty table.
            return value.value_or(-1);
        });
    EXPECT_EQ(inner, 0);

    QXVDatabaseTurnstile memory(":memory:", 5000);
    EXPECT_FALSE(memory.isActive());
    // A memory database has no file to share, so holding its turnstile has no effect.
    memory.hold();
    EXPECT_FALSE(memory.isHeld());
    QXVDatabaseTurnstile real(file().getFullPathName().toStdString(), 5000);
    EXPECT_TRUE(real.isActive());
}
