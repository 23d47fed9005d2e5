#pragma once

#include "managers/backend/QXVBrowserSearch.h"
#include "managers/requests/QXVRequestBase.h"

#include <nlohmann/json_fwd.hpp>

// One page of a browser search asked of the back-end: an empty POST to
// "/api/v2/graphql" with the kind's search document as "query" and the
// variables as "variables" in the address, with the bearer token. Its answer
// is applied to the search of its kind (looked up through the processor) as
// long as the query generation it was made for still stands. An unusable
// answer (not 200 and not a connection failure or 503, text that is no JSON,
// an "errors" member, a missing member or one of another type) ends the
// search and switches the browser to local mode; a connection failure or 503
// ends the search and leaves the mode to the connection messages. Pool thread.
// The most items and drill-down tags one answer is read for; the rest is
// left out with a WARN.
inline constexpr size_t maxSearchAnswerItems = 500;
inline constexpr size_t maxSearchAnswerTags = 1000;

template <typename T> class QXVBrowserSearchRequest : public QXVAuthenticatedRequestBase
{
public:
    QXVBrowserSearchRequest(QXVProcessorInterface* processorInterface, const QXVBackendSearchQueryData& query,
                            uint64_t generation = 0, uint64_t ticket = 0);

    // RequestName, SearchKind (the root field), SearchTicket, ThreadPoolType
    // and Variables.
    std::string getDataString() override;

    // Reads an answer (the whole document) into what the search applies:
    // totals, chips (page 1), entries with their records stored (packs by
    // processPackJson, content through its detail road) and their downloaded
    // counts. Empty, with the reason, when the answer is unusable. Takes no
    // lock of the search's.
    std::optional<QXVSearchAnswer<typename QXVBrowserSearch<T>::Row>>
    readAnswer(const nlohmann::json& document, juce::String& reason);

    const QXVBackendSearchQueryData query;
    const uint64_t generation;
    const uint64_t ticket;

private:
    void _handleSuccess(const QXVRequestResponse& response);
    void _handleFailure(const QXVRequestResponse& response);
    void _giveUp(const juce::String& reason);
    QXVBrowserSearch<T>* _search() const;
};

extern template class QXVBrowserSearchRequest<QXVDBPresetPack>;
extern template class QXVBrowserSearchRequest<QXVDBSamplePack>;
extern template class QXVBrowserSearchRequest<QXVDBWavetablePack>;
extern template class QXVBrowserSearchRequest<QXVDBPreset>;
extern template class QXVBrowserSearchRequest<QXVDBSample>;
extern template class QXVBrowserSearchRequest<QXVDBWavetable>;
