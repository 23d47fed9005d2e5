/*
 * Turns a node type into a new effect view. The type's record in QXVNodeKinds supplies a view key,
 * the key is looked up in a table, and the table's function makes the view. The result is neither
 * bound to a node nor placed in a parent; _makeEffectView in the panel does the binding.
 */
#include "ui/rack/QXVTessalyEffectPanel.h"

#include "nodes/QXVNodeKinds.h"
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

#include <cstring>

namespace
{
// The MIDI manipulator's module holds the musical scale that the flanger follows.
constexpr int scaleModule = 51;

using MakeView = std::unique_ptr<QXVEffectPanelBase> (*)(QXVProcessorInterface*);

// Gives each view class the same plain function signature, so that one table can hold a maker for
// every class.
template <typename View> std::unique_ptr<QXVEffectPanelBase> make(QXVProcessorInterface* p)
{
    return std::make_unique<View>(p, QXVEffectPanelType::standard);
}

// The flanger needs its own maker because it must also be told which module and properties to read
// the scale from.
std::unique_ptr<QXVEffectPanelBase> makeFlanger(QXVProcessorInterface* p)
{
    auto flanger = std::make_unique<QXVSarnetFlangerView>(p, QXVEffectPanelType::standard);
    flanger->scaleModuleNumber = scaleModule;
    flanger->scaleRootProperty = "ScaleRoot";
    flanger->scaleTypeProperty = "ScaleType";
    return flanger;
}

// Each effect view by the view key of its kind's record.
struct ViewMaker
{
    const char* viewKey;
    MakeView make;
};

// A key must match the record's viewKey letter for letter. For example, "TarvoChorus" fails on the
// first entry, matches the second and yields a QXVTarvoChorusView. The keys are distinct, so the
// order does not matter.
constexpr ViewMaker viewMakers[] = {
    {"PlenthReverb", &make<QXVPlenthReverbView>},
    {"TarvoChorus", &make<QXVTarvoChorusView>},
    {"SarnetFlanger", &makeFlanger},
    {"MultiJorvinDistortion", &make<QXVMultiJorvinDistortionView>},
    {"PardunePhaser", &make<QXVPardunePhaserView>},
    {"NimbrelDelay", &make<QXVNimbrelDelayView>},
    {"GraddoShifter", &make<QXVGraddoShifterView>},
    {"QuillaneCompressor", &make<QXVQuillaneCompressorView>},
    {"VelkorEQ", &make<QXVVelkorEQView>},
    {"DorrelFilter", &make<QXVDorrelFilterView>},
};
} // namespace

std::unique_ptr<QXVEffectPanelBase> QXVTessalyEffectPanel::_createEffectPanelForType(QXVProcessorInterface* p,
                                                                                     int nodeType)
{
    // The empty node and everything that is no effect has no view key.
    const auto* kind = QXVNodeKinds::find(nodeType);
    if (kind == nullptr || kind->viewKey == nullptr)
        return nullptr;
    // Compares the text, not the pointers: equal literals from different source files need not
    // share an address.
    for (const auto& maker : viewMakers)
        if (std::strcmp(maker.viewKey, kind->viewKey) == 0)
            return maker.make(p);
    // Stops only in debug builds; otherwise the null result leaves the panel without a view.
    jassertfalse; // a kind whose view is missing here
    return nullptr;
}
