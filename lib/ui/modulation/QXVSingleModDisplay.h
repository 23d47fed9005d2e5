#pragma once

#include "managers/modulation/QXVModulationStates.h"
#include "ui/modulation/QXVModResponse.h"
#include "ui/modulation/QXVModulationDragSource.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDropdown.h"

#include <array>
#include <functional>
#include <memory>

// The tile of one modulator: its drag handle, its response preview and, for a
// modulation slot, the dropdown of the slot's modulator kinds, inside one
// outline with curved corners. Size 1 has a 20-pixel header (handle, dropdown,
// slot number) over the preview; size 0 puts the handle in a 19-pixel column
// left of the preview. Choosing another kind moves every routing of the slot's
// old modulator onto the new one in one graph rebuild; an Alt-drag carries
// ["modulation copy source", k] to another tile, which copies the modulator's
// settings (switching its slot's kind first when needed). While the modulator
// popup shows the tile's modulator its texts and outline turn bright.
// Message thread.
class QXVSingleModDisplay : public QXVComponent,
                            public QXVModulationHighlightState::Listener,
                            public juce::DragAndDropTarget
{
public:
    enum Size
    {
        small = 0,
        large = 1
    };
    using Corner = QXVModResponse::Corner;
    static constexpr float cornerSize = 8.0f;
    static constexpr int dropdownWidth = 58, dropdownHeight = 19;
    static constexpr juce::uint32 fillColour = 0xff1c1f24u;
    static constexpr juce::uint32 brightColour = 0xffe4e4ebu;
    static constexpr juce::uint32 mutedColour = 0xffa6aec0u;
    static constexpr juce::uint32 outlineTop = 0xff6f788au, outlineBottom = 0xff434c5au;

    // The tile's drag handle: Alt alone leaves the press to the tile's copy
    // drag, and it starts nothing while any drag of the editor runs.
    class DragSource : public QXVModulationDragSource
    {
    public:
        using QXVModulationDragSource::QXVModulationDragSource;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
    };

    QXVSingleModDisplay(QXVProcessorInterface* processorInterface, int size, bool withShadow, int dropdownX);
    ~QXVSingleModDisplay() override;

    // The modulator (0 to 46) it shows; handle and preview follow. -1 shows none.
    void setModulator(int modulator);
    int getModulator() const noexcept { return modulatorIndex; }
    // Reads its slot's group: the dropdown's selection and the modulator.
    void refreshFromGroup();
    // Moves the routings of the old module's modulator onto the new one's (see
    // the class comment), resets the old node and posts the swap.
    void _moveModulations(int oldModule, int newModule, int selectedIndex);
    // The tile's outline in the editor's coordinates (its parent's for size 0).
    juce::Path getOutlineInEditor() const;

    void setSlotNumber(int number);
    int getSlotNumber() const noexcept { return slotNumber; }
    bool isPopupOpenForThis() const noexcept { return popupOpenForThis; }
    bool isCopyDragActive() const noexcept { return copyDragActive; }
    // The bright colours while the popup shows its modulator or its owner selected it.
    void applyPopupColours();

    Size getSize() const noexcept { return size; }
    int getDropdownX() const noexcept { return dropdownX; }
    DragSource& getDragSource() noexcept { return *dragSource; }
    QXVModResponse& getPreview() noexcept { return *response; }
    QXVDropdown& getDropdown() noexcept { return *typeDropdown; }
    const juce::Path& getOutline() const noexcept { return outline; }
    juce::Rectangle<int> getSeparator() const noexcept { return separator; }
    // The fill of the outline, the separator and the slot number's colour.
    juce::FillType outlineFill() const;

    std::function<void()> onPopupOpened;
    int groupId = -1;
    // Curved corners in the order of Corner; owners set them before the layout.
    std::array<bool, 4> corners{false, false, false, true};
    bool drawOutline = true;
    bool hasCustomOutlineGradient = false;
    juce::ColourGradient customOutlineGradient;
    // The amp envelope's tile: "Amp Env" in place of the dropdown, no slot
    // number, copy drags without a group.
    bool isAmpEnvelope = false;
    // Set by an owner that selects its tiles as one group (the key modulators).
    bool selected = false;
    std::function<void()> onSelected;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void modulationHighlightChanged() override {}

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // The outline, the separator and the slot number, drawn over the children;
    // the preview keeps its own part of them as an image.
    void paintOutline(juce::Graphics& g);
    // What that drawing depends on besides the geometry.
    juce::uint64 getOutlineKey() const;
    // How often it painted its body and its outline (tests).
    int getPaintCount() const noexcept { return paintCount; }

    // The cursor the tile shows now.
    juce::MouseCursor cursorNow() const;

private:
    void _updateCursor();
    void dropdownChanged();
    // The copy a drop of modulator d would make, or only whether it would.
    bool copyFrom(int d, bool checkOnly);

    const Size size;
    const int dropdownX;
    int modulatorIndex = -1;
    bool copyDragActive = false;
    std::unique_ptr<QXVModResponse> response;
    std::unique_ptr<QXVDropdown> typeDropdown;
    std::unique_ptr<DragSource> dragSource;
    int slotNumber = 1;
    juce::Rectangle<int> separator;
    juce::Path outline;
    bool popupOpenForThis = false;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSingleModDisplay)
};
