#pragma once
// Update packages (".zlvrup"): one file carrying a complete set of program
// files and the version they make up.
//
// Layout (little-endian): "ZLVRUP", u32 format 1, u32 n, n bytes of version
// text, u64 entry count, u64 raw payload size, u64 compressed size c, u64
// checksum of the c compressed bytes, then exactly one zstd frame (level 10)
// holding the entries back to back: u32 path length, path, u64 data length,
// data. The header is 46 + n bytes and nothing follows the payload.
//
// Every function reports failure as false plus one Spanish sentence in its
// error argument and throws nothing of its own (an allocation failure may
// still escape as std::bad_alloc). All functions are reentrant.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zlvr::update {

// One file to carry: its path relative to the packed folder, generic form with
// '/' between names, UTF-8 (the platform's narrow form), and its bytes.
struct PackageEntry {
    std::string path;
    std::vector<uint8_t> data;
};

// What the header tells a reader.
struct PackageHeader {
    std::string version;     // 1 to kMaxVersionLength bytes
    uint64_t entryCount = 0;
    uint64_t rawSize = 0;    // bytes of the uncompressed payload
};

inline constexpr char kPackageMagic[6] = {'Z', 'L', 'V', 'R', 'U', 'P'};
inline constexpr uint32_t kPackageFormat = 1;
inline constexpr uint32_t kMaxVersionLength = 64;
inline constexpr size_t kMaxPackagePathLength = 1024;
inline constexpr int kPackageCompressionLevel = 10;

// Header length for a version text of n bytes.
constexpr uint64_t packageHeaderSize(uint64_t versionLength) { return 46 + versionLength; }

// 64-bit FNV-1a with this format's own start value 0x14650fb0739d0383 (not the
// usual offset basis): whoever verifies a package must use exactly this.
uint64_t packageChecksum(std::span<const uint8_t> bytes);

void appendLE32(std::vector<uint8_t>& out, uint32_t value);
void appendLE64(std::vector<uint8_t>& out, uint64_t value);
// Read at `offset` and advance it; false without touching it when too few
// bytes remain.
bool readLE32(const std::vector<uint8_t>& bytes, uint64_t& offset, uint32_t& value);
bool readLE64(const std::vector<uint8_t>& bytes, uint64_t& offset, uint64_t& value);

// The entry-path rule: 1 to 1024 bytes, no leading '/' or '\', no drive
// letter, no empty piece and no ".." piece between separators ('/' and '\'),
// none of the bytes <>:"|?*. Applied on writing and on reading.
bool isSafePackagePath(const std::string& path);

// Sorts by path in plain byte order (a prefix first); moves, never copies data.
void sortPackageEntries(std::vector<PackageEntry>& entries);

// Builds and writes a whole package, entries in the order given. Refuses an
// empty version, a version longer than a reader accepts, an unsafe path and a
// repeated path, before anything is written. The file is written in place: a
// failed write may leave a partial file.
bool writePackage(const std::vector<PackageEntry>& entries, const std::filesystem::path& file,
                  const std::string& version, std::string& error);

// Reads the header from the start of `bytes`. On success `payloadOffset` is
// 46 + n. Neither the payload's size nor its checksum is looked at here; the
// header is filled only as far as parsing got.
bool parsePackageHeader(const std::vector<uint8_t>& bytes, PackageHeader& header, uint64_t& payloadOffset,
                        uint64_t& compressedSize, uint64_t& checksum, std::string& error);

// Reads the file whole and parses its header.
bool readPackageHeader(const std::filesystem::path& file, PackageHeader& header, std::string& error);

// Parses the header and checks that the payload is complete and intact: the
// buffer is exactly header plus compressed size long and the checksum matches.
// This is what makes a downloaded package trustworthy to hand over.
bool verifyPackageBytes(const std::vector<uint8_t>& bytes, PackageHeader& header, std::string& error);

// verifyPackageBytes, then decompresses and splits the payload into entries,
// checking the raw size, the entry count, every path against the entry-path
// rule and that no path repeats.
bool readPackage(const std::filesystem::path& file, PackageHeader& header, std::vector<PackageEntry>& entries,
                 std::string& error);

// A whole file as raw bytes; an empty file gives true and an empty buffer.
bool readFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& bytes);

} // namespace zlvr::update
