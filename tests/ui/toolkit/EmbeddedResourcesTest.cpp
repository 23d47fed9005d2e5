/*
 * Checks the embedded resources of QXVBinaryData in both directions: from its index to the lookup,
 * the files in the source tree and the expected identifiers, and from the lists of expected
 * identifiers back to the lookup. The helpers recompute independently what the tests compare
 * against: the identifier of a file name, the hash of a name, the place of a source file and the
 * strength of a harmonic. The index is walked by position or through indexIdentifiers(), and the
 * suffix of an identifier then decides which check its bytes get. The default wave file is also
 * taken apart chunk by chunk, and its samples are measured.
 */
#include "ResourceTable.h"

#include "support/SourceTree.h"
#include "ui/UiTestSupport.h"
#include "ui/toolkit/QXVSvg.h"

#include <QXVBinaryData.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tessaly::test::ui;

namespace
{
// The identifier of a resource file: blanks and dots become "_", every other
// character but letters, digits and "_" is dropped, and a leading digit gets
// a "_" in front.
std::string identifierOf(const std::string& fileName)
{
    std::string identifier;
    // "Inter-SemiBold-slnt=0.ttf" loses its hyphens and "=", and its dot becomes "_", giving
    // "InterSemiBoldslnt0_ttf". The explicit ranges keep the result independent of the locale.
    for (char c : fileName)
    {
        if (c == ' ' || c == '.')
            identifier += '_';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            identifier += c;
    }
    // Tested after the loop, so it is the first kept character that counts: "2x_icon.svg" has
    // become "2x_icon_svg" here and ends as "_2x_icon_svg".
    if (!identifier.empty() && identifier[0] >= '0' && identifier[0] <= '9')
        identifier.insert(identifier.begin(), '_');
    return identifier;
}

// The lookup's hash: h = 31 h + the byte as a signed value, wrapping in 32 bits.
std::uint32_t nameHash(const char* name)
{
    // Unsigned, so that overflow wraps by definition. "ab" gives 97, then 31 * 97 + 98 = 3105. The
    // name must not be null.
    std::uint32_t h = 0;
    for (const char* p = name; *p != 0; ++p)
        h = 31u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    return h;
}

std::vector<std::string> indexIdentifiers()
{
    std::vector<std::string> names;
    for (int i = 0; i < QXVBinaryData::namedResourceListSize; ++i)
        names.emplace_back(QXVBinaryData::namedResourceList[i]);
    return names;
}

// The dot of the file name is a "_" by now, so the suffix follows the last one:
// "Saw_Square_Sine_wav" gives "wav". Without a "_", rfind gives npos, npos + 1 wraps to 0 and the
// identifier comes back whole.
std::string extensionOf(const std::string& identifier)
{
    return identifier.substr(identifier.rfind('_') + 1);
}

// Where a resource's file lies in the source tree (fonts under their committed names).
juce::File sourceFileOf(const std::string& originalName)
{
    // The keys are the original file names as the index records them. A font without an entry here
    // would be looked for in icons/, so a font embedded under another name than its committed one
    // needs a line.
    static const std::map<std::string, const char*> fonts = {
        {"Inter-SemiBold-slnt=0.ttf", "fonts/Inter-SemiBold.ttf"},
        {"Shapiro95SuperExtd.ttf", "fonts/TessalyWide-ExtraBold.ttf"},
        {"MPLUSRounded1c-Medium.ttf", "fonts/DejaVuSans.ttf"},
        {"A2RGMONO-Medium.otf", "fonts/MplusCodeLatin50-Medium.otf"}};
    const auto resources = tessaly::test::repositoryRoot().getChildFile("resources");
    const auto font = fonts.find(originalName);
    if (font != fonts.end())
        return resources.getChildFile(font->second);
    // The texts lie in the folder itself, the icons in icons/.
    if (juce::File::createFileWithoutCheckingPath(originalName).getFileExtension() == ".txt")
        return resources.getChildFile(originalName);
    return resources.getChildFile("icons").getChildFile(originalName);
}

// Copies the bytes because a field inside a char array need not be aligned for an integer. Four
// bytes must be readable at data.
std::uint32_t readLittle32(const char* data)
{
    std::uint32_t value = 0;
    std::memcpy(&value, data, 4);
    return value;
}

std::uint16_t readLittle16(const char* data)
{
    std::uint16_t value = 0;
    std::memcpy(&value, data, 2);
    return value;
}

// The amplitude of harmonic n of one period, by a plain transform over exactly
// that period (so neighbouring harmonics do not leak into each other).
double harmonicAmplitude(const float* period, int length, int n)
{
    double re = 0.0, im = 0.0;
    // Harmonic n makes n full turns over the period. Sine and cosine sums together make the result
    // independent of the phase at which the period starts.
    const double step = 2.0 * 3.14159265358979323846 * n / length;
    for (int i = 0; i < length; ++i)
    {
        re += period[i] * std::cos(step * i);
        im -= period[i] * std::sin(step * i);
    }
    // The factor 2 / length turns the sums into an amplitude: a sine of height 1 sums to length /
    // 2 and so gives 1. This holds for n above 0 and below length / 2.
    return 2.0 * std::sqrt(re * re + im * im) / length;
}
} // namespace

TEST(EmbeddedResources, IdentifiersFollowTheRuleAndEveryOneIsOfTheTable)
{
    const struct
    {
        const char* fileName;
        const char* identifier;
    } cases[] = {{"Inter-SemiBold-slnt=0.ttf", "InterSemiBoldslnt0_ttf"},
                 {"A2RGMONO-Medium.otf", "A2RGMONOMedium_otf"},
                 {"Saw Square Sine.wav", "Saw_Square_Sine_wav"},
                 {"2x_icon.svg", "_2x_icon_svg"},
                 {"MPLUSRounded1c-Medium.ttf", "MPLUSRounded1cMedium_ttf"}};
    // The helper is checked on fixed names first, since the loop over the index relies on it.
    for (const auto& c : cases)
        EXPECT_EQ(identifierOf(c.fileName), c.identifier) << c.fileName;

    // The index pairs every identifier with the file it was made from.
    ASSERT_GT(QXVBinaryData::namedResourceListSize, 0);
    // The two iterators come from separate calls, so viewResourceIdentifiers() has to hand out the
    // same container each time. The set drops duplicates, which is why equal sizes below mean that
    // no name is repeated.
    const std::set<std::string> table(viewResourceIdentifiers().begin(), viewResourceIdentifiers().end());
    EXPECT_EQ(table.size(), viewResourceIdentifiers().size()) << "the table names each resource once";
    std::set<std::string> seen;
    std::set<std::uint32_t> hashes;
    for (int i = 0; i < QXVBinaryData::namedResourceListSize; ++i)
    {
        const std::string identifier = QXVBinaryData::namedResourceList[i];
        const std::string fileName = QXVBinaryData::originalFilenames[i];
        EXPECT_EQ(identifierOf(fileName), identifier) << fileName;
        EXPECT_EQ(table.count(identifier), 1u) << "not a resource of the editor: " << identifier;
        EXPECT_TRUE(seen.insert(identifier).second) << identifier;
        // Two names with one hash could not be told apart by the hash alone; insert() reports
        // false in .second when the value is already there.
        EXPECT_TRUE(hashes.insert(nameHash(identifier.c_str())).second) << identifier;
        const auto extension = extensionOf(identifier);
        // The test of each kind below has one branch for each of these suffixes and no final else,
        // so a new suffix needs a branch there too or its bytes go unchecked.
        EXPECT_TRUE(extension == "svg" || extension == "png" || extension == "ttf" || extension == "otf" ||
                    extension == "wav" || extension == "txt" || extension == "xml")
            << identifier;
    }
    // The fonts are embedded under the names of their build-time copies.
    EXPECT_STREQ(QXVBinaryData::getNamedResourceOriginalFilename("InterSemiBoldslnt0_ttf"),
                 "Inter-SemiBold-slnt=0.ttf");
    EXPECT_STREQ(QXVBinaryData::getNamedResourceOriginalFilename("A2RGMONOMedium_otf"),
                 "A2RGMONO-Medium.otf");
    EXPECT_STREQ(QXVBinaryData::getNamedResourceOriginalFilename("Saw_Square_Sine_wav"),
                 "Saw Square Sine.wav");
    EXPECT_EQ(QXVBinaryData::getNamedResourceOriginalFilename("No_Such_Resource_svg"), nullptr);
}

TEST(EmbeddedResources, LookupGivesEachResourceItsBytesAndNothingForOtherNames)
{
    for (const auto& identifier : indexIdentifiers())
    {
        SCOPED_TRACE(identifier);
        // Starts at an impossible size, so a lookup that leaves it untouched fails the check
        // below.
        int size = -1;
        const char* data = QXVBinaryData::getNamedResource(identifier.c_str(), size);
        ASSERT_NE(data, nullptr);
        ASSERT_GT(size, 0);
        // A std::string must not be built from null, so this relies on each identifier of the
        // index having an original name.
        const std::string original = QXVBinaryData::getNamedResourceOriginalFilename(identifier.c_str());
        if (extensionOf(identifier) == "wav" || extensionOf(identifier) == "xml")
            continue; // written by the build, checked below
        if (extensionOf(identifier) == "png")
        {
            // Drawn by the build's resource maker (whose own tests check the drawing).
            EXPECT_TRUE(juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size)).isValid());
            continue;
        }
        juce::MemoryBlock file;
        ASSERT_TRUE(sourceFileOf(original).loadFileAsData(file)) << sourceFileOf(original).getFullPathName();
        // Must hold before the comparison, which reads file.getSize() bytes from both sides.
        ASSERT_EQ(file.getSize(), static_cast<size_t>(size));
        EXPECT_EQ(std::memcmp(file.getData(), data, file.getSize()), 0);
    }
    // Besides null and the empty name, a file name instead of its identifier and an identifier in
    // the wrong case must both find nothing.
    for (const char* name :
         {static_cast<const char*>(nullptr), "", "Saw Square Sine.wav", "saw_square_sine_wav"})
    {
        // Any value but 0 would do: it shows that a failed lookup resets the size.
        int size = 123;
        EXPECT_EQ(QXVBinaryData::getNamedResource(name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ(size, 0);
    }
}

TEST(EmbeddedResources, EachKindHoldsWhatItsSuffixSays)
{
    for (const auto& identifier : indexIdentifiers())
    {
        SCOPED_TRACE(identifier);
        int size = 0;
        const char* data = QXVBinaryData::getNamedResource(identifier.c_str(), size);
        ASSERT_NE(data, nullptr);
        const auto extension = extensionOf(identifier);
        // Twelve bytes reach to the end of the "WAVE" tag at offset 8; min() keeps a shorter
        // resource from being read past its end.
        const std::string head(data, static_cast<size_t>(std::min(size, 12)));
        if (extension == "svg")
        {
            EXPECT_EQ(head.substr(0, 4), "<svg");
            QXVSvg icon(data, static_cast<size_t>(size));
            icon.parseIfPending();
            ASSERT_NE(icon.getDrawable(), nullptr);
            // An icon can parse and still draw nothing, which an empty outline reveals.
            EXPECT_FALSE(icon.getDrawable()->getOutlineAsPath().isEmpty());
        }
        else if (extension == "png")
        {
            EXPECT_TRUE(juce::ImageCache::getFromMemory(data, size).isValid());
        }
        else if (extension == "ttf")
        {
            // The length is given because the literal starts with a zero byte, at which a plain C
            // string would end.
            EXPECT_EQ(head.substr(0, 4), std::string("\x00\x01\x00\x00", 4));
        }
        else if (extension == "otf")
        {
            EXPECT_EQ(head.substr(0, 4), "OTTO");
        }
        else if (extension == "txt")
        {
            // UTF-8 text with a first line.
            const juce::String text = juce::String::fromUTF8(data, size);
            EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(data, size));
            // An empty text gives no lines, and index 0 of an empty StringArray is an empty
            // string, so that case fails the check without reading out of range.
            EXPECT_TRUE(juce::StringArray::fromLines(text)[0].trim().isNotEmpty());
        }
        else if (extension == "xml")
        {
            // A factory curve preset.
            const auto xml = juce::parseXML(juce::String::fromUTF8(data, size));
            ASSERT_NE(xml, nullptr);
            EXPECT_EQ(xml->getTagName(), "CurvePreset");
        }
        else if (extension == "wav")
        {
            EXPECT_EQ(head.substr(0, 4), "RIFF");
            EXPECT_EQ(head.substr(8, 4), "WAVE");
        }
    }
    // Exact sizes tie the test to these very font files; replacing a font means changing its
    // number here.
    EXPECT_EQ(QXVBinaryData::InterSemiBoldslnt0_ttfSize, 315720);
    EXPECT_EQ(QXVBinaryData::MPLUSRounded1cMedium_ttfSize, 759720);
    EXPECT_EQ(QXVBinaryData::A2RGMONOMedium_otfSize, 47888);
}

TEST(EmbeddedResources, TheDefaultWaveFileHasItsFormAndItsThreeShapes)
{
    const char* data = QXVBinaryData::Saw_Square_Sine_wav;
    // The whole file adds up to this: 12 + 60 + 24 + 8 + 524288 * 4 = 2097256. Asserted first
    // because the reads below use fixed offsets.
    ASSERT_EQ(QXVBinaryData::Saw_Square_Sine_wavSize, 2097256);
    // RIFF header, a 52-byte JUNK chunk, the 16-byte format chunk, the data chunk.
    EXPECT_EQ(std::string(data, 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes.
    EXPECT_EQ(readLittle32(data + 4), 2097256u - 8u);
    EXPECT_EQ(std::string(data + 8, 4), "WAVE");
    EXPECT_EQ(std::string(data + 12, 4), "JUNK");
    EXPECT_EQ(readLittle32(data + 16), 52u);
    // Skips the 12-byte RIFF header and the JUNK chunk, whose 8-byte header and 52 bytes make 60.
    const char* format = data + 12 + 60;
    EXPECT_EQ(std::string(format, 4), "fmt ");
    EXPECT_EQ(readLittle32(format + 4), 16u);
    EXPECT_EQ(readLittle16(format + 8), 3u);       // IEEE float
    EXPECT_EQ(readLittle16(format + 10), 1u);      // one channel
    EXPECT_EQ(readLittle32(format + 12), 44100u);  // frames per second
    // 44100 frames of 4 bytes each.
    EXPECT_EQ(readLittle32(format + 16), 176400u); // bytes per second
    EXPECT_EQ(readLittle16(format + 20), 4u);      // block align
    EXPECT_EQ(readLittle16(format + 22), 32u);     // bits
    const char* dataChunk = format + 24;
    EXPECT_EQ(std::string(dataChunk, 4), "data");
    ASSERT_EQ(readLittle32(dataChunk + 4), 524288u * 4u);

    // 524288 samples / 2048 make 256 frames, so 255 is the last valid index and frame 128 starts
    // at sample 262144.
    constexpr int frameLength = 2048;
    std::vector<float> samples(524288);
    std::memcpy(samples.data(), dataChunk + 8, samples.size() * sizeof(float));
    const auto frame = [&](int index) { return samples.data() + static_cast<size_t>(index) * frameLength; };
    // The floor keeps the logarithm finite for a harmonic of exactly zero, which comes out as -240
    // dB.
    const auto decibels = [](double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); };

    // Frame 0, a sawtooth: harmonic n at 1/n of the fundamental.
    const double saw1 = harmonicAmplitude(frame(0), frameLength, 1);
    // Levels are relative to the fundamental, so the loudness of the frame does not matter:
    // harmonic 2 is expected near -6.02 dB.
    for (int n = 2; n <= 16; ++n)
        EXPECT_NEAR(decibels(harmonicAmplitude(frame(0), frameLength, n) / saw1), decibels(1.0 / n), 0.5)
            << n;
    // Frame 128, a square: odd harmonics only.
    const double square1 = harmonicAmplitude(frame(128), frameLength, 1);
    for (int n = 2; n <= 32; ++n)
    {
        // For n = 3 the expected level is 1/3, about -9.54 dB; an even harmonic must stay below a
        // thousandth of the fundamental, -60 dB.
        const double level = decibels(harmonicAmplitude(frame(128), frameLength, n) / square1);
        if (n % 2 == 0)
        {
            EXPECT_LT(level, -60.0) << n;
        }
        else
            EXPECT_NEAR(level, decibels(1.0 / n), 0.5) << n;
    }
    // Frame 255, a sine: one harmonic.
    const double sine1 = harmonicAmplitude(frame(255), frameLength, 1);
    // The ratios below say nothing about loudness, so this sets a least level; a sine of height 1
    // would give 1.
    EXPECT_GT(sine1, 0.5);
    for (int n = 2; n <= 64; ++n)
        EXPECT_LT(decibels(harmonicAmplitude(frame(255), frameLength, n) / sine1), -60.0) << n;
    // Every frame begins with its negative half.
    for (int index : {0, 128, 255})
        EXPECT_LT(frame(index)[frameLength / 4], 0.0f) << index;
}

TEST(EmbeddedResources, TheToolkitsResourcesAreEmbedded)
{
    for (const char* identifier : toolkitResourceIdentifiers())
    {
        int size = 0;
        EXPECT_NE(QXVBinaryData::getNamedResource(identifier, size), nullptr) << identifier;
    }
}

// Every resource a view draws is embedded.
TEST(EmbeddedResources, EveryResourceOfTheViewsIsEmbedded)
{
    // Gathers the names so that one failure lists all that are missing. Together with the table
    // check over the index in the first test, this holds the table and the index to the same set
    // of names.
    std::string missing;
    for (const char* identifier : viewResourceIdentifiers())
    {
        int size = 0;
        if (QXVBinaryData::getNamedResource(identifier, size) == nullptr || size <= 0)
            missing += std::string(" ") + identifier;
    }
    EXPECT_TRUE(missing.empty()) << "not embedded:" << missing;
}
