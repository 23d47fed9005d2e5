// The state blob's two forms: the deflated one the plug-in writes and the
// plain one of earlier states, each read back to its text, with what a wrapper
// appends after it left alone, and damaged or oversized headers refused
// before anything is inflated.

#include "core/QXVStateBlob.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace
{
juce::XmlElement sampleState()
{
    juce::XmlElement state("Tessaly");
    auto* parameters = state.createNewChildElement("Parameters");
    for (int i = 0; i < 500; ++i)
        parameters->createNewChildElement("P" + juce::String(i))->setAttribute("value", i * 0.25);
    return state;
}

std::string textOf(const juce::XmlElement& xml)
{
    return xml.toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
}

juce::MemoryBlock plainOf(const std::string& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out(blob, false);
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    out.flush();
    return blob;
}

juce::MemoryBlock withTrailer(juce::MemoryBlock blob)
{
    blob.append("WRAPPER-RECORD", 14);
    return blob;
}
} // namespace

TEST(StateBlob, BothFormsReadBackToTheirTextAndIgnoreWhatFollows)
{
    const auto xml = sampleState();
    const auto text = textOf(xml);
    juce::MemoryBlock deflated;
    QXVStateBlob::write(xml, deflated);
    const auto plain = plainOf(text);
    EXPECT_TRUE(QXVStateBlob::isDeflated(deflated.getData(), deflated.getSize()));
    EXPECT_FALSE(QXVStateBlob::isDeflated(plain.getData(), plain.getSize()));
    EXPECT_LT(deflated.getSize() * 4, text.size());

    for (const auto& [name, blob] : {std::pair{"deflated", deflated}, std::pair{"plain", plain}})
    {
        SCOPED_TRACE(name);
        const auto trailed = withTrailer(blob);
        EXPECT_TRUE(QXVStateBlob::hasStateMagic(trailed.getData(), trailed.getSize()));
        EXPECT_EQ(QXVStateBlob::blobBytes(trailed.getData(), trailed.getSize()), blob.getSize());
        std::string storage;
        EXPECT_EQ(QXVStateBlob::text(trailed.getData(), trailed.getSize(), text.size(), storage), text);
        // One byte under the text's length is over the limit: refused.
        EXPECT_TRUE(
            QXVStateBlob::text(trailed.getData(), trailed.getSize(), text.size() - 1, storage).empty());
        const auto back = QXVStateBlob::toXml(trailed);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEquivalentTo(&xml, false));
    }
}

TEST(StateBlob, AHeaderThatClaimsMoreThanTheLimitIsRefusedUninflated)
{
    juce::MemoryBlock deflated;
    QXVStateBlob::write(sampleState(), deflated);
    // A gigabyte of text claimed: refused on the header, so nothing that size is made.
    auto* bytes = static_cast<char*>(deflated.getData());
    const auto claimed = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(1) << 30);
    std::memcpy(bytes + 4, &claimed, sizeof(claimed));
    std::string storage;
    EXPECT_TRUE(QXVStateBlob::text(bytes, deflated.getSize(), std::size_t(256) << 20, storage).empty());
    EXPECT_LT(storage.capacity(), std::size_t(1) << 20);

    // Too short for a header, a header with nothing after it, another magic.
    const std::string shortOnes[] = {{},
                                     "QXVZ",
                                     "VC2!",
                                     std::string("QXVZ\x01\0\0\0\x01\0\0\0", 12),
                                     std::string("QXVZ\x01\0\0\0\x01\0\0\0x", 13),
                                     "other magic"};
    for (const auto& data : shortOnes)
    {
        SCOPED_TRACE(data);
        EXPECT_TRUE(QXVStateBlob::text(data.data(), data.size(), 1000, storage).empty());
        EXPECT_EQ(QXVStateBlob::toXml(data.data(), data.size()), nullptr);
    }
}

namespace
{
// A deflated blob whose header claims `claimedBytes` of text for the stream of `text`.
juce::MemoryBlock deflatedClaiming(const std::string& text, juce::uint32 claimedBytes)
{
    auto bound = compressBound(static_cast<uLong>(text.size()));
    juce::MemoryBlock blob(12 + bound);
    auto* bytes = static_cast<char*>(blob.getData());
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(bytes + 12), &bound,
                        reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 1),
              Z_OK);
    blob.setSize(12 + bound);
    bytes = static_cast<char*>(blob.getData());
    std::memcpy(bytes, "QXVZ", 4);
    const auto claimed = juce::ByteOrder::swapIfBigEndian(claimedBytes);
    const auto streamBytes = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(bound));
    std::memcpy(bytes + 4, &claimed, 4);
    std::memcpy(bytes + 8, &streamBytes, 4);
    return blob;
}

// Text that deflates about as embedded content does: Base64 of noise.
std::string base64Noise(size_t bytes)
{
    juce::Random random(7);
    juce::MemoryBlock noise(bytes * 3 / 4);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    return noise.toBase64Encoding().toStdString();
}
} // namespace

// What a blob claims is never allocated up front: a header within the limits
// that claims more than its stream gives costs about what the stream gives,
// and a stream that inflates far beyond any real state (a deflate bomb, or a
// lying header on a small stream) is refused before inflating.
TEST(StateBlob, InflationAllocatesAsTheStreamGivesAndBombsAreRefusedUnread)
{
    constexpr size_t limit = size_t(256) << 20;
    struct Case
    {
        const char* name;
        std::string text;
        juce::uint32 claimed;
        long long maxPeakBytes;
    };
    const auto noise = base64Noise(size_t(4) << 20);
    const Case cases[] = {
        // 4 MB of text claimed as 100 MB: inflated until the stream ends short, then refused.
        {"claims 25 times what its stream gives", noise, 100u << 20, 24ll << 20},
        // 32 MB of one repeated byte deflates a thousandfold: no real state does.
        {"deflate bomb, honest header", std::string(size_t(32) << 20, ' '), 32u << 20, 1ll << 20},
        // A header just under the limit on a small stream.
        {"just under the limit on a small stream", "<Tessaly/>", (256u << 20) - 1, 1ll << 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto blob = deflatedClaiming(c.text, c.claimed);
        std::string storage;
        long long peak = 0;
        {
            tessaly::test::ScopedAllocationCount allocations;
            EXPECT_TRUE(QXVStateBlob::text(blob.getData(), blob.getSize(), limit, storage).empty());
            peak = allocations.peakBytes();
        }
        EXPECT_LT(peak, c.maxPeakBytes);
        EXPECT_LT(storage.capacity(), size_t(1) << 20) << "nothing kept of a refused blob";
    }

    // Content-like text of many megabytes, honestly claimed, still reads.
    const auto blob = deflatedClaiming(noise, static_cast<juce::uint32>(noise.size()));
    std::string storage;
    EXPECT_EQ(QXVStateBlob::text(blob.getData(), blob.getSize(), limit, storage), noise);
}
