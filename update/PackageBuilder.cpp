/*
 * Walks a release folder, picks the files that belong in an update package and writes them in the
 * package format; it also provides the command-line entry that runs this. buildPackage checks and
 * canonicalizes the folder, then walks it recursively. For each entry it applies
 * isSafePackagePath, then shouldPackFile, then the link check, and reads each kept file whole.
 * Only after the walk does it sort the entries and pass them to writePackage. runPackageMode wraps
 * buildPackage, turns any escaping exception into a logged error, and rereads the written header
 * for its summary line.
 */
#include "update/PackageBuilder.h"

#include "engine/platform/Files.h"
#include "update/Package.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstring>
#include <exception>

namespace zlvr::update {

namespace fs = std::filesystem;

namespace {

// Lowers only the ASCII letters A to Z, byte by byte, so UTF-8 sequences pass through unchanged
// while "Saves/x" and "saves/x" compare equal.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// True when `path` resolves to a place inside `root` (both canonical).
bool resolvesInside(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    // canonical follows the whole link chain, so the target is where the link finally leads; a
    // dangling link fails here and counts as outside.
    const fs::path target = fs::canonical(path, ec);
    if (ec) return false;
    // std::mismatch walks both paths name by name, and "inside" means every name of root matched.
    // For root /a/b, target /a/b/c is inside; /a/bc is not, because bc differs from b; /a is not,
    // because the target ran out first.
    auto [rootEnd, targetIt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return rootEnd == root.end();
}

} // namespace

bool shouldPackFile(const std::string& relativePath) {
    const std::string path = asciiLower(relativePath);
    static constexpr std::array<const char*, 4> kFolders = {"saves/", "screenshots/", "logs/", "parques/"};
    for (const char* prefix : kFolders)
        if (path.starts_with(prefix)) return false;
    static constexpr std::array<const char*, 4> kNames = {"zlvr.log", "imgui.ini", "servidor.txt", "zlvr_tests.exe"};
    for (const char* name : kNames)
        if (path == name) return false;
    // The extension starts at the last '.' anywhere in the path. For example, tools/zlvr.log gives
    // .log and is dropped, even though only the top-level zlvr.log is named above.
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = path.substr(dot);
        static constexpr std::array<const char*, 4> kExtensions = {".log", ".zlvr", ".zlvrup", ".pdb"};
        for (const char* excluded : kExtensions)
            if (extension == excluded) return false;
    }
    return true;
}

bool buildPackage(const fs::path& folder, const fs::path& outputFile, const std::string& version,
                  std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "No existe la carpeta " + pathText(folder);
        return false;
    }
    // Entries come back as base / relative, so a trailing separator on the
    // folder would otherwise spoil the relative paths.
    fs::path base = folder;
    while (base.has_relative_path() && base.filename().empty()) base = base.parent_path();
    // Links are checked against the canonical form of the folder, so a base given through a link
    // or with '.' pieces still contains its own files.
    const fs::path canonicalBase = fs::canonical(base, ec);
    if (ec) {
        error = "No se pudo recorrer la carpeta " + pathText(folder) + ": " + ec.message();
        return false;
    }

    std::vector<PackageEntry> entries;
    fs::recursive_directory_iterator it(base, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // Folders, sockets and other non-regular entries are skipped, and an error while asking
        // the type is treated the same way.
        if (!entry.is_regular_file(typeError)) continue;

        // The link's own name travels, never the name of what it points to.
        const std::string relative = entry.path().lexically_relative(base).generic_string();
        // The path rule is checked before the exclusion list, so an unsafe name stops the whole
        // build even inside saves/ or logs/.
        if (!isSafePackagePath(relative)) {
            error = "Archivo con ruta rara, no se empaqueta: " + relative;
            return false;
        }
        if (!shouldPackFile(relative)) continue;
        // Runs after shouldPackFile, so excluded links are never resolved. A link to a file inside
        // the folder is read through and packed under its own relative name.
        if (entry.is_symlink(typeError) && !resolvesInside(entry.path(), canonicalBase)) {
            spdlog::warn("Enlace que sale de la carpeta, no se empaqueta: {}", relative);
            continue;
        }

        PackageEntry packed;
        packed.path = relative;
        if (!readFileBytes(entry.path(), packed.data)) {
            error = "No se pudo leer " + pathText(entry.path());
            return false;
        }
        entries.push_back(std::move(packed));
    }
    if (ec) {
        // When the iterator is already at its end, for example because the folder could not be
        // opened, the base is named; otherwise the message names the entry where the walk stopped.
        const fs::path where = it == fs::recursive_directory_iterator() ? base : it->path();
        error = "No se pudo recorrer la carpeta " + pathText(where) + ": " + ec.message();
        return false;
    }
    if (entries.empty()) {
        error = "La carpeta está vacía, no hay nada que empaquetar";
        return false;
    }
    // Directory order varies between systems, so sorting here gives the same entry order for the
    // same folder contents.
    sortPackageEntries(entries);
    return writePackage(entries, outputFile, version, error);
}

std::optional<std::vector<std::string>> packageModeArguments(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // An occurrence with fewer than two arguments after it is skipped and the search goes on.
        // For example, "prog --crear-actualizacion src out" gives {src, out}, while "prog x
        // --crear-actualizacion out" gives nothing.
        if (std::strcmp(argv[i], "--crear-actualizacion") != 0 || argc - i - 1 < 2) continue;
        return std::vector<std::string>(argv + i + 1, argv + argc);
    }
    return std::nullopt;
}

int runPackageMode(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        spdlog::error("No se pudo crear la actualizacion: {}", "faltan la carpeta y el archivo de salida");
        return 1;
    }
    const std::string& source = args[0];
    const std::string& output = args[1];
    const std::string version =
        args.size() >= 3 && !args[2].starts_with('-') ? args[2] : std::string(kDefaultPackageVersion);

    std::string error;
    bool built = false;
    // Allocation and filesystem exceptions can still escape buildPackage; they become the logged
    // error text and exit code 1.
    try {
        built = buildPackage(fs::path(source), fs::path(output), version, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!built) {
        spdlog::error("No se pudo crear la actualizacion: {}", error);
        return 1;
    }
    PackageHeader header;
    std::string readError;
    try {
        // The reread only feeds the summary. If it fails, the counts show as 0 and the exit code
        // stays 0, because the package was already written.
        if (!readPackageHeader(fs::path(output), header, readError)) header = {};
    } catch (const std::exception&) {
        header = {};
    }
    spdlog::info("Actualizacion {} creada en {} ({} archivos, {} MB sin comprimir)", version, output,
                 header.entryCount, static_cast<double>(header.rawSize) / 1048576.0);
    return 0;
}

} // namespace zlvr::update
