#pragma once

#include "managers/database_manager/services/QXVDatabaseSearch.h"

#include <string>

namespace tessaly::test
{
// A drill-down tag of a result, as a search's answer gives it.
inline QXVDrilldownTag drilldownTag(const std::string& name, int count, bool selected)
{
    QXVDrilldownTag tag;
    tag.tag.name = name;
    tag.tag.uuid = "uuid-" + name;
    tag.count = count;
    tag.selected = selected;
    return tag;
}
} // namespace tessaly::test
