#pragma once

#include "dsp/effects/tone/QXVVelkorEQ.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The EQ node's curves: one immutable set of compiled bands with the vertical
// scale and the editor's selection, handed from the message thread to the
// audio thread through a single lock-free slot.
//
// Threads: setPointGroups, applyStateTree, writeStateToTree, the getters of
// the published list and collectRetired run on the message thread; acquire
// on the audio thread at block start, which adopts the newest set and passes
// the set it replaces back through a second slot (it waits with the new set
// while that slot is still full). Nothing on the audio side allocates, locks
// or frees.
class QXVVelkorEQCurveStore
{
public:
    struct CurveSet
    {
        std::unique_ptr<const QXVVelkorEQ::CompiledCurves> curves;
        int yScaleIndex = 1;
        int selectedGroupIndex = -1; // -1 or a valid index of the bands
    };

    QXVVelkorEQCurveStore();
    ~QXVVelkorEQCurveStore();
    QXVVelkorEQCurveStore(const QXVVelkorEQCurveStore&) = delete;
    QXVVelkorEQCurveStore& operator=(const QXVVelkorEQCurveStore&) = delete;

    // Message thread: validates and compiles the list (QXVVelkorEQ::compile),
    // clamps the scale to 0..2 and takes a selection past the list as none,
    // then publishes it. A set the audio thread never adopted is freed here.
    void setPointGroups(std::vector<QXVVelkorEQ::PointGroup> groups, int yScaleIndex, int selectedGroupIndex);

    // Message thread: the last published list (what the editor copies and what is saved).
    const std::vector<QXVVelkorEQ::PointGroup>& getPointGroups() const noexcept;
    int getYScaleIndex() const noexcept { return publishedYScale; }
    int getSelectedGroupIndex() const noexcept { return publishedSelection; }
    // Message thread: the last published set (the one the audio thread adopts
    // next, or has). Any thread: how many sets were published since
    // construction (counted once each is handed over).
    const CurveSet& latest() const noexcept { return *lastPublished; }
    std::uint64_t getNumPublished() const noexcept { return numPublished.load(std::memory_order_acquire); }

    // Message thread: the curve tree "VELKOR_EQ" of the node state tree.
    // Writing replaces its children with the published list, only when they differ. Reading takes the
    // groups by position, keeps the first 32 groups and 256 points of each,
    // skips groups without points, missing or with a non-finite coordinate,
    // clamps the scale (each a WARN line), keeps the selection when it is
    // still valid, and gives a state without "InputSendMode" that property, false.
    void writeStateToTree(juce::ValueTree& nodeState) const;
    void applyStateTree(juce::ValueTree& nodeState);

    // Audio thread: the newest published set (a set with no bands before the first).
    const CurveSet& acquire() noexcept;

    // Message thread: frees a set the audio thread has given back.
    void collectRetired() noexcept;

private:
    const CurveSet* active = nullptr; // audio thread
    std::atomic<const CurveSet*> pending{nullptr};
    std::atomic<const CurveSet*> retired{nullptr};
    const CurveSet* lastPublished = nullptr; // message thread; may equal active or pending
    int publishedYScale = 1;
    int publishedSelection = -1;
    std::atomic<std::uint64_t> numPublished{0};
};
