#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

namespace VogTest {

QByteArray MutateBytes(const QByteArray& original, QRandomGenerator& random, const QList<QByteArray>& tokens)
{
    QByteArray data = original;
    const int nSteps = 1 + random.bounded(4);
    for (int step = 0; step < nSteps && !data.isEmpty(); ++step) {
        const int nPos = random.bounded(data.size());
        switch (random.bounded(6)) {
        case 0:   // truncate
            data.truncate(nPos);
            break;
        case 1:   // overwrite a few bytes
            for (int i = 0; i < 1 + random.bounded(8) && nPos + i < data.size(); ++i)
                data[nPos + i] = static_cast<char>(random.bounded(256));
            break;
        case 2:   // insert a token
            data.insert(nPos, tokens.at(random.bounded(tokens.size())));
            break;
        case 3:   // delete a slice
            data.remove(nPos, 1 + random.bounded(64));
            break;
        case 4:   // duplicate a slice
            data.insert(nPos, data.mid(nPos, 1 + random.bounded(256)));
            break;
        default:   // swap two bytes
        {
            const int nOther = random.bounded(data.size());
            const char c = data.at(nPos);
            data[nPos] = data.at(nOther);
            data[nOther] = c;
            break;
        }
        }
    }
    return data;
}

QString FixturePath(const QString& strRelative)
{
    return QDir(QStringLiteral(VOG_TEST_FIXTURES)).filePath(strRelative);
}

bool SetUserSettings(const QString& strFileName, const QVariantMap& values, QString& strError)
{
    const QString strFolder = QDir::home().filePath(QStringLiteral(".vogprint"));
    if (!QFileInfo::exists(strFolder)
        && (!QDir().mkpath(strFolder) || !QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))) {
        strError = QStringLiteral("cannot make %1").arg(strFolder);
        return false;
    }
    QSettings settings(QDir(strFolder).filePath(strFileName), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    strError = QStringLiteral("cannot write %1").arg(settings.fileName());
    return false;
}

QString SiblingProgram(const QString& strName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(strName);
}

qint64 PeakResidentBytes(qint64 nPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(nPid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmHWM:     123456 kB"
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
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
