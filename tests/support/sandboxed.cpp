// sandboxed [--no-netlink] [--no-net-tables | --net-tables <folder>] -- <program> [arguments...]
// Runs the program as some sandboxes run a desktop program:
//   --no-netlink     every netlink socket is refused (EACCES), so the kernel's
//                    socket table cannot be asked (a seccomp filter, kept
//                    by the programs the program starts)
//   --no-net-tables  /proc/net shows nothing to the program (an empty
//                    file system over its own /proc/<pid>/net, in a mount
//                    namespace of its own; needs root)
//   --net-tables     /proc/net shows the folder instead (its tcp and tcp6
//                    are the rows a test planted; the same way)
// The program keeps this process's id, so /proc/self is what was hidden.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "sandboxed: no seccomp architecture for this machine"
#endif

bool RefuseNetlink()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Mounts over the program's own /proc/<pid>/net: an empty file system, or
// the folder given.
bool ReplaceNetTables(const char* pFolder)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/net", static_cast<int>(::getpid()));
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return pFolder ? ::mount(pFolder, path, nullptr, MS_BIND, nullptr) == 0
                   : ::mount("sandboxed", path, "tmpfs", MS_RDONLY, "size=4k") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int nArg = 1;
    bool bNetlink = true;
    bool bTables = true;
    const char* pTables = nullptr;
    for (; nArg < argc && std::strcmp(argv[nArg], "--") != 0; ++nArg) {
        if (std::strcmp(argv[nArg], "--no-netlink") == 0) {
            bNetlink = false;
        } else if (std::strcmp(argv[nArg], "--no-net-tables") == 0) {
            bTables = false;
        } else if (std::strcmp(argv[nArg], "--net-tables") == 0 && nArg + 1 < argc) {
            bTables = false;
            pTables = argv[++nArg];
        } else {
            std::fprintf(stderr, "sandboxed: unknown option %s\n", argv[nArg]);
            return 2;
        }
    }
    if (nArg + 1 >= argc) {
        std::fprintf(stderr, "usage: sandboxed [--no-netlink] [--no-net-tables | --net-tables <folder>] -- <program> "
                             "[arguments...]\n");
        return 2;
    }
    // The mount first: no new mount namespace can be made under the filter's no-new-privileges.
    if (!bTables && !ReplaceNetTables(pTables)) {
        std::perror("sandboxed: cannot replace /proc/net");
        return 1;
    }
    if (!bNetlink && !RefuseNetlink()) {
        std::perror("sandboxed: cannot refuse netlink");
        return 1;
    }
    ::execvp(argv[nArg + 1], argv + nArg + 1);
    std::perror("sandboxed: cannot run the program");
    return 127;
}
