#include "ui/rack/QXVTessalyEffectPanel.h"

#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/effects/QXVGraddoShifterView.h"
#include "ui/effects/QXVMultiJorvinDistortionView.h"
#include "ui/effects/QXVNimbrelDelayView.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/effects/QXVQuillaneCompressorView.h"
#include "ui/effects/QXVSarnetFlangerView.h"
#include "ui/effects/QXVTarvoChorusView.h"
#include "ui/effects/QXVVelkorEQView.h"

namespace
{
// The MIDI manipulator's module holds the musical scale that the flanger follows.
constexpr int scaleModule = 51;
} // namespace

std::unique_ptr<QXVEffectPanelBase> QXVTessalyEffectPanel::_createEffectPanelForType(QXVProcessorInterface* p,
                                                                                     int nodeType)
{
    constexpr auto type = QXVEffectPanelType::standard;
    switch (nodeType)
    {
    case 3:
        return std::make_unique<QXVPlenthReverbView>(p, type);
    case 4:
        return std::make_unique<QXVTarvoChorusView>(p, type);
    case 5:
    {
        auto flanger = std::make_unique<QXVSarnetFlangerView>(p, type);
        flanger->scaleModuleNumber = scaleModule;
        flanger->scaleRootProperty = "ScaleRoot";
        flanger->scaleTypeProperty = "ScaleType";
        return flanger;
    }
    case 6:
        return std::make_unique<QXVMultiJorvinDistortionView>(p, type);
    case 7:
        return std::make_unique<QXVPardunePhaserView>(p, type);
    case 8:
        return std::make_unique<QXVNimbrelDelayView>(p, type);
    case 9:
        return std::make_unique<QXVGraddoShifterView>(p, type);
    case 10:
        return std::make_unique<QXVQuillaneCompressorView>(p, type);
    case 11:
        return std::make_unique<QXVVelkorEQView>(p, type);
    case 12:
        return std::make_unique<QXVDorrelFilterView>(p, type);
    default:
        return nullptr; // the empty node and everything that is no effect
    }
}
