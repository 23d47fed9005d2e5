/*
 * Adds the amplitude keys for input and output, left and right, before the cached state is bound.
 */
#include "QXVStereoSendNode.h"

#include "constants/QXVTopBarConstants.h"

QXVStereoSendNode::QXVStereoSendNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, nodeTypeNumber, processor)
{
    const auto& keys = levelKeys();
    for (const auto* key : {&keys.inputLeft, &keys.inputRight, &keys.outputLeft, &keys.outputRight})
        addAmplitudeKey(*key);
    bindCachedState();
}
