#include "core/QXVHttpClient.h"
#include "core/QXVNetAddress.h"

#include <gtest/gtest.h>

TEST(NetAddress, PartsOfAnAddress)
{
    const auto address = qxv::net::parseAddress("https://user:pw@Example.org:8443/a/b?x=1#f");
    EXPECT_EQ(address.scheme, "https");
    EXPECT_EQ(address.host, "Example.org");
    EXPECT_EQ(address.port, 8443);
    EXPECT_TRUE(address.hasUserPart);
    EXPECT_EQ(address.path, "/a/b");
    EXPECT_EQ(qxv::net::parseAddress("http://[::1]/").host, "[::1]");
    EXPECT_EQ(qxv::net::parseAddress("http://127.0.0.1").port, 80);
    EXPECT_EQ(qxv::net::parseAddress("https://h").port, 443);
    EXPECT_TRUE(qxv::net::parseAddress("no address").scheme.isEmpty());
}

TEST(NetAddress, LoggedAddressesLoseTheirUserPartAndQuery)
{
    EXPECT_EQ(qxv::net::addressForLog("https://user:pw@127.0.0.1/x?Signature=s#f"), "https://127.0.0.1/x");
    EXPECT_EQ(qxv::net::addressForLog("https://h.example:444/p"), "https://h.example:444/p");
    EXPECT_EQ(qxv::net::addressForLog("file:///etc/hostname"), "file:///etc/hostname");
    EXPECT_EQ(qxv::net::withoutQuery("https://h/p?a=1"), "https://h/p");
}

// The test process runs in the loopback-only mode (tools/common/IsolatedFolders.h).
TEST(HttpClient, OnlyHttpsAndLoopbackHttpAreContacted)
{
    ASSERT_TRUE(qxv::http::isLoopbackOnlyMode());
    const struct
    {
        const char* url;
        const char* from;
        const char* reasonPart; // nullptr: contacted
    } cases[] = {
        {"http://127.0.0.1:8080/x", "", nullptr},
        {"https://127.0.0.1/x", "", nullptr},
        {"http://[::1]:9/x", "", nullptr},
        {"https://api.brenvik.example/x", "", "loopback-only"},
        {"http://localhost/x", "", "loopback-only"},
        {"http://192.0.2.1/x", "", "loopback-only"},
        {"ftp://127.0.0.1/x", "", "only https"},
        {"file:///etc/hostname", "", "not an absolute web address"},
        {"https://user:pw@127.0.0.1/x", "", "user part"},
        {"https://127.0.0.1/a b", "", "not an absolute web address"},
        {"http://127.0.0.1/x", "https://127.0.0.1/start", "from https to http"},
        {"http://127.0.0.1/x", "http://127.0.0.1/start", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        const auto reason = qxv::http::checkAddress(c.url, c.from);
        if (c.reasonPart == nullptr)
        {
            EXPECT_TRUE(reason.isEmpty()) << reason;
        }
        else
        {
            EXPECT_TRUE(reason.contains(c.reasonPart)) << reason;
            EXPECT_FALSE(reason.contains("pw")) << reason;
        }
    }
}
