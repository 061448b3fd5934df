// The print client's day log: pruning of old day files, the line format with
// secrets masked, the level filter, the console fallback, whole lines from
// many threads, and a day file written only when it is the user's alone.

#include "DayLog.h"
#include "GlobalData.h"
#include "testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString LogFolder()
{
    return QDir::homePath() + QStringLiteral("/.vogprint/logs");
}

// The day file this process opened: named by the date it opened on, which is
// not always the date a check runs on.
QString OpenedDayFile()
{
    return DayLogPath();
}

// Today's file name in the data tables, replaced by the date the case runs on.
const QString kOpenedDay = QStringLiteral("<opened day>.log");

QStringList ReadLines(const QString& strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of every day file, oldest first: runs of other processes may
// cross midnight.
QStringList ReadAllDayLines()
{
    QStringList lines;
    for (const QString& strName : QDir(LogFolder()).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name))
        lines += ReadLines(LogFolder() + QLatin1Char('/') + strName);
    return lines;
}

// Names of past days, oldest first: "yyyy-MM-dd.log" for 1 .. nDays days ago.
QStringList PastDayFiles(int nDays)
{
    QStringList names;
    for (int i = nDays; i >= 1; --i)
        names << QDate::currentDate().addDays(-i).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    return names;
}

const QRegularExpression kLine(QStringLiteral(
    R"(^(Debug   |Warning |Critical|Fatal   |Info    ) \| \d{8} \d{2}:\d{2}:\d{2}:\d{3} \| ([^:]*):(\d+), (.*?) \| (.*)$)"));

}  // namespace

class TestDayLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void prunesOldDayFiles_data();
    void prunesOldDayFiles();
    void writesLineFormat_data();
    void writesLineFormat();
    void filtersByLevel_data();
    void filtersByLevel();
    void threadsWriteWholeLines();
    void secondStartAppends();
    void unopenableFileFallsBackToConsole();
    void dayFileNotTheUsersAloneIsNotWritten_data();
    void dayFileNotTheUsersAloneIsNotWritten();
    void openFolderIsLeftToTheService();

private:
    std::unique_ptr<QTemporaryDir> m_pHome;
};

void TestDayLog::init()
{
    // A home of its own per case: InitLogFile reads HOME at every call.
    m_pHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pHome->isValid());
    qputenv("HOME", QFile::encodeName(m_pHome->path()));
    globalData.minLogLevel = 0;
}

void TestDayLog::cleanup()
{
    m_pHome.reset();
}

void TestDayLog::prunesOldDayFiles_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("remaining");   // after InitLogFile, today's file included

    const QStringList ten = PastDayFiles(10);
    const QString today = kOpenedDay;
    // mid() and + yield a QList<QString>; the table column wants a QStringList.
    auto join = [](const QStringList& a, const QStringList& b) { return QStringList(a + b); };
    QTest::newRow("ten old days, none today") << ten << join(ten.mid(3), {today});
    QTest::newRow("ten old days and today") << join(ten, {today}) << join(ten.mid(4), {today});
    QTest::newRow("unrelated .txt is neither counted nor deleted")
        << join(ten, {"notes.txt"}) << join(ten.mid(3), {"notes.txt", today});
    QTest::newRow("a lettered name sorts last and counts")
        << join(ten, {"crash.log"}) << join(ten.mid(4), {"crash.log", today});
    QTest::newRow("upper-case suffix counts") << join(ten, {"X.LOG"}) << join(ten.mid(4), {"X.LOG", today});
    QTest::newRow("seven old days stay") << QStringList(ten.mid(3)) << join(ten.mid(3), {today});
    QTest::newRow("no folder yet") << QStringList() << QStringList{today};
}

void TestDayLog::prunesOldDayFiles()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, remaining);

    // Today's name is taken just before the day file opens; a case that
    // crossed midnight meanwhile would expect the wrong day and runs again.
    QString strToday;
    do {
        strToday = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
        QVERIFY(QDir(LogFolder()).removeRecursively());
        if (!existing.isEmpty())
            QVERIFY(QDir().mkpath(LogFolder()));
        for (const QString& strName : existing) {
            QFile file(LogFolder() + QLatin1Char('/') + QString(strName).replace(kOpenedDay, strToday));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old\n");
            // As the log makes them: the user's alone.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        InitLogFile();
    } while (QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log") != strToday);
    QVERIFY(gFileLog != nullptr);
    QCOMPARE(OpenedDayFile(), LogFolder() + QLatin1Char('/') + strToday);

    QStringList found = QDir(LogFolder()).entryList(QDir::Files, QDir::Name);
    remaining.replaceInStrings(kOpenedDay, strToday);
    std::sort(remaining.begin(), remaining.end());
    QCOMPARE(found, remaining);
}

void TestDayLog::writesLineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expectedTail");   // the line after the time

    QTest::newRow("debug with context") << int(QtDebugMsg) << QByteArray("jet/VXRJet.cpp") << 42
                                        << QByteArray("bool CVXRJet::Run()") << "run started"
                                        << " | jet/VXRJet.cpp:42, bool CVXRJet::Run() | run started";
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("a.cpp") << 1 << QByteArray("f") << "w"
                             << " | a.cpp:1, f | w";
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("a.cpp") << 2 << QByteArray("f") << "c"
                              << " | a.cpp:2, f | c";
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("a.cpp") << 3 << QByteArray("f") << "i"
                          << " | a.cpp:3, f | i";
    QTest::newRow("no context") << int(QtInfoMsg) << QByteArray() << 0 << QByteArray() << "bare"
                                << " | :0,  | bare";
    QTest::newRow("spaces kept") << int(QtDebugMsg) << QByteArray("b.cpp") << 7 << QByteArray("g")
                                 << "  padded\t " << " | b.cpp:7, g |   padded\t ";
    QTest::newRow("Chinese in UTF-8") << int(QtInfoMsg) << QByteArray("c.cpp") << 9 << QByteArray("h")
                                      << QStringLiteral("接口返回数据") << QStringLiteral(" | c.cpp:9, h | 接口返回数据");
    // Whatever a caller passes, the line holds no credential of an address.
    QTest::newRow("Qt text with user info masked")
        << int(QtCriticalMsg) << QByteArray("d.cpp") << 4 << QByteArray("k")
        << "Error transferring http://u1:p1@h.test/t - server replied: Not Found"
        << " | d.cpp:4, k | Error transferring http://***@h.test/t - server replied: Not Found";
    QTest::newRow("address without a scheme masked")
        << int(QtInfoMsg) << QByteArray("d.cpp") << 5 << QByteArray("k")
        << QStringLiteral("请求地址:h.test:81/x?token=t1&access_token=t2，请联系管理员")
        << QStringLiteral(" | d.cpp:5, k | 请求地址:h.test:81/x?token=***&access_token=***，请联系管理员");
    QTest::newRow("Chinese reason right after a masked address")
        << int(QtCriticalMsg) << QByteArray("d.cpp") << 6 << QByteArray("k")
        << QStringLiteral("模板http://u1:p1@h.test/t.vxr?v=2不存在，请联系管理员 {\"authId\": \"a b\"}")
        << QStringLiteral(" | d.cpp:6, k | 模板http://***@h.test/t.vxr?v=2不存在，请联系管理员 {\"authId\": \"***\"}");
}

void TestDayLog::writesLineFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QString, message);
    QFETCH(QString, expectedTail);

    InitLogFile();
    QVERIFY(gFileLog != nullptr);
    const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), line,
                                     function.isNull() ? nullptr : function.constData(), nullptr);
    LogMessageOutput(static_cast<QtMsgType>(type), context, message);

    const QStringList lines = ReadLines(OpenedDayFile());
    QCOMPARE(lines.size(), 1);
    const QRegularExpressionMatch match = kLine.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    QCOMPARE(match.captured(1), QString::fromLatin1(msgHead[type]));
    QCOMPARE(lines.first().mid(8 + 3 + 21), expectedTail);   // head, " | ", time
    QFile raw(OpenedDayFile());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(raw.readAll().endsWith(expectedTail.toUtf8() + '\n'));
}

void TestDayLog::filtersByLevel_data()
{
    QTest::addColumn<int>("minLevel");
    QTest::addColumn<QStringList>("written");   // heads of the lines kept, in order

    // The filter compares the numeric type, so info (4) passes every level up to 4.
    QTest::newRow("level 0 keeps all") << 0 << QStringList{"Debug   ", "Warning ", "Critical", "Info    "};
    QTest::newRow("level 1 drops debug") << 1 << QStringList{"Warning ", "Critical", "Info    "};
    QTest::newRow("level 3 keeps info") << 3 << QStringList{"Info    "};
    QTest::newRow("level 5 drops all") << 5 << QStringList();
}

void TestDayLog::filtersByLevel()
{
    QFETCH(int, minLevel);
    QFETCH(QStringList, written);

    InitLogFile();
    globalData.minLogLevel = minLevel;
    const QMessageLogContext context("f.cpp", 1, "f", nullptr);
    for (QtMsgType type : {QtDebugMsg, QtWarningMsg, QtCriticalMsg, QtInfoMsg})
        LogMessageOutput(type, context, QStringLiteral("m"));

    QStringList heads;
    for (const QString& strLine : ReadLines(OpenedDayFile()))
        heads << strLine.left(8);
    QCOMPARE(heads, written);
}

void TestDayLog::threadsWriteWholeLines()
{
    InitLogFile();
    QVERIFY(gFileLog != nullptr);
    const int kThreads = 8;
    const int kLines = 500;
    const QtMessageHandler previous = qInstallMessageHandler(LogMessageOutput);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([t] {
            for (int n = 0; n < kLines; ++n)
                qInfo().noquote() << QStringLiteral("thread %1 line %2 ").arg(t).arg(n) + QString(60, QChar('x'));
        }));
    }
    for (auto& pThread : threads)
        pThread->start();
    for (auto& pThread : threads)
        QVERIFY(pThread->wait());
    qInstallMessageHandler(previous);

    const QStringList lines = ReadLines(OpenedDayFile());
    QCOMPARE(lines.size(), kThreads * kLines);
    const QRegularExpression body(QStringLiteral(R"(^thread (\d) line (\d+) x{60}$)"));
    std::vector<int> next(kThreads, 0);
    for (const QString& strLine : lines) {
        const QRegularExpressionMatch line = kLine.match(strLine);
        QVERIFY2(line.hasMatch(), qPrintable(strLine));
        const QRegularExpressionMatch message = body.match(line.captured(5));
        QVERIFY2(message.hasMatch(), qPrintable(strLine));
        const int nThread = message.captured(1).toInt();
        QCOMPARE(message.captured(2).toInt(), next[nThread]);   // each thread's lines in its own order
        ++next[nThread];
    }
}

void TestDayLog::secondStartAppends()
{
    const QString strProgram = VogTest::SiblingProgram("daylogwriter");
    QCOMPARE(QProcess::execute(strProgram, {"first run"}), 0);
    QCOMPARE(QProcess::execute(strProgram, {QStringLiteral("第二次")}), 0);

    const QStringList lines = ReadAllDayLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(" | first run"), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(QStringLiteral(" | 第二次")), qPrintable(lines[1]));
}

void TestDayLog::unopenableFileFallsBackToConsole()
{
    // A home below a regular file: the log folder cannot be made, so no day file opens.
    QFile blocker(m_pHome->filePath("plainfile"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_pHome->filePath("plainfile/home"));
    writer.setProcessEnvironment(env);
    writer.start(VogTest::SiblingProgram("daylogwriter"), {"still visible"});
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitCode(), 0);

    const QString strErr = QString::fromLocal8Bit(writer.readAllStandardError());
    QVERIFY2(strErr.contains("cannot open the day log"), qPrintable(strErr));
    QVERIFY2(strErr.contains(QRegularExpression(QStringLiteral(
                 R"(\x1b\[0;32;32mInfo     \| \d{8} \d{2}:\d{2}:\d{2}:\d{3} \| [^\n]*\| still visible\n)"))),
             qPrintable(strErr));
}

void TestDayLog::dayFileNotTheUsersAloneIsNotWritten_data()
{
    QTest::addColumn<QString>("found");   // what is at today's name
    QTest::addColumn<QString>("keptAs");  // the name it is set aside under, before the moment
    QTest::newRow("a link to the user's notes") << "link" << "<opened day>.log.refused-";
    QTest::newRow("a second name of the user's notes") << "hard link" << "<opened day>.log.refused-";
    QTest::newRow("another user's file") << "other" << "<opened day>.log.refused-";
    QTest::newRow("a file others may read") << "readable" << "<opened day>.log.refused-";
    QTest::newRow("a FIFO") << "fifo" << "<opened day>.log.refused-";
}

// The day log writes only a regular file of the user's alone, never through a
// link, never one another user could have made or opened: what it finds at
// today's name is set aside untouched, and a new day file holds the lines.
void TestDayLog::dayFileNotTheUsersAloneIsNotWritten()
{
    QFETCH(QString, found);
    QFETCH(QString, keptAs);
    const uid_t kOtherUser = 4242;
    QVERIFY2(::geteuid() == 0 || found != "other", "another user's files need root");
    const QString strNotes = m_pHome->filePath("notes.txt");
    const QByteArray kNotes = "the user's notes\n";
    const QByteArray kPlanted = "planted\n";
    QString strToday;
    QByteArray errors;
    do {
        strToday = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
        QDir(m_pHome->path()).removeRecursively();
        QVERIFY(QDir().mkpath(LogFolder()));
        // The notes are the user's alone (0600), as a day file would be: only
        // a link followed, or a second name taken for a day file, reaches
        // them; a file others may read would be refused for that alone.
        QFile notes(strNotes);
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write(kNotes) == kNotes.size());
        QVERIFY(notes.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        notes.close();
        const QByteArray day = QFile::encodeName(LogFolder() + QLatin1Char('/') + strToday);
        if (found == "link") {
            QVERIFY(QFile::link(strNotes, QFile::decodeName(day)));
        } else if (found == "hard link") {
            QCOMPARE(::link(QFile::encodeName(strNotes).constData(), day.constData()), 0);
        } else if (found == "fifo") {
            QCOMPARE(::mkfifo(day.constData(), 0600), 0);
        } else {
            QFile planted(QFile::decodeName(day));
            QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(kPlanted) == kPlanted.size());
            planted.close();
            QCOMPARE(::chmod(day.constData(), found == "other" ? 0666 : 0644), 0);
            QVERIFY(found != "other" || ::chown(day.constData(), kOtherUser, kOtherUser) == 0);
        }
        QProcess writer;
        writer.start(VogTest::SiblingProgram("daylogwriter"), {"a line of today"});
        if (!writer.waitForFinished(30000)) {
            writer.kill();
            writer.waitForFinished();
            QFAIL("the day log writer did not end: it waits on what it found at today's name");
        }
        QCOMPARE(writer.exitCode(), 0);
        errors = writer.readAllStandardError();
    } while (QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log") != strToday);

    QFile notes(strNotes);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), kNotes);
    const QString strDay = LogFolder() + QLatin1Char('/') + strToday;
    struct stat day {};
    QCOMPARE(::lstat(QFile::encodeName(strDay).constData(), &day), 0);
    QVERIFY(S_ISREG(day.st_mode));
    QCOMPARE(day.st_uid, ::geteuid());
    QCOMPARE(day.st_mode & 07777, mode_t(0600));
    QCOMPARE(day.st_nlink, nlink_t(1));
    const QStringList lines = ReadLines(strDay);
    QVERIFY2(lines.size() == 1 && lines.first().endsWith(" | a line of today"), qPrintable(lines.join('\n')));
    const QString strKeptAs = QString(keptAs).replace(kOpenedDay, strToday);
    const QFileInfo kept(LogFolder() + QLatin1Char('/') + strKeptAs);
    QVERIFY2(!QDir(kept.absolutePath()).entryList({kept.fileName() + '*'}, QDir::AllEntries | QDir::System | QDir::Hidden).isEmpty(),
             errors.constData());
}

// ~/.vogprint open to other users, with another user's link at today's
// name: the print client moves nothing (the print service alone sets the
// folder aside, with what the client's task left in it), never writes
// through the link, and logs to the console with the reason.
void TestDayLog::openFolderIsLeftToTheService()
{
    QVERIFY2(::geteuid() == 0, "another user's link needs root");
    const uid_t kOtherUser = 4242;
    const QString strNotes = m_pHome->filePath("notes.txt");
    const QByteArray kNotes = "the user's notes\n";
    QFile notes(strNotes);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write(kNotes) == kNotes.size());
    notes.close();
    QVERIFY(QDir().mkpath(LogFolder()));
    const QString strDay = LogFolder() + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                           + QStringLiteral(".log");
    QVERIFY(QFile::link(strNotes, strDay));
    QCOMPARE(::lchown(QFile::encodeName(strDay).constData(), kOtherUser, kOtherUser), 0);
    const QString strTop = QFileInfo(LogFolder()).absolutePath();
    for (const QString& strFolder : {LogFolder(), strTop})
        QCOMPARE(::chmod(QFile::encodeName(strFolder).constData(), 0777), 0);

    QProcess writer;
    writer.start(VogTest::SiblingProgram("daylogwriter"), {"a line of today"});
    QVERIFY2(writer.waitForFinished(30000), "the day log writer did not end");
    QCOMPARE(writer.exitCode(), 0);
    const QString strErrors = QString::fromLocal8Bit(writer.readAllStandardError());
    QVERIFY2(strErrors.contains(QStringLiteral("%1 is open to other users (mode 0777); the print service sets it aside")
                                    .arg(strTop))
                 && strErrors.contains(QStringLiteral("| a line of today")),
             qPrintable(strErrors));
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), kNotes);
    QVERIFY(QFileInfo(strDay).isSymLink());
    QCOMPARE(QFileInfo(strTop).permissions() & QFileDevice::WriteOther, QFileDevice::WriteOther);
    QVERIFY(QDir(m_pHome->path()).entryList({QStringLiteral(".vogprint.open-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestDayLog)
#include "tst_daylog.moc"
