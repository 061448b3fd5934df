// The masking of secrets reads every text in time linear in its length: each
// hard shape (maskingtexts.h) is read no more often per character than the
// scanner promises, at 4 KiB and at each four times that up to 1 MiB, so a
// scanner that reads such a text in quadratic time fails at the first length
// that shows it. A count of reads holds on any machine; bench_masking prints
// what each shape costs in time. A request of 1 MiB masks as a request within
// twice the time it takes as free text. The times are compared with each
// other, never with a clock's figure.

#include "maskingtexts.h"

#include "SecretMask.h"
#include "SecretScanner.h"

#include <QtTest>

namespace {

using MaskingTexts::Shape;

const int kTextLength = 1 << 20;
const int kFirstCountedLength = 4 << 10;
const int kTimedRuns = 7;
const double kMostRequestRatio = 2.0;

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
