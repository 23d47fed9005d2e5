/*
 * Loads the favourites list and sets the loaded-preset record to its defaults at construction, and
 * afterwards passes finished preset states on for content bundling.
 */
#include "QXVPresetManager.h"

#include "constants/QXVVersion.h"
#include "core/QXVSupportFolders.h"
#include "managers/QXVBundledContentManager.h"
#include "services/QXVProcessorInterface.h"

void QXVPresetMeta::resetToDefaults()
{
    path.clear();
    pack.clear();
    name = "Default";
    uid = "NA";
    version = versionNumberText;
    loaded = false;
}

juce::File QXVPresetManager::getFavoritesFile()
{
    return getProductSupportFolder().getChildFile("Favorites");
}

QXVPresetManager::QXVPresetManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface),
      subPresetActions(std::make_unique<QXVSubPresetActions>(processorInterface))
{
    const auto file = getFavoritesFile();
    if (file.existsAsFile())
        favoritePresetFiles = juce::StringArray::fromTokens(file.loadFileAsString(), ";", "");
    // Doubled separators leave empty tokens: "a;;b" ends up as "a" and "b".
    favoritePresetFiles.removeEmptyStrings();
    presetMeta.resetToDefaults();
}

// Taking the ValueTree by value still shares its data, so what the bundler adds appears in the
// caller's tree.
void QXVPresetManager::bundleWrittenState(juce::ValueTree presetRoot, bool shouldBundle)
{
    if (!shouldBundle || processorInterface == nullptr || !processorInterface->hasBundledContentManager())
        return;
    if (auto* bundler = processorInterface->getBundledContentManager())
        bundler->bundleContent(presetRoot);
}
