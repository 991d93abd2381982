#include "platform/memory_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

TEST(MemoryFileTest, HoldsExactlyTheBytesAndCannotChangeSize) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    auto fd = MemoryFileOf(bytes);
    ASSERT_TRUE(fd) << fd.error();
    struct stat info {};
    ASSERT_EQ(fstat(*fd, &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), size);
    std::vector<std::uint8_t> back(size + 1);
    EXPECT_EQ(pread(*fd, back.data(), back.size(), 0), static_cast<ssize_t>(size));
    back.resize(size);
    EXPECT_EQ(back, bytes);
    EXPECT_NE(ftruncate(*fd, size + 1), 0);
    if (size > 0) EXPECT_NE(ftruncate(*fd, 0), 0);
    EXPECT_NE(fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
    close(*fd);
  }
}

}  // namespace
}  // namespace qantel::platform
