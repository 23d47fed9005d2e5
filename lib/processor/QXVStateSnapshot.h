#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The plug-in state as the message thread last wrote it, for a host thread
// that asks while the message thread does not answer. The message thread
// writes it after construction and, coalesced, after the changes it sees on
// the trees it watches (and whatever marks it changed); a restore hands it the
// restored state at once. A read on any thread puts the live parameter values
// (atomics) in place of the snapshot's, so the host's own automation is never
// older than the read.
class QXVStateSnapshot : private juce::ValueTree::Listener
{
public:
    // Builds the state's XML on the message thread (or under its lock).
    using Writer = std::function<std::unique_ptr<juce::XmlElement>()>;
    // The live parameter section, callable on any thread.
    using ParameterReader = std::function<std::unique_ptr<juce::XmlElement>()>;

    QXVStateSnapshot(Writer writer, ParameterReader parameters, juce::String appStateTag,
                     juce::String parametersTag);
    ~QXVStateSnapshot() override;

    // Message thread: a tree whose changes (its sub-trees' too) make the snapshot old.
    void watch(const juce::ValueTree& tree);
    void unwatchAll();
    // Any thread, wait-free.
    void markChanged() noexcept
    {
        changes.fetch_add(1, std::memory_order_acq_rel);
        changed.store(true, std::memory_order_release);
    }
    // Changes seen so far, those the snapshot's own writing made included.
    std::uint64_t getChangeCount() const noexcept { return changes.load(std::memory_order_acquire); }
    bool isChanged() const noexcept { return changed.load(std::memory_order_acquire); }

    // Message thread: writes the snapshot now.
    void write();
    // Message thread: writes it when it changed and `minIntervalMs` passed
    // since the last write; true when it still waits to be written.
    bool writeIfChanged(double minIntervalMs);
    // Message thread: takes a state written (or restored) just now as the
    // snapshot; the changes its writing made to the watched trees do not count.
    void take(std::unique_ptr<juce::XmlElement> state, bool stillChanged);
    // The same for a restored state's text (checked, as the restore read it):
    // it becomes XML only when it is read.
    void take(std::string text, bool stillChanged);

    bool hasState() const;
    // Any thread: the snapshot with the live parameter values, as a state blob
    // (empty when none was written yet).
    juce::MemoryBlock read() const;
    // Writes done so far (tests and measurements).
    int getNumWrites() const noexcept { return numWrites.load(); }

private:
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { noteTreeChange(); }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { noteTreeChange(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { noteTreeChange(); }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { noteTreeChange(); }
    void valueTreeRedirected(juce::ValueTree&) override { noteTreeChange(); }
    void noteTreeChange() noexcept
    {
        if (writing)
            changes.fetch_add(1, std::memory_order_acq_rel);
        else
            markChanged();
    }

    Writer writer;
    ParameterReader parameters;
    const juce::String appStateTag, parametersTag;
    // Each on the heap: a tree's listeners belong to that very ValueTree object.
    std::vector<std::unique_ptr<juce::ValueTree>> watched;
    std::atomic<bool> changed{true};
    std::atomic<std::uint64_t> changes{0};
    // Set while the message thread writes (the nodes put their outside settings into their trees).
    bool writing = false;
    double lastWriteMs = -1.0e9;
    std::atomic<int> numWrites{0};
    mutable std::mutex mutex;
    std::shared_ptr<const juce::XmlElement> state;
    std::shared_ptr<const std::string> stateText;
};
