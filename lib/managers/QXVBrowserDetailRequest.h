#pragma once

#include "managers/QXVRequestBase.h"
#include "managers/database_manager/QXVContentRecords.h"

#include <type_traits>

// The GraphQL query texts of one sample's, wavetable's, preset's and preset
// pack's detail.
namespace QXVContentDetailQueries
{
const juce::String& sampleQuery();     // 934 characters, beginning with a line feed
const juce::String& wavetableQuery();  // 895 characters
const juce::String& presetQuery();     // 1,010 characters
const juce::String& presetPackQuery(); // 506 characters
// {"id":"<id>"} written compactly.
juce::String variablesFor(const juce::String& id);
} // namespace QXVContentDetailQueries

// The query text and request name of a kind's detail.
template <typename T> struct QXVDetailKind
{
    static const juce::String& query()
    {
        if constexpr (std::is_same_v<T, QXVDBWavetable>)
            return QXVContentDetailQueries::wavetableQuery();
        else if constexpr (std::is_same_v<T, QXVDBPreset>)
            return QXVContentDetailQueries::presetQuery();
        else if constexpr (std::is_same_v<T, QXVDBPresetPack>)
            return QXVContentDetailQueries::presetPackQuery();
        else
            return QXVContentDetailQueries::sampleQuery();
    }
    static constexpr const char* requestName =
        std::is_same_v<T, QXVDBPresetPack> ? "Pack Detail" : "Content Detail";
};

// Asks the back-end for the detail of one sample, wavetable, preset or
// preset pack (T) by its id:
// an empty POST to "/api/v2/graphql" with "query" and "variables" as
// parameters and the bearer token. Both callbacks do nothing until the
// creator replaces them; the answer's detail object is at "/data/sample",
// "/data/wavetable", "/data/harlunePreset" or "/data/harlunePresetPack".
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
