#pragma once

#include <juce_core/juce_core.h>

// Reading web addresses that come from settings or from the back-end, and the
// rule of which ones the system contacts.
namespace qxv::net
{
struct Address
{
    juce::String scheme;    // as written ("" when the text has no "scheme://")
    juce::String authority; // between "//" and the path, query or fragment
    juce::String host;      // without user part and port; an IPv6 literal keeps its brackets
    int port = 0;           // the given port, else 443 for https, 80 for http, 0 otherwise
    bool hasUserPart = false;
    juce::String path; // from the first "/" after the authority up to "?" or "#"
};

// Splits an address; an empty scheme when the text is no absolute address.
Address parseAddress(const juce::String& url);

// localhost, 127.x.x.x (four decimal parts) or [::1].
bool isLoopbackHost(const juce::String& host);

// 127.x.x.x or [::1]: a loopback host that needs no name lookup.
bool isLoopbackLiteral(const juce::String& host);

// https with a host, or http to a loopback host; no user part, no blanks.
bool isAllowedServiceUrl(const juce::String& url);

// The address as it may be logged: scheme, host, port and path, without the
// user part, the query and the fragment.
juce::String addressForLog(const juce::String& url);

// The text before the first "?" or "#".
juce::String withoutQuery(const juce::String& url);
} // namespace qxv::net
