#include "QXVDatabaseFavorites.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVUtf8.h"
#include "managers/requests/QXVBrowserFavoriteRequest.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

std::uint64_t QXVFavoriteChangeOrder::begin(const Key& key)
{
    const std::lock_guard<std::mutex> guard(lock);
    ++entries[key].pending;
    return ++lastChange;
}

void QXVFavoriteChangeOrder::finish(const Key& key)
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = entries.find(key);
    if (found == entries.end())
        return;
    // With nothing pending no older change can arrive, so the entry can go.
    if (--found->second.pending <= 0)
        entries.erase(found);
}

size_t QXVFavoriteChangeOrder::trackedRecords() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return entries.size();
}

namespace
{
// Ends a change's pending count when its request is done with, however it ended.
struct QXVPendingFavoriteChange
{
    QXVPendingFavoriteChange(std::shared_ptr<QXVFavoriteChangeOrder> changeOrder,
                             QXVFavoriteChangeOrder::Key k)
        : order(std::move(changeOrder)), key(std::move(k)), change(order->begin(key))
    {
    }
    ~QXVPendingFavoriteChange() { order->finish(key); }
    QXVPendingFavoriteChange(const QXVPendingFavoriteChange&) = delete;
    QXVPendingFavoriteChange& operator=(const QXVPendingFavoriteChange&) = delete;

    std::shared_ptr<QXVFavoriteChangeOrder> order;
    QXVFavoriteChangeOrder::Key key;
    std::uint64_t change;
};
} // namespace

template <typename T> void QXVDatabaseFavorites::setFavorite(const T& record, bool favorite, bool sendRequest)
{
    auto* processorInterface = processor;
    auto* favorites = this;
    // Writes the change unless a later one was stored already; only a write is announced.
    const auto writeAndAnnounce =
        [processorInterface, favorites, favorite](const T& target, const QXVPendingFavoriteChange& change)
    {
        const bool written = change.order->applyIfLatest(
            change.key, change.change, [&] { favorites->_writeFavoriteRecord(target, favorite); });
        // Also after a failed write, so listeners read the true state again.
        if (written && processorInterface != nullptr)
            if (auto* bus = processorInterface->getMessageManager())
                bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, QXVContentKind<T>::family,
                                 stringFromUntrustedUtf8(target.uuid), {}, {});
    };
    const QXVFavoriteChangeOrder::Key key{record.uuid, record.taggable_type};

    if (sendRequest && record.factory)
    {
        // The back-end has to accept a factory record's mark before it is stored.
        auto* requests = processor != nullptr ? processor->getRequestManager() : nullptr;
        if (requests == nullptr)
            return;
        auto request = std::make_shared<QXVBrowserFavoriteRequest<T>>(
            processor, stringFromUntrustedUtf8(record.uuid), favorite);
        // Numbered now, in the order the changes were asked for.
        auto change = std::make_shared<const QXVPendingFavoriteChange>(changeOrder, key);
        request->onSuccess = [writeAndAnnounce, copy = record, change](const QXVRequestResponse&)
        { writeAndAnnounce(copy, *change); };
        requests->addRequest(request);
        return;
    }
    const QXVPendingFavoriteChange change(changeOrder, key);
    writeAndAnnounce(record, change);
}

template <typename T> void QXVDatabaseFavorites::_writeFavoriteRecord(const T& record, bool favorite)
{
    if (favorite)
    {
        QXVDBFavorite row;
        row.taggable_uuid = record.uuid;
        row.taggable_type = record.taggable_type;
        row.needs_sync = false;
        if (access->refuseUnstorable(row))
            return;
        access->safeOperation([&] { access->storage().replace(row); });
        return;
    }
    access->safeOperation(
        [&]
        {
            access->storage().removeWhere<QXVDBFavorite>("WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                                                         {record.uuid, record.taggable_type});
        });
}

template <typename T> bool QXVDatabaseFavorites::isFavorite(const T& record)
{
    const auto rows = access->getAll<QXVDBFavorite>("WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                                                    {record.uuid, record.taggable_type});
    return rows && !rows->empty();
}

std::vector<std::string> QXVDatabaseFavorites::getFavoriteUuids(const std::string& taggableType)
{
    std::vector<std::string> uuids;
    if (const auto rows = access->getAll<QXVDBFavorite>("WHERE taggable_type = ?"_sql, {taggableType}))
        for (const auto& row : *rows)
            uuids.push_back(row.taggable_uuid);
    return uuids;
}

template <typename T> void QXVDatabaseFavorites::markFavoriteSynced(const T& record)
{
    access->safeOperation(
        [&]
        {
            access->storage().update<QXVDBFavorite>(
                "SET needs_sync = ? WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                {false, record.uuid, record.taggable_type});
        });
    if (processor != nullptr)
        processor->log() << QXVLogLevel::INFO
                         << "Marked Favorite Synced: UUID=" << stringFromUntrustedUtf8(record.uuid)
                         << " FACTORY=" << (record.factory ? "1" : "0");
}

template <typename T> std::optional<std::vector<T>> QXVDatabaseFavorites::getUnsyncedFavorites()
{
    return access->getAll<T>("INNER JOIN favorite ON {T}.uuid = favorite.taggable_uuid "
                             "AND {T}.taggable_type = favorite.taggable_type "
                             "WHERE favorite.needs_sync = ?"_sql,
                             {true});
}

#define QXV_FAVORITES(T)                                                                                     \
    template void QXVDatabaseFavorites::setFavorite<T>(const T&, bool, bool);                                \
    template void QXVDatabaseFavorites::_writeFavoriteRecord<T>(const T&, bool);                             \
    template void QXVDatabaseFavorites::markFavoriteSynced<T>(const T&);                                     \
    template bool QXVDatabaseFavorites::isFavorite<T>(const T&);                                             \
    template std::optional<std::vector<T>> QXVDatabaseFavorites::getUnsyncedFavorites<T>();
QXV_FAVORITES(QXVDBPreset)
QXV_FAVORITES(QXVDBSample)
QXV_FAVORITES(QXVDBWavetable)
QXV_FAVORITES(QXVDBPresetPack)
QXV_FAVORITES(QXVDBSamplePack)
QXV_FAVORITES(QXVDBWavetablePack)
