#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The plug-in state as a host stores it. It is written deflated: "QXVZ", the
// text's length and the deflated length (little-endian 32-bit each), then the
// XML text as a zlib stream. About a thirteenth of the text, which is what a
// host copies, encodes and parses at every save and restore. The framework's
// plain form ("VC2!", a length, the text, a zero byte), which earlier states
// used, is read as before. Any thread: the functions keep no state.
namespace QXVStateBlob
{
// Deflated: the host's copy of a state is small; cheap enough to write at every save.
void write(const juce::XmlElement& xml, juce::MemoryBlock& dest);

// True when the data starts as a state blob of either form does.
bool hasStateMagic(const void* data, size_t size) noexcept;
// True when the data is the deflated form.
bool isDeflated(const void* data, size_t size) noexcept;

// The bytes the blob itself takes at the start of the data (what follows, such
// as a wrapper's record, is not the blob's); 0 when the data is not one. A
// plain blob's length is as its header gives it, not checked against the data.
size_t blobBytes(const void* data, size_t size) noexcept;

// A deflated text may claim at most this many times its stream's length (and
// always minInflatedCap): the plug-in's own states deflate about 13 to 1, and
// embedded content (Base64 of audio) hardly at all, so only a lying header or
// a deflate bomb goes past it.
inline constexpr size_t maxDeflateRatio = 64;
inline constexpr size_t minInflatedCap = size_t{64} * 1024;
size_t maxInflatedBytes(size_t deflatedBytes) noexcept;

// The XML text of a blob of either form; empty when it is neither, is damaged
// or its text is longer than maxTextBytes or than maxInflatedBytes of its
// stream (both checked before inflating). A plain blob's text is viewed in
// place; a deflated one's is inflated into storage, which grows with what
// the stream gives (a header's claimed length is never allocated up front).
// A plain blob's length beyond the data is read to the end; its text ends at
// a zero byte.
std::string_view text(const void* data, size_t size, size_t maxTextBytes, std::string& storage);

// The document element of a blob of either form, through the framework's
// parser (for tools and tests; the plug-in reads through the safe XML checks).
std::unique_ptr<juce::XmlElement> toXml(const void* data, size_t size);
inline std::unique_ptr<juce::XmlElement> toXml(const juce::MemoryBlock& blob)
{
    return toXml(blob.getData(), blob.getSize());
}
} // namespace QXVStateBlob
