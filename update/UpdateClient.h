#pragma once
// The update client: asks the update server whether a newer version exists,
// downloads the announced package in the background, checks it, and starts
// the separate updater program so that the game can quit and be replaced.
//
// Threads: check(), download(), install(), status() and the destructor belong
// to the main thread. At most one worker thread exists at a time (a check or a
// download); `busy` admits one piece of work and the worker clears it as its
// very last step. The worker and the UI meet only in the members guarded by
// `mutex`, which is never held while waiting on the network or the disk.
// Failures end in state Error with one Spanish sentence; nothing is thrown
// and no exception ever leaves the worker. The log lines begin with
// "Actualizaciones: ".
//
// The destructor cancels a running check or download within about a second
// (a partial package is deleted) and joins the worker.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace zlvr::update {

// Built-in address of the update server, used when neither "--servidor" nor
// "servidor.txt" names one. Empty: no server is run for this program, so by
// default a check ends at once with an invalid-address error and no traffic.
inline constexpr const char* kBuiltInServerUrl = "";

// The program's own version, as reported to the server.
inline constexpr const char* kProgramVersion = "0.2.0";

// Names beside the game's executable.
inline constexpr const char* kUpdaterName = "Actualizador";
inline constexpr const char* kGameExecutableName = "zelvora";

// The server address to use: `optionServer` ("--servidor") when not empty;
// else the first line of "servidor.txt" in `baseFolder` with trailing
// carriage returns and spaces removed, when readable and then not empty; else
// kBuiltInServerUrl. Leading spaces stay part of the address.
std::string chooseServerUrl(const std::string& optionServer, const std::filesystem::path& baseFolder);

enum UpdateState : int {
    Idle = 0,           // nothing asked yet
    Checking = 1,       // a check is running
    UpToDate = 2,       // the server offers nothing newer
    Available = 3,      // a newer version and its package address are known
    Downloading = 4,    // the package is being fetched
    ReadyToInstall = 5, // the package is on disk, complete, intact and of the announced version
    Error = 6,          // the last check or download failed
};

// Snapshot for the UI, copied under the mutex.
struct UpdateStatus {
    UpdateState state = Idle;
    std::string newVersion;
    std::string notes;
    std::string message;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0; // 0: the server gave no size
    std::filesystem::path packagePath;
};

// What the main menu's progress bar shows while downloading: with a size,
// the fraction and "{:.1f} de {:.1f} MB"; without one, a negative fraction
// that moves with `uiTimeSeconds` (the UI library then draws its indeterminate
// bar) and "Descargando...".
struct DownloadProgressView {
    float fraction = 0.0f;
    std::string overlay;
};
DownloadProgressView downloadProgressView(const UpdateStatus& status, double uiTimeSeconds);

// Where the client keeps and finds things. Empty members take the defaults:
// downloads in userDataPath()/"actualizaciones", the game folder basePath().
struct UpdateFolders {
    std::filesystem::path downloads;
    std::filesystem::path game;
};

class UpdateClient {
public:
    // Both texts are UTF-8 and used verbatim. Starts Idle with no thread.
    UpdateClient(std::string serverUrl, std::string currentVersion, UpdateFolders folders = {});
    ~UpdateClient();
    UpdateClient(const UpdateClient&) = delete;
    UpdateClient& operator=(const UpdateClient&) = delete;

    // Starts a check unless a check or a download is running.
    void check();
    // Starts downloading the announced package; only in state Available and
    // when nothing runs.
    void download();
    // Starts the updater for a ready package: (updater, game process id,
    // package, game folder, game executable), working in the game folder, in a
    // new session, with no descriptors of the game open. On success the
    // caller quits the game. False with a Spanish error otherwise; the state
    // is left as it is.
    bool install(std::string& error);
    UpdateStatus status() const;
    // True while a check or a download runs (for tests and shutdown logic).
    bool isBusy() const { return busy.load(); }

private:
    void setStatus(UpdateState newState, std::string newMessage);
    // Worker bodies: each turns any exception into the Error state and clears
    // `busy` last.
    void runCheck();
    void runDownload(std::string address, std::string version, std::filesystem::path folder);
    void checkSteps();
    void downloadSteps(const std::string& address, const std::string& version, const std::filesystem::path& folder);

    std::string serverUrl;
    std::string currentVersion;
    UpdateFolders folders;
    std::string packageUrl;

    mutable std::mutex mutex;
    UpdateState state = Idle;
    std::string newVersion;
    std::string notes;
    std::string message;
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    std::filesystem::path packagePath;

    std::thread worker;
    std::atomic<bool> busy{false};
    std::atomic<bool> stop{false};
};

} // namespace zlvr::update
