/*
 * Works out the base addresses of the web site and the back-end from the settings, builds page
 * links on them, and hands pages and folders to xdg-open. A stored address counts only when it
 * passes isAllowedServiceUrl; otherwise a built-in default takes its place. Both open functions
 * check their text first and then go through startProgram, where one mutex guards the replaceable
 * starter and the list of running processes. Null settings are accepted throughout and select the
 * production defaults.
 */
#include "QXVSiteLinks.h"

#include "constants/QXVSettingsKeys.h"
#include "core/QXVLog.h"
#include "core/QXVNetAddress.h"
#include "managers/session/QXVGlobalInfo.h"

#include <algorithm>
#include <cstdlib>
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

bool hasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x != nullptr && *x != 0) || (wayland != nullptr && *wayland != 0);
}

// A desktop program needs a display to show anything: without one it is not
// started (logged).
bool startProgram(const juce::StringArray& arguments, bool needsDisplay = false)
{
    const std::lock_guard<std::mutex> lock(starterMutex);
    // A replacement starter is asked before the display check, so it sees requests on a machine
    // without one too. It runs with the mutex held and must not start a program or replace the
    // starter itself: the mutex is not recursive and the call would deadlock.
    if (auto& starter = starterOverride())
        return starter(arguments);
    if (needsDisplay && !hasDisplay())
    {
        writeLogLineDirect("No display: " + arguments[0] + " is not started", QXVLogLevel::INFO);
        return false;
    }

    auto& programs = startedPrograms();
    // Ended processes are dropped only here, when the next program is started, so the last ones
    // stay in the list until then.
    programs.erase(
        std::remove_if(programs.begin(), programs.end(), [](const auto& p) { return !p->isRunning(); }),
        programs.end());
    auto process = std::make_unique<juce::ChildProcess>();
    // The arguments go as a list, so a path with spaces needs no quoting. Success means that the
    // process was started, not that the page or folder was shown.
    if (!process->start(arguments, 0))
        return false;
    programs.push_back(std::move(process));
    return true;
}

juce::String storedOr(const QXVGlobalInfoInterface* settings, const juce::Identifier& key,
                      const juce::String& fallback)
{
    if (settings == nullptr)
        return fallback;
    const auto stored = settings->getProperty(key, {}).toString().trim();
    if (stored.isEmpty() || !isAllowedServiceUrl(stored))
        return fallback;
    // Page paths begin with a slash, so a stored base ending in "/" would otherwise give
    // "//support". The fallback is returned as it stands and must have no slash at its end.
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

const juce::String& manualPagePath()
{
    static const juce::String path("/tessaly-manual");
    return path;
}

bool isAllowedServiceUrl(const juce::String& url)
{
    return qxv::net::isAllowedServiceUrl(url);
}

juce::String siteBaseUrl(const QXVGlobalInfoInterface* settings)
{
    return storedOr(settings, globalSettingsKeys().SITE_URL, defaultSiteUrl());
}

namespace
{
// The back-end's address setting in force.
const juce::Identifier& backendKey(const QXVGlobalInfoInterface& settings)
{
    // Only the setting in force is read: with staging on, a stored production address has no
    // effect, either here or in isServerSet.
    const auto& keys = globalSettingsKeys();
    return settings.isPointingToStaging() ? keys.STAGING_BACKEND_URL : keys.BACKEND_URL;
}
} // namespace

juce::String backendBaseUrl(const QXVGlobalInfoInterface* settings)
{
    // Binds to one of two function-local statics, so the reference stays valid without a copy.
    const auto& fallback = settings != nullptr && settings->isPointingToStaging() ? defaultStagingBackendUrl()
                                                                                  : defaultBackendUrl();
    return settings != nullptr ? storedOr(settings, backendKey(*settings), fallback) : fallback;
}

bool isServerSet(const QXVGlobalInfoInterface* settings)
{
    // The empty fallback turns storedOr into a test: a missing or refused address comes back
    // empty, so only an accepted one counts as set. Storing the default address itself also
    // counts.
    return settings != nullptr && storedOr(settings, backendKey(*settings), {}).isNotEmpty();
}

juce::URL supportPage(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(siteBaseUrl(settings) + supportPagePath());
}

juce::URL accountPage(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(siteBaseUrl(settings) + accountPagePath());
}

juce::URL manualPage(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(siteBaseUrl(settings) + manualPagePath());
}

bool openWebPage(const juce::URL& page)
{
    // The checks run on the very text that is handed over, query parameters included. Schemes
    // other than http and https are refused, so a "file:" address is not opened from here.
    const auto text = page.toString(true);
    const auto address = qxv::net::parseAddress(text);
    const bool web = address.scheme.equalsIgnoreCase("http") || address.scheme.equalsIgnoreCase("https");
    // No control characters: the text goes to another program as it is.
    if (!web || address.host.isEmpty() || text.containsAnyOf("\r\n\t"))
        return false;
    return startProgram({"xdg-open", text});
}

bool revealInFileBrowser(const juce::File& item)
{
    const auto path = item.getFullPathName();
    if (!juce::File::isAbsolutePath(path) || !item.exists())
        return false;
    // No control characters in what goes to the other program.
    const auto folder = item.isDirectory() ? item : item.getParentDirectory();
    if (folder.getFullPathName().containsAnyOf("\r\n\t"))
        return false;
    return startProgram({"xdg-open", folder.getFullPathName()}, true);
}

ProgramStarter setProgramStarterForTesting(ProgramStarter starter)
{
    const std::lock_guard<std::mutex> lock(starterMutex);
    // The old starter is handed back so that a test can put it back afterwards; setting an empty
    // one brings back the real process start.
    auto previous = std::move(starterOverride());
    starterOverride() = std::move(starter);
    return previous;
}
} // namespace QXVSiteLinks

juce::URL getProductPageUrl(const QXVGlobalInfoInterface* settings)
{
    return juce::URL(QXVSiteLinks::siteBaseUrl(settings) + QXVSiteLinks::productPagePath());
}
