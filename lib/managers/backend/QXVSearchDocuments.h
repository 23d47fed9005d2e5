#pragma once

#include "managers/records/QXVContentRecords.h"

#include <juce_core/juce_core.h>

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <type_traits>

struct QXVBackendSearchQueryData;

// The back-end's GraphQL searches of the six browser searches: the root
// field each asks for, its author (and for content its pack) member, and the
// query document. The pack searches take text, tags, credited_only, page,
// shuffle, favorited_only and sort; the content searches add pack after tags.
template <typename T> struct QXVSearchKindNames;

template <> struct QXVSearchKindNames<QXVDBPresetPack>
{
    static constexpr const char* rootField = "harlunePresetPacks";
    static constexpr const char* authorField = "harlunePresetPackAuthor";
    static constexpr const char* analyticsType = "PRESET_PACK";
};
template <> struct QXVSearchKindNames<QXVDBWavetablePack>
{
    static constexpr const char* rootField = "wavetablePacks";
    static constexpr const char* authorField = "wavetablePackAuthor";
    static constexpr const char* analyticsType = "WAVETABLE_PACK";
};
template <> struct QXVSearchKindNames<QXVDBSamplePack>
{
    static constexpr const char* rootField = "samplePacks";
    static constexpr const char* authorField = "samplePackAuthor";
    static constexpr const char* analyticsType = "SAMPLE_PACK";
};
template <> struct QXVSearchKindNames<QXVDBPreset>
{
    static constexpr const char* rootField = "harlunePresets";
    static constexpr const char* packField = "harlunePresetPack";
    static constexpr const char* authorField = "harlunePresetPackAuthor";
    static constexpr const char* analyticsType = "PRESET";
};
template <> struct QXVSearchKindNames<QXVDBWavetable>
{
    static constexpr const char* rootField = "wavetables";
    static constexpr const char* packField = "wavetablePack";
    static constexpr const char* authorField = "wavetablePackAuthor";
    static constexpr const char* analyticsType = "WAVETABLE";
};
template <> struct QXVSearchKindNames<QXVDBSample>
{
    static constexpr const char* rootField = "samples";
    static constexpr const char* packField = "samplePack";
    static constexpr const char* authorField = "samplePackAuthor";
    static constexpr const char* analyticsType = "SAMPLE";
};

namespace QXVSearchDocuments
{
// The query document of a kind's search (built once).
template <typename T> const juce::String& document();

// The variables object, written compactly with its keys in byte order:
// "text", "sort" ("", "alpha" or "recent"), "tags", "page", "shuffle" (0.0
// unless the sort is 0: then the user's seed, else the day's value),
// "credited_only", "favorited_only", and for content searches "pack".
std::string variables(const QXVBackendSearchQueryData& query, bool contentSearch);

// "", "alpha" or "recent" for sort 0, 1 and 2 (any other: "").
const char* sortWord(int sort);
} // namespace QXVSearchDocuments
