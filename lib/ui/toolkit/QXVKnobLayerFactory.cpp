#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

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
} // namespace

bool QXVParameterKnob::setLayerGroupStyle(int style)
{
    std::unique_ptr<QXVKnobLayerGroupBase> group;
    switch (style)
    {
    case 3:
        group = makeRotary<QXVRotaryGearKnobLayerGroup, QXVRotaryGearKnob>(*this, {55, 42, 42, 3, 1, 27, 2});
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
