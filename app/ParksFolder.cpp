/*
 * Works out where saved parks live and turns a player's text into a park file name.
 * documentsFolder picks the base folder through its fallbacks, and parksFolder appends the two
 * subfolders and tries to create them. The naming functions decide whether a name is free by
 * testing its ".zlvr" path with somethingAt. uniqueParkName relies on settledName so that the name
 * it tests is exactly the name a later save would clean it to. All file-system calls take error
 * codes, so failures become empty results, sentinel values or the fallback names instead of
 * exceptions.
 */
#include "app/ParksFolder.h"

#include "engine/platform/Files.h"

#include <SDL3/SDL_filesystem.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zlvr {

namespace {

// The bytes are copied into a u8string so the path constructor reads them as UTF-8 and not in the
// platform's narrow encoding.
std::filesystem::path fromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// An empty string counts the same as no answer. If even the working directory cannot be read, the
// relative path "." is used.
std::filesystem::path documentsFolder() {
    if (const char* documents = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS); documents && *documents)
        return fromUtf8(documents);
    if (const char* home = std::getenv("HOME"); home && *home) return fromUtf8(home) / "Documents";
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : cwd;
}

// A directory or any other kind of entry also counts as something. If status fails it reports type
// none, so a path that cannot be examined counts as free.
bool somethingAt(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return status.type() != std::filesystem::file_type::none &&
           status.type() != std::filesystem::file_type::not_found;
}

// sanitizeParkName until nothing changes: a cut at 60 bytes can leave spaces
// or dots at the end that a second cleaning would trim, and the name that is
// checked must be the name that is saved.
std::string settledName(std::string_view name) {
    std::string clean = sanitizeParkName(name);
    for (std::string again = sanitizeParkName(clean); again != clean; again = sanitizeParkName(clean))
        clean = std::move(again);
    return clean;
}

} // namespace

std::filesystem::path parksFolder() {
    const auto folder = documentsFolder() / "Zelvora" / "Parques";
    std::error_code ec;
    // The result is ignored, and the path is returned whether or not creation succeeded.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::filesystem::path parkFilePath(const std::filesystem::path& folder, std::string_view name) {
    // The extension is appended to the text instead of using replace_extension, so dots inside the
    // name are kept: "A.b" gives "A.b.zlvr".
    return folder / fromUtf8(std::string(name) + ".zlvr");
}

std::string sanitizeParkName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        // The unsigned cast matters. Bytes 0x80 and above, which make up UTF-8 multibyte
        // characters, stay as they are, and only ASCII control bytes are replaced.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    }
    const auto trimmed = [](char c) { return c == ' ' || c == '.'; };
    // Example: for "  .Ride. " the first kept index is 3 and the reverse search stops after 'e' at
    // index 7, so the result is "Ride".
    const size_t first = std::find_if_not(out.begin(), out.end(), trimmed) - out.begin();
    if (first == out.size()) {
        out.clear();
    } else {
        const size_t last = std::find_if_not(out.rbegin(), out.rend(), trimmed).base() - out.begin();
        out = out.substr(first, last - first);
    }
    // The cut counts bytes and can leave trailing spaces or dots, which settledName cleans off
    // with a second pass.
    if (out.size() > kMaxParkNameBytes) out.resize(kMaxParkNameBytes);
    if (out.empty()) out = "Mi parque";
    return out;
}

std::string uniqueParkName(const std::filesystem::path& folder, std::string_view name) {
    const std::string base = settledName(name);
    if (!somethingAt(parkFilePath(folder, base))) return base;
    // Example: for a 60-byte base and n = 2, the suffix " 2" takes 2 bytes, so the base is cut to
    // 58 and the result is again 60 bytes. Each candidate is settled again so the returned text is
    // exactly what sanitizeParkName keeps.
    for (int n = 2; n <= 9999; ++n) {
        const std::string suffix = fmt::format(" {}", n);
        std::string candidate = base.substr(0, std::min(base.size(), kMaxParkNameBytes - suffix.size())) + suffix;
        candidate = settledName(candidate);
        if (!somethingAt(parkFilePath(folder, candidate))) return candidate;
    }
    // If every number up to 9999 is taken, the name returned is one whose file already exists, and
    // replacesAnotherPark will report it.
    return base;
}

bool replacesAnotherPark(const std::filesystem::path& target, const std::filesystem::path& origin) {
    if (!somethingAt(target)) return false;
    if (origin.empty()) return true;
    std::error_code ec;
    // Equal paths short-circuit. Otherwise equivalent decides whether both names reach the same
    // file. If equivalent fails it returns false, so the save is treated as replacing another
    // park.
    return target != origin && !std::filesystem::equivalent(target, origin, ec);
}

std::vector<ParkFileEntry> listSavedParks(const std::filesystem::path& folder) {
    std::vector<ParkFileEntry> parks;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return parks;
    // The increment uses an error code so a failing entry cannot throw. The end iterator lives
    // only for the loop.
    for (const std::filesystem::directory_iterator end; it != end;) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code typeError;
        // If the file type cannot be read, is_regular_file returns false and the entry is skipped
        // silently.
        if (entry.is_regular_file(typeError) && entry.path().extension() == ".zlvr") {
            ParkFileEntry park;
            park.name = pathText(entry.path().stem());
            park.path = entry.path();
            std::error_code timeError, sizeError;
            const auto time = entry.last_write_time(timeError);
            // The sentinels push unreadable times to the end of the newest-first order and make
            // unreadable sizes stand out.
            park.lastWrite = timeError ? std::numeric_limits<int64_t>::min()
                                       : static_cast<int64_t>(time.time_since_epoch().count());
            const auto bytes = entry.file_size(sizeError);
            park.size = sizeError ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(bytes);
            parks.push_back(std::move(park));
        }
        it.increment(ec);
        if (ec) {
            spdlog::warn("No se pudo leer la carpeta de parques {}: {}", pathText(folder), ec.message());
            break;
        }
    }
    // The stable sort keeps directory order among entries with equal times.
    std::stable_sort(parks.begin(), parks.end(),
                     [](const ParkFileEntry& a, const ParkFileEntry& b) { return a.lastWrite > b.lastWrite; });
    return parks;
}

} // namespace zlvr
