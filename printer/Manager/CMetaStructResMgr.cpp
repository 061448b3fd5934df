#include "Manager/CMetaStructResMgr.h"

#include "VogHttp.h"

CMetaStructResMgr::CMetaStructResMgr() : m_pHttp(new VogHttp) {}

CMetaStructResMgr::~CMetaStructResMgr()
{
    // The records go, their images stay: callers may still hold them.
    qDeleteAll(m_cache);
    m_cache.clear();
}
