#pragma once

// The characters of XML names and spaces as this system writes them (ASCII
// names only), shared by the checked parse and the direct tree reader. Pure
// functions: any thread.
namespace QXVXmlNames
{
inline bool isNameStart(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

inline bool isNameBody(char c) noexcept
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

inline bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace QXVXmlNames
