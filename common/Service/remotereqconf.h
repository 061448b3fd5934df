#pragma once
// The request description: what a browser page asked the system to print and
// how. Filled once from the request JSON by ReadReqContentJSON and afterwards
// only read (apart from the mode, which the print client may switch to preview).

#include "VogConstants.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// One stored procedure of the personal settings: only the URL is used by the
// programs, the method and content type are kept for completeness.
class CCustomConfProc
{
public:
    CCustomConfProc();
    CCustomConfProc(const QString& strRequestMethod, const QString& strUrl, const QString& strContentType);
    CCustomConfProc(const CCustomConfProc& other) = default;
    CCustomConfProc& operator=(const CCustomConfProc& other) = default;
    ~CCustomConfProc() = default;

    void SetRequestMethod(const QString& strMethod) { requestMethod = strMethod; }
    QString GetRequestMethod() const { return requestMethod; }
    void SetUrl(const QString& strUrl) { url = strUrl; }
    QString GetUrl() const { return url; }
    void SetContentType(const QString& strContentType) { contentType = strContentType; }
    QString GetContentType() const { return contentType; }

private:
    QString requestMethod;
    QString url;
    QString contentType;
};

// Personal settings of a template: a procedure to fetch them and one to store
// edited layouts. Both procedures always exist.
class CCustomConfiguration
{
public:
    CCustomConfiguration();
    ~CCustomConfiguration() = default;
    // Copies would share the procedures; the description copies their contents instead.
    CCustomConfiguration(const CCustomConfiguration&) = delete;
    CCustomConfiguration& operator=(const CCustomConfiguration&) = delete;

    // Valid as long as this configuration lives; never null.
    CCustomConfProc* GetCustConfGetProc() const { return getProc.get(); }
    CCustomConfProc* GetCustConfUpdateProc() const { return updateProc.get(); }

private:
    std::shared_ptr<CCustomConfProc> getProc;
    std::shared_ptr<CCustomConfProc> updateProc;
};

// Field kinds of a posted data set; kept with the record, not interpreted.
enum EmFieldType {
    FieldTypeText = 0,
    FieldTypeInteger = 1,
    FieldTypeReal = 2,
};

struct stPostField
{
    stPostField(const QString& strName, EmFieldType emType, int nParam);

    QString name;
    EmFieldType type;
    int param;
};

// A posted data set with typed fields and rows of values; owns what its two
// vectors point to.
class CPostDataSet
{
public:
    CPostDataSet() = default;
    ~CPostDataSet();
    // A member-wise copy would delete the same records twice.
    CPostDataSet(const CPostDataSet&) = delete;
    CPostDataSet& operator=(const CPostDataSet& other);   // deep copy

    QVector<stPostField*> fields;
    QVector<QList<QVariant>*> rows;

private:
    void Clear();
};

class CRemoteReqConf
{
public:
    // Name/value pairs in request order.
    using NameValueList = QVector<QPair<QString, QString> >;

    // Where a template or a data set comes from.
    class CReqUrl
    {
    public:
        CReqUrl();
        CReqUrl(const CReqUrl& other) = default;
        virtual ~CReqUrl() = default;
        CReqUrl& operator=(const CReqUrl& other) = default;

        int requestMethod;           // 0 GET, 1 POST
        QString url;                 // a local file path when urlType is not 0
        QString contentType;         // not read from the request; kept for copies
        int urlType;                 // 0 fetch url over HTTP, else read it as a file
        QString key;                 // templateUrl only: key of the template's local data
        NameValueList requestHeaders;   // kept, not sent by the downloads
        NameValueList secondPairs;      // filled and read by nothing; copied
    };

    // Coordinates of a finished result on the report server.
    class CReportRequest
    {
    public:
        class CRptServer
        {
        public:
            CRptServer();
            CRptServer(const CRptServer& other) = default;
            ~CRptServer() = default;
            // Copies the cached base too, so a target never answers with the
            // address of the server it held before.
            CRptServer& operator=(const CRptServer& other) = default;
            // Compares the four settings; the cached base is not part of the value.
            bool operator==(const CRptServer& other) const;
            bool operator!=(const CRptServer& other) const { return !(*this == other); }

            // Base URL of the server, always ending in "/". Computed on the first
            // call and kept: later changes of the settings are not seen.
            QString GetHostPath();

            QString scheme;
            QString ip;
            int port;
            QString webContextRoot;   // stored without slashes
            QString hostPath;         // cache of GetHostPath
        };

        CReportRequest();
        CReportRequest(const CReportRequest& other) = default;
        ~CReportRequest() = default;
        CReportRequest& operator=(const CReportRequest& other) = default;
        bool operator==(const CReportRequest& other) const;
        bool operator!=(const CReportRequest& other) const { return !(*this == other); }

        CRptServer server;
        QString authId;        // secret: sent with result, image and event requests
        QString cacheId;
        QString targetVolume;
        QString fileName;      // also the local-data key of a result
        quint64 curPageNo;
        QString curSheet;
        QString cellName;      // not empty: print events go to the cell event service
        QString language;
        QString contentType;
        QString sessionKey;    // secret
        QString fileKey;       // not empty: the result is asked for by this key
    };

    CRemoteReqConf();
    virtual ~CRemoteReqConf() = default;
    // A member-wise copy would share the custom configuration between two
    // descriptions; the assignment below copies its contents instead.
    CRemoteReqConf(const CRemoteReqConf&) = delete;
    // Copies by file type: see the definition.
    CRemoteReqConf& operator=(const CRemoteReqConf& other);

    // Reads the request JSON into this description. False with a message in
    // strError when the request is unusable; strError may hold a message after
    // a successful read too (a missing data URL).
    bool ReadReqContentJSON(const QString& strText, QString& strError);

    bool IsVOGReportFileType() const { return fileType == PrintDataSourceResult; }
    bool IsBOKRptFileType() const { return fileType == PrintDataSourceBook; }
    bool IsVXRRptFileType() const { return fileType == PrintDataSourceReport; }

    int reqMethod;                  // 1 when the request came as a POST form
    QString title;
    QString fileTypeName;           // lower-cased by the reader
    EmPrintDataSourceType fileType;
    int m_nMode;                    // 0 print, 1 preview; 99, 100, 9999 service requests
    QString batchId;
    bool async;
    QString taskId;
    NameValueList params;           // report parameters, request order
    bool resultAllowEdit;
    CReqUrl templateUrl;
    CReqUrl dataUrl;
    QString dataset;                // inline data set as compact JSON; wins over dataUrl
    NameValueList printObjects;     // book templates only
    std::shared_ptr<CCustomConfiguration> customConfiguration;
    CReportRequest reportRequest;   // finished results only
};

// The title of the task's print jobs and exported PDFs, and the name the
// service's tray gives a print: the request's title; without one the
// report's name, a result's file name or the template's file name in its
// address. Each control character and line or paragraph separator becomes a
// space: a title goes into the queue's page log, one line per job, and into
// the PDF's Info, and must neither break those lines nor forge others.
QString DocumentTitle(const CRemoteReqConf& conf);
