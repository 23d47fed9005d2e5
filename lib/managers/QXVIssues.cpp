#include "QXVIssues.h"

#include "managers/QXVSiteLinks.h"

#include <cstdlib>

namespace QXVIssues
{
namespace
{
// 330 x 70 icons; the symbol sits in a 70 x 70 square at the left.
const char warningTriangleSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"330\" height=\"70\" viewBox=\"0 0 330 70\">"
    "<path d=\"M35 6 L66 62 L4 62 Z\" fill=\"none\" stroke=\"#F2B84B\" stroke-width=\"4\" "
    "stroke-linejoin=\"round\"/>"
    "<rect x=\"32.5\" y=\"24\" width=\"5\" height=\"22\" rx=\"2\" fill=\"#F2B84B\"/>"
    "<circle cx=\"35\" cy=\"53\" r=\"3\" fill=\"#F2B84B\"/></svg>";

const char bellSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"330\" height=\"70\" viewBox=\"0 0 330 70\">"
    "<path d=\"M35 8 C23 8 18 18 18 30 L18 44 L12 52 L58 52 L52 44 L52 30 C52 18 47 8 35 8 Z\" fill=\"none\" "
    "stroke=\"#8FD3F4\" stroke-width=\"4\" stroke-linejoin=\"round\"/>"
    "<circle cx=\"35\" cy=\"59\" r=\"5\" fill=\"#8FD3F4\"/></svg>";
} // namespace

Icon warningTriangleIcon()
{
    return {warningTriangleSvg, sizeof(warningTriangleSvg) - 1};
}

Icon bellIcon()
{
    return {bellSvg, sizeof(bellSvg) - 1};
}

std::vector<IssueBase::ButtonDescription> Notification::getButtonDescriptions()
{
    return {{"OK", [] { return true; }}};
}

juce::String NoDiskAccess::installerDownloadUrl()
{
    if (const char* value = std::getenv("TESSALY_INSTALLER_URL"); value != nullptr && *value != 0)
        return juce::String::fromUTF8(value);
    return QXVSiteLinks::accountPage(nullptr).toString(false);
}

std::vector<IssueBase::ButtonDescription> NoDiskAccess::getButtonDescriptions()
{
    return {{"Download installer", []
             {
                 QXVSiteLinks::openWebPage(juce::URL(installerDownloadUrl()));
                 return false;
             }}};
}
} // namespace QXVIssues
