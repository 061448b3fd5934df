#pragma once
// Downloads of finished results and of the images they and the page objects
// refer to, with a cache of images keyed by text.

#include "Service/remotereqconf.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>
#include <string>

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
    QImage* image = nullptr;   // lent to every caller; owned by the process, not by the cache
};

// Made with the page cache (and with a result root) and lives as long as its
// owner; the one HTTP client it owns serves one thread at a time. Every
// operation reports failure by its result and leaves the reason for
// GetLastError; a later success does not clear it.
//
// Images handed out stay valid after the manager is gone, and every caller of
// one key gets the same image object.
class CMetaStructResMgr
{
public:
    CMetaStructResMgr();
    virtual ~CMetaStructResMgr();

    CMetaStructResMgr(const CMetaStructResMgr&) = delete;
    CMetaStructResMgr& operator=(const CMetaStructResMgr&) = delete;

    // Downloads the finished result the request names and unpacks it into strXml
    // (true only when strXml holds a non-empty text). Also makes the request's
    // server the one that image requests may send their authId to.
    bool GetMetaStruct(CRemoteReqConf::CReportRequest& request, const QString& strBody, QString& strXml);
    // The result text of a downloaded answer (an envelope, read up to a first
    // NUL); what GetMetaStruct does with the answer it downloaded.
    bool DecodeMetaStruct(QByteArray answer, QString& strXml);
    QString GetLastError() const;
    // Address of the latest result request, with its authId and session key hidden.
    const QString& getUrl() const;

    // The content type every picture is asked for with.
    static const QString kPictureContentType;

    QImage* FindResByURL(const QString& strKey);
    // The image at strUrl, from the cache or downloaded once. The authId goes only
    // to the report server of the latest result request; an address that failed
    // fails again at once, with the same text, until ForgetFailures.
    QImage* GetResByURL(const QString& strUrl, EmMetaResourceType type, const QString& strContentType,
                        const QString& strAuthId);
    QImage* GetResByURL(const std::string& url, EmMetaResourceType type, const QString& strContentType,
                        const QString& strAuthId);
    // Starts a new run (paging, print or export): addresses that failed are
    // asked again, once each. True when there was such an address.
    bool ForgetFailures();
    // The image the report server at strHostPath renders from an HTML cell,
    // cached by the fragment alone. Sizes in pixels; the insets are taken off.
    QImage* GetHTMLRes(const QString& strHostPath, const QString& strHtml, long nWidth, long nHeight,
                       long nHeightInset1, long nHeightInset2, long nWidthInset1, long nWidthInset2,
                       const QString& strCellStyle, const QString& strAuthId);

    // Largest unpacked result accepted, in bytes; 512 MiB unless changed.
    qint64 GetMaxResultSize() const { return m_nMaxResultSize; }
    void SetMaxResultSize(qint64 nBytes) { m_nMaxResultSize = nBytes; }

private:
    bool DownloadMetaStruct(CRemoteReqConf::CReportRequest& request, const QString& strBody, QString& strXml);
    // Decodes the answer into an image, caches it under strKey and returns it;
    // null with the last error set when the data is no usable image.
    QImage* AddImage(const QString& strKey, EmMetaResourceType type, const QByteArray& data);
    QImage* FailImage(const QString& strUrl, const QString& strError);
    bool IsReportServer(const QString& strUrl) const;

    std::unique_ptr<VogHttp> m_pHttp;
    QVector<CRequestResInfo*> m_cache;            // records owned, in order of insertion; never evicted
    QHash<QString, CRequestResInfo*> m_index;     // the same records by key
    QHash<QString, QString> m_failedUrls;         // address -> the text of its failure in this run
    QString m_strLastError;                       // text of the latest failure
    QString m_strUrl;                             // address of the latest result request, secrets hidden
    QString m_strServerOrigin;                    // "scheme://host:port" of the report server, or empty
    qint64 m_nMaxResultSize = 512LL * 1024 * 1024;
};
