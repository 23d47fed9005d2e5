#pragma once

#include "managers/records/QXVContentRecords.h"
#include "managers/requests/QXVRequestBase.h"

#include <type_traits>

// The GraphQL query texts of one sample's, wavetable's, preset's, pack's and
// pack author's detail.
namespace QXVContentDetailQueries
{
const juce::String& sampleQuery();     // 934 characters, beginning with a line feed
const juce::String& wavetableQuery();  // 895 characters
const juce::String& presetQuery();     // 1,010 characters
const juce::String& presetPackQuery(); // 506 characters
const juce::String& samplePackQuery();
const juce::String& wavetablePackQuery();
// An author's id, name and picture address and etag (138 characters for
// the preset pack author).
const juce::String& presetPackAuthorQuery();
const juce::String& samplePackAuthorQuery();
const juce::String& wavetablePackAuthorQuery();
// {"id":"<id>"} written compactly.
juce::String variablesFor(const juce::String& id);
} // namespace QXVContentDetailQueries

// The query text and request name of a kind's detail.
template <typename T> struct QXVDetailKind
{
    static constexpr bool pack = std::is_base_of_v<QXVDBPackRecord, T>;
    static constexpr bool author = std::is_base_of_v<QXVDBPackAuthorRecord, T>;

    static const juce::String& query()
    {
        using namespace QXVContentDetailQueries;
        if constexpr (std::is_same_v<T, QXVDBWavetable>)
            return wavetableQuery();
        else if constexpr (std::is_same_v<T, QXVDBPreset>)
            return presetQuery();
        else if constexpr (std::is_same_v<T, QXVDBPresetPack>)
            return presetPackQuery();
        else if constexpr (std::is_same_v<T, QXVDBSamplePack>)
            return samplePackQuery();
        else if constexpr (std::is_same_v<T, QXVDBWavetablePack>)
            return wavetablePackQuery();
        else if constexpr (std::is_same_v<T, QXVDBPresetPackAuthor>)
            return presetPackAuthorQuery();
        else if constexpr (std::is_same_v<T, QXVDBSamplePackAuthor>)
            return samplePackAuthorQuery();
        else if constexpr (std::is_same_v<T, QXVDBWavetablePackAuthor>)
            return wavetablePackAuthorQuery();
        else
            return sampleQuery();
    }
    static constexpr const char* requestName = pack     ? "Pack Detail"
                                               : author ? "Author Detail"
                                                        : "Content Detail";
};

// Asks the back-end for the detail of one sample, wavetable, preset, pack or
// pack author (T) by its id:
// an empty POST to "/api/v2/graphql" with "query" and "variables" as
// parameters and the bearer token. Both callbacks do nothing until the
// creator replaces them; the answer's detail object is at "/data/" and the
// query's root field ("sample", "wavetable", "harlunePreset",
// "harlunePresetPack", "samplePackAuthor", ...).
template <typename T> class QXVBrowserDetailRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBrowserDetailRequest(QXVProcessorInterface* processorInterface, const juce::String& id)
        : QXVAuthenticatedRequestBase(QXVDetailKind<T>::requestName, processorInterface)
    {
        url = backendHost + "/api/v2/graphql";
        onSuccess = [](const QXVRequestResponse&) {};
        onFailure = [](const QXVRequestResponse&) {};
        usePost = true;
        transport = static_cast<int>(QXVRequestTransport::WebStream);
        queryParameters.set("query", QXVDetailKind<T>::query());
        queryParameters.set("variables", QXVContentDetailQueries::variablesFor(id));
    }
};
