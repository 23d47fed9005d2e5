#include "QXVRootKeyboardStateNode.h"

QXVRootKeyboardStateNode::QXVRootKeyboardStateNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 24, processor)
{
    bindCachedState();
}
