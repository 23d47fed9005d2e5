/*
 * Puts a small abstract interface in front of a concrete manager that is also a message listener,
 * so callers can depend on the interface alone.
 */
#pragma once

#include "managers/QXVMessageManager.h"

class QXVBackendContentManagerInterface
{
public:
    virtual ~QXVBackendContentManagerInterface() = default;
    virtual void ensureDefaultUserPack() = 0;
};

// Content kinds: sample 0, wavetable 1, preset 2.
class QXVBackendContentManager : public QXVBackendContentManagerInterface,
                                 public QXVProcessorAccess,
                                 public QXVMessageListener
{
public:
    explicit QXVBackendContentManager(QXVProcessorInterface* processorInterface);
    void ensureDefaultUserPack() override {}
};
