#include "guests/GuestPopulation.h"

namespace zlvr::guests {

GuestPopulation readGuestsSection(ByteReader&) { return GuestPopulation{}; }

void writeGuestsSection(const GuestPopulation&, std::vector<uint8_t>&) {}

} // namespace zlvr::guests
