/*
 * Wraps a stream so that bytes are XORed with one key on their way through, after reading or
 * before writing. XOR undoes itself, so the same function scrambles and unscrambles. The key does
 * not depend on the position, so reading can resume anywhere without cipher state.
 */
#include "QXVCipherStream.h"

#include <algorithm>

namespace QXVContentCipher
{
void apply(void* bytes, size_t size) noexcept
{
    auto* data = static_cast<juce::uint8*>(bytes);
    for (size_t i = 0; i < size; ++i)
        data[i] ^= key;
}

void apply(juce::MemoryBlock& block) noexcept
{
    apply(block.getData(), block.getSize());
}
} // namespace QXVContentCipher

QXVCipherStreamInput::QXVCipherStreamInput(juce::InputStream* sourceStream, bool deleteSourceWhenDone)
    : source(sourceStream), ownsSource(deleteSourceWhenDone)
{
    jassert(source != nullptr);
}

QXVCipherStreamInput::~QXVCipherStreamInput()
{
    if (ownsSource)
        delete source;
}

juce::InputStream* QXVCipherStreamInput::releaseSource() noexcept
{
    // Only ownership ends here; the pointer stays, so the source must outlive any further read
    // through this stream.
    ownsSource = false;
    return source;
}

int QXVCipherStreamInput::read(void* destBuffer, int maxBytesToRead)
{
    const int count = source->read(destBuffer, maxBytesToRead);
    // Only the bytes actually delivered are changed; the rest of the buffer stays as it was.
    if (count > 0)
        QXVContentCipher::apply(destBuffer, static_cast<size_t>(count));
    return count;
}

QXVCipherStreamOutput::QXVCipherStreamOutput(juce::OutputStream* destinationStream,
                                             bool deleteDestinationWhenDone)
    : destination(destinationStream), ownsDestination(deleteDestinationWhenDone)
{
    jassert(destination != nullptr);
}

QXVCipherStreamOutput::~QXVCipherStreamOutput()
{
    if (ownsDestination)
        delete destination;
}

bool QXVCipherStreamOutput::write(const void* data, size_t numBytes)
{
    constexpr size_t chunk = 16384;
    if (scratchSize == 0)
    {
        scratch.malloc(chunk);
        scratchSize = chunk;
    }
    const auto* bytes = static_cast<const juce::uint8*>(data);
    while (numBytes > 0)
    {
        const size_t count = std::min(numBytes, scratchSize);
        // The caller's data is const, so it is scrambled in a copy: 40000 bytes go out as 16384,
        // 16384 and 7232.
        std::copy(bytes, bytes + count, scratch.get());
        QXVContentCipher::apply(scratch.get(), count);
        // Chunks before the failed one have already been written.
        if (!destination->write(scratch.get(), count))
            return false;
        bytes += count;
        numBytes -= count;
    }
    return true;
}
