/*
 * Writes and reads update packages: a header holding a magic tag, a format number, the version
 * text, the entry count, the uncompressed size, the compressed size and a checksum of the
 * compressed bytes, followed by one zstd frame of entries. Each entry is a little-endian 32-bit
 * path length, the path, a 64-bit data length and the data. writePackage checks every path and
 * rejects duplicates before compressing. Reading goes through readFileBytes, parsePackageHeader,
 * verifyPayload (exact size and checksum), decompressPayload capped at the raw size, and then
 * entry parsing under the same path rules.
 */
#include "update/Package.h"

#include "engine/platform/Files.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_set>

// [SECTION] Checksum and little-endian helpers
// [SECTION] Entry paths
// [SECTION] Writing
// [SECTION] Reading

namespace zlvr::update {

// [SECTION] Checksum and little-endian helpers

uint64_t packageChecksum(std::span<const uint8_t> bytes) {
    // Each byte is XORed in and then multiplied, with 64-bit wrap-around, so byte order matters.
    // An empty span returns the starting value.
    uint64_t h = 0x14650fb0739d0383ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

void appendLE32(std::vector<uint8_t>& out, uint32_t value) {
    // Least significant byte first. For example, 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void appendLE64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool readLE32(const std::vector<uint8_t>& bytes, uint64_t& offset, uint32_t& value) {
    // The first comparison keeps bytes.size() - offset from underflowing. On failure, both offset
    // and value are left unchanged.
    if (offset > bytes.size() || bytes.size() - offset < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[offset + i]) << (8 * i);
    value = v;
    offset += 4;
    return true;
}

bool readLE64(const std::vector<uint8_t>& bytes, uint64_t& offset, uint64_t& value) {
    if (offset > bytes.size() || bytes.size() - offset < 8) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(bytes[offset + i]) << (8 * i);
    value = v;
    offset += 8;
    return true;
}

// [SECTION] Entry paths

bool isSafePackagePath(const std::string& path) {
    // Rejects absolute paths, drive-letter paths such as "C:x", and characters Windows forbids in
    // names. Both '/' and '\' count as separators.
    if (path.empty() || path.size() > kMaxPackagePathLength) return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    if (path.find_first_of("<>:\"|?*") != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find_first_of("/\\", start);
        const size_t len = (end == std::string::npos ? path.size() : end) - start;
        // An empty part rejects "a//b", a trailing "/" and so on. A part of exactly ".." is
        // refused, while "a..b" and "." are allowed.
        if (len == 0) return false;
        if (len == 2 && path.compare(start, 2, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

void sortPackageEntries(std::vector<PackageEntry>& entries) {
    // Orders paths byte-wise with std::string's operator<, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const PackageEntry& a, const PackageEntry& b) { return a.path < b.path; });
}

// [SECTION] Writing

bool writePackage(const std::vector<PackageEntry>& entries, const std::filesystem::path& file,
                  const std::string& version, std::string& error) {
    if (version.empty()) {
        error = "Un paquete tiene que llevar número de versión";
        return false;
    }
    // A longer version would make a package that every reader refuses.
    if (version.size() > kMaxVersionLength) {
        error = "El número de versión es demasiado largo (máximo 64 bytes): " + version;
        return false;
    }

    std::vector<uint8_t> raw;
    // Holds views into entries' own strings, which outlive this loop.
    std::unordered_set<std::string_view> seen;
    for (const PackageEntry& entry : entries) {
        if (!isSafePackagePath(entry.path)) {
            error = "Ruta no válida dentro del paquete: " + entry.path;
            return false;
        }
        // The updater would unpack the second copy over the first.
        if (!seen.insert(entry.path).second) {
            error = "Ruta repetida dentro del paquete: " + entry.path;
            return false;
        }
        // The entry layout written here must match the one readEntries parses.
        appendLE32(raw, static_cast<uint32_t>(entry.path.size()));
        raw.insert(raw.end(), entry.path.begin(), entry.path.end());
        appendLE64(raw, entry.data.size());
        raw.insert(raw.end(), entry.data.begin(), entry.data.end());
    }

    // The buffer is sized to ZSTD_compressBound, so one ZSTD_compress call always has room for the
    // whole frame.
    std::vector<uint8_t> compressed(ZSTD_compressBound(raw.size()));
    const size_t written =
        ZSTD_compress(compressed.data(), compressed.size(), raw.data(), raw.size(), kPackageCompressionLevel);
    if (ZSTD_isError(written)) {
        error = std::string("No se pudo comprimir: ") + ZSTD_getErrorName(written);
        return false;
    }
    compressed.resize(written);

    std::vector<uint8_t> header(kPackageMagic, kPackageMagic + sizeof(kPackageMagic));
    appendLE32(header, kPackageFormat);
    appendLE32(header, static_cast<uint32_t>(version.size()));
    header.insert(header.end(), version.begin(), version.end());
    appendLE64(header, entries.size());
    appendLE64(header, raw.size());
    appendLE64(header, compressed.size());
    // The checksum covers only the compressed bytes, which is what verifyPayload recomputes.
    appendLE64(header, packageChecksum(compressed));

    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "No se puede escribir " + pathText(file);
        return false;
    }
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(compressed.size()));
    out.close();
    // Checked after close so that errors from the final flush are caught too.
    if (!out) {
        error = "No se pudo terminar de escribir el paquete";
        return false;
    }
    return true;
}

// [SECTION] Reading

bool parsePackageHeader(const std::vector<uint8_t>& bytes, PackageHeader& header, uint64_t& payloadOffset,
                        uint64_t& compressedSize, uint64_t& checksum, std::string& error) {
    // Reset first so that a failed parse leaves payloadOffset at 0.
    payloadOffset = 0;
    if (bytes.size() < sizeof(kPackageMagic) ||
        std::memcmp(bytes.data(), kPackageMagic, sizeof(kPackageMagic)) != 0) {
        error = "Esto no es un paquete de actualización del juego";
        return false;
    }
    uint64_t offset = sizeof(kPackageMagic);
    uint32_t format = 0;
    if (!readLE32(bytes, offset, format) || format != kPackageFormat) {
        error = "El paquete es de otra versión del formato; actualiza el juego a mano";
        return false;
    }
    uint32_t versionLength = 0;
    // readLE32 has just succeeded, so offset is within bytes and the subtraction cannot underflow.
    // The 1..kMaxVersionLength bound matches what writePackage allows.
    if (!readLE32(bytes, offset, versionLength) || versionLength == 0 || versionLength > kMaxVersionLength ||
        bytes.size() - offset < versionLength) {
        error = "El paquete está corrupto (versión)";
        return false;
    }
    header.version.assign(reinterpret_cast<const char*>(bytes.data() + offset), versionLength);
    offset += versionLength;
    if (!readLE64(bytes, offset, header.entryCount) || !readLE64(bytes, offset, header.rawSize) ||
        !readLE64(bytes, offset, compressedSize) || !readLE64(bytes, offset, checksum)) {
        error = "El paquete está corrupto (cabecera incompleta)";
        return false;
    }
    payloadOffset = offset;
    return true;
}

// Loads the whole file but checks only the header. The checksum is not verified here.
bool readPackageHeader(const std::filesystem::path& file, PackageHeader& header, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(file, bytes)) {
        error = "No se puede leer " + pathText(file);
        return false;
    }
    uint64_t payloadOffset = 0, compressedSize = 0, checksum = 0;
    return parsePackageHeader(bytes, header, payloadOffset, compressedSize, checksum, error);
}

namespace {

bool verifyPayload(const std::vector<uint8_t>& bytes, PackageHeader& header, uint64_t& payloadOffset,
                   std::string& error) {
    uint64_t compressedSize = 0, checksum = 0;
    if (!parsePackageHeader(bytes, header, payloadOffset, compressedSize, checksum, error)) return false;
    // The payload must be exactly compressedSize bytes: fewer means truncated and more means
    // trailing data. Only then is the checksum taken over it.
    const uint64_t available = bytes.size() - payloadOffset;
    if (available < compressedSize) {
        error = "El paquete está incompleto";
        return false;
    }
    if (available > compressedSize) {
        error = "El paquete tiene datos de más al final";
        return false;
    }
    if (packageChecksum(std::span(bytes).subspan(payloadOffset)) != checksum) {
        error = "El paquete está corrupto (la suma de comprobación no coincide)";
        return false;
    }
    return true;
}

// Decompresses one frame without trusting the header's sizes for allocation:
// the output grows as data arrives and may never pass `limit`.
bool decompressPayload(std::span<const uint8_t> in, uint64_t limit, std::vector<uint8_t>& out) {
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    if (!ctx) return false;
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    // Decoding goes into a fixed chunk of ZSTD_DStreamOutSize bytes, and each chunk is checked
    // against limit before it is appended.
    std::vector<uint8_t> chunk(ZSTD_DStreamOutSize());
    bool ok = true;
    size_t pending = 1;
    while (ok) {
        ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
        pending = ZSTD_decompressStream(ctx, &output, &input);
        if (ZSTD_isError(pending) || out.size() + output.pos > limit) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk.data(), chunk.data() + output.pos);
        if (pending == 0) break;                                     // frame complete
        // When all input is used and the chunk was not filled, the decoder wants bytes that do not
        // exist. A full chunk instead loops again to drain more output.
        if (input.pos == input.size && output.pos < output.size) ok = false; // frame cut short
    }
    ZSTD_freeDCtx(ctx);
    // Exactly one frame: nothing may follow it.
    return ok && pending == 0 && input.pos == input.size;
}

} // namespace

bool verifyPackageBytes(const std::vector<uint8_t>& bytes, PackageHeader& header, std::string& error) {
    uint64_t payloadOffset = 0;
    return verifyPayload(bytes, header, payloadOffset, error);
}

namespace {

bool readEntries(const std::filesystem::path& file, PackageHeader& header, std::vector<PackageEntry>& entries,
                 std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(file, bytes)) {
        error = "No se puede leer " + pathText(file);
        return false;
    }
    uint64_t payloadOffset = 0;
    if (!verifyPayload(bytes, header, payloadOffset, error)) return false;

    std::vector<uint8_t> raw;
    // The size limit comes from the header's rawSize, and the decoded size must then equal it
    // exactly.
    if (!decompressPayload(std::span(bytes).subspan(payloadOffset), header.rawSize, raw) ||
        raw.size() != header.rawSize) {
        error = "El paquete está corrupto (no se puede descomprimir)";
        return false;
    }
    // Frees the compressed copy before the entries are copied out, lowering peak memory.
    bytes = {};

    const std::string damaged = "El paquete está corrupto (entradas)";
    std::unordered_set<std::string> seen;
    uint64_t offset = 0;
    while (offset < raw.size()) {
        uint32_t pathLength = 0;
        uint64_t dataLength = 0;
        // The path length is bounded before anything is copied, and each length is checked against
        // the bytes that remain.
        if (!readLE32(raw, offset, pathLength) || pathLength > kMaxPackagePathLength ||
            raw.size() - offset < pathLength) {
            error = damaged;
            return false;
        }
        PackageEntry entry;
        entry.path.assign(reinterpret_cast<const char*>(raw.data() + offset), pathLength);
        offset += pathLength;
        if (!isSafePackagePath(entry.path)) {
            error = "Ruta no válida dentro del paquete: " + entry.path;
            return false;
        }
        if (!seen.insert(entry.path).second) {
            error = "Ruta repetida dentro del paquete: " + entry.path;
            return false;
        }
        if (!readLE64(raw, offset, dataLength) || raw.size() - offset < dataLength) {
            error = damaged;
            return false;
        }
        entry.data.assign(raw.begin() + static_cast<ptrdiff_t>(offset),
                          raw.begin() + static_cast<ptrdiff_t>(offset + dataLength));
        offset += dataLength;
        entries.push_back(std::move(entry));
    }
    // For example, a header claiming 3 entries over a payload holding 2 is damaged. An empty
    // payload must claim 0.
    if (entries.size() != header.entryCount) {
        error = damaged;
        return false;
    }
    return true;
}

} // namespace

bool readPackage(const std::filesystem::path& file, PackageHeader& header, std::vector<PackageEntry>& entries,
                 std::string& error) {
    // Cleared first so entries hold only this package, and cleared again on failure.
    entries.clear();
    if (readEntries(file, header, entries, error)) return true;
    entries.clear(); // never half a package
    return false;
}

bool readFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // Directories and missing paths are refused before opening.
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    // Opened at the end, so tellg gives the size. An empty file yields empty bytes and true.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const auto end = in.tellg();
    if (end < 0) return false;
    bytes.assign(static_cast<size_t>(end), 0);
    in.seekg(0);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    return true;
}

} // namespace zlvr::update
