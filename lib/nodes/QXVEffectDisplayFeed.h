#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "nodes/QXVEffectNode.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

// What an effect's view draws of its node, as one record: the record each of
// the node's blocks publishes, stamped with the settings stamp the block
// started from (Record::madeFrom), or one built on the message thread from
// the settings when they have moved since. A slot whose input is silent rests
// and renders no block, and a host may run none at all; the built record
// draws a change at the next frame without waking the audio thread for it.
//
// A block made from the settings as they stand is drawn as it is (glides and
// modulation included). Otherwise the record is built on the block's: what
// only sound moves (an LFO's phase, a meter) stays as the block left it, and
// what the settings give is replaced. So a block that read the settings
// before a change never draws the old settings after it, and a change is
// drawn at the next frame whether or not blocks run. Nothing is read or built
// on a frame that brings no block and no settings change: an idle frame costs
// two counter reads.
//
// Message thread only.
template <typename Record> class QXVEffectDisplayFeed
{
    static_assert(std::is_trivially_copyable_v<Record>, "records are compared byte by byte");

public:
    // One frame. `build(record)` replaces the settings' part of the record it
    // is given and returns false when it cannot. True when the record drawn
    // changed.
    template <typename Build>
    bool poll(const QXVPublishedSnapshot<Record>& blocks, const QXVSettingsStamp& stamp, Build&& build)
    {
        bool newBlock = false;
        if (blocks.getPublicationNumber() != blockNumber)
        {
            if (betweenTestAndReadForTesting)
                betweenTestAndReadForTesting();
            Record copy;
            zero(copy);
            if (const auto number = blocks.read(copy); number != 0)
            {
                blockNumber = number;
                lastBlock = copy;
                haveBlock = newBlock = true;
            }
        }
        if (!newBlock && haveCurrent && stamp == seenStamp)
            return false;
        seenStamp = stamp;
        Record next;
        if (haveBlock)
            next = lastBlock;
        else
            zero(next);
        if (haveBlock && lastBlock.madeFrom == stamp)
            return take(next, false);
        if (build(next))
            return take(next, true);
        return haveBlock && take(lastBlock, false);
    }

    // The record drawn; valid once hasRecord().
    const Record& get() const noexcept { return current; }
    bool hasRecord() const noexcept { return haveCurrent; }
    // True when the record drawn was built from the settings (not a block's as it came).
    bool isFromSettings() const noexcept { return fromSettings; }
    // Counts the records taken: a view that remembers it knows whether anything changed.
    std::uint64_t getNumber() const noexcept { return number; }
    // The publication number of the last block read (0: none yet).
    std::uint64_t getBlockNumber() const noexcept { return blockNumber; }

    // Test hook: runs after a new publication was seen and before it is read.
    std::function<void()> betweenTestAndReadForTesting;

    // Forgets everything: the next poll reads and builds afresh.
    void reset() noexcept
    {
        auto hook = std::move(betweenTestAndReadForTesting);
        *this = QXVEffectDisplayFeed();
        betweenTestAndReadForTesting = std::move(hook);
    }

private:
    static void zero(Record& r) noexcept { std::memset(static_cast<void*>(&r), 0, sizeof(Record)); }

    bool take(const Record& r, bool settings) noexcept
    {
        fromSettings = settings;
        if (haveCurrent && std::memcmp(&r, &current, sizeof(Record)) == 0)
            return false;
        current = r;
        haveCurrent = true;
        ++number;
        return true;
    }

    Record current{}, lastBlock{};
    bool haveCurrent = false, haveBlock = false, fromSettings = false;
    std::uint64_t blockNumber = 0, number = 0;
    QXVSettingsStamp seenStamp;
};
