#include "io/file_checks.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace karvex {
namespace {

// A descriptor the system cannot report on: each check gives the system's
// own code for it, not one of its own.
TEST(FileChecks, ADescriptorTheSystemCannotReportOnGivesItsCode) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(file_checks::refuse_second_name(fd), EBADF);
    EXPECT_EQ(file_checks::refuse_not_regular(fd), EBADF);
}

}  // namespace
}  // namespace karvex
