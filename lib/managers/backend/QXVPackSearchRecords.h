#pragma once

#include "managers/backend/QXVBrowserSearch.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

// The database rows of one pack object of a cloud pack search (one element
// of its "collection"): the pack (factory), its author, its tags and the
// pack's taggings (stored ones replaced), and "favorited" true as a local
// favourite (no favourite request). Pictures, of the pack and of its
// author alike: a stored one whose "primaryImageEtag" changed while its
// picture is on disk is fetched again (pool 2), and a missing one is asked
// for. The object is checked
// first: a missing key or a value of another type writes nothing, logs one
// WARN and gives no entry. The entry's downloaded count stays -1. Pool
// threads; never the audio thread.
template <typename Pack>
std::optional<QXVDBPackEntry<Pack>> processPackJson(QXVProcessorInterface* processor,
                                                    const nlohmann::json& packObject);

// The elements of an optional list member of a back-end object: absent or
// null give none, an array its elements, an object its member values; any
// other value gives none and clears `shaped`.
std::vector<const nlohmann::json*> jsonListMembers(const nlohmann::json& object, const char* key,
                                                   bool& shaped);
