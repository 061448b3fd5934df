/*
 * Builds the update server's requests and sends them through the one VogHttp member, whose server
 * address must be set before a call. Each call first sets the Accept type and call kind it needs,
 * so it does not depend on what the call before left there. The result and error text come from
 * VogHttp; the answer's bytes are passed on without being parsed.
 */
#include "AutoUpgrade.h"

namespace {

const QString kJsonAccept = QStringLiteral("application/json;charset=UTF-8");
const QString kTestPath = QStringLiteral("/vog/fileversionmanage/testConnect");
const QString kInfoPath = QStringLiteral("/vog/fileversionmanage/getLastestFileInfo");
const QString kContentPath = QStringLiteral("/vog/fileversionmanage/fileContent");

}  // namespace

QString AutoUpgrade::PackageName() const
{
    return m_emOsType == OSWindows ? QStringLiteral("vogPrinter_win") : QStringLiteral("vogPrinter_uos");
}

bool AutoUpgrade::testConnect(QString& strError)
{
    m_http.setAccept(kJsonAccept);
    m_http.setCallKind(CallKind::Small);
    QByteArray ignored;   // only whether the server answers counts
    return m_http.Get(m_http.getServerUrl() + kTestPath, ignored, strError, QString());
}

bool AutoUpgrade::getLastestFileInfo(const QString& strVersion, QByteArray& answer, QString& strError)
{
    m_http.setAccept(kJsonAccept);
    m_http.setContentType(QStringLiteral("application/x-www-form-urlencoded"));
    m_http.setCallKind(CallKind::Small);
    QString strBody = QStringLiteral("applicationName=%1&fileName=%2").arg(PackageName(), PackageName());
    // An empty version leaves the field out altogether; "1.2" appends "&version=1.2" after the two
    // names.
    if (!strVersion.isEmpty())
        strBody += QStringLiteral("&version=") + strVersion;
    return m_http.Post(m_http.getServerUrl() + kInfoPath, strBody, answer, strError, QString());
}

bool AutoUpgrade::FileContent(const QString& strVersion, QByteArray& answer, QString& strError)
{
    m_http.setAccept(QStringLiteral("application/octet-stream"));
    m_http.setCallKind(CallKind::Update);
    // Here the version field is sent even when empty. The three-value arg() fills the places in
    // one pass, so a "%1" inside a value is not replaced again.
    const QString strQuery =
        QStringLiteral("?applicationName=%1&fileName=%2&version=%3").arg(PackageName(), PackageName(), strVersion);
    return m_http.Get(m_http.getServerUrl() + kContentPath + strQuery, answer, strError, QString());
}
