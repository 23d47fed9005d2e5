#pragma once

#include "managers/QXVRequestBase.h"
#include "managers/database_manager/QXVContentRecords.h"

// The GraphQL query texts of one sample's and one wavetable's detail.
namespace QXVContentDetailQueries
{
const juce::String& sampleQuery();    // 934 characters, beginning with a line feed
const juce::String& wavetableQuery(); // 895 characters
// {"id":"<id>"} written compactly.
juce::String variablesFor(const juce::String& id);
} // namespace QXVContentDetailQueries

// Asks the back-end for the detail of one sample or wavetable (T) by its id:
// an empty POST to "/api/v2/graphql" with "query" and "variables" as
// parameters and the bearer token. Both callbacks do nothing until the
// creator replaces them; the answer's detail object is at "/data/sample" or
// "/data/wavetable".
template <typename T> class QXVBrowserDetailRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBrowserDetailRequest(QXVProcessorInterface* processorInterface, const juce::String& id)
        : QXVAuthenticatedRequestBase("Content Detail", processorInterface)
    {
        url = backendHost + "/api/v2/graphql";
        onSuccess = [](const QXVRequestResponse&) {};
        onFailure = [](const QXVRequestResponse&) {};
        usePost = true;
        transport = static_cast<int>(QXVRequestTransport::WebStream);
        queryParameters.set("query", std::is_same_v<T, QXVDBWavetable>
                                         ? QXVContentDetailQueries::wavetableQuery()
                                         : QXVContentDetailQueries::sampleQuery());
        queryParameters.set("variables", QXVContentDetailQueries::variablesFor(id));
    }
};
