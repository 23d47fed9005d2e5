#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "ui/instrument/QXVFloatingPanelBase.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr juce::uint32 backgroundColour = 0xffffffff;

// A panel with a card of the test's choosing, painting through the base.
class CardPanel : public QXVFloatingPanelBase
{
public:
    using QXVFloatingPanelBase::QXVFloatingPanelBase;
    juce::Rectangle<int> getPanelBounds() const override { return card; }
    void paint(juce::Graphics& g) override { paintPanel(g); }
    juce::Rectangle<int> card;
};

class FloatingPanelBase : public ::testing::Test
{
protected:
    QXVProcessorInterface* pi() { return processor.get(); }

    // The panel drawn over a white ground.
    juce::Image render(CardPanel& panel)
    {
        juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(backgroundColour));
        panel.paintEntireComponent(g, true);
        return image;
    }

    ScopedTestFolders folders;
    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
};

juce::uint32 backdropOverWhite()
{
    return juce::Colour(backgroundColour)
        .overlaidWith(juce::Colour(0xff1c1f24).withAlpha(juce::uint8(0x80)))
        .getARGB();
}
} // namespace

// The backdrop alone for an empty card; a card of at least 1 x 1 with its
// shadow below and around it and the gradient panel on it.
TEST_F(FloatingPanelBase, PaintsTheBackdropAndACardWithItsShadow)
{
    CardPanel panel(pi());
    panel.setBounds(0, 0, 400, 300);
    const auto backdrop = backdropOverWhite();

    auto image = render(panel);
    EXPECT_EQ(
        paintedBounds(image, 0, [&](juce::Colour c) { return !coloursMatch(c.getARGB(), backdrop, 1); }),
        juce::Rectangle<int>())
        << "nothing but the half-opaque backdrop";
    EXPECT_TRUE(colourIs(pixelAt(image, 200, 150), backdrop, 1));

    struct Case
    {
        juce::Rectangle<int> card;
        bool drawn;
    };
    const Case cases[] = {{{150, 100, 1, 1}, true},
                          {{100, 80, 200, 120}, true},
                          {{150, 100, 0, 5}, false},
                          {{150, 100, 5, 0}, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.card.toString());
        panel.card = c.card;
        panel.resized();
        const int shadowRenders = panel.getShadowRenderer().getRenderCount();
        image = render(panel);
        EXPECT_EQ(panel.getShadowRenderer().getRenderCount(), shadowRenders + (c.drawn ? 1 : 0))
            << "the shadow is rendered for a drawn card only";
        const auto changed =
            paintedBounds(image, 0, [&](juce::Colour p) { return !coloursMatch(p.getARGB(), backdrop, 1); });
        if (!c.drawn)
        {
            EXPECT_TRUE(changed.isEmpty()) << changed.toString();
            continue;
        }
        EXPECT_TRUE(changed.contains(c.card)) << changed.toString();
        if (c.card.getWidth() > 20)
        {
            // The shadow reaches beyond the card, further below it than above.
            EXPECT_TRUE(changed.contains(c.card.expanded(2))) << changed.toString();
            EXPECT_GT(changed.getBottom() - c.card.getBottom(), c.card.getY() - changed.getY());
            // The card's face: the vertical gradient from 0xff4e5765 to 0xff353d47.
            const auto top = image.getPixelAt(c.card.getCentreX(), c.card.getY() + 3);
            const auto bottom = image.getPixelAt(c.card.getCentreX(), c.card.getBottom() - 4);
            EXPECT_TRUE(colourIs(top.getARGB(), 0xff4e5765, 6));
            EXPECT_TRUE(colourIs(bottom.getARGB(), 0xff353d47, 6));
            // Below the card the shadow darkens the backdrop.
            const auto under = juce::Colour(pixelAt(image, c.card.getCentreX(), c.card.getBottom() + 4));
            EXPECT_LT(under.getBrightness(), juce::Colour(backdrop).getBrightness());
        }
    }
}

// Every resize rebuilds the outline from the present card (also an empty one)
// and selects style 21; the cache goes stale.
TEST_F(FloatingPanelBase, EveryResizeRebuildsTheOutlineAndSelectsStyle21)
{
    CardPanel panel(pi());
    const juce::Rectangle<int> cards[] = {{10, 20, 100, 60}, {}, {0, 0, 1, 1}, {50, 40, 332, 340}};
    for (const auto& card : cards)
    {
        SCOPED_TRACE(card.toString());
        panel.card = card;
        panel.setBounds(0, 0, 500 + card.getWidth(), 400); // a resize
        EXPECT_EQ(panel.getShadowRenderer().getStyle(), 21);
        EXPECT_FALSE(panel.getShadowRenderer().isCacheValid());
        EXPECT_EQ(panel.getOutline().getBounds(), card.toFloat());
        EXPECT_FLOAT_EQ(panel.getPanelCornerSize(), 8.0f);
    }
}

// Exactly "HIDE_ALL_FLOATING_PANELS" hides the panel, through its own setVisible.
TEST_F(FloatingPanelBase, HidesOnTheExactMessageOnly)
{
    struct Counting : CardPanel
    {
        using CardPanel::CardPanel;
        void setVisible(bool visible) override
        {
            calls.push_back(visible);
            CardPanel::setVisible(visible);
        }
        std::vector<bool> calls;
    } panel(pi());
    auto* bus = pi()->getMessageManager();
    struct Step
    {
        const char* name;
        bool visibleBefore, visibleAfter;
    };
    const Step steps[] = {{"hide_all_floating_panels", true, true},
                          {"Hide_All_Floating_Panels", true, true},
                          {"HIDE_ALL_FLOATING_PANELS ", true, true},
                          {QXVMessageNames::HIDE_PRESET_VIEW, true, true},
                          {QXVMessageNames::HIDE_ALL_FLOATING_PANELS, true, false},
                          {QXVMessageNames::HIDE_ALL_FLOATING_PANELS, false, false}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        panel.CardPanel::setVisible(step.visibleBefore);
        panel.calls.clear();
        bus->postMessage(step.name, {}, {}, {}, {}); // on the message thread: delivered at once
        EXPECT_EQ(panel.isVisible(), step.visibleAfter);
        EXPECT_EQ(panel.calls.size(),
                  juce::String(step.name) == QXVMessageNames::HIDE_ALL_FLOATING_PANELS ? 1u : 0u);
    }
}
