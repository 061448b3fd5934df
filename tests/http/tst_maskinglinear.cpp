// The masking of secrets reads every text in time linear in its length: each
// shape that makes a scanner try again and again (many word starts inside one
// run, long runs of escapes and separators, quotes that never close) is read
// no more often per character than the scanner promises, at 4 KiB and at each
// four times that up to 1 MiB, so a scanner that reads such a text in
// quadratic time fails at the first length that shows it; and 1 MiB of each
// masks within three times the processor time of 1 MiB of ordinary log text.
// A request of 1 MiB masks as a request within twice the time it takes as
// free text. The times are compared with each other, never with a clock's
// figure.

#include "maskingtexts.h"

#include "SecretMask.h"
#include "SecretScanner.h"

#include <QtTest>

namespace {

using MaskingTexts::Filled;

const int kTextLength = 1 << 20;
const int kFirstCountedLength = 4 << 10;
const int kTimedRuns = 7;
const double kMostTimeRatio = 3.0;
const double kMostRequestRatio = 2.0;

// A shape of text, made at any length: the head, the unit repeated and the
// tail; or, with a fill, the unit over the first half, then the tail and the
// fill repeated over the rest ("a," up to "@", then a host name as long).
struct Shape
{
    Shape() = default;
    Shape(const QString& head, const QString& unit, const QString& tail = QString(), const QString& fill = QString())
        : strHead(head), strUnit(unit), strTail(tail), strFill(fill)
    {
    }

    QString strHead;
    QString strUnit;
    QString strTail;
    QString strFill;

    QString Made(int nLength) const
    {
        if (!strFill.isEmpty())
            return Filled(Filled(strHead, strUnit, QString(), nLength / 2) + strTail, strFill, QString(), nLength);
        return Filled(strHead, strUnit, strTail, nLength);
    }
};

}  // namespace

Q_DECLARE_METATYPE(Shape)

class TestMaskingLinear : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void worstShapes_data();
    void worstShapes();
    void requestWithinTwiceText();

private:
    QString m_strOrdinary;
};

void TestMaskingLinear::initTestCase()
{
    m_strOrdinary = MaskingTexts::OrdinaryText(kTextLength);
    SecretMask::SecretScanner scanner(m_strOrdinary, SecretMask::SecretScanner::Find::AddressesAndKeys);
    QVERIFY(scanner.Text().contains(QStringLiteral("authId=***")));
    qInfo().noquote() << QStringLiteral("ordinary text: %1 reads per character")
                             .arg(double(scanner.Reads()) / m_strOrdinary.size(), 0, 'f', 2);
}

void TestMaskingLinear::worstShapes_data()
{
    QTest::addColumn<Shape>("shape");
    const QString strHost = QStringLiteral("reports.example.test");
    // The shape a probe found quadratic: many word starts in one run of user
    // info characters that ends at "@" before a long host name.
    for (const char* pszUnit : {"a,", "a:", "a=", "to:"}) {
        QTest::addRow("user info of \"%s\" before a long host", pszUnit)
            << Shape(QString(), QLatin1String(pszUnit), QStringLiteral("@"), QStringLiteral("h"));
    }
    // A unit repeated over the whole length, after a head.
    const QList<QPair<const char*, Shape>> shapes{
        {"user infos each before a host", {QString(), "a,b:c@" + strHost + ","}},
        {"percent signs", {QString(), QStringLiteral("%")}},
        {"percent escapes of percent signs", {QString(), QStringLiteral("%25")}},
        {"percent escapes of letters", {QString(), QStringLiteral("a%41")}},
        {"backslashes", {QString(), QStringLiteral("\\")}},
        {"escaped backslashes before u", {QString(), QStringLiteral("\\\\\\\\u")}},
        {"JSON escapes of letters", {QString(), QStringLiteral("a\\u0061")}},
        {"at signs", {QString(), QStringLiteral("@")}},
        {"words between at signs", {QString(), QStringLiteral("a@")}},
        {"colons", {QString(), QStringLiteral(":")}},
        {"equals signs", {QString(), QStringLiteral("=")}},
        {"keys without values", {QString(), QStringLiteral("token=")}},
        {"keys before blanks", {QString(), QStringLiteral("token") + QString(64, ' ')}},
        {"quoted keys before line breaks", {QString(), QStringLiteral("\"token\":\n\n")}},
        {"quotes", {QString(), QStringLiteral("\"")}},
        {"nested quotes", {QString(), QStringLiteral("\\\"")}},
        {"quoted values never closed", {QString(), QStringLiteral("{\\\"token\\\":\\\"a")}},
        {"quoted values of a deeper level", {QString(), QStringLiteral("\"token\":\"\\\\\\\"\\\\\\\"")}},
        {"full-width colons", {QString(), QStringLiteral("token：a，")}},
        {"header names", {QString(), QStringLiteral("x-")}},
        {"schemes without slashes", {QString(), QStringLiteral("http:\\\\\\\\\\\\")}},
        {"escaped addresses", {QString(), "http:\\/\\/" + strHost + "\\/t?k=a\\u0026"}},
        {"IPv6 brackets", {QString(), QStringLiteral("[a:")}},
        {"XML elements never closed", {QString(), QStringLiteral("<token>")}},
        {"XML elements over lines never closed", {QString(), QStringLiteral("<token>\n \r\n")}},
        {"dotted words", {QString(), QStringLiteral("a.")}},
        {"hyphenated words", {QString(), QStringLiteral("t-o-k-e-n-")}},
        {"Chinese letters after separators", {QString(), QStringLiteral("k=报")}},
        {"names after runs of separators", {QString(), QString(63, '_') + QStringLiteral("token=")}},
        {"names as long as a name may be", {QString(), QString(127, 'a') + QStringLiteral("=")}},
        {"quoted names in prose", {QString(), QStringLiteral("'token': a b ")}},
        {"escaped quotes never closed", {QString(), QStringLiteral("\\u0022token\\u0022:\\u0022a ")}},
        {"XML attributes never closed", {QString(), QStringLiteral("<wsse:token a=\"b\" ")}},
        {"Basic before words of base64", {QString(), QStringLiteral("Basic YWJj ")}},
        {"Chinese names before full-width colons", {QString(), QStringLiteral("密码：")}},
        {"header names before a separator", {QString(), QStringLiteral("X-a-Key-"), QStringLiteral(":")}},
        {"digest parameters", {QStringLiteral("Authorization: Digest "), QStringLiteral("a=\"b\", ")}},
        {"cookie pairs", {QStringLiteral("Cookie: "), QStringLiteral("a=1; ")}},
        {"a value with blanks", {QStringLiteral("password: "), QStringLiteral("a;b ")}},
        {"Chinese letters in a query value", {"http://" + strHost + "/?v=", QStringLiteral("报表")}},
        // Separators escaped inside names: a name is tried at its first letter only.
        {"percent-escaped separators", {QString(), QStringLiteral("x%2D")}},
        {"separators escaped twice", {QString(), QStringLiteral("x%252D")}},
        {"JSON-escaped separators", {QString(), QStringLiteral("x\\u002D")}},
        // Values after words that also name ordinary things, read only as far as a secret's shape goes.
        {"brackets never closed", {QString(), QStringLiteral("key=[")}},
        {"typographic quotes never closed", {QString(), QStringLiteral("sign: “")}},
        {"words shaped almost like secrets", {QString(), QStringLiteral("key=9f86d081884c7d65#")}},
        {"elements in elements", {QString(), QStringLiteral("<key><key>")}},
        // "name/password@db": the password is read once for every start in the name before it.
        {"a login's name before a long password", {QString(), QStringLiteral("a:"), QStringLiteral("/"), QStringLiteral("x")}},
    };
    for (const auto& shape : shapes)
        QTest::newRow(shape.first) << shape.second;
}

// The reads are counted at each length in turn, so a scanner that reads a
// shape in quadratic time fails at the first length that shows it, long
// before it would have read 1 MiB.
void TestMaskingLinear::worstShapes()
{
    QFETCH(Shape, shape);
    QString strText;
    qint64 nReads = 0;
    for (int nLength = kFirstCountedLength; nLength <= kTextLength; nLength *= 4) {
        strText = shape.Made(nLength);
        QCOMPARE(strText.size(), nLength);
        SecretMask::SecretScanner scanner(strText, SecretMask::SecretScanner::Find::AddressesAndKeys);
        scanner.Text();
        nReads = scanner.Reads();
        const qint64 nMostReads = SecretMask::SecretScanner::MostReads(nLength);
        QVERIFY2(nReads <= nMostReads, qPrintable(QStringLiteral("%1 reads of %2 characters, at most %3")
                                                      .arg(nReads)
                                                      .arg(nLength)
                                                      .arg(nMostReads)));
    }

    double dMs = 0;
    double dOrdinaryMs = 0;
    const double dRatio = MaskingTexts::TimeRatio(SecretMask::Text, strText, SecretMask::Text, m_strOrdinary, kTimedRuns,
                                                  dMs, dOrdinaryMs);
    qInfo().noquote() << QStringLiteral("%1 ms, %2 times the ordinary text's %3 ms, %4 reads per character")
                             .arg(dMs, 0, 'f', 1)
                             .arg(dRatio, 0, 'f', 2)
                             .arg(dOrdinaryMs, 0, 'f', 1)
                             .arg(double(nReads) / strText.size(), 0, 'f', 2);
    QVERIFY2(dRatio <= kMostTimeRatio,
             qPrintable(QStringLiteral("%1 ms against %2 ms of ordinary text").arg(dMs).arg(dOrdinaryMs)));
}

// A request text is masked as JSON, its members by their keys and its
// strings as addresses, in one pass over its outline and one over what it
// writes: within twice the time the free text masking takes on the same text.
void TestMaskingLinear::requestWithinTwiceText()
{
    const QString strRequest = MaskingTexts::LargeRequest(kTextLength);
    const QString strMasked = SecretMask::Request(strRequest);
    for (const char* pszMasked : {"\"authId\":\"***\"", "{\"name\":\"token\",\"value\":\"***\"}", "http://***@reports",
                                  "{\"name\":\"X-Client-Key\",\"value\":\"***\"}"})
        QVERIFY2(strMasked.contains(QLatin1String(pszMasked)), pszMasked);

    double dRequestMs = 0;
    double dTextMs = 0;
    const double dRatio = MaskingTexts::TimeRatio(SecretMask::Request, strRequest, SecretMask::Text, strRequest,
                                                  kTimedRuns, dRequestMs, dTextMs);
    qInfo().noquote() << QStringLiteral("%1 characters: the request masked in %2 ms, as free text in %3 ms")
                             .arg(strRequest.size())
                             .arg(dRequestMs, 0, 'f', 1)
                             .arg(dTextMs, 0, 'f', 1);
    QVERIFY2(dRatio <= kMostRequestRatio, qPrintable(QStringLiteral("the request masked in %1 ms, %2 times the %3 ms "
                                                                    "of the free text masking")
                                                         .arg(dRequestMs)
                                                         .arg(dRatio, 0, 'f', 2)
                                                         .arg(dTextMs)));
}

QTEST_GUILESS_MAIN(TestMaskingLinear)
#include "tst_maskinglinear.moc"
