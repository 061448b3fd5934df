#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace VogTest {

QString FixturePath(const QString& strRelative)
{
    return QDir(QStringLiteral(VOG_TEST_FIXTURES)).filePath(strRelative);
}

QString SiblingProgram(const QString& strName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(strName);
}

namespace {
QMutex g_captureMutex;
QStringList g_captured;

void CaptureHandler(QtMsgType, const QMessageLogContext&, const QString& strMessage)
{
    QMutexLocker lock(&g_captureMutex);
    g_captured.append(strMessage);
}
}  // namespace

MessageCapture::MessageCapture()
{
    QMutexLocker lock(&g_captureMutex);
    g_captured.clear();
    m_previousHandler = qInstallMessageHandler(CaptureHandler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previousHandler);
}

QStringList MessageCapture::Messages() const
{
    QMutexLocker lock(&g_captureMutex);
    return g_captured;
}

bool MessageCapture::Contains(const QString& strText) const
{
    const QStringList messages = Messages();
    for (const QString& message : messages) {
        if (message.contains(strText))
            return true;
    }
    return false;
}

}  // namespace VogTest
