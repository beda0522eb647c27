/*
 * A gtest macro that runs a statement inside a try block, records a non-fatal failure if the
 * statement returns normally, and compares the caught error's what() text for exact equality.
 */
#pragma once
// Expects a statement to throw std::runtime_error with exactly the given text.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// The do/while(0) wrapper makes the macro a single statement that takes a trailing semicolon.
// Exceptions not derived from std::runtime_error are not caught here and propagate out of the
// test.
#define EXPECT_THROW_MESSAGE(statement, expected)                                   \
    do {                                                                            \
        try {                                                                       \
            statement;                                                              \
            ADD_FAILURE() << "no exception, expected: " << (expected);              \
        } catch (const std::runtime_error& error_) {                                \
            EXPECT_EQ(std::string(error_.what()), std::string(expected));           \
        }                                                                           \
    } while (0)
