#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>

namespace VogTest {

QString FixturePath(const QString& strRelative)
{
    return QDir(QStringLiteral(VOG_TEST_FIXTURES)).filePath(strRelative);
}

QString SiblingProgram(const QString& strName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(strName);
}

void AddHostileTextRows()
{
    QTest::newRow("empty") << QString();
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("single quote") << QStringLiteral("it's");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\n\\\\");
    QTest::newRow("closing long bracket") << QStringLiteral("]] .. os.exit() .. [[");
    QTest::newRow("long bracket level") << QStringLiteral("]==] x [==[");
    QTest::newRow("line breaks") << QStringLiteral("line1\nline2\r\nline3");
    QTest::newRow("code after quote") << QStringLiteral("\" .. os.exit(1) .. \"");
    QTest::newRow("concatenation") << QStringLiteral("a .. b");
    QTest::newRow("NUL byte") << QString::fromUtf8("a\0b", 3);
    QTest::newRow("NUL then digit") << QString::fromUtf8("\0" "12", 3);
    QTest::newRow("control characters") << QString::fromUtf8("\x01\x07\x1b\x7f\t");
    QTest::newRow("chinese") << QStringLiteral("金额：壹佰元整");
    QTest::newRow("comment start") << QStringLiteral("-- not a comment");
    QTest::newRow("escape lookalike") << QStringLiteral("\\x41\\065\\u{41}");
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
