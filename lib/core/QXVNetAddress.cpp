/*
 * Splits an address text into its parts and decides from them whether it may be contacted and how
 * it is written to a log. Both the service check and the log form start from parseAddress, so they
 * agree on where the authority ends. The functions share no state and report unusable text through
 * empty fields or false.
 */
#include "QXVNetAddress.h"

namespace qxv::net
{
Address parseAddress(const juce::String& url)
{
    Address address;
    const int schemeEnd = url.indexOf("://");
    // Covers a missing separator (-1) and an empty scheme (0); the empty scheme returned here
    // tells callers that nothing was parsed.
    if (schemeEnd <= 0)
        return address;
    const auto scheme = url.substring(0, schemeEnd);
    if (!scheme.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return address;
    address.scheme = scheme;

    const auto rest = url.substring(schemeEnd + 3);
    const int end = rest.indexOfAnyOf("/?#");
    address.authority = end < 0 ? rest : rest.substring(0, end);
    if (end >= 0 && rest[end] == '/')
    {
        const auto afterAuthority = rest.substring(end);
        const int queryStart = afterAuthority.indexOfAnyOf("?#");
        address.path = queryStart < 0 ? afterAuthority : afterAuthority.substring(0, queryStart);
    }

    auto hostAndPort = address.authority;
    // The last "@" ends the user part, so "a@b@host" yields "host".
    if (const int at = hostAndPort.lastIndexOfChar('@'); at >= 0)
    {
        address.hasUserPart = true;
        hostAndPort = hostAndPort.substring(at + 1);
    }

    juce::String portText;
    // Brackets come first because an IPv6 literal contains colons itself: "[::1]:8080" gives host
    // "[::1]" and port text "8080".
    if (hostAndPort.startsWithChar('['))
    {
        address.host = hostAndPort.upToFirstOccurrenceOf("]", true, false);
        portText = hostAndPort.fromFirstOccurrenceOf("]:", false, false);
    }
    else
    {
        address.host = hostAndPort.upToFirstOccurrenceOf(":", false, false);
        portText = hostAndPort.fromFirstOccurrenceOf(":", false, false);
    }

    // At most five digits, so getIntValue cannot overflow.
    if (portText.isNotEmpty() && portText.containsOnly("0123456789") && portText.length() <= 5)
        address.port = portText.getIntValue();
    else if (scheme.equalsIgnoreCase("https"))
        address.port = 443;
    else if (scheme.equalsIgnoreCase("http"))
        address.port = 80;
    return address;
}

bool isLoopbackLiteral(const juce::String& host)
{
    if (host == "[::1]")
        return true;
    // 127.0.0.0/8 written as four decimal parts.
    juce::StringArray parts;
    parts.addTokens(host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    // Empty parts survive the split, so "127..0.1" has four parts and is refused here.
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly("0123456789") ||
            part.getIntValue() > 255)
            return false;
    return true;
}

bool isLoopbackHost(const juce::String& host)
{
    return host.equalsIgnoreCase("localhost") || isLoopbackLiteral(host);
}

bool isAllowedServiceUrl(const juce::String& url)
{
    const auto address = parseAddress(url);
    if (address.host.isEmpty() || address.hasUserPart || address.authority.containsAnyOf(" \t\r\n"))
        return false;
    if (address.scheme.equalsIgnoreCase("https"))
        return true;
    return address.scheme.equalsIgnoreCase("http") && isLoopbackHost(address.host);
}

juce::String withoutQuery(const juce::String& url)
{
    const int end = url.indexOfAnyOf("?#");
    return end < 0 ? url : url.substring(0, end);
}

juce::String addressForLog(const juce::String& url)
{
    const auto address = parseAddress(url);
    if (address.scheme.isEmpty())
        return withoutQuery(url).upToFirstOccurrenceOf("@", false, false);
    auto authority = address.authority;
    if (address.hasUserPart)
        authority = authority.fromLastOccurrenceOf("@", false, false);
    return address.scheme + "://" + authority + address.path;
}
} // namespace qxv::net
