#pragma once
// Folders and whole-file input/output.
//
// Everything that reads or writes a file in one piece goes through here.
// Paths are std::filesystem::path; SDL's UTF-8 strings are converted as UTF-8.
// The functions keep no state and may be called from any thread; a
// FileReplacer belongs to the thread that made it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace zlvr {

// The executable's folder (assets, shaders, saves and screenshots live below
// it); the working directory when SDL cannot tell.
std::filesystem::path basePath();

// The per-user writable folder ("Zelvora"/"Zelvora" in SDL's preference
// path); falls back to basePath(), then to the working directory.
std::filesystem::path userDataPath();

// The whole file as bytes. Throws std::runtime_error when the file cannot be
// opened ("No se pudo abrir el archivo: ...") or is read short.
std::vector<uint8_t> readFile(const std::filesystem::path& path);

// The same into `buffer`, which the caller keeps between reads: it only grows,
// so a file read again and again lands in memory already in use. Returns the
// file's bytes at the start of `buffer`. The same errors as readFile.
std::span<const uint8_t> readFileInto(const std::filesystem::path& path, std::vector<uint8_t>& buffer);

// Replaces the file's content with `bytes`, creating missing parent folders.
// The bytes go to a temporary file beside the target which is then renamed
// over it, so a failed write leaves the previous file intact. Throws
// std::runtime_error ("No se pudo escribir el archivo: ...") on failure, and
// std::filesystem::filesystem_error when a parent folder cannot be created.
void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// A file's new content, written piece by piece beside it and put in its place
// in one step: what writeFile does, for content made as it is written.
//
// The pieces go to a temporary file in the target's folder. From half a
// megabyte on, a helper thread pushes what is already there to the disk while
// the caller makes the rest, so that the flush in commit() is left with only
// the last piece to wait for. The target is replaced only by a commit() that
// succeeded, after everything reached the disk; whatever fails before, and a
// writer destroyed without commit(), leaves the previous file as it was and
// no temporary file behind. The replaced file's storage is released on a
// short-lived thread after the rename, not by commit().
class FileReplacer {
public:
    // Creates missing parent folders (std::filesystem::filesystem_error when
    // one cannot be made) and the temporary file; a file that cannot be
    // created shows in ok().
    explicit FileReplacer(const std::filesystem::path& path);
    ~FileReplacer();
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // False from the first failure on: the temporary file could not be
    // created, a write failed, or the writer is closed. A background flush
    // that failed shows in commit().
    bool ok() const { return fd_ >= 0 && !failed_; }
    uint64_t size() const { return written_; }

    // Adds the bytes at the end. False (and from then on ok() false) on failure.
    bool append(std::span<const uint8_t> bytes);
    // Overwrites bytes already appended, from `offset` on: a header whose
    // values are known only once the rest is written. Past the end is a failure.
    bool writeAt(uint64_t offset, std::span<const uint8_t> bytes);

    // Flushes the file to the disk and renames it over the target. True when
    // the target now holds exactly the bytes written; on failure the
    // temporary file is removed and the target is untouched. Closes the writer.
    bool commit();
    // Removes the temporary file and closes the writer; the target is untouched.
    void abandon();

private:
    struct Flusher;
    void joinFlusher();

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool failed_ = false;
    uint64_t written_ = 0;
    uint64_t flushRequestedAt_ = 0;
    std::unique_ptr<Flusher> flusher_;
};

// Encodes `pixels` (RGBA8, rows top to bottom, at least width*height*4 bytes)
// as PNG and writes it. False on any failure; only a parent folder that cannot
// be created throws, as in writeFile.
bool writePng(const std::filesystem::path& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& pixels);

// UTF-8 text of a path, for messages.
std::string pathText(const std::filesystem::path& path);

} // namespace zlvr
