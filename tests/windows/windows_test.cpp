#include <gtest/gtest.h>
TEST(WindowsPlaceholder, Builds) {}
