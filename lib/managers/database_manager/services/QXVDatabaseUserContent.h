#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

// The import of the user's own files into the content database.
class QXVDatabaseUserContent
{
public:
    QXVDatabaseUserContent(QXVProcessorInterface* processorInterface, QXVDatabaseAccess* access)
        : processor(processorInterface), access(access)
    {
    }

    QXVDatabaseAccess* getAccess() const noexcept { return access; }

private:
    QXVProcessorInterface* processor = nullptr;
    QXVDatabaseAccess* access = nullptr;
};
