// Fuzz target "secretmask": the masking of secrets that every log line, error
// text and saved record goes through, on any text. The input, read as UTF-8,
// is masked as free text, as an address and as a request text, and its lines
// after the first with the words of the first line as known secrets.
//
// Checked on every input: the scanner reads the text no more often than it
// promises for its length (SecretScanner::MostReads), so an input that makes
// the masking slow fails here at once, however small it is and however fast
// the machine; a text without "@", nor ":" and "/", comes out of the address
// masking as it went in (what the request masking counts on); a known word standing as a
// token after the text is hidden, and the text's first half masked is the
// first half of the whole;
// and the request masking reads JSON as QJsonDocument does and writes it as
// QJsonDocument writes it. libFuzzer's own limits catch crashes, hangs and
// memory.

#include "fuzztarget.h"

#include "SecretMask.h"
#include "SecretScanner.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "secretmask: %s\n", pszWhat);
    std::abort();
}

// The scanner's output, after checking how often it read the text.
template <typename Read>
QString ReadWithin(const QString& strText, SecretMask::SecretScanner::Find emFind, Read read,
                   const SecretMask::KnownSecrets* pKnown = nullptr)
{
    SecretMask::SecretScanner scanner(strText, emFind, pKnown);
    const QString strMasked = read(scanner);
    if (scanner.Reads() > SecretMask::SecretScanner::MostReads(strText.size()))
        Fail("the scanner read the text more often than it promises: an input slow to mask");
    return strMasked;
}

// The lines after the first, masked with the words of the first as known secrets.
void CheckKnown(const QString& strText)
{
    using Find = SecretMask::SecretScanner::Find;
    const int nBreak = strText.indexOf(QLatin1Char('\n'));
    const QStringList words = strText.left(qMax(nBreak, 0)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVector<SecretMask::KnownSecrets::Value> values;
    for (const QString& strWord : words)
        values.append({strWord, QString()});
    const SecretMask::KnownSecrets known(values);
    const QString strRest = strText.mid(nBreak + 1);
    const auto text = [](SecretMask::SecretScanner& scanner) { return scanner.Text(); };
    const QString strMasked = ReadWithin(strRest, Find::AddressesAndKeys, text, &known);
    using Known = SecretMask::KnownSecrets;
    const int kCheckedWords = 16;   // each checked by a reading of its own
    for (const QString& strWord : words.mid(0, kCheckedWords)) {
        // Whatever stands before it, a word after a blank at the end is a token:
        // hidden, unless it is no credential's length, holds what the reading
        // leaves out (a line break) or what hides ("*").
        const bool bRegistered = strWord.size() >= Known::kShortest && strWord.size() <= Known::kLongest
                                 && words.size() <= Known::kMostValues && strWord == strWord.trimmed();
        const bool bPlain = !strWord.contains(QLatin1Char('*')) && !strWord.contains(QLatin1Char('\\'))
                            && !strWord.contains(QLatin1Char('\r'));
        const QString strToken = QLatin1Char(' ') + strWord;
        if (bRegistered && bPlain && ReadWithin(strRest + strToken, Find::AddressesAndKeys, text, &known).endsWith(strToken))
            Fail("a known secret standing as a token is left in the masked text");
    }
    const int nHalf = strMasked.size() / 2;
    const auto half = [nHalf](SecretMask::SecretScanner& scanner) { return scanner.Text(nHalf); };
    if (ReadWithin(strRest, Find::AddressesAndKeys, half, &known) != strMasked.left(nHalf))
        Fail("the first half of the masked text is not what the masking of the first half gives");
}

bool IsJson(const QString& strText, QJsonDocument& doc)
{
    QJsonParseError error;
    doc = QJsonDocument::fromJson(strText.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

void CheckRequest(const QString& strText)
{
    const QString strMasked = SecretMask::Request(strText);
    QJsonDocument doc;
    if (IsJson(strText, doc) != (strMasked != SecretMask::kHidden))
        Fail("the request masking and QJsonDocument disagree on whether the text is JSON");
    if (strMasked == SecretMask::kHidden)
        return;
    if (!IsJson(strMasked, doc))
        Fail("the masked request is no JSON");
    // QJsonDocument compares two keys that both hold escapes by UTF-16 units,
    // the others by code point: with surrogates among escaped keys that is no
    // one order. Keys without escapes are in one order, beyond the BMP too.
    const bool bSurrogates = std::any_of(strMasked.begin(), strMasked.end(), [](QChar c) { return c.isSurrogate(); })
                             || strMasked.contains(QLatin1String("\\ud"));
    if (!(bSurrogates && strText.contains(QLatin1Char('\\')))
        && QString::fromUtf8(doc.toJson(QJsonDocument::Compact)) != strMasked)
        Fail("the masked request is not written as QJsonDocument writes it");
}

}  // namespace

VOG_FUZZ_TARGET(secretmask)(const uint8_t* data, size_t size)
{
    if (size > vog::fuzz::kMaxInputBytes)
        return 0;
    const QString strText = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    using Find = SecretMask::SecretScanner::Find;
    const auto text = [](SecretMask::SecretScanner& scanner) { return scanner.Text(); };
    ReadWithin(strText, Find::AddressesAndKeys, text);
    const QString strAddressesMasked = ReadWithin(strText, Find::Addresses, text);
    if (!SecretMask::SecretScanner::MayHoldAddress(strText) && strAddressesMasked != strText)
        Fail("an address found in a text without \"@\", nor \":\" and \"/\"");
    CheckKnown(strText);
    if (!strText.isEmpty())
        CheckRequest(strText);
    return 0;
}
