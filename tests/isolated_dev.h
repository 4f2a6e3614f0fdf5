// Devices, FIFOs, links and odd file systems for tests, made where they can do no harm: in a
// child process with a mount namespace of its own and a fresh tmpfs over /dev, so nothing the
// test makes or breaks reaches the machine's own /dev.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace selfview::testing {

// The exit status of a child that could not have its namespace (not root, or no mount rights).
inline constexpr int kNoNamespace = 77;

// Runs `body` in the child; its assertions count for the test. Skips the test where the machine
// does not allow a mount namespace.
template <class Body> void inIsolatedDev(Body body)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755,size=4m") != 0)
            ::_exit(kNoNamespace);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace)
        GTEST_SKIP() << "no mount namespace for devices, FIFOs and links";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the isolated part failed (status " << status << ")";
}

// A character device node like the machine's own, inside the isolated /dev.
inline bool makeDevice(const std::string& path, unsigned major, unsigned minor)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

// A small file system of its own at `path` inside the isolated /dev, of `size` ("16k").
inline bool mountSmallFileSystem(const std::string& path, const std::string& size)
{
    return ::mkdir(path.c_str(), 0755) == 0 &&
           ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

}  // namespace selfview::testing
