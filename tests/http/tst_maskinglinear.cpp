// The masking of secrets reads every text in time linear in its length: each
// hard shape (maskingtexts.h) is read no more often per character than the
// scanner promises, at 4 KiB and at each four times that up to 1 MiB, so a
// scanner that reads such a text in quadratic time fails at the first length
// that shows it; so is every secret name in every quoting before every
// separator, repeated to 64 KiB, among known secrets made of the same words.
// A count of reads holds on any machine; bench_masking prints what each shape
// costs in time. A request of 1 MiB masks as a request within twice the time
// it takes as free text, and one of a single long value within four times one
// of many parameters. The times are compared with each other, never with a
// clock's figure.

#include "maskingtexts.h"

#include "SecretMask.h"
#include "SecretScanner.h"

#include <QtTest>

#include <thread>

namespace {

using MaskingTexts::Shape;

const int kTextLength = 1 << 20;
const int kGridLength = 64 << 10;
const int kFirstCountedLength = 4 << 10;
const int kTimedRuns = 7;
const double kMostRequestRatio = 2.0;
const double kMostLongValueRatio = 4.0;

// Prints the times of two maskings, the fastest of kTimedRuns each; the
// reason to fail when the first takes more than dMostRatio times the second.
QString SlowerThan(const QString& strFirstName, MaskingTexts::Masking first, const QString& strFirst,
                   const QString& strSecondName, MaskingTexts::Masking second, const QString& strSecond,
                   double dMostRatio)
{
    double dFirstMs = 0;
    double dSecondMs = 0;
    const double dRatio = MaskingTexts::TimeRatio(first, strFirst, second, strSecond, kTimedRuns, dFirstMs, dSecondMs);
    qInfo().noquote() << QStringLiteral("%1 characters: %2 in %3 ms, %4 in %5 ms")
                             .arg(strFirst.size())
                             .arg(strFirstName)
                             .arg(dFirstMs, 0, 'f', 1)
                             .arg(strSecondName)
                             .arg(dSecondMs, 0, 'f', 1);
    return dRatio <= dMostRatio ? QString()
                                : QStringLiteral("%1 in %2 ms, %3 times the %4 ms of %5")
                                      .arg(strFirstName)
                                      .arg(dFirstMs)
                                      .arg(dRatio, 0, 'f', 2)
                                      .arg(dSecondMs)
                                      .arg(strSecondName);
}

}  // namespace

Q_DECLARE_METATYPE(Shape)

class TestMaskingLinear : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void worstShapes_data();
    void worstShapes();
    void everyNameRepeated();
    void requestWithinTwiceText();
    void longValueWithinLinearTime();
};

void TestMaskingLinear::initTestCase()
{
    const QString strOrdinary = MaskingTexts::OrdinaryText(kTextLength);
    SecretMask::SecretScanner scanner(strOrdinary, SecretMask::SecretScanner::Find::AddressesAndKeys);
    QVERIFY(scanner.Text().contains(QStringLiteral("authId=***")));
    qInfo().noquote() << QStringLiteral("ordinary text: %1 reads per character")
                             .arg(double(scanner.Reads()) / strOrdinary.size(), 0, 'f', 2);
}

void TestMaskingLinear::worstShapes_data()
{
    QTest::addColumn<Shape>("shape");
    for (const auto& shape : MaskingTexts::HardShapes())
        QTest::newRow(qPrintable(shape.first)) << shape.second;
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
    qInfo().noquote() << QStringLiteral("%1 reads per character").arg(double(nReads) / strText.size(), 0, 'f', 2);
}

// "key=key=…", "\"token\":\"token\":…", "ticket%3Dticket%3D…": a name that a
// reading tries again at every word inside such a run is found at 64 KiB,
// whatever the name, its quoting and the separator after it. The names stand
// for each way a name is read: a secret word plain, joined and dotted, the
// names with a syntax of their own, each word that also names ordinary
// things, Chinese names, a private key's first line. The known secrets hold
// the same words, three units and one letter more: the text begins one at
// every unit and never ends it. The texts are read on every core at once.
void TestMaskingLinear::everyNameRepeated()
{
    const QStringList names{"password", "token", "authId", "x-client-key", "db.password", "Authorization", "Cookie",
                            "key", "ticket", "sign", "signature", "sig", "session", QStringLiteral("密码"),
                            QStringLiteral("令牌"), QStringLiteral("新密码为"), "-----BEGIN RSA PRIVATE KEY-----"};
    const QStringList separators{"=", ":", ": ", "=>", " = ", "%3D", "\\u003d", ".", "\n", QStringLiteral("："),
                                 QStringLiteral("＝"), "@", "/"};
    const QList<QPair<QString, QString>> quotings{
        {"", ""}, {"\"", "\""}, {"'", "'"}, {"\\\"", "\\\""}, {"\\u0022", "\\u0022"}, {"&quot;", "&quot;"},
        {"%22", "%22"}, {"[", "]"}, {"{", "}"}, {QStringLiteral("“"), QStringLiteral("”")}, {"<", ">"}, {"</", ">"},
        {"<![CDATA[", "]]>"}, {"Basic ", " "}, {"Bearer ", " "}};
    QStringList units;
    for (const QString& strName : names) {
        for (const auto& quoting : quotings) {
            for (const QString& strSeparator : separators)
                units << quoting.first + strName + quoting.second + strSeparator;
        }
    }
    const int nThreads = static_cast<int>(qMax(1U, std::thread::hardware_concurrency()));
    QVector<QString> failures(nThreads);
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < nThreads; ++nThread) {
        threads.emplace_back([&units, &failures, nThreads, nThread] {
            for (int i = nThread; i < units.size() && failures[nThread].isEmpty(); i += nThreads) {
                const QString& strUnit = units[i];
                const SecretMask::KnownSecrets known({{strUnit + strUnit + strUnit + "x", QString()}});
                const QString strText = MaskingTexts::Filled(QString(), strUnit, QString(), kGridLength);
                SecretMask::SecretScanner scanner(strText, SecretMask::SecretScanner::Find::AddressesAndKeys, &known);
                scanner.Text();
                if (scanner.Reads() > SecretMask::SecretScanner::MostReads(kGridLength))
                    failures[nThread] = QStringLiteral("\"%1\" repeated: %2 reads of %3 characters")
                                            .arg(strUnit)
                                            .arg(scanner.Reads())
                                            .arg(kGridLength);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& strFailure : failures)
        QVERIFY2(strFailure.isEmpty(), qPrintable(strFailure));
    qInfo().noquote() << units.size() << "texts";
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

    const QString strSlower = SlowerThan("the request masked", SecretMask::Request, strRequest,
                                         "the free text masking", SecretMask::Text, strRequest, kMostRequestRatio);
    QVERIFY2(strSlower.isEmpty(), qPrintable(strSlower));
}

// The known values of a request are taken in time linear in their length,
// however long one of them is: a request of 1 MiB whose one value is nearly
// all of it masks within four times the time a request as long of many
// parameters takes.
void TestMaskingLinear::longValueWithinLinearTime()
{
    const QString strLong = MaskingTexts::LongValueRequest(kTextLength);
    const QString strParams = MaskingTexts::LargeRequest(kTextLength);
    QCOMPARE(SecretMask::Request(strLong), QStringLiteral("{\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"***\"}]}"));
    const QString strSlower = SlowerThan("one value masked", SecretMask::Request, strLong, "many parameters masked",
                                         SecretMask::Request, strParams, kMostLongValueRatio);
    QVERIFY2(strSlower.isEmpty(), qPrintable(strSlower));
}

QTEST_GUILESS_MAIN(TestMaskingLinear)
#include "tst_maskinglinear.moc"
