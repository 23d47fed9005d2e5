/*
 * Gathers five constant initialisers behind one call, run one after another in the order written.
 */
#include "QXVUnitConstants.h"

#include "constants/QXVEditorConstants.h"
#include "constants/QXVEngineNodeKeys.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVTopBarConstants.h"

void initUnitConstants()
{
    initEngineNodeKeys();
    initEditorConstants();
    initGraphStateKeys();
    initSettingsKeys();
    initTopBarConstants();
}
