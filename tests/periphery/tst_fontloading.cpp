// Font loading: fonts placed in "lib/fonts" beside a copy of the probe program,
// which loads them in a process of its own (application fonts cannot be
// unloaded cleanly within one process).

#include "FontHelper.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks which font families get recorded, and under which names, by giving each loadFonts row its
// own temporary program folder. A row's entries are turned into files, the copied probe runs
// there, and its JSON output and error log are compared with the row. The name mapping is tested
// apart from that, by direct calls in this process. The constant is the limit in milliseconds for
// one probe run.
const int kWaitMs = 30000;

// Source of a font file in a test row, by a short name.
QString FontSource(const QString& strKind)
{
    if (strKind == "simhei")
        return VogTest::FixturePath("periphery/simhei.ttf");
    if (strKind == "simsun")
        return VogTest::FixturePath("periphery/simsun-lowercase.ttf");
    if (strKind == "wqy")
        return QStringLiteral(VOG_WQY_MICROHEI);
    // An unknown kind yields a null path, on which QFile::copy fails, so PlaceEntry reports a
    // mistyped row as an error.
    return QString();
}

// Puts one entry of a row ("<file name>=<kind>") into the font folder.
bool PlaceEntry(const QDir& folder, const QString& strEntry, QString& strError)
{
    // The text before the first "=" is the file name and the rest is the kind: "a.ttf=simhei" puts
    // the simhei font under the name a.ttf.
    const QString strName = strEntry.section('=', 0, 0);
    const QString strKind = strEntry.section('=', 1);
    const QString strTarget = folder.filePath(strName);
    if (strKind == "folder") {
        if (folder.mkdir(strName))
            return true;
        strError = "cannot make " + strTarget;
        return false;
    }
    if (strKind == "text") {
        QFile file(strTarget);
        // write returns the number of bytes or -1, so a failed write falls through to the error
        // below. The file is closed when it leaves scope.
        if (file.open(QIODevice::WriteOnly) && file.write("not a font\n") > 0)
            return true;
        strError = "cannot write " + strTarget;
        return false;
    }
    // QFile::copy refuses to overwrite, so file names within one row must differ.
    if (QFile::copy(FontSource(strKind), strTarget))
        return true;
    strError = QString("cannot copy %1 to %2").arg(FontSource(strKind), strTarget);
    return false;
}

// A value that is not an array gives an empty list, and an item that is not a string becomes an
// empty string, so malformed probe output shows up in the comparisons.
QStringList ToStringList(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list.append(item.toString());
    return list;
}

}  // namespace

class TestFontLoading : public QObject
{
    Q_OBJECT
private slots:
    void loadFonts_data();
    void loadFonts();
    void fontNameForChinese_data();
    void fontNameForChinese();
};

void TestFontLoading::loadFonts_data()
{
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<QStringList>("entries");        // "<file name>=<kind>"
    QTest::addColumn<QStringList>("appended");       // recorded after the system's families
    QTest::addColumn<QStringList>("failedFiles");    // logged as not loadable

    QTest::newRow("no font folder") << false << QStringList() << QStringList() << QStringList();
    QTest::newRow("empty font folder") << true << QStringList() << QStringList() << QStringList();
    QTest::newRow("SimHei recorded as 黑体")
        << true << QStringList{"simhei.ttf=simhei"} << QStringList{"黑体"} << QStringList();
    QTest::newRow("lower-case simsun unchanged")
        << true << QStringList{"simsun.ttf=simsun"} << QStringList{"simsun"} << QStringList();
    QTest::newRow("capital extension loaded")
        << true << QStringList{"SIMHEI.TTF=simhei"} << QStringList{"黑体"} << QStringList();
    // Two files with one family are recorded twice; the list is not reduced to distinct names.
    QTest::newRow("same family twice")
        << true << QStringList{"a.ttf=simhei", "b.ttf=simhei"} << QStringList{"黑体", "黑体"} << QStringList();
    QTest::newRow("collection records its first family")
        << true << QStringList{"wqy-microhei.ttc=wqy"} << QStringList{"WenQuanYi Micro Hei"} << QStringList();
    // The entries are created in the order b, a, c but expected as a, b, c, so the result cannot
    // follow creation order.
    QTest::newRow("files in name order")
        << true << QStringList{"b.ttf=simsun", "a.ttf=simhei", "c.ttc=wqy"}
        << QStringList{"黑体", "simsun", "WenQuanYi Micro Hei"} << QStringList();
    // The broken file sorts before the good one, which shows that a failure does not stop the
    // loading of later files.
    QTest::newRow("not a font is logged and skipped")
        << true << QStringList{"broken.ttf=text", "good.ttf=simhei"} << QStringList{"黑体"}
        << QStringList{"broken.ttf"};
    // The first two hold a real font and are passed over for their names alone; the third has a
    // fitting name but is a directory.
    QTest::newRow("other extensions and folders ignored")
        << true << QStringList{"simhei.otf=simhei", "simhei.ttf.bak=simhei", "folder.ttf=folder"}
        << QStringList() << QStringList();
}

void TestFontLoading::loadFonts()
{
    QFETCH(bool, makeFolder);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, appended);
    QFETCH(QStringList, failedFiles);

    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    // The canonical path has symbolic links resolved, so the file paths expected in the log match
    // those the probe builds from its own location.
    const QDir root(QFileInfo(programDir.path()).canonicalFilePath());
    const QString strProgram = root.filePath("fontprobe");
    // Fonts are looked up beside the executable, so the probe itself has to be in the temporary
    // folder. QFile::copy carries the permissions over, which keeps the copy runnable.
    QVERIFY(QFile::copy(VogTest::SiblingProgram("fontprobe"), strProgram));
    if (makeFolder)
        QVERIFY(root.mkpath("lib/fonts"));
    const QDir fontFolder(root.filePath("lib/fonts"));
    for (const QString& strEntry : entries) {
        QString strError;
        QVERIFY2(PlaceEntry(fontFolder, strEntry, strError), qPrintable(strError));
    }

    QProcess probe;
    // The copy of the current environment keeps settings the probe may need to start; only the
    // locale is replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");   // the log's Chinese text reaches us as UTF-8
    probe.setProcessEnvironment(environment);
    probe.start(strProgram, QStringList());
    QVERIFY(probe.waitForFinished(kWaitMs));
    // Read before the exit checks so that a failing probe's log appears in the test message.
    const QString strErrors = QString::fromUtf8(probe.readAllStandardError());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2(probe.exitCode() == 0, qPrintable(strErrors));

    const QJsonObject result = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QStringList systemFamilies = ToStringList(result["system"]);
    // Also catches output that is not valid JSON: both lists would then be empty, and a row
    // expecting nothing appended would pass the next comparison.
    QVERIFY(!systemFamilies.isEmpty());
    // List equality covers order and duplicates: the system's families come first, then exactly
    // the row's names. A row with nothing appended must leave the system list unchanged.
    QCOMPARE(ToStringList(result["recorded"]), systemFamilies + appended);

    for (const QString& strFile : failedFiles) {
        // The message must carry the full path of the file, not just its name.
        const QString strLine = "加载字体失败！" + fontFolder.filePath(strFile);
        QVERIFY2(strErrors.contains(strLine), qPrintable(strErrors));
    }
    if (failedFiles.isEmpty())
        QVERIFY2(!strErrors.contains("加载字体失败！"), qPrintable(strErrors));
}

void TestFontLoading::fontNameForChinese_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("recorded");

    QTest::newRow("SimSun") << "SimSun" << "宋体";
    QTest::newRow("Microsoft YaHei") << "Microsoft YaHei" << "微软雅黑";
    QTest::newRow("FangSong") << "FangSong" << "仿宋";
    QTest::newRow("SimHei") << "SimHei" << "黑体";
    QTest::newRow("KaiTi") << "KaiTi" << "楷体";
    // Matching is exact, including case and spaces, which is why the lower-case font in
    // loadFonts_data keeps the name "simsun".
    QTest::newRow("other case unchanged") << "simsun" << "simsun";
    QTest::newRow("trailing space unchanged") << "SimHei " << "SimHei ";
    QTest::newRow("other family unchanged") << "DejaVu Sans" << "DejaVu Sans";
    QTest::newRow("empty") << "" << "";
}

void TestFontLoading::fontNameForChinese()
{
    QFETCH(QString, family);
    QFETCH(QString, recorded);
    QCOMPARE(FontHelper::fontNameForChinese(family), recorded);
}

// No GUI application is needed in this process, since fonts are loaded only in the probe and the
// name mapping works on plain strings.
QTEST_GUILESS_MAIN(TestFontLoading)
#include "tst_fontloading.moc"
