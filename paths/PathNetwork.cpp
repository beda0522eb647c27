#include "paths/PathNetwork.h"

#include <algorithm>

namespace zlvr::paths {

uint64_t PathNetwork::liveSegmentCount() const {
    return static_cast<uint64_t>(
        std::count_if(segments.begin(), segments.end(), [](const PathSegment& s) { return s.alive != 0; }));
}

void PathNetwork::writeSection(std::vector<uint8_t>&) const {}

PathNetwork readPathSection(ByteReader&) { return PathNetwork{}; }

} // namespace zlvr::paths
