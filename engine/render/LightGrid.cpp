/*
 * Builds the CPU image of the light buffer in three passes: cut the lights to the kMaxLights
 * nearest the eye, count the cells each light reaches, then lay out records, one header per cell
 * holding its list's running start, and fill the lists. Counting and filling must see the same
 * cell ranges, so both call cellsOf with the same origin.
 */
#include "engine/render/LightGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zlvr::render {

namespace {

// floor(v) as an int; values that do not fit (and NaN) become INT_MIN, which
// after clamping yields an empty cell range rather than undefined behaviour.
int cellIndex(float v) {
    const float f = std::floor(v);
    // The negated test also catches NaN; INT_MIN then clamps to x0 = 0 against x1 = INT_MIN, so
    // the loops run zero times.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
    return int(f);
}

struct CellRange {
    int x0, x1, z0, z1;
};

CellRange cellsOf(const PointLight& light, float originX, float originZ) {
    CellRange c;
    // Example: eye.x = 0 gives originX = -576; a light at x = 0 with range 10 spans (576 - 10) /
    // 12 = 47.2 to 586 / 12 = 48.8, so columns 47 to 48.
    c.x0 = std::max(0, cellIndex((light.position.x - originX - light.range) / kGridCellSize));
    c.x1 = std::min(int(kGridCells) - 1, cellIndex((light.position.x - originX + light.range) / kGridCellSize));
    c.z0 = std::max(0, cellIndex((light.position.z - originZ - light.range) / kGridCellSize));
    c.z1 = std::min(int(kGridCells) - 1, cellIndex((light.position.z - originZ + light.range) / kGridCellSize));
    return c;
}

} // namespace

void LightGrid::build(std::vector<PointLight>& lights, glm::vec3 eye) {
    if (lights.size() > kMaxLights) {
        auto distance2 = [eye](const PointLight& l) {
            const glm::vec3 d = l.position - eye;
            return glm::dot(d, d);
        };
        // nth_element only moves the kMaxLights nearest to the front, without sorting them, before
        // the resize drops the rest.
        std::nth_element(lights.begin(), lights.begin() + kMaxLights, lights.end(),
                         [&](const PointLight& a, const PointLight& b) { return distance2(a) < distance2(b); });
        lights.resize(kMaxLights);
    }

    const float half = kGridCellSize * float(kGridCells / 2);
    // Snapping to whole cells keeps the eye's cell at column 48, so the grid shifts by whole cells
    // as the camera moves.
    originX = std::floor(eye.x / kGridCellSize) * kGridCellSize - half;
    originZ = std::floor(eye.z / kGridCellSize) * kGridCellSize - half;

    cellCounts.assign(kGridCellCount, 0);
    for (const PointLight& light : lights) {
        const CellRange c = cellsOf(light, originX, originZ);
        for (int z = c.z0; z <= c.z1; ++z) {
            for (int x = c.x0; x <= c.x1; ++x) {
                uint32_t& n = cellCounts[size_t(z) * kGridCells + size_t(x)];
                n = std::min(n + 1, kMaxLightsPerCell);
            }
        }
    }

    data.clear();
    for (const PointLight& light : lights) {
        data.emplace_back(light.position, light.range);
        data.emplace_back(light.colour, light.intensity);
    }
    recordCount = uint32_t(2 * lights.size());

    // Headers hold the running start of each cell's list; their second
    // component is used as a fill counter below and ends as the cell's count.
    data.resize(size_t(recordCount) + kGridCellCount, glm::vec4(0.0f));
    // Example: with 3 lights, recordCount = 6, the headers take entries 6 to 9221 and cell 0's
    // list starts at 9222.
    uint32_t running = recordCount + kGridCellCount;
    for (uint32_t i = 0; i < kGridCellCount; ++i) {
        data[recordCount + i] = glm::vec4(float(running), 0.0f, 0.0f, 0.0f);
        running += cellCounts[i];
    }
    data.resize(running, glm::vec4(0.0f));

    for (uint32_t j = 0; j < lights.size(); ++j) {
        const CellRange c = cellsOf(lights[j], originX, originZ);
        for (int z = c.z0; z <= c.z1; ++z) {
            for (int x = c.x0; x <= c.x1; ++x) {
                glm::vec4& header = data[recordCount + size_t(z) * kGridCells + size_t(x)];
                // The same cap as in the counting pass, so a cell never writes past the space its
                // count reserved.
                if (header.y >= float(kMaxLightsPerCell)) continue;
                data[size_t(header.x) + size_t(header.y)] = glm::vec4(float(j), 0.0f, 0.0f, 0.0f);
                header.y += 1.0f;
            }
        }
    }
    lightCount = uint32_t(lights.size());
}

} // namespace zlvr::render
