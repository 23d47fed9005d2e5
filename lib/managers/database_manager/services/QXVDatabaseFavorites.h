#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

#include <optional>
#include <tuple>
#include <vector>

// The record kinds whose favourites are synced, in the order they are walked.
using QXVFavoriteSyncKinds = std::tuple<QXVDBSample, QXVDBSamplePack, QXVDBWavetable, QXVDBWavetablePack,
                                        QXVDBPreset, QXVDBPresetPack>;

// Favourite marks: a record is a favourite while `favorite` holds a row with
// its uuid and kind word. Content and pack kinds.
class QXVDatabaseFavorites : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;

    // A factory record with `sendRequest` tells the back-end first and writes
    // only once it accepted; anything else is written at once. After a write
    // (also a failed one) FAVORITES_UPDATED is posted with the content family
    // number and the uuid.
    template <typename T> void setFavorite(const T& record, bool favorite, bool sendRequest);
    // Whether the record has a favourite row (false when the read fails).
    template <typename T> bool isFavorite(const T& record);
    // true: the row (needs_sync 0) is written; false: the record's rows are deleted.
    template <typename T> void _writeFavoriteRecord(const T& record, bool favorite);
    // needs_sync 0 for the record's row, then one INFO line (written also when the update failed).
    template <typename T> void markFavoriteSynced(const T& record);
    // Records of kind T whose favourite row still needs syncing (uuid and kind
    // word both match); empty after a failure.
    template <typename T> std::optional<std::vector<T>> getUnsyncedFavorites();
};
