/*
 * Converts between the plug-in's own state and the host state that wraps it, edits that state as
 * XML, and gives checks a log counter and an audio-thread runner. asHostState and pluginState are
 * inverses that share one layout: an XML element with base64 text for VST3, a binary header
 * followed by the chunk for VST2. Unusable input gives an empty block, null or false rather than
 * an exception.
 */
#include "HostState.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace tessaly::host
{
juce::MemoryBlock asHostState(juce::AudioPluginInstance& instance, bool vst3, const juce::MemoryBlock& blob)
{
    // The instance's current state serves as the template, so whatever surrounds the plug-in's
    // part is kept.
    juce::MemoryBlock own, result;
    instance.getStateInformation(own);
    if (vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(own.getData(), static_cast<int>(own.getSize()));
        auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
        if (component == nullptr)
            return {};
        // The old text must go first, or the new base64 would be appended to it.
        component->deleteAllTextElements();
        component->addTextElement(blob.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary(*xml, result);
        return result;
    }
    // A bank ("CcnK", "FBCh") holds its chunk's size at byte 156, a program ("FPCh") at byte 56;
    // the header's numbers are big-endian.
    const auto* bytes = static_cast<const char*>(own.getData());
    // 160 bytes cover the longer, bank header, so the fixed-offset reads below stay in range.
    if (own.getSize() < 160 || std::memcmp(bytes, "CcnK", 4) != 0)
        return {};
    const bool bank = std::memcmp(bytes + 8, "FBCh", 4) == 0;
    if (!bank && std::memcmp(bytes + 8, "FPCh", 4) != 0)
        return {};
    const size_t sizeAt = bank ? 156 : 56;
    result.append(bytes, sizeAt + 4);
    result.append(blob.getData(), blob.getSize());
    const auto putBig = [&result](size_t at, juce::uint32 value)
    {
        const auto big = juce::ByteOrder::swapIfLittleEndian(value);
        std::memcpy(static_cast<char*>(result.getData()) + at, &big, 4);
    };
    // Done after both appends, when the total is known. The field at byte 4 leaves out the first 8
    // bytes: a 1000-byte blob in a bank makes 1160 bytes, so 1152 goes there and 1000 at byte 156.
    putBig(4, static_cast<juce::uint32>(result.getSize() - 8));
    putBig(sizeAt, static_cast<juce::uint32>(blob.getSize()));
    return result;
}

juce::MemoryBlock pluginState(juce::AudioPluginInstance& instance, bool vst3)
{
    juce::MemoryBlock own, result;
    instance.getStateInformation(own);
    if (vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary(own.getData(), static_cast<int>(own.getSize()));
        if (auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr)
            result.fromBase64Encoding(component->getAllSubText());
        return result;
    }
    const auto* bytes = static_cast<const char*>(own.getData());
    if (own.getSize() < 160 || std::memcmp(bytes, "CcnK", 4) != 0)
        return {};
    // The chunk starts right after its 4-byte size field: 156 + 4 or 56 + 4.
    const size_t at = std::memcmp(bytes + 8, "FBCh", 4) == 0 ? 160 : 60;
    if (own.getSize() > at)
        result.append(bytes + at, own.getSize() - at);
    return result;
}

juce::XmlElement* findElement(juce::XmlElement& root, const juce::String& tag)
{
    // Depth first, with a parent tested before its children. The pointer returned belongs to the
    // tree.
    if (root.hasTagName(tag))
        return &root;
    for (auto* child : root.getChildIterator())
        if (auto* found = findElement(*child, tag))
            return found;
    return nullptr;
}

bool selectInSlotA(juce::XmlElement& root, int position, const juce::String& nodeTag)
{
    auto* slot = findElement(root, "SlotA");
    auto* connections = findElement(root, "Connections");
    if (slot == nullptr || connections == nullptr)
        return false;
    // Both attributes are written before the wiring is examined, so they stay changed even when
    // the result is false.
    slot->setAttribute("ActiveSlot", position);
    slot->setAttribute("Bypassed", 0);
    const juce::String input = "QXVStereoSendNode_SlotA_Input", output = "QXVStereoSendNode_SlotA_Output";
    juce::StringArray channels;
    for (auto* connection : connections->getChildWithTagNameIterator("Connection"))
        if (connection->getStringAttribute("SourceNode") == input &&
            connection->getStringAttribute("DestinationNode") == output)
        {
            // The first half of the detour: input to member. The channel suffix is kept for the
            // second half, so "AudioIn0" yields "0", and later AudioOut0 of the member feeds
            // AudioIn0 of the output.
            connection->setAttribute("DestinationNode", nodeTag);
            channels.add(connection->getStringAttribute("DestinationChannel")
                             .fromLastOccurrenceOf("AudioIn", false, false));
        }
    // New connections are added only after the loop above, so the child list does not grow while
    // it is being walked.
    for (const auto& channel : channels)
    {
        auto* connection = connections->createNewChildElement("Connection");
        connection->setAttribute("SourceNode", nodeTag);
        connection->setAttribute("SourceChannel", "AudioOut" + channel);
        connection->setAttribute("DestinationNode", output);
        connection->setAttribute("DestinationChannel", "AudioIn" + channel);
    }
    // A second call on the same tree finds no direct pass left and returns false.
    return !channels.isEmpty();
}

int countIndexings(const juce::File& logFile)
{
    juce::StringArray lines;
    // A missing log reads as empty text and counts 0.
    lines.addLines(logFile.loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains("Factory library indexed") ? 1 : 0;
    return count;
}

void runOnAudioThread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            work();
            done = true;
        });
    // Dispatching in 2 ms slices lets the work wait on the message thread without deadlock; a
    // plain join here would block it.
    while (!done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    // Joining before the return keeps the captured references valid for the thread's whole life.
    audio.join();
}
} // namespace tessaly::host
