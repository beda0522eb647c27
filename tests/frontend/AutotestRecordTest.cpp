#include "frontend/AutotestRecord.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

using namespace zlvr;

namespace {

// A record holding exactly what the schedule asks for, every check passed.
AutotestRecord completeRun(const std::vector<ScheduledChecks>& schedule) {
    AutotestRecord record;
    for (const ScheduledChecks& row : schedule)
        if (row.tick != kAutotestFinalTick)
            for (uint32_t i = 0; i < row.count; ++i) record.record(row.tick, true, "comprobación");
    return record;
}

} // namespace

TEST(AutotestRecord, CompleteRunPassesAndSaysHowManyChecksRan) {
    const std::vector<ScheduledChecks> schedule = scheduledChecks(AppOptions{});
    AutotestRecord record = completeRun(schedule);
    test::LogCapture log;
    const AutotestVerdict verdict = finishAutotest(record, schedule, kAutotestLastTick, 0);
    EXPECT_TRUE(verdict.passed);
    EXPECT_EQ(verdict.checksRun, expectedCheckCount(AppOptions{}));
    EXPECT_EQ(logAutotestVerdict(verdict), 0);
    EXPECT_TRUE(log.contains("[autotest] OK: sin errores de validación de Vulkan"));
    EXPECT_TRUE(log.contains(std::to_string(verdict.checksRun) + " comprobaciones hechas de " +
                             std::to_string(verdict.checksRun) + " previstas"));
    EXPECT_TRUE(log.contains("AUTOTEST OK (0 fallos)"));
}

// Each way a run can fall short of proving anything turns it into a failure
// with exit code 2, through the same record the blocks use.
TEST(AutotestRecord, FailingMissingOrInvalidRunFails) {
    const std::vector<ScheduledChecks> schedule = scheduledChecks(AppOptions{});
    ASSERT_GT(schedule.size(), 2u);
    const uint64_t someTick = schedule.front().tick;
    struct Case {
        const char* name;
        bool failCheck, dropCheck;
        uint64_t ticks;
        std::optional<uint64_t> validation;  // empty: the device ran without the validation layer
        const char* logged;
    };
    const Case cases[] = {
        {"failed check", true, false, kAutotestLastTick, 0, "[autotest] FALLO: comprobación rota"},
        {"missing check", false, true, kAutotestLastTick, 0, "faltan comprobaciones en el tick"},
        {"validation message", false, false, kAutotestLastTick, 3, "[autotest] FALLO: sin errores de validación"},
        {"stopped early", false, false, 8, 0, "sin llegar al 480"},
        {"no validation layer", false, false, kAutotestLastTick, std::nullopt,
         "[autotest] FALLO: sin errores de validación de Vulkan (no se pudo comprobar: la capa de validación de "
         "Vulkan no está instalada)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutotestRecord record = completeRun(schedule);
        test::LogCapture log;
        if (c.failCheck) {
            record.checks -= 1;
            record.checksByTick[someTick] -= 1;
            record.record(someTick, false, "comprobación rota");
        }
        if (c.dropCheck) {
            record.checks -= 1;
            record.checksByTick[someTick] -= 1;
        }
        const AutotestVerdict verdict = finishAutotest(record, schedule, c.ticks, c.validation);
        EXPECT_FALSE(verdict.passed);
        EXPECT_EQ(verdict.failures, 1u);
        EXPECT_EQ(logAutotestVerdict(verdict), 2);
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_TRUE(log.contains("AUTOTEST FALLIDO (1 fallos)"));
    }
}

// Extra checks in one block never make up for checks missing in another.
TEST(AutotestRecord, ChecksAreCountedPerTick) {
    const std::vector<ScheduledChecks> schedule = scheduledChecks(AppOptions{});
    AutotestRecord record = completeRun(schedule);
    const uint64_t first = schedule[0].tick, second = schedule[1].tick;
    record.checksByTick[first] -= 1;
    record.checksByTick[second] += 1;
    const AutotestVerdict verdict = finishAutotest(record, schedule, kAutotestLastTick, 0);
    EXPECT_FALSE(verdict.passed);
    ASSERT_EQ(verdict.faults.size(), 1u);
    EXPECT_NE(verdict.faults[0].find("tick " + std::to_string(first)), std::string::npos);
}

// A save, load or round trip that throws inside a block fails its check with
// the reason, and the run goes on to the next check.
TEST(AutotestRecord, ExceptionBecomesAFailedCheck) {
    AutotestRecord record;
    test::LogCapture log;
    EXPECT_FALSE(record.guarded(15, "cargar recupera el terreno",
                                [] { throw std::runtime_error("Datos incompletos"); }));
    EXPECT_TRUE(record.guarded(15, "guardar", [] {}));
    record.record(15, true, "la siguiente comprobación");
    EXPECT_EQ(record.failures, 1u);
    EXPECT_EQ(record.checksByTick[15], 2u) << "a body that ran records nothing itself";
    EXPECT_TRUE(log.contains("[autotest] FALLO: cargar recupera el terreno (excepción: Datos incompletos)"));
}
