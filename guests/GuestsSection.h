#pragma once
// The "GUES" chunk of a park file: the population's gates, prices, money,
// limits and the lasting traits of every live guest.
//
// The writer always writes version 3; the reader takes versions 1 to 3 (the
// older ones store fewer prices; the missing ones keep their defaults) and an
// optional gate list at the end. Only live guests are written, so a loaded
// population has no dead records and every guest starts a fresh activity
// (state 0, no nodes, no destination).
//
// Reading throws std::runtime_error with a Spanish message and nothing is
// allocated for a count before the bytes for it are known to be there:
//   - "Versión de visitantes no soportada": a version outside 1..3;
//   - "Datos de visitantes dañados": more than 1,000,000 guests, or a value the
//     simulation cannot run with (a non-finite guest position, direction,
//     walking speed or sideways offset, minute timer or arrival rate);
//   - "Datos incompletos": the payload ends inside a value or a record.

#include "app/ByteReader.h"
#include "guests/GuestPopulation.h"

#include <cstdint>
#include <vector>

namespace zlvr::guests {

inline constexpr uint32_t kGuestsSectionVersion = 3;
// f32 position x, y, z, yaw, walking speed, sideways offset, the five needs,
// money, happiness, intensity preference, time in park, visit length; u32 seed.
inline constexpr uint64_t kGuestRecordBytes = 68;
inline constexpr uint64_t kMaxSavedGuests = 1000000;
inline constexpr uint32_t kMaxSavedGates = 64; // gates past this are dropped on loading

// Appends the version-3 payload; guests with alive 0 are neither written nor counted.
void writeGuestsSection(const GuestPopulation& population, std::vector<uint8_t>& out);

// A whole population from a "GUES" payload.
GuestPopulation readGuestsSection(ByteReader& reader);

// One guest record into a freshly constructed Guest, so every field
// the file does not hold has its default.
Guest readGuest(ByteReader& reader);

} // namespace zlvr::guests
