#pragma once

#include <cstdint>

// Raw float files (headerless 32-bit floats in the machine's byte order,
// positions and lengths counted in floats), typed allocation, the exponent of
// a power of two and a float queue.

// Writes count floats (none for count <= 0); returns the number written or -1
// (empty path, open failure). Without the append flag the floats go to a
// temporary file beside the path that is renamed over it once complete, so a
// failed write leaves the old file as it was (and gives -1).
int floatFileWrite(const float* data, int count, const char* path, bool append);
// Reads up to count whole floats from `offset` floats into the file; returns
// the number read (0 past the end) or -1 (empty path, open or seek failure).
int floatFileRead(float* data, int count, const char* path, int offset);
// The length in whole floats, or -1 (empty path, open or seek failure, longer than INT_MAX floats).
int floatFileLength(const char* path);

// C-heap blocks of n floats, ints or doubles (null on failure or for n <= 0); freed by freeBlock.
float* allocFloats(int n) noexcept;
std::int32_t* allocInts(int n) noexcept;
double* allocDoubles(int n) noexcept;
void freeBlock(void* block) noexcept;

// k with v = 2^k; -1 when v is 0 or not a power of two.
int log2PowerOfTwo(std::uint32_t v) noexcept;

// A single-producer circular queue of floats that keeps one slot empty: at
// most size - 1 floats are held; empty when the two indices are equal. It
// takes no lock: callers that share one between threads provide their own
// exclusion. Only init allocates.
struct FloatFifo
{
    float* data;
    std::int32_t writeIndex;
    std::int32_t readIndex;
    std::int32_t size; // capacity + 1, 0 without storage
};

// Storage for `capacity` floats, zeroed; without it (capacity <= 0 or no
// memory) data is null and the sizes 0.
FloatFifo& fifoInit(FloatFifo& queue, int capacity) noexcept;
void fifoFree(FloatFifo& queue) noexcept;
// Empties the queue and zeroes the storage.
void fifoClear(FloatFifo& queue) noexcept;
// false, and nothing changes, when n floats do not fit (or n < 0).
bool fifoWrite(FloatFifo& queue, const float* source, int n) noexcept;
// false, and nothing changes, when fewer than n floats are held (or n < 0).
bool fifoRead(FloatFifo& queue, float* destination, int n) noexcept;
// Copies n floats from `offset` slots after the read index (negative: before
// it) without moving any index; false when the offset lies outside
// -size .. size - 1 or the n slots reach the write index.
bool fifoPeek(const FloatFifo& queue, float* destination, int n, int offset) noexcept;
int fifoAvailable(const FloatFifo& queue) noexcept;
int fifoSpace(const FloatFifo& queue) noexcept;
