#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRotaryKnobs.h"
#include "ui/toolkit/QXVSliderLooks.h"

#include "services/QXVProcessorInterface.h"

namespace
{
struct RingGeometry
{
    float centreX, centreY, knobDiameter, ringThickness, ringGap, trackRadius, trackThickness;
};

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
    group->knob = &group->addLayer(std::move(face));
    group->rings = &group->addLayer(std::move(rings));
    return group;
}
struct LineGeometry
{
    juce::Rectangle<float> trackArea;
    float barThickness, barCornerRadius, trackCornerRadius;
    bool clipAlongAxisOnly, vertical, centredBar, roundedValueFill;
    juce::uint32 valueFillColour;
};

std::unique_ptr<QXVSliderModulationLines> makeLines(QXVParameterKnob& knob, const LineGeometry& geometry)
{
    auto lines = std::make_unique<QXVSliderModulationLines>(knob);
    lines->trackArea = geometry.trackArea;
    lines->barThickness = geometry.barThickness;
    lines->barCornerRadius = geometry.barCornerRadius;
    lines->trackCornerRadius = geometry.trackCornerRadius;
    lines->clipAlongAxisOnly = geometry.clipAlongAxisOnly;
    lines->vertical = geometry.vertical;
    lines->centredBar = geometry.centredBar;
    lines->roundedValueFill = geometry.roundedValueFill;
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
    group->track = &group->addLayer(std::move(track));
    group->lines = &group->addLayer(makeLines(knob, geometry));
    group->thumb = &group->addLayer(std::move(thumb));
    return group;
}

// A meter look: both lines below the track with its meter, then the thumb.
template <typename Group, typename Track, typename Thumb>
std::unique_ptr<QXVKnobLayerGroupBase>
makeMeter(QXVParameterKnob& knob, const LineGeometry& first, const LineGeometry& second,
          juce::Rectangle<float> trackArea, juce::Rectangle<float> thumbArea, juce::Rectangle<float> leftWell,
          juce::Rectangle<float> rightWell)
{
    auto group = std::make_unique<Group>();
    group->lines = &group->addLayer(makeLines(knob, first));
    group->secondLines = &group->addLayer(makeLines(knob, second));
    auto track = std::make_unique<Track>(knob);
    track->area = trackArea;
    track->leftWell = leftWell;
    track->rightWell = rightWell;
    track->meter->leftBar = leftWell;
    track->meter->rightBar = rightWell;
    auto thumb = std::make_unique<Thumb>(knob);
    thumb->area = thumbArea;
    group->track = &group->addLayer(std::move(track));
    group->thumb = &group->addLayer(std::move(thumb));
    return group;
}
} // namespace

bool QXVParameterKnob::setLayerGroupStyle(int style)
{
    std::unique_ptr<QXVKnobLayerGroupBase> group;
    constexpr juce::uint32 hidden = 0x00282c33; // the meter looks draw no value fill
    switch (style)
    {
    case 0:
        group = makeRotary<QXVRotaryMacroSmallKnobLayerGroup, QXVRotaryMacroSmallKnob>(
            *this, {52, 53, 60, 3, 1, 36, 2});
        break;
    case 1:
        group = makeRotary<QXVRotaryMacroLargeKnobLayerGroup, QXVRotaryMacroLargeKnob>(
            *this, {79, 78, 92, 5, 1, 54.5f, 3});
        break;
    case 2:
        group = makeRotary<QXVRotaryMacroMiniKnobLayerGroup, QXVRotaryDarkSteelMiniKnob>(
            *this, {23, 23, 32, 2.5f, 0, 20, 1.5f});
        break;
    case 3:
        group = makeRotary<QXVRotaryGearKnobLayerGroup, QXVRotaryGearKnob>(*this, {55, 42, 42, 3, 1, 27, 2});
        break;
    case 4:
        group = makeRotary<QXVRotaryLightSteelMiniKnobLayerGroup, QXVRotaryLightSteelMiniKnob>(
            *this, {23, 23, 32, 2.5f, 0, 20, 1.5f});
        break;
    case 5:
        group = makeRotary<QXVRotaryDarkSteelMiniKnobLayerGroup, QXVRotaryDarkSteelMiniKnob>(
            *this, {23, 23, 32, 2.5f, 0, 20, 1.5f});
        break;
    case 6:
        group = makeLinear<QXVSliderHorizontalSmallLayerGroup, QXVSliderHorizontalSmallTrack,
                           QXVSliderHorizontalSmallThumb>(
            *this, {{9, 4, 97, 9}, 3.75f, 1.875f, 4, false, false, true, true, 0xff1c1f24});
        break;
    case 7:
        group = makeLinear<QXVSliderVerticalSmallLayerGroup, QXVSliderVerticalSmallTrack,
                           QXVSliderVerticalSmallThumb>(
            *this, {{15, 0, 4, 70}, 2, 1, 2, true, true, true, true, 0xffa6aec0});
        break;
    case 8:
        group = makeLinear<QXVSliderVerticalMiniLayerGroup, QXVSliderVerticalMiniTrack,
                           QXVSliderVerticalMiniThumb>(
            *this, {{16, 8, 8, 36}, 2, 1, 2, true, true, true, true, 0xffa6aec0});
        break;
    case 9:
        group = makeLinear<QXVSliderHorizontalLargeLayerGroup, QXVSliderHorizontalLargeTrack,
                           QXVSliderHorizontalLargeThumb>(
            *this, {{6, 5, 177, 15}, 4, 2, 4, false, false, true, true, 0xff1c1f24});
        break;
    case 10:
        group = makeMeter<QXVSliderHorizontalMeterLargeLayerGroup, QXVSliderHorizontalMeterLargeTrack,
                          QXVSliderHorizontalMeterLargeThumb>(
            *this, {{2, 4, 152, 3}, 3, 1.5f, 1.5f, false, false, true, true, hidden},
            {{2, 23, 152, 3}, 3, 1.5f, 1.5f, false, false, true, true, hidden}, {2, 9, 152, 12},
            {2, 2, 152, 26}, {2, 9, 152, 5}, {2, 16, 152, 5});
        break;
    case 11:
        group = makeMeter<QXVSliderVerticalMeterLargeLayerGroup, QXVSliderVerticalMeterLargeTrack,
                          QXVSliderVerticalMeterLargeThumb>(
            *this, {{0, 2, 3, 152}, 2, 1, 1, true, true, true, true, hidden},
            {{18, 2, 3, 152}, 2, 1, 1, true, true, true, true, hidden}, {9, 2, 12, 152}, {2, 2, 26, 152},
            {9, 2, 5, 152}, {16, 2, 5, 152});
        break;
    case 12:
        group = makeLinear<QXVSliderHorizontalTinyLayerGroup, QXVSliderHorizontalTinyTrack,
                           QXVSliderHorizontalTinyThumb>(
            *this, {{0, 5, 93, 5}, 3, 1.5f, 2.5f, true, false, false, true, 0xffa6aec0});
        break;
    case 13:
        group = makeLinear<QXVSliderHorizontalDryWetLayerGroup, QXVSliderHorizontalDryWetTrack,
                           QXVSliderHorizontalDryWetThumb>(
            *this, {{26, 7, 187, 5}, 3, 1.5f, 3, true, false, false, true, 0xffa6aec0});
        break;
    case 14:
        group = makeLinear<QXVSliderHorizontalGlideLayerGroup, QXVSliderHorizontalGlideTrack,
                           QXVSliderHorizontalGlideThumb>(
            *this, {{0, 5, 73, 5}, 3, 1.5f, 2.5f, true, false, false, false, 0xffa6aec0});
        break;
    default:
        break;
    }
    if (group == nullptr)
    {
        if (auto* processor = getProcessorInterface())
            processor->log() << QXVLogLevel::WARN << "No knob look for style " << style
                             << "; the present one stays";
        return false;
    }

    layerGroup = std::move(group);
    addAndMakeVisible(*layerGroup);
    if (getSliderStyle() != layerGroup->getSliderStyle())
        setSliderStyle(layerGroup->getSliderStyle());
    const auto bounds = layerGroup->getSliderBounds();
    if (bounds.getWidth() != 0)
        setSize(bounds.getWidth(), bounds.getHeight());
    layerGroup->setBounds(getLocalBounds());
    return true;
}
