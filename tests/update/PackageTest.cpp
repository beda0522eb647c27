/*
 * Tests the .zlvrup format helpers: little-endian append and read, the checksum, the header
 * parser, the path rule, entry sorting, and the writePackage/readPackage round trip with its
 * checks. The header is the magic ZLVRUP, a 32-bit format number, a 32-bit version length and the
 * version bytes. Four 64-bit fields follow (entry count, raw size, compressed size, checksum), and
 * then the zstd-compressed payload. The raw payload holds each entry as a 32-bit path length, the
 * path, a 64-bit data length and the data. Crafted byte buffers let the tests feed the readers
 * headers and entries that writePackage would refuse.
 */
#include "update/Package.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <fstream>

using namespace zlvr::update;
namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(ZLVR_TEST_TMP) / "package";
    fs::create_directories(dir);
    // Only the folder is created; an existing file of that name is left for the test to remove or
    // overwrite.
    return dir / name;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Header bytes up to (not including) the payload, with the given fields.
std::vector<uint8_t> headerBytes(const std::string& version, uint32_t format = 1) {
    std::vector<uint8_t> out = bytesOf("ZLVRUP");
    appendLE32(out, format);
    appendLE32(out, static_cast<uint32_t>(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    // The four fields read back as entry count 2, raw size 30, compressed size 12 and checksum
    // 0xabcdef. No payload follows, so only header parsing can use these bytes.
    for (uint64_t field : {uint64_t(2), uint64_t(30), uint64_t(12), uint64_t(0xabcdef)}) appendLE64(out, field);
    return out;
}

// A package whose raw payload is given as is, so that readers can be fed
// entries the writer would never produce.
void writeCraftedPackage(const fs::path& file, const std::vector<uint8_t>& raw, uint64_t entryCount) {
    std::vector<uint8_t> compressed(ZSTD_compressBound(raw.size()));
    // Level 3; the buffer is shrunk to the size actually produced.
    compressed.resize(ZSTD_compress(compressed.data(), compressed.size(), raw.data(), raw.size(), 3));
    std::vector<uint8_t> out = bytesOf("ZLVRUP");
    appendLE32(out, 1);
    appendLE32(out, 5);
    for (char c : std::string("0.3.0")) out.push_back(static_cast<uint8_t>(c));
    appendLE64(out, entryCount);
    appendLE64(out, raw.size());
    appendLE64(out, compressed.size());
    // The checksum is taken over the compressed bytes, so the crafted file passes verification and
    // only the entry checks can refuse it.
    appendLE64(out, packageChecksum(compressed));
    out.insert(out.end(), compressed.begin(), compressed.end());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

void appendRawEntry(std::vector<uint8_t>& raw, const std::string& path, const std::string& data) {
    appendLE32(raw, static_cast<uint32_t>(path.size()));
    raw.insert(raw.end(), path.begin(), path.end());
    appendLE64(raw, data.size());
    raw.insert(raw.end(), data.begin(), data.end());
}

std::vector<PackageEntry> sampleEntries() {
    // Deliberately unsorted, with one empty data block and one of 5000 bytes.
    return {{"b", {1, 2, 3}}, {"a/c", {}}, {"a.c", std::vector<uint8_t>(5000, 7)}};
}

} // namespace

TEST(Package, ChecksumUsesTheFormatsOwnStartValue) {
    // Fixed expected values for a three-byte input and for empty input pin both the algorithm and
    // its start value.
    EXPECT_EQ(packageChecksum(bytesOf("abc")), 0xe16801510db89efdull);
    EXPECT_EQ(packageChecksum({}), 0x14650fb0739d0383ull);
}

TEST(Package, LittleEndianReadsLeaveTheOffsetAloneWhenShort) {
    std::vector<uint8_t> bytes;
    appendLE32(bytes, 0x11223344);
    appendLE64(bytes, 0x0102030405060708ull);
    // Least significant byte first.
    EXPECT_EQ(bytes[0], 0x44);
    uint64_t offset = 0;
    uint32_t v32 = 0;
    uint64_t v64 = 0;
    ASSERT_TRUE(readLE32(bytes, offset, v32));
    EXPECT_EQ(v32, 0x11223344u);
    ASSERT_TRUE(readLE64(bytes, offset, v64));
    EXPECT_EQ(v64, 0x0102030405060708ull);
    // Offset 9 leaves 3 of the 12 bytes, too few for either read.
    offset = 9;
    EXPECT_FALSE(readLE64(bytes, offset, v64));
    EXPECT_FALSE(readLE32(bytes, offset, v32));
    EXPECT_EQ(offset, 9u);
}

TEST(Package, HeaderErrorsNameWhatIsWrong) {
    const std::string notPackage = "Esto no es un paquete de actualización del juego";
    const std::string otherFormat = "El paquete es de otra versión del formato; actualiza el juego a mano";
    const std::string badVersion = "El paquete está corrupto (versión)";
    // Declares a ten-byte version but only one byte follows.
    std::vector<uint8_t> lengthPastEnd = bytesOf("ZLVRUP");
    appendLE32(lengthPastEnd, 1);
    appendLE32(lengthPastEnd, 10);
    lengthPastEnd.push_back('1');
    // The magic plus one byte of the four-byte format field reports the format error, not an
    // incomplete header.
    std::vector<uint8_t> formatCut = bytesOf("ZLVRUP");
    formatCut.push_back(1);
    std::vector<uint8_t> wrongMagic = headerBytes("0.2.0");
    wrongMagic[5] = 'X';

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"five bytes of the magic", bytesOf("ZLVRU"), notPackage},
        {"wrong magic", wrongMagic, notPackage},
        {"format cut", formatCut, otherFormat},
        {"format 2", headerBytes("0.2.0", 2), otherFormat},
        {"version length 0", headerBytes(""), badVersion},
        {"version length 65", headerBytes(std::string(65, '9')), badVersion},
        {"version past the end", lengthPastEnd, badVersion},
    };
    for (const auto& c : cases) {
        PackageHeader header;
        // Offset starts at 99 to show that a failed parse resets it to 0.
        uint64_t offset = 99, compressed = 0, checksum = 0;
        std::string error;
        EXPECT_FALSE(parsePackageHeader(c.bytes, header, offset, compressed, checksum, error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_EQ(offset, 0u) << c.name;
    }
}

TEST(Package, HeaderCutInsideAnySizeFieldIsIncomplete) {
    const std::vector<uint8_t> full = headerBytes("0.2.0");
    ASSERT_EQ(full.size(), 51u);
    // Length 19 is 6 + 4 + 4 + 5, just past the version, so every cut falls inside the 32 bytes of
    // 64-bit fields.
    for (size_t length = 19; length < full.size(); ++length) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(length));
        PackageHeader header;
        uint64_t offset = 0, compressed = 0, checksum = 0;
        std::string error;
        EXPECT_FALSE(parsePackageHeader(cut, header, offset, compressed, checksum, error)) << length;
        EXPECT_EQ(error, "El paquete está corrupto (cabecera incompleta)") << length;
    }
}

TEST(Package, HeaderWithLongestVersionParses) {
    const std::string version(64, '7');
    PackageHeader header;
    uint64_t offset = 0, compressed = 0, checksum = 0;
    std::string error;
    ASSERT_TRUE(parsePackageHeader(headerBytes(version), header, offset, compressed, checksum, error)) << error;
    EXPECT_EQ(header.version, version);
    EXPECT_EQ(header.entryCount, 2u);
    EXPECT_EQ(header.rawSize, 30u);
    EXPECT_EQ(compressed, 12u);
    EXPECT_EQ(checksum, 0xabcdefu);
    // 46 is the fixed part, 6 + 4 + 4 + 32, plus the 64 version bytes.
    EXPECT_EQ(offset, 46u + 64u);
}

TEST(Package, SafePathRule) {
    // Backslash separates like slash, so a leading backslash or a .. between backslashes is
    // refused, while an inner backslash is fine. A lone "." is accepted but empty components and
    // "..". Drive-like colons and the characters ? * < > " | are refused. The length limit is 1024
    // bytes.
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {"a", true},           {"a/./b", true},      {"dir\\file.txt", true}, {".", true},
        {"", false},           {"a//b", false},      {"a/", false},           {"/a", false},
        {"\\a", false},        {"C:x", false},       {"a/../b", false},       {"..", false},
        {"a\\..\\b", false},   {"a:b", false},       {"a?b", false},          {"a*b", false},
        {"a<b", false},        {"a>b", false},       {"a\"b", false},         {"a|b", false},
        {std::string(1024, 'x'), true}, {std::string(1025, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafePackagePath(c.path), c.safe) << c.path.substr(0, 20);
}

TEST(Package, SortPutsDotBeforeSlash) {
    std::vector<PackageEntry> entries = sampleEntries();
    // '.' is 0x2E and '/' is 0x2F, so a bytewise order puts a.c before a/c.
    sortPackageEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "a.c");
    EXPECT_EQ(entries[1].path, "a/c");
    EXPECT_EQ(entries[2].path, "b");
    // Data moves together with its path.
    EXPECT_EQ(entries[0].data.size(), 5000u);
}

TEST(Package, WrittenEntriesReadBackInTheGivenOrder) {
    const fs::path file = scratch("roundtrip.zlvrup");
    const std::vector<PackageEntry> entries = sampleEntries();
    std::string error;
    ASSERT_TRUE(writePackage(entries, file, "0.2.0", error)) << error;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(file, bytes));
    // The zstd frame starts right after the 51-byte header.
    ASSERT_GT(bytes.size(), 55u);
    EXPECT_EQ(bytes[51], 0x28);
    EXPECT_EQ(bytes[54], 0xFD);

    PackageHeader header;
    std::vector<PackageEntry> back;
    ASSERT_TRUE(readPackage(file, header, back, error)) << error;
    EXPECT_EQ(header.version, "0.2.0");
    EXPECT_EQ(header.entryCount, 3u);
    // b takes 4 + 1 + 8 + 3 = 16, a/c takes 4 + 3 + 8 + 0 = 15 and a.c takes 4 + 3 + 8 + 5000 =
    // 5015.
    EXPECT_EQ(header.rawSize, 16u + 15u + 5015u); // per entry: 4 + path + 8 + data
    // readPackage keeps the order the entries were written in and does not sort them.
    ASSERT_EQ(back.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(back[i].path, entries[i].path);
        EXPECT_EQ(back[i].data, entries[i].data);
    }

    PackageHeader viaHeader;
    ASSERT_TRUE(readPackageHeader(file, viaHeader, error)) << error;
    EXPECT_EQ(viaHeader.entryCount, 3u);
}

TEST(Package, WriterRefusesWhatNoReaderWouldAccept) {
    const struct {
        // Each refusal matches a check the reader makes, so the writer never produces a file the
        // reader would reject.
        const char* name;
        std::vector<PackageEntry> entries;
        std::string version;
        std::string message;
    } cases[] = {
        {"empty version", sampleEntries(), "", "Un paquete tiene que llevar número de versión"},
        {"version of 65 bytes", sampleEntries(), std::string(65, '1'),
         "El número de versión es demasiado largo (máximo 64 bytes): " + std::string(65, '1')},
        {"unsafe path", {{"ok", {}}, {"../fuera", {}}}, "0.3.0", "Ruta no válida dentro del paquete: ../fuera"},
        {"repeated path", {{"a", {1}}, {"a", {2}}}, "0.3.0", "Ruta repetida dentro del paquete: a"},
    };
    for (const auto& c : cases) {
        const fs::path file = scratch("refused.zlvrup");
        fs::remove(file);
        std::string error;
        EXPECT_FALSE(writePackage(c.entries, file, c.version, error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
        EXPECT_FALSE(fs::exists(file)) << c.name;
    }
}

TEST(Package, DamagedPayloadPassesHeaderButFailsVerification) {
    const fs::path file = scratch("damaged.zlvrup");
    std::string error;
    ASSERT_TRUE(writePackage(sampleEntries(), file, "0.2.0", error)) << error;
    std::vector<uint8_t> good;
    ASSERT_TRUE(readFileBytes(file, good));

    // The damaged copies have the last byte dropped, the last byte flipped, and one extra byte
    // appended; the header is intact in all three.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> flipped = good;
    flipped.back() ^= 0x01;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"truncated", truncated, "El paquete está incompleto"},
        {"checksum", flipped, "El paquete está corrupto (la suma de comprobación no coincide)"},
        {"trailing", trailing, "El paquete tiene datos de más al final"},
    };
    for (const auto& c : cases) {
        PackageHeader header;
        uint64_t offset = 0, compressed = 0, checksum = 0;
        // Header parsing does not look at the payload, so every damaged copy still passes it.
        EXPECT_TRUE(parsePackageHeader(c.bytes, header, offset, compressed, checksum, error)) << c.name;
        EXPECT_FALSE(verifyPackageBytes(c.bytes, header, error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
    PackageHeader header;
    // A fresh header works because verifyPackageBytes parses the header from the bytes itself.
    EXPECT_TRUE(verifyPackageBytes(good, header, error)) << error;
}

TEST(Package, ReaderRefusesUnsafeRepeatedAndMiscountedEntries) {
    std::vector<uint8_t> escaping, repeated, miscounted;
    appendRawEntry(escaping, "../../.bashrc", "x");
    appendRawEntry(repeated, "a", "1");
    appendRawEntry(repeated, "a", "2");
    // The header will claim two entries while the payload holds one.
    appendRawEntry(miscounted, "a", "1");
    const struct {
        const char* name;
        std::vector<uint8_t> raw;
        uint64_t count;
        std::string message;
    } cases[] = {
        {"escaping", escaping, 1, "Ruta no válida dentro del paquete: ../../.bashrc"},
        {"repeated", repeated, 2, "Ruta repetida dentro del paquete: a"},
        {"miscounted", miscounted, 2, "El paquete está corrupto (entradas)"},
    };
    for (const auto& c : cases) {
        const fs::path file = scratch("crafted.zlvrup");
        writeCraftedPackage(file, c.raw, c.count);
        PackageHeader header;
        std::vector<PackageEntry> entries;
        std::string error;
        EXPECT_FALSE(readPackage(file, header, entries, error)) << c.name;
        EXPECT_EQ(error, c.message) << c.name;
    }
}

TEST(Package, ReadFileBytesAcceptsEmptyAndRefusesMissing) {
    const fs::path empty = scratch("empty.bin");
    std::ofstream(empty, std::ios::binary).close();
    // Starts non-empty to show that the read replaces the contents instead of appending.
    std::vector<uint8_t> bytes{1};
    EXPECT_TRUE(readFileBytes(empty, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(readFileBytes(scratch("missing.bin"), bytes));
    EXPECT_FALSE(readFileBytes(scratch(""), bytes)); // a folder

    PackageHeader header;
    std::string error;
    EXPECT_FALSE(readPackageHeader(scratch("missing.bin"), header, error));
    // Only the prefix is checked, since the rest of the message carries the path.
    EXPECT_EQ(error.rfind("No se puede leer ", 0), 0u) << error;
}
