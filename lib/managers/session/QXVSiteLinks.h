#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class QXVGlobalInfoInterface;

// The maker's web site and back-end. Their base URLs are settings
// ("SITE_URL", "BACKEND_URL", "STAGING_BACKEND_URL"); a stored URL is used only
// when it is https, or plain http to a loopback host, else the built-in one is.
namespace QXVSiteLinks
{
const juce::String& defaultSiteUrl();
const juce::String& defaultBackendUrl();
const juce::String& defaultStagingBackendUrl();

// Paths of the support page, the account page and the product page on the web site.
const juce::String& supportPagePath();
const juce::String& accountPagePath();
const juce::String& productPagePath();
// The path of the product's online manual.
const juce::String& manualPagePath();

// https with a host, or http to localhost, 127.x.x.x or [::1]; no user part.
bool isAllowedServiceUrl(const juce::String& url);

// The base URLs in force (settings may be null: the built-in ones).
juce::String siteBaseUrl(const QXVGlobalInfoInterface* settings);
// The staging back-end while "POINT_TO_STAGING" is on, else the production one.
// With no server set, the built-in placeholder (nothing answers there).
juce::String backendBaseUrl(const QXVGlobalInfoInterface* settings);
// Whether a server is set: the back-end's address setting in force
// ("STAGING_BACKEND_URL" while "POINT_TO_STAGING" is on, else "BACKEND_URL")
// holds an address the rule above allows. Without one, no request is sent.
bool isServerSet(const QXVGlobalInfoInterface* settings);

juce::URL supportPage(const QXVGlobalInfoInterface* settings);
juce::URL accountPage(const QXVGlobalInfoInterface* settings);
juce::URL manualPage(const QXVGlobalInfoInterface* settings);

// Opens an http or https page in the desktop's browser: runs xdg-open with the
// URL as its only argument (no shell). Anything else is refused. False when
// refused or when the program could not be started.
bool openWebPage(const juce::URL& page);

// Shows an existing item in the desktop's file browser: runs xdg-open with
// the folder (a file's own folder) as its only argument. False when nothing
// exists there, the path is not absolute, the folder's path holds a control
// character, there is no display (logged) or the program could not be started.
bool revealInFileBrowser(const juce::File& item);

// Replaces starting the program (the argument list, program first) and
// returns the previous replacement; null restores the real start.
using ProgramStarter = std::function<bool(const juce::StringArray& arguments)>;
ProgramStarter setProgramStarterForTesting(ProgramStarter starter);
} // namespace QXVSiteLinks

// The product's page on the maker's web site: the site address in force
// ("SITE_URL" under the rule above; settings may be null) and "/products/tessaly".
juce::URL getProductPageUrl(const QXVGlobalInfoInterface* settings);
