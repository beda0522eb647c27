#include "engine/platform/Files.h"

#include <gtest/gtest.h>

TEST(Files, Placeholder) { SUCCEED(); }
