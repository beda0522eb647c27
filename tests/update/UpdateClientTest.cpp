/*
 * Exercises the update client against a loopback HTTP server: a check POSTs the running version to
 * /api/actualizacion and classifies the JSON reply, a download fetches the announced package into
 * the downloads folder and verifies it, and install launches the updater script next to the game.
 * Each test gives the server a handler that shapes its reply (status, announced length,
 * close-delimited body, stall point) and starts one piece of work. It then polls isBusy until the
 * client is idle and only then inspects status(), the captured log and the requests the server
 * recorded. download only acts once a check has left the client in Available.
 */
#include "update/UpdateClient.h"
#include "update/Package.h"

#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace zlvr::update;
using zlvr::test::HttpReply;
using zlvr::test::HttpRequest;
using zlvr::test::LogCapture;
using zlvr::test::LoopbackHttpServer;
using zlvr::test::freshTestFolder;
using zlvr::test::testFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A folder the client never created counts as empty, so the same check works whether or not a
// failed download created the downloads folder.
bool folderIsEmpty(const fs::path& dir) { return !fs::exists(dir) || fs::is_empty(dir); }

// Produces genuine package bytes by writing a two-entry package for `version` to disk and reading
// the file back, so the fake server serves exactly what writePackage emits.
std::string packageBytes(const std::string& version) {
    const fs::path file = testFolder() / "served.zlvrup";
    fs::create_directories(file.parent_path());
    std::string error;
    // Noise, so that the package stays about as large as its contents.
    std::vector<uint8_t> program(40000);
    // The fixed seed makes every call with the same version return identical bytes, which the
    // bad-download cases rely on when they size one reply from one call and serve the bytes of
    // another.
    uint32_t seed = 12345;
    // Each byte is the top 8 bits of a 32-bit linear congruential step; unsigned wrap-around is
    // defined in C++, so the sequence is the same everywhere.
    for (uint8_t& b : program) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    const std::vector<PackageEntry> entries = {{"zelvora", program}, {"LEEME.txt", {1, 2}}};
    // EXPECT rather than ASSERT because fatal gtest assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(writePackage(entries, file, version, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readFileBytes(file, bytes));
    return {bytes.begin(), bytes.end()};
}

// Polls every 5 ms for at most 20 s; on time-out the EXPECT_FALSE records a failure but the
// current status is still returned, so the caller's own checks still run.
UpdateStatus waitUntilIdle(const UpdateClient& client) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (client.isBusy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(client.isBusy());
    return client.status();
}

HttpReply json(const std::string& body, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// An update server offering `version` with its package at "/paquete".
struct OfferingServer {
    // The package reply starts from a copy of `shape`, so a test can make it stall or announce a
    // wrong length; only the body and content type are overwritten. The handler reads `offered`
    // and `served` through `this`.
    explicit OfferingServer(std::string version, std::string package, HttpReply packageShape = {})
        : offered(std::move(version)), served(std::move(package)), shape(std::move(packageShape)),
          server([this](const HttpRequest& request) {
              // Any path other than the announcement, /paquete included, gets the package. The
              // version is pasted into the JSON unescaped, which lets a test offer a version
              // containing slashes.
              if (request.path == "/api/actualizacion")
                  return json(R"({"version":")" + offered + R"(","url":")" + server.baseUrl() +
                              R"(/paquete","notas":"Montañas nuevas"})");
              HttpReply reply = shape;
              reply.body = served;
              reply.contentType = "application/octet-stream";
              return reply;
          }) {}

    // Filters the server's recorded requests by path, so a test can tell whether the client asked
    // for the package at all; the bool comparison adds 0 or 1.
    size_t packageRequests() const {
        size_t n = 0;
        for (const HttpRequest& request : server.requests()) n += request.path == "/paquete";
        return n;
    }

    std::string offered;
    std::string served;
    HttpReply shape;
    LoopbackHttpServer server; // last: it answers as soon as it exists
};

} // namespace

TEST(UpdateClient, CheckClassifiesWhatTheServerAnnounces) {
    const struct {
        std::string body;
        UpdateState state;
        std::string message;
    } cases[] = {
        {R"({"version":"0.2","url":"http://x/p"})", UpToDate, "Tienes la última versión"},
        {R"({"version":"0.2.0","url":"http://x/p"})", UpToDate, "Tienes la última versión"},
        {R"({"version":"0.1.9","url":"http://x/p"})", UpToDate, "Tienes la última versión"},
        {R"({"version":"0.2.0.1","url":"http://x/p"})", Available, "Hay una versión nueva: 0.2.0.1"},
        {R"({"version":"0.2.1","url":"http://x/p"})", Available, "Hay una versión nueva: 0.2.1"},
        {R"({"version":"1.0-beta","url":"http://x/p"})", Available, "Hay una versión nueva: 1.0-beta"},
        {R"({"notas":"nada"})", UpToDate, "Tienes la última versión"},
        {"", UpToDate, "Tienes la última versión"},
        {R"({"version":"0.3.0"})", Error, "El servidor anuncia la versión 0.3.0 pero no dice de dónde bajarla"},
    };
    // Each case gets its own server and a fresh downloads folder, so the recorded requests belong
    // to this single check.
    for (const auto& c : cases) {
        LoopbackHttpServer server([&](const HttpRequest&) { return json(c.body); });
        UpdateClient client(server.baseUrl(), "0.2.0", {freshTestFolder("downloads"), {}});
        // A newly built client is Idle until check is called.
        EXPECT_EQ(client.status().state, Idle);
        client.check();
        const UpdateStatus status = waitUntilIdle(client);
        EXPECT_EQ(status.state, c.state) << c.body;
        EXPECT_EQ(status.message, c.message) << c.body;

        // Whatever the reply, each check is exactly one POST whose body carries the running
        // version as JSON.
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/api/actualizacion");
        EXPECT_EQ(requests[0].body, R"({"version":"0.2.0"})");
    }
}

// Three ways a check can fail: an HTTP 404, a body shorter than the length the server announced,
// and the built-in server address, which the client reports as not valid. The status message is
// the same for all three, so only the log line tells them apart.
TEST(UpdateClient, FailedChecksEndInErrorAndLogTheReason) {
    LoopbackHttpServer missing([](const HttpRequest&) { return json("no hay", 404); });
    LoopbackHttpServer cut([](const HttpRequest&) {
        // The JSON is itself cut off mid-string, and announcedLength 500 promises far more bytes
        // than are sent.
        HttpReply reply = json(R"({"version":"0.3.0","url":"http://127.0.0.1/pa)");
        reply.announcedLength = 500;
        return reply;
    });
    const struct {
        const char* name;
        std::string server;
        std::string logged;
    } cases[] = {
        {"404", missing.baseUrl(), "Actualizaciones: no se pudo comprobar (El servidor ha contestado 404)"},
        {"body cut short", cut.baseUrl(),
         "Actualizaciones: no se pudo comprobar (La respuesta del servidor se ha cortado)"},
        {"built-in address", kBuiltInServerUrl,
         "Actualizaciones: no se pudo comprobar (La dirección del servidor no es válida)"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        UpdateClient client(c.server, kProgramVersion, {freshTestFolder("downloads"), {}});
        client.check();
        const UpdateStatus status = waitUntilIdle(client);
        EXPECT_EQ(status.state, Error) << c.name;
        EXPECT_EQ(status.message, "No se ha podido comprobar si hay novedades") << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        // A failed check can be repeated.
        client.check();
        EXPECT_EQ(waitUntilIdle(client).state, Error) << c.name;
    }
}

// Walks the happy path: a download before any check is ignored, a check finds 0.3.0 with its
// notes, and a download saves and verifies the package.
TEST(UpdateClient, DownloadsAndVerifiesTheAnnouncedPackage) {
    OfferingServer offer("0.3.0", packageBytes("0.3.0"));
    const fs::path downloads = freshTestFolder("downloads");
    LogCapture log;
    UpdateClient client(offer.server.baseUrl(), kProgramVersion, {downloads, {}});
    client.download(); // nothing announced yet
    EXPECT_FALSE(client.isBusy());
    EXPECT_EQ(client.status().state, Idle);

    // Download starts only from Available, so the check must finish first.
    client.check();
    UpdateStatus status = waitUntilIdle(client);
    ASSERT_EQ(status.state, Available);
    EXPECT_EQ(status.newVersion, "0.3.0");
    EXPECT_EQ(status.notes, "Montañas nuevas");
    EXPECT_TRUE(log.contains("[info] Actualizaciones: hay una versión nueva (0.2.0 -> 0.3.0)"));

    client.download();
    status = waitUntilIdle(client);
    ASSERT_EQ(status.state, ReadyToInstall) << status.message;
    EXPECT_EQ(status.message, "Versión 0.3.0 lista para instalar");
    // The saved file is named from the announced version, Zelvora-<version>.zlvrup, inside the
    // downloads folder.
    EXPECT_EQ(status.packagePath, downloads / "Zelvora-0.3.0.zlvrup");
    // When a download finishes, both bytesDone and bytesTotal equal the size of the served
    // package.
    EXPECT_EQ(status.bytesDone, offer.served.size());
    EXPECT_EQ(status.bytesTotal, offer.served.size());
    PackageHeader header;
    std::string error;
    ASSERT_TRUE(readPackageHeader(status.packagePath, header, error)) << error;
    EXPECT_EQ(header.version, "0.3.0");
    // Two files, matching the two entries packageBytes puts in the package.
    EXPECT_TRUE(log.contains("(2 archivos)"));

    // A new check may start from a ready package; the package stays known.
    client.check();
    // Checking again from ReadyToInstall goes back to Available while keeping packagePath.
    status = waitUntilIdle(client);
    EXPECT_EQ(status.state, Available);
    EXPECT_EQ(status.packagePath, downloads / "Zelvora-0.3.0.zlvrup");
}

// Each bad download must end in Error with no package path, an empty downloads folder and an
// install that refuses.
TEST(UpdateClient, BadDownloadsAreDeletedAndReported) {
    std::string damaged = packageBytes("0.3.0");
    // Flips one bit of the last byte, leaving the size intact so that only the checksum can catch
    // it.
    damaged.back() ^= 0x20;
    HttpReply cutShape;
    // The announced length is 100 bytes more than the package that is actually sent, so the
    // transfer ends short of what the header promised.
    cutShape.announcedLength = packageBytes("0.3.0").size() + 100;
    HttpReply unsizedCut;
    // Without a length the body simply ends when the connection closes; the served bytes lack
    // their last 10, so only the package reader can notice.
    unsizedCut.closeDelimited = true;
    // Identical to the bytes measured for cutShape, thanks to the fixed seed in packageBytes.
    const std::string whole = packageBytes("0.3.0");

    const struct {
        const char* name;
        std::string offered;
        std::string served;
        HttpReply shape;
        std::string message;
        bool fetched;
    } cases[] = {
        {"wrong checksum", "0.3.0", damaged, {},
         "La descarga no ha llegado bien: El paquete está corrupto (la suma de comprobación no coincide)", true},
        {"another version inside", "0.3.0", packageBytes("0.2.9"), {},
         "El paquete descargado dice ser la versión 0.2.9 y no la 0.3.0", true},
        {"cut short", "0.3.0", whole, cutShape, "La descarga se ha cortado antes de terminar", true},
        {"cut short without a length", "0.3.0", whole.substr(0, whole.size() - 10), unsizedCut,
         "La descarga no ha llegado bien: El paquete está incompleto", true},
        {"not a package", "0.3.0", "<html>hola</html>",
         {}, "La descarga no ha llegado bien: Esto no es un paquete de actualización del juego", true},
        {"slash in the version", "0.3/../../../fuera", whole, {},
         "La versión anunciada no sirve como nombre de archivo: 0.3/../../../fuera", false},
    };
    for (const auto& c : cases) {
        OfferingServer offer(c.offered, c.served, c.shape);
        const fs::path downloads = freshTestFolder("downloads");
        UpdateClient client(offer.server.baseUrl(), kProgramVersion, {downloads, {}});
        client.check();
        ASSERT_EQ(waitUntilIdle(client).state, Available) << c.name;
        client.download();
        const UpdateStatus status = waitUntilIdle(client);
        EXPECT_EQ(status.state, Error) << c.name;
        EXPECT_EQ(status.message, c.message) << c.name;
        EXPECT_TRUE(status.packagePath.empty()) << c.name;
        EXPECT_TRUE(folderIsEmpty(downloads)) << c.name;
        // Only the version-with-slashes case is rejected before the package is requested; every
        // other case fetches it exactly once.
        EXPECT_EQ(offer.packageRequests(), c.fetched ? 1u : 0u) << c.name;
        std::string error;
        // install fails with the same message whichever way the download went wrong.
        EXPECT_FALSE(client.install(error)) << c.name;
        EXPECT_EQ(error, "Todavía no hay ninguna actualización descargada") << c.name;
    }
}

// The client is destroyed mid-download, and the partial file must already be gone when the
// destructor returns, because the folder is checked right after reset.
TEST(UpdateClient, DestroyingTheClientCancelsADownloadAndLeavesNoFile) {
    HttpReply stall;
    // The server sends the first 1000 bytes of the package and then holds the connection open.
    stall.stallAfter = 1000;
    OfferingServer offer("0.3.0", packageBytes("0.3.0"), stall);
    const fs::path downloads = freshTestFolder("downloads");
    auto client = std::make_unique<UpdateClient>(offer.server.baseUrl(), kProgramVersion, UpdateFolders{downloads, {}});
    client->check();
    ASSERT_EQ(waitUntilIdle(*client).state, Available);
    client->download();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits up to 10 s for the client to report the 1000 bytes that arrived before the stall.
    while (client->status().bytesDone < 1000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(client->status().state, Downloading);
    EXPECT_EQ(client->status().bytesDone, 1000u);
    client.reset();
    EXPECT_TRUE(folderIsEmpty(downloads));
}

// Destroying the client while its check is still waiting on a silent server must end the request
// as cancelled.
TEST(UpdateClient, DestroyingTheClientCancelsAStalledCheck) {
    LoopbackHttpServer silent([](const HttpRequest&) {
        HttpReply reply = json(R"({"version":"0.3.0"})");
        // stallAfter 0 makes the server hold the connection before it sends any of the body.
        reply.stallAfter = 0;
        return reply;
    });
    LogCapture log;
    {
        UpdateClient client(silent.baseUrl(), kProgramVersion, {freshTestFolder("downloads"), {}});
        client.check();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Waits until the server has seen the request, so the client is really blocked on the
        // reply when the scope closes and destroys it.
        while (silent.requests().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
    }
    // Cancelled, not ended by the quiet-line time-out or the server giving up.
    EXPECT_TRUE(log.contains("Actualizaciones: no se pudo comprobar (Petición cancelada)"));
}

// While the 300 ms check runs, a second check and a download are both dropped: the state stays
// Checking and the server sees a single request.
TEST(UpdateClient, OnlyOnePieceOfWorkRunsAtATime) {
    LoopbackHttpServer slow([](const HttpRequest&) {
        std::this_thread::sleep_for(300ms);
        return json(R"({"version":"0.2.0"})");
    });
    UpdateClient client(slow.baseUrl(), kProgramVersion, {freshTestFolder("downloads"), {}});
    client.check();
    client.check();
    client.download();
    EXPECT_EQ(client.status().state, Checking);
    EXPECT_EQ(waitUntilIdle(client).state, UpToDate);
    EXPECT_EQ(slow.requests().size(), 1u);
}

// Runs a shell script named Actualizador in the game folder, which reports what it received and
// the conditions it was started in.
TEST(UpdateClient, InstallHandsOverToTheUpdater) {
    OfferingServer offer("0.3.0", packageBytes("0.3.0"));
    const fs::path downloads = freshTestFolder("downloads");
    const fs::path game = freshTestFolder("game");
    UpdateClient client(offer.server.baseUrl(), kProgramVersion, {downloads, game});
    client.check();
    ASSERT_EQ(waitUntilIdle(client).state, Available);
    client.download();
    ASSERT_EQ(waitUntilIdle(client).state, ReadyToInstall);

    std::string error;
    // Before the script exists, install fails with an error and launches nothing.
    EXPECT_FALSE(client.install(error));
    EXPECT_EQ(error, "Falta Actualizador junto al juego");

    // A descriptor the game leaves open without close-on-exec must not reach
    // the updater.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const fs::path report = game / "recibido.txt";
    {
        // The script writes its working directory and each argument on its own line, then
        // "abierto" or "cerrado" depending on whether the leaked descriptor exists under
        // /proc/$$/fd. It then prints "sesion-propia" if field 6 of /proc/$$/stat, the session id,
        // equals its own pid. It writes to a temporary file and renames it, so the poll below
        // never reads a half-written report.
        std::ofstream script(game / "Actualizador");
        script << "#!/bin/sh\n"
               << "{ pwd; for a in \"$@\"; do echo \"$a\"; done\n"
               << "  if [ -e /proc/$$/fd/" << leaked << " ]; then echo abierto; else echo cerrado; fi\n"
               << "  set -- $(cat /proc/$$/stat); [ \"$6\" = \"$$\" ] && echo sesion-propia\n"
               << "} > recibido.tmp && mv recibido.tmp recibido.txt\n";
    }
    // Replaces the permissions with read, write and execute for the owner only, making the script
    // executable.
    fs::permissions(game / "Actualizador", fs::perms::owner_all);
    LogCapture log;
    // The descriptor is closed right after the launch, so it is open while install runs but does
    // not leak into later tests.
    const bool started = client.install(error);
    ::close(leaked);
    ASSERT_TRUE(started) << error;
    EXPECT_TRUE(log.contains("Actualizaciones: actualizador lanzado, cerrando el juego"));

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    std::ifstream in(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // pwd prints an absolute path, so the expected lines use the absolute game folder.
    const std::string gameText = fs::absolute(game).string();
    // Expected: the script runs in the game folder and gets the caller's pid, the package path,
    // the game folder and the game executable path, in that order, then reports the descriptor
    // closed and its own session.
    const std::vector<std::string> expected = {
        gameText,
        std::to_string(::getpid()),
        (downloads / "Zelvora-0.3.0.zlvrup").string(),
        gameText,
        gameText + "/zelvora",
        "cerrado",
        "sesion-propia",
    };
    EXPECT_EQ(lines, expected);
}

// With no explicit address and no servidor.txt, the built-in address is used.
TEST(UpdateClient, ServerAddressChoice) {
    const fs::path base = freshTestFolder("base");
    EXPECT_EQ(chooseServerUrl("", base), kBuiltInServerUrl);
    // Only the first line is used, with trailing spaces and carriage returns stripped but the
    // leading space kept.
    std::ofstream(base / "servidor.txt", std::ios::binary) << " http://127.0.0.1:9 \r \r\nsegunda\n";
    EXPECT_EQ(chooseServerUrl("", base), " http://127.0.0.1:9");
    // An explicit address takes precedence over the file.
    EXPECT_EQ(chooseServerUrl("https://opcion", base), "https://opcion");
    // A file with only blanks falls back to the built-in address.
    std::ofstream(base / "servidor.txt", std::ios::binary) << "  \r\n";
    EXPECT_EQ(chooseServerUrl("", base), kBuiltInServerUrl);
}

TEST(UpdateClient, ProgressViewWithAndWithoutASize) {
    UpdateStatus status;
    status.bytesDone = 1048576;
    status.bytesTotal = 4 * 1048576;
    // 1048576 of 4194304 bytes gives a fraction of 0.25, and the overlay shows megabytes of
    // 1048576 bytes with one decimal: "1.0 de 4.0 MB".
    DownloadProgressView view = downloadProgressView(status, 10.0);
    EXPECT_FLOAT_EQ(view.fraction, 0.25f);
    EXPECT_EQ(view.overlay, "1.0 de 4.0 MB");
    status.bytesTotal = 0;
    // With no total size the fraction is negative (-4 here, given 10.0) and the overlay switches
    // to a generic text.
    view = downloadProgressView(status, 10.0);
    EXPECT_FLOAT_EQ(view.fraction, -4.0f);
    EXPECT_EQ(view.overlay, "Descargando...");
}
