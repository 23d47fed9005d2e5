// The browser's rows on a real window, hovered with the pointer: the pack
// row's outline, the record card's outline, the pack image's veil (not
// inside a pack) and the download-all button's outline.

#include "ui/UiTestSupport.h"

#include "managers/backend/QXVBackendContentManager.h"
#include "support/UiDriver.h"
#include "ui/browser/QXVBrowserRows.h"

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
constexpr juce::uint32 accent = 0xff8d7affu;

QXVDBSamplePack plainPack()
{
    QXVDBSamplePack pack;
    pack.uuid = "0c000000-0000-4000-8000-000000000001";
    pack.name = "Pack One";
    pack.factory = true;
    pack.author_id = QXVBrowserRowSupport::reservedAuthorId;
    pack.content_count = 10;
    return pack;
}

// Rows in a window of their own, stacked: a pack-list row, the in-pack
// header and a record row.
class BrowserRowsOnScreen : public ::testing::Test
{
protected:
    using PackRow = QXVPackRowBase<QXVDBSample>;

    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        window.setSize(760, 400);
        packRow = std::make_unique<PackRow>(&processor, PackRow::Mode::packList);
        header = std::make_unique<PackRow>(&processor, PackRow::Mode::header);
        record = std::make_unique<QXVPrimaryRecordRow<QXVDBSample>>(&processor);
        window.addAndMakeVisible(*packRow);
        window.addAndMakeVisible(*header);
        window.addAndMakeVisible(*record);
        packRow->setBounds(0, 0, 742, 122);
        header->setBounds(0, 130, 742, 183);
        record->setBounds(0, 320, 736, 61);
        QXVDBPackEntry<QXVDBSamplePack> packEntry;
        packEntry.pack = plainPack();
        packRow->setEntry(packEntry, 0);
        QXVDBContentEntry<QXVDBSample> entry;
        entry.record.uuid = "0c100000-0000-4000-8000-000000000001";
        entry.record.name = "Glass";
        entry.pack = plainPack();
        header->setPack(entry, 0);
        record->setRecord(entry, 0, false);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
        runMessageLoopFor(30);
    }
    void TearDown() override
    {
        driver.reset();
        record.reset();
        header.reset();
        packRow.reset();
        runMessageLoopFor(20);
    }

    // Somewhere none of the rows' moving parts react to.
    void hoverAway()
    {
        driver->hover(window, {755.0f, 395.0f});
        UiDriver::settle(40);
    }

    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::Component window;
    std::unique_ptr<PackRow> packRow, header;
    std::unique_ptr<QXVPrimaryRecordRow<QXVDBSample>> record;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

// The pack-list row draws its accent outline while hovered, the header none.
TEST_F(BrowserRowsOnScreen, HoveringAPackRowOutlinesItAndTheHeaderStaysPlain)
{
    hoverAway();
    const juce::Point<int> topEdge(371, 0);
    EXPECT_FALSE(coloursMatch(pixelAt(snapshotOf(*packRow), topEdge.x, topEdge.y), accent, 40));

    driver->hover(*packRow, {400.0f, 100.0f});
    UiDriver::settle(40);
    ASSERT_TRUE(packRow->isMouseOver(true));
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(*packRow), topEdge.x, topEdge.y), accent, 40));

    driver->hover(*header, {400.0f, 100.0f});
    UiDriver::settle(40);
    EXPECT_FALSE(coloursMatch(pixelAt(snapshotOf(*header), topEdge.x, topEdge.y), accent, 40))
        << "the header has no hover";
    EXPECT_FALSE(coloursMatch(pixelAt(snapshotOf(*packRow), topEdge.x, topEdge.y), accent, 40))
        << "left: plain again";
}

// The record card outlines itself while hovered; its pack image lays the
// light veil over the picture outside a pack and none inside one.
TEST_F(BrowserRowsOnScreen, HoveringARecordRowOutlinesItsCardAndVeilsItsPackImageOutsideAPack)
{
    auto& image = record->getPackImageButton();
    ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(12, 6, 44, 44));
    const juce::Point<int> probe(22, 12); // on the picture, above the "New" strip
    hoverAway();
    const auto plainCard = pixelAt(snapshotOf(*record), 300, 0);
    const auto plain = juce::Colour(pixelAt(snapshotOf(image), probe.x, probe.y));
    EXPECT_FALSE(coloursMatch(plainCard, accent, 40));

    image.setPackFilterMode(0);
    driver->hover(image, {10.0f, 10.0f});
    UiDriver::settle(40);
    ASSERT_TRUE(image.isMouseOver());
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(*record), 300, 0), accent, 40)) << "the card's outline";
    const auto veiled = juce::Colour(pixelAt(snapshotOf(image), probe.x, probe.y));
    const auto expected =
        plain.overlaidWith(juce::Colour(0xfff2f2f5u).withAlpha(static_cast<juce::uint8>(0x40)));
    EXPECT_TRUE(colourIs(veiled.getARGB(), expected.getARGB(), 6));
    EXPECT_GT(veiled.getBrightness(), plain.getBrightness());

    image.setPackFilterMode(3);
    UiDriver::settle(20);
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(image), probe.x, probe.y), plain.getARGB(), 3))
        << "inside a pack: no veil";

    hoverAway();
    EXPECT_FALSE(coloursMatch(pixelAt(snapshotOf(*record), 300, 0), accent, 40));
}

// In cloud mode the header's download-all button draws its accent outline
// while hovered.
TEST_F(BrowserRowsOnScreen, HoveringTheDownloadAllButtonOutlinesIt)
{
    auto& button = header->getDownloadButton();
    button.setPack(plainPack(), 2);
    if (!button.isVisible())
    {
        // Local mode hides it: shown by hand, the look is the same.
        button.setVisible(true);
        button.setEnabled(true);
    }
    hoverAway();
    const juce::Point<int> top(52, 0);
    EXPECT_FALSE(coloursMatch(pixelAt(snapshotOf(button), top.x, top.y), accent, 40));
    driver->hover(button);
    UiDriver::settle(40);
    ASSERT_TRUE(button.isMouseOver(true));
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(button), top.x, top.y), accent, 60));
}
