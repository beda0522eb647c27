/*
 * Checks parseOptions and the package-mode pre-scan by feeding them argument lists shaped as main
 * receives them. One table pairs argument lists with checks on the parsed AppOptions, covering
 * defaults, repeated options, implied flags and values that look like options. Other tests require
 * runtime_error for values that are not numbers or that overflow their type. They also require a
 * message naming the option when its values run out, and a message quoting the bad word when a
 * numeric value is another option.
 */
#include "app/AppOptions.h"
#include "update/PackageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace zlvr;

namespace {

// The program name goes first so that each case lists only its options, and an empty list yields
// the defaults.
AppOptions parse(std::vector<const char*> args) {
    args.insert(args.begin(), "zelvora");
    return parseOptions(int(args.size()), args.data());
}

} // namespace

TEST(AppOptions, Table) {
    struct Case {
        std::vector<const char*> args;
        std::function<void(const AppOptions&)> check;
    };
    const Case cases[] = {
        {{}, [](const AppOptions& o) {
             EXPECT_EQ(o.pitch, 45.0f);
             EXPECT_EQ(o.yaw, 200.0f);
             EXPECT_EQ(o.inspectAngle, 20.0f);
             EXPECT_EQ(o.inspectRide, -1);
             EXPECT_FALSE(o.look || o.hour || o.rideFlat);
         }},
        {{"--screenshot", "--perf"}, [](const AppOptions& o) {
             // The value is taken as it stands even when it begins with dashes.
             EXPECT_EQ(o.screenshot, "--perf");
             // The word taken as the screenshot's value still sets its own flag.
             EXPECT_EQ(o.perf, 1);
         }},
        {{"--look", "10", "20", "5"}, [](const AppOptions& o) {
             ASSERT_TRUE(o.look);
             // The values arrive as 10, 20 and 5 and land as x = 10, z = 20 and y = 5.
             EXPECT_EQ(*o.look, glm::vec3(10, 5, 20));
         }},
        {{"--yaw", "10", "--yaw", "30abc", "--perf", "--perf"}, [](const AppOptions& o) {
             // The last --yaw wins, and "30abc" yields 30 because a leading number is enough here;
             // a second --perf leaves the flag at 1.
             EXPECT_EQ(o.yaw, 30.0f);
             EXPECT_EQ(o.perf, 1);
         }},
        {{"--inspect-body"}, [](const AppOptions& o) {
             // --inspect-body implies the face close-up as well.
             EXPECT_EQ(o.inspectFace, 1);
             EXPECT_EQ(o.inspectBody, 1);
         }},
        {{"--ride-slide"}, [](const AppOptions& o) {
             // --ride-slide implies --ride.
             EXPECT_EQ(o.ride, 1);
             EXPECT_EQ(o.rideSlide, 1);
         }},
        {{"--hour", " 7.5", "--ride-flat", "3", "--hover-ride", "-2", "--sin-menu", "x"}, [](const AppOptions& o) {
             // The leading space in " 7.5" is accepted, "-2" is read as a value rather than an
             // option, and the stray "x" causes no error.
             EXPECT_EQ(o.hour, 7.5f);
             EXPECT_EQ(o.rideFlat, 3);
             EXPECT_EQ(o.hoverRide, -2);
             EXPECT_EQ(o.noMenu, 1);
         }},
        // A consumed value is still compared with the options after its own
        // in the order, never with those before it.
        {{"--crear-parque", "--autotest"}, [](const AppOptions& o) {
             EXPECT_EQ(o.createPark, "--autotest");
             EXPECT_EQ(o.autotest, 0);
         }},
        {{"--inspect", "--inspect-face"}, [](const AppOptions& o) {
             EXPECT_EQ(o.inspect, "--inspect-face");
             // Unlike "--autotest" in the case above, the consumed "--inspect-face" does set its
             // flag, so the outcome depends on where each option sits in the order.
             EXPECT_EQ(o.inspectFace, 1);
         }},
        // The face close-up reads x and z from the first two values and the
        // distance from the third.
        {{"--inspect", "Demo.zlvr", "--look", "512", "630", "5", "--inspect-body", "--inspect-angle", "35"},
         [](const AppOptions& o) {
             ASSERT_TRUE(o.look);
             EXPECT_EQ(o.look->x, 512.0f);
             EXPECT_EQ(o.look->z, 630.0f);
             EXPECT_EQ(o.look->y, 5.0f);
             EXPECT_EQ(o.inspectBody, 1);
             EXPECT_EQ(o.inspectAngle, 35.0f);
         }},
        {{"--inspect", "Montaña", "--servidor", "http://127.0.0.1:8080", "--crear-parque", "Demo"},
         [](const AppOptions& o) {
             // Non-ASCII text and a URL with colons pass through unchanged.
             EXPECT_EQ(o.inspect, "Montaña");
             EXPECT_EQ(o.server, "http://127.0.0.1:8080");
             EXPECT_EQ(o.createPark, "Demo");
         }},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the case's first argument so the failing row can be found.
        SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
        c.check(parse(c.args));
    }
}

TEST(AppOptions, RefusesValuesThatAreNotNumbers) {
    const std::vector<std::vector<const char*>> bad = {
        {"--hour", "abc"}, {"--hour", "nan"}, {"--hour", "inf"}, {"--pitch", "1e99"},
        {"--inspect-ride", "x"}, {"--ride-flat", "99999999999"}, {"--look", "1", "2", "z"},
    };
    // Each list holds at least two words, so args[1] is always valid in the message.
    for (const auto& args : bad) EXPECT_THROW(parse(args), std::runtime_error) << args[0] << " " << args[1];
}

TEST(AppOptions, PackageModePreScan) {
    auto scan = [](std::vector<const char*> args) {
        args.insert(args.begin(), "zelvora");
        return update::packageModeArguments(int(args.size()), args.data());
    };
    using Args = std::vector<std::string>;
    // A fourth word after the option is returned as a third value.
    EXPECT_EQ(scan({"--crear-actualizacion", "dir", "out.zlvrup", "0.3.0"}), (Args{"dir", "out.zlvrup", "0.3.0"}));
    EXPECT_EQ(scan({"--crear-actualizacion", "dir", "out"}), (Args{"dir", "out"}));
    // One word after the option is too few, so no package mode is detected.
    EXPECT_FALSE(scan({"--crear-actualizacion", "dir"}));
    // The option must match exactly; a longer word is not a prefix match.
    EXPECT_FALSE(scan({"--crear-actualizacionX", "a", "b"}));
    // An occurrence without two following arguments is skipped; a later one counts.
    auto later = scan({"--perf", "--crear-actualizacion", "--crear-actualizacion", "a"});
    ASSERT_TRUE(later);
    EXPECT_EQ((*later)[0], "--crear-actualizacion");
    EXPECT_EQ((*later)[1], "a");
}

// Every option that takes values, with how many: without all of them the run
// stops instead of starting the game, and a numeric one stops as well when a
// value is no number (the next option taken as its value among them).
TEST(AppOptions, EveryOptionWithoutItsValuesIsFatal) {
    const struct {
        const char* option;
        int values;
        bool numeric;
    } table[] = {
        {"--screenshot", 1, false}, {"--look", 3, true},         {"--ride-time", 1, true},
        {"--pitch", 1, true},       {"--yaw", 1, true},          {"--inspect", 1, false},
        {"--inspect-ride", 1, true}, {"--inspect-angle", 1, true}, {"--hover-ride", 1, true},
        {"--servidor", 1, false},   {"--crear-parque", 1, false}, {"--ride-flat", 1, true},
        {"--hour", 1, true},
    };
    // A list that parses without throwing returns "(accepted)", so a missing error shows up as a
    // string mismatch.
    auto message = [](std::vector<const char*> args) -> std::string {
        try {
            parse(args);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(accepted)";
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.option);
        const std::string missing = std::string("Falta el valor de ") + row.option;
        // Fewer values than the option takes, down to none, at the end of the line.
        for (int given = 0; given < row.values; ++given) {
            // "--sin-menu" comes first so that the option is not always the first argument.
            std::vector<const char*> args = {"--sin-menu", row.option};
            for (int k = 0; k < given; ++k) args.push_back("1");
            EXPECT_EQ(message(args), missing) << given << " values";
        }
        // Non-numeric options accept "--perf" as a value, so only the numeric ones are checked for
        // a bad value.
        if (!row.numeric) continue;
        std::vector<const char*> args = {row.option};
        for (int k = 1; k < row.values; ++k) args.push_back("1");
        // For --look this gives "1", "1", "--perf": the third value is the bad one.
        args.push_back("--perf");
        EXPECT_EQ(message(args), std::string("Valor no válido para ") + row.option + ": \"--perf\"");
    }
}
