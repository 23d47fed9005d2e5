/*
 * Stores raw floats in files, hands out C-heap blocks and runs a circular float queue. The file
 * functions open and close the file within one call and report failure as -1. The queue keeps both
 * indices in 0 .. size - 1, and reads and peeks share one wrapping copy. FloatFifo has no
 * initializers, so fifoInit must run before any other queue call.
 */
#include "QXVFloatStore.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
bool usablePath(const char* path) noexcept
{
    return path != nullptr && path[0] != '\0';
}

// Closes the stream on each return path of the reading and appending code. The replacing write
// closes by hand instead, because it needs the result of fclose.
struct File
{
    std::FILE* handle = nullptr;
    ~File()
    {
        if (handle != nullptr)
            std::fclose(handle);
    }
};

// Copies n floats between the queue's ring (from slot `start`, wrapping) and a flat array.
void copyOut(const FloatFifo& q, int start, float* destination, int n) noexcept
{
    // With size 8, start 6 and n 5, first is 2: slots 6 and 7 are copied, then three floats from
    // slot 0. Without a wrap the second copy has length 0.
    const int first = std::min(n, q.size - start);
    std::memcpy(destination, q.data + start, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(destination + first, q.data, sizeof(float) * static_cast<size_t>(n - first));
}
} // namespace

int floatFileWrite(const float* data, int count, const char* path, bool append)
{
    if (!usablePath(path))
        return -1;
    // Null data counts as zero floats, so a replacing write then leaves an empty file and returns
    // 0.
    const size_t n = count > 0 && data != nullptr ? static_cast<size_t>(count) : 0;
    if (append)
    {
        File file{std::fopen(path, "a+b")};
        if (file.handle == nullptr)
            return -1;
        const size_t written = n > 0 ? std::fwrite(data, sizeof(float), n, file.handle) : 0;
        return static_cast<int>(written);
    }
    // The temporary lies in the target's directory because rename cannot cross file systems.
    // mkstemp overwrites the X's in place, so the string afterwards holds the real name.
    std::string temporary = std::string(path) + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return -1;
    // On success the stream owns the descriptor and fclose closes both; only on failure must the
    // descriptor be closed by itself.
    std::FILE* handle = ::fdopen(descriptor, "wb");
    if (handle == nullptr)
    {
        ::close(descriptor);
        std::remove(temporary.c_str());
        return -1;
    }
    const size_t written = n > 0 ? std::fwrite(data, sizeof(float), n, handle) : 0;
    // fflush comes first: fsync sees only what has left the stream's own buffer.
    const bool flushed = std::fflush(handle) == 0 && ::fsync(::fileno(handle)) == 0;
    const bool closed = std::fclose(handle) == 0;
    // The rename is evaluated last, so the old file is replaced only after each earlier step has
    // succeeded.
    if (written != n || !flushed || !closed || std::rename(temporary.c_str(), path) != 0)
    {
        std::remove(temporary.c_str());
        return -1;
    }
    return static_cast<int>(written);
}

int floatFileRead(float* data, int count, const char* path, int offset)
{
    if (!usablePath(path))
        return -1;
    File file{std::fopen(path, "rb")};
    if (file.handle == nullptr)
        return -1;
    // Widened before the multiplication, so the byte position is computed in off_t, not int.
    if (offset < 0 || ::fseeko(file.handle, static_cast<off_t>(offset) * 4, SEEK_SET) != 0)
        return -1;
    // Tested after the open and the seek, so a request for zero floats still gives -1 for a file
    // that cannot be opened.
    if (count <= 0 || data == nullptr)
        return 0;
    return static_cast<int>(std::fread(data, sizeof(float), static_cast<size_t>(count), file.handle));
}

int floatFileLength(const char* path)
{
    if (!usablePath(path))
        return -1;
    File file{std::fopen(path, "rb")};
    if (file.handle == nullptr || ::fseeko(file.handle, 0, SEEK_END) != 0)
        return -1;
    const off_t position = ::ftello(file.handle);
    if (position < 0 || position / 4 > INT_MAX)
        return -1;
    // The division drops a trailing partial float: 10 bytes give 2.
    return static_cast<int>(position / 4);
}

float* allocFloats(int n) noexcept
{
    return n > 0 ? static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(n))) : nullptr;
}

std::int32_t* allocInts(int n) noexcept
{
    return n > 0 ? static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * static_cast<size_t>(n)))
                 : nullptr;
}

double* allocDoubles(int n) noexcept
{
    return n > 0 ? static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n))) : nullptr;
}

void freeBlock(void* block) noexcept
{
    std::free(block);
}

int log2PowerOfTwo(std::uint32_t v) noexcept
{
    static constexpr int table[32] = {0,  1,  28, 2,  29, 14, 24, 3, 30, 22, 20, 15, 25, 17, 4,  8,
                                      31, 27, 13, 23, 21, 19, 16, 7, 26, 12, 18, 6,  11, 5,  10, 9};
    // v & (v - 1) clears the lowest set bit: 12 & 11 leaves 8, so 12 is refused. Zero would pass
    // that test and needs its own.
    if (v == 0u || (v & (v - 1u)) != 0u)
        return -1;
    // Multiplying by 2^k shifts the constant left by k, and its top five bits differ for each k.
    // For v = 8 the product is 0x3BE5A988, the index 7 and the result 3.
    return table[(v * 0x077CB531u) >> 27];
}

FloatFifo& fifoInit(FloatFifo& q, int capacity) noexcept
{
    // Existing storage is not freed here, so a queue in use must go through fifoFree first or its
    // block leaks.
    q.data = nullptr;
    q.writeIndex = q.readIndex = q.size = 0;
    // INT_MAX is refused because capacity + 1 must still fit in an int.
    if (capacity <= 0 || capacity >= INT_MAX)
        return q;
    q.data = static_cast<float*>(std::calloc(static_cast<size_t>(capacity) + 1, sizeof(float)));
    if (q.data != nullptr)
        q.size = capacity + 1;
    return q;
}

void fifoFree(FloatFifo& q) noexcept
{
    std::free(q.data);
    q.data = nullptr;
    q.writeIndex = q.readIndex = q.size = 0;
}

void fifoClear(FloatFifo& q) noexcept
{
    q.writeIndex = q.readIndex = 0;
    if (q.data != nullptr)
        std::memset(q.data, 0, sizeof(float) * static_cast<size_t>(q.size));
}

int fifoAvailable(const FloatFifo& q) noexcept
{
    // With size 8, write index 2 and read index 6 the difference is -4, so 4 floats are held;
    // fifoSpace then gives 3, together size - 1.
    const int a = q.writeIndex - q.readIndex;
    return a < 0 ? a + q.size : a;
}

int fifoSpace(const FloatFifo& q) noexcept
{
    // Without storage the formula below would give -1.
    if (q.size == 0)
        return 0;
    const int s = q.readIndex - q.writeIndex - 1;
    return s < 0 ? s + q.size : s;
}

bool fifoWrite(FloatFifo& q, const float* source, int n) noexcept
{
    // A queue without storage has no space, so a positive n stops here and the modulo by size is
    // never reached with 0.
    if (n < 0 || n > fifoSpace(q) || (n > 0 && source == nullptr))
        return false;
    if (n == 0)
        return true;
    const int first = std::min(n, q.size - q.writeIndex);
    std::memcpy(q.data + q.writeIndex, source, sizeof(float) * static_cast<size_t>(first));
    std::memcpy(q.data, source + first, sizeof(float) * static_cast<size_t>(n - first));
    q.writeIndex = (q.writeIndex + n) % q.size;
    return true;
}

bool fifoRead(FloatFifo& q, float* destination, int n) noexcept
{
    if (n < 0 || n > fifoAvailable(q) || (n > 0 && destination == nullptr))
        return false;
    if (n == 0)
        return true;
    copyOut(q, q.readIndex, destination, n);
    q.readIndex = (q.readIndex + n) % q.size;
    return true;
}

bool fifoPeek(const FloatFifo& q, float* destination, int n, int offset) noexcept
{
    if (q.size == 0 || n < 0 || n > q.size || offset < -q.size || offset > q.size - 1 ||
        (n > 0 && destination == nullptr))
        return false;
    // The sum lies in -size .. 2 x size - 2, so a single correction either way brings it into the
    // ring.
    int start = q.readIndex + offset;
    if (start < 0)
        start += q.size;
    if (start >= q.size)
        start -= q.size;
    // The write index must not lie among the n slots from start.
    const int distance = q.writeIndex - start < 0 ? q.writeIndex - start + q.size : q.writeIndex - start;
    // Slots before the read index count too: with size 8, read index 3, write index 5 and offset
    // -2, start is 1 and up to 4 floats can be peeked.
    if (distance < n)
        return false;
    if (n > 0)
        copyOut(q, start, destination, n);
    return true;
}
