/*
 * Asks the back-end for one page of a browser search and turns the answer into rows for the search
 * of the same kind. The constructor prepares the whole request; the answer then comes back through
 * _handleSuccess or _handleFailure. A good answer passes through readAnswer, which checks the
 * shape of the document before a record is stored, and is handed to the search. An unusable one
 * goes to _giveUp, which ends the search and posts the switch to local mode. The generation and
 * ticket given at construction travel with each answer, so the search can tell which query it
 * belongs to.
 */
#include "QXVBrowserSearchRequest.h"

#include "managers/backend/QXVBackendContentManager.h"
#include "managers/backend/QXVPackSearchRecords.h"
#include "managers/backend/QXVSearchDocuments.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "services/QXVJsonCheck.h"
#include "services/QXVProcessorInterface.h"

#include <nlohmann/json.hpp>

#include <set>

// Copies the query into a const member before the body runs, so the variables sent and the page
// and selected tags used later in readAnswer come from the same query, even if the user has
// changed the search since.
template <typename T>
QXVBrowserSearchRequest<T>::QXVBrowserSearchRequest(QXVProcessorInterface* processorInterface,
                                                    const QXVBackendSearchQueryData& searchQuery,
                                                    uint64_t queryGeneration, uint64_t searchTicket)
    : QXVAuthenticatedRequestBase("Content Search", processorInterface), query(searchQuery),
      generation(queryGeneration), ticket(searchTicket)
{
    url = backendHost + "/api/v2/graphql";
    // Both callbacks capture this, so they may only run while the request object is alive.
    onSuccess = [this](const QXVRequestResponse& response) { _handleSuccess(response); };
    onFailure = [this](const QXVRequestResponse& response) { _handleFailure(response); };
    usePost = true;
    transport = static_cast<int>(QXVRequestTransport::WebStream);
    queryParameters.set("query", QXVSearchDocuments::document<T>());
    // The second argument is true for content kinds, which adds "pack" to the variables; the pack
    // kinds' documents declare no such variable.
    queryParameters.set("variables",
                        juce::String::fromUTF8(
                            QXVSearchDocuments::variables(query, !QXVBrowserSearch<T>::isPackKind).c_str()));
}

// Reads the variables back from queryParameters, so it describes what the constructor put there.
// Two requests of one kind with the same ticket and variables give the same string, because the
// variables are written with their keys in a fixed order.
template <typename T> std::string QXVBrowserSearchRequest<T>::getDataString()
{
    // The kind is part of it: the request manager drops a request whose data
    // string is queued already, and two kinds' searches can share a ticket
    // number and variables.
    return _buildDataString(poolType, {{"RequestName", name.toStdString()},
                                       {"SearchKind", QXVSearchKindNames<T>::rootField},
                                       {"SearchTicket", std::to_string(ticket)},
                                       {"Variables", queryParameters["variables"].toStdString()}});
}

// Looks the search up anew on each call instead of keeping a pointer. The result is null without a
// processor or a content manager, so callers have to check it.
template <typename T> QXVBrowserSearch<T>* QXVBrowserSearchRequest<T>::_search() const
{
    auto* manager = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return manager != nullptr ? manager->template getBrowserSearch<T>() : nullptr;
}

// Common end for answers that cannot be used. Each step checks its own pointer, so without a
// processor nothing is logged, ended or posted. The ticket tells the search which of its requests
// is over.
template <typename T> void QXVBrowserSearchRequest<T>::_giveUp(const juce::String& reason)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << getLogPrefix()
                                  << "search answer unusable: " << reason << "; searching the local library";
    if (auto* search = _search())
        search->endSearch(ticket);
    // Posted: this runs on a pool thread, and the switch writes the session
    // tree and takes every search's lock.
    if (auto* manager =
            processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr)
        manager->postEnterLocalMode();
}

// Separates trouble with the connection from a refusal by the back-end. With code 503 only the
// search ends; with code 500 the browser also goes to local mode, and the logged reason ends in
// "code 500".
template <typename T> void QXVBrowserSearchRequest<T>::_handleFailure(const QXVRequestResponse& response)
{
    // httpCode is optional; an empty one compares unequal to 503 and so reaches _giveUp unless the
    // status is NetworkFailure.
    if (response.status == QXVRequestStatus::NetworkFailure || response.httpCode == 503)
    {
        // The connection messages decide the mode; the search itself is over.
        if (auto* search = _search())
            search->endSearch(ticket);
        return;
    }
    _giveUp("status " + requestStatusName(response.status) +
            (response.httpCode.has_value() ? " code " + juce::String(*response.httpCode) : juce::String()));
}

// Checks in order of cost: first the text, then the generation, and only then the reading that
// stores records. When no search can be found the generation check is passed over, and the records
// are still stored although nobody receives the rows.
template <typename T> void QXVBrowserSearchRequest<T>::_handleSuccess(const QXVRequestResponse& response)
{
    const auto text = response.responseText.value_or(juce::String());
    if (!isValidJson(text, processorInterface))
    {
        _giveUp("no JSON, or an error answer");
        return;
    }
    // With exceptions turned off, a failed parse yields a discarded value. That is not an object,
    // so member finds no "data" in it and readAnswer reports the answer as unusable.
    const auto document = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (auto* search = _search(); search != nullptr && search->getGeneration() != generation)
    {
        // Dropped before any of its records is written.
        QXVSearchAnswer<typename QXVBrowserSearch<T>::Row> stale;
        stale.generation = generation;
        stale.ticket = ticket;
        stale.page = query.page;
        search->applyAnswer(std::move(stale));
        return;
    }
    juce::String reason;
    auto answer = readAnswer(document, reason);
    if (!answer.has_value())
    {
        _giveUp(reason);
        return;
    }
    // The query may change while readAnswer is storing records. The answer therefore carries its
    // own generation and ticket, and the search is looked up again here.
    if (auto* search = _search())
        search->applyAnswer(std::move(*answer));
}

namespace
{
// Returns a pointer into the given object, valid only as long as the document is. A key that is
// present with a null value gives a pointer to that null, not nullptr; readAnswer relies on this
// to tell a null "drillDownTags" from a missing one.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

// A list the answer gives: null none, an array its elements, an object its
// member values, any other value itself.
std::vector<const nlohmann::json*> elementsOf(const nlohmann::json& list)
{
    std::vector<const nlohmann::json*> elements;
    if (list.is_null())
        return elements;
    if (list.is_array() || list.is_object())
        for (const auto& element : list)
            elements.push_back(&element);
    else
        elements.push_back(&list);
    return elements;
}

// The back-end's chips; empty when one is malformed, with the key that is
// missing or of another type in `badKey`.
std::optional<std::vector<QXVDrilldownTag>> readChips(const nlohmann::json& list,
                                                      QXVProcessorInterface* processor, juce::String& badKey)
{
    std::vector<QXVDrilldownTag> chips;
    auto elements = elementsOf(list);
    if (elements.size() > maxSearchAnswerTags)
    {
        if (processor != nullptr)
            processor->log() << QXVLogLevel::WARN << "Search answer holds "
                             << static_cast<int>(elements.size()) << " drill-down tags; the first "
                             << static_cast<int>(maxSearchAnswerTags) << " are used";
        // Cutting before the loop means that a malformed tag beyond the limit does not spoil the
        // answer: of 1001 tags, the last is never looked at.
        elements.resize(maxSearchAnswerTags);
    }
    for (const auto* element : elements)
    {
        static const std::vector<QXVJsonKeyRule> rules{{"name", QXVJsonKeyType::text},
                                                       {"type", QXVJsonKeyType::text},
                                                       {"count", QXVJsonKeyType::number},
                                                       {"selected", QXVJsonKeyType::flag}};
        // member accepts an element that is not an object, so this lookup may come before the
        // check of the element's shape.
        const auto* id = member(*element, "id");
        const auto* malformed = firstMalformedKey(*element, rules);
        if (malformed == nullptr && (id == nullptr || !id->is_string()))
            malformed = "id";
        if (malformed != nullptr)
        {
            // firstMalformedKey names a key, or gives an empty name when the element is no object
            // at all. One bad chip rejects the whole list, unlike a bad pack, which only loses its
            // own row.
            badKey = *malformed == 0 ? "(not an object)" : malformed;
            return std::nullopt;
        }
        QXVDrilldownTag chip;
        QXVDBTag::fromJson(chip.tag, *element);
        // The const operator[] requires the key to exist; the rules checked above guarantee that
        // for "count" and "selected".
        chip.count = *jsonToInt32((*element)["count"]);
        chip.selected = (*element)["selected"].get<bool>();
        chips.push_back(std::move(chip));
    }
    return chips;
}
} // namespace

// Works in two halves. The first only reads and may refuse the answer; the second, from the items
// on, stores records and no longer refuses. Keep new checks in the first half, or a refused answer
// will leave records behind.
template <typename T>
std::optional<QXVSearchAnswer<typename QXVBrowserSearch<T>::Row>>
QXVBrowserSearchRequest<T>::readAnswer(const nlohmann::json& document, juce::String& reason)
{
    using Row = typename QXVBrowserSearch<T>::Row;
    const char* root = QXVSearchKindNames<T>::rootField;
    // Each step passes nullptr on when the one before it found nothing, so the whole path can be
    // looked up first and judged afterwards.
    const auto* data = member(document, "data");
    const auto* top = data != nullptr ? member(*data, root) : nullptr;
    const auto* metadata = top != nullptr ? member(*top, "metadata") : nullptr;
    const auto* totalPages = metadata != nullptr ? member(*metadata, "totalPages") : nullptr;
    const auto* totalCount = metadata != nullptr ? member(*metadata, "totalCount") : nullptr;
    const auto* chipList = metadata != nullptr ? member(*metadata, "drillDownTags") : nullptr;
    const auto* collection = top != nullptr ? member(*top, "collection") : nullptr;
    const auto pages = totalPages != nullptr ? jsonToInt32(*totalPages) : std::nullopt;
    const auto count = totalCount != nullptr ? jsonToInt32(*totalCount) : std::nullopt;
    // Tests from the outside in, so the reason names the outermost gap. For wavetables an answer
    // without "data" gives "no data.wavetables", even though metadata and collection are missing
    // too.
    if (top == nullptr || metadata == nullptr || collection == nullptr || chipList == nullptr)
    {
        reason = juce::String("no ") + (top == nullptr          ? juce::String("data.") + root
                                        : metadata == nullptr   ? juce::String("metadata")
                                        : collection == nullptr ? juce::String("collection")
                                                                : juce::String("drillDownTags"));
        return std::nullopt;
    }
    // A missing total ends up here as well, since it leaves the optional empty just as a value
    // that cannot be converted does.
    if (!pages.has_value() || !count.has_value())
    {
        reason = !pages.has_value() ? "totalPages is no number" : "totalCount is no number";
        return std::nullopt;
    }
    // A single value where a list belongs is a malformed answer, not a list of one.
    if (!collection->is_array() || !(chipList->is_array() || chipList->is_null()))
    {
        reason = !collection->is_array() ? "collection is no list" : "drillDownTags is no list";
        return std::nullopt;
    }

    QXVSearchAnswer<Row> answer;
    answer.generation = generation;
    answer.ticket = ticket;
    answer.page = query.page;
    answer.totalPages = *pages;
    answer.totalCount = *count;
    answer.report = true;
    // Later pages leave drillDownTags as constructed and do not check the chips' contents, so a
    // malformed chip matters on page 1 only.
    if (query.page == 1)
    {
        juce::String badKey;
        auto chips = readChips(*chipList, processorInterface, badKey);
        if (!chips.has_value())
        {
            reason = "a malformed drill-down tag, key " + badKey;
            return std::nullopt;
        }
        std::vector<std::string> selected;
        for (const auto& tag : query.selectedTags)
            selected.push_back(tag.toStdString());
        // The chips are sorted again only when mergeSelected returns true; otherwise the
        // back-end's order stays.
        if (QXVDrilldownTags::mergeSelected(*chips, selected, QXVDrilldownTags::QXVMarkSelected::firstChip))
            QXVDrilldownTags::sort(*chips);
        answer.drillDownTags = std::move(*chips);
    }

    auto items = elementsOf(*collection);
    if (items.size() > maxSearchAnswerItems)
    {
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::WARN << "Search answer holds " << static_cast<int>(items.size())
                << " items; the first " << static_cast<int>(maxSearchAnswerItems) << " are used";
        items.resize(maxSearchAnswerItems);
    }
    // Packs are stored one by one, and one that gives no entry is skipped, so there can be fewer
    // rows than items. Content is handed over as the uncut collection, which is why the limited
    // size is passed beside it.
    if constexpr (QXVBrowserSearch<T>::isPackKind)
    {
        for (const auto* element : items)
        {
            auto entry = processPackJson<T>(processorInterface, *element);
            if (entry.has_value())
                answer.rows.push_back(std::move(*entry));
        }
    }
    else
        answer.rows = processContentCollectionJson<T>(processorInterface, *collection, items.size());
    // Has to follow the filling of the rows, as it works on the rows found.
    answer.packCounts = QXVBrowserSearch<T>::_fillDownloadedCounts(processorInterface, answer.rows);
    return answer;
}

// The header declares these six as extern templates, so their code must be emitted here. A new
// kind needs a line in both places.
template class QXVBrowserSearchRequest<QXVDBPresetPack>;
template class QXVBrowserSearchRequest<QXVDBSamplePack>;
template class QXVBrowserSearchRequest<QXVDBWavetablePack>;
template class QXVBrowserSearchRequest<QXVDBPreset>;
template class QXVBrowserSearchRequest<QXVDBSample>;
template class QXVBrowserSearchRequest<QXVDBWavetable>;
