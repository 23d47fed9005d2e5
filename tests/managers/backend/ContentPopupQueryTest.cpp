// The content pickers' data side on a real content database file: the pack
// list with its labels and order, the stored filters and their restore, the
// rows with their categories, favourites and "All", the tag-menu counts, the
// default-content check and its issue, and the job itself: off the message
// thread, superseded by a newer refresh, silent once its owner is gone.

#include "LocalSearchTestSupport.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/TestJobs.h"
#include "ui/browser/QXVContentPopupQuery.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace tessaly::test;
namespace popup = QXVContentPopup;

namespace
{
using Names = std::vector<std::string>;
// The tag type passed as groupingTagType where rows are grouped by category. writeLargeLibrary
// gives the same type to its tags 0 to 5, so a change here reaches both fixtures.
constexpr char category[] = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";
// A factory pack with this author id is labelled by its bare name, while a factory pack of another
// named author gets "Author - Pack". The whole id counts: one that differs in its last character
// is another author.
constexpr char factoryAuthor[] = "72726a5a-ed38-0000-0000-000000000000";

// Keeps the order of the records, so a comparison with a Names list checks the sorting as well as
// which rows came back.
template <typename T> Names uuidsOf(const std::vector<T>& records)
{
    Names uuids;
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    return uuids;
}

// Reads the labels in list order, with "Favorites" and "All" included as the first two entries.
template <typename T> Names labelsOf(const QXVContentPopupResult<T>& result)
{
    Names labels;
    for (const auto& entry : result.packs)
        labels.push_back(entry.label.toStdString());
    return labels;
}

// Builds a content record with the fields the picker's search needs; the others keep their
// defaults. An empty `name` copies displayName. Pass it only where the two must differ, as in the
// default-content test, where a preset shown as "Default 2" is still named "Default".
template <typename T>
T record(const std::string& uuid, const std::string& pack, const std::string& displayName,
         bool downloaded = true, const std::string& name = {})
{
    T r;
    r.uuid = uuid;
    r.pack_id = pack;
    r.display_name = displayName;
    r.name = name.empty() ? displayName : name;
    r.downloaded = downloaded;
    return r;
}

// Works for the preset, sample and wavetable packs alike. A pack made here has no content yet, and
// the picker lists a pack only once a downloaded record points to it, so tests put at least one
// record beside it.
template <typename P>
P packRecord(const std::string& uuid, const std::string& name, const std::string& author, bool factory,
             bool defaultContent = false)
{
    P p;
    p.uuid = uuid;
    p.name = name;
    p.author_id = author;
    p.factory = factory;
    p.default_content = defaultContent;
    return p;
}

// `stored` is what the session properties hold: a pack id and three tag uuids. `current` is the
// tags a live picker already shows. The search text stays at its default, and a test that needs
// one sets it on the returned request.
QXVContentPopupRequest requestOf(const popup::StoredFilters& stored, const popup::TagLevels& current = {},
                                 const std::string& grouping = {})
{
    QXVContentPopupRequest request;
    request.stored = stored;
    request.current = current;
    request.groupingTagType = grouping;
    return request;
}

// Holds a lock on a thread of its own: `take` runs there at construction,
// `release` once `hold` has passed or release() is called.
class LockHolder
{
public:
    // Blocks until onTake has run, so the code after the constructor is sure to meet the held
    // lock. Both callbacks run on the new thread, because a lock owned by a thread has to be left
    // by the thread that entered it.
    LockHolder(std::function<void()> onTake, std::function<void()> onRelease,
               std::chrono::milliseconds hold = std::chrono::milliseconds(60000))
    {
        std::promise<void> taken;
        // The future is taken out before the thread starts and is moved into it. From then on the
        // thread touches only the future, and release() only the promise.
        auto letGoFuture = letGo.get_future();
        thread = std::thread(
            [&taken, onTake, onRelease, hold, this, future = std::move(letGoFuture)]
            {
                onTake();
                taken.set_value();
                // Ends at whichever comes first: letGo being set by release(), or the hold running
                // out. With the default of a minute the test decides the moment; with 2000 ms the
                // thread lets go by itself while the test pumps messages.
                future.wait_for(hold);
                releasing = true;
                onRelease();
                released = true;
            });
        taken.get_future().wait();
    }
    ~LockHolder() { release(); }
    // Lets go now and waits until the lock is released.
    void release()
    {
        // The destructor calls release() again after a test has done so. The first call joined the
        // thread, so the second ends here; without this check it would set the promise twice,
        // which throws.
        if (!thread.joinable())
            return;
        // This also holds when the time ran out first: the thread has finished its work but stays
        // joinable until it is joined, and the promise has not been set yet.
        letGo.set_value();
        thread.join();
    }
    // Set just before the release and just after it: whoever takes the lock
    // next may run between the two.
    std::atomic<bool> releasing{false}, released{false};

private:
    std::promise<void> letGo;
    std::thread thread;
};

class ContentPopupQueryTest : public LocalSearchDatabaseTest
{
protected:
    void SetUp() override { processor->content->initReservedContentUuids(); }

    juce::ValueTree session() { return processor->session->tree; }

    // One refresh through the job, pumped until it has answered.
    template <typename T> QXVContentPopupResult<T> refresh(const QXVContentPopupRequest& request)
    {
        // The query lives only for this call, and no answer is delivered once it is destroyed, so
        // the message loop has to be pumped here until the callback has run.
        QXVContentPopupQuery<T> query(processor.get());
        std::optional<QXVContentPopupResult<T>> answer;
        EXPECT_NE(
            query.refresh(request, [&](QXVContentPopupResult<T> result) { answer = std::move(result); }), 0u);
        EXPECT_TRUE(dispatchUntil([&] { return answer.has_value(); }, 10000));
        EXPECT_FALSE(query.isRefreshPending());
        // After a timeout the expectation above has already failed the test. The caller then gets
        // an empty result instead of a read from an empty optional.
        return answer.value_or(QXVContentPopupResult<T>());
    }

    // A picker's refresh as it runs it: the stored filters, then the tree written back.
    template <typename T>
    QXVContentPopupResult<T> refreshPicker(const juce::String& prefix, popup::TagLevels& levels,
                                           const std::string& grouping = {})
    {
        // `levels` goes in as the picker's live tags and comes out as the resolved ones. Both the
        // live levels and the session properties then hold what the refresh settled on, so a
        // stored pack that fell back to "All" is stored as "All" from here on.
        auto result = refresh<T>(requestOf(popup::readStoredFilters(session(), prefix), levels, grouping));
        levels = result.tags;
        popup::storeResolvedFilters(session(), prefix, result.selectedPackId, result.tags);
        return result;
    }

    // Sends the levels as the live tags of a request without stored filters, and the pack id as an
    // argument of its own. `level` names the menu to be counted, from 0 to 2.
    template <typename T>
    std::vector<QXVDrilldownTag> countTags(const juce::String& packId, const popup::TagLevels& levels,
                                           int level)
    {
        QXVContentPopupQuery<T> query(processor.get());
        std::optional<QXVContentPopupTagCounts> answer;
        query.countTags(packId, requestOf({}, levels), level,
                        [&](QXVContentPopupTagCounts counts) { answer = std::move(counts); });
        EXPECT_TRUE(dispatchUntil([&] { return answer.has_value(); }, 10000));
        // An answer carries the level it was counted for. The -1 stands for no answer and equals
        // none of the levels 0 to 2, so a timeout fails here too.
        EXPECT_EQ(answer.has_value() ? answer->level : -1, level);
        return answer.has_value() ? answer->tags : std::vector<QXVDrilldownTag>();
    }

    // A property that does not exist reads as "", the same as one stored empty. Where the
    // difference matters a test has to ask hasProperty as well.
    juce::String property(const juce::String& name)
    {
        return session().getProperty(juce::Identifier(name)).toString();
    }
    void setProperty(const juce::String& name, const juce::String& value)
    {
        session().setProperty(juce::Identifier(name), value, nullptr);
    }

    // Writes the tag and one tagging for each uuid in `records`. `kind` is stored with each
    // tagging as the type of the tagged record, so tests on samples must pass "sample" in place of
    // the default.
    void tag(const std::string& uuid, const std::string& name, const std::string& type, const Names& records,
             const std::string& kind = "preset")
    {
        put(QXVDBTag{uuid, name, type});
        for (const auto& r : records)
            put(QXVDBTagging{uuid, r, kind});
    }
};
} // namespace

//==============================================================================
TEST_F(ContentPopupQueryTest, AnEmptyDatabaseListsFavoritesAndAllWithAllSelectedAndStored)
{
    popup::TagLevels levels;
    const auto result = refreshPicker<QXVDBPreset>("PRESETS_POPUP", levels);
    EXPECT_EQ(labelsOf(result), (Names{"Favorites", "All"}));
    EXPECT_EQ(result.selectedPackId, "All");
    // The index counts the special entries: "Favorites" is 0 and "All" is 1, so the real packs
    // begin at 2.
    EXPECT_EQ(result.selectedPack, 1);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(result.rowCategories.empty());
    EXPECT_EQ(property("PRESETS_POPUP_SELECTED_PACK"), "All");
    for (const auto& entry : result.packs)
    {
        EXPECT_TRUE(entry.special);
        EXPECT_FALSE(entry.removable) << entry.label;
        // The special entries are pack records as well. Their id doubles as their name, and their
        // content count is -1, not 0, even though nothing is installed.
        EXPECT_EQ(entry.pack.uuid, entry.pack.name);
        EXPECT_EQ(entry.pack.taggable_type, "preset_pack");
        EXPECT_EQ(entry.pack.content_count, -1);
        EXPECT_FALSE(entry.pack.factory);
    }
}

TEST_F(ContentPopupQueryTest, ThePackListShowsTheDisplayOrderWithLabelsAndOnlyPacksWithDownloads)
{
    using P = QXVDBWavetablePack;
    // The author's name and several pack names carry spaces at their ends on purpose. The labels
    // expected below are trimmed on both parts: "  Alpha " and "  Beta  " give "Alpha - Beta".
    QXVDBWavetablePackAuthor alpha;
    alpha.uuid = "alpha";
    alpha.name = "  Alpha ";
    put(alpha);
    QXVDBWavetablePackAuthor core;
    core.uuid = factoryAuthor;
    core.name = "Brenvik";
    put(core);
    // Written in an order unlike the expected one, so that a list in insertion order would fail.
    // "Zeta" stands before "Beta", and an embedded pack comes first although it belongs at the
    // end.
    const std::vector<P> packs = {
        packRecord<P>(QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID, "Embedded", "", false),
        packRecord<P>("core-pack", " Core Waves ", factoryAuthor, true),
        packRecord<P>("alpha-2", "Zeta", "alpha", true),
        packRecord<P>("alpha-1", "  Beta  ", "alpha", true),
        packRecord<P>("nothing", "Never Downloaded", "alpha", true),
        packRecord<P>("defaults", "Defaults", factoryAuthor, true, true),
        packRecord<P>("mine", " My Pack ", "alpha", false),
        packRecord<P>(QXVDefaultContent::EMBEDDED_SAMPLE_PACK_UUID, "Embedded", "", false),
        packRecord<P>("USER", "User", "", false),
    };
    for (const auto& p : packs)
    {
        put(p);
        // One wavetable for each pack. That of "nothing" is not downloaded, which alone keeps its
        // pack off the list: nine packs are written and eight are shown, besides the two special
        // entries.
        put(record<QXVDBWavetable>("w-" + p.uuid, p.uuid, "Wave " + p.uuid, p.uuid != "nothing"));
    }

    popup::TagLevels levels;
    const auto result = refreshPicker<QXVDBWavetable>("WAVETABLE_POPUP_1", levels);
    // The user's pack leads, then the non-factory pack, the default content, the other author's
    // packs by name, the factory author's pack and the two embedded ones. "My Pack" has the author
    // "alpha" too but shows no author name, since it is not a factory pack.
    EXPECT_EQ(labelsOf(result), (Names{"Favorites", "All", "User", "My Pack", "Defaults", "Alpha - Beta",
                                       "Alpha - Zeta", "Core Waves", "Embedded", "Embedded"}));
    // The picker's list is the landed order, unchanged.
    const auto landed = records().getDownloadedPacks<QXVDBWavetable>();
    // The 2 stands for "Favorites" and "All". This is an ASSERT because the loop below reads
    // result.packs at i + 2 and would run past the end of a shorter list.
    ASSERT_EQ(result.packs.size(), landed.size() + 2);
    for (size_t i = 0; i < landed.size(); ++i)
        EXPECT_EQ(result.packs[i + 2].pack.uuid, landed[i].uuid);

    std::map<std::string, bool> removable;
    for (const auto& entry : result.packs)
        removable[entry.pack.uuid] = entry.removable;
    EXPECT_FALSE(removable["Favorites"]);
    EXPECT_FALSE(removable["All"]);
    // "USER" is a pack record in the database and still cannot be removed, whereas "mine", which
    // is not a factory pack either, can.
    EXPECT_FALSE(removable["USER"]);
    EXPECT_TRUE(removable["alpha-1"]);
    EXPECT_TRUE(removable["mine"]);
}

TEST_F(ContentPopupQueryTest, PackLabelsNameOtherAuthorsOfFactoryPacksOnly)
{
    struct Case
    {
        const char* pack;
        const char* author;
        bool factory;
        const char* authorName; // nullptr: no author record
        const char* label;
    };
    const std::string other = "aaaaaaaa-0000-4000-8000-000000000001";
    // Only the first case gets an author in front, because it meets every condition: a factory
    // pack, an author other than the factory one, and a name that is not blank. Each later case
    // breaks one of them, and the last shows that a name of spaces counts as none.
    for (const auto& c : std::vector<Case>{
             {"  Pads  ", "other", true, " Ann ", "Ann - Pads"},
             {"Pads", factoryAuthor, true, "Brenvik", "Pads"},
             {"Pads", "other", false, "Ann", "Pads"},
             {" Pads", "other", true, nullptr, "Pads"},
             {"Pads ", "other", true, "   ", "Pads"},
         })
    {
        QXVDBSamplePack pack = packRecord<QXVDBSamplePack>("p", c.pack, c.author, c.factory);
        // packLabel takes the author's name by pointer, with null for a missing record. The string
        // is a local variable so that the pointer stays valid during the call, and so that a blank
        // name and a missing record remain two different cases.
        const std::string name = c.authorName != nullptr ? c.authorName : "";
        EXPECT_EQ(popup::packLabel(pack, c.authorName != nullptr ? &name : nullptr), c.label)
            << c.pack << c.author;
    }
    // A factory-author id that differs in its last character is another author.
    QXVDBSamplePack near =
        packRecord<QXVDBSamplePack>("p", "Pads", "72726a5a-ed38-0000-0000-000000000001", true);
    const std::string ann = "Ann";
    EXPECT_EQ(popup::packLabel(near, &ann), "Ann - Pads");
}

TEST_F(ContentPopupQueryTest, FavoritesListsOnlyDownloadedFavouritesAndAllEveryDownloadedRecord)
{
    put(packRecord<QXVDBSamplePack>("p1", "One", "a", true));
    put(packRecord<QXVDBSamplePack>("p2", "Two", "a", true));
    putAll(std::vector<QXVDBSample>{
        record<QXVDBSample>("s1", "p1", "Kick"), record<QXVDBSample>("s2", "p1", "Snare"),
        record<QXVDBSample>("s3", "p2", "Hat"), record<QXVDBSample>("s4", "p2", "Clap", false)});
    // Two favourites, but "s4" was written as not downloaded. It must appear neither under
    // "Favorites" nor under "All", which leaves "s2" alone in the first list and three rows in the
    // second.
    put(QXVDBFavorite{"s2", "sample", false});
    put(QXVDBFavorite{"s4", "sample", false});

    const auto favorites = refresh<QXVDBSample>(requestOf({"Favorites", {}}));
    EXPECT_EQ(uuidsOf(favorites.rows), (Names{"s2"}));
    EXPECT_EQ(favorites.selectedPackId, "Favorites");
    EXPECT_EQ(favorites.selectedPack, 0);
    EXPECT_FALSE(favorites.defaultContentMissing);

    const auto all = refresh<QXVDBSample>(requestOf({"All", {}}));
    EXPECT_EQ(uuidsOf(all.rows), (Names{"s3", "s1", "s2"})); // by display name: Hat, Kick, Snare
    const auto one = refresh<QXVDBSample>(requestOf({"p2", {}}));
    EXPECT_EQ(uuidsOf(one.rows), (Names{"s3"}));
    // selectedPack is an index into `packs`, special entries included, so the entry is looked up
    // through it instead of being compared with a fixed number.
    EXPECT_EQ(one.packs[static_cast<size_t>(one.selectedPack)].pack.uuid, "p2");
}

TEST_F(ContentPopupQueryTest, AStoredPackWithoutDownloadsFallsBackToAllWhichIsStored)
{
    // The pack record exists, but its one preset is not downloaded. The pack is therefore not
    // listed, and a stored choice of it has nothing to select.
    put(packRecord<QXVDBPresetPack>("gone", "Gone", "a", true));
    put(record<QXVDBPreset>("p1", "gone", "Lead", false));
    setProperty("PRESETS_POPUP_SELECTED_PACK", "gone");
    popup::TagLevels levels;
    const auto result = refreshPicker<QXVDBPreset>("PRESETS_POPUP", levels);
    EXPECT_TRUE(result.packFellBack);
    EXPECT_EQ(result.selectedPackId, "All");
    EXPECT_EQ(property("PRESETS_POPUP_SELECTED_PACK"), "All");
}

TEST_F(ContentPopupQueryTest, SessionKeysFollowPackClicksAndTagChangesWithTheCascade)
{
    EXPECT_EQ(popup::selectedPackKey("PRESETS_POPUP").toString(), "PRESETS_POPUP_SELECTED_PACK");
    EXPECT_EQ(popup::tagKey("WAVETABLE_POPUP_2", 1).toString(), "WAVETABLE_POPUP_2_TAG_1");
    EXPECT_EQ(popup::tagKey("GRANULAR_SAMPLE_POPUP", 2).toString(), "GRANULAR_SAMPLE_POPUP_TAG_2");
    const juce::String prefix = "SAMPLER_SAMPLE_POPUP";

    popup::TagLevels levels;
    const QXVDBTag bass{"u-bass", "Bass", "Genre"}, dark{"u-dark", "Dark", "Mood"},
        warm{"u-warm", "Warm", "Mood"};
    // setTagLevel changes both the live levels and the session property of that level. The checks
    // below therefore look at `levels` and at the properties in turn, since one could be right
    // without the other.
    EXPECT_TRUE(popup::setTagLevel(session(), prefix, levels, 0, bass));
    EXPECT_TRUE(popup::setTagLevel(session(), prefix, levels, 1, dark));
    EXPECT_TRUE(popup::setTagLevel(session(), prefix, levels, 2, warm));
    EXPECT_EQ(property(prefix + "_TAG_2"), "u-warm");

    // The same name again (another uuid of that name) keeps the deeper levels.
    EXPECT_TRUE(popup::setTagLevel(session(), prefix, levels, 0, QXVDBTag{"u-bass-2", "Bass", "Genre"}));
    // Whether deeper levels survive depends on the tag's name, not its uuid. "u-bass-2" replaces
    // the stored uuid of level 0, yet "Dark" and "Warm" stay because the name is still "Bass".
    EXPECT_EQ(levels[1].name, "Dark");
    EXPECT_EQ(property(prefix + "_TAG_0"), "u-bass-2");
    EXPECT_EQ(property(prefix + "_TAG_2"), "u-warm");
    // Another level-0 tag clears levels 1 and 2.
    EXPECT_TRUE(popup::setTagLevel(session(), prefix, levels, 0, QXVDBTag{"u-pad", "Pad", "Genre"}));
    EXPECT_TRUE(levels[1].uuid.empty());
    EXPECT_TRUE(levels[2].uuid.empty());
    EXPECT_EQ(property(prefix + "_TAG_1"), "");
    EXPECT_EQ(property(prefix + "_TAG_2"), "");

    // "No tag" on level 1 clears 1 and 2 only; on level 0 every level.
    popup::setTagLevel(session(), prefix, levels, 1, dark);
    popup::setTagLevel(session(), prefix, levels, 2, warm);
    popup::setTagLevel(session(), prefix, levels, 1, QXVDBTag());
    EXPECT_EQ(levels[0].name, "Pad");
    EXPECT_TRUE(levels[2].uuid.empty());
    popup::setTagLevel(session(), prefix, levels, 2, warm); // a level-2 tag under an empty level 1
    // Clearing the deepest level must not reach upwards: level 1 is empty already, and "Pad" on
    // level 0 has to remain.
    popup::setTagLevel(session(), prefix, levels, 2, QXVDBTag());
    EXPECT_EQ(levels[0].name, "Pad");
    popup::setTagLevel(session(), prefix, levels, 0, QXVDBTag());
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(property(prefix + "_TAG_" + juce::String(level)), "") << level;

    // A pack click stores the pack and clears the three levels (properties "").
    popup::setTagLevel(session(), prefix, levels, 0, bass);
    popup::setTagLevel(session(), prefix, levels, 1, dark);
    popup::storePackClick(session(), prefix, "pack-9", levels);
    EXPECT_EQ(property(prefix + "_SELECTED_PACK"), "pack-9");
    for (int level = 0; level < 3; ++level)
    {
        // property() gives "" for a missing property too, so hasProperty is needed to show that a
        // pack click writes empty values and does not remove the keys.
        EXPECT_TRUE(session().hasProperty(popup::tagKey(prefix, level)));
        EXPECT_EQ(property(prefix + "_TAG_" + juce::String(level)), "");
        EXPECT_TRUE(levels[static_cast<size_t>(level)].uuid.empty());
    }
    // Picker prefixes never share a property.
    EXPECT_EQ(property("GRANULAR_SAMPLE_POPUP_SELECTED_PACK"), "");
}

TEST_F(ContentPopupQueryTest, ANewPickerRestoresTheStoredLevelsUpToTheFirstEmptyOne)
{
    // The taggings make each filter recognisable by its rows: "Bass" has a and b, "Dark" has a,
    // "Warm" has b and c. Bass with Dark leaves a, and all three together leave nothing.
    put(packRecord<QXVDBPresetPack>("p", "Pack", "a", true));
    putAll(std::vector<QXVDBPreset>{record<QXVDBPreset>("a", "p", "A"), record<QXVDBPreset>("b", "p", "B"),
                                    record<QXVDBPreset>("c", "p", "C")});
    tag("t-bass", "Bass", "Genre", {"a", "b"});
    tag("t-dark", "Dark", "Mood", {"a"});
    tag("t-warm", "Warm", "Mood", {"b", "c"});

    struct Case
    {
        const char* name;
        std::array<const char*, 3> stored;
        Names restored;   // the levels' names afterwards
        Names properties; // the three properties afterwards
        Names rows;
    };
    // A gap ends the restore. In the third case "t-gone" names no tag, so level 0 comes back
    // empty, and "t-dark" below it is dropped although that tag exists; with no tag left the whole
    // pack is listed. In the last case the three tags stay selected even though they match no
    // preset.
    for (const auto& c : std::vector<Case>{
             {"levels 0 and 1 both come back",
              {"t-bass", "t-dark", ""},
              {"Bass", "Dark", ""},
              {"t-bass", "t-dark", ""},
              {"a"}},
             {"level 1 under an empty level 0 is cleared",
              {"", "t-dark", "t-warm"},
              {"", "", ""},
              {"", "", ""},
              {"a", "b", "c"}},
             {"an unknown uuid leaves its level empty",
              {"t-gone", "t-dark", ""},
              {"", "", ""},
              {"", "", ""},
              {"a", "b", "c"}},
             {"three levels",
              {"t-bass", "t-dark", "t-warm"},
              {"Bass", "Dark", "Warm"},
              {"t-bass", "t-dark", "t-warm"},
              {}},
         })
    {
        // All four properties are set anew for each case, because refreshPicker wrote the resolved
        // filters of the case before back into the same session.
        setProperty("PRESETS_POPUP_SELECTED_PACK", "p");
        for (int level = 0; level < 3; ++level)
            setProperty("PRESETS_POPUP_TAG_" + juce::String(level), c.stored[static_cast<size_t>(level)]);
        // Must start empty for each case. A tag left over from the previous case would count as a
        // live picker's tag and could fill a level whose stored uuid is unknown.
        popup::TagLevels levels; // a new picker
        const auto result = refreshPicker<QXVDBPreset>("PRESETS_POPUP", levels);
        Names names, properties;
        for (int level = 0; level < 3; ++level)
        {
            names.push_back(result.tags[static_cast<size_t>(level)].name);
            properties.push_back(property("PRESETS_POPUP_TAG_" + juce::String(level)).toStdString());
        }
        EXPECT_EQ(names, c.restored) << c.name;
        EXPECT_EQ(properties, c.properties) << c.name;
        EXPECT_EQ(uuidsOf(result.rows), c.rows) << c.name;
        EXPECT_EQ(result.selectedPackId, "p") << c.name;
    }

    // A live picker whose stored uuid no longer names a tag keeps the level's tag.
    popup::TagLevels live;
    live[0] = QXVDBTag{"t-old", "Bass", "Genre"};
    // "t-old" is not in the database; only "t-bass" has the name "Bass". The rows a and b still
    // come back because tags are searched by name, so a replaced tag record does not empty a
    // picker that is open.
    const auto kept = refresh<QXVDBPreset>(requestOf({"p", {"t-old", "", ""}}, live));
    EXPECT_EQ(kept.tags[0].name, "Bass");
    EXPECT_EQ(uuidsOf(kept.rows), (Names{"a", "b"}));
}

TEST_F(ContentPopupQueryTest, PresetRowsGroupByTheirFirstCategoryAndCarryItsName)
{
    put(packRecord<QXVDBPresetPack>("p", "Pack", "a", true));
    // "alpha" and "Zulu" tell the two sort orders apart. Grouped rows compare case-sensitively, so
    // "Zulu" comes before "alpha"; the plain search ignores case and puts "alpha" second and
    // "Zulu" last.
    putAll(std::vector<QXVDBPreset>{
        record<QXVDBPreset>("lower", "p", "alpha"), record<QXVDBPreset>("upper", "p", "Zulu"),
        record<QXVDBPreset>("pad-b", "p", "Bright"), record<QXVDBPreset>("pad-a", "p", "Airy"),
        record<QXVDBPreset>("both", "p", "Both"), record<QXVDBPreset>("bass", "p", "Sub"),
        record<QXVDBPreset>("other", "p", "Mood Only")});
    tag("c-atm", "Atmosphere", category, {"pad-b", "pad-a"});
    // "both" is tagged with two categories. It must be listed once, under "Bass", which comes
    // before "Instrument" by name although it is written after it.
    tag("c-inst", "Instrument", category, {"both"});
    tag("c-bass", "Bass", category, {"both", "bass"});
    // This tag is of another type, so it does not count as a category: "other" and "lower" are
    // listed among the rows without one.
    tag("g-mood", "Calm", "Mood", {"other", "lower"});

    const auto result = refresh<QXVDBPreset>(requestOf({"All", {}}, {}, category));
    // Rows without a category come first, then the categories by name, and within each group the
    // rows go by display name: "Airy" before "Bright", and "Both" before "Sub".
    EXPECT_EQ(uuidsOf(result.rows), (Names{"other", "upper", "lower", "pad-a", "pad-b", "both", "bass"}));
    EXPECT_EQ(result.rowCategories, (Names{"", "", "", "Atmosphere", "Atmosphere", "Bass", "Bass"}));

    // Without a grouping type the search order stays and no row has a category.
    const auto plain = refresh<QXVDBPreset>(requestOf({"All", {}}));
    EXPECT_EQ(uuidsOf(plain.rows), (Names{"pad-a", "lower", "both", "pad-b", "other", "bass", "upper"}));
    // rowCategories keeps one entry for each row even without grouping, here seven empty strings,
    // so it can be read with the same index as `rows`.
    EXPECT_EQ(plain.rowCategories, Names(7, ""));

    // Past the connection's variable limit the grouping reads the type's taggings whole, with the same
    // outcome.
    const int limit = access().storage().getVariableLimit();
    // Three variables cannot hold the uuids of seven rows in one statement, which forces the other
    // way of reading. Its input is the ungrouped list, and its result must equal what the job gave
    // for the grouped request.
    access().storage().setVariableLimit(3);
    Names pieceCategories;
    const auto pieces = search().orderByGroupingTag(plain.rows, category, &pieceCategories);
    // Put back right after the call, so that the small limit applies to this one reading only.
    access().storage().setVariableLimit(limit);
    EXPECT_EQ(uuidsOf(pieces), uuidsOf(result.rows));
    EXPECT_EQ(pieceCategories, result.rowCategories);
}

TEST_F(ContentPopupQueryTest, TagMenuCountsNarrowOnlyByTheLevelsAboveAndLayOutElevenItems)
{
    put(packRecord<QXVDBSamplePack>("p", "Pack", "a", true));
    std::vector<QXVDBSample> samples;
    for (int i = 0; i < 12; ++i)
        samples.push_back(record<QXVDBSample>("s" + std::to_string(i), "p", "S" + std::to_string(100 + i)));
    putAll(samples);
    Names all, firstEight;
    for (int i = 0; i < 12; ++i)
        all.push_back("s" + std::to_string(i));
    firstEight.assign(all.begin(), all.begin() + 8);
    tag("t-drum", "Drum", "Type", firstEight, "sample");
    tag("t-loop", "Loop", "Type", {"s0", "s1", "s2"}, "sample");
    // "s9" lies outside the eight samples tagged "Drum" and "s0" inside. "Dark" therefore counts 1
    // under "Drum", while over the whole pack it would count 2.
    tag("t-dark", "Dark", "Mood", {"s0", "s9"}, "sample");
    tag("t-every", "Everywhere", "Mood", all, "sample");

    popup::TagLevels levels;
    levels[0] = QXVDBTag{"t-drum", "Drum", "Type"};
    levels[1] = QXVDBTag{"t-loop", "Loop", "Type"};
    // Level 1 counts among the rows of level 0 only; level 2 among levels 0 and 1.
    const auto level1 = countTags<QXVDBSample>("p", levels, 1);
    std::map<std::string, int> counts1;
    for (const auto& chip : level1)
        counts1[chip.tag.name] = chip.count;
    // Level 1 holds "Loop", but a menu must not narrow by its own level. If it did, only s0, s1
    // and s2 would be counted and "Drum" would show 3 instead of 8.
    EXPECT_EQ(counts1["Drum"], 8);
    EXPECT_EQ(counts1["Loop"], 3);
    EXPECT_EQ(counts1["Dark"], 1);
    const auto level2 = countTags<QXVDBSample>("p", levels, 2);
    std::map<std::string, int> counts2;
    for (const auto& chip : level2)
        counts2[chip.tag.name] = chip.count;
    // With "Drum" and "Loop" both above this level, the rows are s0, s1 and s2. "Loop" and
    // "Everywhere" are on all three and "Dark" only on s0.
    EXPECT_EQ(counts2["Loop"], 3);
    EXPECT_EQ(counts2["Dark"], 1);
    EXPECT_EQ(counts2.count("Everywhere") ? counts2["Everywhere"] : 0, 3);
    // Nothing stands above level 0, so the tags selected on levels 0 and 1 have no effect and
    // "Everywhere" counts all 12 samples.
    const auto level0 = countTags<QXVDBSample>("p", levels, 0);
    std::map<std::string, int> counts0;
    for (const auto& chip : level0)
        counts0[chip.tag.name] = chip.count;
    EXPECT_EQ(counts0["Everywhere"], 12);

    // The menu of level 1 with 3 listed rows: "Drum" is level 0's, "Loop"
    // (3 of 3) and "Everywhere" (8, but level 0 holds Drum) ... the layout rules.
    const auto layout = popup::layoutTagMenu(level1, juce::StringArray{"Mood"}, levels, 1, 3);
    Names preferred, others;
    for (const auto& item : layout.preferred)
        preferred.push_back(item.text.toStdString());
    for (const auto& item : layout.others)
        others.push_back(item.text.toStdString());
    // An item's text is the tag's name and its count with a middle dot between them, written here
    // as its UTF-8 bytes. "Everywhere" stays in the menu because its 8 differs from the 3 listed
    // rows, and it comes first with the higher count.
    EXPECT_EQ(preferred, (Names{"Everywhere  \xc2\xb7  8", "Dark  \xc2\xb7  1"}));
    // The separator is set although no other items follow. The next test has the opposite case:
    // with all eleven places taken by preferred items there is none.
    EXPECT_TRUE(layout.separatorAfterPreferred);
    EXPECT_TRUE(others.empty()) << "Drum is level 0's and Loop is carried by every listed row";
    // Item ids start at 2 and rise in display order, so the two preferred items have 2 and 3.
    EXPECT_EQ(layout.preferred.front().id, 2);
    EXPECT_EQ(layout.preferred.back().id, 3);
}

TEST_F(ContentPopupQueryTest, TagMenuLayoutKeepsElevenItemsPreferredFirstAndTicksTheLevelsTag)
{
    std::vector<QXVDrilldownTag> chips;
    // The counts are all different: 20 down to 13 for the eight "Mood" tags and 30 down to 23 for
    // the eight "Genre" tags. With 16 tags for 11 places, the limit is reached in every case
    // below.
    for (int i = 0; i < 8; ++i)
        chips.push_back(
            {QXVDBTag{"m" + std::to_string(i), "Mood" + std::to_string(i), "Mood"}, 20 - i, false});
    for (int i = 0; i < 8; ++i)
        chips.push_back(
            {QXVDBTag{"g" + std::to_string(i), "Genre" + std::to_string(i), "Genre"}, 30 - i, false});
    popup::TagLevels levels;
    // "Genre1" is the tag of level 2, whose menu is laid out. It is the second of the "Genre"
    // tags, so it is still listed where "Mood" takes eight places and leaves only three.
    levels[2] = QXVDBTag{"g1", "Genre1", "Genre"};

    struct Case
    {
        const char* name;
        juce::StringArray preferred;
        size_t preferredItems, otherItems;
        bool separator;
    };
    // The preferred types fill the menu first and the other tags get what is left of eleven, so
    // "Mood" takes 8 and leaves 3. A preferred type that no tag has behaves like an empty
    // preference.
    for (const auto& c : std::vector<Case>{{"mood first", {"Mood"}, 8, 3, true},
                                           {"none preferred", {}, 0, 11, false},
                                           {"every type preferred", {"Mood", "Genre"}, 11, 0, false},
                                           {"an absent type", {"Colour"}, 0, 11, false}})
    {
        // The last argument is the number of listed rows. At 100 it lies above each count, so no
        // tag is dropped here for being on every row.
        const auto layout = popup::layoutTagMenu(chips, c.preferred, levels, 2, 100);
        EXPECT_EQ(layout.preferred.size(), c.preferredItems) << c.name;
        EXPECT_EQ(layout.others.size(), c.otherItems) << c.name;
        EXPECT_EQ(layout.separatorAfterPreferred, c.separator) << c.name;
        // The id is carried over from the preferred list into the other one, so the two lists
        // together form one unbroken sequence beginning at 2.
        int ticked = 0, id = 2;
        for (const auto* list : {&layout.preferred, &layout.others})
            for (const auto& item : *list)
            {
                EXPECT_EQ(item.id, id++) << c.name;
                ticked += item.ticked ? 1 : 0;
            }
        EXPECT_EQ(ticked, 1) << c.name << ": the level's own tag is listed ticked";
    }
    // A tag named as another level's is left out; one carried by every row too.
    levels[0] = QXVDBTag{"m0", "Mood0", "Mood"};
    // The row number 19 is chosen to match "Mood1", whose count is 20 - 1. "Mood0" has to go for
    // another reason: level 0 now holds a tag of that name. Both are of the preferred type, so the
    // check reads only that list.
    const auto layout = popup::layoutTagMenu(chips, {"Mood"}, levels, 2, 19);
    for (const auto& item : layout.preferred)
    {
        EXPECT_NE(item.tag.name, "Mood0");
        EXPECT_NE(item.tag.name, "Mood1") << "count 19 of 19 rows";
    }
}

TEST_F(ContentPopupQueryTest, TheDefaultContentVerdictFollowsTheKindsRuleUnderAllOnly)
{
    const std::string sss = QXVDefaultContent::defaultWavetableUuid().toStdString();
    // Each of these helpers runs a whole refresh through the job for one kind of content and
    // returns just its verdict, so the rule is tested on rows that really came from the database.
    const auto presetsMissing = [this](ContentPopupQueryTest&, const char* pack) {
        return refresh<QXVDBPreset>(requestOf({pack, {}})).defaultContentMissing;
    };
    const auto wavetablesMissing = [this](ContentPopupQueryTest&, const char* pack) {
        return refresh<QXVDBWavetable>(requestOf({pack, {}})).defaultContentMissing;
    };
    const auto samplesMissing = [this](ContentPopupQueryTest&, const char* pack) {
        return refresh<QXVDBSample>(requestOf({pack, {}})).defaultContentMissing;
    };

    EXPECT_TRUE(presetsMissing(*this, "All")) << "an empty preset list";
    EXPECT_TRUE(samplesMissing(*this, "All")) << "an empty sample list";
    EXPECT_FALSE(samplesMissing(*this, "Favorites")) << "only under All";
    put(packRecord<QXVDBPresetPack>("USER", "User", "", false));
    // The second preset is displayed as "Default 2" but named "Default". The verdict stays at
    // missing, which shows that the rule reads `name` and not `display_name`.
    putAll(std::vector<QXVDBPreset>{record<QXVDBPreset>("d1", "USER", "Default"),
                                    record<QXVDBPreset>("d2", "USER", "Default 2", true, "Default")});
    EXPECT_TRUE(presetsMissing(*this, "All")) << "presets all named Default";
    put(record<QXVDBPreset>("x", "USER", "Lead", true, "Lead"));
    EXPECT_FALSE(presetsMissing(*this, "All")) << "one preset of another name";
    EXPECT_FALSE(presetsMissing(*this, "USER"));

    put(packRecord<QXVDBWavetablePack>("wp", "Waves", factoryAuthor, true, true));
    // The wavetable rule goes by the uuid of the record. One downloaded row is not enough when it
    // is the default wavetable itself; adding "w2" turns the verdict.
    put(record<QXVDBWavetable>(sss, "wp", "Saw Square Sine"));
    EXPECT_TRUE(wavetablesMissing(*this, "All")) << "only the built-in wavetable";
    put(record<QXVDBWavetable>("w2", "wp", "Other"));
    EXPECT_FALSE(wavetablesMissing(*this, "All"));

    put(packRecord<QXVDBSamplePack>("sp", "Samples", factoryAuthor, true));
    put(record<QXVDBSample>("s1", "sp", "Kick"));
    // Samples have no such exception: a single one of whatever name is enough.
    EXPECT_FALSE(samplesMissing(*this, "All")) << "one sample";

    // Tags or a search text that match nothing say nothing of what is installed.
    put(QXVDBTag{"t-none", "Nowhere", "Mood"});
    // "t-none" exists but tags nothing, so its level is restored and the list is empty. An unknown
    // uuid would not do here: its level would come back empty and the sample would be listed
    // again.
    auto tagged = requestOf({"All", {"t-none", "", ""}});
    const auto filtered = refresh<QXVDBSample>(tagged);
    EXPECT_TRUE(filtered.rows.empty());
    EXPECT_EQ(filtered.tags[0].name, "Nowhere");
    EXPECT_FALSE(filtered.defaultContentMissing);
    auto texted = requestOf({"All", {}});
    texted.searchText = "zzz";
    EXPECT_FALSE(refresh<QXVDBSample>(texted).defaultContentMissing);

    // The bare rule, case-sensitive.
    EXPECT_FALSE(popup::isDefaultContentMissing(
        std::vector<QXVDBPreset>{record<QXVDBPreset>("a", "p", "d", true, "default")}));
    // An empty list counts as missing for wavetables as well, not only a list that holds just the
    // default one.
    EXPECT_TRUE(popup::isDefaultContentMissing(std::vector<QXVDBWavetable>{}));
}

TEST_F(ContentPopupQueryTest, TheMissingContentIssueIsQueuedOncePerKindAndDownloadStartsTheInstall)
{
    // A server address has to be set, or the issue would offer no download at all. The loopback
    // address is enough, because the test checks only that the job is queued and not how it ends.
    processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, "http://127.0.0.1:1");
    // Presets are raised twice, so four calls must leave three issues. Each kind has a description
    // of its own, which is how the texts below tell them apart.
    popup::raiseMissingDefaultContentIssue<QXVDBPreset>(processor.get());
    popup::raiseMissingDefaultContentIssue<QXVDBPreset>(processor.get());
    popup::raiseMissingDefaultContentIssue<QXVDBWavetable>(processor.get());
    popup::raiseMissingDefaultContentIssue<QXVDBSample>(processor.get());
    runMessageLoopFor(20);
    const auto queued = processor->issues->getIssues();
    ASSERT_EQ(queued.size(), 3u);
    Names texts;
    for (const auto& issue : queued)
    {
        auto* confirm = dynamic_cast<QXVIssues::CancelConfirm*>(issue.get());
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->getTitle(), "Missing factory packs");
        EXPECT_EQ(confirm->getQuestion(), "Download factory packs?");
        const auto buttons = confirm->getButtonDescriptions();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].label, "Skip");
        EXPECT_EQ(buttons[1].label, "Download");
        texts.push_back(confirm->getDescription().toStdString());
    }
    // Sorted before the comparison, so the test does not depend on the order in which the issues
    // are queued. Samples are called "sounds" in the text, the same word that getContentKindWord
    // gives.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (Names{"Tessaly's included presets were not found.",
                            "Tessaly's included sounds were not found.",
                            "Tessaly's included wavetables were not found."}));

    // "Skip" starts nothing; "Download" queues one installation job.
    auto* first = dynamic_cast<QXVIssues::CancelConfirm*>(queued.front().get());
    // Counts the installation jobs by name, since other jobs may be in the pools at the same time.
    // It is called after each button, so the number shows what that button started.
    const auto installs = [&]
    {
        int n = 0;
        for (const auto& job : processor->pools->getJobInfos())
            n += job.name == "Install Default Content" ? 1 : 0;
        return n;
    };
    // (The pool's watch forgets finished jobs only on the message loop, not pumped here.)
    EXPECT_TRUE(first->getButtonDescriptions()[0].action());
    EXPECT_EQ(installs(), 0);
    // Skipping goes through the action of the first button alone; the issue carries no separate
    // cancel action.
    EXPECT_FALSE(static_cast<bool>(first->cancelAction));
    EXPECT_TRUE(first->getButtonDescriptions()[1].action());
    EXPECT_EQ(installs(), 1);
}

// With no server set nothing could be downloaded: the notice offers none.
TEST_F(ContentPopupQueryTest, WithNoServerSetTheMissingContentIssueOffersNoDownload)
{
    // Unlike the test before, nothing sets a server address here. Raising the issue twice must
    // still queue it only once.
    popup::raiseMissingDefaultContentIssue<QXVDBWavetable>(processor.get());
    popup::raiseMissingDefaultContentIssue<QXVDBWavetable>(processor.get());
    const auto queued = processor->issues->getIssues();
    ASSERT_EQ(queued.size(), 1u);
    const auto& issue = queued.front();
    EXPECT_EQ(issue->getTitle(), "Missing factory packs");
    EXPECT_EQ(issue->getDescription(), "Tessaly's included wavetables were not found.");
    EXPECT_EQ(issue->getQuestion(), "Reinstall Tessaly to restore them.");
    const auto buttons = issue->getButtonDescriptions();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].label, "Dismiss");
    EXPECT_TRUE(buttons[0].action());
    // Checked after the "Dismiss" action has run, so it covers the button as well as the raising
    // of the issue.
    for (const auto& job : processor->pools->getJobInfos())
        EXPECT_NE(job.name, "Install Default Content");
}

TEST_F(ContentPopupQueryTest, RemovingAPackGoesThroughTheBackEndAndSpecialEntriesAreRefused)
{
    // Created before the first removal, so that a message sent by one of the refused calls would
    // be recorded too.
    MessageRecorder bus{processor.get(), {QXVMessageNames::PACK_REMOVED_FROM_LIBRARY}};
    put(packRecord<QXVDBSamplePack>("sp", "Samples", "a", true));
    put(record<QXVDBSample>("s1", "sp", "Kick"));
    // "USER" is refused like the two special entries although it is the id of a pack, and so is an
    // empty id. The sample pack "sp" exists at this point and must survive all four calls.
    for (const char* special : {"Favorites", "All", "USER", ""})
        popup::removePack<QXVDBSample>(processor.get(), special);
    // Gives a removal that was started by mistake time to send its message before the recorder is
    // found empty.
    runMessageLoopFor(50);
    EXPECT_TRUE(bus.entries.empty());
    popup::removePack<QXVDBSample>(processor.get(), "sp");
    ASSERT_TRUE(dispatchUntil([&] { return !bus.entries.empty(); }, 10000));
    EXPECT_EQ(bus.entries.front().values[1].toString(), "0");
    // Asks for the removed pack as a picker with a stale stored choice would. Its only sample is
    // gone with it, so the request falls back to "All".
    const auto after = refresh<QXVDBSample>(requestOf({"sp", {}}));
    EXPECT_EQ(labelsOf(after), (Names{"Favorites", "All"}));
    EXPECT_TRUE(after.packFellBack);
}

TEST_F(ContentPopupQueryTest, KindWordsAndTheQueryOfAPicker)
{
    // A content type and its pack type share one word. The word for samples is "sound", and a type
    // that is neither content nor a pack gives an empty string.
    for (const auto& [type, word] :
         std::vector<std::pair<const char*, const char*>>{{"wavetable_pack", "wavetable"},
                                                          {"sample", "sound"},
                                                          {"preset_pack", "preset"},
                                                          {"tag", ""},
                                                          {"wavetable", "wavetable"},
                                                          {"sample_pack", "sound"},
                                                          {"preset", "preset"}})
        EXPECT_EQ(popup::getContentKindWord(type), word) << type;

    popup::TagLevels levels;
    levels[0] = QXVDBTag{"u0", "Bass", "Genre"};
    levels[2] = QXVDBTag{"u2", "Warm", "Mood"};
    // The third argument is how many levels count, from the top: 3 takes "Bass" and "Warm" and
    // passes over the empty level 1, while the 1 used further down takes "Bass" alone. The menu of
    // level n therefore needs just the n levels above it.
    const auto query = popup::buildQuery("pack-1", levels, 3, "soft");
    EXPECT_EQ(query.pack, "pack-1");
    EXPECT_EQ(query.selectedTags, (juce::StringArray{"Bass", "Warm"}));
    EXPECT_EQ(query.textSearch, "soft");
    EXPECT_EQ(query.sort, 1);
    EXPECT_TRUE(query.downloadedOnly);
    EXPECT_FALSE(query.isCloudSearch || query.favoritesOnly || query.userOnly || query.isPackSearch);
    // "Favorites" and "All" are not pack ids and must not reach the search as such. Both leave the
    // pack empty, and "Favorites" sets favoritesOnly in addition.
    const auto favorites = popup::buildQuery("Favorites", levels, 1, {});
    EXPECT_TRUE(favorites.favoritesOnly);
    EXPECT_TRUE(favorites.pack.isEmpty());
    EXPECT_EQ(favorites.selectedTags, (juce::StringArray{"Bass"}));
    EXPECT_TRUE(popup::buildQuery("All", levels, 0, {}).pack.isEmpty());
}

//==============================================================================
TEST_F(ContentPopupQueryTest, UnderAHeldWriteLockTheRefreshReturnsAtOnceAndTheMessageThreadKeepsRunning)
{
    put(packRecord<QXVDBPresetPack>("p", "Pack", "a", true));
    put(record<QXVDBPreset>("old", "p", "Old"));
    QXVContentPopupQuery<QXVDBPreset> query(processor.get());
    std::vector<QXVContentPopupResult<QXVDBPreset>> answers;
    const auto onResult = [&](QXVContentPopupResult<QXVDBPreset> result)
    { answers.push_back(std::move(result)); };
    // Counts timer callbacks, which run on the message thread. A thread that blocks on the
    // database misses ticks, and the count shows it afterwards.
    struct Ticker : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } ticker;
    ticker.startTimer(50);

    // A second connection holds the database's write lock and writes a row
    // it has not committed yet: the refresh reads on, off the message thread.
    {
        auto other = openRaw(databaseFile());
        LockHolder holder(
            [&]
            {
                other->exec("BEGIN EXCLUSIVE");
                other->exec(
                    "INSERT INTO preset (uuid, taggable_type, pack_id, name, display_name, key_root, "
                    "key_mode, bpm, thumbnail_levels, factory, downloaded, path, primary_asset_etag, "
                    "preview_asset_etag, recently_published) VALUES ('new', 'preset', 'p', 'New', 'New', "
                    "-1, -1, -1, X'', 1, 1, 'content_folder', '', '', 0)");
            },
            [&] { other->exec("COMMIT"); }, std::chrono::milliseconds(2000));
        // Both readings are taken after the holder's constructor has returned, when the lock is
        // held for certain, so the time and the ticks measured belong to the hold.
        const int ticksBefore = ticker.ticks;
        const auto before = juce::Time::getMillisecondCounterHiRes();
        query.refresh(requestOf({"All", {}}), onResult);
        // The hold lasts 2 s: a call that waited for it would take that long, a
        // stalled message thread would miss nearly every tick. The margins are wide
        // so that a loaded machine's scheduling is not taken for either.
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 1000.0)
            << "the call waited for the database";
        ASSERT_TRUE(dispatchUntil([&] { return holder.released.load(); }, 10000));
        EXPECT_GE(ticker.ticks - ticksBefore, 10) << "the 50 ms timer stalled";
        const bool answeredDuringHold = !answers.empty();
        ASSERT_TRUE(dispatchUntil([&] { return !answers.empty(); }, 10000));
        // An answer during the hold is allowed but not demanded, since it depends on scheduling.
        // If one came, it may show only "old", because the insert was not committed when it was
        // read.
        if (answeredDuringHold)
        {
            EXPECT_EQ(uuidsOf(answers[0].rows), (Names{"old"})) << "a row that was not committed";
        }
    }
    // The commit has happened by now, so this refresh has to show both rows. "New" comes before
    // "Old" because the list goes by display name.
    query.refresh(requestOf({"All", {}}), onResult);
    ASSERT_TRUE(dispatchUntil([&] { return answers.size() == 2; }, 10000));
    EXPECT_EQ(uuidsOf(answers[1].rows), (Names{"new", "old"})) << "the new rows after the lock was released";

    // Another thread of the plug-in holds the database (a long write): the
    // refresh waits off the message thread; the old rows stay until it answers.
    {
        LockHolder holder([&] { access().getLock().enter(); }, [&] { access().getLock().exit(); },
                          std::chrono::milliseconds(2000));
        const int ticksBefore = ticker.ticks;
        const auto before = juce::Time::getMillisecondCounterHiRes();
        query.refresh(requestOf({"p", {}}), onResult);
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - before, 50.0);
        // The read needs the lock that the holder has, so the refresh cannot have finished yet.
        // The flag clears once the answer has been delivered, as the check at the end of the block
        // shows.
        EXPECT_TRUE(query.isRefreshPending());
        ASSERT_TRUE(dispatchUntil([&] { return answers.size() == 3; }, 10000));
        // Asks for `releasing` and not `released`: the waiting job may take the lock and answer
        // after exit() but before the holder's thread gets to set the second flag.
        EXPECT_TRUE(holder.releasing.load()) << "an answer while the database was held";
        // Two seconds of a 50 ms timer give about 40 ticks, and 25 leaves room for a busy machine.
        // A message thread that waited for the lock would come nowhere near it.
        EXPECT_GE(ticker.ticks - ticksBefore, 25) << "the 50 ms timer stalled";
        EXPECT_FALSE(query.isRefreshPending());
    }
    ticker.stopTimer();
}

TEST_F(ContentPopupQueryTest, ANewerRefreshSupersedesARunningOneAndOnlyTheNewestIsApplied)
{
    put(packRecord<QXVDBPresetPack>("p", "Pack", "a", true));
    put(packRecord<QXVDBPresetPack>("q", "Other", "a", true));
    put(record<QXVDBPreset>("a", "p", "A"));
    put(record<QXVDBPreset>("b", "q", "B"));
    QXVContentPopupQuery<QXVDBPreset> query(processor.get());
    std::vector<std::pair<uint64_t, Names>> answers;
    // No hold time is given, so the lock stays until release() is called below. That keeps the
    // first refresh from finishing before the other two have been requested.
    LockHolder holder([&] { access().getLock().enter(); }, [&] { access().getLock().exit(); });
    // From here on this name hides the `record` helper, which is why the presets are written
    // before it.
    const auto record = [&](QXVContentPopupResult<QXVDBPreset> r)
    { answers.emplace_back(r.sequence, uuidsOf(r.rows)); };
    // The numbers returned rise with each request, and a result carries the number of its request.
    // That is how the test knows which of the three was answered.
    const auto first = query.refresh(requestOf({"p", {}}), record);
    const auto second = query.refresh(requestOf({"All", {}}), record);
    const auto third = query.refresh(requestOf({"q", {}}), record);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(query.latestRefresh(), third);
    holder.release();
    ASSERT_TRUE(dispatchUntil([&] { return !answers.empty(); }, 10000));
    // Waits for the jobs of the replaced requests as well and then pumps the loop, so that a late
    // answer from one of them would be in `answers` before they are counted.
    ASSERT_TRUE(waitUntilNoJobs(*processor->pools, 10000));
    runMessageLoopFor(50);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, third);
    EXPECT_EQ(answers[0].second, (Names{"b"}));
    EXPECT_FALSE(query.isRefreshPending());
}

TEST_F(ContentPopupQueryTest, NothingIsDeliveredOnceTheOwnerIsGone)
{
    put(packRecord<QXVDBPresetPack>("p", "Pack", "a", true));
    put(record<QXVDBPreset>("a", "p", "A"));
    tag("t", "Bass", "Genre", {"a"});
    bool called = false;
    // Declared outside the block below, so the lock outlives the query: both jobs have been
    // requested and cannot have read anything when their owner is destroyed.
    LockHolder holder([&] { access().getLock().enter(); }, [&] { access().getLock().exit(); });
    {
        auto query = std::make_unique<QXVContentPopupQuery<QXVDBPreset>>(processor.get());
        query->refresh(requestOf({"All", {}}), [&](QXVContentPopupResult<QXVDBPreset>) { called = true; });
        query->countTags("All", requestOf({}), 0, [&](QXVContentPopupTagCounts) { called = true; });
    }
    // Only now can the two jobs go on, and by this time the query that started them no longer
    // exists.
    holder.release();
    // A job that has finished its work already, its answer on the queue, finds the owner gone too.
    auto late = std::make_unique<QXVContentPopupQuery<QXVDBPreset>>(processor.get());
    late->refresh(requestOf({"All", {}}), [&](QXVContentPopupResult<QXVDBPreset>) { called = true; });
    // Waits without running the message loop, which would deliver the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The owner has to go before the message loop runs again. The other way round the answer would
    // be delivered in the ordinary manner and the test would show nothing.
    late.reset();
    runMessageLoopFor(100);
    EXPECT_FALSE(called);
}

//==============================================================================
namespace
{
// 10,000 presets in 300 packs (every third one of another author), 60,000
// taggings over 60 tags of which 6 are instrument categories.
void writeLargeLibrary(LocalSearchDatabase& db)
{
    db.writeTogether(
        [&]
        {
            auto& storage = db.access().storage();
            for (int a = 0; a < 10; ++a)
            {
                QXVDBPresetPackAuthor author;
                author.uuid = "author-" + std::to_string(a);
                author.name = "Author " + std::to_string(a);
                storage.replace(author);
            }
            // Packs whose number divides by three get one of the ten other authors, so their
            // labels need an author's name: pack 9 belongs to "author-9". The rest are the factory
            // author's.
            for (int p = 0; p < 300; ++p)
                storage.replace(packRecord<QXVDBPresetPack>(
                    "pack-" + std::to_string(p), "Pack " + std::to_string(p),
                    p % 3 == 0 ? "author-" + std::to_string(p % 10) : factoryAuthor, true, p == 7));
            for (int t = 0; t < 60; ++t)
                storage.replace(QXVDBTag{"tag-" + std::to_string(t), "Tag " + std::to_string(t),
                                         t < 6 ? category : "Mood"});
            std::vector<QXVDBPreset> presets;
            std::vector<QXVDBTagging> taggings;
            for (int i = 0; i < 10000; ++i)
            {
                const auto uuid = "preset-" + std::to_string(i);
                // 7919 shares no factor with 10000, so each number from 0 to 9999 occurs once. The
                // display names are distinct yet not in the order of the uuids: preset 1 is
                // "Preset 7919" and preset 2 is "Preset 5838".
                presets.push_back(record<QXVDBPreset>(uuid, "pack-" + std::to_string(i % 300),
                                                      "Preset " + std::to_string((i * 7919) % 10000)));
                // Steps of 11 give six different tags out of 60: preset 0 gets tags 0, 11, 22, 33,
                // 44 and 55. Preset 5 gets tags 5 and 0 and so has two categories, and preset 11
                // gets none, so the grouping meets both edge cases.
                for (int k = 0; k < 6; ++k)
                    taggings.push_back(
                        QXVDBTagging{"tag-" + std::to_string((i + k * 11) % 60), uuid, "preset"});
            }
            storage.replaceRange(presets);
            storage.replaceRange(taggings);
        });
}

class LargeLibrary : public LocalSearchDatabaseTest
{
protected:
    LargeLibrary() : LocalSearchDatabaseTest(&writeLargeLibrary) {}
    void SetUp() override { processor->content->initReservedContentUuids(); }
};
} // namespace

TEST_F(LargeLibrary, ARefreshOfTenThousandPresetsRunsOffTheMessageThreadInAFewStatements)
{
    // The statements run on a pool thread while the test reads the counters on its own, so each
    // access takes this mutex.
    std::mutex mutex;
    int onMessageThread = 0, statements = 0;
    // Counts every traced statement and, separately, those run on the message thread. The second
    // number must still be 0 at the end.
    trace().onExpanded(
        [&](const std::string&)
        {
            const std::lock_guard<std::mutex> guard(mutex);
            ++statements;
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++onMessageThread;
        });
    QXVContentPopupQuery<QXVDBPreset> query(processor.get());
    std::optional<QXVContentPopupResult<QXVDBPreset>> answer;
    {
        // The refresh returns, and the message thread answers, while the
        // pool that reads is held: no statement has run by then.
        tessaly::test::PoolGate gate(*processor->pools, {0});
        // Without this the checks inside the block would prove little, for the pool might already
        // be reading.
        ASSERT_TRUE(gate.isHolding());
        query.refresh(requestOf({"All", {}}, {}, category),
                      [&](QXVContentPopupResult<QXVDBPreset> r) { answer = std::move(r); });
        // An unrelated message, posted after the refresh was requested. That it arrives while the
        // pool is held shows that the message thread is not waiting for the job.
        bool answered = false;
        juce::MessageManager::callAsync([&answered] { answered = true; });
        EXPECT_TRUE(dispatchUntil([&answered] { return answered; }, 30000));
        const std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(statements, 0) << "read before the refresh returned";
        EXPECT_FALSE(answer.has_value());
    }
    ASSERT_TRUE(dispatchUntil([&] { return answer.has_value(); }, 30000));
    EXPECT_EQ(answer->rows.size(), 10000u);
    // All 300 packs have presets, since these are spread by i % 300; the other two entries are
    // "Favorites" and "All".
    EXPECT_EQ(answer->packs.size(), 302u);
    ASSERT_EQ(answer->rowCategories.size(), 10000u);
    // Presets without a category first (""), then category by category.
    for (size_t i = 1; i < answer->rows.size(); ++i)
        EXPECT_LE(answer->rowCategories[i - 1], answer->rowCategories[i]);
    // The same order as the grouping statement of whole records gives (display names are distinct here).
    Names uuids, expected;
    std::set<std::string> grouped;
    for (const auto& row : answer->rows)
        uuids.push_back(row.uuid);
    const auto whole = [&]
    {
        // This read runs on the message thread. If it were traced, it would raise both counters
        // and break the checks on them below.
        const SearchStatementTrace::Pause pause; // the test's own read
        return search().getRecordsGroupedByTag<QXVDBPreset>(uuids, category);
    }();
    ASSERT_TRUE(whole.has_value());
    // A preset with two categories belongs in the list once, at its first place. The set lets only
    // the first occurrence of a uuid through and also remembers which presets have a category at
    // all.
    Names groupedOrder;
    for (const auto& row : *whole)
        if (grouped.insert(row.uuid).second)
            groupedOrder.push_back(row.uuid);
    // The presets that the grouping did not return have no category and must come first. Sorting
    // the pairs compares the display names as plain text, so "Preset 10" stands before "Preset 2".
    std::vector<std::pair<std::string, std::string>> ungrouped;
    for (const auto& row : answer->rows)
        if (grouped.count(row.uuid) == 0)
            ungrouped.emplace_back(row.display_name, row.uuid);
    std::sort(ungrouped.begin(), ungrouped.end());
    for (const auto& [name, uuid] : ungrouped)
        expected.push_back(uuid);
    expected.insert(expected.end(), groupedOrder.begin(), groupedOrder.end());
    EXPECT_EQ(uuids, expected);
    {
        const std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(onMessageThread, 0);
        // The bound lies far below the 300 packs and 10,000 presets, so one statement for each of
        // either would break it, while a few more statements for the whole refresh would not.
        EXPECT_LT(statements, 40) << "a statement per row or per pack";
    }

    // The level-0 tag menu's counts, also off the message thread.
    std::optional<QXVContentPopupTagCounts> counts;
    // Neither a pack nor a tag narrows this menu, so every tagging counts once: 10,000 presets
    // with six tags each give the 60,000 expected below.
    query.countTags("All", requestOf({}), 0, [&](QXVContentPopupTagCounts c) { counts = std::move(c); });
    ASSERT_TRUE(dispatchUntil([&] { return counts.has_value(); }, 30000));
    EXPECT_EQ(counts->tags.size(), 60u);
    int total = 0;
    for (const auto& chip : counts->tags)
        total += chip.count;
    EXPECT_EQ(total, 60000);
    const std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(onMessageThread, 0);
}
