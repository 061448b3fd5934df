// Loaded with LD_PRELOAD, plays a loaded machine that runs an export on only
// a while after it named a file of its own (".vogexport-..."): every flock of
// such a file waits until the file VOG_LATE_LOCK_GATE names exists, so the
// file lies in its folder, named and not yet locked, until the test makes
// that file. Every other flock goes on unchanged.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Flock = int (*)(int, int);

// Whether the descriptor's file was opened under a name of an export's own.
bool IsExportFile(int nFile)
{
    char szEntry[32];
    std::snprintf(szEntry, sizeof szEntry, "/proc/self/fd/%d", nFile);
    char szPath[PATH_MAX];
    const ssize_t nLength = ::readlink(szEntry, szPath, sizeof szPath - 1);
    if (nLength <= 0)
        return false;
    szPath[nLength] = '\0';
    const char* pszSlash = std::strrchr(szPath, '/');
    return std::strncmp(pszSlash ? pszSlash + 1 : szPath, ".vogexport-", 11) == 0;
}

}  // namespace

extern "C" int flock(int nFile, int nOperation)
{
    const char* pszGate = std::getenv("VOG_LATE_LOCK_GATE");
    if (pszGate && (nOperation & LOCK_EX) && IsExportFile(nFile)) {
        // Looked for every 5 ms: the test that makes the gate bounds the wait.
        while (::access(pszGate, F_OK) != 0) {
            timespec pause{0, 5000000L};
            ::nanosleep(&pause, nullptr);
        }
    }
    const auto pReal = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return pReal(nFile, nOperation);
}
