#pragma once

#include "constants/QXVViewColours.h"
#include "ui/browser/QXVTessalyPresetSaveView.h"
#include "ui/instrument/QXVFloatingPanelBase.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVTextEditor.h"

#include <memory>

// The dialog that creates a user preset pack: a 332 x 340 card centred on
// (550, 295) over the dimmed editor with the person icon, the title, the
// pack-name field, a close cross and "Create pack" along its foot. The main
// view shows it for OPEN_CREATE_USER_PACK_POPUP; HIDE_ALL_FLOATING_PANELS
// and the cross hide it.
//
// A pack is a folder directly inside "Presets" holding "pack.json" and
// "primary_image.png". The name is checked first (empty, characters that no
// file name may hold, dots or blanks only, control characters, more than 255
// bytes: a notice, nothing on disk). A pack folder that exists already
// (ignoring case) is replaced only after the user agreed, and only by moving
// it to the desktop trash: when that fails it stays and nothing is made. The
// question may be answered after the editor closed: the creation then still
// runs, touching no component. A made pack is rescanned on the rescan pool
// and revealed in the file browser; USER_PACK_CREATED (the name) follows the
// rescan, and only when both files were written. Message thread.
class QXVCreateUserPackView : public QXVFloatingPanelBase
{
public:
    static constexpr int cardWidth = 332;
    static constexpr int cardHeight = 340;
    static constexpr int cardCentreX = 550;
    static constexpr int cardCentreY = 295;

    // The card's contents.
    class Panel : public QXVComponent
    {
    public:
        static constexpr juce::uint32 placeholderColour = QXVPalette::createUserPackView::placeholder;
        static constexpr juce::uint32 nameColour = QXVPalette::createUserPackView::name;
        static constexpr juce::uint32 titleColour = QXVPalette::createUserPackView::title;
        static constexpr juce::uint32 dotColour = QXVPalette::createUserPackView::dot;
        static constexpr int createButtonHeight = 39;

        // The name field's look: a dark pill with a 1-pixel grey rim.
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
        const juce::Path& getOutline() const noexcept { return outline; }
        QXVSvg& getIcon() noexcept { return icon; }
        // The title's area and the dots' top-left corners, in card coordinates.
        juce::Rectangle<int> getTitleArea() const;
        static constexpr int dotColumns = 19, dotRows = 4, dotPitch = 4, dotTop = 256;
        int getDotLeft() const { return getWidth() / 2 - 38; }

        // Return in the field: with a name, what a press on "Create pack" does.
        void returnPressed();
        // Empties the name field (and its undo history).
        void clearName();

    private:
        // Checks the name and creates the pack, asking first when it exists.
        void _createPack();

        juce::Path outline;
        QXVSvg icon;
        std::unique_ptr<QXVTextEditor> nameField;
        std::unique_ptr<QXVButton> createButton;
        std::unique_ptr<QXVButton> closeButton;
        TextEditorFeel feel;
        QXVCreateUserPackView& owner;

        JUCE_DECLARE_NON_COPYABLE(Panel)
    };

    explicit QXVCreateUserPackView(QXVProcessorInterface* processorInterface);
    ~QXVCreateUserPackView() override;

    // Showing starts with an empty name field.
    void setVisible(bool shouldBeVisible) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    Panel& getPanel() noexcept { return panel; }
    // Where the card lies in the view.
    juce::Rectangle<int> getCardBounds() const { return panel.getBounds(); }

    // The texts of the name refusals.
    static juce::String unusableNameText();

    // Makes the pack folder with its two files (the step after the checks and
    // the question): an existing folder of the name (ignoring case) goes to
    // the desktop trash first. Hides the view when it still exists; posts
    // USER_PACK_CREATED after the rescan, only when both files were written.
    // Safe to run after the editor has gone. Message thread.
    static void createPackFolder(QXVProcessorInterface* processorInterface, const juce::String& name,
                                 juce::Component::SafePointer<QXVCreateUserPackView> view);

private:
    Panel panel;

    JUCE_DECLARE_NON_COPYABLE(QXVCreateUserPackView)
};
