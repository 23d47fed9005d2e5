#include "core/QXVStateBlob.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace
{
constexpr char deflatedMagic[4] = {'Q', 'X', 'V', 'Z'};
constexpr char plainMagic[4] = {'V', 'C', '2', '!'};
constexpr size_t deflatedHeaderBytes = 12;
// Fastest deflate: the text is repetitive enough that higher levels gain a
// fifth in size at twice the time.
constexpr int deflateLevel = 1;

void writeLittleEndian(char* at, juce::uint32 value)
{
    const auto le = juce::ByteOrder::swapIfBigEndian(value);
    std::memcpy(at, &le, sizeof(le));
}
// Inflates the stream into storage, which grows with what comes out (from a
// few times the stream's size, doubling, never past textBytes), so a header
// that claims more than the stream holds costs nothing. True when the stream
// is whole (its checksum tells) and gives exactly textBytes.
bool inflateGrowing(const Bytef* in, size_t inBytes, size_t textBytes, std::string& storage)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inBytes);
    constexpr size_t firstBytes = 64 * 1024;
    storage.clear();
    storage.resize(juce::jmin(textBytes, juce::jmax(firstBytes, inBytes * 4)));
    size_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK)
    {
        if (produced == storage.size())
        {
            if (produced == textBytes)
            {
                // Full: the stream must end here, without one byte more.
                Bytef extra = 0;
                stream.next_out = &extra;
                stream.avail_out = 1;
                result = inflate(&stream, Z_FINISH);
                if (stream.avail_out == 0)
                    result = Z_DATA_ERROR;
                break;
            }
            storage.resize(juce::jmin(textBytes, storage.size() * 2));
        }
        stream.next_out = reinterpret_cast<Bytef*>(storage.data() + produced);
        stream.avail_out = static_cast<uInt>(storage.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = storage.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != textBytes)
        return false;
    return true;
}
} // namespace

namespace QXVStateBlob
{
size_t maxInflatedBytes(size_t deflatedBytes) noexcept
{
    return juce::jmax(minInflatedCap, deflatedBytes * maxDeflateRatio);
}

void write(const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    juce::MemoryOutputStream text;
    xml.writeTo(text, juce::XmlElement::TextFormat().singleLine());
    const auto textBytes = static_cast<uLong>(text.getDataSize());

    auto deflatedBytes = compressBound(textBytes);
    dest.setSize(deflatedHeaderBytes + deflatedBytes, false);
    auto* out = static_cast<char*>(dest.getData());
    if (compress2(reinterpret_cast<Bytef*>(out + deflatedHeaderBytes), &deflatedBytes,
                  static_cast<const Bytef*>(text.getData()), textBytes, deflateLevel) != Z_OK)
    {
        // (Only out of memory: the bound above always fits.) The plain form is still a state.
        // (The block shrinks here, so its closing zero is written, not left to the resize.)
        dest.setSize(8 + textBytes + 1);
        out = static_cast<char*>(dest.getData());
        std::memcpy(out, plainMagic, sizeof(plainMagic));
        writeLittleEndian(out + 4, static_cast<juce::uint32>(textBytes));
        std::memcpy(out + 8, text.getData(), textBytes);
        out[8 + textBytes] = 0;
        return;
    }
    dest.setSize(deflatedHeaderBytes + deflatedBytes);
    out = static_cast<char*>(dest.getData());
    std::memcpy(out, deflatedMagic, sizeof(deflatedMagic));
    writeLittleEndian(out + 4, static_cast<juce::uint32>(textBytes));
    writeLittleEndian(out + 8, static_cast<juce::uint32>(deflatedBytes));
}

bool hasStateMagic(const void* data, size_t size) noexcept
{
    return data != nullptr && size > 8 &&
           (std::memcmp(data, deflatedMagic, 4) == 0 || std::memcmp(data, plainMagic, 4) == 0);
}

bool isDeflated(const void* data, size_t size) noexcept
{
    return data != nullptr && size > deflatedHeaderBytes && std::memcmp(data, deflatedMagic, 4) == 0;
}

size_t blobBytes(const void* data, size_t size) noexcept
{
    if (!hasStateMagic(data, size))
        return 0;
    const auto* bytes = static_cast<const char*>(data);
    if (isDeflated(data, size))
        return deflatedHeaderBytes + juce::ByteOrder::littleEndianInt(bytes + 8);
    return 9 + static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
}

std::string_view text(const void* data, size_t size, size_t maxTextBytes, std::string& storage)
{
    if (data == nullptr || size <= 8)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, plainMagic, 4) == 0)
    {
        const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
        if (length == 0 || length >= 0x80000000u)
            return {};
        const auto available = juce::jmin(static_cast<size_t>(length), size - 8);
        const auto* start = bytes + 8;
        const auto* end = static_cast<const char*>(std::memchr(start, 0, available));
        const auto textBytes = end != nullptr ? static_cast<size_t>(end - start) : available;
        if (textBytes > maxTextBytes)
            return {};
        return {start, textBytes};
    }
    if (!isDeflated(data, size))
        return {};
    const size_t textBytes = juce::ByteOrder::littleEndianInt(bytes + 4);
    const size_t deflatedBytes = juce::ByteOrder::littleEndianInt(bytes + 8);
    if (textBytes == 0 || textBytes > maxTextBytes || textBytes >= 0x80000000u || deflatedBytes == 0 ||
        deflatedBytes > size - deflatedHeaderBytes || textBytes > maxInflatedBytes(deflatedBytes))
        return {};
    if (!inflateGrowing(reinterpret_cast<const Bytef*>(bytes + deflatedHeaderBytes), deflatedBytes, textBytes,
                        storage))
    {
        storage.clear();
        storage.shrink_to_fit();
        return {};
    }
    // A zero byte ends the text, as in the plain form.
    const auto zero = storage.find('\0');
    if (zero != std::string::npos)
        storage.resize(zero);
    return storage;
}

std::unique_ptr<juce::XmlElement> toXml(const void* data, size_t size)
{
    std::string storage;
    const auto utf8 = text(data, size, std::numeric_limits<size_t>::max(), storage);
    if (utf8.empty())
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size())));
}
} // namespace QXVStateBlob
