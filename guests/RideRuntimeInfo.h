#pragma once
// The snapshot of one ride that the guest system asks the App for. Every field
// keeps its default when the ride has no run-time state.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace zlvr::guests {

struct TrainStatus {
    uint8_t state = 0;  // 0 loading, 1 running, 2 stuck
    int32_t laps = 0;
};

struct RideRuntimeInfo {
    uint8_t operating = 0;
    uint8_t firstTrainState = 0;
    int32_t firstTrainLaps = 0;
    std::vector<TrainStatus> otherTrains;
    float excitement = 5.0f;
    float intensity = 5.0f;
    float nausea = 0.0f;
    uint32_t capacity = 0;
    uint8_t hasStation = 0;  // station, gate and queue data present
    glm::vec3 entrancePoint{0.0f}; // where the queue begins
    glm::vec3 exitPoint{0.0f};
    float trackLength = 100.0f;
    float dispatchInterval = 3.5f;
    std::vector<std::vector<glm::vec3>> queuePolylines; // walking line per stage, head first
    std::vector<uint64_t> queueStageCapacities;
    std::vector<glm::vec3> boardingPoints; // the seats
    std::vector<glm::vec3> waitingPoints; // standing point beside each seat
    std::vector<glm::vec3> stairPoints;   // up to two from the queue's end onto the platform
};

} // namespace zlvr::guests
