#include "core/LogTestSupport.h"
#include "core/QXVJson.h"
#include "services/QXVJsonCheck.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

using tessaly::test::FakeProcessorInterface;
using tessaly::test::readLogLines;
using tessaly::test::ScopedTestFolders;

namespace
{
// A processor whose log writes with a fixed tag and a chosen threshold.
class JsonLogProcessor : public FakeProcessorInterface
{
public:
    QXVLogLevel threshold = QXVLogLevel::TRACE;
    QXVLogStream log() override { return QXVLogStream::detached("5eed5eed", threshold); }
};

using Lines = std::vector<std::pair<const char*, std::string>>; // level, text

Lines loggedLines()
{
    Lines lines;
    for (const auto& line : readLogLines())
    {
        EXPECT_EQ(line.tag, "5eed5eed") << line.raw;
        const char* level = line.level == "WARN" ? "WARN" : line.level == "TRACE" ? "TRACE" : "OTHER";
        lines.emplace_back(level, line.text.toStdString());
    }
    return lines;
}

struct JsonCase
{
    const char* name;
    const char* text;
    bool valid;
    Lines lines;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.name;
}

const JsonCase jsonCases[] = {
    {"ObjectWithoutErrors", R"({"data":{"x":1}})", true, {}},
    {"Array", "[1,2]", true, {}},
    {"String", R"("s")", true, {}},
    {"Null", "null", true, {}},
    {"NumberAndBool", "3.5", true, {}},
    {"EmptyObject", "{}", true, {}},
    {"ErrorsIsCaseSensitive", R"({"Errors":[1]})", true, {}},
    {"ErrorsInsideAnArrayIsNotChecked", R"([{"errors":1}])", true, {}},
    {"NestedErrorsIsNotChecked", R"({"data":{"errors":1}})", true, {}},
    {"ErrorsNull",
     R"({"errors":null})",
     false,
     {{"WARN", "Parsed JSON string contained errors:"},
      {"WARN", "null"},
      {"TRACE", "Full JSON String:"},
      {"TRACE", "{"},
      {"TRACE", "  \"errors\": null"},
      {"TRACE", "}"}}},
    {"ErrorsArrayBesideData",
     R"({"data":null,"errors":[{"message":"x"}]})",
     false,
     {{"WARN", "Parsed JSON string contained errors:"},
      {"WARN", "["},
      {"WARN", "  {"},
      {"WARN", "    \"message\": \"x\""},
      {"WARN", "  }"},
      {"WARN", "]"},
      {"TRACE", "Full JSON String:"},
      {"TRACE", "{"},
      {"TRACE", "  \"data\": null,"},
      {"TRACE", "  \"errors\": ["},
      {"TRACE", "    {"},
      {"TRACE", "      \"message\": \"x\""},
      {"TRACE", "    }"},
      {"TRACE", "  ]"},
      {"TRACE", "}"}}},
    {"Malformed", "[1,2", false, {{"WARN", "Attempted to parse malformed JSON string:"}, {"WARN", "[1,2"}}},
    {"Empty", "", false, {{"WARN", "Attempted to parse malformed JSON string:"}}},
    {"MalformedOverLines",
     "{\n  \"a\":",
     false,
     {{"WARN", "Attempted to parse malformed JSON string:"}, {"WARN", "{"}, {"WARN", "  \"a\":"}}},
    {"SecretsInValidJsonAreRedacted",
     R"({"errors":[1],"access_token":"abc","email":"a@b.c"})",
     false,
     {{"WARN", "Parsed JSON string contained errors:"},
      {"WARN", "["},
      {"WARN", "  1"},
      {"WARN", "]"},
      {"TRACE", "Full JSON String:"},
      {"TRACE", "{"},
      {"TRACE", "  \"access_token\": \"<redacted>\","},
      {"TRACE", "  \"email\": \"<redacted>\","},
      {"TRACE", "  \"errors\": ["},
      {"TRACE", "    1"},
      {"TRACE", "  ]"},
      {"TRACE", "}"}}},
    {"SecretsInMalformedTextAreRedacted",
     R"({"errors":[1],"access_token":"abc","email":"a@b.c")",
     false,
     {{"WARN", "Attempted to parse malformed JSON string:"},
      {"WARN", R"({"errors":[1],"access_token":"<redacted>","email":"<redacted>")"}}},
    {"BearerInMalformedText",
     "Authorization: Bearer xyz",
     false,
     {{"WARN", "Attempted to parse malformed JSON string:"}, {"WARN", "Authorization: Bearer <redacted>"}}},
    {"BearerInsideAStringOfMalformedText",
     R"({"message":"rejected bearer xyz for user",)",
     false,
     {{"WARN", "Attempted to parse malformed JSON string:"},
      {"WARN", R"({"message":"rejected Bearer <redacted> for user",)"}}},
    {"BearerInsideAnErrorMessage",
     R"({"errors":[{"message":"rejected Bearer xyz"}]})",
     false,
     {{"WARN", "Parsed JSON string contained errors:"},
      {"WARN", "["},
      {"WARN", "  {"},
      {"WARN", "    \"message\": \"rejected Bearer <redacted>\""},
      {"WARN", "  }"},
      {"WARN", "]"},
      {"TRACE", "Full JSON String:"},
      {"TRACE", "{"},
      {"TRACE", "  \"errors\": ["},
      {"TRACE", "    {"},
      {"TRACE", "      \"message\": \"rejected Bearer <redacted>\""},
      {"TRACE", "    }"},
      {"TRACE", "  ]"},
      {"TRACE", "}"}}},
    {"EverySensitiveKeyWhateverItsCase",
     R"({"errors":{"Password":"p1","API_KEY":"k1","SessionCookie":{"a":"c1"},"clientSecret":["s1"],"Authorization":"Basic b1","name":"n"}})",
     false,
     {{"WARN", "Parsed JSON string contained errors:"},
      {"WARN", "{"},
      {"WARN", "  \"API_KEY\": \"<redacted>\","},
      {"WARN", "  \"Authorization\": \"<redacted>\","},
      {"WARN", "  \"Password\": \"<redacted>\","},
      {"WARN", "  \"SessionCookie\": \"<redacted>\","},
      {"WARN", "  \"clientSecret\": \"<redacted>\","},
      {"WARN", "  \"name\": \"n\""},
      {"WARN", "}"},
      {"TRACE", "Full JSON String:"},
      {"TRACE", "{"},
      {"TRACE", "  \"errors\": {"},
      {"TRACE", "    \"API_KEY\": \"<redacted>\","},
      {"TRACE", "    \"Authorization\": \"<redacted>\","},
      {"TRACE", "    \"Password\": \"<redacted>\","},
      {"TRACE", "    \"SessionCookie\": \"<redacted>\","},
      {"TRACE", "    \"clientSecret\": \"<redacted>\","},
      {"TRACE", "    \"name\": \"n\""},
      {"TRACE", "  }"},
      {"TRACE", "}"}}},
    {"StructuredAndBareSecretsInMalformedText",
     R"({"token":{"a":"t1","b":[1,"t2"]}, "password" : 12345, "x": )",
     false,
     {{"WARN", "Attempted to parse malformed JSON string:"},
      {"WARN", R"({"token":<redacted>, "password" : <redacted>, "x":)"}}},
    {"UnterminatedSecretInMalformedText",
     R"({"password":"hunt)",
     false,
     {{"WARN", "Attempted to parse malformed JSON string:"}, {"WARN", R"({"password":"<redacted>")"}}},
};

class JsonValidity : public ::testing::TestWithParam<JsonCase>
{
protected:
    ScopedTestFolders folders;
    JsonLogProcessor processor;
};
} // namespace

TEST_P(JsonValidity, ResultAndExplanation)
{
    const auto& c = GetParam();
    EXPECT_EQ(isValidJson(juce::String::fromUTF8(c.text), &processor), c.valid);
    EXPECT_EQ(loggedLines(), c.lines) << ScopedTestFolders::readLog();
}

TEST_P(JsonValidity, WithoutAProcessorNothingIsLogged)
{
    const auto& c = GetParam();
    EXPECT_EQ(isValidJson(juce::String::fromUTF8(c.text), nullptr), c.valid);
    EXPECT_FALSE(getLogFile().exists()) << ScopedTestFolders::readLog();
}

TEST_P(JsonValidity, ThresholdWarnShowsTheWarningsOnly)
{
    const auto& c = GetParam();
    processor.threshold = QXVLogLevel::WARN;
    isValidJson(juce::String::fromUTF8(c.text), &processor);
    Lines warnings;
    for (const auto& line : c.lines)
        if (std::string(line.first) == "WARN")
            warnings.push_back(line);
    EXPECT_EQ(loggedLines(), warnings);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonValidity, ::testing::ValuesIn(jsonCases),
                         [](const ::testing::TestParamInfo<JsonCase>& param)
                         { return std::string(param.param.name); });

//==============================================================================

namespace
{
class JsonLimits : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    JsonLogProcessor processor;
};

std::string nested(const std::string& open, const std::string& inner, const std::string& close, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}
} // namespace

TEST_F(JsonLimits, LongMalformedTextIsCappedWithItsSize)
{
    const std::string bad(100000, '#');
    EXPECT_FALSE(isValidJson(bad, &processor));

    const auto lines = loggedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].second, std::string(4096, '#') + " \xe2\x80\xa6(100000 bytes)");
}

TEST_F(JsonLimits, LongErrorValueIsCappedWithItsSize)
{
    const std::string message(10000, 'm');
    EXPECT_FALSE(isValidJson(R"({"errors":")" + message + R"("})", &processor));

    const auto lines = loggedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].second, "\"" + std::string(4095, 'm') + " \xe2\x80\xa6(10002 bytes)");
    for (const auto& line : lines)
        EXPECT_LT(line.second.size(), 4200u);
}

TEST_F(JsonLimits, DeeplyNestedErrorsAreCutToTheDepthLimitBeforeTheyAreWritten)
{
    const struct
    {
        const char* shape;
        std::string text;
    } cases[] = {
        {"arrays", R"({"errors":)" + nested("[", "1", "]", 10000) + "}"},
        {"objects", R"({"errors":)" + nested(R"({"errors":)", "1", "}", 10000) + "}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        getLogFile().deleteFile();
        EXPECT_FALSE(isValidJson(c.text, &processor));

        // Written in full, 10,000 levels indented by 2 would be about 100 MB; the
        // size noted at the cut shows that only the first 64 levels were written out.
        const auto log = ScopedTestFolders::readLog();
        const auto cuts = tessaly::test::linesContaining(log, juce::String::fromUTF8(" \xe2\x80\xa6("));
        ASSERT_EQ(cuts.size(), 2u) << "one cut entry each for WARN and TRACE";
        for (const auto& line : cuts)
        {
            const auto bytes =
                line.fromLastOccurrenceOf("(", false, false).upToFirstOccurrenceOf(" ", false, false);
            EXPECT_LT(bytes.getLargeIntValue(), 20000) << line;
        }
        EXPECT_LT(log.length(), 40000);
    }
}

TEST_F(JsonLimits, DeeplyNestedMalformedTextIsCapped)
{
    EXPECT_FALSE(isValidJson(R"({"errors":)" + std::string(100000, '['), &processor));
    const auto lines = loggedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[1].second.size(), 4200u);
}

TEST(JsonWrap, LaterPairsReplaceEarlierOnes)
{
    EXPECT_EQ(QXVJsonWrap({{"a", 1}, {"a", 2}}).json.dump(), R"({"a":2})");
    EXPECT_EQ(QXVJsonWrap({}).json.dump(), "{}");
    EXPECT_EQ(QXVJsonWrap().json.dump(), "{}");
    EXPECT_EQ(QXVJsonWrap({{"b", "x"}, {"a", true}, {"c", nlohmann::json::array({1, 2})}}).json.dump(),
              R"({"a":true,"b":"x","c":[1,2]})");

    QXVJsonWrap original{{"k", 1}};
    auto copy = original;
    copy.json["k"] = 2;
    EXPECT_EQ(original.json.dump(), R"({"k":1})");
}
