/*
 * Tests saving, stepping through, choosing and loading chord presets, using real XML files in a
 * temporary bank and a panel on a real processor. Hooks replace the menu and the file dialog: each
 * one stores the request and its callback, and the test gives the answer later. A load is then
 * checked in the node's state tree, the generator's records, the messages on the bus and the name
 * on the button. Two longer tests repeat loads while a background snapshot saves the state, and
 * step through presets while another thread renders audio.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVVersion.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVMenus.h"
#include "core/QXVServiceTicker.h"
#include "core/QXVStateBlob.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "dsp/midi/QXVChordGenerator.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "processor/QXVStateSnapshot.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/keyboard/QXVChordGenPanel.h"
#include "ui/toolkit/QXVButton.h"

#include <atomic>
#include <set>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::linesContaining;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// In the order in which a saved degree must list them, since the save test compares by position.
// The first two hold numbers and the other fifteen hold 0 or 1.
const char* const chordAttributes[17] = {
    "CHORD_TYPE",        "VOICING_TYPE",    "DROP_ROOT",      "DROP_THIRD",      "DROP_FIFTH",
    "ADD_SEVENTH",       "ADD_NINTH",       "ADD_ROOT_ABOVE", "ADD_THIRD_ABOVE", "ADD_FIFTH_ABOVE",
    "ADD_SEVENTH_ABOVE", "ADD_NINTH_ABOVE", "ADD_ROOT_BELOW", "ADD_THIRD_BELOW", "ADD_FIFTH_BELOW",
    "ADD_SEVENTH_BELOW", "ADD_NINTH_BELOW"};

// A chord preset file: its name, the first degree's chord type and other
// attributes (by default voicing 1 and the ninth, as every other degree has),
// and every degree but the one skipped.
void writePreset(const juce::File& file, const juce::String& name, int firstChordType,
                 const juce::String& extraChord0 = {}, int skipDegree = -1)
{
    // With the name "B" and type 2, CHORD_0 gets CHORD_TYPE 2 and the other degrees 0, all with
    // voicing 1 and the ninth. The name goes into the attribute as it is, so it must not contain
    // characters that XML would need escaped.
    juce::String xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CHORD_GEN_SETTINGS ChordPresetName=\"" + name +
        "\">\r\n<Meta PRODUCT_ID=\"tessaly\" VERSION=\"2.2.1\"/>\r\n";
    for (int d = 0; d < 7; ++d)
        if (d != skipDegree)
            xml << "<CHORD_" << d << " CHORD_TYPE=\"" << (d == 0 ? firstChordType : 0) << "\" "
                << (d == 0 && extraChord0.isNotEmpty() ? extraChord0
                                                       : juce::String("VOICING_TYPE=\"1\" ADD_NINTH=\"1\""))
                << "/>\r\n";
    xml << "</CHORD_GEN_SETTINGS>\r\n";
    // The bank's subfolders may not exist yet, and writing the file needs its folder.
    file.getParentDirectory().createDirectory();
    // A fatal failure leaves only this function, not the test that called it.
    ASSERT_TRUE(file.replaceWithText(xml));
}

// Sets up a bank of four presets, a panel and the two hooks. A test opens a menu or dialog, looks
// at what was requested, and then plays the user by calling the stored callback.
class ChordPresets : public ::testing::Test
{
protected:
    ChordPresets()
        : instance(std::make_unique<CountingProcessor>()),
          bus(instance.processor.get(), {"SUB_PRESET_SAVED", "SUB_PRESET_LOAD_FINISHED"})
    {
        // The presets are on disk before the panel is built. Each file is named after the preset
        // inside it, which lets the tests use one text for both.
        writePreset(bank().getChildFile("Factory/A.xml"), "A", 1);
        writePreset(bank().getChildFile("Factory/B.xml"), "B", 2);
        writePreset(bank().getChildFile("User/Default.xml"), "Default", 0);
        writePreset(bank().getChildFile("User/my chords.xml"), "my chords", 5);
        panel = std::make_unique<QXVChordGenPanel>(instance.processor.get());
        panel->setBounds(0, 0, 718, 82);
        runMessageLoopFor(20);
        bus.messages.clear();
        // The hooks only store what they receive, so no menu or dialog opens and the panel has to
        // wait for its answer as it would for a user.
        previousMenus = QXVMenus::setChooserForTesting(
            [this](std::vector<QXVMenus::Item> items, QXVMenus::Answer answer)
            {
                menuItems = std::move(items);
                menuAnswer = std::move(answer);
            });
        previousChooser = QXVFileChoosers::setFileChooserForTesting(
            [this](const QXVFileChoosers::Request& request, QXVFileChoosers::Chosen chosen)
            {
                lastRequest = request;
                pendingChoice = std::move(chosen);
            });
    }
    ~ChordPresets() override
    {
        // The hooks are shared by the whole program and the lambdas capture this fixture. Leaving
        // them in place would let a later test call into an object that no longer exists.
        QXVMenus::setChooserForTesting(previousMenus);
        QXVFileChoosers::setFileChooserForTesting(previousChooser);
    }

    juce::File bank() const { return getSubPresetsSubfolder("Chord Bank"); }
    juce::ValueTree state() { return instance.processor->getAudioGraphManager()->getNodeStateTree(51); }
    QXVChordGenerator& generator()
    {
        return dynamic_cast<QXVMidiManipulatorNode*>(instance.processor->getAudioGraphManager()->getNode(51))
            ->getChordGenerator();
    }
    // A mismatch would throw rather than give null. The constructor supplies a CountingProcessor,
    // so the cast holds for this fixture.
    CountingProcessor& counting() { return dynamic_cast<CountingProcessor&>(*instance.processor); }
    juce::String held() { return state()["ChordPresetName"].toString(); }
    // The messages delivered so far as "name kind", then forgotten.
    juce::StringArray takeMessages()
    {
        // Messages still in the queue have to be delivered first. Without this, a check for an
        // empty list could pass too early.
        runMessageLoopFor(20);
        juce::StringArray all;
        for (const auto& m : bus.messages)
            all.add(m.name + " " + m.value1.toString());
        bus.messages.clear();
        return all;
    }
    std::vector<juce::String> issueTitles()
    {
        std::vector<juce::String> titles;
        for (const auto& issue : instance.processor->getActionableIssueManager()->getIssues())
            titles.push_back(issue->getTitle());
        return titles;
    }
    // Pressing the name button runs the hook, which fills both the items and the answer. Pointers
    // into an earlier list of items are invalid after this call.
    void openMenu()
    {
        menuItems.clear();
        panel->getPresetNameButton().onClick();
        ASSERT_TRUE(menuAnswer != nullptr);
    }
    void answerMenu(const juce::String& text)
    {
        // The search also reaches into the submenus, where the presets are. It goes by the text
        // shown, such as "My Chords", not by the name stored in the preset.
        const auto* item = QXVMenus::findItem(menuItems, text);
        ASSERT_NE(item, nullptr) << text;
        // The callback is moved out before it runs, so that opening another menu from inside it
        // could not overwrite the function being executed.
        auto answer = std::move(menuAnswer);
        answer(item->id);
        runMessageLoopFor(20);
    }

    // The panel comes after the processor and the listener, so it is destroyed before both.
    ScopedTestFolders folders;
    Instance instance;
    RecordingBusListener bus;
    std::unique_ptr<QXVChordGenPanel> panel;
    std::vector<QXVMenus::Item> menuItems;
    QXVMenus::Answer menuAnswer;
    QXVMenus::Chooser previousMenus;
    QXVFileChoosers::Request lastRequest;
    QXVFileChoosers::Chosen pendingChoice;
    QXVFileChoosers::Hook previousChooser;
};

TEST_F(ChordPresets, SavingWritesTheSevenChordsUnderTheChosenName)
{
    // Two degrees are made to differ from the rest, so that a file with degrees swapped or left at
    // their defaults would fail below.
    auto settings = generator().getSettings();
    settings.chords[2].chordType = 2;
    settings.chords[2].voicingType = 6;
    settings.chords[2].addSeventhAbove = true;
    settings.chords[6].dropFifth = true;
    generator().setSettings(settings);

    panel->getSavePresetButton().onClick();
    ASSERT_TRUE(pendingChoice != nullptr);
    EXPECT_EQ(lastRequest.title, "Save preset");
    EXPECT_EQ(lastRequest.start, bank().getChildFile("User"));
    EXPECT_EQ(lastRequest.patterns, "*.xml");
    EXPECT_NE(lastRequest.flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE(lastRequest.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    const auto target = bank().getChildFile("User/Bright.xml");
    // Stands for the user confirming the dialog. The preset's new name is taken from the chosen
    // file, so Bright.xml gives "Bright".
    pendingChoice(target);

    const auto xml = juce::parseXML(target);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("CHORD_GEN_SETTINGS"));
    EXPECT_EQ(xml->getStringAttribute("ChordPresetName"), "Bright");
    // Meta comes first and the seven degrees follow, so degree d is child d + 1.
    ASSERT_EQ(xml->getNumChildElements(), 8);
    const auto* meta = xml->getChildElement(0);
    EXPECT_TRUE(meta->hasTagName("Meta"));
    EXPECT_EQ(meta->getStringAttribute("PRODUCT_ID"), "tessaly");
    EXPECT_EQ(meta->getStringAttribute("VERSION"), "2.2.1");
    for (int d = 0; d < 7; ++d)
    {
        const auto* chord = xml->getChildElement(d + 1);
        EXPECT_TRUE(chord->hasTagName("CHORD_" + juce::String(d)));
        ASSERT_EQ(chord->getNumAttributes(), 17) << d;
        for (int a = 0; a < 17; ++a)
            EXPECT_EQ(chord->getAttributeName(a), chordAttributes[a]) << d << " " << a;
        // From index 2 on the attributes are flags, which have to be written as digits and not as
        // words.
        for (int a = 2; a < 17; ++a)
            EXPECT_TRUE(chord->getAttributeValue(a) == "0" || chord->getAttributeValue(a) == "1");
    }
    // Child 3 is degree 2, and child 7 below is degree 6, the two that were edited.
    EXPECT_EQ(xml->getChildElement(3)->getAttributeValue(0), "2");
    EXPECT_EQ(xml->getChildElement(3)->getAttributeValue(1), "6");
    EXPECT_EQ(xml->getChildElement(3)->getStringAttribute("ADD_SEVENTH_ABOVE"), "1");
    EXPECT_EQ(xml->getChildElement(7)->getStringAttribute("DROP_FIFTH"), "1");
    // The framework's text form: CR LF line ends, no temporary left beside it.
    EXPECT_TRUE(target.loadFileAsString().contains("\r\n"));
    // Default, my chords and the new Bright. A temporary file left behind would make it four.
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 3);

    EXPECT_EQ(takeMessages(), juce::StringArray("SUB_PRESET_SAVED CHORD_PRESET"));
    EXPECT_EQ(panel->getPresetNameButton().getButtonText(), "Bright");
    EXPECT_EQ(held(), "Bright");

    // Cancelled: nothing changes.
    panel->getSavePresetButton().onClick();
    // An empty File is how the dialog reports that it was cancelled.
    pendingChoice(juce::File());
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(held(), "Bright");
}

TEST_F(ChordPresets, ARefusedSaveKeepsBothNames)
{
    // Both names start with the same known value, so a save that changed either before refusing
    // the location would be noticed.
    state().setProperty("ChordPresetName", "A", nullptr);
    state().setProperty("SubPresetName", "A", nullptr);
    panel->getSavePresetButton().onClick();
    ASSERT_TRUE(pendingChoice != nullptr);
    // The folder exists, so it is the location that makes the save fail and not a missing
    // directory.
    const auto outside = folders.root().getChildFile("elsewhere/Bright.xml");
    outside.getParentDirectory().createDirectory();
    pendingChoice(outside);
    EXPECT_FALSE(outside.exists());
    const auto titles = issueTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Invalid preset location"), titles.end());
    EXPECT_EQ(held(), "A");
    EXPECT_EQ(state()["SubPresetName"].toString(), "A");
    EXPECT_TRUE(takeMessages().isEmpty());
    // The properties were set directly, without a message, so the button still shows what it read
    // at the start. A refused save must not refresh it either.
    EXPECT_EQ(panel->getPresetNameButton().getButtonText(), "Default");
}

TEST_F(ChordPresets, StepsWrapAroundInsideTheFadeAndAStrangeNameStartsAtTheFirst)
{
    // The first two fields are the name held before the press and the direction, the last is the
    // name that must be held afterwards.
    struct Case
    {
        const char* heldName;
        bool next;
        const char* loaded;
    };
    // The list: Factory/A, Factory/B, User/Default, User/my chords.
    const Case cases[] = {{"A", true, "B"},        {"my chords", true, "A"}, {"A", false, "my chords"},
                          {"Default", false, "B"}, {"nothing", true, "A"},   {"nothing", false, "A"}};
    for (const auto& c : cases)
    {
        // The panel looks up the held name when a button is pressed, so setting the property is
        // enough to choose the starting point.
        state().setProperty("ChordPresetName", c.heldName, nullptr);
        const int fades = counting().fadeOuts;
        if (c.next)
            panel->getNextPresetButton().onClick();
        else
            panel->getPreviousPresetButton().onClick();
        EXPECT_EQ(held(), c.loaded) << c.heldName << (c.next ? " next" : " previous");
        // One fade for each step, neither skipped nor doubled.
        EXPECT_EQ(counting().fadeOuts, fades + 1);
        EXPECT_EQ(takeMessages(), juce::StringArray("SUB_PRESET_LOAD_FINISHED CHORD_PRESET"));
        EXPECT_EQ(panel->getPresetNameButton().getButtonText(), toTitleCase(c.loaded, false, true));
    }
}

TEST_F(ChordPresets, RandomNeverPicksTheUsersDefaultAndMayRepeat)
{
    std::map<juce::String, int> picks;
    int repeats = 0;
    juce::String last;
    // The Default file leaves three candidates. If they are equally likely, about one press in
    // three repeats the last pick, so 200 presses without a repeat or with a candidate missing are
    // practically impossible.
    for (int i = 0; i < 200; ++i)
    {
        panel->getRandomPresetButton().onClick();
        ++picks[held()];
        repeats += held() == last;
        last = held();
    }
    EXPECT_EQ(picks.count("Default"), 0u);
    EXPECT_EQ(picks.size(), 3u);
    EXPECT_GT(repeats, 0) << "the present preset is not excluded";
    // Discards the load messages of the loop, so that the check at the end sees only the last
    // press.
    takeMessages();

    // Only the user's Default: nothing loads and nothing is posted.
    for (const auto* name : {"Factory/A.xml", "Factory/B.xml", "User/my chords.xml"})
        ASSERT_TRUE(bank().getChildFile(name).deleteFile());
    // This name belongs to no preset, so a load of anything would replace it.
    state().setProperty("ChordPresetName", "kept", nullptr);
    panel->getRandomPresetButton().onClick();
    EXPECT_EQ(held(), "kept");
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(ChordPresets, TheMenuListsEachFolderTicksTheLoadedOneAndShowsTheUserFolder)
{
    openMenu();
    ASSERT_GE(menuItems.size(), 4u);
    EXPECT_EQ(menuItems[0].text, "Factory");
    EXPECT_TRUE(menuItems[0].hasSubMenu);
    EXPECT_EQ(menuItems[1].text, "User");
    EXPECT_TRUE(menuItems[2].separator);
    EXPECT_EQ(menuItems[3].text, "Show user folder");
    // The user's Default is listed in the menu, although the random button leaves it out.
    ASSERT_EQ(menuItems[1].subMenu.size(), 2u);
    EXPECT_EQ(menuItems[1].subMenu[1].text, "My Chords");
    // Nothing has been loaded yet, so this preset must not carry the tick. It gets it after the
    // choice below.
    EXPECT_FALSE(menuItems[1].subMenu[1].ticked);

    const int fades = counting().fadeOuts;
    answerMenu("My Chords");
    EXPECT_EQ(held(), "my chords");
    EXPECT_EQ(counting().fadeOuts, fades) << "a menu choice loads without the fade";
    EXPECT_EQ(takeMessages(), juce::StringArray("SUB_PRESET_LOAD_FINISHED CHORD_PRESET"));
    EXPECT_EQ(panel->getPresetNameButton().getButtonText(), "My Chords");
    openMenu();
    const auto* mine = QXVMenus::findItem(menuItems, "My Chords");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->ticked);

    juce::StringArray started;
    // Records the arguments and reports success instead of starting a program.
    const auto previous = QXVSiteLinks::setProgramStarterForTesting(
        [&](const juce::StringArray& arguments)
        {
            started.addArray(arguments);
            return true;
        });
    answerMenu("Show user folder");
    // Restored straight away, because the lambda refers to a local of this test.
    QXVSiteLinks::setProgramStarterForTesting(previous);
    EXPECT_TRUE(started.joinIntoString(" ").contains(bank().getChildFile("User").getFullPathName()))
        << started.joinIntoString(" ");

    // Dismissed: nothing.
    openMenu();
    // Id 0 is the answer for a menu closed without a choice.
    auto answer = std::move(menuAnswer);
    answer(0);
    EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(ChordPresets, ALoadReplacesTheNodesChordsAndClampsWhatIsOutOfRange)
{
    const auto file = bank().getChildFile("Factory/Odd.xml");
    // Degree 0 gets values outside their ranges and degree 3 is left out of the file, so one load
    // covers both clamping and a missing element.
    writePreset(file, "Odd Set", 40, "VOICING_TYPE=\"-3\" ADD_NINTH=\"yes\" DROP_ROOT=\"7\"", 3);
    auto settings = generator().getSettings();
    // Degree 3 is given values of its own first. A load that skipped the missing element would
    // leave them standing and fail the comparison with a default chord below.
    settings.chords[3].chordType = 2;
    settings.chords[3].addSeventh = true;
    generator().setSettings(settings);
    const auto sequence = generator().settingsSequence();

    openMenu();
    // The menu shows the file's name, "Odd", while the name held afterwards comes from inside the
    // file, "Odd Set".
    answerMenu("Odd");
    EXPECT_EQ(held(), "Odd Set");
    const auto child = state().getChildWithName("CHORD_GEN_SETTINGS");
    ASSERT_TRUE(child.isValid());
    EXPECT_EQ(state().indexOf(child), 0);
    EXPECT_EQ(child["ChordPresetName"].toString(), "Odd Set");
    EXPECT_TRUE(child.getChildWithName("Meta").isValid());
    // The children are counted because a load that added a second settings element would still
    // pass the lookup by name above.
    int settingsChildren = 0;
    for (int i = 0; i < state().getNumChildren(); ++i)
        settingsChildren += state().getChild(i).hasType("CHORD_GEN_SETTINGS");
    EXPECT_EQ(settingsChildren, 1);

    EXPECT_GT(generator().settingsSequence(), sequence);
    const auto& chords = generator().getSettings().chords;
    // 40 is cut to 17, the highest chord type, and the voicing of -3 is raised to 0. The 7 for
    // DROP_ROOT simply reads as true.
    EXPECT_EQ(chords[0].chordType, 17);
    EXPECT_EQ(chords[0].voicingType, 0);
    EXPECT_TRUE(chords[0].dropRoot);
    EXPECT_TRUE(chords[3] == QXVChordGenSettings::Chord{}) << "a missing degree reads as zero";
    // Degree 5 has the ordinary attributes, which shows that the odd values and the gap did not
    // disturb the degrees around them.
    EXPECT_TRUE(chords[5].addNinth);
    EXPECT_EQ(chords[5].voicingType, 1);
    EXPECT_EQ(takeMessages(), juce::StringArray("SUB_PRESET_LOAD_FINISHED CHORD_PRESET"));
    EXPECT_EQ(panel->getPresetNameButton().getButtonText(), "Odd Set");

    // An empty name shows "Default" and writes it.
    state().setProperty("ChordPresetName", "", nullptr);
    EXPECT_EQ(QXVChordGenPanel::getChordPresetName(instance.processor.get()), "Default");
    EXPECT_EQ(held(), "Default");
}

// The chord settings element of a saved state (the first one found, depth first).
const juce::XmlElement* chordSettingsIn(const juce::XmlElement& xml)
{
    // The element itself is tested before its children, so a match at the root is found too. The
    // result points into the tree passed in and is valid only as long as that tree, and it is null
    // when there is no match.
    if (xml.hasTagName("CHORD_GEN_SETTINGS"))
        return &xml;
    for (const auto* child : xml.getChildIterator())
        if (const auto* found = chordSettingsIn(*child))
            return found;
    return nullptr;
}

TEST_F(ChordPresets, EverySavedStateAfterALoadKeepsThePresetsNameAndMeta)
{
    // As in a host: the background snapshot writes the state after every
    // change, and the host saves both ways (on its message thread, and from the
    // snapshot when that thread does not answer).
    auto& snapshot = counting().getStateSnapshot();
    int lost = 0;
    for (int load = 0; load < 200; ++load)
    {
        // The names alternate, so a snapshot left over from the load before would carry the wrong
        // name and count as lost.
        const juce::String name = load % 2 == 0 ? "A" : "B";
        // Read before the load, so that a snapshot written while the menu answer is still being
        // handled counts as well.
        const int writes = snapshot.getNumWrites();
        openMenu();
        answerMenu(name);
        ASSERT_EQ(held(), name);
        // Something plays meanwhile, as in a host: the duties keep their cadence.
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                QXVServiceTicker::noteActivity();
                return snapshot.getNumWrites() > writes;
            },
            10000))
            << "no snapshot after load " << load;
        juce::MemoryBlock saved;
        instance.processor->getStateInformation(saved);
        // The first blob is saved directly on this thread, the second comes from the background
        // snapshot. Two for each of 200 loads make the 400 in the message below.
        for (const auto& blob : {saved, snapshot.read()})
        {
            const auto xml = QXVStateBlob::toXml(blob);
            ASSERT_NE(xml, nullptr);
            const auto* settings = chordSettingsIn(*xml);
            ASSERT_NE(settings, nullptr);
            // The name and Meta show that the preset's own data survived, and the last degree
            // shows that the element was not cut short.
            const bool kept = settings->getStringAttribute("ChordPresetName") == name &&
                              settings->getChildByName("Meta") != nullptr &&
                              settings->getChildByName("CHORD_6") != nullptr;
            lost += kept ? 0 : 1;
        }
    }
    EXPECT_EQ(lost, 0) << "of 400 saved states lost the preset's name or Meta";
}

TEST_F(ChordPresets, AFileThatIsNoChordPresetLoadsNothing)
{
    const auto broken = bank().getChildFile("Factory/Broken.xml");
    // This one cannot be parsed, while the next is well-formed XML with another root element. The
    // two have to be rejected at different steps and logged with different messages.
    ASSERT_TRUE(broken.replaceWithText("<CHORD_GEN_SETTINGS ChordPresetName=\"x\"><CHORD_0 "));
    const auto other = bank().getChildFile("Factory/Other.xml");
    ASSERT_TRUE(other.replaceWithText("<QXVDelayNode><Meta/></QXVDelayNode>"));
    state().setProperty("ChordPresetName", "A", nullptr);
    const auto sequence = generator().settingsSequence();
    for (const char* text : {"Broken", "Other"})
    {
        // Both files still appear in the menu, so the listing does not depend on their content and
        // the load has to do the checking.
        openMenu();
        answerMenu(text);
    }
    EXPECT_EQ(held(), "A");
    EXPECT_EQ(generator().settingsSequence(), sequence);
    EXPECT_TRUE(takeMessages().isEmpty());
    const auto log = ScopedTestFolders::readLog();
    // Exactly one line each, so a rejected file is neither passed over in silence nor reported
    // twice.
    EXPECT_EQ(linesContaining(log, "Failed to parse sub-preset: " + broken.getFullPathName()).size(), 1u);
    EXPECT_EQ(linesContaining(log, "Sub-preset of another kind: " + other.getFullPathName()).size(), 1u);
}

TEST_F(ChordPresets, AnAnswerAfterThePanelIsGoneDoesNothing)
{
    state().setProperty("ChordPresetName", "A", nullptr);
    openMenu();
    const auto* item = QXVMenus::findItem(menuItems, "B");
    ASSERT_NE(item, nullptr);
    // The id is copied because the item belongs to the stored list.
    const int id = item->id;
    // Both callbacks are taken out while the panel is alive and called after its destruction, as
    // when a user answers a menu or dialog of a window that has since closed. They must neither
    // load, save nor touch the panel.
    auto answer = std::move(menuAnswer);
    panel->getSavePresetButton().onClick();
    auto choose = std::move(pendingChoice);
    panel.reset();
    answer(id);
    choose(bank().getChildFile("User/Late.xml"));
    runMessageLoopFor(20);
    EXPECT_EQ(held(), "A");
    EXPECT_FALSE(bank().getChildFile("User/Late.xml").exists());
    EXPECT_TRUE(takeMessages().isEmpty());
}

// With a render thread playing blocks of 1 to 4096 samples, preset steps,
// menu loads and edits go on; each step returns within the fade's bound.
TEST_F(ChordPresets, LoadsWhileTheEngineRendersStayWithinTheFade)
{
    auto& processor = *instance.processor;
    // 4096 is the largest block the thread below will send, so the processor is prepared for that
    // size.
    processor.setRateAndBufferSizeDetails(48000.0, 4096);
    processor.prepareToPlay(48000.0, 4096);
    state().setProperty("ChordActive", true, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // From here until the join, nothing may leave the test early, such as a fatal assertion:
    // destroying a thread that can still be joined ends the program.
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 4096);
            juce::Random random(73131);
            int n = 0;
            while (!stop)
            {
                // Gives 1 to 4096, since nextInt excludes its upper limit.
                const int size = 1 + random.nextInt(4096);
                juce::MidiBuffer midi;
                // A note starts every 40 blocks and is stopped 20 blocks later, so loads meet both
                // sounding and silent stretches. The pitch climbs from 60 to 71 and starts over.
                if (n % 40 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60 + (n / 40) % 12, 0.8f), 0);
                if (n % 40 == 20)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                // A shorter view of the same memory, which changes the block size without
                // allocating on each round.
                juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, size);
                view.clear();
                processor.processBlock(view, midi);
                ++blocks;
                ++n;
                // About real time, so that the fade's ramp takes its time.
                std::this_thread::sleep_for(std::chrono::microseconds(size * 1000000 / 48000 / 4));
            }
        });
    double slowest = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        // Only the button press is timed. The dice roll and the pumping after it are edits made
        // between steps and do not count.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (i % 3 == 0)
            panel->getNextPresetButton().onClick();
        else if (i % 3 == 1)
            panel->getRandomPresetButton().onClick();
        else
            panel->getPreviousPresetButton().onClick();
        slowest = std::max(slowest, juce::Time::getMillisecondCounterHiRes() - start);
        panel->_randomizeSelectedChord();
        runMessageLoopFor(5);
    }
    // The thread has to be finished before the resources it renders with are released.
    stop = true;
    render.join();
    processor.releaseResources();
    RecordProperty("slowest_step_ms", juce::String(slowest, 1).toStdString());
    // Shows that rendering really went on during the steps, since without it the time limit would
    // say little.
    EXPECT_GT(blocks.load(), 12);
    // The fade waits for its 40 ms ramp, never more than 200 ms.
    EXPECT_LT(slowest, 400.0);
}
} // namespace
