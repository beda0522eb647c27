#pragma once
// The "MGMT" chunk of a park file: the whole ManagementState except the
// message queue and last minute's expenses.
//
// Layout (little-endian, no gaps): u32 version 1; u64 litter count and 18-byte
// items (f32 x, y, z, u8 kind, u8 variant, f32 rotation); u64 staff count and
// 21-byte members (u8 kind, f32 x, y, z, u32 seed, u32 jobs); u64 upkeep
// count and 17-byte records; u64 bin count and 8-byte entries (i32 object,
// f32 fill); f32 research budget, u8 current item, five (f32 progress, u8
// done), five u32 counters; then, optionally, u32 sector count with the
// sectors (u32 name length, name bytes, f32 minX, minZ, maxX, maxZ, u8
// colour) and one i32 sector per written staff member, as far as the data goes.
//
// Only live litter and live staff are written, so slot numbers are compacted
// and fired staff do not come back. At most kMaxSavedSectors sectors are
// written, the number the reader takes back, so the staff sectors after them
// stay where the reader looks for them.
//
// Reading throws std::runtime_error before anything is allocated for a count
// the payload cannot hold:
//   - "Versión de gestión no soportada": a version other than 1;
//   - "Datos de basura dañados", "Datos de personal dañados", "Datos de
//     atracciones dañados", "Datos de papeleras dañados": a count above its
//     limit, or (litter, staff) a non-finite position;
//   - "Datos de sectores dañados": a sector rectangle that is not finite;
//   - "Datos incompletos": the payload ends inside a value that must be there.
// Kinds above 1, a current item above 4 and staff sectors that name no read
// sector are repaired silently (to 1, 4 and -1).

#include "app/ByteReader.h"
#include "management/ManagementState.h"

#include <cstdint>
#include <vector>

namespace zlvr::management {

inline constexpr uint32_t kManagementSectionVersion = 1;
inline constexpr uint64_t kMaxSavedLitter = 1000000;
inline constexpr uint64_t kMaxSavedStaff = 10000;
inline constexpr uint64_t kMaxSavedUpkeep = 100000;
inline constexpr uint64_t kMaxSavedBins = 1000000;
inline constexpr uint32_t kMaxSavedSectors = 64;
inline constexpr uint32_t kMaxSectorNameBytes = 64; // longer names are cut on loading

void writeManagementSection(const ManagementState& state, std::vector<uint8_t>& out);

// A complete state; its message queue is empty and last minute's expenses 0.
ManagementState readManagementSection(ByteReader& reader);

// The litter count and items, filed as LitterStore::add files them (slots 0
// to n-1 in file order).
LitterStore readLitter(ByteReader& reader);

} // namespace zlvr::management
