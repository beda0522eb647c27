#include "coasters/CoasterStore.h"

namespace zlvr::coasters {

std::vector<Coaster> readRides(ByteReader&, bool) { return {}; }

void writeRides(const CoasterStore&, std::vector<uint8_t>&) {}

} // namespace zlvr::coasters
