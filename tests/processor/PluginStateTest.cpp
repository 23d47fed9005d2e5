// The plug-in state blob: its bytes, a round trip of the preset state, the
// session tree and the preset record, and every way a blob from outside can
// be damaged.

#include "TessalyAudioProcessor.h"
#include "constants/QXVModuleIds.h"
#include "constants/QXVSettingsKeys.h"
#include "core/LogTestSupport.h"
#include "core/QXVStateBlob.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/BackendAddressSetting.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace tessaly::test;

namespace
{
// Saves the way a host does. The tests compare two such blobs byte for byte to see whether a load
// in between changed the processor.
juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

// Packs text by hand in the framework's plain form, so that text which does not parse can be
// packed too; `copyXmlToBinary` needs a finished element. "plain text" gives 4 + 4 + 10 + 1 = 19
// bytes: magic, length, text, and a zero that the length does not count.
juce::MemoryBlock blobOf(const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out(blob, false);
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(xmlText.getNumBytesAsUTF8()));
    out.write(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte(0);
    // The stream grows the block ahead of need, and flushing trims it to the bytes written. Its
    // destructor trims as well, but runs only after the return value has been formed.
    out.flush();
    return blob;
}

// Reads the deflated and the plain form alike. The result is null for a blob that is refused, so a
// caller unsure of its blob checks before using it.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& blob)
{
    return QXVStateBlob::toXml(blob);
}

// A state in the framework's plain form, as earlier versions wrote it.
juce::MemoryBlock plainOf(const juce::MemoryBlock& blob)
{
    // The parsed XML is dereferenced unchecked below, so the argument must be a readable state,
    // such as one the engine has just written.
    juce::MemoryBlock plain;
    juce::AudioProcessor::copyXmlToBinary(*xmlOf(blob), plain);
    return plain;
}

// Gives a test its own processor, temporary folders and back-end address. Blobs made from this
// processor are mostly loaded back into it, so a test marks or changes the state between saving
// and loading to tell the two apart.
class PluginState : public ::testing::Test
{
protected:
    // Hands out the live record, so assigning to its fields changes what the next save writes.
    QXVPresetMeta& meta(TessalyAudioProcessor& p) { return p.getPresetManager()->getPresetMeta(); }
    // A ValueTree is a handle to shared data: setting a property on the returned copy changes the
    // node's own state.
    juce::ValueTree synthState(TessalyAudioProcessor& p) { return p.getGraph()->getNode(52)->nodeState; }

    // The engine's blob with its XML edited.
    template <typename Edit> juce::MemoryBlock editedBlob(Edit&& edit)
    {
        // Starts from what the processor holds at this moment, including what an earlier load in
        // the same test left there. The processor itself is not changed. The result is in the
        // plain form, so it differs from `stateOf` in its bytes even when the edit does nothing.
        auto xml = xmlOf(stateOf(processor));
        edit(*xml);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary(*xml, blob);
        return blob;
    }
    void load(const juce::MemoryBlock& blob)
    {
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }

    // Members are built in this order and destroyed in reverse: the folders and the back-end
    // address are in place before the processor starts up, and the processor is gone before they
    // are.
    ScopedTestFolders folders;
    // The start-up check goes to a back-end whose answers say nothing of the
    // connection: the browser stays undecided, so nothing but a test's own
    // calls changes the state.
    tessaly::test::FakeBackend undecided;
    tessaly::test::BackendAddressSetting address{redirectingInALoop(undecided).baseUrl()};
    TessalyAudioProcessor processor;
};
} // namespace

TEST_F(PluginState, TheBlobIsThePresetStateAndTheSessionDeflated)
{
    const auto blob = stateOf(processor);
    // Stops here for a blob without a stream after its 12 header bytes; the reads at offsets 4 and
    // 8 and the size minus 12 below depend on it.
    ASSERT_GT(blob.getSize(), 12u);
    const auto* bytes = static_cast<const char*>(blob.getData());
    EXPECT_EQ(std::memcmp(bytes, "QXVZ", 4), 0);
    const auto textBytes = juce::ByteOrder::littleEndianInt(bytes + 4);
    // The header is the magic at 0, the text's length at 4 and the stream's length at 8, both
    // little-endian. The stream has to fill the rest exactly: a blob of 1012 bytes states 1000.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 8), static_cast<juce::uint32>(blob.getSize() - 12));

    // The rest is a zlib stream of the text, which the header's length gives.
    juce::MemoryInputStream stream(bytes + 12, blob.getSize() - 12, false);
    juce::GZIPDecompressorInputStream inflated(stream);
    const auto text = inflated.readEntireStreamAsString();
    EXPECT_EQ(static_cast<juce::uint32>(text.getNumBytesAsUTF8()), textBytes);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring(0, 60);
    EXPECT_FALSE(text.containsAnyOf("\r\n")) << "the header and one line";
    // What a host copies, encodes and parses at each save and restore.
    EXPECT_LT(blob.getSize() * 8, static_cast<size_t>(textBytes)) << "at most an eighth of the text";

    const auto xml = xmlOf(blob);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Tessaly");
    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add(child->getTagName());
    // The embedded content comes with the preset state (bundling is on by default).
    EXPECT_EQ(children, juce::StringArray(
                            {"Meta", "App_State", "BinaryContent", "SessionInfo", "session_preset_meta"}));
    const auto* record = xml->getChildByName("session_preset_meta");
    // Names are checked by position, so this pins the order of the attributes as well as their
    // presence.
    ASSERT_EQ(record->getNumAttributes(), 4);
    EXPECT_EQ(record->getAttributeName(0), "preset_file_path");
    EXPECT_EQ(record->getAttributeName(1), "preset_file_name");
    EXPECT_EQ(record->getAttributeName(2), "preset_file_pack");
    EXPECT_EQ(record->getAttributeName(3), "preset_file_uid");
    const auto* meta = xml->getChildByName("Meta");
    EXPECT_EQ(meta->getStringAttribute("PRODUCT_ID"), "tessaly");
    // A literal, as in the test of a newer major version below; both have to follow the version
    // that the engine writes.
    EXPECT_EQ(meta->getStringAttribute("VERSION"), "2.2.1");
    // The tests that compare saves before and after a load depend on this: without it, a
    // difference would not prove that the load changed something.
    EXPECT_EQ(stateOf(processor), blob) << "two reads give the same bytes";
}

TEST_F(PluginState, ARoundTripRestoresThePresetStateTheSessionAndTheRecord)
{
    // One value goes into each kind of storage that a save gathers: a node's tree, a parameter,
    // the session tree and, further down, the preset record.
    synthState(processor).setProperty("Marker", "round trip", nullptr);
    // 0.375 is 3/8, exact in binary, so a difference after the round trip is not a rounding of the
    // number chosen here.
    processor.getParameterManager()->getParameter(200)->setValue(0.375f);
    processor.getSessionInfo()->tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    setParameterLocked(*processor.getSessionInfo(), "QXVTessalyNode_Main_GranularLevel", true);
    const auto presetFile = folders.root().getChildFile("Pads/Warm.xml");
    presetFile.create();
    auto& record = meta(processor);
    record.path = presetFile.getFullPathName();
    record.name = "Warm";
    record.pack = "Pads";
    record.uid = "1234";
    const auto blob = stateOf(processor);

    TessalyAudioProcessor second;
    second.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(synthState(second)["Marker"].toString(), "round trip");
    EXPECT_FLOAT_EQ(second.getParameterManager()->getParameter(200)->getValue(), 0.375f);
    // The whole session comes back; a saved session counts as reported.
    auto expected = processor.getSessionInfo()->tree.createCopy();
    // Changed on a deep copy, because a second handle to the session tree would alter the first
    // processor's session too.
    expected.setProperty("IS_NEW_SESSION", false, nullptr);
    EXPECT_TRUE(second.getSessionInfo()->tree.isEquivalentTo(expected));
    EXPECT_FALSE(static_cast<bool>(second.getSessionInfo()->tree["IS_NEW_SESSION"]));
    EXPECT_DOUBLE_EQ(second.getSessionInfo()->getBpmScalar(), 2.0) << "the audio thread's copy follows";
    EXPECT_EQ(meta(second).path, presetFile.getFullPathName());
    EXPECT_EQ(meta(second).name, "Warm");
    EXPECT_EQ(meta(second).pack, "Pads");
    EXPECT_EQ(meta(second).uid, "1234");
    EXPECT_TRUE(meta(second).loaded);
    EXPECT_EQ(stateOf(second), blob) << "and reads back byte for byte";
}

TEST_F(PluginState, RefusedBlobsChangeNothing)
{
    juce::String deep;
    for (int i = 0; i < 65; ++i)
        deep << "<e>";
    // The plain form's header: a length at 4. The deflated form's: the text's
    // length at 4, the stream's at 8.
    const auto deflated = stateOf(processor);
    // Both forms hold the same valid state, so a row made from either of them by one changed word
    // or byte is refused for that change alone.
    const auto plain = plainOf(deflated);
    // Counts in 32-bit words, so word 1 is offset 4 and word 2 is offset 8. The blob comes by
    // value and the shared originals stay intact for the other rows.
    const auto withWord = [](juce::MemoryBlock blob, int word, juce::uint32 value)
    {
        static_cast<juce::uint32*>(blob.getData())[word] = juce::ByteOrder::swapIfBigEndian(value);
        return blob;
    };
    const auto withByte = [](juce::MemoryBlock blob, size_t at, char value)
    {
        static_cast<char*>(blob.getData())[at] = value;
        return blob;
    };
    const auto textBytes = juce::ByteOrder::littleEndianInt(static_cast<const char*>(deflated.getData()) + 4);
    // The true length of the stream. The row that states one more than this points one byte past
    // the end of the blob.
    const auto streamBytes = static_cast<juce::uint32>(deflated.getSize() - 12);
    // A well-formed deflated blob of text that is not XML.
    juce::MemoryBlock deflatedOfNotXml;
    {
        const juce::String text("plain text");
        juce::MemoryOutputStream out(deflatedOfNotXml, false);
        out.write("QXVZ", 4);
        out.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
        juce::MemoryBlock stream;
        {
            // These two end before the stream is measured: first the compressor, which writes out
            // what it still holds, then the memory stream, which trims the block. Without the
            // inner braces the length written next would be taken from an unfinished stream.
            juce::MemoryOutputStream streamOut(stream, false);
            juce::GZIPCompressorOutputStream zlib(streamOut);
            zlib.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        out.writeInt(static_cast<int>(stream.getSize()));
        out.write(stream.getData(), stream.getSize());
    }

    // The length rows sit on edges: 2^31 is the first value that turns negative as a signed 32-bit
    // int, and 2^32 - 1 becomes -1. The deflated form must state its text length exactly, one byte
    // off either way being refused, whereas the plain form tolerates a positive length beyond its
    // data, as a later test shows.
    const struct
    {
        const char* name;
        juce::MemoryBlock blob;
    } cases[] = {
        {"8 bytes", juce::MemoryBlock(plain.getData(), 8)},
        {"other magic", withByte(plain, 0, 'X')},
        {"length 0", withWord(plain, 1, 0)},
        {"length 2^31", withWord(plain, 1, 0x80000000u)},
        {"length 2^32 - 1", withWord(plain, 1, 0xffffffffu)},
        {"byte 8 zero", withByte(plain, 8, 0)},
        {"malformed XML", blobOf("<Tessaly><Meta></Tessaly>")},
        {"not XML", blobOf("plain text")},
        {"doctype", blobOf("<!DOCTYPE t [<!ENTITY e \"x\">]><Tessaly>&e;</Tessaly>")},
        {"65 levels", blobOf(deep)},
        {"deflated, 12 bytes", juce::MemoryBlock(deflated.getData(), 12)},
        {"deflated, text length 0", withWord(deflated, 1, 0)},
        {"deflated, text length one short", withWord(deflated, 1, textBytes - 1)},
        {"deflated, text length one over", withWord(deflated, 1, textBytes + 1)},
        {"deflated, text length 2^31", withWord(deflated, 1, 0x80000000u)},
        {"deflated, stream length 0", withWord(deflated, 2, 0)},
        {"deflated, stream length beyond the data", withWord(deflated, 2, streamBytes + 1)},
        {"deflated, stream cut short", juce::MemoryBlock(deflated.getData(), deflated.getSize() - 40)},
        {"deflated, a byte of the stream changed", withByte(deflated, deflated.getSize() / 2, 0x55)},
        {"deflated, not XML", deflatedOfNotXml},
    };

    // Set after the blobs above were made, so none of them holds this marker. A load that got
    // through, even in part, could replace the session and lose it, which the comparison would
    // show.
    processor.getSessionInfo()->tree.setProperty("Marker", "before", nullptr);
    const auto before = stateOf(processor);
    // The processor is not reset between rows: all of them are measured against the same save, so
    // a change that slipped through in one row also fails the rows after it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        load(c.blob);
        EXPECT_EQ(stateOf(processor), before);
    }
}

TEST_F(PluginState, AStateInThePlainFormOfEarlierVersionsLoads)
{
    synthState(processor).setProperty("Marker", "plain", nullptr);
    const auto blob = stateOf(processor);
    // Removed again before loading, so that finding the marker afterwards proves it came from the
    // blob.
    synthState(processor).removeProperty("Marker", nullptr);
    load(plainOf(blob));
    EXPECT_EQ(synthState(processor)["Marker"].toString(), "plain");
    EXPECT_EQ(stateOf(processor), blob) << "and is written deflated again, byte for byte";
}

TEST_F(PluginState, ALengthBeyondTheDataIsReadToTheEnd)
{
    synthState(processor).setProperty("Marker", "long", nullptr);
    auto blob = plainOf(stateOf(processor));
    synthState(processor).removeProperty("Marker", nullptr);
    // Drop the zero byte and claim more than there is.
    blob.setSize(blob.getSize() - 1);
    // 0x10000000 is 268435456, positive as a signed int and far more than the blob holds. This
    // sets it apart from the refused lengths, which are zero or negative as a signed int.
    static_cast<juce::uint32*>(blob.getData())[1] = juce::ByteOrder::swapIfBigEndian(0x10000000u);
    load(blob);
    EXPECT_EQ(synthState(processor)["Marker"].toString(), "long");
}

TEST_F(PluginState, ThePresetRecordFallsBackToItsDefaults)
{
    // The lambdas below capture this file by reference, so it has to be declared before the table
    // and outlive it. Creating it is what separates the two rows with an empty name.
    const auto existing = folders.root().getChildFile("Bright Keys.xml");
    existing.create();
    const struct
    {
        const char* name;
        std::function<void(juce::XmlElement&)> edit;
        // The values expected after the load; `name_` has its underscore because `name` is already
        // the row's label.
        juce::String path, name_, pack, uid;
    } cases[] = {
        {"no attributes",
         [](juce::XmlElement& x) { x.getChildByName("session_preset_meta")->removeAllAttributes(); }, "",
         "Default", "User", "NA"},
        {"no record",
         [](juce::XmlElement& x) { x.removeChildElement(x.getChildByName("session_preset_meta"), true); }, "",
         "Default", "User", "NA"},
        {"empty name, existing path",
         [&existing](juce::XmlElement& x)
         {
             auto* r = x.getChildByName("session_preset_meta");
             r->setAttribute("preset_file_path", existing.getFullPathName());
             r->setAttribute("preset_file_name", "");
         },
         existing.getFullPathName(), "Bright Keys", "User", "NA"},
        {"empty name, missing path",
         [&existing](juce::XmlElement& x)
         {
             auto* r = x.getChildByName("session_preset_meta");
             // A sibling that is not created: the path is kept as stored, but no name is taken
             // from it, so the name stays empty. With the existing file, "Bright Keys.xml" gives
             // "Bright Keys".
             r->setAttribute("preset_file_path", existing.getSiblingFile("gone.xml").getFullPathName());
             r->setAttribute("preset_file_name", "");
         },
         existing.getSiblingFile("gone.xml").getFullPathName(), "", "User", "NA"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The blob is built from the processor as the previous row left it. The rows with an empty
        // name therefore find "User" and "NA" already in the record, put there by the defaults of
        // the first two rows, and change just path and name.
        load(editedBlob(c.edit));
        EXPECT_EQ(meta(processor).path, c.path);
        EXPECT_EQ(meta(processor).name, c.name_);
        EXPECT_EQ(meta(processor).pack, c.pack);
        EXPECT_EQ(meta(processor).uid, c.uid);
    }
}

TEST_F(PluginState, APresetPathFromOutsideIsKeptOnlyWhenPlainAndAbsolute)
{
    // 4097 characters with the slash. It is absolute and has no odd character, so its length is
    // the one thing that can rule it out.
    const juce::String tooLong = "/" + juce::String::repeatedString("a", 4096);
    for (const auto& path :
         {juce::String("relative/x.xml"), juce::String("~/x.xml"), tooLong, juce::String("/a&#0;b.xml")})
    {
        SCOPED_TRACE(path.substring(0, 30));
        // Stores a placeholder first and swaps in the path once the XML is text. Set as an
        // attribute directly, the "&" of "&#0;" would be escaped, and the parser would see those
        // four characters instead of a reference to character 0.
        auto blob =
            editedBlob([](juce::XmlElement& x)
                       { x.getChildByName("session_preset_meta")->setAttribute("preset_file_path", "@"); });
        auto xmlText = xmlOf(blob)->toString(juce::XmlElement::TextFormat().singleLine());
        xmlText = xmlText.replace("preset_file_path=\"@\"", "preset_file_path=\"" + path + "\"");
        load(blobOf(xmlText));
        EXPECT_TRUE(meta(processor).path.isEmpty());
    }
    // Reads the log after all four loads, so it expects at least one line for each path.
    EXPECT_GE(
        linesContaining(ScopedTestFolders::readLog(), "preset path is not a usable absolute path").size(),
        4u);
}

TEST_F(PluginState, TheSessionTreeIsKeptWithoutAStoredOneAndFollowsTheValueRules)
{
    auto& session = *processor.getSessionInfo();
    const auto id = session.tree["SESSION_ID"].toString();
    session.tree.setProperty("Marker", "kept", nullptr);
    // Without a stored session the present tree has to survive the load, id and marker included.
    load(
        editedBlob([](juce::XmlElement& x) { x.removeChildElement(x.getChildByName("SessionInfo"), true); }));
    EXPECT_EQ(session.tree["Marker"].toString(), "kept");
    EXPECT_EQ(session.tree["SESSION_ID"].toString(), id);

    // Taken out before the blob is made and put back after it, so the stored session lacks a
    // marker that the present one has. That is how a replaced tree can be told from a merged one.
    session.tree.removeProperty("Marker", nullptr);
    const auto stored = editedBlob(
        [](juce::XmlElement& x)
        {
            auto* element = x.getChildByName("SessionInfo");
            // Both values break the rules for their setting. The load still takes the session,
            // with the scalar at 1.0 and a well-formed id in place of the stored text.
            element->setAttribute("GLOBAL_BPM_SCALAR", "nan");
            element->setAttribute("SESSION_ID", "not an id");
        });
    session.tree.setProperty("Marker", "present", nullptr);
    load(stored);
    EXPECT_DOUBLE_EQ(session.getBpmScalar(), 1.0);
    EXPECT_TRUE(QXVSettingRules::isWellFormedSessionId(session.tree["SESSION_ID"].toString()));
    EXPECT_FALSE(session.tree.hasProperty("Marker")) << "a stored session replaces the present one";
}

TEST_F(PluginState, StatesFromOtherThreadsAreAppliedBeforeTheCallReturns)
{
    synthState(processor).setProperty("Marker", "threaded", nullptr);
    const auto blob = stateOf(processor);
    synthState(processor).removeProperty("Marker", nullptr);

    // The calling thread takes the message thread's lock (the message thread
    // dispatches meanwhile, as the plug-in's does inside a host) and applies
    // the state itself; a read on another thread does the same.
    std::atomic<bool> done{false};
    // This flag and the blob below are plain objects written on the host thread. They are read
    // here only after `join`, which orders the accesses; `done` is atomic because it is polled
    // while that thread still runs.
    bool appliedOnReturn = false;
    juce::MemoryBlock fromWorker;
    std::thread host(
        [&]
        {
            processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
            appliedOnReturn = synthState(processor).hasProperty("Marker");
            processor.getStateInformation(fromWorker);
            done = true;
        });
    ASSERT_TRUE(dispatchUntil([&] { return done.load(); }, 10000));
    host.join();
    EXPECT_TRUE(appliedOnReturn);
    EXPECT_EQ(fromWorker, blob);
}

TEST_F(PluginState, MutatedBlobsNeverCrashAndRefusedOnesChangeNothing)
{
    // A small valid state keeps the accepted loads cheap; the mutations are
    // what a damaged project file holds.
    juce::Random random(0x5eed);
    // The seed is fixed, so a run repeats the same mutations and the index printed by a failure
    // leads back to its blob.
    const auto good = stateOf(processor);
    auto small = xmlOf(good);
    auto* app = small->getChildByName("App_State");
    app->deleteAllChildElementsWithTagName("Parameters");
    auto* nodes = app->getChildByName("Node_Properties");
    while (nodes->getNumChildElements() > 3)
        nodes->removeChildElement(nodes->getChildElement(3), true);
    app->getChildByName("Connections")->deleteAllChildElements();
    juce::MemoryBlock base;
    juce::AudioProcessor::copyXmlToBinary(*small, base);
    load(base);
    // Saved after loading the small state, so it is what the processor holds then and not the
    // bytes of `base`.
    auto reference = stateOf(processor);

    int refused = 0;
    for (int i = 0; i < 10000; ++i)
    {
        auto blob = base;
        auto* bytes = static_cast<juce::uint8*>(blob.getData());
        // About one blob in four is cut to a length from 0 up to one byte less than the whole; the
        // others get one to four bit flips. With `nextInt(4)` giving 3, `flips` starts at 4 and
        // the body runs for 3, 2, 1 and 0.
        if (random.nextInt(4) == 0)
            blob.setSize(static_cast<size_t>(random.nextInt(static_cast<int>(base.getSize()))));
        else
            for (int flips = 1 + random.nextInt(4); --flips >= 0;)
                bytes[random.nextInt(static_cast<int>(blob.getSize()))] ^=
                    static_cast<juce::uint8>(1 << random.nextInt(8));
        // Null means refused. Asking this first spares most of the 10000 rounds a full load and
        // save.
        if (processor.readStateBlob(blob.getData(), blob.getSize()) == nullptr)
        {
            ++refused;
            // Every fiftieth refusal is loaded in full to see that nothing moves.
            if (refused % 50 == 0)
            {
                load(blob);
                ASSERT_EQ(stateOf(processor), reference) << i;
            }
            continue;
        }
        // An accepted mutation may rightly change the state, so the reference is taken anew after
        // loading it; otherwise the next refused blob would be compared with an outdated save.
        if (i % 25 == 0)
        {
            load(blob);
            reference = stateOf(processor);
        }
    }
    // Keeps the test from passing with hardly a refusal. More than 1000 of them also means at
    // least 20 full loads, at one in fifty.
    EXPECT_GT(refused, 1000);
}

namespace
{
// Counts over the whole log so far, start-up included, so callers compare with an earlier count or
// expect totals that grow from row to row.
int logLinesWith(const juce::String& level, const juce::String& text)
{
    int count = 0;
    for (const auto& line : readLogLines())
        if (line.level.trim() == level && line.text.contains(text))
            ++count;
    return count;
}
} // namespace

// Another plug-in's blob (the framework's plain form of its own XML, or bytes
// of its own) changes nothing and is said once.
TEST_F(PluginState, AnotherPlugInsBlobIsIgnoredWithOneLine)
{
    // Packed by the framework itself, so the header is valid and the refusal has to come from the
    // document element.
    juce::MemoryBlock otherXml;
    juce::AudioProcessor::copyXmlToBinary(
        *juce::parseXML("<PARAMETERS><PARAM id=\"gain\" value=\"0.5\"/></PARAMETERS>"), otherXml);
    juce::MemoryBlock otherBytes(400);
    juce::Random(3).fillBitsRandomly(otherBytes.getData(), otherBytes.getSize());
    // Fixes the first four bytes, so the random data cannot happen to begin with a magic that the
    // reader knows.
    std::memcpy(otherBytes.getData(), "CcnK", 4);
    const struct
    {
        const char* name;
        juce::MemoryBlock blob;
        const char* line;
    } cases[] = {
        {"another plug-in's XML", otherXml, "its document element is \"PARAMETERS\""},
        {"another plug-in's bytes", otherBytes, "400 bytes without a state header"},
    };
    processor.getSessionInfo()->tree.setProperty("Marker", "before", nullptr);
    const auto before = stateOf(processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int warnings = logLinesWith("WARN", "");
        load(c.blob);
        EXPECT_EQ(stateOf(processor), before);
        // The log is not cleared between rows, so the total is the row's position: 1 after the
        // first, 2 after the second.
        EXPECT_EQ(logLinesWith("WARN", "Ignoring a plug-in state that is not Tessaly's"), &c - cases + 1);
        EXPECT_EQ(logLinesWith("WARN", c.line), 1);
        EXPECT_EQ(logLinesWith("WARN", ""), warnings + 1) << "one line for the blob";
    }
}

// A state whose values are all damaged (no number, infinity, far out of range)
// restores what it can and sums up the rest in one line, by kind with a count.
TEST_F(PluginState, DamagedValuesOfARestoreAreSummedUpInOneLine)
{
    // Filled in by the lambda, which `editedBlob` runs before it returns, so the count is ready
    // for the check below.
    int children = 0;
    const auto blob = editedBlob(
        [&children](juce::XmlElement& xml)
        {
            auto* parameters = xml.getChildByName("App_State")->getChildByName("Parameters");
            for (auto* child : parameters->getChildIterator())
            {
                // Goes round the three kinds of damage, so children 0, 3, 6 get "nan", 1, 4, 7 get
                // "inf" and 2, 5, 8 get "1e308".
                const int kind = children++ % 3;
                child->setAttribute("mapped_value", kind == 0 ? "nan" : kind == 1 ? "inf" : "1e308");
                // Leaves the damaged number as the child's one stored value, with no second value
                // beside it.
                child->removeAttribute("unmapped_value");
            }
            // The value is fine but the name belongs to no parameter, which accounts for the "1
            // child" in the summary.
            parameters->createNewChildElement("QXVNoSuchNode_Main_Gone")->setAttribute("mapped_value", 0.5);
        });
    ASSERT_GT(children, 1000);
    const int warnings = logLinesWith("WARN", "");
    load(blob);
    EXPECT_EQ(logLinesWith("WARN", "Parameter state: "), 1);
    for (const auto* kind :
         {" values out of range clamped (first: ", " values with no finite mapped_value skipped",
          ", 1 child that names no parameter skipped"})
        EXPECT_EQ(logLinesWith("WARN", kind), 1) << kind;
    // Leaves room for two warnings besides the summary. One line for each damaged child would add
    // more than a thousand.
    EXPECT_LE(logLinesWith("WARN", ""), warnings + 3) << ScopedTestFolders::readLog();
}

// A node reset clears its whole state, "Bypassed" with it; the graph keeps the
// node as it was until a state says otherwise. A later state load sets the
// bypass of every node from that state, also of a node reset before.
TEST_F(PluginState, ANodeResetBeforeALoadTakesTheLoadedBypass)
{
    auto& graph = *processor.getGraph();
    // A node whose bypass only its property sets (the effect rack's slots and
    // the unrouted modulators choose their nodes' bypass themselves).
    constexpr int manipulator = 51;
    // Ties the number to the node meant here, so a renumbering fails at this line and not in the
    // bypass checks below.
    ASSERT_EQ(QXVModuleIds::moduleIdForNumber(manipulator), "QXVMidiManipulatorNode_Main");
    for (const bool storedBypass : {true, false})
    {
        SCOPED_TRACE(storedBypass ? "stored bypassed" : "stored playing");
        graph.setNodeBypassed(manipulator, storedBypass);
        const auto blob = stateOf(processor);
        // With the outer loop this covers all four pairs. Those where the two differ matter most:
        // a node stored bypassed but playing before its reset has to be switched by the load.
        for (const bool bypassBeforeReset : {true, false})
        {
            graph.setNodeBypassed(manipulator, bypassBeforeReset);
            graph.getNode(manipulator)->resetState();
            load(blob);
            // Asks both sides, the graph manager's answer and the flag of the graph's own node,
            // since the two are set separately and could drift apart.
            EXPECT_EQ(graph.isNodeBypassed(manipulator), storedBypass);
            EXPECT_EQ(graph.getNodeForId(static_cast<juce::uint32>(manipulator))->isBypassed(), storedBypass)
                << "the graph follows the property";
        }
    }
}

// What plays is what a save holds: a node reset while bypassed stays bypassed
// in the graph, and the next saved state says so.
TEST_F(PluginState, ANodeResetWhileBypassedIsSavedBypassed)
{
    auto& graph = *processor.getGraph();
    constexpr int manipulator = 51;
    graph.setNodeBypassed(manipulator, true);
    graph.getNode(manipulator)->resetState();
    ASSERT_TRUE(graph.getNodeForId(static_cast<juce::uint32>(manipulator))->isBypassed());
    EXPECT_TRUE(graph.isNodeBypassed(manipulator));

    const auto blob = stateOf(processor);
    // A fresh instance, so the bypass found in it was not left over from the reset above.
    TessalyAudioProcessor restored;
    restored.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_TRUE(restored.getGraph()->isNodeBypassed(manipulator));
    EXPECT_TRUE(restored.getGraph()->getNodeForId(static_cast<juce::uint32>(manipulator))->isBypassed());
}

// A project saved by a newer major version: refused (nothing applied), and
// given back by every save, on any thread, until the engine is changed here;
// then the engine's own state is saved.
TEST_F(PluginState, AStateOfANewerMajorVersionIsSavedAsItCameUntilTheEngineChanges)
{
    // The blob is in the plain form, while the engine writes the deflated one. Getting these very
    // bytes back shows that the project's state was kept and not written anew.
    const auto newer = editedBlob(
        [](juce::XmlElement& xml)
        {
            xml.getChildByName("Meta")->setAttribute("VERSION", "99.0.0");
            for (auto* node :
                 xml.getChildByName("App_State")->getChildByName("Node_Properties")->getChildIterator())
                if (node->hasTagName("QXVTessalyNode_Main"))
                    node->setAttribute("Marker", "newer");
        });
    load(newer);
    EXPECT_FALSE(synthState(processor).hasProperty("Marker")) << "nothing of it applied";
    EXPECT_EQ(stateOf(processor), newer) << "a save gives the project's state back";
    juce::MemoryBlock fromHostThread;
    // Joined at once, without dispatching, so the saving thread cannot get the message thread's
    // help and must still return the kept state.
    std::thread([&] { fromHostThread = stateOf(processor); }).join();
    EXPECT_EQ(fromHostThread, newer) << "also to a host thread while the message thread waits";
    load(newer);
    EXPECT_EQ(stateOf(processor), newer) << "restored again";

    // One changed parameter is enough to end the keeping: from here on the kept blob no longer
    // matches the engine, and returning it would lose this edit.
    processor.getParameterManager()->getParameter(200)->setValue(0.375f);
    const auto edited = xmlOf(stateOf(processor));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->getChildByName("Meta")->getStringAttribute("VERSION"), "2.2.1")
        << "the engine's own state";
    EXPECT_FALSE(edited->toString().contains("Marker=\"newer\""));
}
