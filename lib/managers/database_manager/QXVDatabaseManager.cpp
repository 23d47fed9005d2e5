#include "QXVDatabaseManager.h"

#include "core/QXVSupportFolders.h"

QXVDatabaseManager::QXVDatabaseManager(QXVProcessorInterface* processorInterface,
                                       const juce::String& databasePath)
    : QXVProcessorAccess(processorInterface),
      databaseFile(databasePath.isEmpty() ? getProductSupportFolder().getChildFile("brenvik.db")
                                          : juce::File(databasePath))
{
}
