// Loaded with LD_PRELOAD, plays another user's watcher that wins every race
// in a folder all may write: right before the program renames a file of its
// export (".vogexport-...") into place, that name becomes a link to the file
// VOG_LINK_BEFORE_RENAME names, as the watcher would put it there. Every
// other rename goes on unchanged.

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using RenameAt = int (*)(int, const char*, int, const char*);

bool IsExportName(const char* pszPath)
{
    const char* pszSlash = std::strrchr(pszPath, '/');
    const char* pszName = pszSlash ? pszSlash + 1 : pszPath;
    return std::strncmp(pszName, ".vogexport-", 11) == 0;
}

}  // namespace

extern "C" int renameat(int nOldFolder, const char* pszOld, int nNewFolder, const char* pszNew)
{
    const char* pszLinkTo = std::getenv("VOG_LINK_BEFORE_RENAME");
    if (pszLinkTo && IsExportName(pszOld)) {
        ::unlinkat(nOldFolder, pszOld, 0);
        ::symlinkat(pszLinkTo, nOldFolder, pszOld);
    }
    const auto pReal = reinterpret_cast<RenameAt>(::dlsym(RTLD_NEXT, "renameat"));
    return pReal(nOldFolder, pszOld, nNewFolder, pszNew);
}
