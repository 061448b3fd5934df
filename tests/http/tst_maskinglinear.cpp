// The masking of secrets reads every text in time linear in its length: 1 MiB
// of each shape that makes a scanner try again and again (many word starts
// inside one run, long runs of escapes and separators, quotes that never
// close) is read no more often per character than the scanner promises, and
// masks within three times the processor time of 1 MiB of ordinary log text.
// The times are compared with each other, never with a clock's figure.

#include "SecretMask.h"
#include "SecretScanner.h"

#include <QtTest>

#include <algorithm>
#include <ctime>

namespace {

const int kTextLength = 1 << 20;
const int kTimedRuns = 7;
const double kMostTimeRatio = 3.0;

// The head, the unit repeated, and the tail: kTextLength characters.
QString Shape(const QString& strHead, const QString& strUnit, const QString& strTail = QString())
{
    const int nBody = kTextLength - strHead.size() - strTail.size();
    QString strBody;
    strBody.reserve(nBody + strUnit.size());
    while (strBody.size() < nBody)
        strBody += strUnit;
    strBody.truncate(nBody);
    return strHead + strBody + strTail;
}

QString Repeated(const QString& strUnit)
{
    return Shape(QString(), strUnit);
}

// The unit repeated over the first half, then "@" and a host name as long.
QString RunBeforeLongHost(const QString& strUnit)
{
    return Shape(Repeated(strUnit).left(kTextLength / 2) + QLatin1Char('@'), QStringLiteral("h"));
}

// Log lines as the print client writes them: error texts with addresses,
// masked and kept clear, Chinese reasons, times, paths and mail addresses.
QString OrdinaryText()
{
    return Repeated(QStringLiteral(
        "20240305 14:07:09:123 | VXRJetLoad.cpp:140, LoadUrlData | 加载模板文件失败。错误信息：Error transferring "
        "http://reports.example.test:8080/vog/t.vxr?authId=a1&type=2 - server replied: Not Found，请联系管理员 "
        "/home/u/a.b/c.log 12:30 admin@example.test {\"code\":404,\"msg\":\"模板不存在\",\"sessionKey\":\"k1\"}\n"));
}

// The processor time of this thread: what the masking itself took, not the
// time other work on the machine held the processor.
double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double MaskingMs(const QString& strText)
{
    const double dStart = ThreadMs();
    const QString strMasked = SecretMask::Text(strText);
    return strMasked.isEmpty() ? 0 : ThreadMs() - dStart;
}

// The fastest of a few runs of each, taken in turn, so that what slows the
// processor (its clock, its caches shared with other work) slows both alike:
// the ratio of the shape's time to the ordinary text's.
double TimeRatio(const QString& strShape, const QString& strOrdinary, double& dShapeMs, double& dOrdinaryMs)
{
    for (int i = 0; i < kTimedRuns; ++i) {
        const double dOrdinary = MaskingMs(strOrdinary);
        const double dShape = MaskingMs(strShape);
        dOrdinaryMs = i == 0 ? dOrdinary : std::min(dOrdinaryMs, dOrdinary);
        dShapeMs = i == 0 ? dShape : std::min(dShapeMs, dShape);
    }
    return dShapeMs / dOrdinaryMs;
}

}  // namespace

class TestMaskingLinear : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void worstShapes_data();
    void worstShapes();

private:
    QString m_strOrdinary;
};

void TestMaskingLinear::initTestCase()
{
    m_strOrdinary = OrdinaryText();
    SecretMask::SecretScanner scanner(m_strOrdinary, SecretMask::SecretScanner::Find::AddressesAndKeys);
    QVERIFY(scanner.Text().contains(QStringLiteral("authId=***")));
    qInfo().noquote() << QStringLiteral("ordinary text: %1 reads per character")
                             .arg(double(scanner.Reads()) / m_strOrdinary.size(), 0, 'f', 2);
}

void TestMaskingLinear::worstShapes_data()
{
    QTest::addColumn<QString>("text");
    const QString strHost = QStringLiteral("reports.example.test");
    // The shape a probe found quadratic: many word starts in one run of user
    // info characters that ends at "@" before a long host name.
    QTest::newRow("word starts in user info before a long host") << RunBeforeLongHost(QStringLiteral("a,"));
    QTest::newRow("colons in user info before a long host") << RunBeforeLongHost(QStringLiteral("a:"));
    QTest::newRow("equals signs in user info before a long host") << RunBeforeLongHost(QStringLiteral("a="));
    // A unit repeated over the whole length.
    const QList<QPair<const char*, QString>> units{
        {"user infos each before a host", "a,b:c@" + strHost + ","},
        {"percent signs", QStringLiteral("%")},
        {"percent escapes of percent signs", QStringLiteral("%25")},
        {"percent escapes of letters", QStringLiteral("a%41")},
        {"backslashes", QStringLiteral("\\")},
        {"escaped backslashes before u", QStringLiteral("\\\\\\\\\\\\\\\\u")},
        {"JSON escapes of letters", QStringLiteral("a\\u0061")},
        {"at signs", QStringLiteral("@")},
        {"words between at signs", QStringLiteral("a@")},
        {"colons", QStringLiteral(":")},
        {"equals signs", QStringLiteral("=")},
        {"keys without values", QStringLiteral("token=")},
        {"keys before blanks", QStringLiteral("token") + QString(64, ' ')},
        {"quoted keys before line breaks", QStringLiteral("\"token\":\n\n")},
        {"quotes", QStringLiteral("\"")},
        {"nested quotes", QStringLiteral("\\\"")},
        {"quoted values never closed", QStringLiteral("{\\\"token\\\":\\\"a")},
        {"quoted values of a deeper level", QStringLiteral("\"token\":\"\\\\\\\"\\\\\\\"")},
        {"full-width colons", QStringLiteral("token：a，")},
        {"header names", QStringLiteral("x-")},
        {"schemes without slashes", QStringLiteral("http:\\\\\\\\\\\\\\\\\\\\\\\\")},
        {"escaped addresses", "http:\\/\\/" + strHost + "\\/t?k=a\\u0026"},
        {"IPv6 brackets", QStringLiteral("[a:")},
        {"XML elements never closed", QStringLiteral("<token>")},
        {"dotted words", QStringLiteral("a.")},
        {"hyphenated words", QStringLiteral("t-o-k-e-n-")},
        {"Chinese letters after separators", QStringLiteral("k=报")},
    };
    for (const auto& unit : units)
        QTest::newRow(unit.first) << Repeated(unit.second);
    QTest::newRow("header names before a separator")
        << Shape(QString(), QStringLiteral("X-a-Key-"), QStringLiteral(":"));
    QTest::newRow("digest parameters")
        << Shape(QStringLiteral("Authorization: Digest "), QStringLiteral("a=\"b\", "));
    QTest::newRow("cookie pairs") << Shape(QStringLiteral("Cookie: "), QStringLiteral("a=1; "));
    QTest::newRow("Chinese letters in a query value")
        << Shape("http://" + strHost + "/?v=", QStringLiteral("报表"));
}

void TestMaskingLinear::worstShapes()
{
    QFETCH(QString, text);
    QCOMPARE(text.size(), kTextLength);

    SecretMask::SecretScanner scanner(text, SecretMask::SecretScanner::Find::AddressesAndKeys);
    scanner.Text();
    const qint64 nMostReads = SecretMask::SecretScanner::MostReads(text.size());
    QVERIFY2(scanner.Reads() <= nMostReads, qPrintable(QStringLiteral("%1 reads of %2 characters, at most %3")
                                                           .arg(scanner.Reads())
                                                           .arg(text.size())
                                                           .arg(nMostReads)));

    double dMs = 0;
    double dOrdinaryMs = 0;
    const double dRatio = TimeRatio(text, m_strOrdinary, dMs, dOrdinaryMs);
    qInfo().noquote() << QStringLiteral("%1 ms, %2 times the ordinary text's %3 ms, %4 reads per character")
                             .arg(dMs, 0, 'f', 1)
                             .arg(dRatio, 0, 'f', 2)
                             .arg(dOrdinaryMs, 0, 'f', 1)
                             .arg(double(scanner.Reads()) / text.size(), 0, 'f', 2);
    QVERIFY2(dRatio <= kMostTimeRatio,
             qPrintable(QStringLiteral("%1 ms against %2 ms of ordinary text").arg(dMs).arg(dOrdinaryMs)));
}

QTEST_GUILESS_MAIN(TestMaskingLinear)
#include "tst_maskinglinear.moc"
