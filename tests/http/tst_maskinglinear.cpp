// The masking of secrets reads every text in time linear in its length: each
// hard shape (maskingtexts.h) is read no more often per character than the
// scanner promises, at 4 KiB and at each four times that up to 1 MiB, so a
// scanner that reads such a text in quadratic time fails at the first length
// that shows it; so is every secret name in every quoting before every
// separator, repeated to 64 KiB, among known secrets made of the same words.
// A request of 1 MiB masks as a request reading its characters no more than a
// quarter more often than the free text masking reads them; a request's long
// value costs the known secrets a bounded number of bytes for each of its
// characters, or none when it is longer than a credential; a request of
// report data none at all. Counts of reads and bytes hold on any machine;
// bench_masking prints what each costs in time and memory.

#include "maskingtexts.h"

#include "SecretMask.h"
#include "SecretScanner.h"

#include <QtTest>

#include <thread>

namespace {

using MaskingTexts::Shape;
using SecretMask::KnownSecrets;

const int kTextLength = 1 << 20;
const int kGridLength = 64 << 10;
const int kFirstCountedLength = 4 << 10;
// What a known value holds for each of its characters: its forms (as sent,
// Base64 and Base64url with their padding and without, hex) in UTF-16, and
// beside them a few nodes of the automaton for each form, whatever its length.
const int kMostBytesPerCharacter = 24;
// A request is read once as an outline and once as it is written, which
// together cost what the free text masking's one reading does; a second pass
// over either would cost half as much again.
bool WithinTextReads(qint64 nRequestReads, qint64 nTextReads) { return 4 * nRequestReads <= 5 * nTextReads; }
const int kMostBytesPerValue = 8 << 10;

// The characters the free text masking reads of the text.
qint64 TextReads(const QString& strText)
{
    SecretMask::SecretScanner scanner(strText, SecretMask::SecretScanner::Find::AddressesAndKeys);
    scanner.Text();
    return scanner.Reads();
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
    void longValueWithinLinearCost();
    void reportDataCostsNothing();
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
// writes: it reads the text's characters no more than a quarter more often
// than the free text masking does (it once took no more than twice its time).
void TestMaskingLinear::requestWithinTwiceText()
{
    const QString strRequest = MaskingTexts::LargeRequest(kTextLength);
    qint64 nRequestReads = 0;
    const QString strMasked = SecretMask::Request(strRequest, nRequestReads);
    for (const char* pszMasked : {"\"authId\":\"***\"", "{\"name\":\"token\",\"value\":\"***\"}", "http://***@reports",
                                  "{\"name\":\"X-Client-Key\",\"value\":\"***\"}"})
        QVERIFY2(strMasked.contains(QLatin1String(pszMasked)), pszMasked);

    const qint64 nTextReads = TextReads(strRequest);
    qInfo().noquote() << QStringLiteral("%1 characters: the request masking read %2 per character, the free text masking %3")
                             .arg(strRequest.size())
                             .arg(double(nRequestReads) / strRequest.size(), 0, 'f', 2)
                             .arg(double(nTextReads) / strRequest.size(), 0, 'f', 2);
    QVERIFY2(WithinTextReads(nRequestReads, nTextReads), qPrintable(QStringLiteral("%1 reads as a request, %2 as free text")
                                                              .arg(nRequestReads)
                                                              .arg(nTextReads)));
}

// The known values of a request cost what their characters cost, however
// long one of them is: one up to the longest a credential is holds a bounded
// number of bytes for each of its characters, one longer is report data and
// holds none; the request is masked, and a text that echoes the value, within
// the reads promised for its length.
void TestMaskingLinear::longValueWithinLinearCost()
{
    for (const int nLength : {1 << 10, KnownSecrets::kLongest, KnownSecrets::kLongest + 1, kTextLength}) {
        const QString strLong = MaskingTexts::LongValueRequest(nLength);
        qint64 nReads = 0;
        QCOMPARE(SecretMask::Request(strLong, nReads),
                 QStringLiteral("{\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"***\"}]}"));
        QVERIFY2(nReads <= SecretMask::SecretScanner::MostReads(strLong.size()),
                 qPrintable(QStringLiteral("%1 reads of a request of %2 characters").arg(nReads).arg(strLong.size())));

        const KnownSecrets known = SecretMask::KnownOfRequest(strLong);
        const bool bCredential = nLength <= KnownSecrets::kLongest;
        QCOMPARE(known.IsEmpty(), !bCredential);
        const qint64 nMostBytes = (bCredential ? qint64(kMostBytesPerCharacter) * nLength : 0) + kMostBytesPerValue;
        QVERIFY2(known.Bytes() <= nMostBytes, qPrintable(QStringLiteral("a value of %1 characters holds %2 bytes, at most %3")
                                                             .arg(nLength)
                                                             .arg(known.Bytes())
                                                             .arg(nMostBytes)));

        const QString strEcho = "rejected: " + MaskingTexts::RandomValue(nLength, nLength) + " (401)";
        SecretMask::SecretScanner scanner(strEcho, SecretMask::SecretScanner::Find::AddressesAndKeys, &known);
        QCOMPARE(scanner.Text(), bCredential ? QStringLiteral("rejected: *** (401)") : strEcho);
        QVERIFY2(scanner.Reads() <= SecretMask::SecretScanner::MostReads(strEcho.size()),
                 qPrintable(QStringLiteral("%1 reads of %2 characters").arg(scanner.Reads()).arg(strEcho.size())));
        qInfo().noquote() << QStringLiteral("a value of %1 characters: %2 bytes known, %3 reads per character echoed")
                                 .arg(nLength)
                                 .arg(known.Bytes())
                                 .arg(double(scanner.Reads()) / strEcho.size(), 0, 'f', 2);
    }
}

// A request of 1 MiB whose data set holds pictures in Base64 under
// "signature" registers its credentials alone: the known secrets hold what a
// few values hold, and the request masks within the free text's reads and a
// quarter, its pictures as they were.
void TestMaskingLinear::reportDataCostsNothing()
{
    const QString strRequest = MaskingTexts::PictureRequest(kTextLength);
    const KnownSecrets known = SecretMask::KnownOfRequest(strRequest);
    QVERIFY2(known.Bytes() <= 4 * kMostBytesPerValue,
             qPrintable(QStringLiteral("the known secrets of %1 characters of report data hold %2 bytes")
                            .arg(strRequest.size())
                            .arg(known.Bytes())));
    qint64 nReads = 0;
    const QString strMasked = SecretMask::Request(strRequest, nReads);
    QVERIFY(strMasked.contains(QLatin1String("\"signature\":\"iVBORw0KGgo")));
    QVERIFY(strMasked.contains(QLatin1String("http://***@reports.example.test/t.vxr?token=***")));
    const qint64 nTextReads = TextReads(strRequest);
    QVERIFY2(WithinTextReads(nReads, nTextReads),
             qPrintable(QStringLiteral("%1 reads as a request, %2 as free text").arg(nReads).arg(nTextReads)));
}

QTEST_GUILESS_MAIN(TestMaskingLinear)
#include "tst_maskinglinear.moc"
