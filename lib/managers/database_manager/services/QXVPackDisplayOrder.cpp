/*
 * Compares two packs key by key and returns at the first key that differs, so each later test may
 * assume that all earlier ones tied.
 */
#include "QXVPackDisplayOrder.h"

#include "constants/QXVDefaultContent.h"

namespace
{
// 0 the user pack, 2 an Embedded pack, 1 every other pack.
int rankOf(const QXVDBPackRecord& pack)
{
    if (pack.uuid == QXVDefaultContent::USER_PACK_UUID)
        return 0;
    if (pack.uuid == QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID ||
        pack.uuid == QXVDefaultContent::EMBEDDED_SAMPLE_PACK_UUID)
        return 2;
    return 1;
}
} // namespace

const std::string& QXVPackDisplayOrder::authorName(const std::string& authorUuid) const
{
    static const std::string none;
    return authorNames != nullptr ? (*authorNames)[authorUuid] : none;
}

bool QXVPackDisplayOrder::operator()(const QXVDBPackRecord& a, const QXVDBPackRecord& b) const
{
    if (a.uuid == b.uuid)
        return false;
    const int rankA = rankOf(a), rankB = rankOf(b);
    if (rankA != rankB)
        return rankA < rankB;
    // Equal uuids have returned above, so this orders the two Embedded packs between themselves.
    if (rankA != 1)
        return a.uuid < b.uuid;

    if (a.factory != b.factory)
        return !a.factory;
    if (a.default_content != b.default_content)
        return a.default_content;

    if (a.author_id != b.author_id)
    {
        // The author ids differ here, so at most one side is the last author.
        if (a.author_id == lastAuthorUuid)
            return false;
        if (b.author_id == lastAuthorUuid)
            return true;
        // A lookup may insert an empty name; std::map keeps references valid across insertions, so
        // nameA survives the second call.
        const auto& nameA = authorName(a.author_id);
        const auto& nameB = authorName(b.author_id);
        if (nameA != nameB)
            return nameA < nameB;
        return a.author_id < b.author_id;
    }

    if (a.name != b.name)
        return a.name < b.name;
    return a.uuid < b.uuid;
}
