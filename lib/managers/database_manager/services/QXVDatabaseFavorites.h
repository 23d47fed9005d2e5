#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The record kinds whose favourites are synced, in the order they are walked.
using QXVFavoriteSyncKinds = std::tuple<QXVDBSample, QXVDBSamplePack, QXVDBWavetable, QXVDBWavetablePack,
                                        QXVDBPreset, QXVDBPresetPack>;

// Numbers the favourite changes of each record in the order they were asked
// for, so that a change whose back-end answer comes late never overwrites a
// later one. Shared with the pending requests, which may outlive the service.
// Lock order: this lock, then the database access lock.
class QXVFavoriteChangeOrder
{
public:
    using Key = std::pair<std::string, std::string>; // uuid, taggable_type

    // A new change of the record: its number, counted as pending until finish.
    std::uint64_t begin(const Key& key);
    // Runs `write` (under this lock) when no later change of the record was
    // applied yet; returns whether it ran.
    template <typename Write> bool applyIfLatest(const Key& key, std::uint64_t change, Write&& write)
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto& entry = entries[key];
        if (change <= entry.applied)
            return false;
        entry.applied = change;
        write();
        return true;
    }
    // The change will not be applied any more (done, refused or dropped).
    void finish(const Key& key);
    // Records with changes still on their way (for tests).
    size_t trackedRecords() const;

private:
    struct Entry
    {
        std::uint64_t applied = 0;
        int pending = 0;
    };
    mutable std::mutex lock;
    std::uint64_t lastChange = 0;
    std::map<Key, Entry> entries;
};

// Favourite marks: a record is a favourite while `favorite` holds a row with
// its uuid and kind word. Content and pack kinds.
class QXVDatabaseFavorites : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // A factory record with `sendRequest` tells the back-end first and writes
    // only once it accepted; anything else is written at once. After a write
    // (also a failed one) FAVORITES_UPDATED is posted with the content family
    // number and the uuid. Of several changes of one record the latest asked
    // for wins: an accepted answer that arrives after a later change was
    // stored writes nothing and posts nothing.
    template <typename T> void setFavorite(const T& record, bool favorite, bool sendRequest);
    // Whether the record has a favourite row (false when the read fails).
    template <typename T> bool isFavorite(const T& record);
    // The uuids of every favourite of a kind word, in one read (empty after a failure).
    std::vector<std::string> getFavoriteUuids(const std::string& taggableType);
    // true: the row (needs_sync 0) is written; false: the record's rows are deleted.
    template <typename T> void _writeFavoriteRecord(const T& record, bool favorite);
    // needs_sync 0 for the record's row, then one INFO line (written also when the update failed).
    template <typename T> void markFavoriteSynced(const T& record);
    // Records of kind T whose favourite row still needs syncing (uuid and kind
    // word both match); empty after a failure.
    template <typename T> std::optional<std::vector<T>> getUnsyncedFavorites();

    const QXVFavoriteChangeOrder& getChangeOrder() const noexcept { return *changeOrder; }

private:
    std::shared_ptr<QXVFavoriteChangeOrder> changeOrder = std::make_shared<QXVFavoriteChangeOrder>();
};
