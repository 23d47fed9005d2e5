#pragma once

#include "managers/QXVBundledContentManager.h"

// The product's bundled content manager.
class QXVBundledContentManager_Tessaly : public QXVBundledContentManager
{
public:
    explicit QXVBundledContentManager_Tessaly(QXVBundledContentManager&& base)
        : QXVBundledContentManager(std::move(base))
    {
    }
};
