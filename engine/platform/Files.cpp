#include "engine/platform/Files.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zlvr {

namespace {

std::filesystem::path fromUtf8(const char* text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text)));
}

std::filesystem::path currentDirectory() {
    std::error_code ec;
    auto dir = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : dir;
}

void createParents(const std::filesystem::path& path) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
}

// A name beside the target that no other writer of this process or another
// one picks at the same time.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    static std::atomic<uint32_t> counter{0};
    auto name = path.filename();
    name += fmt::format(".{}.{}.tmp", static_cast<long>(::getpid()), counter.fetch_add(1));
    return path.parent_path() / name;
}

// Writes `size` bytes to a temporary file and renames it over `path`.
bool replaceFile(const std::filesystem::path& path, const void* data, size_t size) {
    FileReplacer file(path);
    file.append({static_cast<const uint8_t*>(data), size});
    return file.commit();
}

bool writeAll(int fd, const uint8_t* data, size_t size, std::optional<uint64_t> offset) {
    while (size > 0) {
        const ssize_t n = offset ? ::pwrite(fd, data, size, static_cast<off_t>(*offset)) : ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        if (offset) *offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Bytes appended between two background flushes: big enough that a flush
// has time to finish before the next is asked for, small enough that the
// last one leaves little for commit() to wait for.
constexpr uint64_t kFlushEvery = uint64_t(512) << 10;

// Closes `fd` on a thread of its own when `aside`, here otherwise or when no
// thread can be made.
void closeAside(int fd, bool aside) {
    if (aside) {
        try {
            std::thread([fd] { ::close(fd); }).detach();
            return;
        } catch (const std::system_error&) {
        }
    }
    ::close(fd);
}

} // namespace

// Waits for requests and flushes the file's data to the disk for each,
// outside the caller's thread. Requests that come while a flush runs are
// served by one more flush. A flush that fails is remembered: the kernel
// reports a lost write-back only once, so the final fsync alone could miss it.
struct FileReplacer::Flusher {
    explicit Flusher(int fd) : thread([this, fd] { run(fd); }) {}

    void request() {
        {
            const std::lock_guard lock(mutex);
            pending = true;
        }
        wake.notify_one();
    }

    // No flush starts after this; one under way goes on.
    void stop() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
    }

    // Stops, waits for the flush under way, if any; true when none failed.
    bool join() {
        stop();
        thread.join();
        return !failed;
    }

    void run(int fd) {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return pending || stopping; });
            if (stopping) return;
            pending = false;
            lock.unlock();
            const bool flushed = ::fdatasync(fd) == 0;
            lock.lock();
            failed = failed || !flushed;
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool pending = false;
    bool stopping = false;
    bool failed = false;
    std::thread thread; // last: started once the rest is set up
};

FileReplacer::FileReplacer(const std::filesystem::path& path) : path_(path) {
    createParents(path);
    temporary_ = temporaryBeside(path);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

FileReplacer::~FileReplacer() { abandon(); }

bool FileReplacer::append(std::span<const uint8_t> bytes) {
    if (!ok()) return false;
    if (!writeAll(fd_, bytes.data(), bytes.size(), std::nullopt)) {
        failed_ = true;
        return false;
    }
    written_ += bytes.size();
    if (written_ - flushRequestedAt_ >= kFlushEvery) {
        flushRequestedAt_ = written_;
        // Without a helper thread the final flush does all the work.
        try {
            if (!flusher_) flusher_ = std::make_unique<Flusher>(fd_);
            flusher_->request();
        } catch (const std::system_error&) {
        }
    }
    return true;
}

bool FileReplacer::writeAt(uint64_t offset, std::span<const uint8_t> bytes) {
    if (!ok()) return false;
    if (offset > written_ || bytes.size() > written_ - offset || !writeAll(fd_, bytes.data(), bytes.size(), offset)) {
        failed_ = true;
        return false;
    }
    return true;
}

void FileReplacer::joinFlusher() {
    if (flusher_ && !flusher_->join()) failed_ = true;
    flusher_.reset();
}

bool FileReplacer::commit() {
    if (fd_ < 0) return false;
    // The last background flush may still run: the final one goes along
    // with it rather than after it, and its outcome counts once both are done.
    if (flusher_) flusher_->stop();
    bool done = !failed_ && ::fsync(fd_) == 0;
    joinFlusher();
    done = !failed_ && done;
    done = ::close(fd_) == 0 && done;
    fd_ = -1;
    // Releasing the replaced file's blocks can wait on the disk as long as
    // the flush did (a file system that discards freed blocks right away
    // does). Held by a descriptor, the old file is only unnamed by the
    // rename, and the last close, which frees it, is left to a thread of its
    // own: the new file is on the disk and in place by then. A path
    // descriptor needs no read permission and cannot block on the file.
    const int previous = done ? ::open(path_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    std::error_code ec;
    if (done) std::filesystem::rename(temporary_, path_, ec);
    if (previous >= 0) closeAside(previous, !ec);
    if (!done || ec) {
        std::filesystem::remove(temporary_, ec);
        return false;
    }
    return true;
}

void FileReplacer::abandon() {
    if (fd_ < 0) return;
    joinFlusher();
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

std::string pathText(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path basePath() {
    if (const char* base = SDL_GetBasePath()) return fromUtf8(base);
    return currentDirectory();
}

std::filesystem::path userDataPath() {
    if (char* pref = SDL_GetPrefPath("Zelvora", "Zelvora")) {
        auto path = fromUtf8(pref);
        SDL_free(pref);
        return path;
    }
    return basePath();
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    bytes.resize(readFileInto(path, bytes).size());
    return bytes;
}

std::span<const uint8_t> readFileInto(const std::filesystem::path& path, std::vector<uint8_t>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(fmt::format("No se pudo abrir el archivo: {}", pathText(path)));
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && info.st_size >= 0;
    const size_t size = ok ? static_cast<size_t>(info.st_size) : 0;
    if (ok && buffer.size() < size) buffer.resize(size);
    size_t got = 0;
    while (ok && got < size) {
        const ssize_t n = ::read(fd, buffer.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) throw std::runtime_error(fmt::format("Error leyendo el archivo: {}", pathText(path)));
    return {buffer.data(), size};
}

void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    createParents(path);
    if (!replaceFile(path, bytes.data(), bytes.size()))
        throw std::runtime_error(fmt::format("No se pudo escribir el archivo: {}", pathText(path)));
}

bool writePng(const std::filesystem::path& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& pixels) {
    const uint64_t needed = uint64_t(width) * height * 4;
    if (pixels.size() < needed || width == 0 || height == 0) return false;
    createParents(path);
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, int(width), int(height), 4, pixels.data(), int(width * 4)))
        return false;
    return replaceFile(path, png.data(), png.size());
}

} // namespace zlvr
