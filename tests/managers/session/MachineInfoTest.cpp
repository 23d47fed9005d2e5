/*
 * Pins the keyed hash behind the machine identifier, then the identifier itself. The hash is
 * checked against published vectors, so a later test can use hmacSha256 to rebuild the expected
 * value: the first twelve hex digits of the keyed hash of the device id text.
 */
#include "managers/session/QXVMachineInfo.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <regex>

namespace
{
juce::MemoryBlock bytesOf(const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString(hex);
    return block;
}

juce::String hex(const juce::MemoryBlock& block)
{
    // Group size 0 leaves out the blanks JUCE puts between bytes by default, so the text compares
    // directly with a digest string.
    return juce::String::toHexString(block.getData(), static_cast<int>(block.getSize()), 0);
}
} // namespace

TEST(MachineIdentifier, HmacSha256MatchesTheReferenceVectors)
{
    // RFC 4231, test cases 1, 2 and 6 (a key longer than the block).
    const std::string what = "what do ya want for nothing?";
    const std::string hi = "Hi There";
    const std::string large = "Test Using Larger Than Block-Size Key - Hash Key First";
    // 131 bytes exceed the 64-byte block of SHA-256, so the key itself has to be hashed first.
    juce::MemoryBlock longKey(131, false);
    longKey.fillWith(0xaa);

    EXPECT_EQ(hex(hmacSha256(bytesOf("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), hi.data(), hi.size())),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(hex(hmacSha256(bytesOf("4a656665"), what.data(), what.size())),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hex(hmacSha256(longKey, large.data(), large.size())),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(MachineIdentifier, IsAppSpecificNeverThePlainHashOfTheDeviceId)
{
    // The empty and the one-character id must still give a full twelve-digit result.
    for (const char* deviceId : {"", "0", "4c4c4544-0042-3510-8048-b4c04f4d3532"})
    {
        SCOPED_TRACE(deviceId);
        const auto id = machineIdentifierFromDeviceId(deviceId);
        EXPECT_TRUE(std::regex_match(id.toStdString(), std::regex("[0-9a-f]{12}"))) << id;
        EXPECT_EQ(machineIdentifierFromDeviceId(deviceId), id) << "two computations agree";

        const auto plain = juce::SHA256(juce::String(deviceId).toUTF8()).toHexString().substring(0, 12);
        EXPECT_NE(id, plain);

        // The key makes the difference: another key, another identifier.
        EXPECT_NE(machineIdentifierFromDeviceId(deviceId, bytesOf("00112233445566778899aabbccddeeff")), id);
        const juce::String text(deviceId);
        const auto utf8 = text.toUTF8();
        // sizeInBytes() includes the terminating zero, which must stay out of the hash: for "0" it
        // gives 2, and one byte is hashed.
        EXPECT_EQ(id, hex(hmacSha256(machineIdentifierKey(), utf8.getAddress(), utf8.sizeInBytes() - 1))
                          .substring(0, 12));
    }
    EXPECT_NE(machineIdentifierFromDeviceId("board-1"), machineIdentifierFromDeviceId("board-2"));
}

TEST(MachineIdentifier, ThisMachinesIdentifierIsTwelveLowerCaseHexDigitsAndStable)
{
    const auto id = getMachineIdentifier();
    EXPECT_TRUE(std::regex_match(id.toStdString(), std::regex("[0-9a-f]{12}"))) << id;
    EXPECT_EQ(getMachineIdentifier(), id);
    // Shows that besides the key only the device id text goes into this machine's identifier.
    EXPECT_EQ(id, machineIdentifierFromDeviceId(getDeviceIdText()));
}
