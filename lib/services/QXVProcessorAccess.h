#pragma once

class QXVProcessorInterface;

// Mix-in base of services and views: holds the processor interface (not owned).
class QXVProcessorAccess
{
public:
    explicit QXVProcessorAccess(QXVProcessorInterface* processorInterface)
        : processorInterface(processorInterface)
    {
    }
    virtual ~QXVProcessorAccess() = default;

    QXVProcessorInterface* getProcessorInterface() const noexcept { return processorInterface; }

protected:
    QXVProcessorInterface* processorInterface = nullptr;
};
