#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

// Local searches and grouped queries over the content database.
class QXVDatabaseSearch
{
public:
    QXVDatabaseSearch(QXVProcessorInterface* processorInterface, QXVDatabaseAccess* access)
        : processor(processorInterface), access(access)
    {
    }

    QXVDatabaseAccess* getAccess() const noexcept { return access; }

private:
    QXVProcessorInterface* processor = nullptr;
    QXVDatabaseAccess* access = nullptr;
};
