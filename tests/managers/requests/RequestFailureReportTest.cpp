/*
 * Drives failing requests against a fake server and checks what the log file then holds: a single
 * WARN line at the level the fixture starts with, a framed block of lines at DEBUG. Each test sets
 * up its routes, performs the request off the message thread, then reads the whole log back as
 * text. The helpers at the top strip line headers and cut out one request's block, found by its
 * request id, so that several requests can share a log.
 */
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tessaly::test;

namespace
{
using Status = QXVRequestStatus;

// A logged line without its header ("[time][tag][LEVEL] ").
juce::String textOf(const juce::String& line)
{
    // Removes at most one space after the three brackets, so the indentation of the text survives:
    // "[t][g][WARN]   \"a\"" keeps two spaces before the quote. A line without a header comes back
    // unchanged.
    static const std::regex header(R"(^(\[[^\]]*\]){3} ?)");
    return juce::String(std::regex_replace(line.toStdString(), header, ""));
}

// The level name of a logged line ("WARN", "DEBUG", ...).
juce::String levelOf(const juce::String& line)
{
    // The spaces before the last bracket lie outside the capture, so a padded "[WARN ]" still
    // gives "WARN".
    static const std::regex header(R"(^\[[^\]]*\]\[[^\]]*\]\[([A-Z]+) *\])");
    std::smatch match;
    // The match holds iterators into this string, so it has to be a named local that outlives the
    // search.
    const auto text = line.toStdString();
    return std::regex_search(text, match, header) ? juce::String(match[1].str()) : juce::String();
}

// The framed block of one request: its lines without headers, from the
// first '=' line to the last.
std::vector<juce::String> blockOf(const QXVRequestBase& request)
{
    const auto lines = juce::StringArray::fromLines(ScopedTestFolders::readLog());
    // Stays -1 if no line names this request; the loop stops at the first line that does.
    int rid = -1;
    for (int i = 0; i < lines.size() && rid < 0; ++i)
        if (textOf(lines[i]) == "RID: " + request.requestId)
            rid = i;
    std::vector<juce::String> block;
    // Covers both an id that was not found (-1) and one with fewer than two lines above it, where
    // the start index would be negative. The caller then gets an empty block.
    if (rid < 2)
        return block;
    // The block starts two lines above the id, with the '=' line and the BEGIN title.
    for (int i = rid - 2; i < lines.size(); ++i)
    {
        block.push_back(textOf(lines[i]));
        // Without the test on the index, the opening '=' line would end the block at once. If no
        // closing line follows, the block runs to the end of the log.
        if (i > rid && block.back() == juce::String::repeatedString("=", 61))
            break;
    }
    return block;
}

std::vector<juce::String> splitLines(const juce::String& text)
{
    // Uses the same line splitting as the log reader and gives the same type, so that an expected
    // text compares directly with a block.
    std::vector<juce::String> lines;
    for (const auto& line : juce::StringArray::fromLines(text))
        lines.push_back(line);
    return lines;
}
} // namespace

using FailureReport = BackendTest;

TEST_F(FailureReport, AtInfoAFailureIsOneWarnLine)
{
    fake.route("GET", "/missing", FakeAnswer::text("not here", 404));
    TestRequest request(pi(), "/missing");
    ASSERT_EQ(performOffMessageThread(request).httpCode, 404);
    const auto lines = linesContaining(ScopedTestFolders::readLog(), request.getLogPrefix());
    // One line for the whole failure: the answer's text and the request's details stay out at this
    // level.
    ASSERT_EQ(lines.size(), 1u) << ScopedTestFolders::readLog();
    EXPECT_EQ(levelOf(lines[0]), "WARN");
    EXPECT_EQ(textOf(lines[0]), request.getLogPrefix() + "request failed. status=BadStatus code=404");
}

TEST_F(FailureReport, AtDebugAFailureIsTheFramedBlock)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("POST", "/missing", FakeAnswer::text("not here", 404));
    TestRequest request(pi(), "/missing");
    request.usePost = true;
    // The line break is printed raw, so this one value takes up two lines of the expected block.
    request.queryParameters.set("keyword", "bass\nline");
    request.queryParameters.set("api_key", "k-123");
    request.postBody = "{\"name\":\"n\"}";
    ASSERT_EQ(performOffMessageThread(request).httpCode, 404);

    // The title lines are 61 characters wide as well, e.g. 18 + 2 + 21 + 2 + 18 for BEGIN.
    const auto equals = juce::String::repeatedString("=", 61);
    // The parameters come out sorted by key, not in the order they were set: api_key stands before
    // keyword.
    const auto expected = splitLines(equals + "\n" +
                                     "==================  BEGIN REQUEST FAILURE  ==================\n"
                                     "RID: " +
                                     request.requestId + "\nName: Test Request\n" +
                                     "Status: \"BadStatus\" Code: 404\n"
                                     "Endpoint: " +
                                     fake.url("/missing") +
                                     "\n"
                                     "Extra Headers: [\n"
                                     "  \"User-Agent: Brenvik Audio Client/Tessaly/2.2.1\",\n"
                                     "  \"X-Request-ID: " +
                                     request.requestId +
                                     "\"\n"
                                     "]\n"
                                     "Query Parameters:\n"
                                     "{\n"
                                     "  \"api_key\": \"[FILTERED]\",\n"
                                     "  \"keyword\": \"bass\n"
                                     "line\"\n"
                                     "}\n"
                                     "Post Body Data:\n"
                                     "{\"name\":\"n\"}\n"
                                     "Response Text: not here\n"
                                     "==================   END REQUEST FAILURE   ==================\n" +
                                     equals);
    EXPECT_EQ(blockOf(request), expected);
    // The block's lines have lost their headers, so the level is read from the log itself; the
    // count also shows that the block was written once.
    const auto lines = linesContaining(ScopedTestFolders::readLog(), "BEGIN REQUEST FAILURE");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(levelOf(lines[0]), "WARN");
}

TEST_F(FailureReport, EmptyPartsOfTheBlock)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("GET", "/empty", FakeAnswer::withStatus(500));
    TestRequest empty(pi(), "/empty");
    ASSERT_EQ(performOffMessageThread(empty).httpCode, 500);
    const auto block = blockOf(empty);
    ASSERT_GE(block.size(), 12u);
    const auto at = std::find(block.begin(), block.end(), "Query Parameters:");
    ASSERT_NE(at, block.end());
    // An empty set is written on one line, whereas a filled one puts its braces on lines of their
    // own. The answer's line follows directly, as a GET without a body has no body heading.
    EXPECT_EQ(*(at + 1), "{}");
    EXPECT_EQ(*(at + 2), "Response Text: ") << "an empty text shows as such";
    EXPECT_EQ(std::count(block.begin(), block.end(), "Post Body Data:"), 0);

    TestRequest offline(pi());
    // Nothing listens on this port, so the request ends without any HTTP answer.
    offline.url = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/x";
    ASSERT_EQ(performOffMessageThread(offline).status, Status::NetworkFailure);
    const auto offlineBlock = blockOf(offline);
    ASSERT_GE(offlineBlock.size(), 6u);
    // Index 4 comes after the '=' line, the title, the id and the name. With no answer there is no
    // code to print, and a reason line follows instead.
    EXPECT_EQ(offlineBlock[4], "Status: \"NetworkFailure\"");
    EXPECT_TRUE(offlineBlock[5].startsWith("Reason: Failed to connect")) << offlineBlock[5];
    // A missing answer reads differently from an answer with an empty text.
    EXPECT_NE(std::find(offlineBlock.begin(), offlineBlock.end(), "No response text."), offlineBlock.end());
}

TEST_F(FailureReport, SecretsAreFilteredButSentAsTheyAre)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    // The answer repeats a bearer token, so the filter has to reach the response text too.
    fake.route("POST", "/signed", FakeAnswer::text("{\"error\":\"Bearer xyz was refused\"}", 403));
    // These secrets sit in the address itself, not in the parameter set; the endpoint is logged
    // without its query.
    TestRequest request(pi(), "/signed?Signature=sig-secret&Credential=cred-secret");
    request.usePost = true;
    // Of these keys only keyword may show its value; the others vary in case and in where the
    // telling word stands.
    for (const char* key :
         {"api_key", "Token", "user_password", "classname", "keyword", "signature", "credential"})
        request.queryParameters.set(key, juce::String("value-of-") + key);
    request.postBody = "{\"password\":\"p\",\"name\":\"n\"}";
    ASSERT_EQ(performOffMessageThread(request).httpCode, 403);

    const auto seen = fake.exchangesTo("/signed");
    ASSERT_EQ(seen.size(), 1u);
    // The server must receive the real values: filtering touches the logged copy alone.
    EXPECT_EQ(seen[0].queryValue("Token"), "value-of-Token");
    EXPECT_EQ(seen[0].queryValue("Signature"), "sig-secret");
    EXPECT_EQ(seen[0].body, "{\"password\":\"p\",\"name\":\"n\"}");

    const auto block = blockOf(request);
    const auto has = [&block](const juce::String& line)
    { return std::find(block.begin(), block.end(), line) != block.end(); };
    EXPECT_TRUE(has("Endpoint: " + fake.url("/signed")));
    // The last entry has no comma after it, so either form is accepted.
    for (const char* key : {"api_key", "Token", "user_password", "classname", "signature", "credential"})
        EXPECT_TRUE(has("  \"" + juce::String(key) + "\": \"[FILTERED]\",") ||
                    has("  \"" + juce::String(key) + "\": \"[FILTERED]\""))
            << key;
    EXPECT_TRUE(has("  \"keyword\": \"value-of-keyword\","));
    // Searches the whole log rather than the block, so that a secret in any other line fails the
    // test too.
    const auto log = ScopedTestFolders::readLog();
    // The password is looked for with its quotes, as a bare p would turn up in ordinary words.
    for (const char* secret :
         {"sig-secret", "cred-secret", "value-of-api_key", "value-of-Token", "\"p\"", "xyz"})
        EXPECT_FALSE(log.contains(secret)) << secret;
    // The body is filtered field by field: its harmless part is still there to read.
    EXPECT_TRUE(log.contains("\"name\":\"n\""));
}

TEST_F(FailureReport, ALongAnswerIsCut)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    // A text of 1,048,576 characters without a space, far above the 4096 that are kept.
    fake.route("GET", "/long", FakeAnswer::text(std::string(1024 * 1024, 'x'), 500));
    TestRequest request(pi(), "/long");
    ASSERT_EQ(performOffMessageThread(request).httpCode, 500);
    const auto block = blockOf(request);
    const auto line = std::find_if(block.begin(), block.end(),
                                   [](const juce::String& l) { return l.startsWith("Response Text: "); });
    ASSERT_NE(line, block.end());
    const auto shown = line->fromFirstOccurrenceOf("Response Text: ", false, false);
    // The kept text has no space in it, so the first space marks where it ends, whatever note
    // comes after.
    EXPECT_EQ(shown.upToFirstOccurrenceOf(" ", false, false), juce::String::repeatedString("x", 4096));
}

TEST_F(FailureReport, AKnownLostConnectionLowersNetworkFailuresToDebug)
{
    fake.route("GET", "/503", FakeAnswer::withStatus(503));
    fake.route("GET", "/404", FakeAnswer::withStatus(404));
    TestRequest first(pi());
    first.url = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/x";
    TestRequest again(pi());
    again.url = first.url;
    TestRequest down(pi(), "/503");
    TestRequest missing(pi(), "/404");
    // The order matters: the first failure makes the connection known as lost, and the next two
    // are judged against that state.
    for (auto* request : {&first, &again, &down, &missing})
        performOffMessageThread(*request);

    // The level is left as it was, so a failure lowered to DEBUG is not written at all and counts
    // as 0.
    const auto count = [](const QXVRequestBase& r)
    { return linesContaining(ScopedTestFolders::readLog(), r.getLogPrefix() + "request failed.").size(); };
    EXPECT_EQ(count(first), 1u) << "unknown state: a WARN";
    EXPECT_EQ(count(again), 0u) << "known offline: DEBUG, below INFO";
    EXPECT_EQ(count(down), 0u);
    EXPECT_EQ(count(missing), 1u) << "a 404 is still a WARN";
}
