#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class QXVProcessorInterface;

// The editor-wide look-and-feel, and the base of every specialised one (the
// dropdowns', the scroll bars', the text fields'): the framework's V4 look
// with the editor's scroll bars, the embedded Inter face for "Inter" fonts,
// pill text fields, rounded gradient menus with letter-spaced items, the
// combo-box popup options, gradient tooltips and a red lasso. Message thread.
class QXVLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Clears the framework's typeface and glyph caches (fonts resolved by an
    // earlier look are looked up again) and registers the editor's colours.
    QXVLookAndFeel();
    ~QXVLookAndFeel() override;

    // Scroll bars: a pill track in the background colour with a pill thumb,
    // brighter while the mouse is over it; 6 pixels wide.
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // "Inter" in the styles "SemiBold", "Medium" and "Regular" (exactly so)
    // is the one embedded text face; every other font is the framework's.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
    // A dot: ticked menu items show a filled circle.
    juce::Path getTickShape(float height) override;

    void fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                  juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    // The name without its "HEADER_" marker, 28 pixels in.
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    // Headers (texts starting "HEADER_") are measured without the marker and
    // lower (1.25 times the font height instead of 1.5).
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    // A combo box's popup: against the box, its selected item visible, at
    // least 1.2 times the box's width, one column, 21-pixel items.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;

    // Nothing: the editor shows no resize grip.
    void drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // Right of and below the pointer in the upper left half of the parent,
    // above and left of it beyond the centre, kept inside the parent.
    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawLasso(juce::Graphics& g, juce::Component& lassoComponent) override;

    // A window's paint of dirty areas far apart renders each group of nearby
    // areas through a renderer of its own (QXVSplitPaintContext).
    std::unique_ptr<juce::LowLevelGraphicsContext>
    createGraphicsContext(const juce::Image& imageToRenderOn, juce::Point<int> origin,
                          const juce::RectangleList<int>& initialClip) override;

    // The tooltip's text laid out at most 350 wide (line spacing 3, inter10).
    static juce::TextLayout createTooltipLayout(const juce::String& text);
    static constexpr float tooltipMaxWidth = 350.0f;

    // Not owned; the editor that installs the look-and-feel sets it.
    QXVProcessorInterface* processorInterface = nullptr;

    // How many exist in the process, the views' own looks (dropdowns, text
    // fields) among them.
    static int getNumInstances() noexcept;
    // How many editor-wide looks exist (one while any editor is open).
    static int getNumEditorLooks() noexcept;

protected:
    // For derived looks that a component installs on itself: the caches are
    // left alone (only the editor-wide look changes how fonts resolve).
    struct KeepFontCaches
    {
    };
    explicit QXVLookAndFeel(KeepFontCaches);

private:
    void registerColours();

    const bool editorWide = false;
    static std::atomic<int> numInstances;
    static std::atomic<int> numEditorLooks;

    JUCE_DECLARE_NON_COPYABLE(QXVLookAndFeel)
};
