/*
 * Turns a style number into a finished stack of layers and installs it on the knob. A table row
 * per look pairs the look's number with a function, which calls one of three templates (rotary,
 * linear, meter) with that look's constant geometry. The template creates the layers, fills in
 * their sizes, hands them to a group bottom first and leaves plain pointers in the group.
 * setLayerGroupStyle picks the row by position and replaces the knob's present group only once the
 * new one exists. The order of rows and of geometry fields therefore matters.
 */
#include "constants/QXVToolkitColours.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVRotaryKnobs.h"
#include "ui/toolkit/QXVSliderLooks.h"

#include "services/QXVProcessorInterface.h"

#include <iterator>

namespace
{
// The constants below fill this by position, so two swapped floats still compile and show up only
// as a wrong picture.
struct RingGeometry
{
    float centreX, centreY, knobDiameter, ringThickness, ringGap, trackRadius, trackThickness;
};

// The face is added before the rings because later layers lie on top, and the rings paint over a
// copy of what is beneath them.
template <typename Group, typename Face>
std::unique_ptr<QXVKnobLayerGroupBase> makeRotary(QXVParameterKnob& knob, const RingGeometry& geometry)
{
    auto group = std::make_unique<Group>();
    auto face = std::make_unique<Face>(knob);
    auto rings = std::make_unique<QXVRotaryModulationRings>(knob);
    rings->centre = {geometry.centreX, geometry.centreY};
    rings->ringThickness = geometry.ringThickness;
    rings->ringGap = geometry.ringGap;
    rings->trackThickness = geometry.trackThickness;
    rings->knobDiameter = geometry.knobDiameter;
    rings->trackRadius = geometry.trackRadius;
    // The group takes over the layer here. Its pointer comes from addLayer's result, as face is
    // empty after the move, and is good only as long as the group keeps the layer.
    group->knob = &group->addLayer(std::move(face));
    group->rings = &group->addLayer(std::move(rings));
    return group;
}
// What a line look's lines do, as flags.
enum LineFlags : unsigned
{
    // Trims the modulation bars at the track's two ends but not across it, for looks whose bars
    // lie beside the track. It also drops the track's outline.
    ClipAlongAxisOnly = 1u << 0,
    Vertical = 1u << 1,
    // Lays a horizontal bar on the track's middle line; without it the bar sits 2 units above the
    // track.
    CentredBar = 1u << 2,
    // Rounds the moving end of the value fill too; without it that end is a straight edge and just
    // the track's own ends are rounded.
    RoundedValueFill = 1u << 3
};

// Also filled by position. The track area is the full value range: its length along the axis
// stands for proportions 0 to 1.
struct LineGeometry
{
    juce::Rectangle<float> trackArea;
    float barThickness, barCornerRadius, trackCornerRadius;
    unsigned flags;
    juce::uint32 valueFillColour;
};

// Unpacks the flags into the layer's separate switches. For example centredRounded is 4 | 8 = 12,
// which turns on centredBar and roundedValueFill and leaves vertical and clipAlongAxisOnly off.
std::unique_ptr<QXVSliderModulationLines> makeLines(QXVParameterKnob& knob, const LineGeometry& geometry)
{
    auto lines = std::make_unique<QXVSliderModulationLines>(knob);
    lines->trackArea = geometry.trackArea;
    lines->barThickness = geometry.barThickness;
    lines->barCornerRadius = geometry.barCornerRadius;
    lines->trackCornerRadius = geometry.trackCornerRadius;
    lines->clipAlongAxisOnly = (geometry.flags & ClipAlongAxisOnly) != 0;
    lines->vertical = (geometry.flags & Vertical) != 0;
    lines->centredBar = (geometry.flags & CentredBar) != 0;
    lines->roundedValueFill = (geometry.flags & RoundedValueFill) != 0;
    lines->valueFillColour = juce::Colour(geometry.valueFillColour);
    return lines;
}

// A linear look: track, lines, thumb, the track's and thumb's area the lines' track area.
template <typename Group, typename Track, typename Thumb>
std::unique_ptr<QXVKnobLayerGroupBase> makeLinear(QXVParameterKnob& knob, const LineGeometry& geometry)
{
    auto group = std::make_unique<Group>();
    auto track = std::make_unique<Track>(knob);
    track->area = geometry.trackArea;
    auto thumb = std::make_unique<Thumb>(knob);
    thumb->area = geometry.trackArea;
    // Adding order is paint order: the thumb comes last, or the value fill and the modulation bars
    // would cover it.
    group->track = &group->addLayer(std::move(track));
    group->lines = &group->addLayer(makeLines(knob, geometry));
    group->thumb = &group->addLayer(std::move(thumb));
    return group;
}

// The two line sets have track areas of their own, one on either side of the meter. In the
// horizontal look they start at y 4 and y 23, around a track from 9 to 21 whose wells cover 9 to
// 14 and 16 to 21.
struct MeterGeometry
{
    LineGeometry firstLines, secondLines;
    juce::Rectangle<float> trackArea, thumbArea, leftWell, rightWell;
};

// A meter look: both lines below the track with its meter, then the thumb.
template <typename Group, typename Track, typename Thumb>
std::unique_ptr<QXVKnobLayerGroupBase> makeMeter(QXVParameterKnob& knob, const MeterGeometry& geometry)
{
    auto group = std::make_unique<Group>();
    group->lines = &group->addLayer(makeLines(knob, geometry.firstLines));
    group->secondLines = &group->addLayer(makeLines(knob, geometry.secondLines));
    auto track = std::make_unique<Track>(knob);
    track->area = geometry.trackArea;
    track->leftWell = geometry.leftWell;
    track->rightWell = geometry.rightWell;
    // The meter's bars get the same rectangles as the wells the track draws, so a level fills its
    // well exactly; change the two together.
    track->meter->leftBar = geometry.leftWell;
    track->meter->rightBar = geometry.rightWell;
    auto thumb = std::make_unique<Thumb>(knob);
    thumb->area = geometry.thumbArea;
    group->track = &group->addLayer(std::move(track));
    group->thumb = &group->addLayer(std::move(thumb));
    return group;
}

// The looks' geometry, in the fields' order.
//                                    centre    knob  ring  gap  track radius, thickness
const RingGeometry macroSmallRing{52, 53, 60, 3, 1, 36, 2};
// The amount ring's middle line is at 92 / 2 + 1 + 5 / 2 = 49.5, so it covers radii 47 to 52. The
// value track covers 53 to 56, which leaves 1 unit between them.
const RingGeometry macroLargeRing{79, 78, 92, 5, 1, 54.5f, 3};
// Three looks share this entry, so an edit moves the rings of all three. With no gap the ring
// starts right at the knob's edge, radius 16.
const RingGeometry miniRing{23, 23, 32, 2.5f, 0, 20, 1.5f};
const RingGeometry gearRing{55, 42, 42, 3, 1, 27, 2};

constexpr juce::uint32 darkFill = QXVPalette::knobLayer::darkFill;
constexpr juce::uint32 lightFill = QXVPalette::knobLayer::lightFill;
constexpr juce::uint32 hiddenFill = QXVPalette::knobLayer::hiddenFill; // the meter looks draw no value fill
constexpr unsigned centredRounded = CentredBar | RoundedValueFill;
constexpr unsigned verticalCentredRounded = ClipAlongAxisOnly | Vertical | CentredBar | RoundedValueFill;
// Without CentredBar the bar rides above the track, so the track area must leave room for it: a
// track top of 5 less 2 less a thickness of 3 puts the tiny look's bar at y 0.
constexpr unsigned clippedRounded = ClipAlongAxisOnly | RoundedValueFill;
//                                       track area     bar, corner  track corner  flags  value fill
const LineGeometry horizontalSmallLines{{9, 4, 97, 9}, 3.75f, 1.875f, 4, centredRounded, darkFill};
// The bar of a vertical look stands 2 units right of the track: the track ends at x 15 + 4 = 19
// and the bar covers 21 to 23.
const LineGeometry verticalSmallLines{{15, 0, 4, 70}, 2, 1, 2, verticalCentredRounded, lightFill};
const LineGeometry verticalMiniLines{{16, 8, 8, 36}, 2, 1, 2, verticalCentredRounded, lightFill};
const LineGeometry horizontalLargeLines{{6, 5, 177, 15}, 4, 2, 4, centredRounded, darkFill};
const LineGeometry horizontalTinyLines{{0, 5, 93, 5}, 3, 1.5f, 2.5f, clippedRounded, lightFill};
const LineGeometry horizontalDryWetLines{{26, 7, 187, 5}, 3, 1.5f, 3, clippedRounded, lightFill};
const LineGeometry horizontalGlideLines{{0, 5, 73, 5}, 3, 1.5f, 2.5f, ClipAlongAxisOnly, lightFill};
// Meters: both lines, then the track, thumb, left well and right well areas.
const MeterGeometry horizontalMeterLarge{{{2, 4, 152, 3}, 3, 1.5f, 1.5f, centredRounded, hiddenFill},
                                         {{2, 23, 152, 3}, 3, 1.5f, 1.5f, centredRounded, hiddenFill},
                                         {2, 9, 152, 12},
                                         {2, 2, 152, 26},
                                         {2, 9, 152, 5},
                                         {2, 16, 152, 5}};
const MeterGeometry verticalMeterLarge{{{0, 2, 3, 152}, 2, 1, 1, verticalCentredRounded, hiddenFill},
                                       {{18, 2, 3, 152}, 2, 1, 1, verticalCentredRounded, hiddenFill},
                                       {9, 2, 12, 152},
                                       {2, 2, 26, 152},
                                       {9, 2, 5, 152},
                                       {16, 2, 5, 152}};

using MakeLook = std::unique_ptr<QXVKnobLayerGroupBase> (*)(QXVParameterKnob&);
// The look number is not used for the lookup, which goes by position; it is there so that the
// position can be checked. The maker is a plain function pointer, so the lambdas in the table
// cannot capture anything.
struct KnobLookEntry
{
    QXVKnobLook::Look look;
    MakeLook make;
};

// One entry per look, in number order.
const KnobLookEntry knobLooks[] = {
    {QXVKnobLook::MacroSmall, [](QXVParameterKnob& k)
     { return makeRotary<QXVRotaryMacroSmallKnobLayerGroup, QXVRotaryMacroSmallKnob>(k, macroSmallRing); }},
    {QXVKnobLook::MacroLarge, [](QXVParameterKnob& k)
     { return makeRotary<QXVRotaryMacroLargeKnobLayerGroup, QXVRotaryMacroLargeKnob>(k, macroLargeRing); }},
    {QXVKnobLook::MacroMini, [](QXVParameterKnob& k)
     { return makeRotary<QXVRotaryMacroMiniKnobLayerGroup, QXVRotaryDarkSteelMiniKnob>(k, miniRing); }},
    {QXVKnobLook::Gear, [](QXVParameterKnob& k)
     { return makeRotary<QXVRotaryGearKnobLayerGroup, QXVRotaryGearKnob>(k, gearRing); }},
    {QXVKnobLook::LightSteelMini, [](QXVParameterKnob& k)
     { return makeRotary<QXVRotaryLightSteelMiniKnobLayerGroup, QXVRotaryLightSteelMiniKnob>(k, miniRing); }},
    {QXVKnobLook::DarkSteelMini, [](QXVParameterKnob& k)
     { return makeRotary<QXVRotaryDarkSteelMiniKnobLayerGroup, QXVRotaryDarkSteelMiniKnob>(k, miniRing); }},
    {QXVKnobLook::HorizontalSmall,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderHorizontalSmallLayerGroup, QXVSliderHorizontalSmallTrack,
                           QXVSliderHorizontalSmallThumb>(k, horizontalSmallLines);
     }},
    {QXVKnobLook::VerticalSmall,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderVerticalSmallLayerGroup, QXVSliderVerticalSmallTrack,
                           QXVSliderVerticalSmallThumb>(k, verticalSmallLines);
     }},
    {QXVKnobLook::VerticalMini,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderVerticalMiniLayerGroup, QXVSliderVerticalMiniTrack,
                           QXVSliderVerticalMiniThumb>(k, verticalMiniLines);
     }},
    {QXVKnobLook::HorizontalLarge,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderHorizontalLargeLayerGroup, QXVSliderHorizontalLargeTrack,
                           QXVSliderHorizontalLargeThumb>(k, horizontalLargeLines);
     }},
    {QXVKnobLook::HorizontalMeterLarge,
     [](QXVParameterKnob& k)
     {
         return makeMeter<QXVSliderHorizontalMeterLargeLayerGroup, QXVSliderHorizontalMeterLargeTrack,
                          QXVSliderHorizontalMeterLargeThumb>(k, horizontalMeterLarge);
     }},
    {QXVKnobLook::VerticalMeterLarge,
     [](QXVParameterKnob& k)
     {
         return makeMeter<QXVSliderVerticalMeterLargeLayerGroup, QXVSliderVerticalMeterLargeTrack,
                          QXVSliderVerticalMeterLargeThumb>(k, verticalMeterLarge);
     }},
    {QXVKnobLook::HorizontalTiny,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderHorizontalTinyLayerGroup, QXVSliderHorizontalTinyTrack,
                           QXVSliderHorizontalTinyThumb>(k, horizontalTinyLines);
     }},
    {QXVKnobLook::HorizontalDryWet,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderHorizontalDryWetLayerGroup, QXVSliderHorizontalDryWetTrack,
                           QXVSliderHorizontalDryWetThumb>(k, horizontalDryWetLines);
     }},
    {QXVKnobLook::HorizontalGlide,
     [](QXVParameterKnob& k)
     {
         return makeLinear<QXVSliderHorizontalGlideLayerGroup, QXVSliderHorizontalGlideTrack,
                           QXVSliderHorizontalGlideThumb>(k, horizontalGlideLines);
     }},
};
// Catches a missing or surplus row at compile time. Two rows in the wrong order pass here and are
// caught by the assertion in setLayerGroupStyle, in debug builds.
static_assert(std::size(knobLooks) == QXVKnobContainer::numStyles, "one entry per knob look");
} // namespace

// Works on a local group first, so a number outside the table (-1 or 15, say) leaves the knob's
// look, slider style and size as they were.
bool QXVParameterKnob::setLayerGroupStyle(int style)
{
    std::unique_ptr<QXVKnobLayerGroupBase> group;
    if (style >= 0 && style < QXVKnobContainer::numStyles)
    {
        const auto& entry = knobLooks[style];
        jassert(entry.look == style);
        group = entry.make(*this);
    }
    if (group == nullptr)
    {
        if (auto* processor = getProcessorInterface())
            processor->log() << QXVLogLevel::WARN << "No knob look for style " << style
                             << "; the present one stays";
        return false;
    }

    // The previous group is destroyed by this assignment and leaves the knob with it; pointers to
    // it or its layers, such as an earlier getLayerGroup() result, must not be used afterwards.
    layerGroup = std::move(group);
    addAndMakeVisible(*layerGroup);
    if (getSliderStyle() != layerGroup->getSliderStyle())
        setSliderStyle(layerGroup->getSliderStyle());
    const auto bounds = layerGroup->getSliderBounds();
    // A group whose bounds have no width leaves the knob at the size it has.
    if (bounds.getWidth() != 0)
        setSize(bounds.getWidth(), bounds.getHeight());
    // Needed even after setSize: a knob that already has this size gets no resized() call, and the
    // new group would stay without an area.
    layerGroup->setBounds(getLocalBounds());
    return true;
}
