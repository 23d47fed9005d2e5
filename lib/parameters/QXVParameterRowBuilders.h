/*
 * Fills row records at compile time, so that row tables can be constants. Each longer choice
 * starts from the next shorter one and adds its mappings, so the names and the first mapping are
 * set in row() alone. Nothing is range-checked here; buildParameterDefinition limits the mapping
 * count and the default index.
 */
#pragma once

#include "parameters/QXVParameterTable.h"

// Builders for the synth node's row tables: one mapping per row, or a choice of
// two, three or five mappings switched by the node-state mapping property.
namespace QXVParameterRowBuilders
{
constexpr QXVMappingRow range(QXVConverterKind kind, float start, float end, float interval, float skew,
                              float defaultValue, bool symmetricSkew = false)
{
    return {kind, start, end, interval, skew, defaultValue, symmetricSkew};
}

// Stores the text pointers as given, so the texts must outlive the row, as string literals do. The
// mapping count stays at its default of 1.
constexpr QXVParameterRow row(const char* shortName, const char* displayName, QXVMappingRow mapping)
{
    QXVParameterRow r;
    r.shortName = shortName;
    r.displayName = displayName;
    r.mappings[0] = mapping;
    return r;
}

constexpr QXVParameterRow choice(const char* shortName, const char* displayName, int defaultMappingIndex,
                                 QXVMappingRow first, QXVMappingRow second)
{
    QXVParameterRow r = row(shortName, displayName, first);
    r.defaultMappingIndex = defaultMappingIndex;
    r.numMappings = 2;
    r.mappings[1] = second;
    return r;
}

constexpr QXVParameterRow choice(const char* shortName, const char* displayName, int defaultMappingIndex,
                                 QXVMappingRow first, QXVMappingRow second, QXVMappingRow third)
{
    QXVParameterRow r = choice(shortName, displayName, defaultMappingIndex, first, second);
    r.numMappings = 3;
    r.mappings[2] = third;
    return r;
}

// Raises the count from 3 to 5 in one step, so both added mappings must be filled.
constexpr QXVParameterRow choice(const char* shortName, const char* displayName, int defaultMappingIndex,
                                 QXVMappingRow first, QXVMappingRow second, QXVMappingRow third,
                                 QXVMappingRow fourth, QXVMappingRow fifth)
{
    QXVParameterRow r = choice(shortName, displayName, defaultMappingIndex, first, second, third);
    r.numMappings = 5;
    r.mappings[3] = fourth;
    r.mappings[4] = fifth;
    return r;
}
} // namespace QXVParameterRowBuilders
