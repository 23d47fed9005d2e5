// The state blob's two forms: the deflated one the plug-in writes and the
// plain one of earlier states, each read back to its text, with what a wrapper
// appends after it left alone, and damaged or oversized headers refused
// before anything is inflated.

#include "core/QXVStateBlob.h"

#include <gtest/gtest.h>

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
