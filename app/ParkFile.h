#pragma once
// The park file: a 24-byte header and one zstd frame holding tagged chunks.
//
// Header (little-endian): "ZLVR", u32 version 2, u64 raw size of the chunk
// stream, u64 packed size of the frame. Each chunk is a four-letter tag, a u64
// payload length and the payload; a length of all ones runs to the end of the
// stream. The writer emits TERR, PATH, OBJS, VEGE, RID2, POO2, GUES, ENVI,
// MGMT, MODL in that order; the reader also takes the older RIDE and POOL,
// skips unknown tags and lets a later chunk of a tag replace an earlier one.
//
// Section writers only append to the byte vector they are given (it already
// holds the chunks before theirs).
//
// Every function throws std::runtime_error with a Spanish message on failure;
// App::loadPark and App::savePark catch it. Loading parses into a temporary
// park and only moves it into the live one when everything parsed, so a
// failed load leaves the live park exactly as it was. Saving writes a
// temporary file and renames it over the old one, so a failed save leaves the
// previous file intact. Main thread only.

#include "app/ParkState.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace zlvr {

inline constexpr uint32_t kParkFileVersion = 2;
inline constexpr uint64_t kParkFileHeaderBytes = 24;
inline constexpr uint64_t kParkMaxRawBytes = uint64_t(1) << 32;
inline constexpr int kParkCompressionLevel = 3;

// The whole file image of `park`. Throws "Error comprimiendo el parque: {}".
std::vector<uint8_t> serializePark(const ParkState& park);

// Parses a file image and, only when every chunk parsed, moves it into
// `live` (ParkState::replaceWith). The terrain must have the live terrain's
// number of samples per side, a finite positive cell size and finite heights,
// since the terrain drawing is built for that grid. On failure `live` is untouched.
void deserializePark(ParkState& live, std::span<const uint8_t> bytes);

// The bytes serializePark gives, written to a temporary file beside `path` as
// they are packed and renamed over it once they are on the disk (missing
// folders are created). Throws "No se pudo escribir el archivo: {}" when the
// file cannot be written; the previous file is then left as it was.
void saveParkFile(const ParkState& park, const std::filesystem::path& path);

// Reads the whole file (into a buffer this thread keeps for the next load)
// and deserializes it into `live`. File errors ("No se pudo abrir el
// archivo: {}", "Error leyendo el archivo: {}") pass through.
void loadParkFile(ParkState& live, const std::filesystem::path& path);

// Appends one chunk: the tag's four bytes, the payload length as u64, the payload.
void appendChunk(std::vector<uint8_t>& stream, std::string_view tag, std::span<const uint8_t> payload);

} // namespace zlvr
