#pragma once

#include <memory>

#include "parameters/QXVParameterDefinition.h"

#include <vector>

// The parameter table: 1,533 definitions, one per parameter index, built
// afresh on every call from data. Where a parameter sits (module, place,
// name, modulation wiring, version) comes from its layout; what a row states
// (names, mappings) comes from its row record; every index has one.

// One mapping of a row.
struct QXVMappingRow
{
    QXVConverterKind kind = QXVConverterKind::Percent;
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f;
    float skew = 1.0f;
    float defaultValue = 0.0f;
    bool symmetricSkew = false;
};

// What one row states beyond its layout.
struct QXVParameterRow
{
    static constexpr int maxMappings = 5;

    const char* shortName = "";   // UTF-8
    const char* displayName = ""; // UTF-8; "{slot}" stands for the slot's letter or number
    int defaultMappingIndex = 0;
    int numMappings = 1;
    QXVMappingRow mappings[maxMappings];
};

// Consecutive rows from `firstIndex`; a slot pattern repeats `repeats` times,
// `stride` indexes apart (the slots of the modulators and effects).
struct QXVParameterRowBlock
{
    int firstIndex = 0;
    const QXVParameterRow* rows = nullptr;
    int count = 0;
    int repeats = 1;
    int stride = 0;
};

// The definition of an index (0..1532); any other index gives the record with
// every field at its default and no mappings.
QXVParameterDefinition getParameterDefinition(int index);

// The same definition made once per process on its first request and shared,
// never changed, by every instance's parameter (any thread).
std::shared_ptr<const QXVParameterDefinition> getSharedParameterDefinition(int index);

// Fills a fresh record for an index from its layout and its row record. Does
// nothing for an index without a layout or without a row.
void buildParameterDefinition(int index, const QXVParameterRow* row, QXVParameterDefinition& definition);

// The row record of an index, null outside the table.
const QXVParameterRow* findParameterRow(int index);

// The blocks of written rows.
const std::vector<QXVParameterRowBlock>& parameterRowBlocks();
