/*
 * Exercises the update HTTP client in net against a LoopbackHttpServer, whose handler builds each
 * HttpReply and which records every HttpRequest it receives. It covers URL parsing, loopback host
 * detection, the small JSON and version helpers, and the postJson and downloadToFile calls.
 * Failure cases check the exact Spanish error text. For posts they also check that status is 0 and
 * the body is empty; for downloads, that no file is left at the target path. Helpers give each
 * test a clean file path under ZLVR_TEST_TMP/http and a port with no listener.
 */
#include "update/HttpClient.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace zlvr;
using zlvr::test::HttpReply;
using zlvr::test::HttpRequest;
using zlvr::test::LoopbackHttpServer;
namespace fs = std::filesystem;

namespace {

fs::path target(const std::string& name) {
    const fs::path dir = fs::path(ZLVR_TEST_TMP) / "http";
    fs::create_directories(dir);
    const fs::path file = dir / name;
    // Removes any file left by an earlier run, so the exists and content checks see only this
    // run's output; removing a missing file is not an error.
    fs::remove(file);
    return file;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file in binary; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// A port nothing listens on: bound once, then released.
int closedPort() {
    LoopbackHttpServer server([](const HttpRequest&) { return HttpReply{}; });
    return server.port();
}

} // namespace

TEST(HttpClient, ParseUrl) {
    // The accepted rows show that https defaults to port 443 and an absent path to "/". The query
    // stays part of path, a space after the port colon is tolerated, and an IPv6 host keeps its
    // brackets. The refused rows show that the scheme must be lowercase http or https, a host is
    // required, and ports that are not digits, 0 or 70000 fail.
    const struct {
        std::string address;
        bool ok;
        bool secure;
        std::string host;
        int port;
        std::string path;
    } cases[] = {
        {"https://upd.zelvora.test", true, true, "upd.zelvora.test", 443, "/"},
        {"http://host:8080/api?x=1", true, false, "host", 8080, "/api?x=1"},
        {"http://127.0.0.1: 81/", true, false, "127.0.0.1", 81, "/"},
        {"http://[::1]:9000/p", true, false, "[::1]", 9000, "/p"},
        {"ftp://host/", false, false, "", 0, ""},
        {"HTTPS://host/", false, false, "", 0, ""},
        {"https://", false, false, "", 0, ""},
        {"https:///path", false, false, "", 0, ""},
        {"http://host:abc/", false, false, "", 0, ""},
        {"http://host:0/", false, false, "", 0, ""},
        {"http://host:70000/", false, false, "", 0, ""},
        {"", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        net::ParsedUrl url;
        ASSERT_EQ(net::parseUrl(c.address, url), c.ok) << c.address;
        // The fields of a refused URL are not compared, so the empty values in those rows are
        // never checked.
        if (!c.ok) continue;
        EXPECT_EQ(url.secure, c.secure) << c.address;
        EXPECT_EQ(url.host, c.host) << c.address;
        EXPECT_EQ(url.port, c.port) << c.address;
        EXPECT_EQ(url.path, c.path) << c.address;
    }
}

TEST(HttpClient, LoopbackHosts) {
    // Accepted forms are any 127.x.x.x quad, localhost in any letter case and bracketed ::1. The
    // refused list covers another first octet, a three-part address, a name that merely starts
    // with a loopback quad, a leading zero and a domain under localhost.
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LocalHost", "[::1]"})
        EXPECT_TRUE(net::isLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "127.0.0", "127.0.0.1.evil.test", "10.0.0.1", "localhost.test", "0127.0.0.1"})
        EXPECT_FALSE(net::isLoopbackHost(host)) << host;
}

TEST(HttpClient, JsonStringField) {
    // Rows show the key is matched only as a key, not where the same text is a value. Non-string
    // values give an empty result, and whitespace around the colon is skipped. An escaped
    // character is kept as its letter, so \n becomes n, not a newline. An unterminated string
    // returns what was read, a lone trailing backslash is kept, and a missing key or value gives
    // an empty result.
    const struct {
        std::string json;
        std::string key;
        std::string value;
    } cases[] = {
        {R"({"version":"0.3.0","url":"https://x/p"})", "url", "https://x/p"},
        {R"({"a":"version","version":"1.2"})", "version", "1.2"},
        {R"({"version": 3})", "version", ""},
        {R"({"version":null})", "version", ""},
        {"{\"version\" :\n\t \"1.0\"}", "version", "1.0"},
        {R"({"notas":"dice \"hola\" y \\ y \n"})", "notas", R"(dice "hola" y \ y n)"},
        {R"({"notas":"sin cerrar)", "notas", "sin cerrar"},
        {R"({"notas":"al final\)", "notas", "al final\\"},
        {R"({"otra":"1"})", "version", ""},
        {R"({"version")", "version", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(net::jsonStringField(c.json, c.key), c.value) << c.json;
}

TEST(HttpClient, JsonEscapeOnlyQuotesAndBackslashes) {
    // Only the quote and the backslash gain a backslash; the newline passes through unchanged.
    EXPECT_EQ(net::jsonEscape("a\"b\\c\nd"), "a\\\"b\\\\c\nd");
}

TEST(HttpClient, VersionComparison) {
    // Each run of digits becomes one number and everything else separates them: v1.20-rc3 gives 1,
    // 20 and 3.
    EXPECT_EQ(net::parseVersionNumbers("v1.20-rc3"), (std::vector<int>{1, 20, 3}));
    // An eight-digit run yields 1234567, so its eighth digit is dropped; the last row then counts
    // 12345678 and 1234567 as equal.
    EXPECT_EQ(net::parseVersionNumbers("12345678"), (std::vector<int>{1234567}));
    // Comparison is numeric part by part, with missing parts counting as zero: 0.2.0 equals 0.2,
    // "" equals "0" and 0.10 is above 0.9. A suffix number adds a part, so 1.0-rc2 reads as 1,0,2
    // and ranks above 1.0.
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"0.2.0", "0.2", 0}, {"0.10", "0.9", 1}, {"1.0-rc2", "1.0", 1}, {"0.2.0.1", "0.2.0", 1},
        {"0.2.1", "0.2.0", 1}, {"1.0-beta", "0.2.0", 1}, {"0.1.9", "0.2", -1}, {"", "0", 0},
        {"12345678", "1234567", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(net::compareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(HttpClient, PostSendsJsonAndReturnsAnyStatusWithItsBody) {
    // Only /api/actualizacion gets 200 and a JSON body; any other path gets 404 with "no".
    LoopbackHttpServer server([](const HttpRequest& request) {
        HttpReply reply;
        reply.status = request.path == "/api/actualizacion" ? 200 : 404;
        reply.body = request.path == "/api/actualizacion" ? R"({"version":"0.3.0"})" : "no";
        return reply;
    });
    net::HttpResponse ok = net::postJson(server.baseUrl() + "/api/actualizacion", R"({"version":"0.2.0"})", 5000);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"version":"0.3.0"})");
    // A non-2xx status is still a completed exchange: error stays empty and the 404 body comes
    // back as sent.
    EXPECT_TRUE(ok.error.empty());
    net::HttpResponse missing = net::postJson(server.baseUrl() + "/otra", "{}", 5000);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no");
    EXPECT_TRUE(missing.error.empty());

    const auto requests = server.requests();
    // The server keeps requests in arrival order, so index 0 is the first post.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"version":"0.2.0"})");
    EXPECT_NE(requests[0].headers.find("Content-Type: application/json; charset=utf-8"), std::string::npos);
    EXPECT_NE(requests[0].headers.find("User-Agent: Zelvora/1.0"), std::string::npos);
}

TEST(HttpClient, PostFailuresGiveStatusZeroAndAReason) {
    LoopbackHttpServer cut([](const HttpRequest&) {
        HttpReply reply;
        reply.body = R"({"version":"0.3.0","url":"https://x)";
        // Announcing 200 bytes while sending fewer makes the connection close before the promised
        // length arrives.
        reply.announcedLength = 200;
        return reply;
    });
    // Each row hits one reason. A relative address and another scheme are invalid, and an '@' in
    // the authority is refused rather than split into user and host. Plain http is refused for a
    // non-loopback host while loopback http works elsewhere. A closed port gives the no-connection
    // text, and the short reply gives the cut-short text.
    const struct {
        const char* name;
        std::string address;
        std::string error;
    } cases[] = {
        {"empty address", "/api/actualizacion", "La dirección del servidor no es válida"},
        {"other scheme", "ftp://127.0.0.1/api", "La dirección del servidor no es válida"},
        {"user info in the host", "http://127.0.0.1@remote.test/api", "La dirección del servidor no es válida"},
        {"plain http to a remote host", "http://remote.test/api", "Solo se admiten servidores con https"},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort()) + "/api",
         "No hay conexión con el servidor"},
        {"reply cut short", cut.baseUrl() + "/api", "La respuesta del servidor se ha cortado"},
    };
    for (const auto& c : cases) {
        const net::HttpResponse response = net::postJson(c.address, "{}", 3000);
        // Failures report status 0, which lets callers tell them apart from any real server
        // status.
        EXPECT_EQ(response.status, 0) << c.name;
        EXPECT_EQ(response.error, c.error) << c.name;
        EXPECT_TRUE(response.body.empty()) << c.name;
    }
}

TEST(HttpClient, DownloadWritesTheWholeBodyAndReportsProgress) {
    const std::string body(100000, 'p');
    LoopbackHttpServer server([&](const HttpRequest&) {
        HttpReply reply;
        reply.body = body;
        reply.contentType = "application/octet-stream";
        return reply;
    });
    // target creates only the http folder, so downloadToFile must create the sub folder itself.
    const fs::path file = target("sub/whole.bin");
    uint64_t lastDone = 0, lastTotal = 0;
    int calls = 0;
    std::string error;
    ASSERT_TRUE(net::downloadToFile(
        server.baseUrl() + "/p", file,
        [&](uint64_t done, uint64_t total) {
            lastDone = done;
            lastTotal = total;
            ++calls;
            return true;
        },
        error, 5000))
        << error;
    EXPECT_EQ(fileText(file), body);
    // With a known length, the last progress call reports done and total both as 100000.
    EXPECT_EQ(lastDone, body.size());
    EXPECT_EQ(lastTotal, body.size());
    EXPECT_GE(calls, 1);
    EXPECT_EQ(server.requests().at(0).method, "GET");
}

TEST(HttpClient, DownloadFailuresLeaveNoFile) {
    const std::string part(600, 'x');
    std::string self; // this server's own address, known once it listens
    LoopbackHttpServer server([&](const HttpRequest& request) {
        HttpReply reply;
        reply.contentType = "application/octet-stream";
        if (request.path == "/500") {
            reply.status = 500;
            reply.body = "fallo";
        } else if (request.path == "/cut") {
            reply.body = part;
            reply.announcedLength = 1000;
        } else if (request.path == "/empty") {
            reply.body = "";
        } else if (request.path == "/to-http") {
            reply.status = 302;
            reply.location = self + "/p";
        } else {
            reply.body = part;
        }
        return reply;
    });
    // Assigned only after the server listens; the handler captures self by reference and reads it
    // at request time, so /to-http points back at this same server over plain http.
    self = server.baseUrl();
    // Rows cover a 500 status, a reply of 600 bytes announced as 1000, an empty body, a 302 reply
    // and a cancel. The 302 counts as an error status rather than being followed.
    const struct {
        const char* name;
        std::string path;
        std::string error;
    } cases[] = {
        {"server error", "/500", "El servidor ha contestado con un error (500)"},
        {"announced 1000, sent 600", "/cut", "La descarga se ha cortado antes de terminar"},
        {"nothing sent", "/empty", "El servidor no ha enviado nada"},
        {"redirect to plain http", "/to-http", "El servidor ha contestado con un error (302)"},
        {"cancelled on the first chunk", "/cancel", "Descarga cancelada"},
    };
    for (const auto& c : cases) {
        const fs::path file = target("failed.bin");
        std::string error;
        const bool ok = net::downloadToFile(
            server.baseUrl() + c.path, file, [&](uint64_t, uint64_t) { return c.path != "/cancel"; }, error, 5000);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Partial data from the cut reply and from the cancelled run must not remain at the
        // target.
        EXPECT_FALSE(fs::exists(file)) << c.name;
    }
    // The refused redirect was never followed.
    for (const HttpRequest& request : server.requests()) EXPECT_NE(request.path, "/p");

    // A refused reply never touches a file already there.
    const fs::path kept = target("kept.bin");
    std::ofstream(kept) << "anterior";
    std::string error;
    // An empty progress callback is accepted.
    EXPECT_FALSE(net::downloadToFile(server.baseUrl() + "/500", kept, {}, error, 5000));
    EXPECT_EQ(fileText(kept), "anterior");
}

TEST(HttpClient, DownloadWithoutLengthAcceptsWhatArrived) {
    LoopbackHttpServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.body = std::string(600, 'x');
        // With closeDelimited the body has no announced length and ends when the server closes the
        // connection.
        reply.closeDelimited = true;
        return reply;
    });
    const fs::path file = target("unsized.bin");
    // Starting at 99 proves the callback actually ran and reported a total of 0 for an unknown
    // length.
    uint64_t total = 99;
    std::string error;
    ASSERT_TRUE(net::downloadToFile(
        server.baseUrl() + "/p", file, [&](uint64_t, uint64_t t) { total = t; return true; }, error, 5000))
        << error;
    EXPECT_EQ(fs::file_size(file), 600u);
    EXPECT_EQ(total, 0u);
}

TEST(HttpClient, CancelFlagEndsAStalledDownloadPromptly) {
    LoopbackHttpServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.body = std::string(5000, 'x');
        // The server sends 1000 of the 5000 bytes and then stalls, so only the cancel flag can end
        // the transfer in time.
        reply.stallAfter = 1000;
        return reply;
    });
    const fs::path file = target("stalled.bin");
    std::atomic<bool> cancel{false};
    std::atomic<bool> started{false};
    // The canceller waits for the first progress call, so the flag is raised while the client is
    // waiting on the stalled connection.
    std::thread canceller([&] {
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    std::string error;
    const bool ok = net::downloadToFile(
        server.baseUrl() + "/p", file, [&](uint64_t, uint64_t) { started = true; return true; }, error, 30000,
        &cancel);
    canceller.join();
    EXPECT_FALSE(ok);
    // The error is the cancel text rather than a timeout text, even though the timeout passed is
    // 30000.
    EXPECT_EQ(error, "Descarga cancelada");
    EXPECT_FALSE(fs::exists(file));
}
