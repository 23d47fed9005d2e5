#pragma once

#include "managers/database_manager/QXVDatabaseAccess.h"

// Local searches and grouped queries over the content database.
class QXVDatabaseSearch : public QXVDatabaseService
{
public:
    using QXVDatabaseService::QXVDatabaseService;
};
