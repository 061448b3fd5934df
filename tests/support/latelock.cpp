// Loaded with LD_PRELOAD, plays a loaded machine that runs an export on only
// a while after it named a file of its own (".vogexport-..."): every flock of
// such a file waits VOG_LATE_LOCK_MS milliseconds first, so the file lies in
// its folder, named and not yet locked, for that long. Every other flock
// goes on unchanged.

#include <cerrno>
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
    const char* pszDelay = std::getenv("VOG_LATE_LOCK_MS");
    if (pszDelay && (nOperation & LOCK_EX) && IsExportFile(nFile)) {
        const long nMs = std::atol(pszDelay);
        timespec delay{nMs / 1000, (nMs % 1000) * 1000000L};
        while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
        }
    }
    const auto pReal = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return pReal(nFile, nOperation);
}
