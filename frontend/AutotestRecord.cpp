/*
 * Keeps the running tally of self-test checks and turns it into a verdict. record logs each result
 * and counts it overall, per tick and, when false, as a failure. guarded runs a block and records
 * a failure if it throws a std::exception. scheduledChecks lists how many checks each tick should
 * record. At the end, finishAutotest adds the validation-layer check under kAutotestFinalTick and
 * compares the per-tick counts and the ticks reached against the schedule. logAutotestVerdict then
 * prints the result and returns 0 or 2.
 */
#include "frontend/AutotestRecord.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <exception>

namespace zlvr {

bool AutotestRecord::record(uint64_t tick, bool ok, std::string_view text) {
    ++checks;
    ++checksByTick[tick];
    if (ok) {
        spdlog::info("[autotest] OK: {}", text);
    } else {
        ++failures;
        spdlog::error("[autotest] FALLO: {}", text);
    }
    return ok;
}

bool AutotestRecord::guarded(uint64_t tick, std::string_view text, const std::function<void()>& body) {
    try {
        // Returns true whenever body finishes without throwing, whatever its own checks recorded;
        // only std::exception is caught, so other throws pass on.
        body();
        return true;
    } catch (const std::exception& e) {
        record(tick, false, fmt::format("{} (excepción: {})", text, e.what()));
        return false;
    }
}

// One row per tick that records checks; the owner of a block keeps its row
// equal to the checks the block records in a complete run. Checks recorded
// from two exclusive branches count once; the multi-train check of tick 32
// is recorded twice.
std::vector<ScheduledChecks> scheduledChecks(const AppOptions& options) {
    (void)options;
    std::vector<ScheduledChecks> out = {
        {5, 3},   {8, 5},   {10, 7},  {11, 7},  {12, 10}, {13, 5},  {14, 9},  {15, 7},
        {16, 13}, {17, 6},  {18, 4},  {19, 7},  {22, 13}, {23, 4},  {24, 15}, {26, 1},
        {27, 10}, {28, 1},  {29, 2},  {30, 1},  {31, 3},  {32, 4},  {33, 2},  {34, 4},
        {43, 1},  {48, 3},
    };
    out.push_back({kAutotestFinalTick, 1});
    return out;
}

uint32_t expectedCheckCount(const AppOptions& options) {
    uint32_t n = 0;
    for (const ScheduledChecks& row : scheduledChecks(options)) n += row.count;
    return n;
}

AutotestVerdict finishAutotest(AutotestRecord& record, const std::vector<ScheduledChecks>& schedule,
                               uint64_t ticksRun, std::optional<uint64_t> validationMessages) {
    // With no message count the check is still recorded, as a failure, so the final tick's row is
    // met.
    if (validationMessages)
        record.record(kAutotestFinalTick, *validationMessages == 0, kAutotestValidationCheck);
    else
        record.record(kAutotestFinalTick, false,
                      fmt::format("{} (no se pudo comprobar: la capa de validación de Vulkan no está instalada)",
                                  kAutotestValidationCheck));

    AutotestVerdict v;
    v.checksRun = record.checks;
    for (const ScheduledChecks& row : schedule) {
        v.checksExpected += row.count;
        const auto it = record.checksByTick.find(row.tick);
        const uint32_t got = it == record.checksByTick.end() ? 0 : it->second;
        // Only shortfalls are faults: a tick with 12 of its 13 checks gives "12 de 13", while
        // extra checks go unremarked.
        if (got < row.count)
            v.faults.push_back(row.tick == kAutotestFinalTick
                                   ? fmt::format("faltan comprobaciones al cerrar: {} de {}", got, row.count)
                                   : fmt::format("faltan comprobaciones en el tick {}: {} de {}", row.tick, got,
                                                 row.count));
    }
    if (ticksRun < kAutotestLastTick)
        v.faults.push_back(fmt::format("la prueba terminó en el tick {} sin llegar al {}", ticksRun, kAutotestLastTick));
    // Failed checks plus schedule faults; the run passes only when both are zero.
    v.failures = record.failures + uint32_t(v.faults.size());
    v.passed = v.failures == 0;
    return v;
}

int logAutotestVerdict(const AutotestVerdict& verdict) {
    spdlog::info("[autotest] {} comprobaciones hechas de {} previstas", verdict.checksRun, verdict.checksExpected);
    for (const std::string& fault : verdict.faults) spdlog::error("[autotest] FALLO: {}", fault);
    spdlog::info("AUTOTEST {} ({} fallos)", verdict.passed ? "OK" : "FALLIDO", verdict.failures);
    return verdict.passed ? 0 : 2;
}

} // namespace zlvr
