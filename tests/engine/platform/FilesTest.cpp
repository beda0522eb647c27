/*
 * Checks the file helpers against a real folder: whole-file writes and reads, the streaming
 * FileReplacer, PNG output and the two base paths. Each test gets a fresh scratch folder from the
 * fixture, writes into it, then counts what is left there, so a leftover temporary shows up as an
 * extra entry. In every case the target keeps its old bytes until a write fully succeeds.
 * writeFile replaces a file in one call. FileReplacer takes appends and in-place patches and moves
 * its bytes in only on commit; abandoning it, dropping it or any failed write leaves the old file
 * and no temporary.
 */
#include "engine/platform/Files.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zlvr;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test means entry counts and extension checks see only what that test made.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::freshTestFolder();
    }
    std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
    // Counts direct entries only, not nested ones, which is enough to catch a temporary left
    // beside the target.
    size_t filesInDir() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
    fs::path dir;
};

// Megabytes of bytes that differ from piece to piece, written in pieces of
// odd sizes: enough for the background flushes to run several times.
std::vector<uint8_t> bigContent() {
    // 3 << 20 and 12345 share no bits, so the OR is a sum: 3,158,073 bytes, which is not a
    // multiple of either piece size used below.
    std::vector<uint8_t> content(3u << 20 | 12345);
    // The index is a size_t, so the product does not wrap at 32 bits; keeping one byte of the
    // shifted value makes neighbouring pieces differ, so a dropped or misplaced piece changes the
    // content.
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 2654435761u >> 13);
    return content;
}

void appendInPieces(FileReplacer& file, std::span<const uint8_t> content) {
    // 45 full pieces of 70001 bytes and a last one of 8028. An ASSERT inside this void helper ends
    // only the helper, not the calling test.
    for (size_t at = 0; at < content.size(); at += 70001)
        ASSERT_TRUE(file.append(content.subspan(at, std::min<size_t>(70001, content.size() - at))));
}

} // namespace

TEST_F(Files, WriteCreatesFolderChainAndReadsBack) {
    const auto path = dir / "a" / "b" / "c.bin";
    // The folders a and b do not exist yet, so writeFile must create the whole chain.
    writeFile(path, bytes("hola"));
    EXPECT_EQ(readFile(path), bytes("hola"));
    // A shorter second write must replace the file, not overwrite its first byte.
    writeFile(path, bytes("x"));
    EXPECT_EQ(readFile(path), bytes("x"));
    // Exactly one entry beside c.bin shows the temporary used for the replace is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(Files, EmptyFileReadsAsEmptyVector) {
    writeFile(dir / "empty", {});
    EXPECT_TRUE(readFile(dir / "empty").empty());
}

TEST_F(Files, MissingFileThrowsSpanishMessage) {
    try {
        readFile(dir / "nada.bin");
        FAIL();
    } catch (const std::runtime_error& e) {
        // Only a substring of the message is matched, so extra detail such as the path may follow
        // it.
        EXPECT_NE(std::string(e.what()).find("No se pudo abrir el archivo"), std::string::npos);
    }
}

TEST_F(Files, FailedWriteKeepsThePreviousFile) {
    const auto path = dir / "parque.zlvr";
    writeFile(path, bytes("bueno"));
    // A folder where the file should go makes the rename fail; so does a
    // folder without write permission (unless we are root, which ignores it).
    ::chmod(dir.c_str(), 0500);
    // The permission test runs only when chmod actually denies writing; as root, access still
    // reports W_OK and the check is skipped.
    const bool canWrite = ::access(dir.c_str(), W_OK) == 0;
    if (!canWrite) {
        EXPECT_THROW(writeFile(path, bytes("malo")), std::runtime_error);
    }
    ::chmod(dir.c_str(), 0700);

    const auto blocked = dir / "bloqueado";
    fs::create_directories(blocked / "dentro");
    // The target path is a non-empty folder, so the final rename fails and writeFile must throw
    // while leaving the folder and its contents in place.
    EXPECT_THROW(writeFile(blocked, bytes("malo")), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked / "dentro"));
    EXPECT_EQ(readFile(path), bytes("bueno"));
    // Only the target may have an extension, so no temporary from either failed write may remain.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().extension(), entry.path() == path ? ".zlvr" : "") << entry.path();
}

TEST_F(Files, ReplacerPutsItsBytesInPlaceOnlyOnCommit) {
    const auto path = dir / "parque.zlvr";
    writeFile(path, bytes("viejo"));
    std::vector<uint8_t> content = bigContent();
    {
        FileReplacer file(path);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file.append(bytes("cabecera")));
        appendInPieces(file, content);
        // Eight header bytes plus the whole content, counted across all the pieces.
        EXPECT_EQ(file.size(), 8 + content.size());
        // writeAt overwrites bytes already written without changing the size; the header becomes
        // CABEcera.
        ASSERT_TRUE(file.writeAt(0, bytes("CABE")));
        EXPECT_EQ(readFile(path), bytes("viejo")) << "the target is untouched until commit";
        // Before commit the folder holds the old target and the replacer's temporary.
        EXPECT_EQ(filesInDir(), 2u);
        ASSERT_TRUE(file.commit());
        EXPECT_FALSE(file.ok());
        EXPECT_FALSE(file.commit()) << "a writer commits once";
    }
    // The expected file is the patched header followed by the content.
    content.insert(content.begin(), {'C', 'A', 'B', 'E', 'c', 'e', 'r', 'a'});
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(filesInDir(), 1u) << "no temporary file is left behind";

    // Replaced again, by a writer that also creates the missing folders.
    FileReplacer nested(dir / "a" / "b.bin");
    ASSERT_TRUE(nested.append(bytes("x")));
    ASSERT_TRUE(nested.commit());
    EXPECT_EQ(readFile(dir / "a" / "b.bin"), bytes("x"));
}

TEST_F(Files, ReplacerNotCommittedLeavesTheOldFileAndNoTemporary) {
    const auto path = dir / "parque.zlvr";
    writeFile(path, bytes("viejo"));
    const std::vector<uint8_t> content = bigContent();
    {
        FileReplacer abandoned(path);
        appendInPieces(abandoned, content);
        abandoned.abandon();
        EXPECT_FALSE(abandoned.ok());
        // After abandon, every later call reports failure instead of writing.
        EXPECT_FALSE(abandoned.append(bytes("x")));
        EXPECT_FALSE(abandoned.commit());
    }
    {
        FileReplacer dropped(path);
        // Dropping the replacer without commit must behave like abandon.
        appendInPieces(dropped, content);
    }
    EXPECT_EQ(readFile(path), bytes("viejo"));
    // One entry: the old target; both temporaries are gone.
    EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(Files, ReplacerReportsFailedWritesAndKeepsTheOldFile) {
    const auto path = dir / "parque.zlvr";
    writeFile(path, bytes("viejo"));

    // Past the end of what is written.
    FileReplacer beyond(path);
    ASSERT_TRUE(beyond.append(bytes("abc")));
    // Three bytes are written and bytes 2 and 3 are asked for, so the write reaches past the end
    // and fails; the failure sticks, so ok and commit are refused afterwards.
    EXPECT_FALSE(beyond.writeAt(2, bytes("xy")));
    EXPECT_FALSE(beyond.ok());
    EXPECT_FALSE(beyond.commit());

    // The disk refusing more bytes half-way (here a file size limit, which
    // fails the write as a full disk would).
    const std::vector<uint8_t> content = bigContent();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ would end the process when the size limit is crossed; ignoring it makes the write
    // fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // The limit is 1 MiB, about a third of the content, so some append must hit it.
    limited.rlim_cur = 1u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    FileReplacer full(path);
    bool appended = true;
    // Stops at the first failed append. The limit and the handler are restored right after, before
    // any check.
    for (size_t at = 0; at < content.size() && appended; at += 65536)
        appended = full.append(std::span(content).subspan(at, std::min<size_t>(65536, content.size() - at)));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(appended);
    EXPECT_FALSE(full.ok());
    EXPECT_FALSE(full.append(bytes("x"))) << "nothing more is written after a failure";
    EXPECT_FALSE(full.commit());

    // A folder where the temporary file should go.
    fs::create_directories(dir / "sin_sitio");
    ::chmod((dir / "sin_sitio").c_str(), 0500);
    // Skipped when permissions are not enforced, as for root.
    if (::access((dir / "sin_sitio").c_str(), W_OK) != 0) {
        FileReplacer refused(dir / "sin_sitio" / "p.zlvr");
        EXPECT_FALSE(refused.ok());
        EXPECT_FALSE(refused.append(bytes("x")));
        EXPECT_FALSE(refused.commit());
    }
    ::chmod((dir / "sin_sitio").c_str(), 0700);

    EXPECT_EQ(readFile(path), bytes("viejo"));
    // The old target and the sin_sitio folder; the refused replacer left nothing.
    EXPECT_EQ(filesInDir(), 2u) << "only the old file and the folder";
}

TEST_F(Files, PngNeedsEnoughPixelsAndTouchesNothingOtherwise) {
    // 2 by 2 RGBA needs 16 bytes; asking for 3 by 2 needs 24, so writePng must fail before
    // creating the sub folder.
    std::vector<uint8_t> pixels(2 * 2 * 4, 255);
    EXPECT_FALSE(writePng(dir / "sub" / "short.png", 3, 2, pixels));
    EXPECT_FALSE(fs::exists(dir / "sub"));

    pixels.resize(100, 7);  // longer than needed: only the first 16 bytes count
    ASSERT_TRUE(writePng(dir / "sub" / "ok.png", 2, 2, pixels));
    const auto png = readFile(dir / "sub" / "ok.png");
    ASSERT_GT(png.size(), 8u);
    // Bytes 1 to 3 of every PNG file are the letters P, N, G.
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
}

TEST_F(Files, PngReportsFailureWhenTheFileCannotBeWritten) {
    // A non-empty folder at the PNG's path makes the write impossible.
    fs::create_directories(dir / "ocupado.png" / "x");
    std::vector<uint8_t> pixels(4, 0);
    EXPECT_FALSE(writePng(dir / "ocupado.png", 1, 1, pixels));
}

TEST(Paths, BaseAndUserDataAreStable) {
    EXPECT_FALSE(basePath().empty());
    // Only stability between two calls is checked, not the value.
    EXPECT_EQ(userDataPath(), userDataPath());
}
