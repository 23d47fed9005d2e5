#include "QXVChangelogViewport.h"

#include "constants/QXVFonts.h"
#include "core/QXVSupportFolders.h"

#include <cmath>

namespace
{
constexpr juce::uint32 retryIntervalMs = 1000;

bool isVersionHeading(const juce::String& trimmed)
{
    return trimmed.containsChar('.') && trimmed.containsOnly("0123456789.");
}
} // namespace

QXVChangelogViewport::ChangelogComponent::ChangelogComponent()
{
    setInterceptsMouseClicks(false, false);
}

QXVChangelogViewport::ChangelogComponent::~ChangelogComponent() = default;

void QXVChangelogViewport::ChangelogComponent::paint(juce::Graphics& g)
{
    layout.draw(g, juce::Rectangle<float>(static_cast<float>(textInset), 0.0f, static_cast<float>(getWidth()),
                                          static_cast<float>(getHeight())));
}

QXVChangelogViewport::QXVChangelogViewport(QXVProcessorInterface* processorInterface, juce::String versionText)
    : QXVComponent(processorInterface), version(std::move(versionText))
{
    viewport.setWantsKeyboardFocus(false);
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false, true, false);
    viewport.setScrollBarThickness(scrollBarThickness);
    auto& bar = viewport.getVerticalScrollBar();
    bar.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(barBackground));
    bar.setColour(juce::ScrollBar::thumbColourId, juce::Colour(barThumb));
    addAndMakeVisible(viewport);
}

QXVChangelogViewport::~QXVChangelogViewport()
{
    viewport.setViewedComponent(nullptr, false);
}

void QXVChangelogViewport::resized()
{
    viewport.setBounds(getLocalBounds());
    // A text read earlier follows a new width.
    if (hasText)
        layOut();
}

void QXVChangelogViewport::paint(juce::Graphics&)
{
    buildIfNeeded();
}

bool QXVChangelogViewport::buildIfNeeded()
{
    if (hasText)
        return true;
    const auto now = juce::Time::getMillisecondCounter();
    if (readAttempts > 0 && now - lastAttemptMs < retryIntervalMs)
        return false;
    ++readAttempts;
    lastAttemptMs = now;

    const auto file = getChangelogFile(version);
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(maxFileBytes));
    const auto fileText = decodeUtf8(static_cast<const char*>(bytes.getData()), bytes.getSize()).trim();
    if (fileText.isEmpty())
        return false;
    text = makeText(fileText);
    hasText = true;
    layOut();
    return true;
}

void QXVChangelogViewport::layOut()
{
    const int width = getWidth();
    content.layout.createLayout(text, static_cast<float>(juce::jmax(1, width - scrollBarThickness - widthReserve)));
    content.setBounds(content.getX(), content.getY(), juce::jmax(0, width - scrollBarThickness),
                      juce::roundToInt(content.layout.getHeight()) + 16);
    content.setVisible(true);
    content.repaint();
}

juce::AttributedString QXVChangelogViewport::makeText(const juce::String& fileText)
{
    const auto& body = QXVFonts::inter10();
    const auto& heading = QXVFonts::inter14();
    const auto colour = juce::Colour(textColour);

    juce::AttributedString result;
    result.setLineSpacing(0.0f);
    result.setJustification(juce::Justification::topLeft);
    result.setWordWrap(juce::AttributedString::byWord);
    result.setReadingDirection(juce::AttributedString::natural);

    const auto unified = fileText.trim().replace("\r\n", "\n").replaceCharacter('\r', '\n');
    juce::StringArray lines;
    lines.addTokens(unified, "\n", "");
    for (int k = 0; k < lines.size(); ++k)
    {
        const auto& line = lines[k];
        const auto trimmed = line.trim();
        if (isVersionHeading(trimmed))
        {
            if (k > 0)
                result.append("\n", body, colour);
            result.append(trimmed + "\n", heading, colour);
        }
        else
            result.append(line + "\n", body, colour);
    }
    result.setColour(colour);
    return result;
}

juce::String QXVChangelogViewport::decodeUtf8(const char* data, size_t size)
{
    juce::String out;
    if (data == nullptr || size == 0)
        return out;
    out.preallocateBytes(size + 16);
    const auto* p = reinterpret_cast<const juce::uint8*>(data);
    size_t i = 0;
    const juce::juce_wchar replacement = 0xfffd;
    // Appended in chunks: one character at a time grows the string too often.
    juce::Array<juce::juce_wchar> chunk;
    chunk.ensureStorageAllocated(4096);
    const auto flush = [&]
    {
        chunk.add(0);
        out += juce::String(juce::CharPointer_UTF32(reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(
            chunk.getRawDataPointer())));
        chunk.clearQuick();
    };
    while (i < size)
    {
        const juce::uint8 lead = p[i];
        juce::juce_wchar c = replacement;
        size_t length = 1;
        if (lead < 0x80)
            c = lead;
        else
        {
            int extra = 0;
            juce::juce_wchar minimum = 0;
            if ((lead & 0xe0) == 0xc0)
                extra = 1, c = lead & 0x1f, minimum = 0x80;
            else if ((lead & 0xf0) == 0xe0)
                extra = 2, c = lead & 0x0f, minimum = 0x800;
            else if ((lead & 0xf8) == 0xf0)
                extra = 3, c = lead & 0x07, minimum = 0x10000;
            bool valid = extra > 0;
            if (valid)
            {
                for (int k = 1; k <= extra; ++k)
                {
                    if (i + static_cast<size_t>(k) >= size || (p[i + static_cast<size_t>(k)] & 0xc0) != 0x80)
                    {
                        valid = false;
                        break;
                    }
                    c = (c << 6) | (p[i + static_cast<size_t>(k)] & 0x3f);
                }
            }
            if (valid && (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)))
                valid = false;
            if (valid)
                length = static_cast<size_t>(extra) + 1;
            else
                c = replacement;
        }
        // A NUL would end the text: it is shown as the replacement too.
        chunk.add(c == 0 ? replacement : c);
        if (chunk.size() >= 4095)
            flush();
        i += length;
    }
    flush();
    return out;
}
