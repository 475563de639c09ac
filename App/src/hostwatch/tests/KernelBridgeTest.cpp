#include <gtest/gtest.h>
TEST(KernelBridge, Placeholder) {}
