#pragma once
// Bookkeeping of the self-test's checks, kept apart from the App so that the
// verdict can be tested without a window.
//
// Every check is recorded under the tick that recorded it. At the end of the
// run the record is compared with the schedule for the options given: a
// block that recorded fewer checks than it holds, a run that never reached its
// last tick, a validation message from the graphics layer, or a run without
// the validation layer each fail the run, as a failed check does. A run that checks less than it should must
// never be reported as passed.

#include "app/AppOptions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zlvr {

// The tick at which the self-test asks the window to close.
inline constexpr uint64_t kAutotestLastTick = 480;
// Pseudo-tick under which the closing validation check is recorded.
inline constexpr uint64_t kAutotestFinalTick = 0;
inline constexpr std::string_view kAutotestValidationCheck = "sin errores de validación de Vulkan";

struct AutotestRecord {
    uint32_t checks = 0;
    uint32_t failures = 0;
    std::map<uint64_t, uint32_t> checksByTick;

    // Logs "[autotest] OK: {}" (info) or "[autotest] FALLO: {}" (error) and
    // counts the check under `tick`. Returns ok.
    bool record(uint64_t tick, bool ok, std::string_view text);
    // Runs `body` (a save, a load, a round trip); an exception from it is
    // recorded as the failed check `text` with its message, and the run goes
    // on. False when it threw; nothing is recorded otherwise.
    bool guarded(uint64_t tick, std::string_view text, const std::function<void()>& body);
};

// How many checks the block(s) of one tick record in a complete run.
struct ScheduledChecks {
    uint64_t tick = 0;
    uint32_t count = 0;
};

// The schedule's checks for these options, the closing validation check
// included (under kAutotestFinalTick).
std::vector<ScheduledChecks> scheduledChecks(const AppOptions& options);
uint32_t expectedCheckCount(const AppOptions& options);

struct AutotestVerdict {
    bool passed = false;
    uint32_t failures = 0;         // failed checks plus the faults below
    uint32_t checksRun = 0;
    uint32_t checksExpected = 0;
    std::vector<std::string> faults;  // Spanish, one per reason the run failed besides failed checks
};

// Records the closing validation check into `record`, then judges the run.
// `validationMessages` is empty when the device ran without validation: the
// check was then never made, and it is recorded as failed with that reason.
AutotestVerdict finishAutotest(AutotestRecord& record, const std::vector<ScheduledChecks>& schedule,
                               uint64_t ticksRun, std::optional<uint64_t> validationMessages);

// Logs the verdict: the count line, one "[autotest] FALLO: {}" per fault and
// "AUTOTEST {} ({} fallos)". Returns the exit code (0, or 2 when failed).
int logAutotestVerdict(const AutotestVerdict& verdict);

} // namespace zlvr
