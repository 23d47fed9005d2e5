#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

// The import of the user's own files into the content database.
class QXVDatabaseUserContent : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;
};
