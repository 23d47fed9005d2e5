/*
 * Works out the site and back-end addresses from settings or built-in defaults, and opens pages
 * and folders through xdg-open. A stored address counts only if it passes isAllowedServiceUrl;
 * otherwise the default takes its place. Both open functions check their text and then go through
 * startProgram, where a test can put its own starter. One mutex guards that starter and the list
 * of running programs.
 */
#include "QXVSiteLinks.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/QXVGlobalInfo.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace QXVSiteLinks
{
namespace
{
std::mutex starterMutex;

ProgramStarter& starterOverride()
{
    static ProgramStarter starter;
    return starter;
}

// Browsers started by xdg-open; kept until they have ended so that they are reaped.
std::vector<std::unique_ptr<juce::ChildProcess>>& startedPrograms()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> programs;
    return programs;
}

bool startProgram(const juce::StringArray& arguments)
{
    // Held while a replacement starter runs, so that starter must not call back into startProgram
    // or setProgramStarterForTesting.
    const std::lock_guard<std::mutex> lock(starterMutex);
    if (auto& starter = starterOverride())
        return starter(arguments);

    auto& programs = startedPrograms();
    // Ended programs are dropped only here, at the next start.
    programs.erase(
        std::remove_if(programs.begin(), programs.end(), [](const auto& p) { return !p->isRunning(); }),
        programs.end());
    auto process = std::make_unique<juce::ChildProcess>();
    // Flags of 0 capture no output. True means that the program was launched, not that it showed
    // the page.
    if (!process->start(arguments, 0))
        return false;
    programs.push_back(std::move(process));
    return true;
}

bool isLoopbackHost(const juce::String& host)
{
    if (host.equalsIgnoreCase("localhost") || host == "[::1]")
        return true;
    // 127.0.0.0/8 written as four decimal parts.
    juce::StringArray parts;
    parts.addTokens(host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly("0123456789") ||
            part.getIntValue() > 255)
            return false;
    return true;
}

struct Address
{
    juce::String scheme;
    juce::String authority; // between "//" and the path, query or fragment
    juce::String host;      // without port; an IPv6 literal keeps its brackets
};

// Splits scheme "://" authority; an empty scheme when the text has no "://".
Address addressOf(const juce::String& url)
{
    Address address;
    const int schemeEnd = url.indexOf("://");
    // Covers both a missing "://" (-1) and one with nothing before it (0).
    if (schemeEnd <= 0)
        return address;
    address.scheme = url.substring(0, schemeEnd);
    if (!address.scheme.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return {};
    const auto rest = url.substring(schemeEnd + 3);
    // The authority ends at the first "/", "?" or "#", or with the text if there is none.
    const int end = rest.indexOfAnyOf("/?#");
    address.authority = end < 0 ? rest : rest.substring(0, end);
    // An IPv6 literal holds colons itself: "[::1]:8080" must give "[::1]", while cutting at the
    // first ":" would leave "[".
    if (address.authority.startsWithChar('['))
        address.host = address.authority.upToFirstOccurrenceOf("]", true, false);
    else
        address.host = address.authority.upToFirstOccurrenceOf(":", false, false);
    return address;
}

juce::String storedOr(const QXVGlobalInfoInterface* settings, const juce::Identifier& key,
                      const juce::String& fallback)
{
    if (settings == nullptr)
        return fallback;
    const auto stored = settings->getProperty(key, {}).toString().trim();
    // A refused address is treated like an absent one.
    if (stored.isEmpty() || !isAllowedServiceUrl(stored))
        return fallback;
    // The page paths begin with "/", so a slash kept here would be doubled when they are joined.
    return stored.trimCharactersAtEnd("/");
}
} // namespace

const juce::String& defaultSiteUrl()
{
    static const juce::String url("https://www.brenvik.example");
    return url;
}

const juce::String& defaultBackendUrl()
{
    static const juce::String url("https://api.brenvik.example");
    return url;
}

const juce::String& defaultStagingBackendUrl()
{
    static const juce::String url("https://staging-api.brenvik.example");
    return url;
}

const juce::String& supportPagePath()
{
    static const juce::String path("/support");
    return path;
}

const juce::String& accountPagePath()
{
    static const juce::String path("/account/products");
    return path;
}

const juce::String& productPagePath()
{
    static const juce::String path("/products/tessaly");
    return path;
}

bool isAllowedServiceUrl(const juce::String& url)
{
    const auto address = addressOf(url);
    // With "@" in the authority the host found by addressOf can be wrong: "localhost:1@other"
    // would count as "localhost" although it leads to "other".
    if (address.host.isEmpty() || address.authority.containsAnyOf("@ \t\r\n"))
        return false;
    if (address.scheme.equalsIgnoreCase("https"))
        return true;
    // Plain http is accepted for this machine only; any other host needs https.
    return address.scheme.equalsIgnoreCase("http") && isLoopbackHost(address.host);
}

juce::String siteBaseUrl(const QXVGlobalInfoInterface* settings)
{
    return storedOr(settings, globalSettingsKeys().SITE_URL, defaultSiteUrl());
}

juce::String backendBaseUrl(const QXVGlobalInfoInterface* settings)
{
    const auto& keys = globalSettingsKeys();
    // Staging has its own key and default, so a refused staging address never leads to the
    // ordinary back-end. Null settings take the ordinary path and get its default.
    if (settings != nullptr && settings->isPointingToStaging())
        return storedOr(settings, keys.STAGING_BACKEND_URL, defaultStagingBackendUrl());
    return storedOr(settings, keys.BACKEND_URL, defaultBackendUrl());
}

juce::URL supportPage(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(siteBaseUrl(settings) + supportPagePath());
}

juce::URL accountPage(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(siteBaseUrl(settings) + accountPagePath());
}

bool openWebPage(const juce::URL& page)
{
    // Passing true includes the URL's GET parameters, so the checks below see the whole text that
    // is handed over.
    const auto text = page.toString(true);
    const auto address = addressOf(text);
    // Unlike service addresses, a page may use plain http on any host.
    const bool web = address.scheme.equalsIgnoreCase("http") || address.scheme.equalsIgnoreCase("https");
    // No control characters: the text goes to another program as it is.
    if (!web || address.host.isEmpty() || text.containsAnyOf("\r\n\t"))
        return false;
    // The arguments are passed as a list, so no shell splits or expands the text.
    return startProgram({"xdg-open", text});
}

bool revealInFileBrowser(const juce::File& item)
{
    const auto path = item.getFullPathName();
    // A default-constructed File has an empty path and is refused by the first test.
    if (!juce::File::isAbsolutePath(path) || !item.exists() || path.containsAnyOf("\r\n\t"))
        return false;
    // For a file its parent folder is opened, without selecting the file.
    const auto folder = item.isDirectory() ? item : item.getParentDirectory();
    return startProgram({"xdg-open", folder.getFullPathName()});
}

// Returns the previous starter so that a test can restore it; an empty one brings xdg-open back.
ProgramStarter setProgramStarterForTesting(ProgramStarter starter)
{
    const std::lock_guard<std::mutex> lock(starterMutex);
    // A moved-from std::function has an unspecified state, so the next line must assign it before
    // the lock is released.
    auto previous = std::move(starterOverride());
    starterOverride() = std::move(starter);
    return previous;
}
} // namespace QXVSiteLinks

// siteBaseUrl accepts null settings, so this does too and then uses the default site.
juce::URL getProductPageUrl(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(QXVSiteLinks::siteBaseUrl(settings) + QXVSiteLinks::productPagePath());
}
