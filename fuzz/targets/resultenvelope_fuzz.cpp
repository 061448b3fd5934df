// The answer of the report server to a finished-result download, decoded as
// the print client decodes it (CMetaStructResMgr::DecodeMetaStruct): the
// envelope <R><UZL/><ZL/><D/></R>, its hexadecimal digits and the zlib stream
// they hold. The input is the downloaded body. A decoded answer gives a text,
// a refused one an error text.

#include "fuzztarget.h"

#include "Manager/CMetaStructResMgr.h"

#include <cstdio>
#include <cstdlib>

VOG_FUZZ_TARGET(resultenvelope)(const uint8_t* data, size_t size)
{
    if (size > vog::fuzz::kMaxInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    CMetaStructResMgr manager;
    // The project's limit at a size the sanitizers read quickly; a claim above
    // it is refused as one above the real limit would be.
    manager.SetMaxResultSize(16 << 20);
    QString strXml;
    const bool bDecoded =
        manager.DecodeMetaStruct(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)), strXml);
    if (bDecoded ? strXml.isEmpty() : manager.GetLastError().isEmpty()) {
        std::fprintf(stderr, "resultenvelope: %s\n",
                     bDecoded ? "decoded to an empty text" : "refused without an error text");
        std::abort();
    }
    return 0;
}
