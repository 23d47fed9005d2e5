#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "nodes/QXVEffectNode.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// What an effect's view draws of its node, as one record: the record each of
// the node's blocks publishes, and one built on the message thread from the
// settings whenever they change. A slot whose input is silent rests and
// renders no block, and a host may run none at all; the built record draws a
// change at the next frame without waking the audio thread for it.
//
// A built record starts from the last block's (what only sound moves, as an
// LFO's phase or a meter, stays as the block left it) and replaces what the
// settings give. After a change the block that may have read the settings
// before it is passed over; the blocks after it are taken again, so that a
// slot that renders shows what it plays, glides and modulation included.
// A build runs only when the node's settings stamp has moved, and a record is
// taken only when it differs from the one before: an idle frame costs two
// counter reads.
//
// Message thread only.
template <typename Record> class QXVEffectDisplayFeed
{
    static_assert(std::is_trivially_copyable_v<Record>, "records are compared byte by byte");

public:
    // One frame. `build(record)` fills the settings' part of the record it is
    // given and returns false when it cannot (nothing is taken then). True
    // when the record drawn changed.
    template <typename Build>
    bool poll(const QXVPublishedSnapshot<Record>& blocks, const QXVSettingsStamp& stamp, Build&& build)
    {
        bool changed = false;
        const auto latest = blocks.getPublicationNumber();
        if (latest != blockNumber)
        {
            Record copy;
            zero(copy);
            if (const auto number = blocks.read(copy); number != 0)
            {
                blockNumber = number;
                lastBlock = copy;
                haveBlock = true;
                if (number > passUntil)
                    changed = take(copy, false) || changed;
            }
        }
        if (!built || stamp != builtStamp)
        {
            builtStamp = stamp;
            // What the settings give, on an empty record: the test of a change.
            Record probe;
            zero(probe);
            if (build(probe) && (!built || std::memcmp(&probe, &lastProbe, sizeof(Record)) != 0))
            {
                lastProbe = probe;
                built = true;
                Record next;
                if (haveBlock)
                    next = lastBlock;
                else
                    zero(next);
                if (build(next))
                {
                    passUntil = blockNumber + 1;
                    changed = take(next, true) || changed;
                }
            }
        }
        return changed;
    }

    // The record drawn; valid once hasRecord().
    const Record& get() const noexcept { return current; }
    bool hasRecord() const noexcept { return haveCurrent; }
    // True when the record drawn was built from the settings (not a block's).
    bool isFromSettings() const noexcept { return fromSettings; }
    // Counts the records taken: a view that remembers it knows whether anything changed.
    std::uint64_t getNumber() const noexcept { return number; }

    // Forgets everything: the next poll builds and reads afresh.
    void reset() noexcept { *this = QXVEffectDisplayFeed(); }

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

    Record current{}, lastBlock{}, lastProbe{};
    bool haveCurrent = false, haveBlock = false, built = false, fromSettings = false;
    std::uint64_t blockNumber = 0, passUntil = 0, number = 0;
    QXVSettingsStamp builtStamp;
};
