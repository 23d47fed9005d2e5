#pragma once

#include "ui/toolkit/QXVLookAndFeel.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The source of a QXVListBox's rows. The defaults give rows of one height;
// a model with rows of different heights overrides getRowHeight and keeps
// getRowPosition and getTotalHeight consistent with it (positions never fall
// as the row grows), which is all the list reads of its geometry.
class QXVListBoxModel
{
public:
    virtual ~QXVListBoxModel() = default;

    virtual int getNumRows() = 0;
    // Paints under the row's own component.
    virtual void paintListBoxItem(int row, juce::Graphics& g, int width, int height);
    // Takes ownership of `existing` (what it returned last time for this row
    // component, or null) and returns it, a replacement (deleting existing)
    // or null (deleting existing).
    virtual juce::Component* refreshComponentForRow(int row, bool isRowSelected,
                                                    juce::Component* existing) = 0;
    virtual void setRowHeight(int height);
    virtual int getRowHeight(int row);
    // The y of the row's top edge: the heights of the rows above it.
    virtual int getRowPosition(int row);
    virtual int getTotalHeight();
    virtual void listWasScrolled();
    virtual juce::String getTooltipForRow(int row);
    virtual juce::MouseCursor getMouseCursorForRow(int row);
    // cause: 0 an arrow key, 1 a mouse press, 2 set by code.
    virtual void selectedRowChanged(int row, int cause);
    virtual void returnKeyPressed(int row);
    virtual void escapeKeyPressed();
    // True when the key was used.
    virtual bool spaceKeyPressed();
    // A double click on a row, after its press selected it.
    virtual void listBoxItemDoubleClicked(int row);

    int rowHeight = 1;
};

// A scrolling list of rows whose heights may differ. Only the rows in view
// have row components, recycled as the view scrolls; every pixel of a row
// comes from the component the model gives for it. One row at most is
// selected; the arrow keys step through the rows (wrapping as `wrapMode`
// says), and the list takes the keyboard focus when the pointer moves over
// it. Message thread.
class QXVListBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    class RowComponent;
    class ListViewport;

    class SelectionHandler : public juce::MouseListener, public juce::KeyListener
    {
    public:
        explicit SelectionHandler(QXVListBox& owner) : owner(owner) {}

        // Nothing for the selected row or a row past the end.
        void selectRow(int row, int cause);

        bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;
        void mouseMove(const juce::MouseEvent& event) override;

        int selectedRow = -1;
        // Bit 0: Up past the first row wraps to the end; bit 1: Down past the
        // last row wraps to the start.
        int wrapMode = 3;
        bool focusOnHover = true;

    private:
        int rowAtEvent(const juce::MouseEvent& event) const;
        QXVListBox& owner;
    };

    class RowComponent : public juce::Component, public juce::TooltipClient
    {
    public:
        explicit RowComponent(QXVListBox& owner) : owner(owner) {}
        ~RowComponent() override;

        void update(int newRow, bool nowSelected);
        void paint(juce::Graphics& g) override;
        void resized() override;
        juce::String getTooltip() override;

        juce::Component* getCustomComponent() const noexcept { return customComponent.get(); }
        int getRow() const noexcept { return row; }
        bool isSelected() const noexcept { return selected; }

    private:
        QXVListBox& owner;
        std::unique_ptr<juce::Component> customComponent;
        int row = -1;
        bool selected = false;
    };

    class ListViewport : public juce::Viewport, private QXVTimer
    {
    public:
        explicit ListViewport(QXVListBox& owner);
        ~ListViewport() override;

        // The content's size, and (when asked and no layout ran meanwhile) the rows.
        void updateContents(bool layOutRows);
        // The row component showing the row, or null when the row is out of view.
        RowComponent* getComponentForRowIfOnscreen(int row) const;
        // The rows in view: [first, end).
        std::pair<int, int> visibleRowRange() const;
        void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

        // The wheel and arrow steps; true when they changed.
        bool setSingleSteps(int x, int y);
        int getSingleStepX() const noexcept { return stepX; }
        int getSingleStepY() const noexcept { return stepY; }

        int getNumRowComponents() const noexcept { return static_cast<int>(rowComponents.size()); }
        int getNumVisibleRowComponents() const noexcept;

        // Pixels taken off the width of the content and so of every row.
        int rowWidthInset = 0;

    private:
        void timerCallback() override;
        void layOutRows();

        QXVListBox& owner;
        bool hasUpdated = false;
        int stepX = 16, stepY = 16;
        std::vector<std::unique_ptr<RowComponent>> rowComponents;
    };

    // The model is not owned and outlives the list.
    explicit QXVListBox(QXVListBoxModel& model, const juce::String& name = {});
    ~QXVListBox() override;

    // The model's rows changed: a selection past the end is cleared, the
    // content resized and the rows in view refreshed.
    void updateContent();
    // Moves the view only for a row outside the rows in view: its top to the
    // view's top when above, its bottom to the view's bottom when below.
    void scrollToEnsureRowIsOnscreen(int row);
    RowComponent* getComponentForRowIfOnscreen(int row) const
    {
        return viewport->getComponentForRowIfOnscreen(row);
    }

    void selectRow(int row, int cause = 2) { selectionHandler.selectRow(row, cause); }
    int getSelectedRow() const noexcept { return selectionHandler.selectedRow; }

    // The first row whose span holds the content y, or -1 (binary search over the positions).
    int rowAtContentY(int y) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    QXVListBoxModel& getModel() const noexcept { return model; }
    // From the destructor on, the model is not asked anything.
    bool isBeingDeleted() const noexcept { return beingDeleted; }
    ListViewport& getViewport() noexcept { return *viewport; }
    SelectionHandler& getSelectionHandler() noexcept { return selectionHandler; }

private:
    QXVListBoxModel& model;
    std::unique_ptr<ListViewport> viewport;
    bool hasDoneInitialUpdate = false;
    bool beingDeleted = false;
    SelectionHandler selectionHandler{*this};

    JUCE_DECLARE_NON_COPYABLE(QXVListBox)
};

// The browser lists' scroll bars: a rounded track with a soft inner shadow
// (rendered once per size and colour, then reused) and a rounded thumb,
// brighter while the pointer is over the bar.
class QXVScrollBar_LookAndFeel : public QXVLookAndFeel
{
public:
    QXVScrollBar_LookAndFeel() : QXVLookAndFeel(KeepFontCaches{}) {}

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;

    // The track image of a size and background colour (made on first use).
    const juce::Image& trackImage(int width, int height, juce::Colour background);
    // How many track images this look has rendered.
    int getTrackImagesBuilt() const noexcept { return trackImagesBuilt; }

private:
    std::map<std::pair<std::int64_t, juce::uint32>, juce::Image> tracks;
    int trackImagesBuilt = 0;
};
