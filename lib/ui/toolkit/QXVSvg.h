#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// An SVG icon: the bytes of an embedded resource or an inline text, turned into
// a drawable on first draw, recoloured by rewriting the colour attributes of
// the SVG, drawn at its natural size or fitted to an area, rotated about its
// centre. Message thread only.
class QXVSvg
{
public:
    enum RecolourMode
    {
        fillOnly = 0,
        strokeOnly = 1,
        fillAndStroke = 2
    };

    // The data must outlive the icon (embedded resources do).
    QXVSvg(const void* rawData = nullptr, size_t rawSize = 0);
    // A copy of an icon not drawn yet parses on its own; otherwise the text and
    // a deep copy of the drawable are taken.
    QXVSvg(const QXVSvg& other);
    QXVSvg& operator=(const QXVSvg& other);
    ~QXVSvg();

    // Stores the colour and rewrites the icon's fill and/or stroke colours
    // (see the mode); the stored colour again does nothing unless forced.
    void setColour(juce::Colour newColour, bool force = false);
    juce::Colour getColour() const noexcept { return colour; }

    // Scaled to fit the area with the aspect kept, centred, rotated about the area's centre.
    void drawWithin(juce::Graphics& g, juce::Rectangle<float> area);
    // At natural size: at the area's left edge, centred with the horizontally
    // centred flag, at the right edge with the right flag; vertically centred;
    // rotated about the icon's own centre.
    void drawAt(juce::Graphics& g, juce::Rectangle<float> area, int justificationFlags);

    // The transforms the two draws use, for drawable bounds and an area.
    static juce::AffineTransform fitTransform(juce::Rectangle<float> drawableBounds,
                                              juce::Rectangle<float> area, float rotation);
    static juce::AffineTransform placementTransform(juce::Rectangle<float> drawableBounds,
                                                    juce::Rectangle<float> area, int justificationFlags,
                                                    float rotation);

    // Points the icon at other data: when the pointer or the size differs, the
    // icon parses again on its next draw (colour, recolour mode and rotation
    // stay) and true is returned; the same data changes nothing.
    bool setData(const void* newRawData, size_t newRawSize);

    // The artwork of an effect type (2 empty slot, 3 to 12 the effects): the
    // 66-pixel selector artwork when large, else the 24-pixel rack-slot one.
    // A type without artwork of that size leaves the icon as it was.
    void setEffectIcon(int effectType, bool large);

    int recolourMode = fillAndStroke;
    float rotation = 0.0f; // radians

    bool isParsePending() const noexcept { return parsePending; }
    // Whether the icon was given any data to draw.
    bool hasData() const noexcept { return rawData != nullptr && rawSize > 0; }
    const void* getRawData() const noexcept { return rawData; }
    size_t getRawSize() const noexcept { return rawSize; }
    const juce::String& getSvgText() const noexcept { return svgText; }
    const juce::Drawable* getDrawable() const noexcept { return drawable.get(); }
    // Parses now when the parse is pending (as the first draw does).
    void parseIfPending();

    // Recolours the elements one and two levels below the root; only
    // attributes that exist are changed. Returns the number of changes.
    static int recolourDocument(juce::XmlElement& root, juce::Colour colour, int mode);

private:
    void parse();
    void rebuildDrawable();

    const void* rawData = nullptr;
    size_t rawSize = 0;
    bool parsePending = false;
    juce::String svgText;
    std::unique_ptr<juce::Drawable> drawable;
    bool recolourRequested = false;
    juce::Colour colour = juce::Colours::pink;
};
