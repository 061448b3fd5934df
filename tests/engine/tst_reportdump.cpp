// The reportdump harness: its output format and exit status.

#include "measuredrun.h"
#include "testsupport.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>

namespace {

// Runs the reportdump program as a separate process and compares its standard output, line by
// line, and its exit status with a table. Dump starts the program and packs both into the result
// struct; Fixture supplies the paths for its arguments. The table covers reports that ran (status
// 0), a template that could not be loaded (1) and wrong arguments (2).
struct DumpResult
{
    // Stays -1 when the program does not end in time, which matches none of the statuses the tests
    // expect.
    int nExitCode = -1;
    QStringList lines;
};

DumpResult Dump(const QStringList& arguments)
{
    QProcess process;
    // Keeps error output out of the lines that are compared.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(VOG_REPORTDUMP_PROGRAM), arguments);
    DumpResult result;
    // A dump still running then has hung: the process is killed as it goes.
    if (!process.waitForFinished(VogTest::SlowBuildMs(30000))) {
        qWarning("reportdump did not end");
        return result;
    }
    result.nExitCode = process.exitCode();
    // Skipping empty parts drops the one after the last newline, but blank lines in the output as
    // well, so the tables cannot check for those.
    result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

QString Fixture(const QString& strName)
{
    return VogTest::FixturePath(QStringLiteral("engine/") + strName);
}

}  // namespace

class TestReportDump : public QObject
{
    Q_OBJECT

private slots:
    void dump_data();
    void dump();
    void helpDescribesTheFormat();
};

void TestReportDump::dump_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("bEventsOnly");   // compare the event and end lines only

    QTest::newRow("report with events")
        << QStringList{"--events", Fixture("plain.vxr"), Fixture("data.json"), "Title=x"} << 0
        << QStringList{"event NewPageComplete 1", "event FirstPageComplete 1 \"\"", "end 1 \"\""} << true;
    QTest::newRow("paper chosen, then laid out")
        << QStringList{"--events", Fixture("arbitrary.vxr"), Fixture("data.json")} << 0
        << QStringList{"event UpdatePageByVXPaper 0", "event NewPageComplete 1", "event FirstPageComplete 1 \"\"",
                       "end 1 \"\""}
        << true;
    // A plain box of a book shows the first row's value on every page.
    QTest::newRow("book pages") << QStringList{Fixture("book.bok"), Fixture("data.json")} << 0
                                << QStringList{"page 1", "object 100 100 3000 400 \"张三\"",
                                               "page 2", "object 100 100 3000 400 \"张三\"",
                                               "page 3", "object 100 100 3000 400 \"张三\"", "end 2 \"\""}
                                << false;
    // The failure code 8 stands in the end line, while the exit status is 1. The doubled
    // backslashes make the expected text contain a backslash and a letter, not a real line break,
    // so the whole error stays on one output line.
    QTest::newRow("missing template")
        << QStringList{Fixture("missing.json"), Fixture("data.json")} << 1
        << QStringList{QStringLiteral("end 8 \"加载模板文件失败。\\r\\n错误信息：Open template file Failed.\\r\\n请求地址:%1\"")
                           .arg(Fixture("missing.json"))}
        << false;
    // Wrong arguments end with status 2 and print nothing on standard output.
    QTest::newRow("parameter without a name") << QStringList{Fixture("plain.vxr"), Fixture("data.json"), "=x"} << 2
                                              << QStringList() << false;
    QTest::newRow("no data argument") << QStringList{Fixture("plain.vxr")} << 2 << QStringList() << false;
}

void TestReportDump::dump()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(bool, bEventsOnly);

    const DumpResult result = Dump(arguments);
    QStringList actual = result.lines;
    if (bEventsOnly) {
        // The pages' own lines are the layout tests' business.
        actual.erase(std::remove_if(actual.begin(), actual.end(),
                                    [](const QString& strLine) {
                                        // Lines such as "page 1" are dropped and the others keep
                                        // their order. The space after event and end is part of
                                        // the match.
                                        return !strLine.startsWith(QLatin1String("event ")) &&
                                               !strLine.startsWith(QLatin1String("end "));
                                    }),
                     actual.end());
    }
    QCOMPARE(actual, lines);
    QCOMPARE(result.nExitCode, exitCode);
}

void TestReportDump::helpDescribesTheFormat()
{
    const DumpResult result = Dump({"--help"});
    QCOMPARE(result.nExitCode, 0);
    // If nothing was printed, value(0) gives an empty string, so the check fails without reading
    // past the end of the list.
    QVERIFY(result.lines.value(0).startsWith(QLatin1String("Usage: reportdump")));
}

QTEST_GUILESS_MAIN(TestReportDump)
#include "tst_reportdump.moc"
