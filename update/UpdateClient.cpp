/*
 * Drives the update flow from the menu. check() and download() run on the main thread: they claim
 * the single `busy` slot and start a worker thread that talks to the server through the HTTP
 * helpers, while status() copies the shared fields under `mutex` for the UI. A check that finds a
 * newer version stores its address and moves the state to Available. download() then fetches that
 * address into the downloads folder, verifies the package and moves to ReadyToInstall, after which
 * install() launches the updater with posix_spawn. The shared atomic `stop` lets the destructor
 * interrupt network waits before it joins.
 */
#include "update/UpdateClient.h"

#include "engine/platform/Files.h"
#include "update/HttpClient.h"
#include "update/Package.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <vector>

// The process environment, passed unchanged to the spawned updater.
extern char** environ;

// [SECTION] Server address and progress view
// [SECTION] Starting work (main thread)
// [SECTION] Check (worker)
// [SECTION] Download (worker)
// [SECTION] Hand-over to the updater

namespace zlvr::update {

namespace fs = std::filesystem;

namespace {

// Timeouts in milliseconds handed to the network calls: the short one for the check request, the
// long one for the package download.
constexpr uint32_t kCheckTimeoutMs = 8000;
constexpr uint32_t kDownloadTimeoutMs = 30000;
constexpr const char* kCheckFailed = "No se ha podido comprobar si hay novedades";

// A version that comes from the server becomes part of a file name only when
// it cannot lead anywhere else or break the name.
bool usableInFileName(const std::string& version) {
    // The name is always built as "Zelvora-" + version + ".zlvrup", so dots cannot form a ".."
    // piece. Only length, control bytes, separators and reserved characters need refusing: "0.3.0"
    // passes, while "0.3/../x" fails on '/'.
    if (version.empty() || version.size() > kMaxVersionLength) return false;
    for (unsigned char c : version)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || std::string_view("<>:\"|?*").find(char(c)) != std::string_view::npos)
            return false;
    return true;
}

// Drops trailing empty names, so "/juego/" becomes "/juego"; a bare root has no relative path and
// stays as it is.
std::string withoutTrailingSeparator(fs::path folder) {
    while (folder.has_relative_path() && folder.filename().empty()) folder = folder.parent_path();
    return folder.string();
}

} // namespace

// [SECTION] Server address and progress view

std::string chooseServerUrl(const std::string& optionServer, const fs::path& baseFolder) {
    if (!optionServer.empty()) return optionServer;
    std::ifstream in(baseFolder / "servidor.txt", std::ios::binary);
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) return line;
    }
    return kBuiltInServerUrl;
}

DownloadProgressView downloadProgressView(const UpdateStatus& status, double uiTimeSeconds) {
    DownloadProgressView view;
    if (status.bytesTotal > 0) {
        // For example, 5242880 of 20971520 bytes gives 0.25 and "5.0 de 20.0 MB".
        view.fraction = static_cast<float>(static_cast<double>(status.bytesDone) / static_cast<double>(status.bytesTotal));
        view.overlay = fmt::format("{:.1f} de {:.1f} MB", static_cast<double>(status.bytesDone) / 1048576.0,
                                   static_cast<double>(status.bytesTotal) / 1048576.0);
    } else {
        // Grows more negative as time passes, for example -1.0 at 2.5 seconds, so the bar keeps
        // moving without a known size.
        view.fraction = static_cast<float>(-0.4 * uiTimeSeconds);
        view.overlay = "Descargando...";
    }
    return view;
}

// [SECTION] Starting work (main thread)

UpdateClient::UpdateClient(std::string serverUrl, std::string currentVersion, UpdateFolders folders)
    : serverUrl(std::move(serverUrl)), currentVersion(std::move(currentVersion)), folders(std::move(folders)) {
    net::initHttp();
}

UpdateClient::~UpdateClient() {
    // Setting stop first lets the network calls and the progress callback, which both see this
    // flag, give up, so the join does not wait for a whole download.
    stop = true;
    if (worker.joinable()) worker.join();
}

void UpdateClient::setStatus(UpdateState newState, std::string newMessage) {
    // Both fields change under one lock, so a snapshot never pairs a new state with an old
    // message.
    std::lock_guard lock(mutex);
    state = newState;
    message = std::move(newMessage);
}

UpdateStatus UpdateClient::status() const {
    std::lock_guard lock(mutex);
    return UpdateStatus{state, newVersion, notes, message, bytesDone, bytesTotal, packagePath};
}

void UpdateClient::check() {
    // exchange returns the previous value, so a second call while work runs sees true and leaves
    // everything unchanged.
    if (busy.exchange(true)) return;
    // The previous worker clears busy just before it returns and may still be joinable. Assigning
    // a new std::thread over a joinable one calls std::terminate, so it is joined first.
    if (worker.joinable()) worker.join();
    setStatus(Checking, {});
    try {
        worker = std::thread(&UpdateClient::runCheck, this);
    } catch (const std::exception& e) {
        spdlog::info("Actualizaciones: no se pudo comprobar ({})", e.what());
        setStatus(Error, kCheckFailed);
        busy = false;
    }
}

void UpdateClient::download() {
    if (busy.exchange(true)) return;
    std::string address, version;
    {
        std::lock_guard lock(mutex);
        // Only Available carries a package address; from any other state busy is released again
        // and nothing happens.
        if (state != Available) {
            busy = false;
            return;
        }
        // The address and version are copied under the lock and passed by value, so the worker
        // never reads packageUrl or newVersion unguarded. The counters are reset so the bar does
        // not start from an earlier download.
        address = packageUrl;
        version = newVersion;
        bytesDone = 0;
        bytesTotal = 0;
    }
    if (worker.joinable()) worker.join();
    setStatus(Downloading, "Descargando la versión " + version);
    try {
        // Folders are looked up here, on the main thread, where the platform
        // layer expects its calls.
        fs::path folder = folders.downloads.empty() ? userDataPath() / "actualizaciones" : folders.downloads;
        worker = std::thread(&UpdateClient::runDownload, this, std::move(address), version, std::move(folder));
    } catch (const std::exception& e) {
        spdlog::info("Actualizaciones: no se pudo descargar ({})", e.what());
        setStatus(Error, "No se pudo descargar la actualización");
        busy = false;
    }
}

// [SECTION] Check (worker)

void UpdateClient::runCheck() {
    try {
        checkSteps();
    } catch (const std::exception& e) {
        spdlog::info("Actualizaciones: no se pudo comprobar ({})", e.what());
        setStatus(Error, kCheckFailed);
    } catch (...) {
        setStatus(Error, kCheckFailed);
    }
    busy = false;
}

void UpdateClient::checkSteps() {
    // For example, version 0.2.0 gives {"version":"0.2.0"}; escaping keeps quotes in the version
    // from breaking the JSON.
    const std::string body = "{\"version\":\"" + net::jsonEscape(currentVersion) + "\"}";
    const net::HttpResponse reply = net::postJson(serverUrl + "/api/actualizacion", body, kCheckTimeoutMs, &stop);
    // Any status outside 2xx is a failure. The log gets the transport error or the status code,
    // while the user only sees kCheckFailed.
    if (reply.status < 200 || reply.status > 299) {
        const std::string reason =
            !reply.error.empty() ? reply.error : "El servidor ha contestado " + std::to_string(reply.status);
        spdlog::info("Actualizaciones: no se pudo comprobar ({})", reason);
        setStatus(Error, kCheckFailed);
        return;
    }
    const std::string version = net::jsonStringField(reply.body, "version");
    const std::string url = net::jsonStringField(reply.body, "url");
    const std::string releaseNotes = net::jsonStringField(reply.body, "notas");
    // Only a strictly newer version counts; an empty, equal or older one ends as UpToDate.
    if (!version.empty() && net::compareVersions(version, currentVersion) > 0) {
        if (url.empty()) {
            setStatus(Error, "El servidor anuncia la versión " + version + " pero no dice de dónde bajarla");
            return;
        }
        {
            // These fields are filled before the state becomes Available, so download(), which
            // reads them only in Available, gets this check's values.
            std::lock_guard lock(mutex);
            newVersion = version;
            notes = releaseNotes;
            bytesDone = 0;
            bytesTotal = 0;
            packageUrl = url;
        }
        spdlog::info("Actualizaciones: hay una versión nueva ({} -> {})", currentVersion, version);
        setStatus(Available, "Hay una versión nueva: " + version);
        return;
    }
    spdlog::info("Actualizaciones: ya tienes la última ({})", currentVersion);
    setStatus(UpToDate, "Tienes la última versión");
}

// [SECTION] Download (worker)

void UpdateClient::runDownload(std::string address, std::string version, fs::path folder) {
    try {
        downloadSteps(address, version, folder);
    } catch (const std::exception& e) {
        spdlog::info("Actualizaciones: no se pudo descargar ({})", e.what());
        setStatus(Error, "No se pudo descargar la actualización");
    } catch (...) {
        setStatus(Error, "No se pudo descargar la actualización");
    }
    busy = false;
}

void UpdateClient::downloadSteps(const std::string& address, const std::string& version, const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);

    // The version comes from the server and is checked before it becomes part of a path; for
    // example, 0.3.0 gives Zelvora-0.3.0.zlvrup.
    if (!usableInFileName(version)) {
        spdlog::info("Actualizaciones: la versión anunciada no sirve como nombre de archivo ({})", version);
        setStatus(Error, "La versión anunciada no sirve como nombre de archivo: " + version);
        return;
    }
    const fs::path file = folder / ("Zelvora-" + version + ".zlvrup");

    // Runs on the worker for each progress report, storing the counts for status(); it returns
    // false once stop is set.
    auto progress = [this](uint64_t done, uint64_t total) {
        std::lock_guard lock(mutex);
        bytesDone = done;
        bytesTotal = total;
        return !stop.load();
    };
    std::string error;
    // When the helper leaves error empty, a generic sentence is shown instead.
    if (!net::downloadToFile(address, file, progress, error, kDownloadTimeoutMs, &stop)) {
        spdlog::info("Actualizaciones: no se pudo descargar ({})", error);
        setStatus(Error, error.empty() ? "No se pudo descargar la actualización" : error);
        return;
    }

    // Only a complete, intact package of the announced version may reach the
    // updater: size and checksum first, then the version.
    auto reject = [&](const std::string& text) {
        // A rejected file is deleted so it cannot be mistaken for a ready package later; a failed
        // removal is ignored.
        fs::remove(file, ec);
        spdlog::info("Actualizaciones: paquete descartado ({})", text);
        setStatus(Error, text);
    };
    std::vector<uint8_t> bytes;
    PackageHeader header;
    if (!readFileBytes(file, bytes)) {
        reject("La descarga no ha llegado bien: No se puede leer " + pathText(file));
        return;
    }
    if (!verifyPackageBytes(bytes, header, error)) {
        reject("La descarga no ha llegado bien: " + error);
        return;
    }
    // For example, if 0.3.0 is announced but the header says 0.2.9, the file is deleted and the
    // state becomes Error.
    if (header.version != version) {
        reject("El paquete descargado dice ser la versión " + header.version + " y no la " + version);
        return;
    }
    {
        // Set before ReadyToInstall so that install(), which reads it only in that state, gets
        // this file.
        std::lock_guard lock(mutex);
        packagePath = file;
    }
    spdlog::info("Actualizaciones: paquete listo en {} ({} archivos)", pathText(file), header.entryCount);
    setStatus(ReadyToInstall, "Versión " + version + " lista para instalar");
}

// [SECTION] Hand-over to the updater

bool UpdateClient::install(std::string& error) {
    fs::path package;
    {
        std::lock_guard lock(mutex);
        // Only a verified package may be handed over; any other state refuses without changing
        // anything.
        if (state != ReadyToInstall) {
            error = "Todavía no hay ninguna actualización descargada";
            return false;
        }
        package = packagePath;
    }
    std::error_code ec;
    // Made absolute because the updater runs in its own working folder and needs full paths.
    const fs::path gameFolder = fs::absolute(folders.game.empty() ? basePath() : folders.game, ec);
    const fs::path updater = gameFolder / kUpdaterName;
    // symlink_status looks at the name itself, so a link named Actualizador counts as present even
    // if it leads nowhere. Any error other than "not found" is a failure.
    const fs::file_status present = fs::symlink_status(updater, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        error = "No se pudo arrancar el actualizador";
        return false;
    }
    if (!fs::exists(present)) {
        error = std::string("Falta ") + kUpdaterName + " junto al juego";
        return false;
    }

    // getpid gives the game's own process id, which goes to the updater as its second argument.
    const std::vector<std::string> args = {
        updater.string(),
        std::to_string(::getpid()),
        fs::absolute(package, ec).string(),
        withoutTrailingSeparator(gameFolder),
        (gameFolder / kGameExecutableName).string(),
    };
    std::vector<char*> argv;
    // posix_spawn takes char* const[]; the strings in args outlive the call, and the list ends
    // with nullptr as exec requires.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The updater outlives the game: its own session, no terminal, nothing of
    // the game's open files or sockets.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const std::string folderText = withoutTrailingSeparator(gameFolder);
    posix_spawn_file_actions_addchdir_np(&actions, folderText.c_str());
    // Descriptors 0, 1 and 2 of the child are reopened on /dev/null, so the updater writes nowhere
    // the game could see.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Every inherited descriptor from 3 upward is closed in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no blocked signals and every signal at its default action, whatever
    // the game had set.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // These flags make posix_spawn apply the session, mask and default settings above; without
    // them those attributes are ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    // posix_spawn returns an error number rather than setting errno. The action and attribute
    // objects are destroyed whether it worked or not.
    const int rc = posix_spawn(&child, updater.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child is not waited for here; on success the caller is expected to quit the game.
    if (rc != 0) {
        error = "No se pudo arrancar el actualizador";
        return false;
    }
    spdlog::info("Actualizaciones: actualizador lanzado, cerrando el juego");
    return true;
}

} // namespace zlvr::update
