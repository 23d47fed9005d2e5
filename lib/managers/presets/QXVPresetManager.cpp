/*
 * Builds and tears down the preset objects of one instance and offers a few services around them.
 * The constructor hands the same processor interface to the action objects and the name index,
 * then loads the favourites file and puts the preset record at its defaults. A null interface is
 * tolerated here: warnings go straight to the log, bundling does nothing and the version query
 * returns no value.
 */
#include "QXVPresetManager.h"

#include "constants/QXVVersion.h"
#include "core/QXVFileAccess.h"
#include "core/QXVSafeXml.h"
#include "core/QXVSupportFolders.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/content/QXVBundledContentManager.h"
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
      nameIndex(std::make_unique<QXVPresetNameIndex>(processorInterface)),
      presetActions(std::make_unique<QXVPresetActions>(processorInterface)),
      subPresetActions(std::make_unique<QXVSubPresetActions>(processorInterface)),
      auxiliaryActions(std::make_unique<QXVAuxiliaryPresetActions>(processorInterface)),
      tagCache(processorInterface)
{
    readFavorites();
    presetMeta.resetToDefaults();
}

void QXVPresetManager::bundleWrittenState(juce::ValueTree presetRoot, bool shouldBundle)
{
    if (!shouldBundle || processorInterface == nullptr || !processorInterface->hasBundledContentManager())
        return;
    // A ValueTree is a handle on shared data, so although it is passed by value, what the bundler
    // changes shows up in the caller's tree.
    if (auto* bundler = processorInterface->getBundledContentManager())
        bundler->bundleContent(presetRoot);
}

QXVPresetManager::~QXVPresetManager()
{
    // Released in reverse order of construction; the getters dereference these pointers, so none
    // of them may be called from here on.
    auxiliaryActions.reset();
    subPresetActions.reset();
    presetActions.reset();
    nameIndex.reset();
    favoritePresetFiles.clear();
}

void QXVPresetManager::readFavorites()
{
    const auto warn = [this](const juce::String& text)
    {
        if (processorInterface != nullptr)
            processorInterface->log() << QXVLogLevel::WARN << text;
        else
            writeLogLineDirect(text, QXVLogLevel::WARN);
    };

    const auto file = getFavoritesFile();
    if (!file.exists())
        return;
    juce::String text, reason;
    if (!QXVSafeXml::readTextFile(file, QXVSafeXml::maxFavoritesBytes, text, &reason))
    {
        warn("Favorites file ignored (" + reason + "): " + file.getFullPathName());
        return;
    }
    int skipped = 0;
    for (const auto& piece : juce::StringArray::fromTokens(text, ";", ""))
    {
        if (piece.isEmpty())
            continue;
        // A relative piece would resolve against the working folder.
        if (!isPlainAbsolutePath(piece))
        {
            ++skipped;
            continue;
        }
        // Going through juce::File settles the spelling: "/a/b/" is stored as "/a/b". Repeated
        // pieces are kept.
        favoritePresetFiles.add(juce::File(piece).getFullPathName());
    }
    if (skipped > 0)
        warn("Favorites file: skipped " + juce::String(skipped) + " entries that are no absolute path");
}

// Empty when there is no interface or no preset manager, so callers can tell that from an empty
// version text.
std::optional<juce::String> presetRecordVersion(QXVProcessorInterface* processorInterface)
{
    auto* presets = processorInterface != nullptr ? processorInterface->getPresetManager() : nullptr;
    if (presets == nullptr)
        return std::nullopt;
    return presets->getPresetMeta().version;
}
