#pragma once
// Folders and whole-file input/output.
//
// Everything that reads or writes a file in one piece goes through here.
// Paths are std::filesystem::path; SDL's UTF-8 strings are converted as UTF-8.
// The functions keep no state and may be called from any thread.

#include <cstdint>
#include <filesystem>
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

// Encodes `pixels` (RGBA8, rows top to bottom, at least width*height*4 bytes)
// as PNG and writes it. False on any failure; only a parent folder that cannot
// be created throws, as in writeFile.
bool writePng(const std::filesystem::path& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& pixels);

// UTF-8 text of a path, for messages.
std::string pathText(const std::filesystem::path& path);

} // namespace zlvr
