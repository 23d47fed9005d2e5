#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Content files (".rz_wav", ".rz_table", ".rz_mp3") are stored with every byte
// combined by exclusive-or with one constant byte. The same byte scrambles and
// unscrambles, so a byte's value never depends on its position and streams
// seek freely.
namespace QXVContentCipher
{
inline constexpr juce::uint8 key = 0xA7;

// Scrambles or unscrambles `size` bytes in place (the operation is its own inverse).
void apply(void* bytes, size_t size) noexcept;
void apply(juce::MemoryBlock& block) noexcept;
} // namespace QXVContentCipher

// An input stream that unscrambles the bytes of a content file as it reads
// them from its source. Position, length and seeking are the source's.
class QXVCipherStreamInput : public juce::InputStream
{
public:
    QXVCipherStreamInput(juce::InputStream* sourceStream, bool deleteSourceWhenDone);
    ~QXVCipherStreamInput() override;

    // Gives up ownership of the source (it is no longer deleted with this stream).
    juce::InputStream* releaseSource() noexcept;

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 newPosition) override { return source->setPosition(newPosition); }

private:
    juce::InputStream* source;
    bool ownsSource;

    JUCE_DECLARE_NON_COPYABLE(QXVCipherStreamInput)
};

// An output stream that scrambles what is written before passing it on.
class QXVCipherStreamOutput : public juce::OutputStream
{
public:
    QXVCipherStreamOutput(juce::OutputStream* destinationStream, bool deleteDestinationWhenDone);
    ~QXVCipherStreamOutput() override;

    void flush() override { destination->flush(); }
    bool setPosition(juce::int64 newPosition) override { return destination->setPosition(newPosition); }
    juce::int64 getPosition() override { return destination->getPosition(); }
    bool write(const void* data, size_t numBytes) override;

private:
    juce::OutputStream* destination;
    bool ownsDestination;
    juce::HeapBlock<juce::uint8> scratch;
    size_t scratchSize = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVCipherStreamOutput)
};
