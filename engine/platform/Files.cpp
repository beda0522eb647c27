#include "engine/platform/Files.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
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
    const auto tmp = temporaryBeside(path);
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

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
