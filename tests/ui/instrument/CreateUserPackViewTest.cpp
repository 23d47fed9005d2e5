#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "ui/instrument/QXVCreateUserPackView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/button_styles/QXVBS_ActionableIssuePanelButton.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
class CreateUserPackViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVCreateUserPackView& view() { return main->getCreateUserPackView(); }
    QXVCreateUserPackView::Panel& panel() { return view().getPanel(); }

    ScopedTestFolders folders;
    Instance instance;
    QXVTessalyMainView* main = nullptr;
};
} // namespace

TEST_F(CreateUserPackViewTest, ItHasTheNameFieldTheCreateButtonAndTheCross)
{
    EXPECT_FALSE(view().isVisible());
    EXPECT_EQ(view().getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    const auto card = view().getPanelBounds();
    EXPECT_EQ(card.getCentre(), juce::Point<int>(550, 360));
    EXPECT_EQ(panel().getBounds(), card);

    auto& field = panel().getNameField().editor;
    EXPECT_EQ(field.getTextToShowWhenEmpty(), "Enter pack name");
    EXPECT_EQ(field.findColour(juce::TextEditor::textColourId).getARGB(), 0xfff2f2f5u);
    EXPECT_EQ(field.getJustificationType(), juce::Justification(juce::Justification::centred));
    EXPECT_TRUE(field.getText().isEmpty());
    EXPECT_FALSE(panel().getNameField().getShadow().isDrawingEnabled());

    auto& create = panel().getCreateButton();
    EXPECT_EQ(create.styleNumber, 15);
    EXPECT_EQ(create.getButtonText(), "Create pack");
    EXPECT_FALSE(create.getClickingTogglesState());
    auto* style = dynamic_cast<QXVBS_ActionableIssuePanelButton*>(create.style.get());
    ASSERT_NE(style, nullptr);
    EXPECT_TRUE(style->roundBottomLeft && style->roundBottomRight);
    EXPECT_FALSE(create.isEnabled()) << "packs are not created from here yet";
    EXPECT_EQ(create.getBottom(), card.getHeight()) << "along the card's foot";

    auto& cross = panel().getCloseButton();
    EXPECT_EQ(cross.styleNumber, 3);
    EXPECT_FALSE(cross.getClickingTogglesState());
    EXPECT_EQ(cross.style->icon.getRawData(), static_cast<const void*>(QXVBinaryData::Floating_Panel_Exit_Icon_svg));
    for (auto* child : {static_cast<juce::Component*>(&panel().getNameField()), static_cast<juce::Component*>(&create),
                        static_cast<juce::Component*>(&cross)})
    {
        EXPECT_TRUE(child->isVisible());
        EXPECT_TRUE(panel().getLocalBounds().contains(child->getBounds()));
    }
}

TEST_F(CreateUserPackViewTest, ThePlaceholderIsDrawnInTheMutedColourAndTheNameInTheLightOne)
{
    view().setVisible(true);
    auto& nameField = panel().getNameField();
    auto inkOf = [&nameField]
    {
        const auto image = snapshotOf(nameField);
        juce::uint32 brightest = 0;
        int best = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                const int level = c.getRed() + c.getGreen() + c.getBlue();
                if (c.getAlpha() == 255 && level > best)
                    best = level, brightest = c.getARGB();
            }
        return brightest;
    };
    EXPECT_TRUE(colourIs(inkOf(), 0xffa6aec0, 12)) << "the placeholder";
    nameField.editor.setText("Evening Pads", false);
    EXPECT_TRUE(colourIs(inkOf(), 0xfff2f2f5, 12)) << "the typed name";
}

TEST_F(CreateUserPackViewTest, ReturnActsAsCreateOnlyWithANameAndTheCrossHides)
{
    auto& field = panel().getNameField().editor;
    auto& create = panel().getCreateButton();
    int created = 0;
    create.onClick = [&created] { ++created; };

    panel().returnPressed();
    EXPECT_EQ(created, 0) << "a disabled button does nothing, from Return neither";
    create.setEnabled(true);
    panel().returnPressed();
    EXPECT_EQ(created, 0) << "an empty name does nothing";
    field.setText("Evening Pads", false);
    ASSERT_TRUE(field.onReturnKey != nullptr);
    field.onReturnKey();
    EXPECT_EQ(created, 1) << "with a name, Return is the button's press";

    view().setVisible(true);
    panel().getCloseButton().onClick();
    EXPECT_FALSE(view().isVisible());

    view().setVisible(true);
    RecordingBusListener witness(pi(), {QXVMessageNames::HIDE_ALL_FLOATING_PANELS});
    pi()->getMessageManager()->postMessage(QXVMessageNames::HIDE_ALL_FLOATING_PANELS, {}, {}, {}, {});
    ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    EXPECT_FALSE(view().isVisible());
}

TEST_F(CreateUserPackViewTest, TheEditorClosedWithTheDialogOpenLeavesNothingBehind)
{
    for (int round = 0; round < 3; ++round)
    {
        view().setVisible(true);
        panel().getNameField().editor.setText("Half typed", false);
        instance.closeEditor();
        main = nullptr;
        // A message the dialog listened to reaches nobody.
        pi()->getMessageManager()->postMessage(QXVMessageNames::HIDE_ALL_FLOATING_PANELS, {}, {}, {}, {});
        runMessageLoopFor(10);
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(view().isVisible()) << "a new editor starts with the dialog closed";
        EXPECT_TRUE(panel().getNameField().editor.getText().isEmpty());
    }
}
