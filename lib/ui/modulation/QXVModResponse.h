#pragma once

#include "graph/QXVProcessorNodeBase.h"
#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"
#include "ui/toolkit/QXVTimer.h"

#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QXVSingleModDisplay;

// The panel of a modulator tile that shows what its modulator does. While the
// modulator has a destination (or always-animate is set, or the popup shows
// it) it draws the modulator's recent output as a curve scrolling one column
// per 10 ms entry of the node's level history 0, filled below with a fading
// gradient; idle it shows its kind's icon (or its label) from a buffered
// image and reads nothing. It is the modulator's handle as well: hovering
// highlights it, a click opens its quick view or (matrix open, or Ctrl) the
// mod matrix on it, a drag drags it onto controls through the tile's handle,
// and a right click opens the menu that bypasses or removes its destinations
// or resets it. Message thread.
class QXVModResponse : public QXVComponent, public juce::SettableTooltipClient
{
public:
    enum Corner
    {
        topLeft = 0,
        bottomLeft = 1,
        topRight = 2,
        bottomRight = 3
    };
    static constexpr juce::uint32 fillColour = 0xff1c1f24u;
    static constexpr juce::uint32 idleIconColour = 0xff434c5au;
    static constexpr juce::uint32 hoverIconColour = 0xffa6aec0u;
    static constexpr juce::uint32 labelColour = 0xffa6aec0u;
    static constexpr juce::uint32 openLabelColour = 0xffe4e4ebu;
    // Menu ids.
    static constexpr int viewInMatrixId = 1, bypassAllId = 2, bypassBaseId = 3, removeAllId = 1536,
                         removeBaseId = 1537, resetId = 3070;
    // The fade-out a reset waits for at most, and the step it asks in.
    static constexpr int resetFadeLimitMs = 200, resetPollMs = 10;

    QXVModResponse(QXVProcessorInterface* processorInterface, QXVSingleModDisplay* owner = nullptr);
    ~QXVModResponse() override;

    // The modulator (0 to 46) and the processor group of its slot: looks its
    // node up, picks the icon and the tooltip by its type and starts the frame
    // callback. A node of a type outside the type table is logged at ERROR.
    void setModulator(int modulator, int groupId);
    int getModulatorIndex() const noexcept { return modulatorIndex; }
    int getGroupId() const noexcept { return groupId; }
    QXVProcessorNodeBase* getNode() const noexcept { return node; }

    // A short text drawn instead of the icon (the key modulators' names).
    void setLabel(const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }
    // The label's colour while active: the owner's choice (bright while its
    // popup shows the modulator). Idle labels stay muted.
    void setLabelColour(juce::Colour colour);
    juce::Colour getLabelColour() const noexcept { return activeLabelColour; }

    // The values drawn, one y per column (width + 1 of them).
    const std::deque<float>& getValues() const noexcept { return values; }
    int getDestinationCount() const noexcept { return destinationCount; }
    // Whether it animates (has a destination, always animates or its popup is open).
    bool isActive() const;
    const QXVSvg& getIcon() const noexcept { return icon; }
    QXVSvg& getIcon() noexcept { return icon; }
    const juce::Path& getOutline() const noexcept { return outline; }
    // The copy of the tile beneath it (and of the tile's outline over it).
    QXVBackdrop& getBackdrop() noexcept { return backdrop; }
    // How often it painted (tests).
    int getPaintCount() const noexcept { return paintCount; }
    // The animating curve's picture: how often it was drawn whole, and how
    // many of its columns the last paint drew (tests).
    int getPictureRedrawCount() const noexcept { return pictureRedraws; }
    int getColumnsDrawnByLastPaint() const noexcept { return columnsDrawn; }
    bool isResetPending() const noexcept { return resetPending; }

    // The parameters the modulator feeds, ascending.
    std::vector<int> getDestinations() const;
    // Builds the context menu as it shows it.
    juce::PopupMenu buildMenu() const;
    // Carries out a menu choice (0 does nothing).
    void menuItemChosen(int id);

    // Curved corners in the order of Corner; the owner sets them before the layout.
    std::array<bool, 4> corners{true, true, true, true};
    bool dragHover = false;
    bool alwaysAnimate = false;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

private:
    struct ResetTimer : QXVTimer
    {
        std::function<void()> onTick;
        void timerCallback() override
        {
            if (onTick)
                onTick();
        }
    };

    bool popupOpenForThis() const;
    bool isDisplayedModulator() const;
    juce::Colour modulationColour() const;
    void openMatrixOnThis();
    void post(const char* name, juce::var v1 = {}, juce::var v2 = {});
    void startReset();
    void checkReset();
    void finishReset();
    void showMenu(const juce::MouseEvent& e);
    void paintContent(juce::Graphics& g);
    // The parts of its area its fill does not cover (where the backdrop shows).
    juce::RectangleList<int> uncoveredParts() const;
    // The curve over each range of values (first..last inclusive), stroked,
    // and its gradient area beneath it.
    void drawCurve(juce::Graphics& g, juce::Colour c,
                   const std::vector<std::pair<size_t, size_t>>& ranges) const;
    // An animating frame from the picture, kept at the device scale: it
    // scrolls by the entries that arrived and draws only the new columns
    // (and its rounded ends). False where a plain paint is needed.
    bool paintFromPicture(juce::Graphics& g);
    // Draws the picture's body whole: the backdrop beneath, the fill and the
    // hover tint, all that lies under the curve. With checkOpaque, tells
    // whether the backdrop and fill came out opaque throughout; else true.
    bool renderPictureBody(juce::Colour c, bool hovered, juce::Image::PixelFormat format, bool checkOpaque);
    // Draws these column spans of the picture anew: the body's columns and the curve.
    void renderPictureColumns(std::initializer_list<juce::Range<int>> spans, juce::Colour c);
    bool pictureEdgeRowsUniform() const;

    struct PictureState
    {
        int width = 0, height = 0, scale = 0, corners = 0, backdropRenders = -1;
        juce::uint32 colour = 0;
        bool hovered = false;
        bool operator==(const PictureState& o) const noexcept
        {
            return width == o.width && height == o.height && scale == o.scale && corners == o.corners &&
                   backdropRenders == o.backdropRenders && colour == o.colour && hovered == o.hovered;
        }
        bool operator!=(const PictureState& o) const noexcept { return !(*this == o); }
    };

    std::deque<float> values;
    std::deque<float> paintedValues;
    juce::Path outline;
    // The curve's paths, stroke and spans of a frame, kept so that their
    // storage is not allocated again on every frame.
    mutable juce::Path curvePath, areaPath, strokedCurve;
    std::vector<std::pair<size_t, size_t>> pictureRanges;
    juce::RectangleList<int> pictureArea;
    int destinationCount = 0;
    int modulatorIndex = -1;
    int groupId = -1;
    QXVProcessorNodeBase* node = nullptr;
    QXVLevelHistory::Reader historyReader;
    juce::String label;
    juce::Colour activeLabelColour{labelColour};
    bool needsFinalRepaint = false;
    bool bufferedWhileIdle = false;
    QXVSvg icon;
    QXVSingleModDisplay* owner = nullptr;
    bool clickArmed = false;
    bool dragging = false;
    bool resetPending = false;
    int resetModule = -1;
    double resetStartMs = 0.0;
    ResetTimer resetTimer;
    QXVBackdrop backdrop{*this};
    int paintCount = 0;
    juce::Image picture;
    std::vector<float> pictureValues;
    PictureState pictureState;
    int pictureScale = 1;
    bool pictureScrolls = false;
    // The body beneath the curve at the picture's state, so that a frame
    // copies its new columns rather than drawing them.
    juce::Image pictureBody;
    PictureState bodyState;
    // The picture's layout (its state less colour and hover) last checked for
    // opacity, and whether its body came out opaque then: an opaque picture
    // is kept without alpha, so that drawing it copies rather than blends.
    PictureState opacityCheckedFor;
    bool pictureOpaque = false;
    // Entries read into values since the picture was last brought up to date.
    int entriesSincePicture = 0;
    int pictureRedraws = 0;
    int columnsDrawn = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVModResponse)
};
