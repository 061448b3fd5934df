#pragma once
// Downloads of finished results and of the images they and the page objects
// refer to, with a cache of images keyed by text.

#include <QString>
#include <QVector>
#include <memory>

class QImage;
class VogHttp;

// What a cached image was obtained as; stored only, never used in a look-up.
enum EmMetaResourceType {
    EmMetaResourcePicture = 0,   // fetched by address
    EmMetaResourceHtml = 6       // rendered by the report server from HTML
};

// One image of the cache.
struct CRequestResInfo
{
    QString url;   // the cache key: the address, or an HTML cell's fragment
    EmMetaResourceType type = EmMetaResourcePicture;
    QImage* image = nullptr;   // lent to every caller: never freed by the cache
};

// Made with the page cache (and with a result root) and lives as long as its
// owner; the one HTTP client it owns serves one thread at a time.
class CMetaStructResMgr
{
public:
    CMetaStructResMgr();
    virtual ~CMetaStructResMgr();

    CMetaStructResMgr(const CMetaStructResMgr&) = delete;
    CMetaStructResMgr& operator=(const CMetaStructResMgr&) = delete;

private:
    std::unique_ptr<VogHttp> m_pHttp;
    QVector<CRequestResInfo*> m_cache;   // records owned, in order of insertion; never evicted
    QString m_strLastError;              // text of the latest failure
    QString m_strUrl;                    // full address of the latest result request
};
