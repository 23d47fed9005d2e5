/*
 * Answers a FakeBackend's batch, detail and file requests from packs of generated records. The
 * constructor registers a responder that shares the State with this object: the test fills the
 * State through the public methods while the fake's threads read it, with one mutex between them.
 * A request goes through State::answer to graphql or file, and whatever these do not recognise is
 * passed on to the fake's other responders and routes. The addresses inside the records lead back
 * to the same fake, so a client can go from a batch page to a record's file and preview.
 */
#pragma once

// The fake back-end's batch routes: packs of generated records of one content
// kind, served page by page to the GraphQL batch query (checked against the
// text a test expects), their records' detail by id, and the records' content
// files and previews at "/files/...". The state is shared with the fake's
// responder, so the fake may outlive this object.

#include "support/FakeBackend.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::test
{
// The numbers are used as map keys and file() walks them from 0 to 2, so they must stay contiguous
// and that loop must grow with them.
enum class FakePackKind
{
    sample = 0,
    wavetable = 1,
    preset = 2
};

// The names that differ between kinds. The pointers refer to string literals, so copies are free
// and nothing is owned.
struct FakePackKindKeys
{
    const char* root;      // the batch query's root field
    const char* detailKey; // the detail answer's member
    const char* packKey;
    const char* authorKey;
    const char* fileKey;    // the content file's address
    const char* previewKey; // the preview's address
    const char* folder;     // the address's kind segment
};

// The values are listed by position, in the order of the struct's members. A number outside the
// enum gets the sample names.
inline FakePackKindKeys fakePackKeys(FakePackKind kind)
{
    switch (kind)
    {
    case FakePackKind::preset:
        return {"harlunePresets",
                "harlunePreset",
                "harlunePresetPack",
                "harlunePresetPackAuthor",
                "presetFileDownload",
                "demoDownload",
                "presets"};
    case FakePackKind::wavetable:
        return {"wavetables",  "wavetable",    "wavetablePack", "wavetablePackAuthor",
                "wavDownload", "demoDownload", "wavetables"};
    case FakePackKind::sample:
    default:
        return {"samples",        "sample",         "samplePack", "samplePackAuthor",
                "downloadUrlWav", "downloadUrlMp3", "samples"};
    }
}

class FakeContentPacks
{
public:
    struct Pack
    {
        FakePackKind kind = FakePackKind::sample;
        std::string uuid;
        // In page order: with a limit of 2, the records at 0 and 1 make page 1.
        std::vector<nlohmann::json> records;
        // Put into "metadata" as "totalPages" instead of the true count.
        std::optional<nlohmann::json> totalPages;
        // A page's whole answer, replacing the generated one.
        std::map<int, FakeAnswer> pageAnswers;
        // Pages after the last record are answered with an empty collection.
    };

    explicit FakeContentPacks(FakeBackend& backend) : fake(backend), state(std::make_shared<State>())
    {
        // Set once, before the responder exists, and never changed after that. This is why
        // record() and fileUrl() may read it without the lock.
        state->base = backend.baseUrl().toStdString();
        // The lambda captures the shared pointer and not this object, which keeps the State alive
        // for as long as the fake may call it.
        backend.addResponder([shared = state](const FakeExchange& exchange)
                             { return shared->answer(exchange); });
    }

    // A uuid of the 8-4-4-4-12 form, distinct per (group, index).
    static std::string uuid(int group, int index)
    {
        char text[40];
        // uuid(1, 2) gives "5eed0001-0002-4001-8002-000000000002". The masks keep the middle
        // groups at four digits, and the last group carries the whole index, so indexes that agree
        // in their low bits still differ.
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012x",
                      0x5eed0000u + static_cast<unsigned>(group), static_cast<unsigned>(index & 0xffff),
                      static_cast<unsigned>(group & 0xfff), static_cast<unsigned>(index & 0xfff),
                      static_cast<unsigned>(index));
        return text;
    }

    // One record as the batch query selects it (no "credited").
    nlohmann::json record(FakePackKind kind, const std::string& id, const std::string& packUuid) const
    {
        const auto keys = fakePackKeys(kind);
        const std::string base = state->base;
        // The author's id keeps the first group of the pack's uuid and has a fixed rest: group 1
        // gives "5eed0001-aaaa-4aaa-8aaa-aaaaaaaaaaaa". Each group thus has an author of its own.
        nlohmann::json author = {{"id", packUuid.substr(0, 9) + "aaaa-4aaa-8aaa-aaaaaaaaaaaa"},
                                 {"name", "Orla Venn"},
                                 {"primaryImageEtag", "\"author-1\""},
                                 {"primaryImageUrl", base + "/files/author/" + packUuid}};
        nlohmann::json pack = {{"id", packUuid},
                               {"name", "Pack " + packUuid.substr(0, 8)},
                               {"tagline", "Tagline"},
                               {"description", "Description"},
                               {"primaryImageUrl", base + "/files/pack/" + packUuid},
                               {"primaryImageEtag", "\"pack-1\""},
                               {"contentCount", 1},
                               {"recentlyPublished", false},
                               {"recentlyUpdated", false},
                               {"defaultContent", true},
                               {"tags", nlohmann::json::array()},
                               {keys.authorKey, author}};
        // A preset's pack carries no "favorited" in the batch; the detail answer adds it.
        if (kind != FakePackKind::preset)
            pack["favorited"] = false;
        // Every record has the same tag, with the id uuid(900, 1). A pack added as group 900 would
        // give its first record that id too.
        nlohmann::json object = {{"id", id},
                                 {"name", "Item " + id.substr(0, 8)},
                                 {"displayName", "Item " + id.substr(0, 8)},
                                 {"thumbnailLevels", {0.5, 0.25}},
                                 {"favorited", false},
                                 {"recentlyPublished", false},
                                 {"tags", {{{"id", uuid(900, 1)}, {"name", "Bass"}, {"type", "Genre"}}}},
                                 {keys.packKey, pack}};
        if (kind != FakePackKind::wavetable)
        {
            object["bpm"] = 120;
            object["keyRoot"] = 2;
            object["keyMode"] = 1;
        }
        // The preview's address is the file's with "/preview" after it, and file() tells the two
        // apart by that ending.
        object[keys.fileKey] = base + "/files/" + keys.folder + "/" + id;
        object[keys.previewKey] = base + "/files/" + keys.folder + "/" + id + "/preview";
        if (kind == FakePackKind::preset)
        {
            object["fileEtag"] = "\"file-1\"";
            object["demoEtag"] = "\"demo-1\"";
        }
        else
        {
            object["wavEtag"] = "\"wav-1\"";
            // Samples name their preview's etag "mp3Etag", wavetables "demoEtag".
            object[kind == FakePackKind::sample ? "mp3Etag" : "demoEtag"] = "\"demo-1\"";
        }
        return object;
    }

    // A pack of `count` generated records; group tells packs apart.
    Pack& addPack(FakePackKind kind, int group, int count)
    {
        Pack pack;
        pack.kind = kind;
        // The records take the indexes from 1 up, so the pack's own uuid stays distinct from
        // theirs while count is below 65535.
        pack.uuid = uuid(group, 0xffff);
        for (int i = 0; i < count; ++i)
            pack.records.push_back(record(kind, uuid(group, i + 1), pack.uuid));
        // The records are built before the lock is taken, so a large pack does not hold up the
        // answers.
        const std::lock_guard<std::mutex> guard(state->lock);
        // The uuid depends on the group alone, so adding a group again replaces its pack, even
        // with one of another kind.
        auto& stored = state->packs[pack.uuid];
        stored = std::move(pack);
        // Map entries do not move, so the reference stays valid when more packs are added. Writing
        // through it bypasses the lock, so use change() once requests may be coming in.
        return stored;
    }

    // Changes a pack under the lock (the fake may be answering meanwhile).
    template <typename Change> void change(const std::string& packUuid, Change&& apply)
    {
        // The callback runs with the lock held and the mutex is not recursive: it must not call
        // addPack, the setters or queryMismatches. record() and fileUrl() take no lock and can be
        // used. An unknown uuid throws std::out_of_range.
        const std::lock_guard<std::mutex> guard(state->lock);
        apply(state->packs.at(packUuid));
    }

    // The query text each kind's batch request must carry; a mismatch is answered 400.
    void expectQuery(FakePackKind kind, std::string text)
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        // Compared as a whole text, so a difference in white space counts as a mismatch. A kind
        // without an expected text is not checked.
        state->expectedQueries[static_cast<int>(kind)] = std::move(text);
    }

    // The bytes of every content file of a kind (the previews and pictures are small texts).
    void setContentFile(FakePackKind kind, std::string bytes)
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->files[static_cast<int>(kind)] = std::move(bytes);
    }

    // Added to every answer of the batch, detail and file routes.
    void setLatencyMs(int ms)
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        state->latencyMs = ms;
    }

    // Added to the content files' answers only.
    void setFileLatencyMs(int ms)
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        // Previews and pictures do not get this delay.
        state->fileLatencyMs = ms;
    }

    int queryMismatches() const
    {
        // Counts batch requests answered 400, for a wrong query text as well as for a missing or
        // non-integer page or limit.
        const std::lock_guard<std::mutex> guard(state->lock);
        return state->mismatches;
    }

    std::string fileUrl(FakePackKind kind, const std::string& id) const
    {
        return state->base + "/files/" + fakePackKeys(kind).folder + "/" + id;
    }

private:
    // Everything the responder needs, kept apart from the outer object so that it can outlive it.
    struct State
    {
        std::optional<FakeAnswer> answer(const FakeExchange& exchange)
        {
            std::optional<FakeAnswer> result;
            if (exchange.method == "POST" && exchange.path == "/api/v2/graphql")
                result = graphql(exchange);
            else if (exchange.method == "GET" && exchange.path.rfind("/files/", 0) == 0)
                result = file(exchange.path);
            // An empty result must stay empty, for that is what passes the exchange on.
            if (result.has_value())
            {
                // graphql and file have released the lock by now. Holding it across those calls
                // would lock the same mutex twice on one thread.
                const std::lock_guard<std::mutex> guard(lock);
                // The longer delay wins, they are not summed: a latency of 50 and a file latency
                // of 200 make 200. A replaced page's own delay is kept in the same way.
                result->delayBeforeHeadersMs = std::max(result->delayBeforeHeadersMs, latencyMs);
            }
            return result;
        }

        std::optional<FakeAnswer> graphql(const FakeExchange& exchange)
        {
            // Parsing without exceptions turns missing or malformed text into a discarded value,
            // which is no object, so such a request is passed on.
            const auto variables = nlohmann::json::parse(exchange.queryValue("variables"), nullptr, false);
            if (!variables.is_object())
                return std::nullopt;
            const auto query = exchange.queryValue("query");
            const std::lock_guard<std::mutex> guard(lock);
            // A "pack" text marks a batch request. This branch always returns, so an "id" sent
            // along with it is ignored.
            if (variables.contains("pack") && variables["pack"].is_string())
            {
                const auto found = packs.find(variables["pack"].get<std::string>());
                if (found == packs.end())
                    return std::nullopt;
                const auto& pack = found->second;
                // Checked before the replaced pages, so a page with its own answer still reveals a
                // wrong query.
                const auto expected = expectedQueries.find(static_cast<int>(pack.kind));
                if (expected != expectedQueries.end() && expected->second != query)
                {
                    ++mismatches;
                    return FakeAnswer::json({{"errors", {{{"message", "unexpected query"}}}}}, 400);
                }
                if (!variables.contains("page") || !variables["page"].is_number_integer() ||
                    !variables.contains("limit") || !variables["limit"].is_number_integer())
                {
                    ++mismatches;
                    return FakeAnswer::json({{"errors", {{{"message", "bad variables"}}}}}, 400);
                }
                const int page = variables["page"].get<int>();
                // At least 1, as the page count below divides by it.
                const int limit = std::max(1, variables["limit"].get<int>());
                // Looked up by the number asked for, so pages beyond the last record can be
                // replaced too.
                if (const auto replaced = pack.pageAnswers.find(page); replaced != pack.pageAnswers.end())
                    return replaced->second;
                const auto total = static_cast<int>(pack.records.size());
                nlohmann::json collection = nlohmann::json::array();
                // Pages count from 1. With 5 records and a limit of 2, page 3 starts at 4 and
                // holds one record, and page 4 starts at 6 and is empty. Page 0 would start at -2,
                // which i >= 0 turns into an empty page.
                for (int i = (page - 1) * limit; i >= 0 && i < total && i < page * limit; ++i)
                    collection.push_back(pack.records[static_cast<size_t>(i)]);
                // The page count rounds up: 5 records at 2 per page make (5 + 1) / 2 = 3, and an
                // empty pack has 0. The pack's own totalPages may be any JSON value, null
                // included, to show the client a malformed count.
                const nlohmann::json metadata = {
                    {"currentPage", page},
                    {"limitValue", limit},
                    {"totalCount", total},
                    {"totalPages", pack.totalPages.value_or(nlohmann::json((total + limit - 1) / limit))}};
                return FakeAnswer::json({{"data",
                                          {{fakePackKeys(pack.kind).root,
                                            {{"collection", collection}, {"metadata", metadata}}}}}});
            }
            if (variables.contains("id") && variables["id"].is_string())
            {
                // The id alone is not enough: the query must also ask for the field of the
                // record's kind. The "(id:" after the name keeps "samplePack(id:" from passing as
                // "sample(id:".
                const auto id = variables["id"].get<std::string>();
                for (const auto& [uuid, pack] : packs)
                    for (const auto& object : pack.records)
                        if (object.value("id", nlohmann::json()) == id &&
                            query.find(std::string(fakePackKeys(pack.kind).detailKey) + "(id:") !=
                                std::string::npos)
                        {
                            // A copy, so the members added here do not turn up in later batch
                            // pages.
                            auto detail = object;
                            detail["credited"] = false;
                            detail[fakePackKeys(pack.kind).packKey]["credited"] = false;
                            detail[fakePackKeys(pack.kind).packKey]["favorited"] = false;
                            return FakeAnswer::json(
                                {{"data", {{fakePackKeys(pack.kind).detailKey, detail}}}});
                        }
            }
            return std::nullopt;
        }

        std::optional<FakeAnswer> file(const std::string& path)
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (int kind = 0; kind < 3; ++kind)
            {
                // The closing slash makes the whole folder name match, not just its beginning.
                const std::string prefix =
                    std::string("/files/") + fakePackKeys(FakePackKind(kind)).folder + "/";
                if (path.rfind(prefix, 0) != 0)
                    continue;
                // The size check keeps size() - 8 from wrapping around on a short path. The id is
                // not looked up, so any name in the folder gets an answer.
                if (path.size() > 8 && path.compare(path.size() - 8, 8, "/preview") == 0)
                    return FakeAnswer::bytes("ID3 preview");
                // A kind set to an empty text gets an empty body; only a kind never set falls back
                // to "content".
                const auto found = files.find(kind);
                auto answer =
                    FakeAnswer::bytes(found != files.end() ? found->second : std::string("content"));
                answer.delayBeforeHeadersMs = fileLatencyMs;
                return answer;
            }
            // The author and pack pictures end up here, as does any other address under "/files/".
            return FakeAnswer::bytes("PNG picture");
        }

        // Guards all the members below except base.
        mutable std::mutex lock;
        std::string base;
        std::map<std::string, Pack> packs;
        // This map and files are keyed by the number of the FakePackKind.
        std::map<int, std::string> expectedQueries;
        std::map<int, std::string> files;
        int latencyMs = 0;
        int fileLatencyMs = 0;
        int mismatches = 0;
    };

    FakeBackend& fake;
    std::shared_ptr<State> state;
};
} // namespace tessaly::test
