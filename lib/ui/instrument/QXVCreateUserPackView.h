#pragma once

#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/shell/QXVTessalyPresetSaveView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <memory>

// The dialog that creates a user preset pack: a card in the middle of the
// dimmed editor with a title, the pack-name field, a close cross and the
// "Create pack" button along its foot. The main view shows it for
// OPEN_CREATE_USER_PACK_POPUP; HIDE_ALL_FLOATING_PANELS and the cross hide it.
// Creating the pack is not built yet, so the button stays disabled.
// Message thread only.
class QXVCreateUserPackView : public QXVFloatingPanelBase
{
public:
    static constexpr int cardWidth = 300;
    static constexpr int cardHeight = 150;

    // The card's contents.
    class Panel : public QXVComponent
    {
    public:
        static constexpr juce::uint32 placeholderColour = 0xffa6aec0;
        static constexpr juce::uint32 nameColour = 0xfff2f2f5;
        static constexpr juce::uint32 titleColour = 0xffe4e4eb;
        static constexpr int createButtonHeight = 40;

        // The name field's look: the save view's pill.
        class TextEditorFeel : public QXVTessalyPresetSaveView::TextEditorFeel
        {
        };

        Panel(QXVProcessorInterface* processorInterface, QXVCreateUserPackView& owner);
        ~Panel() override;

        void paint(juce::Graphics& g) override;
        void resized() override;

        QXVTextEditor& getNameField() noexcept { return *nameField; }
        QXVButton& getCreateButton() noexcept { return *createButton; }
        QXVButton& getCloseButton() noexcept { return *closeButton; }

        // Return in the field: with a name, what a press on "Create pack" does.
        void returnPressed();

    private:
        // Checks and creates the pack; lands with the pack creation itself.
        void _createPack();

        QXVCreateUserPackView& owner;
        TextEditorFeel feel;
        std::unique_ptr<QXVTextEditor> nameField;
        std::unique_ptr<QXVButton> createButton;
        std::unique_ptr<QXVButton> closeButton;

        JUCE_DECLARE_NON_COPYABLE(Panel)
    };

    explicit QXVCreateUserPackView(QXVProcessorInterface* processorInterface);
    ~QXVCreateUserPackView() override;

    // The card, centred.
    juce::Rectangle<int> getPanelBounds() const override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    Panel& getPanel() noexcept { return panel; }

private:
    Panel panel;

    JUCE_DECLARE_NON_COPYABLE(QXVCreateUserPackView)
};
