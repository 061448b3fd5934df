// Loaded with LD_PRELOAD, puts a program's files on a file system without
// unnamed files: every open with O_TMPFILE fails with EOPNOTSUPP, as on NFS,
// FUSE or vfat. Every other open goes on unchanged.

// The plain functions are defined here, not their inline or renamed forms.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

bool Refused(int nFlags)
{
    if ((nFlags & O_TMPFILE) != O_TMPFILE)
        return false;
    errno = EOPNOTSUPP;
    return true;
}

int OpenAtReally(const char* pszName, int nFolder, const char* pszPath, int nFlags, mode_t nMode)
{
    if (Refused(nFlags))
        return -1;
    const auto pReal = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, pszName));
    return pReal(nFolder, pszPath, nFlags, nMode);
}

}  // namespace

// The mode argument is there only for flags that create a file.
#define VOG_MODE(nFlags, nMode)                 \
    mode_t nMode = 0;                           \
    if (__OPEN_NEEDS_MODE(nFlags)) {            \
        va_list arguments;                      \
        va_start(arguments, nFlags);            \
        nMode = va_arg(arguments, mode_t);      \
        va_end(arguments);                      \
    }

extern "C" {

int openat(int nFolder, const char* pszPath, int nFlags, ...)
{
    VOG_MODE(nFlags, nMode)
    return OpenAtReally("openat", nFolder, pszPath, nFlags, nMode);
}

int openat64(int nFolder, const char* pszPath, int nFlags, ...)
{
    VOG_MODE(nFlags, nMode)
    return OpenAtReally("openat64", nFolder, pszPath, nFlags, nMode);
}

int open(const char* pszPath, int nFlags, ...)
{
    VOG_MODE(nFlags, nMode)
    return OpenAtReally("openat", AT_FDCWD, pszPath, nFlags, nMode);
}

int open64(const char* pszPath, int nFlags, ...)
{
    VOG_MODE(nFlags, nMode)
    return OpenAtReally("openat64", AT_FDCWD, pszPath, nFlags, nMode);
}

}  // extern "C"
