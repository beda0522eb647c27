#include "management/ManagementState.h"

namespace zlvr::management {

ManagementState readManagementSection(ByteReader&) { return ManagementState{}; }

void writeManagementSection(const ManagementState&, std::vector<uint8_t>&) {}

} // namespace zlvr::management
