/*
 * Supplies the fixed file names of content items, with the preview and pack image names taken from
 * QXVDefaultContent, and checks character by character whether a text has the shape of a uuid.
 */
#include "QXVContentFileNames.h"

#include "constants/QXVDefaultContent.h"

std::string wavetableContentFileName()
{
    return "wavetable.rz_table";
}

std::string sampleContentFileName()
{
    return "sample.rz_wav";
}

std::string presetFileName()
{
    return "preset.xml";
}

const juce::String& previewFileName()
{
    return QXVDefaultContent::previewFile();
}

const juce::String& packImageFileName()
{
    return QXVDefaultContent::primaryImageFile();
}

bool isContentUuid(const std::string& text)
{
    constexpr size_t length = 36;
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        // The dashes sit where the digit groups end: 8, then 8 + 1 + 4 = 13, then 18 and 23. Both
        // upper and lower case hexadecimal digits pass elsewhere.
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
                return false;
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool isContentUuid(const juce::String& text)
{
    // Anything longer than a uuid is refused before it is converted.
    return text.length() == 36 && isContentUuid(text.toStdString());
}
