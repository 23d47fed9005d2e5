/*
 * Checks the "Support" sub-menu by building it alone, without showing it, and running its items by
 * their text. The fixture turns the menu into a list of plain items, looks an item up and runs its
 * id; the tests then compare what changed in the logger, the stored settings, the recorded program
 * starts or the support archive. Ticks are refreshed each time the list is made, so a list taken
 * before a choice is out of date after it.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "core/QXVMenus.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVSiteLinks.h"
#include "managers/support/QXVSupportPackage.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/RecordedStarts.h"
#include "ui/shell/QXVGlobalSettingsPopupMenu.h"

#include "constants/QXVVersion.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::RecordedStarts;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int effectModule = 60;

class SupportSubMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the instance exists, so that the site address is there when the settings
        // are first read.
        writeSettingsFile("SITE_URL=\"http://127.0.0.1:9\"");
        instance = std::make_unique<Instance>();
        // Start-up jobs end here, so a later wait covers only the collection a test starts.
        ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 20000));
    }
    void TearDown() override
    {
        // The menu was built with a pointer to the processor, so it goes first.
        menu.reset();
        instance.reset();
    }
    QXVProcessorInterface* pi() { return instance->processor.get(); }
    QXVLogger& logger() { return *pi()->getLogger(); }

    // A menu holding only the "Support" sub-menu, built as a caller builds it.
    void build(const juce::String& kind, int module)
    {
        // Replaces an earlier menu. An empty kind with module -1 stands for a menu that belongs to
        // no module.
        menu = std::make_unique<QXVGlobalSettingsPopupMenu>(pi());
        menu->_createSupportSubMenu(kind, module);
    }
    std::vector<QXVMenus::Item> shown()
    {
        // Brings the ticks up to date before the items are read, so the list shows the present
        // state.
        menu->_updateTickedItems();
        return QXVMenus::describe(*menu);
    }
    const QXVMenus::Item& item(const std::vector<QXVMenus::Item>& items, const juce::String& text)
    {
        static const QXVMenus::Item none;
        const auto* found = QXVMenus::findItem(items, text);
        EXPECT_NE(found, nullptr) << text;
        return found != nullptr ? *found : none;
    }
    void choose(const juce::String& text)
    {
        const auto items = shown();
        EXPECT_TRUE(menu->runItem(item(items, text).id)) << text;
    }
    int storedInt(const juce::Identifier& key)
    {
        // No level is -1, so a setting that was never stored cannot pass for one.
        return static_cast<int>(instance->settings().getProperty(key, -1));
    }

    ScopedTestFolders folders;
    RecordedStarts starts;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<QXVGlobalSettingsPopupMenu> menu;
};
} // namespace

TEST_F(SupportSubMenu, HoldsItsItemsInOrderWithIdsFollowingThatOrder)
{
    build({}, -1);
    const auto items = shown();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "Support");
    EXPECT_TRUE(items[0].enabled);
    juce::StringArray texts;
    std::vector<int> ids;
    // A std::function, because the walk calls itself for each sub-menu.
    std::function<void(const std::vector<QXVMenus::Item>&)> walk =
        [&](const std::vector<QXVMenus::Item>& level)
    {
        for (const auto& entry : level)
        {
            texts.add(entry.separator ? juce::String("-") : entry.text);
            if (entry.hasSubMenu)
                walk(entry.subMenu);
            else if (!entry.separator)
                ids.push_back(entry.id);
        }
    };
    walk(items[0].subMenu);
    EXPECT_EQ(texts.joinIntoString(", "), "Get help, Collect support info, -, View logs, Log settings, "
                                          "Log crash reports, -, Trace, Debug, Info, Warning, Error");
    // Ten texts but nine ids: "Log settings" only heads a sub-menu and is not counted here.
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ids, expected);

    // "Get help" and "View logs" start the browser and the file browser.
    choose("Get help");
    choose("View logs");
    ASSERT_EQ(starts.starts.size(), 2u);
    EXPECT_EQ(
        starts.starts[0],
        (juce::StringArray{"xdg-open", QXVSiteLinks::supportPage(pi()->getGlobalInfo()).toString(false)}));
    EXPECT_TRUE(starts.starts[0][1].startsWith("http://127.0.0.1:9"));
    // The folder that holds the log is opened, not the log itself.
    EXPECT_EQ(starts.starts[1],
              (juce::StringArray{"xdg-open", getLogFile().getParentDirectory().getFullPathName()}));
}

TEST_F(SupportSubMenu, EachLevelSetsTheLoggerAndTheSettingAndTicksAlone)
{
    build({}, -1);
    const juce::StringArray labels{"Trace", "Debug", "Info", "Warning", "Error"};
    // Chosen in an order that leaves the default (Info) for last.
    for (const int level : {1, 0, 4, 3, 2})
    {
        SCOPED_TRACE(labels[level]);
        choose(labels[level]);
        // The position of a label is its level: Trace is 0 and Error is 4.
        EXPECT_EQ(static_cast<int>(logger().getThreshold()), level);
        EXPECT_EQ(storedInt(globalSettingsKeys().LOG_LEVEL), level);
        const auto items = shown();
        // Goes through all five labels, so a tick left on the previous level fails too.
        for (int other = 0; other < labels.size(); ++other)
            EXPECT_EQ(item(items, labels[other]).ticked, other == level) << labels[other];
    }
    // A level set elsewhere shows on the next opening.
    logger().setThreshold(1);
    // Info was the last choice in the menu, so Debug is ticked only if the logger is asked again.
    EXPECT_TRUE(item(shown(), "Debug").ticked);
    logger().setThreshold(2);
}

TEST_F(SupportSubMenu, CrashReportsToggleTheSettingAndTheLoggersFlag)
{
    build({}, -1);
    EXPECT_FALSE(item(shown(), "Log crash reports").ticked) << "nothing stored: unticked";
    choose("Log crash reports");
    // The fallback is the opposite of the expected value, here and in the second half, so a
    // setting that was not stored fails the check.
    EXPECT_TRUE(static_cast<bool>(instance->settings().getProperty(globalSettingsKeys().CRASH_LOG, false)));
    EXPECT_TRUE(logger().areCrashReportsEnabled());
    EXPECT_TRUE(item(shown(), "Log crash reports").ticked);
    choose("Log crash reports");
    EXPECT_FALSE(static_cast<bool>(instance->settings().getProperty(globalSettingsKeys().CRASH_LOG, true)));
    EXPECT_FALSE(logger().areCrashReportsEnabled());
    EXPECT_FALSE(item(shown(), "Log crash reports").ticked);
}

TEST_F(SupportSubMenu, CollectingFromAModuleMenuPacksThatModulesSubPreset)
{
    auto node = pi()->getAudioGraphManager()->getNodeStateTree(effectModule);
    ASSERT_TRUE(node.isValid());
    // Named before the collection starts, because the name becomes that of the packed state file.
    node.setProperty("SubPresetName", "Wide Room", nullptr);
    build("Effects", effectModule);
    choose("Collect support info");
    ASSERT_TRUE(tessaly::test::waitUntilNoJobs(*pi()->getThreadPoolManager(), 30000));
    const auto archive = folders.productFolder().getChildFile("Support").getChildFile(
        QXVSupportPackage::packageName(getVersionText(), juce::Time::getCurrentTime(), logger().getTag()) +
        ".zip");
    ASSERT_TRUE(archive.existsAsFile());
    juce::ZipFile zip(archive);
    // Looking up by name gives null when the entry is missing, so this check must precede the
    // dereference below.
    ASSERT_NE(zip.getEntry("Wide Room.xml"), nullptr);
    std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(*zip.getEntry("Wide Room.xml")));
    ASSERT_NE(in, nullptr);
    const auto xml = juce::parseXML(in->readEntireStreamAsString());
    ASSERT_NE(xml, nullptr);
    // This child marks the state of a single module.
    EXPECT_NE(xml->getChildByName("Node_Properties"), nullptr);
    EXPECT_EQ(zip.getEntry("Default.xml"), nullptr) << "not the whole preset";
}
