// Raw float files in a test folder, the power-of-two exponent and the float
// queue's indices, wrap-around, refusals and peeks.

#include "dsp/kit/vectors/QXVFloatStore.h"
#include "support/AllocationCounter.h"
#include "support/RandomValues.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

using tessaly::test::randomFloats;

namespace
{
// Creates the root folder before forming the path, so a plain file name can be written at once.
// Folders inside the name are not created, which the missing-folder checks depend on.
std::string pathIn(const tessaly::test::ScopedTestFolders& folders, const char* name)
{
    folders.root().createDirectory();
    return folders.root().getChildFile(name).getFullPathName().toStdString();
}
} // namespace

TEST(FloatFiles, RoundTripBitwiseAndReadPastTheEnd)
{
    const tessaly::test::ScopedTestFolders folders;
    const auto path = pathIn(folders, "floats.raw");
    const auto data = randomFloats(100000, 1);
    // Counts, lengths and offsets are all in floats, not bytes; the last argument chooses
    // appending over replacing.
    EXPECT_EQ(floatFileWrite(data.data(), 100000, path.c_str(), false), 100000);
    EXPECT_EQ(floatFileLength(path.c_str()), 100000);
    std::vector<float> back(100000);
    EXPECT_EQ(floatFileRead(back.data(), 100000, path.c_str(), 0), 100000);
    // Comparing bytes rather than values also tells -0 from 0 and would accept a NaN that came
    // back unchanged.
    EXPECT_EQ(std::memcmp(back.data(), data.data(), sizeof(float) * data.size()), 0);

    std::vector<float> tail(50, -1.0f);
    // Only 100000 - 99980 = 20 floats remain, so a request for 50 returns 20 and just those are
    // compared.
    EXPECT_EQ(floatFileRead(tail.data(), 50, path.c_str(), 99980), 20);
    EXPECT_EQ(std::memcmp(tail.data(), data.data() + 99980, 20 * sizeof(float)), 0);
    // An offset past the end is a valid read of nothing and returns 0, whereas a negative offset
    // is an error and returns -1. Callers can tell the two apart.
    EXPECT_EQ(floatFileRead(tail.data(), 50, path.c_str(), 200000), 0);
    EXPECT_EQ(floatFileRead(tail.data(), 50, path.c_str(), -1), -1);

    // Appending, and replacing a file.
    EXPECT_EQ(floatFileWrite(data.data(), 10, path.c_str(), true), 10);
    EXPECT_EQ(floatFileLength(path.c_str()), 100010);
    // Replacing leaves nothing of the 100010 earlier floats. The three written are data[5] to
    // data[7], so the last one read back is data[7].
    EXPECT_EQ(floatFileWrite(data.data() + 5, 3, path.c_str(), false), 3);
    EXPECT_EQ(floatFileLength(path.c_str()), 3);
    EXPECT_EQ(floatFileRead(tail.data(), 50, path.c_str(), 0), 3);
    EXPECT_EQ(tail[2], data[7]);
    // Writing zero floats without appending still replaces the file, leaving it empty.
    EXPECT_EQ(floatFileWrite(data.data(), 0, path.c_str(), false), 0);
    EXPECT_EQ(floatFileLength(path.c_str()), 0);
    // No temporary files are left beside it.
    EXPECT_EQ(folders.root().getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST(FloatFiles, PartialFloatsAndFailures)
{
    const tessaly::test::ScopedTestFolders folders;
    const auto path = pathIn(folders, "odd.raw");
    {
        // The inner scope closes the stream, so its bytes are in the file before the length is
        // taken.
        std::ofstream out(path, std::ios::binary);
        const float values[2] = {1.5f, -2.0f};
        out.write(reinterpret_cast<const char*>(values), sizeof values);
        // Two stray bytes make the file 10 bytes long: 10 / 4 gives two whole floats, and the
        // remainder is neither counted nor read.
        out.write("ab", 2);
    }
    EXPECT_EQ(floatFileLength(path.c_str()), 2);
    std::vector<float> back(4, 0.0f);
    EXPECT_EQ(floatFileRead(back.data(), 4, path.c_str(), 0), 2);
    EXPECT_EQ(back[1], -2.0f);

    EXPECT_EQ(floatFileWrite(back.data(), 4, "", false), -1);
    EXPECT_EQ(floatFileRead(back.data(), 4, "", 0), -1);
    EXPECT_EQ(floatFileLength(""), -1);
    // A null path is reported as -1 like other failures, not dereferenced.
    EXPECT_EQ(floatFileLength(nullptr), -1);
    // The folder "missing" does not exist. Neither form of writing may create it, so both report
    // -1, as reading and measuring do.
    const auto missing = pathIn(folders, "missing/none.raw");
    EXPECT_EQ(floatFileRead(back.data(), 4, missing.c_str(), 0), -1);
    EXPECT_EQ(floatFileLength(missing.c_str()), -1);
    EXPECT_EQ(floatFileWrite(back.data(), 4, missing.c_str(), false), -1);
    EXPECT_EQ(floatFileWrite(back.data(), 4, missing.c_str(), true), -1);
}

TEST(FloatStore, AllocationAndPowerOfTwo)
{
    float* f = allocFloats(16);
    std::int32_t* i = allocInts(16);
    double* d = allocDoubles(16);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(d, nullptr);
    // Touches the last element of each block, the one a block sized too small would not hold.
    f[15] = 1.0f, i[15] = 2, d[15] = 3.0;
    freeBlock(f);
    freeBlock(i);
    freeBlock(d);
    // Zero and negative counts give null instead of a block, so callers must check before writing.
    EXPECT_EQ(allocFloats(0), nullptr);
    EXPECT_EQ(allocDoubles(-4), nullptr);

    EXPECT_EQ(log2PowerOfTwo(1u), 0);
    EXPECT_EQ(log2PowerOfTwo(1024u), 10);
    EXPECT_EQ(log2PowerOfTwo(2147483648u), 31);
    // The unsigned literal matters: shifting into bit 31 is well defined for it, and k = 31 is
    // part of the range.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(log2PowerOfTwo(1u << k), k);
    // Zero and numbers with more than one bit set have no exact exponent and give -1, which cannot
    // be mistaken for the 0 of input 1.
    EXPECT_EQ(log2PowerOfTwo(0u), -1);
    EXPECT_EQ(log2PowerOfTwo(3u), -1);
    EXPECT_EQ(log2PowerOfTwo(1025u), -1);
}

TEST(FloatFifo, FillsToCapacityAndRefusesMore)
{
    FloatFifo q;
    // The argument is the number of floats that can be held. The storage has one slot more, so a
    // full queue and an empty one do not end up with equal indices.
    fifoInit(q, 4);
    const float values[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(fifoWrite(q, values, 4));
    // Writes are all or nothing: with no space left even one float is refused, and the contents
    // stay as they were.
    EXPECT_FALSE(fifoWrite(q, values + 4, 1));
    EXPECT_EQ(fifoAvailable(q), 4);
    EXPECT_EQ(fifoSpace(q), 0);
    float out[5] = {};
    // Asking for more than is held takes nothing, not the four that are there, so the next read
    // still gets them all.
    EXPECT_FALSE(fifoRead(q, out, 5));
    EXPECT_EQ(fifoAvailable(q), 4);
    EXPECT_TRUE(fifoRead(q, out, 4));
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(fifoAvailable(q), 0);
    EXPECT_EQ(fifoSpace(q), 4);
    fifoFree(q);
}

TEST(FloatFifo, WrapsAroundTheEndOfItsStorage)
{
    FloatFifo q;
    fifoInit(q, 7); // size 8
    const float ones[6] = {1, 1, 1, 1, 1, 1};
    float sink[6];
    ASSERT_TRUE(fifoWrite(q, ones, 6));
    ASSERT_TRUE(fifoRead(q, sink, 6));
    // Writing and reading six floats leaves the queue empty with both indices at 6, two slots
    // before the end of the storage.
    ASSERT_EQ(q.writeIndex, q.size - 2);
    const float three[3] = {7, 8, 9};
    // Starting at slot 6, the three values land in 6, 7 and 0, and the write index becomes (6 + 3)
    // mod 8 = 1. The read below has to wrap in the same way.
    ASSERT_TRUE(fifoWrite(q, three, 3));
    EXPECT_EQ(q.data[6], 7.0f);
    EXPECT_EQ(q.data[7], 8.0f);
    EXPECT_EQ(q.data[0], 9.0f);
    EXPECT_EQ(q.writeIndex, 1);
    float out[3];
    ASSERT_TRUE(fifoRead(q, out, 3));
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{7, 8, 9}));
    fifoFree(q);
}

TEST(FloatFifo, PeeksWithoutMovingAndRefusesOutsideOffsets)
{
    FloatFifo q;
    fifoInit(q, 8); // size 9
    const float a[4] = {1, 2, 3, 4};
    float sink[2];
    fifoWrite(q, a, 4);
    fifoRead(q, sink, 2); // read index 2: 3 and 4 held, 1 and 2 before it
    float out[3] = {};
    // The last two arguments are the count and an offset from the read index. A negative offset
    // reaches back to floats already read, which stay in storage until they are overwritten.
    EXPECT_TRUE(fifoPeek(q, out, 2, 0));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_TRUE(fifoPeek(q, out, 1, -1));
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_TRUE(fifoPeek(q, out, 3, -2));
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(fifoPeek(q, out, 3, 0)); // reaches the write index
    EXPECT_EQ(fifoAvailable(q), 2);
    EXPECT_EQ(q.readIndex, 2);
    // With size 9, an offset of 9 or -10 is refused, while -9, one full turn back, is still
    // allowed.
    EXPECT_FALSE(fifoPeek(q, out, 1, 9));
    EXPECT_FALSE(fifoPeek(q, out, 1, -10));
    EXPECT_TRUE(fifoPeek(q, out, 1, -9));
    fifoFree(q);
}

TEST(FloatFifo, ClearEmptiesAndZeroes)
{
    FloatFifo q;
    fifoInit(q, 3);
    const float a[3] = {5, 6, 7};
    fifoWrite(q, a, 3);
    fifoClear(q);
    EXPECT_EQ(fifoAvailable(q), 0);
    // Runs over size rather than capacity, so the spare slot and floats already read must be
    // zeroed too, not just the indices reset.
    for (int i = 0; i < q.size; ++i)
        EXPECT_EQ(q.data[i], 0.0f);
    fifoFree(q);
    FloatFifo none;
    // A capacity of 0 gives no storage at all, not even the spare slot, and then even a peek of
    // zero floats is refused. Negative capacities behave the same.
    fifoInit(none, 0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.size, 0);
    EXPECT_FALSE(fifoWrite(none, a, 1));
    EXPECT_FALSE(fifoPeek(none, nullptr, 0, 0));
    EXPECT_EQ(fifoSpace(none), 0);
    fifoInit(none, -5);
    EXPECT_EQ(none.size, 0);
}

TEST(FloatFifo, OperationsAllocateNothing)
{
    FloatFifo q;
    fifoInit(q, 64);
    std::vector<float> block(16, 1.0f), out(16);
    // Counting starts after the queue and both vectors have their memory, so just the calls in the
    // loop and the clear are measured.
    const tessaly::test::ScopedAllocationCount allocations;
    // The storage of 65 slots is no multiple of 16, so the blocks cross its end at changing places
    // and the wrapping paths are covered as well. Every pass reads what it wrote, so the queue
    // does not fill up.
    for (int i = 0; i < 100; ++i)
    {
        fifoWrite(q, block.data(), 16);
        fifoPeek(q, out.data(), 8, -4);
        fifoRead(q, out.data(), 16);
        fifoAvailable(q);
        fifoSpace(q);
    }
    fifoClear(q);
    EXPECT_EQ(allocations.count(), 0u);
    fifoFree(q);
}
