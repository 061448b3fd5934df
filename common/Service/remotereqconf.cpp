/*
 * Gives the request description its defaults, copies and compares it, and derives the server's
 * base address and the document title from it. The constructors set up a JSON content type and a
 * plain report, so a fresh description is consistent before the reader fills it. Assigning a
 * description copies the common settings first and then, by file type, either the template side or
 * the report request, and writes the custom procedures into objects the target already owns. The
 * title is derived on each call, while the server's base address is built once and kept.
 */
#include "Service/remotereqconf.h"

#include <QUrl>

namespace {
const QString kJsonContentType = QStringLiteral("application/json;charset=utf-8");
}

CCustomConfProc::CCustomConfProc()
    : requestMethod(QStringLiteral("get"))
    , contentType(kJsonContentType)
{
}

CCustomConfProc::CCustomConfProc(const QString& strRequestMethod, const QString& strUrl,
                                 const QString& strContentType)
    : requestMethod(strRequestMethod)
    , url(strUrl)
    , contentType(strContentType)
{
}

CCustomConfiguration::CCustomConfiguration()
    : getProc(std::make_shared<CCustomConfProc>())
    , updateProc(std::make_shared<CCustomConfProc>())
{
}

stPostField::stPostField(const QString& strName, EmFieldType emType, int nParam)
    : name(strName)
    , type(emType)
    , param(nParam)
{
}

CPostDataSet::~CPostDataSet()
{
    Clear();
}

// Deletes the records before emptying the lists, so neither list is left holding dangling
// pointers; the destructor and the assignment both rely on this.
void CPostDataSet::Clear()
{
    qDeleteAll(fields);
    fields.clear();
    qDeleteAll(rows);
    rows.clear();
}

CPostDataSet& CPostDataSet::operator=(const CPostDataSet& other)
{
    // Without this test, assigning a set to itself would delete the records it is about to copy.
    if (this == &other)
        return *this;
    Clear();
    for (const stPostField* pField : other.fields) {
        // Null entries are dropped, so the copy can be shorter than its source and positions after
        // a null shift down.
        if (pField)
            fields.append(new stPostField(*pField));
    }
    for (const QList<QVariant>* pRow : other.rows) {
        if (pRow)
            rows.append(new QList<QVariant>(*pRow));
    }
    return *this;
}

CRemoteReqConf::CReqUrl::CReqUrl()
    : requestMethod(0)
    , contentType(kJsonContentType)
    , urlType(0)
{
}

CRemoteReqConf::CReportRequest::CRptServer::CRptServer()
    : scheme(QStringLiteral("http"))
    , port(80)
{
}

bool CRemoteReqConf::CReportRequest::CRptServer::operator==(const CRptServer& other) const
{
    return scheme == other.scheme && ip == other.ip && port == other.port
        && webContextRoot == other.webContextRoot;
}

// An empty webContextRoot gives scheme, ip and port followed by "/"; a root "app" gives "/app/"
// after the port.
QString CRemoteReqConf::CReportRequest::CRptServer::GetHostPath()
{
    if (!hostPath.isEmpty())
        return hostPath;
    // This form of arg fills the three markers in one pass, so a "%1" inside scheme or ip stays as
    // text.
    hostPath = QStringLiteral("%1://%2:%3").arg(scheme, ip, QString::number(port));
    if (!webContextRoot.isEmpty()) {
        if (!webContextRoot.contains(QLatin1Char('/')))
            hostPath += QLatin1Char('/');
        hostPath += webContextRoot;
    }
    hostPath += QLatin1Char('/');
    return hostPath;
}

CRemoteReqConf::CReportRequest::CReportRequest()
    : curPageNo(1)
    , contentType(kJsonContentType)
{
}

// The servers are compared by their settings, so two requests stay equal when only one has built
// its host path.
bool CRemoteReqConf::CReportRequest::operator==(const CReportRequest& other) const
{
    return server == other.server && authId == other.authId && cacheId == other.cacheId
        && targetVolume == other.targetVolume && fileName == other.fileName
        && curPageNo == other.curPageNo && curSheet == other.curSheet
        && cellName == other.cellName && language == other.language
        && contentType == other.contentType && sessionKey == other.sessionKey
        && fileKey == other.fileKey;
}

CRemoteReqConf::CRemoteReqConf()
    : reqMethod(0)
    , fileTypeName(gVXRFileType)
    , fileType(PrintDataSourceReport)
    , m_nMode(1)
    , async(false)
    , resultAllowEdit(false)
    , customConfiguration(std::make_shared<CCustomConfiguration>())
{
}

// Copies what the new file type uses: the template side for vxr and bok, the
// report request for rsx. resultAllowEdit is left as it is.
CRemoteReqConf& CRemoteReqConf::operator=(const CRemoteReqConf& other)
{
    if (this == &other)
        return *this;
    reqMethod = other.reqMethod;
    title = other.title;
    fileTypeName = other.fileTypeName;
    fileType = other.fileType;
    m_nMode = other.m_nMode;
    batchId = other.batchId;
    async = other.async;
    taskId = other.taskId;
    // The side that is not copied keeps what the target held before.
    if (fileType == PrintDataSourceReport || fileType == PrintDataSourceBook) {
        params = other.params;
        templateUrl = other.templateUrl;
        dataUrl = other.dataUrl;
        // Contents, not pointers: two descriptions never share a procedure.
        if (customConfiguration && other.customConfiguration) {
            *customConfiguration->GetCustConfGetProc() = *other.customConfiguration->GetCustConfGetProc();
            *customConfiguration->GetCustConfUpdateProc() = *other.customConfiguration->GetCustConfUpdateProc();
        }
        if (reqMethod == 1)
            dataset = other.dataset;
        if (fileType == PrintDataSourceBook)
            printObjects = other.printObjects;
    } else if (fileType == PrintDataSourceResult) {
        reportRequest = other.reportRequest;
    }
    return *this;
}

namespace {

// Works on its own copy and swaps character for character, so the length stays: a tab becomes one
// space, CR LF two.
QString WithoutControlCharacters(QString strText)
{
    for (QChar& ch : strText) {
        const QChar::Category emCategory = ch.category();
        if (emCategory == QChar::Other_Control || emCategory == QChar::Separator_Line
            || emCategory == QChar::Separator_Paragraph)
            ch = QLatin1Char(' ');
    }
    return strText;
}

}  // namespace

QString DocumentTitle(const CRemoteReqConf& conf)
{
    if (!conf.title.isEmpty())
        return WithoutControlCharacters(conf.title);
    if (conf.IsVOGReportFileType())
        return WithoutControlCharacters(conf.reportRequest.fileName);
    // fileName() takes the last path segment without the query and decodes it, so "%0A" has become
    // a line feed by the time the cleaning runs. A path ending in "/" gives an empty title.
    return WithoutControlCharacters(QUrl(conf.templateUrl.url).fileName());
}
