// Grouped reports laid out by the engine and read back through reportdump:
// sales grouped by Region then City (East/A 10, 20, 30; East/B 5, 5; West/A
// 1, 2, 3, 4; West/C 100, 200, 300), with Sum and Count in the group footers.

#include "measuredrun.h"
#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Page
{
    QStringList texts;   // the quoted texts of the page's objects, in cache order
};

struct DumpResult
{
    int nExitCode = -1;
    QVector<Page> pages;
    QString strError;
};

DumpResult Dump(const QString& strTemplate, const QString& strData)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(VOG_REPORTDUMP_PROGRAM),
                  {VogTest::FixturePath(QStringLiteral("groups/") + strTemplate),
                   VogTest::FixturePath(QStringLiteral("groups/") + strData)});
    DumpResult result;
    // A dump still running then has hung: the process is killed as it goes.
    if (!process.waitForFinished(VogTest::SlowBuildMs(30000))) {
        result.strError = QStringLiteral("reportdump did not end");
        return result;
    }
    result.nExitCode = process.exitCode();
    result.strError = QString::fromUtf8(process.readAllStandardError()).right(2000);
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"$"));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& strLine : lines) {
        if (strLine.startsWith(QLatin1String("page "))) {
            result.pages.append(Page());
            continue;
        }
        const QRegularExpressionMatch match = quoted.match(strLine);
        if (match.hasMatch() && !result.pages.isEmpty() && !strLine.startsWith(QLatin1String("end ")))
            result.pages.last().texts << match.captured(1).replace(QLatin1String("\\\""), QLatin1String("\""));
    }
    return result;
}

bool IsGroupText(const QString& strText)
{
    for (const char* szPrefix : {"Region ", "City ", "CityTotal=", "RegionTotal=", "ReportTotal="}) {
        if (strText.startsWith(QLatin1String(szPrefix)))
            return true;
    }
    return false;
}

QStringList GroupTexts(const DumpResult& result)
{
    QStringList texts;
    for (const Page& page : result.pages) {
        for (const QString& strText : page.texts) {
            if (IsGroupText(strText))
                texts << strText;
        }
    }
    return texts;
}

}  // namespace

class TestGroupReports : public QObject
{
    Q_OBJECT

private slots:
    void groupFooters_data();
    void groupFooters();
    void disabledFooter_data();
    void disabledFooter();
    void repeatedHeader();
    void dataOutOfGroupOrder();
};

void TestGroupReports::groupFooters_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("secondCity");
    QTest::newRow("batch rows") << "grouped.vxr" << "sales.json" << "B";
    QTest::newRow("quote in a group value") << "grouped.vxr" << "sales-oneil.json" << "O'Neil";
    QTest::newRow("batch query fails") << "grouped-nobatch.vxr" << "sales.json" << "B";
    QTest::newRow("plain form") << "grouped-plain.vxr" << "sales.json" << "B";
}

void TestGroupReports::groupFooters()
{
    QFETCH(QString, templateFile);
    QFETCH(QString, dataFile);
    QFETCH(QString, secondCity);
    const DumpResult result = Dump(templateFile, dataFile);
    QVERIFY2(result.nExitCode == 0, qPrintable(result.strError));

    // Footers follow their group's last record, inner before outer; the
    // report footer covers every record; numbers read as aggregates give them.
    const QStringList expected{
        "Region East",       "City A of 2", "CityTotal=60.0 n=3.0", "City " + secondCity + " of 2",
        "CityTotal=10.0 n=2.0", "RegionTotal=70.0 n=5.0", "Region West", "City A of 2",
        "CityTotal=10.0 n=4.0", "City C of 2", "CityTotal=600.0 n=3.0", "RegionTotal=610.0 n=7.0",
        "ReportTotal=680.0"};
    QCOMPARE(GroupTexts(result), expected);
    // The page footer is no group band: its total is the report's.
    for (const Page& page : result.pages) {
        for (const QString& strText : page.texts) {
            if (strText.startsWith(QLatin1String("PageTotal=")))
                QCOMPARE(strText, QStringLiteral("PageTotal=680.0"));
        }
    }
}

void TestGroupReports::disabledFooter_data()
{
    QTest::addColumn<QString>("templateFile");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QStringList>("expected");
    // A footer switched off in the template (Enabled="0") places nothing and
    // takes no totals with it; the other level's footers and every header stay.
    QTest::newRow("region footer off")
        << "grouped-noregionfooter.vxr" << "sales.json"
        << QStringList{"Region East", "City A of 2", "CityTotal=60.0 n=3.0", "City B of 2", "CityTotal=10.0 n=2.0",
                       "Region West", "City A of 2", "CityTotal=10.0 n=4.0", "City C of 2",
                       "CityTotal=600.0 n=3.0", "ReportTotal=680.0"};
    QTest::newRow("city footer off")
        << "grouped-nocityfooter.vxr" << "sales.json"
        << QStringList{"Region East", "City A of 2", "City B of 2", "RegionTotal=70.0 n=5.0", "Region West",
                       "City A of 2", "City C of 2", "RegionTotal=610.0 n=7.0", "ReportTotal=680.0"};
    // East/A 10, 20; West/A 1, 2: the city's value goes on across the region
    // change, yet East's city A ends with East although no Region footer shows.
    QTest::newRow("region footer off, one city name in both regions")
        << "grouped-noregionfooter.vxr" << "sales-samecity.json"
        << QStringList{"Region East", "City A of 1", "CityTotal=30.0 n=2.0", "Region West", "City A of 1",
                       "CityTotal=3.0 n=2.0", "ReportTotal=33.0"};
}

void TestGroupReports::disabledFooter()
{
    QFETCH(QString, templateFile);
    QFETCH(QString, dataFile);
    QFETCH(QStringList, expected);
    const DumpResult result = Dump(templateFile, dataFile);
    QVERIFY2(result.nExitCode == 0, qPrintable(result.strError));
    QCOMPARE(GroupTexts(result), expected);
}

void TestGroupReports::repeatedHeader()
{
    const DumpResult result = Dump(QStringLiteral("grouped-repeat.vxr"), QStringLiteral("sales.json"));
    QVERIFY2(result.nExitCode == 0, qPrintable(result.strError));
    QVERIFY2(result.pages.size() >= 3, qPrintable(QString::number(result.pages.size())));

    // Every later page opens with a Region header: the open region's, placed
    // again, or the next region's own.
    int nRepeated = 0;
    QString strOpenRegion;
    for (int n = 0; n < result.pages.size(); ++n) {
        QStringList texts;
        for (const QString& strText : result.pages.at(n).texts) {
            if (IsGroupText(strText) && !strText.startsWith(QLatin1String("ReportTotal=")))
                texts << strText;
        }
        if (texts.isEmpty())
            continue;
        if (n > 0) {
            QVERIFY2(texts.first().startsWith(QLatin1String("Region ")), qPrintable(texts.join(QLatin1Char('|'))));
            if (texts.first() == strOpenRegion)
                ++nRepeated;
        }
        for (const QString& strText : texts) {
            if (strText.startsWith(QLatin1String("Region ")))
                strOpenRegion = strText;
            else if (strText.startsWith(QLatin1String("RegionTotal=")))
                strOpenRegion.clear();
        }
    }
    QVERIFY(nRepeated > 0);
    // Repeating a header changes no total.
    QStringList totals = GroupTexts(result).filter(QRegularExpression(QStringLiteral("Total=")));
    QCOMPARE(totals, QStringList({"CityTotal=60.0 n=3.0", "CityTotal=10.0 n=2.0", "RegionTotal=70.0 n=5.0",
                                  "CityTotal=10.0 n=4.0", "CityTotal=600.0 n=3.0", "RegionTotal=610.0 n=7.0",
                                  "ReportTotal=680.0"}));
}


// The same sales in a mixed order: the groups come out as before, and within
// a group the records keep the order of the data, neither that of their ids
// nor that of their amounts.
void TestGroupReports::dataOutOfGroupOrder()
{
    const DumpResult result = Dump(QStringLiteral("grouped.vxr"), QStringLiteral("sales-shuffled.json"));
    QVERIFY2(result.nExitCode == 0, qPrintable(result.strError));
    const QStringList expected{
        "Region East", "City A of 2", "CityTotal=60.0 n=3.0", "City B of 2", "CityTotal=10.0 n=2.0",
        "RegionTotal=70.0 n=5.0", "Region West", "City A of 2", "CityTotal=10.0 n=4.0", "City C of 2",
        "CityTotal=600.0 n=3.0", "RegionTotal=610.0 n=7.0", "ReportTotal=680.0"};
    QCOMPARE(GroupTexts(result), expected);
    static const QRegularExpression amount(QStringLiteral("^\\d+\\.0$"));
    QStringList amounts;
    for (const Page& page : result.pages) {
        for (const QString& strText : page.texts) {
            if (amount.match(strText).hasMatch())
                amounts << strText;
        }
    }
    QCOMPARE(amounts, QStringList({"30.0", "10.0", "20.0", "5.0", "5.0", "4.0", "2.0", "1.0", "3.0", "300.0",
                                   "100.0", "200.0"}));
}

QTEST_GUILESS_MAIN(TestGroupReports)
#include "tst_groupreports.moc"
