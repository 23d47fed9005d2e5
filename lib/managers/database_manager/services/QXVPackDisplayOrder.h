#pragma once

#include "managers/records/QXVContentRecords.h"

#include <map>
#include <string>
#include <string_view>

// The order of the packs of one kind in the content pickers: the "USER" pack
// first and the "Embedded" pack last; between them packs that are not
// factory packs before factory packs, each group with its default-content
// packs first; within that the packs of other authors by author name, then
// those of `lastAuthorUuid`; the packs of one author by name. Texts compare
// as bytes. Ties left by these rules fall back to the author id, then the
// pack uuid, so the comparison is a strict total order over distinct uuids
// and a pack is never before itself.
struct QXVPackDisplayOrder
{
    std::string_view lastAuthorUuid;
    // Author uuid to name; an author that is missing is added with the empty name.
    std::map<std::string, std::string>* authorNames = nullptr;

    bool operator()(const QXVDBPackRecord& a, const QXVDBPackRecord& b) const;

private:
    const std::string& authorName(const std::string& authorUuid) const;
};
