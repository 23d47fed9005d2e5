/*
 * Exercises a whole play view on top of a processor and its database, mostly built alone at a
 * fixed size and in the last cases inside an opened editor. Cases about content write pack and
 * preset records, name the loaded preset in the processor's state and then let the view read both.
 * A change reaches the view in three ways: by a bus message, which needs the message loop to run;
 * by a new size, which reads again at once; or by a direct call of refreshPresetInfo. Expected
 * changes are awaited with dispatchUntil, while a fixed run of the loop gives an unwanted change
 * time to show.
 */
#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVEmbeddedImages.h"

#include "constants/QXVFonts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "support/EventRecorder.h"
#include "support/FakeBackend.h"
#include "support/MessageLoop.h"
#include "support/PlayViewFixtures.h"
#include "ui/play/QXVTessalyPlayView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVComponentShadow.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using namespace tessaly::test::playview;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::FakeAnswer;
using tessaly::test::FakeBackend;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::waitUntilNoJobs;

namespace
{
const std::string userUuid = "0b7c2d1e-4f5a-4b6c-8d7e-9f0a1b2c3d4e";
const std::string factoryUuid = "5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9";
// A preset names its pack by this id. The pack id "USER", or one without a record, leads to the
// user pack instead.
const std::string factoryPackUuid = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";

// The fixture holds no view: a case makes its own after it has written the records and the state
// that the view is to find.
class PlayViewTest : public ::testing::Test
{
protected:
    QXVProcessorInterface* pi() { return instance.processor.get(); }

    // A play view at the editor's design size, laid out as the main view does it.
    std::unique_ptr<QXVTessalyPlayView> makeView()
    {
        auto view = std::make_unique<QXVTessalyPlayView>(pi());
        // A changed size calls resized inside setBounds, so the children are in place when this
        // returns.
        view->setBounds(0, 0, 1100, 720);
        return view;
    }
    QXVDatabaseFavorites& favourites() { return *pi()->getDatabaseManager()->getFavorites(); }
    // Used after an expected count is reached: a surplus message or event gets time to arrive and
    // then fails the exact count that follows.
    void settle() { runMessageLoopFor(30); }

    // The start-up preset rescan removes presets whose file is missing, as the
    // heart cases' database-only preset is: they start once it is done.
    void SetUp() override { ASSERT_TRUE(waitUntilNoJobs(*pi()->getThreadPoolManager(), 10000)); }

    // The instance is destroyed before the folders, and a view local to a test goes before both,
    // so the view never outlives its processor.
    ScopedTestFolders folders;
    Instance instance;
};

TEST_F(PlayViewTest, ChildrenSitWhereTheLayoutPutsThemInConstructionOrder)
{
    auto view = makeView();
    // Both macro groups end at x 336 and so reach 43 pixels under the pads, which begin at 293.
    // The stacking order checked below decides what is seen there.
    EXPECT_EQ(view->getMacroGroup(1).getBounds(), juce::Rectangle<int>(100, 105, 236, 63));
    EXPECT_EQ(view->getMacroGroup(2).getBounds(), juce::Rectangle<int>(100, 417, 236, 63));
    EXPECT_EQ(view->getXYPads().getBounds(), juce::Rectangle<int>(293, 38, 514, 514));
    EXPECT_EQ(view->getPackArt().getBounds(), view->getLocalBounds());
    for (int i = 0; i < QXVNumSoundSources; ++i)
    {
        // Each engine row is 17 further left and 52 lower than the one before: row 0 starts at
        // (856, 238), row 2 at (822, 342).
        EXPECT_EQ(view->getEngineGroup(i).getBounds(),
                  juce::Rectangle<int>(856 - 17 * i, 238 + 52 * i, 192, 40))
            << i;
        EXPECT_EQ(view->getEngineGroup(i).getSource(), i);
    }
    EXPECT_EQ(view->getFavouriteButton().getBounds(), juce::Rectangle<int>(828, 185, 18, 17));
    EXPECT_EQ(view->getRandomButton().getBounds(), juce::Rectangle<int>(957, 181, 27, 25));
    EXPECT_EQ(view->getPreviousButton().getBounds(), juce::Rectangle<int>(989, 181, 27, 25));
    EXPECT_EQ(view->getNextButton().getBounds(), juce::Rectangle<int>(1021, 181, 27, 25));
    // The disc shares its centre with the pads: 319 + 231 and 293 + 257 both give x 550, and 64 +
    // 231 and 38 + 257 both give y 295.
    EXPECT_EQ(view->getBackdropDisc(), juce::Rectangle<float>(319, 64, 462, 462));

    // Later children lie on top: macro groups, art, buttons, rows, pads.
    std::vector<juce::Component*> order{&view->getMacroGroup(1),  &view->getMacroGroup(2),
                                        &view->getPackArt(),      &view->getFavouriteButton(),
                                        &view->getRandomButton(), &view->getPreviousButton(),
                                        &view->getNextButton()};
    // Child indices rise from back to front, so in this list each entry must have a higher index
    // than the one before it.
    for (int i = 0; i < QXVNumSoundSources; ++i)
        order.push_back(&view->getEngineGroup(i));
    order.push_back(&view->getXYPads());
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(view->getIndexOfChildComponent(order[i - 1]), view->getIndexOfChildComponent(order[i]))
            << i;
    // Both flags start as true, so the check also fails if the call leaves them untouched.
    bool artClicks = true, artChildClicks = true;
    view->getPackArt().getInterceptsMouseClicks(artClicks, artChildClicks);
    EXPECT_FALSE(artClicks || artChildClicks) << "the art takes no clicks";
    EXPECT_TRUE(view->getXYPads().isCallingVBlankCallback());
    EXPECT_EQ(view->getXYPadGroup(), &view->getXYPads());

    EXPECT_EQ(view->getFavouriteButton().getTooltip(), "Favorite Preset");
    EXPECT_EQ(view->getPreviousButton().getTooltip(), "Previous Preset");
    EXPECT_EQ(view->getNextButton().getTooltip(), "Next Preset");
    EXPECT_TRUE(view->getRandomButton().getTooltip().startsWith("Random Preset\n\n"));
    EXPECT_EQ(view->getFavouriteButton().styleNumber, 7);
    for (auto* b : {&view->getRandomButton(), &view->getPreviousButton(), &view->getNextButton()})
        EXPECT_EQ(b->styleNumber, 9);
    // The heart shows what the database says. A button that toggled itself would show a change
    // before it was stored, or one that was refused.
    for (auto* b : {&view->getFavouriteButton(), &view->getRandomButton(), &view->getPreviousButton(),
                    &view->getNextButton()})
        EXPECT_FALSE(b->getClickingTogglesState());
}

// Backdrop disc, the logo's place and the two fading lines, at scale 1 and 2.
TEST_F(PlayViewTest, PaintsTheBackdropDiscLogoAndFadingLines)
{
    auto view = makeView();
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto image = snapshotOf(*view, scale);
        // Takes view coordinates and rounds after scaling: y 35.2 is row 35 at scale 1 and row 70
        // at scale 2.
        const auto at = [&](float x, float y)
        { return pixelAt(image, juce::roundToInt(x * scale), juce::roundToInt(y * scale)); };
        EXPECT_TRUE(colourIs(at(550, 70), 0xff131619u));
        // The logo's mark lies only inside its box.
        const auto logoArea = juce::Rectangle<int>(50, 610, 60, 70) * static_cast<int>(scale);
        // The searched area is larger than the logo's box on all four sides, so a mark drawn past
        // the box is found too. Pixels brighter than one half count as the mark.
        const auto mark = paintedBounds(image.getClippedImage(logoArea), 0,
                                        [](juce::Colour c) { return c.getBrightness() > 0.5f; });
        ASSERT_FALSE(mark.isEmpty());
        // The bounds are relative to the clipped image and in pixels. At scale 2 the clip starts
        // at (100, 1220), so a mark at (14, 26) in it lies at (57, 623) in the view.
        const auto markInView = (mark + logoArea.getPosition()).toFloat() / scale;
        EXPECT_TRUE(juce::Rectangle<float>(57, 623, 42, 46).contains(markInView)) << markInView.toString();

        // The top line: transparent at its ends, the grey in the middle (row 35).
        const auto backdrop = at(176, 20);
        // The line fades towards both ends, so the full grey is looked for at x 550, the middle of
        // the view; near the left end the pixel must match the backdrop above it.
        EXPECT_TRUE(colourIs(at(550, 35.2f), 0xff353d47u, 3));
        EXPECT_TRUE(colourIs(at(174, 35.2f), backdrop, 3)) << "faded out at the left end";
        // The side line at x 79: grey at the middle, nothing beyond its ends.
        const auto side = juce::Colour(at(79.2f, 295));
        // The backdrop has no single colour to compare with, so the line is measured against a
        // point 9 to its left in the same row. The pads end at y 552, and at y 600 the two points
        // must match.
        EXPECT_GT(side.getRed(), juce::Colour(at(70, 295)).getRed() + 10);
        EXPECT_TRUE(colourIs(at(79.2f, 600), at(70, 600), 2)) << "below the pads' bottom";
    }
}

TEST_F(PlayViewTest, TitlesSplitOverTwoLines)
{
    const auto& font = QXVFonts::display20();
    const auto wide = [&](const juce::String& s) { return std::ceil(font.getStringWidthFloat(s)); };
    // These guard the table below: its W words must be too wide for a line of 260 and "ONE TWO"
    // must fit. With another font the cases could pass or fail for the wrong reason.
    ASSERT_GT(wide("WWWWWWWWW"), 260.0f);
    ASSERT_GT(wide("WWWWWWWWWW"), 260.0f);
    ASSERT_LT(wide("ONE TWO"), 260.0f);
    // Underscores act as blanks, doubled blanks as one, and the text becomes upper case. Of three
    // words the middle one joins MY, which is shorter than BASS, but leaves BASS, which is no
    // shorter than MONO. Five words split into two and three. A single word that is too wide is
    // cut in half with a hyphen, the odd letter staying above: nine letters give five and four.
    struct Case
    {
        const char* name;
        const char* line1;
        const char* line2;
    } cases[] = {
        {"My_Fat_Bass", "MY FAT", "BASS"},
        {"one two three four five", "ONE TWO", "THREE FOUR FIVE"},
        {"Lead  Pad", "LEAD", "PAD"},
        {"Bass Wide Mono", "BASS", "WIDE MONO"}, // BASS is not shorter than MONO
        {"a b c d", "A B", "C D"},
        {"", "", ""},
        {"WWWWWWWWW", "WWWWW-", "WWWW"},
        {"WWWWWWWWWW WWWWWWWWWW", "WWWWWWWWWW", "WWWWWWWWWW"}, // first half ends at the blank
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto [line1, line2] = QXVTessalyPlayView::splitTitle(juce::String::fromUTF8(c.name), font);
        EXPECT_EQ(line1, juce::String::fromUTF8(c.line1));
        EXPECT_EQ(line2, juce::String::fromUTF8(c.line2));
    }
}

// Where the title, pack and cover come from: the default state, a preset of
// the database, one that is not there (a factory file or a user file).
TEST_F(PlayViewTest, ThePresetAndPackComeFromTheDatabaseOrTheLoadedPresetsRecord)
{
    auto view = makeView();
    // "NA" is the uuid of the default state, which has no record in the database.
    EXPECT_EQ(view->getPresetRecord().uuid, "NA");
    EXPECT_EQ(view->getTitleLine(0), "DEFAULT");
    EXPECT_EQ(view->getTitleLine(1), "");
    EXPECT_EQ(view->getPackRecord().name, "User");
    EXPECT_FALSE(view->getPackRecord().factory);
    const auto cover = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                              QXVBinaryData::default_pack_cover_pngSize);
    ASSERT_TRUE(cover.isValid());
    // This compares the pixel storage, not the colours: the view must hold the very image that the
    // embedded lookup returns, not a second decoded copy.
    EXPECT_EQ(view->getPackImage().getPixelData(), cover.getPixelData()) << "the built-in cover";
    EXPECT_EQ(view->getPrimaryColour().getARGB(), 0xff8d7affu) << "the User pack keeps the accent";

    // In the database, with a factory pack whose cover is the two-colour art.
    addPack(pi(), factoryPackUuid, "Night Shift", true, twoColourCover());
    addPreset(pi(), factoryUuid, "My_Fat_Bass", factoryPackUuid, true);
    // The state's name differs from the database's on purpose: a title of "MY FAT" can only come
    // from the record.
    setLoadedPreset(pi(), juce::String(factoryUuid), "ignored");
    // Changing the state does not tell the view anything; the announcement does, and it takes
    // effect once the message loop runs.
    announcePresetLoad(pi());
    ASSERT_TRUE(dispatchUntil([&] { return view->getTitleLine(0) == "MY FAT"; }, 2000));
    EXPECT_EQ(view->getTitleLine(1), "BASS");
    EXPECT_EQ(view->getPackRecord().name, "Night Shift");
    EXPECT_TRUE(colourIs(view->getPrimaryColour().getARGB(), fixtureBlue));
    EXPECT_EQ(view->getPackImage().getWidth(), 614);

    // Not in the database: a factory file keeps its pack text; no such pack gives "User".
    setLoadedPreset(pi(), "3f9a0c4e-1111-4222-8333-944455556666", "Glass Keys", "/elsewhere/Glass Keys.xml",
                    juce::String(factoryPackUuid));
    // The direct call refreshes before it returns, so the checks can follow without running the
    // loop.
    view->refreshPresetInfo();
    EXPECT_EQ(view->getPresetRecord().name, "Glass Keys");
    EXPECT_EQ(view->getPresetRecord().display_name, "Glass Keys");
    // The path lies outside the Presets folder, which makes this a factory preset. The next block
    // uses a path inside that folder and gets a user preset.
    EXPECT_TRUE(view->getPresetRecord().factory);
    EXPECT_EQ(view->getPresetRecord().pack_id, factoryPackUuid);
    EXPECT_EQ(view->getTitleLine(0), "GLASS");
    EXPECT_EQ(view->getPackRecord().name, "Night Shift");

    // A user preset file under Presets: the user pack.
    const auto file = getPresetsFolder().getChildFile("User/Warm Pad.xml");
    // "Other" is passed as the pack to show that it is not used: for a file under Presets the
    // record's pack becomes "USER".
    setLoadedPreset(pi(), "3f9a0c4e-7777-4888-9999-aaaabbbbcccc", "Warm Pad", file.getFullPathName(),
                    "Other");
    view->refreshPresetInfo();
    EXPECT_FALSE(view->getPresetRecord().factory);
    EXPECT_EQ(view->getPresetRecord().pack_id, "USER");
    EXPECT_EQ(view->getPackRecord().name, "User");
    // The accent is back, so the blue taken from the earlier cover has not stayed behind.
    EXPECT_EQ(view->getPrimaryColour().getARGB(), 0xff8d7affu);
}

TEST_F(PlayViewTest, StepAndShuffleButtonsPostTheirMessages)
{
    auto view = makeView();
    RecordingBusListener bus(pi(), {QXVMessageNames::INCREMENT_TESSALY_PRESET_POPUP,
                                    QXVMessageNames::SHUFFLE_TESSALY_PRESET_POPUP});
    // triggerClick works through the message queue, so nothing has been posted yet when these
    // three calls return. The messages are expected in the order of the clicks.
    view->getPreviousButton().triggerClick();
    view->getNextButton().triggerClick();
    view->getRandomButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 3; }, 2000));
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::INCREMENT_TESSALY_PRESET_POPUP);
    // Both step buttons post the same message, and the first value tells them apart: -1 goes back
    // and 1 goes forward.
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), -1);
    EXPECT_EQ(static_cast<int>(bus.messages[1].value1), 1);
    EXPECT_EQ(bus.messages[2].name, QXVMessageNames::SHUFFLE_TESSALY_PRESET_POPUP);
    EXPECT_TRUE(bus.messages[2].value1.isVoid());
    for (auto* b : {&view->getPreviousButton(), &view->getNextButton(), &view->getRandomButton()})
        EXPECT_FALSE(b->getToggleState());
}

TEST_F(PlayViewTest, AUserPresetsHeartAddsThenRemovesAndOnlyTheAddIsAnEvent)
{
    // The recorder is in place before the first click, so the total at the end covers both rounds.
    EventRecorder events;
    addPreset(pi(), userUuid, "Warm Pad", "USER", false);
    setLoadedPreset(pi(), juce::String(userUuid), "Warm Pad");
    auto view = makeView();
    ASSERT_EQ(view->getPresetRecord().uuid, userUuid);
    auto& heart = view->getFavouriteButton();
    EXPECT_FALSE(heart.getToggleState());

    for (const bool adding : {true, false})
    {
        SCOPED_TRACE(adding ? "add" : "remove");
        // A new listener for each round starts with an empty list, so the count of two applies to
        // one click.
        RecordingBusListener bus(pi(), {QXVMessageNames::FAVORITES_UPDATED});
        heart.triggerClick();
        // One click leads to two messages. The factory case below shows them apart: the view's own
        // comes first, another once the record is written.
        ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 2000));
        settle();
        EXPECT_EQ(heart.getToggleState(), adding) << "follows the database at once";
        EXPECT_EQ(favourites().isFavorite(view->getPresetRecord()), adding);
        ASSERT_EQ(bus.messages.size(), 2u);
        for (const auto& m : bus.messages)
        {
            EXPECT_EQ(static_cast<int>(m.value1), 2);
            EXPECT_EQ(m.value2.toString(), juce::String(userUuid));
        }
    }
    ASSERT_TRUE(dispatchUntil([&] { return events.count("favorite_content") >= 1; }, 2000));
    settle();
    // Exactly one event after two clicks means that the removal sent none.
    ASSERT_EQ(events.count("favorite_content"), 1);
    const auto sent = events.named("favorite_content")[0].properties();
    EXPECT_EQ(sent.value("id", ""), userUuid);
    // A user preset's own name is not sent: the event carries this fixed text. A factory preset is
    // reported by its real name, as the next test shows.
    EXPECT_EQ(sent.value("name", ""), "User Content");
    EXPECT_EQ(sent.value("content_type", ""), "preset");
    EXPECT_EQ(sent.value("source", ""), "playview");
}

// A factory preset is written once the back-end accepted: the heart stays
// until the answer and then follows the database, also when it refused.
TEST_F(PlayViewTest, AFactoryPresetsHeartWaitsForTheBackEnd)
{
    EventRecorder events;
    FakeBackend fake;
    // The delay opens a gap of 300 ms between click and answer. Without it the answer could arrive
    // before the checks that the heart has not moved yet.
    auto slowly = [](int status)
    {
        auto answer = FakeAnswer::withStatus(status);
        answer.delayBeforeHeadersMs = 300;
        return answer;
    };
    fake.setFallback(slowly(200));
    // The address has to be set before the click, so that the request goes to the fake back-end.
    instance.settings().setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    addPreset(pi(), factoryUuid, "Glass Keys", factoryPackUuid, true);
    setLoadedPreset(pi(), juce::String(factoryUuid), "Glass Keys");
    auto view = makeView();
    auto& heart = view->getFavouriteButton();

    RecordingBusListener bus(pi(), {QXVMessageNames::FAVORITES_UPDATED});
    heart.triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return !bus.messages.empty(); }, 2000)) << "the view's own message";
    EXPECT_FALSE(heart.getToggleState()) << "unchanged until the back-end answers";
    EXPECT_FALSE(favourites().isFavorite(view->getPresetRecord()));
    // Counts only requests whose path holds both the favourites part and this preset's uuid, so
    // other traffic to the fake does not disturb the count. The condition is added as 0 or 1.
    const auto favouriteRequests = [&]
    {
        size_t n = 0;
        for (const auto& exchange : fake.exchanges())
            n += exchange.path.find("/favorites/") != std::string::npos &&
                 exchange.path.find(factoryUuid) != std::string::npos;
        return n;
    };
    ASSERT_TRUE(dispatchUntil([&] { return favouriteRequests() == 1; }, 5000));
    // Seeing the request is not enough, as its answer is still delayed; the heart needs a wait of
    // its own.
    EXPECT_TRUE(dispatchUntil([&] { return heart.getToggleState(); }, 5000)) << "accepted: the heart follows";
    EXPECT_TRUE(favourites().isFavorite(view->getPresetRecord()));
    // The first message was the view's own, sent before the answer; the write that follows
    // acceptance adds at least one more.
    EXPECT_GE(bus.messages.size(), 2u);
    ASSERT_EQ(events.count("favorite_content"), 1);
    EXPECT_EQ(events.named("favorite_content")[0].properties()["name"], "Glass Keys") << "a factory name";

    // Refused: nothing is written, and the heart keeps showing the database.
    fake.setFallback(slowly(500));
    // The heart is on by now, so this click asks for a removal, which the back-end refuses.
    heart.triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return favouriteRequests() == 2; }, 5000));
    // The loop runs for 500 ms, longer than the 300 ms delay, so the refusal has had time to
    // arrive before the heart is checked.
    runMessageLoopFor(500);
    EXPECT_TRUE(favourites().isFavorite(view->getPresetRecord()));
    EXPECT_TRUE(heart.getToggleState());
    EXPECT_EQ(events.count("favorite_content"), 1) << "no event for a removal";
}

TEST_F(PlayViewTest, OnlyAPresetFavouriteMessageForTheLoadedUuidMovesTheHeart)
{
    addPreset(pi(), userUuid, "Warm Pad", "USER", false);
    setLoadedPreset(pi(), juce::String(userUuid), "Warm Pad");
    auto view = makeView();
    // The record is written behind the view's back: the database says yes while the heart still
    // shows no. A reaction to a wrong message would therefore turn the heart on and be noticed.
    favourites()._writeFavoriteRecord(view->getPresetRecord(), true);
    auto* bus = pi()->getMessageManager();
    // Three near misses, each wrong in one value: another uuid, another content type, and no type
    // at all. One check after the wait covers them together.
    bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, 2, "another-uuid", {}, {});
    bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, 1, juce::String(userUuid), {}, {});
    bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, {}, juce::String(userUuid), {}, {});
    runMessageLoopFor(100);
    EXPECT_FALSE(view->getFavouriteButton().getToggleState());
    bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, 2, juce::String(userUuid), {}, {});
    EXPECT_TRUE(dispatchUntil([&] { return view->getFavouriteButton().getToggleState(); }, 2000));
}

TEST_F(PlayViewTest, APresetWithoutUuidOrTheDefaultStateCannotBeAFavourite)
{
    EventRecorder events;
    // Both uuids are refused before anything happens: the click posts no message, writes no record
    // and sends no event.
    for (const char* uid : {"", "NA"})
    {
        SCOPED_TRACE(uid);
        setLoadedPreset(pi(), uid, "Nameless");
        auto view = makeView();
        RecordingBusListener bus(pi(), {QXVMessageNames::FAVORITES_UPDATED});
        view->getFavouriteButton().triggerClick();
        // There is nothing to wait for when nothing should come, so the loop runs for a fixed
        // time.
        runMessageLoopFor(100);
        EXPECT_TRUE(bus.messages.empty());
        EXPECT_FALSE(view->getFavouriteButton().getToggleState());
        EXPECT_FALSE(favourites().isFavorite(view->getPresetRecord()));
    }
    EXPECT_EQ(events.count("favorite_content"), 0);
}

// A preset load refreshes everything; a layout re-reads the records but
// decodes and analyses the cover only when it changed.
TEST_F(PlayViewTest, ALoadRefreshesAndResizesDoNotReanalyseAnUnchangedCover)
{
    // A pack without a record is the user pack: its cover is the file in the
    // user folder, looked at on every layout.
    const auto coverFile = getPresetsFolder().getChildFile("User/primary_image.png");
    // The file must exist before the view is made, or the first layout would find no cover of the
    // user pack's own.
    ASSERT_TRUE(writePng(coverFile, twoColourCover()));
    addPreset(pi(), userUuid, "Warm Pad", "0f0f0f0f-no-such-pack", false);
    setLoadedPreset(pi(), juce::String(userUuid), "Warm Pad");
    auto view = makeView();
    // Construction and the first layout together decode the cover once.
    EXPECT_EQ(view->getPackArtLoadCount(), 1);
    EXPECT_EQ(view->getPackImage().getWidth(), 614) << "the user pack's own cover";
    // The width alternates because setBounds with an unchanged size does not call resized. The
    // first pass keeps 1100 and does nothing, the other nine lay out. The last one leaves 1099,
    // which makes the 1100 further down a real change again.
    for (int i = 0; i < 10; ++i)
        view->setBounds(0, 0, 1100 - (i % 2), 720);
    EXPECT_EQ(view->getPackArtLoadCount(), 1);

    // Renamed in the database: the next layout reads the new name at once.
    auto record = addPreset(pi(), userUuid, "Cold_Pad", "0f0f0f0f-no-such-pack", false);
    // No message is posted for the rename or the favourite, so both can reach the view only
    // through the layout that follows.
    favourites()._writeFavoriteRecord(record, true);
    view->setBounds(0, 0, 1100, 720);
    EXPECT_EQ(view->getTitleLine(0), "COLD");
    EXPECT_TRUE(view->getFavouriteButton().getToggleState());
    EXPECT_EQ(view->getPackArtLoadCount(), 1);

    // A new cover file is decoded again; a load of another pack's preset too.
    ASSERT_TRUE(writePng(coverFile, twoColourCover(300)));
    // Two writes close together can end up with the same file time. Moving it five seconds ahead
    // makes the new cover differ from the old one for certain.
    coverFile.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5));
    view->setBounds(0, 0, 1099, 720);
    EXPECT_EQ(view->getPackArtLoadCount(), 2);
    EXPECT_EQ(view->getPackImage().getWidth(), 300);

    addPack(pi(), factoryPackUuid, "Night Shift", true, twoColourCover());
    addPreset(pi(), factoryUuid, "Glass Keys", factoryPackUuid, true);
    setLoadedPreset(pi(), juce::String(factoryUuid), "Glass Keys");
    announcePresetLoad(pi());
    ASSERT_TRUE(dispatchUntil([&] { return view->getTitleLine(0) == "GLASS"; }, 2000));
    EXPECT_EQ(view->getPackRecord().name, "Night Shift");
    // The heart was on for the previous preset; it must follow the newly loaded one, which is no
    // favourite.
    EXPECT_FALSE(view->getFavouriteButton().getToggleState());
    // The count goes from 2 to 3: the load decodes the new pack's cover once.
    EXPECT_EQ(view->getPackArtLoadCount(), 3);
    EXPECT_TRUE(view->getPackRecord().factory);
}

// The pack name and the title lines are drawn in their boxes and colours.
TEST_F(PlayViewTest, PackNameAndTitleAreDrawnInTheirBoxes)
{
    addPack(pi(), factoryPackUuid, "Night Shift", true, twoColourCover());
    addPreset(pi(), factoryUuid, "My_Fat_Bass", factoryPackUuid, true);
    setLoadedPreset(pi(), juce::String(factoryUuid), "My_Fat_Bass");
    auto view = makeView();
    const auto image = snapshotOf(*view);
    // Text edges are blended with the background, so pixels within 12 of the text colour count as
    // text and fainter ones are left out.
    const auto near = [](juce::uint32 target)
    { return [target](juce::Colour c) { return coloursMatch(c.getARGB(), target, 12); }; };
    // The bounds are relative to the clip at (820, 90), so the box at (8, 7) starts at (828, 97)
    // in the view. The title's box below starts at (828, 123) in the same way.
    const auto name = paintedBounds(image.getClippedImage({820, 90, 280, 32}), 0, near(0xffa6aec0u));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(juce::Rectangle<int>(8, 7, 260, 24).contains(name)) << name.toString();
    const auto title = paintedBounds(image.getClippedImage({820, 118, 280, 56}), 0, near(0xffe4e4ebu));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_TRUE(juce::Rectangle<int>(8, 5, 260, 46).contains(title)) << title.toString();
    // The title box is 46 high, 23 for each line, so painted text taller than 23 must take up
    // both.
    EXPECT_GT(title.getHeight(), 23) << "two lines";
}

// A value typed into a macro readout is one host gesture and moves that pad's marker.
TEST_F(PlayViewTest, ATypedMacroValueMovesItsPadsMarker)
{
    auto view = makeView();
    auto& macro = *pi()->getParameterManager()->getParameter(0);
    macro.setValueNotifyingHost(0.5f);
    auto& pads = view->getXYPads();
    // The pads are 514 wide, so a value of 0.5 puts the marker at 257. The marker follows the
    // parameter through the message loop, hence the wait.
    ASSERT_TRUE(dispatchUntil([&] { return std::abs(pads.getMarkerCentre(0).x - 257.0f) < 0.05f; }, 1000));
    const auto otherMarker = pads.getMarkerCentre(1);

    // Created after the first value was set, so it records only what the typing sends.
    RecordingProcessorListener host(*instance.processor);
    view->getMacroGroup(1).getReadout(0).getLabel().setText("100", juce::sendNotificationSync);
    ASSERT_TRUE(dispatchUntil([&] { return pads.getMarkerCentre(0).x > 300.0f; }, 1000));
    EXPECT_GT(macro.getValue(), 0.99f);
    EXPECT_NEAR(pads.getMarkerCentre(0).y, 257.0f, 0.05f) << "only x follows macro 1";
    EXPECT_EQ(pads.getMarkerCentre(1), otherMarker) << "pad 2 stays";
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), juce::String("begin 0")), 1);
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), juce::String("end 0")), 1);
}

// The editor's main view holds the play view over its whole area, behind the top bar.
TEST_F(PlayViewTest, TheMainViewShowsThePlayViewBehindTheTopBar)
{
    // Set before the editor opens, since the start page is chosen as it opens.
    pi()->getGlobalInfo()->setProperty(viewKeys().DEFAULT_VIEW, 3); // the editor opens on the play page
    auto& editor = instance.openEditor();
    auto* main = dynamic_cast<QXVTessalyMainView*>(editor.getMainView());
    ASSERT_NE(main, nullptr);
    auto& view = main->getPlayView();
    EXPECT_EQ(view.getBounds(), main->getLocalBounds());
    EXPECT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
    // A lower child index lies further back, so the top bar is drawn over the play view.
    EXPECT_LT(main->getIndexOfChildComponent(&view), main->getIndexOfChildComponent(&main->getTopBar()));
    for (int i = 0; i < main->getIndexOfChildComponent(&view); ++i)
        EXPECT_NE(dynamic_cast<QXVComponentShadow*>(main->getChildComponent(i)), nullptr)
            << "only shadows behind";
    // Another page hides it; the play page shows it again.
    pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, 1, {}, {}, {});
    runMessageLoopFor(50);
    EXPECT_FALSE(view.isVisible());
    // A direct call switches the page at once, while the bus message above needed the loop to run.
    main->showView(QXVMainPage::Play);
    EXPECT_TRUE(view.isVisible());
}

// A play page built hidden behind the start page leaves its cover alone until
// it first shows; then, before it paints, it holds what a page built alone holds.
TEST_F(PlayViewTest, APageBuiltHiddenAnalysesItsCoverAsItFirstShows)
{
    pi()->getGlobalInfo()->setProperty(viewKeys().DEFAULT_VIEW, 0); // the editor opens on the engine page
    auto& main = *instance.openEditor().getMainView();
    auto& hidden = main.getPlayView();
    ASSERT_FALSE(hidden.isVisible());
    EXPECT_EQ(hidden.getAnalysisCount(), 0) << "a hidden page analysed its cover";

    // A page built alone from the same state serves as the reference for the hidden one.
    const auto alone = makeView();
    main.showView(QXVMainPage::Play);
    // The loop does not run between showView and these checks, so the analysis must be finished
    // when showView returns.
    ASSERT_TRUE(hidden.isVisible());
    // At least one, not exactly one: showing the page may analyse more than once, and what counts
    // is the result.
    EXPECT_GE(hidden.getAnalysisCount(), 1);
    EXPECT_TRUE(hidden.getPackImage().isValid());
    EXPECT_EQ(hidden.getPackImage().getBounds(), alone->getPackImage().getBounds());
    EXPECT_EQ(hidden.getDerivedColour(), alone->getDerivedColour());
    // The sizes must match before the loop, which uses one index for both palettes.
    ASSERT_EQ(hidden.palette.size(), alone->palette.size());
    for (size_t i = 0; i < hidden.palette.size(); ++i)
        EXPECT_EQ(hidden.palette[i].colour, alone->palette[i].colour) << i;
    // The backdrop is drawn from the derived tint (its top row), not left empty.
    const auto tint = hidden.getDerivedColour();
    // The left edge, a point inside and the right edge of a row 1100 wide; a difference of 1 per
    // channel allows for rounding.
    for (int x : {0, 400, 1099})
    {
        const auto top = hidden.backgroundImage.getPixelAt(x, 0);
        EXPECT_NEAR(top.getRed(), tint.getRed(), 1) << x;
        EXPECT_NEAR(top.getGreen(), tint.getGreen(), 1) << x;
        EXPECT_NEAR(top.getBlue(), tint.getBlue(), 1) << x;
    }
    EXPECT_NE(hidden.backgroundImage.getPixelAt(10, 600).getARGB(), 0xff000000u);
}

// Editors opened and closed with the play view shown leave no button, style
// or listener behind: the messages the view hears reach nobody afterwards.
TEST_F(PlayViewTest, OpeningAndClosingTheEditorLeavesNothingOfThePlayViewBehind)
{
    pi()->getGlobalInfo()->setProperty(viewKeys().DEFAULT_VIEW, 3); // the editor opens on the play page
    // Both counts are taken before the first editor exists, so whatever the processor itself keeps
    // alive is part of the baseline.
    const int buttons = QXVButton::getNumInstances(), styles = QXVButtonStyleBase::getNumInstances();
    for (int i = 0; i < 100; ++i)
    {
        auto& editor = instance.openEditor();
        ASSERT_TRUE(dispatchUntil([&] { return editor.getMainView()->getPlayView().isVisible(); }, 2000));
        // More than four new buttons shows that the play view's four were really built; otherwise
        // the return to the baseline would prove little.
        ASSERT_GT(QXVButton::getNumInstances(), buttons + 4);
        instance.closeEditor();
        // Checked in each round, so a leak stops the test at the first round in which it appears.
        ASSERT_EQ(QXVButton::getNumInstances(), buttons) << i;
    }
    EXPECT_EQ(QXVButtonStyleBase::getNumInstances(), styles);
    auto* bus = pi()->getMessageManager();
    // A listener left registered would now be called on a view that is gone. The second message
    // carries the default state's uuid, so a leftover view would not drop it as meant for another
    // preset.
    bus->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    bus->postMessage(QXVMessageNames::FAVORITES_UPDATED, 2, "NA", {}, {});
    runMessageLoopFor(50);
}
} // namespace
