#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Drawing functions shared by the editor's widgets. Message thread, inside a
// widget's paint, layout or mouse handler.

// A raised panel: a vertical fill QXVPalette::grey6 to grey8 over the area's
// rounded rectangle, outlined (1 px, half a pixel inside) with grey5 to
// grey7.
void drawGradientPanel(juce::Graphics& g, const juce::Rectangle<int>& area, float cornerSize);

// An inner shadow: the shadow that a band around the shape casts into it,
// clipped to the shape (the knob faces use black at alpha 64, radius 3, offset (0, 1)).
void drawShadowForShape(juce::Graphics& g, juce::Path shape, juce::Colour colour, int radius,
                        juce::Point<int> offset);

// A sweep gradient over the area about its centre: position 0 of the
// gradient lies left of the centre and positions grow clockwise on screen;
// a rotation of 1.25 turns the pattern once round. The colours come from a
// table of 3 entries per pixel of the gradient's length (1 to 256 per colour
// step). An empty area draws nothing.
void renderConicGradientImage(juce::Graphics& g, const juce::ColourGradient& gradient,
                              const juce::Rectangle<int>& area, float rotation);
// The number of table entries the sweep gradient uses for a gradient.
int conicGradientTableSize(const juce::ColourGradient& gradient);

// Whether every pixel of the image is fully opaque (alpha 255); true for one
// without alpha, false for an invalid one.
bool isWhollyOpaque(const juce::Image& image);

// The largest rectangle of the image whose every pixel is fully opaque
// (alpha 255): the whole image for one without alpha, an empty rectangle when
// no pixel is. Linear in the number of pixels (one histogram pass per row).
juce::Rectangle<int> largestOpaqueRectangle(const juce::Image& image);

// Fully opaque rectangles of the image that do not overlap, each of at least
// minimumArea pixels: the largest one, and the runs of opaque pixels that
// rows outside it repeat one under another (a row of keys, a grid of tiles),
// at most maximumCount of them, the largest first. Linear in the pixels.
juce::RectangleList<int> opaqueRectangles(const juce::Image& image, int minimumArea, int maximumCount);

// The area's pixels (inside the image) copied into an RGB image of their
// own, the alpha dropped. Where the source was opaque it draws the same
// pixels, and a renderer copies it into an RGB or ARGB target without blending.
juce::Image copyToRgb(const juce::Image& image, juce::Rectangle<int> area);

// Draws the parts (rectangles of the image's pixels) of the image placed by
// the transform, each as a sub-image of its own. The pixels are those a
// draw of the whole image clipped to the parts gives, without the renderer
// cutting the parts out of an edge table of the whole image, which costs as
// much as the blend for a clip of many rectangles. The transform must take
// whole image pixels to whole device pixels.
void drawImageParts(juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& parts,
                    const juce::AffineTransform& placed);

// Those of the rectangles (the context's coordinates) that the context's
// clip leaves out wholly, each checked: what a draw may go around.
juce::RectangleList<int> leftOutOfClip(juce::Graphics& g, const juce::RectangleList<int>& candidates);

// The rectangles of the component (its coordinates) that its visible,
// untransformed, fully opaque descendants cover, found as the framework
// finds what it leaves out of the clip before the component paints (an
// opaque child's bounds, else the same search inside a see-through child),
// limited to the area (they may overlap). Without throughFadedChildren a
// faded child and what it holds are left out (it blends over what lies
// beneath it, as a shadow does).
juce::RectangleList<int> opaqueDescendantCover(const juce::Component& component, juce::Rectangle<int> area,
                                               bool throughFadedChildren = true);

// A 1 px horizontal line from x1 to x2 at y: the end colour at both ends,
// QXVPalette::grey5 from 40 % to 60 % of the way.
void drawSeparatorLine(juce::Graphics& g, float y, float x1, float x2, juce::Colour endColour);

// The text in the font and colour, with every sharp (U+266F) and flat
// (U+266D) sign in the symbol face at two thirds of the font's point height
// (only that face has them). Double sharps and flats keep the given font.
juce::AttributedString makeTextWithAccidentals(const juce::String& text, const juce::Font& font,
                                               juce::Colour colour);
// The symbol font that makeTextWithAccidentals gives the signs for a font.
juce::Font accidentalSymbolFont(const juce::Font& font);

// The text laid out glyph by glyph in the font and colour, spaced by the
// font's extra kerning; the caller sets the justification and draws it.
juce::AttributedString buildLetterSpacedText(const juce::String& text, const juce::Font& font,
                                             juce::Colour colour);

// The text with sharps as "#", flats as "b", double sharps "##" and double flats "bb".
juce::String normaliseAccidentals(const juce::String& text);

// The region between the right half of an ellipse of half width
// innerHalfWidth and the right half of a circle of the radius, both of the
// circle's height, turned by the angle and centred on (centreX, centreY).
juce::Path makeCrescentPath(float centreX, float centreY, float innerHalfWidth, float radius, float angle);

// The point of the path at a fraction of its horizontal extent, on the first
// left-to-right segment that spans it; the end of the path when none does;
// (0, 0) for an empty path.
juce::Point<float> pointOnPathAtXFraction(float fraction, const juce::Path& path);

// Every descendant of the component, each child's own descendants before the
// child; the component itself is not included.
std::vector<juce::Component*> collectDescendants(juce::Component& component);

// Starts a drag of the component from its nearest drag-and-drop container,
// with the description and the component as the drag's source, showing a
// snapshot of it (renderDragSnapshot), with the grabbed point under the mouse.
// Without a container nothing starts (and nothing is rendered): returns
// whether a drag started. Call it from a mouse-down or mouse-drag handler.
bool renderComponentSnapshot(juce::Component& component, const juce::var& description,
                             const juce::MouseEvent& event);
// The same drag (the modulation sources' name for it).
inline void startSnapshotDrag(juce::Component& component, const juce::var& description,
                              const juce::MouseEvent& event)
{
    renderComponentSnapshot(component, description, event);
}
// The drag image: the component's local bounds rendered at twice the editor's
// scale (snapshotDragScale), two-thirds opaque; a 218 x 40 component in an
// editor at scale 1.5 gives 654 x 120 pixels.
juce::Image renderDragSnapshot(juce::Component& component);
// The editor scale that the snapshot drags use for a component (1 outside an editor).
float snapshotDragScale(juce::Component& component);
// A component's area as the mod matrix's selection takes it: its top left in
// the editor's coordinates and its size times the editor's scale, grown by
// `growth` on every side (size not below 0). Outside an editor: the growth
// about the origin (empty without growth).
juce::Rectangle<float> areaInEditor(const juce::Component& component, float growth = 0.0f);

// The glyph outlines of one line of text set from (x, baseline), turned a
// quarter turn anticlockwise about the centre of their bounds, so the text
// reads upwards. An empty text gives an empty path.
juce::Path makeUpwardTextPath(const juce::String& text, const juce::Font& font, float x, float baseline);
