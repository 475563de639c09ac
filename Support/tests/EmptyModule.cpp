// A module that links the framework and registers nothing.
namespace {
[[maybe_unused]] int unused = 0;
}
