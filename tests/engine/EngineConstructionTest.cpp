// The constructed engine: its 175 modules under their numbers, the processor
// groups and the rack, the nodes' starting state and the fixed connections.

#include "engine/EngineTestSupport.h"

#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVNodeKinds.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyOutputNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
using namespace tessaly::test::engine;

namespace
{
// The processor is built before the constructor body runs, so the message loop then has a finished
// engine whose queued asynchronous work it can carry out. A test that needs an engine declares one
// of these and gets the settled starting state.
struct Engine
{
    Engine() { runMessageLoopFor(20); }

    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    // Yields a node for modules 3 to 173 and null for the four I/O modules and for numbers outside
    // the plan, so callers assert before they dereference unless the number is known.
    QXVProcessorNodeBase* node(int module) { return graph().getNode(module); }

    TessalyAudioProcessor processor;
};
} // namespace

TEST(EngineModules, EveryModuleHasTheNodeOfThePlanUnderItsNumber)
{
    Engine e;
    // Modules 3 to 173 are the 171 nodes with a planned type. The remaining four of the 175,
    // numbers 1, 2, 174 and 175, are I/O processors and are checked apart.
    for (int module = 3; module <= 173; ++module)
    {
        auto* node = e.node(module);
        // Stops the test at a missing node, because the lines below dereference it.
        ASSERT_NE(node, nullptr) << module;
        const int type = plannedType(module);
        EXPECT_EQ(node->nodeType, type) << module;
        EXPECT_EQ(node->moduleNumber, module);
        EXPECT_EQ(classNameOf(*node), QXVNodeKinds::find(type)->className) << module;
        // The node table is addressed by position: entry n - 1 holds module n.
        EXPECT_EQ(e.graph().getNodeForId(static_cast<juce::uint32>(module))->nodeID,
                  static_cast<juce::uint32>(module));
    }
    // The loop compares against plannedType, so a mistake in that helper could hide a matching one
    // in the engine. These literal pairs tie four modules to fixed types independently of it.
    for (const auto& [module, type] : {std::pair{52, 0}, {62, 3}, {172, 1}, {173, 26}})
        EXPECT_EQ(e.node(module)->nodeType, type) << module;
    // Modules 1, 2, 174 and 175 do exist in the graph, but getNode answers null for them because
    // their processors are I/O processors. 0 and 176 lie just outside the numbering.
    for (int module : {0, 1, 2, 174, 175, 176})
        EXPECT_EQ(e.node(module), nullptr) << module;
    // The four I/O modules are reached through the graph's own node lookup and told apart by their
    // kind, since getNode does not give them out.
    for (const auto& [module, kind] :
         {std::pair{1, IO::audioInput}, {2, IO::midiInput}, {174, IO::audioOutput}, {175, IO::midiOutput}})
    {
        const auto* io = dynamic_cast<const IO*>(
            e.graph().getNodeForId(static_cast<juce::uint32>(module))->getProcessor());
        ASSERT_NE(io, nullptr) << module;
        EXPECT_EQ(io->getKind(), kind);
    }
}

TEST(EngineModules, NodesShowTheDisplayNamesOfThePlan)
{
    Engine e;
    for (const auto& [module, name] : {std::pair{3, "Macro 1"},
                                       {7, "Amp Envelope"},
                                       {8, "Envelope 1"},
                                       {41, "LFO 9"},
                                       {42, "Curve 9"},
                                       {43, "Follow 9"},
                                       {46, "Pitch Bend"},
                                       {50, "Keyboard"},
                                       {54, "Input A"},
                                       {55, "Empty A"},
                                       {56, "Tarvo Chorus A"},
                                       {169, "Sarnet Flanger I"},
                                       {170, "Output I"},
                                       {51, ""},
                                       {52, ""},
                                       {53, ""},
                                       {171, ""},
                                       {172, ""},
                                       {173, ""}})
        EXPECT_EQ(e.node(module)->getModuleDisplayName(), name) << module;
    EXPECT_EQ(e.node(52)->nodeState.getType().toString(), "QXVTessalyNode_Main");
    EXPECT_EQ(e.node(170)->nodeState.getType().toString(), "QXVStereoSendNode_SlotI_Output");
}

TEST(EngineModules, AllNodesListsTheOneHundredAndSeventyOneInOrder)
{
    Engine e;
    // The list leaves out the four I/O modules and starts at module 3, so index i holds module i +
    // 3 and the last index, 170, holds 173.
    const auto nodes = e.graph().getAllNodes();
    ASSERT_EQ(nodes.size(), 171);
    for (int i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->moduleNumber, i + 3);
    // The graph's own count includes the I/O modules: 171 + 4 = 175.
    EXPECT_EQ(e.graph().getNumNodes(), 175);
}

TEST(EngineModules, ChannelCountsFollowTheLayoutAndSlotCountsTheNodeTypes)
{
    Engine e;
    // Rows are first module, last module, inputs and outputs. The input totals come from blocks of
    // 94: 188 is 2 x 94, 564 is 6 x 94 and 7332 is 78 x 94, while 98 is one block and 4 more.
    for (const auto& [first, last, inputs, outputs] : {std::tuple{44, 49, 0, 1},
                                                       {50, 50, 188, 0},
                                                       {51, 51, 564, 0},
                                                       {52, 52, 7332, 4},
                                                       {172, 172, 98, 2},
                                                       {173, 173, 0, 2}})
        for (int module = first; module <= last; ++module)
        {
            EXPECT_EQ(e.node(module)->getTotalNumInputChannels(), inputs) << module;
            EXPECT_EQ(e.node(module)->getTotalNumOutputChannels(), outputs) << module;
        }

    // The same totals again, now from the rule itself: the audio inputs of the node type come
    // first and 94 channels follow for each modulatable parameter. Adding a modulatable parameter
    // therefore widens the node by 94 inputs.
    for (int module = 3; module <= 173; ++module)
    {
        auto* node = e.node(module);
        EXPECT_EQ(node->getTotalNumInputChannels(),
                  plannedAudioInputs(node->nodeType) + 94 * modulatableDefinitions(module))
            << module;
        // Rows count the parameters of the node type whether or not they can be modulated, so this
        // number may exceed the number of 94-channel blocks.
        EXPECT_EQ(node->parameterHandler->getNumRows(), QXVNodeKinds::find(node->nodeType)->parameterRows)
            << module;
    }
    // The synth takes no audio: its 78 modulatable parameters run from 0 to
    // 7331, and 4096 is its MIDI channel.
    EXPECT_EQ(modulatableDefinitions(52), 78);
}

TEST(EngineModules, MidiSidesSuitTheMidiPath)
{
    Engine e;
    // Modules 44 to 52 all take MIDI, but only 49, 50 and 51 of them pass any on; the others
    // consume it. The two lists further down split the same range by that property.
    for (int module = 44; module <= 52; ++module)
        EXPECT_TRUE(e.node(module)->acceptsMidi()) << module;
    // A slot's LFO and drawn curve take MIDI (a note-on restarts them while no voice plays).
    for (int module : {9, 10, 41, 42})
    {
        EXPECT_TRUE(e.node(module)->acceptsMidi()) << module;
        EXPECT_FALSE(e.node(module)->producesMidi()) << module;
    }
    for (int module : {49, 50, 51})
        EXPECT_TRUE(e.node(module)->producesMidi()) << module;
    for (int module : {44, 45, 46, 47, 48, 52})
        EXPECT_FALSE(e.node(module)->producesMidi()) << module;
    // A sample from outside the MIDI path: a macro, the amp envelope, a follower, the rack's
    // input, a chorus, the output stage and the preview. A node that wrongly accepted MIDI here
    // would offer the graph an extra MIDI connection.
    for (int module : {3, 7, 11, 53, 56, 172, 173})
    {
        EXPECT_FALSE(e.node(module)->acceptsMidi()) << module;
        EXPECT_FALSE(e.node(module)->producesMidi()) << module;
    }
}

//==============================================================================
TEST(EngineGroups, EighteenGroupsOfTheirKindsWithTheirMembers)
{
    Engine e;
    auto& graph = e.graph();
    // Groups 0 to 8 are the modulation slots and 9 to 17 the effect slots; one index runs through
    // both kinds.
    for (int g = 0; g < 18; ++g)
    {
        auto* group = graph.getProcessorGroup(g);
        ASSERT_NE(group, nullptr) << g;
        EXPECT_EQ(group->id, g);
        EXPECT_EQ(group->state.getType().toString(), getProcessorGroupName(g));
        // Membership is kept on both sides, as a list in the group and as an id in the node. The
        // two must agree, or code starting from a node would reach a different group than code
        // starting from the list.
        for (auto* member : group->members)
            EXPECT_EQ(member->processorGroupId, g) << member->moduleNumber;
    }
    // 18 is the first index past the end and gives null, not a new or a default group.
    EXPECT_EQ(graph.getProcessorGroup(18), nullptr);
    // Nodes outside the groups carry the noGroup value. A slot's input node does too, although its
    // group points at it through inputNode.
    EXPECT_EQ(graph.getNode(52)->processorGroupId, QXVProcessorGroupIds::noGroup);
    EXPECT_EQ(graph.getNode(54)->processorGroupId, QXVProcessorGroupIds::noGroup)
        << "slot inputs are no members";
}

TEST(EngineGroups, ModulationSlotsStartWithTheirModulatorOfThePlanPlaying)
{
    Engine e;
    // Indexed by slot number minus one; the value is a position in the slot, 0 envelope, 1 LFO, 2
    // drawn curve, 3 follower. Slot 3 has 1 and so starts with its LFO, module 4 x 3 + 4 + 1 = 17.
    const int active[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int s = 1; s <= 9; ++s)
    {
        auto* group = e.graph().getProcessorGroup(s - 1);
        ASSERT_EQ(group->members.size(), 4);
        EXPECT_EQ(group->getActiveSlot(), active[s - 1]) << s;
        // The group itself is not bypassed, although three of its four members are. Group bypass
        // and member bypass are separate flags.
        EXPECT_FALSE(group->isBypassed());
        // A modulation slot has no input or output node, unlike an effect slot, so code that walks
        // all 18 groups has to expect null here.
        EXPECT_EQ(group->inputNode, nullptr);
        EXPECT_EQ(group->outputNode, nullptr);
        int playing = 0;
        for (int position = 0; position < 4; ++position)
        {
            EXPECT_EQ(group->members[position]->moduleNumber, 4 * s + 4 + position);
            // Bypass is asked of the graph's node, which wraps the processor, and not of the
            // module object in the members list.
            if (!e.graph().getNodeForId(static_cast<juce::uint32>(4 * s + 4 + position))->isBypassed())
            {
                ++playing;
                EXPECT_EQ(position, active[s - 1]) << s;
            }
        }
        // The position check above runs only for a member that is not bypassed, so it would pass
        // unnoticed if all four were. The count closes that gap and also rules out two playing at
        // once.
        EXPECT_EQ(playing, 1) << s;
    }
}

TEST(EngineGroups, EffectSlotsStartEmptyAndBypassedWithEveryMemberBypassed)
{
    Engine e;
    // Each effect slot spans 13 modules: the input at 54 + 13k, eleven members from 55 + 13k and
    // the output at 66 + 13k. For k = 8 that gives 158, 159 to 169, and 170.
    for (int k = 0; k < 9; ++k)
    {
        auto* group = e.graph().getProcessorGroup(9 + k);
        // Position 0 is the member shown as Empty, so a fresh slot has a valid active position
        // without an effect being chosen.
        EXPECT_EQ(group->getActiveSlot(), 0);
        EXPECT_TRUE(group->isBypassed());
        EXPECT_EQ(group->inputNode->moduleNumber, 54 + 13 * k);
        EXPECT_EQ(group->outputNode->moduleNumber, 66 + 13 * k);
        ASSERT_EQ(group->members.size(), 11);
        for (int m = 0; m < 11; ++m)
        {
            EXPECT_EQ(group->members[m]->moduleNumber, 55 + 13 * k + m);
            // The active member is bypassed as well, in contrast to a modulation slot, where the
            // active one plays.
            EXPECT_TRUE(e.graph().getNodeForId(static_cast<juce::uint32>(55 + 13 * k + m))->isBypassed());
        }
    }
}

TEST(EngineGroups, TheRackChainsSlotsAToIBetweenItsSends)
{
    Engine e;
    auto* rack = e.graph().getProcessorGroupBank(0);
    // There is one bank, at index 0; index 1 gives null. The assertion guards the dereferences
    // that follow.
    ASSERT_NE(rack, nullptr);
    EXPECT_EQ(e.graph().getProcessorGroupBank(1), nullptr);
    EXPECT_EQ(rack->name, "Default");
    EXPECT_FALSE(rack->globallyBypassed);
    // The routing holds group indices, not module numbers, and its order is the order of the
    // chain. The groups array checked at the end must list the same groups in the same order.
    EXPECT_EQ(rack->routing, (juce::Array<int>{9, 10, 11, 12, 13, 14, 15, 16, 17}));
    // The rack's own ends, 53 and 171, enclose the slots, whose modules run from 54 to 170.
    EXPECT_EQ(rack->inputNode->moduleNumber, 53);
    EXPECT_EQ(rack->outputNode->moduleNumber, 171);
    ASSERT_EQ(rack->groups.size(), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(rack->groups[k]->id, 9 + k);
}

TEST(EngineGroups, TheMacrosCarryTheirNames)
{
    Engine e;
    // Macro numbers shown to the user start at 1 while modules start at 3, so module 3 + m carries
    // the name Macro m + 1.
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(e.node(3 + m)->nodeState.getProperty("MacroName").toString(),
                  "Macro " + juce::String(m + 1));
}

//==============================================================================
TEST(EngineStartState, ThePreviewLevelIsWrittenOnlyWhenAbsent)
{
    // Declared outside both inner blocks, so the folders outlive the first two engines and the
    // settings stored there are still present when the third is built.
    ScopedTestFolders folders;
    const auto& key = playbackSettingsKeys().BROWSER_PREVIEW_PLAYER_LEVEL_DB;
    {
        // The inner block ends the first two engines before the third starts, so the third has to
        // get its level from what was stored.
        Engine first;
        auto* settings = first.processor.getGlobalInfo();
        // An absent key would yield the empty default, which reads as 0.0, so -6.0 shows that
        // construction wrote the value.
        EXPECT_EQ(static_cast<double>(settings->getProperty(key, {})), -6.0);
        auto* preview = dynamic_cast<QXVAudioPreviewNode*>(first.node(173));
        EXPECT_EQ(preview->getLevelDb(), -6.0f);

        settings->setProperty(key, -12.0);
        EXPECT_EQ(preview->getLevelDb(), -6.0f) << "the level is the session's, not the settings'";
        // The same key is used in two trees. Writing it to the session tree reaches the node
        // through its state, while the write to the settings above left the node at -6.0.
        first.processor.getSessionInfo()->tree.setProperty(key, -12.0, nullptr);
        EXPECT_EQ(preview->getLevelDb(), -12.0f) << "the node follows the session";

        // Built while the settings already hold -12.0. Construction must find the key present and
        // leave it alone, yet the new session's node still begins at -6.0.
        Engine second;
        EXPECT_EQ(static_cast<double>(settings->getProperty(key, {})), -12.0) << "kept";
        EXPECT_EQ(dynamic_cast<QXVAudioPreviewNode*>(second.node(173))->getLevelDb(), -6.0f)
            << "a new session starts at the default";
    }
    {
        // A level stored in the settings file by an earlier session is kept as well.
        Engine third;
        EXPECT_EQ(static_cast<double>(third.processor.getGlobalInfo()->getProperty(key, {})), -12.0);
    }
}

TEST(EngineStartState, LevelMapsHoldTheirEntriesBeforeAnyBlock)
{
    Engine e;
    // Presence is checked as well as the value, because a level of 0.0 alone would not show that
    // the entry exists. Readers can thus ask for the levels before audio has run.
    for (const char* key : {"OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
    {
        EXPECT_TRUE(e.node(172)->hasAmplitudeKey(key)) << key;
        EXPECT_EQ(e.node(172)->getAmplitude(key), 0.0f);
    }
    for (const char* key : {"PREVIEW_WAVETABLES_LEFT", "PREVIEW_WAVETABLES_RIGHT", "PREVIEW_SOUNDS_LEFT",
                            "PREVIEW_SOUNDS_RIGHT", "PREVIEW_PRESETS_LEFT", "PREVIEW_PRESETS_RIGHT"})
    {
        EXPECT_TRUE(e.node(173)->hasAmplitudeKey(key)) << key;
        EXPECT_EQ(e.node(173)->getAmplitude(key), 0.0f);
    }
}

TEST(EngineStartState, ThePreviewListensForItsTwoMessages)
{
    Engine e;
    // This is the project's own message bus, not JUCE's MessageManager. The cast is needed for the
    // registration count.
    auto* bus = dynamic_cast<QXVMessageManager*>(e.processor.getMessageManager());
    auto* preview = dynamic_cast<QXVAudioPreviewNode*>(e.node(173));
    // Exactly one registration: none would leave the preview deaf to the message, and two would
    // mean another listener on the same name.
    EXPECT_EQ(bus->getNumRegistrations(QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT), 1);
    EXPECT_EQ(bus->getNumRegistrations(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP), 1);
    // Array equality compares element by element, so the order, play before stop, is part of the
    // check.
    EXPECT_EQ(preview->getListenedNames(),
              (juce::Array<juce::String>{QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT,
                                         QXVMessageNames::AUDIO_PREVIEW_NODE_STOP}));
    ASSERT_NE(preview->getPlayer(), nullptr);
    EXPECT_EQ(preview->getPlayer()->getFadeTime(), 0.05);
    EXPECT_FALSE(preview->getPlayer()->getSample().isLoaded());
    EXPECT_FALSE(preview->isPlaying());
}

TEST(EngineStartState, MidiNodesStartAtTheirResetValues)
{
    Engine e;
    auto* glide = dynamic_cast<QXVMidiModGlidePitchNode*>(e.node(46));
    ASSERT_NE(glide, nullptr);
    EXPECT_EQ(glide->channelPitchBend, 0.5f);
    EXPECT_EQ(glide->newestPitchInput, 0.5f);
    EXPECT_FALSE(glide->mpeMode);
    // Voice indices start at 0, so -1 can't be mistaken for a voice and marks that none has been
    // released yet.
    EXPECT_EQ(dynamic_cast<QXVMidiModLiftNoteOffNode*>(e.node(49))->lastReleasedVoice, -1);

    for (int module = 44; module <= 49; ++module)
    {
        auto& voices = *e.node(module)->voicedModsHandler;
        // All seven hooks have to be set, as calling an empty std::function throws. They are
        // tested in one expression, so a failure names the module but not the hook.
        EXPECT_TRUE(voices.onSetNumVoices && voices.onResetVoices && voices.onNoteStarted &&
                    voices.onNoteReleased && voices.onVoiceStopped && voices.onAdvanceVoice &&
                    voices.onCopyVoiceState)
            << module;
        EXPECT_EQ(e.node(module)->getNumLevelHistories(), 1) << module;
        // The synth node sized the per-voice values, all at their default.
        EXPECT_EQ(voices.voiceValues, std::vector<float>(41, voices.idleValue)) << module;
        // The handler holds 41 values, so 99 lies well past their end. No expectation follows; the
        // check is that the call returns normally.
        voices.onCopyVoiceState(0, 99); // out of range: ignored
    }

    auto* manipulator = dynamic_cast<QXVMidiManipulatorNode*>(e.node(51));
    ASSERT_NE(manipulator, nullptr);
    // A fresh node's scale is C major with snap mode 1: 61 snaps to 60 before any state is read.
    EXPECT_EQ(manipulator->getScale().mask, QXVScale::majorMask());
    EXPECT_EQ(manipulator->getScale().root, 0);
    EXPECT_EQ(manipulator->getScale().type, 0);
    EXPECT_EQ(manipulator->getScale().snapMode, 1);
    // Note 61 is a semitone from both 60 and 62, and both belong to C major, so this also pins
    // down which neighbour snap mode 1 picks: the lower one.
    EXPECT_EQ(manipulator->getScale().snapNoteToScale(61), 60);
    EXPECT_EQ(manipulator->getArpeggiator().getSettings().noteOrder, QXVArpeggiator::numOrders);
    EXPECT_FALSE(manipulator->getChordGenerator().enabled);
}

TEST(EngineStartState, TheOutputStagePointsAtTheSynthAndStartsAtZeroDecibels)
{
    Engine e;
    auto* output = dynamic_cast<QXVTessalyOutputNode*>(e.node(172));
    ASSERT_NE(output, nullptr);
    // The output stage returns its synth as another type, so the pointer is converted to the base
    // class before the two are compared for identity.
    EXPECT_EQ(static_cast<QXVProcessorNodeBase*>(output->getSynthNode()), e.node(52));
    // The gain is held twice, as a linear factor and in decibels, and both must describe the same
    // level: 0 dB is 10 to the power 0 / 20, which is 1.0. No ramp is running, so the first block
    // starts at that level.
    EXPECT_EQ(output->gain.linearGain, 1.0f);
    EXPECT_FALSE(output->gain.isRamping);
    EXPECT_EQ(output->gain.sampleRate, 44100.0f);
    EXPECT_EQ(output->limiter.mode, 2);
    EXPECT_EQ(output->outputMeter.windowSeconds, 0.1f);
    EXPECT_EQ(output->outputGainDb, 0.0f);
}

TEST(EngineStartState, EveryNodeHasItsStateKeysAtTheirDefaults)
{
    Engine e;
    const auto reverb = e.node(62)->nodeState;
    // This is 0.01 as a float widened to double. The comparison is exact, so writing 0.01 here
    // would fail.
    EXPECT_EQ(static_cast<double>(reverb.getProperty("PredelayTimeSeconds")), 0.009999999776482582);
    // Two effects share this key with opposite defaults, so the default belongs to the node type
    // and not to the key.
    EXPECT_TRUE(static_cast<bool>(reverb.getProperty("InputSendMode")));
    EXPECT_FALSE(static_cast<bool>(e.node(64)->nodeState.getProperty("InputSendMode")));
    EXPECT_EQ(e.node(10)->nodeState.getProperty("EnvelopeName").toString(), "DEFAULT");
    // The type is checked, not the value: a var holding a bool would convert to the same number
    // but would be stored differently.
    EXPECT_TRUE(e.node(11)->nodeState.getProperty("InvertLevel").isInt());
    EXPECT_TRUE(static_cast<bool>(e.node(52)->nodeState.getProperty("OutputProcessedMidi")));
    EXPECT_EQ(static_cast<int>(e.node(172)->nodeState.getProperty("LimitingOption")), 0);
    // The keyboard state has no keys: its state holds the sub-preset name and its ranges only.
    EXPECT_EQ(e.node(50)->nodeState.getNumProperties(), 1);
}

//==============================================================================
TEST(EngineConnections, FortyTwoStereoPairsAndTwentyEightMidiLinksAsPlanned)
{
    Engine e;
    // The planned links depend on this channel layout. Without the two inputs, the links from
    // module 1 could not be made and the comparison below would fail for the wrong reason.
    ASSERT_EQ(e.processor.getTotalNumInputChannels(), 2);
    ASSERT_EQ(e.processor.getTotalNumOutputChannels(), 2);
    const auto connections = e.graph().getConnections();
    const auto links = linksOf(connections);
    EXPECT_EQ(links, plannedLinks());
    int audio = 0, midiLinks = 0;
    // The conditional yields the counter itself, not its value, so the increment lands on one of
    // the two variables.
    for (const auto& c : connections)
        (c.source.isMIDI() ? midiLinks : audio) += 1;
    // Stereo pairs are stored as one connection per channel: 42 x 2 = 84.
    EXPECT_EQ(audio, 84);
    EXPECT_EQ(midiLinks, 28) << "the ten of the MIDI path and one into each LFO and drawn curve";
    // Exactly one of the host MIDI output's two possible sources.
    EXPECT_TRUE(e.graph().isConnected(51, midi, 175, midi));
    EXPECT_FALSE(e.graph().isConnected(2, midi, 175, midi));
}

TEST(EngineConnections, NoneEndsOnAModulationInputOrTheSynthsMidiIndex)
{
    Engine e;
    for (const auto& c : e.graph().getConnections())
    {
        const int destination = static_cast<int>(c.destination.nodeID);
        // MIDI links are skipped because their channel index, 4096, is no audio channel and would
        // fail the bound below. Module 174 is skipped because it is an I/O module without a
        // planned type.
        if (c.destination.isMIDI() || destination == 174)
            continue;
        // Modulation inputs start right after a node's audio inputs, so any index at or above that
        // number would feed a modulation input with audio.
        EXPECT_LT(c.destination.channelIndex, plannedAudioInputs(plannedType(destination)))
            << destination << ":" << c.destination.channelIndex;
        EXPECT_FALSE(destination == 52) << "the synth takes no audio";
    }
}

TEST(EngineConnections, TheDefaultWiringIsTheConstructedOne)
{
    Engine e;
    // The default wiring is reported separately from the live connections, so it has to be
    // compared with the plan on its own; otherwise the two could drift apart.
    EXPECT_EQ(linksOf(e.graph().getDefaultWiring()), plannedLinks());
}

TEST(EngineConnections, WithoutPluginInputsTheInputLinksAreRefusedAndLoggedAndTheRestStands)
{
    ScopedTestFolders folders;
    // The engine is first built with its normal two inputs and then rebuilt below without them, so
    // the test also covers building on a graph that already has nodes.
    Engine e;
    auto& graph = e.graph();
    // Must come before the rebuild: the links are tried while the engine is being built, against
    // the channel counts set at that time.
    graph.setPlayConfigDetails(0, 2, 44100.0, 512);
    graph._buildEngineGraph();
    runMessageLoopFor(20);

    EXPECT_EQ(linksOf(graph.getConnections()), plannedLinks(false));
    int audio = 0;
    for (const auto& c : graph.getConnections())
        audio += c.source.isMIDI() ? 0 : 1;
    // The plan has 84 audio links and 36 of them start at the plugin input, which leaves 48.
    EXPECT_EQ(audio, 48) << "24 pairs";

    const auto log = ScopedTestFolders::readLog();
    const auto refusals = linesContaining(log, "was refused by the graph");
    // One refusal is logged per channel, so the 36 lines stand for 18 stereo pairs.
    EXPECT_EQ(refusals.size(), 36u) << log;
    for (const auto& line : refusals)
    {
        EXPECT_TRUE(line.contains("[ERROR]")) << line;
        EXPECT_TRUE(line.contains("connection 1:")) << line;
    }
    // The arrow form is source module and channel, then destination module and channel. These two
    // samples cover both input channels and a destination pair that does not start at channel 0.
    EXPECT_EQ(linesContaining(log, "connection 1:0 -> 11:0 was refused").size(), 1u) << log;
    EXPECT_EQ(linesContaining(log, "connection 1:1 -> 168:3 was refused").size(), 1u) << log;
    // Refused links don't stop construction: all modules are still there and all 1533 parameters
    // are registered.
    EXPECT_EQ(graph.getNumNodes(), 175);
    EXPECT_EQ(graph.getLastRegistrationReport().registered, 1533);
}

// A state stored before the LFOs and drawn curves had their MIDI feed (its
// MIDI path holds the other links) gets the feeds back; the rest is as stored.
TEST(EngineConnections, AStoredMidiPathWithoutTheModulatorFeedsGetsThem)
{
    Engine e;
    auto& graph = e.graph();
    // Three of the eighteen modulator feeds are removed so that the state captured below lacks
    // them, as an older stored state would.
    for (int module : {9, 10, 42})
        graph.removeConnection(2, midi, module, midi, false);
    // Passing true takes the other channel of the pair along, which is why the final count is two
    // below the plan and not one.
    graph.removeConnection(52, 0, 53, 0, true);
    const auto stored = graph.getGraphState("Connections");
    // The state is applied twice, first freshly read and then from the earlier copy. The second
    // time must give the same result: feeds present, the audio pair still gone.
    graph.setGraphState(graph.getGraphState("Connections"));
    graph.setGraphState(stored);
    for (int module : {9, 10, 42})
        EXPECT_TRUE(graph.isConnected(2, midi, module, midi)) << module;
    EXPECT_FALSE(graph.isConnected(52, 0, 53, 0)) << "an audio link stays as stored";
    EXPECT_EQ(linksOf(graph.getConnections()).size(), plannedLinks().size() - 2);
}
