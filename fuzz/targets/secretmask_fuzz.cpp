// Fuzz target "secretmask": the masking of secrets that every log line, error
// text and saved record goes through, on any text. The input, read as UTF-8,
// is masked as free text, as an address and as a request text.
//
// Checked on every input: the scanner reads the text no more often than it
// promises for its length (SecretScanner::MostReads), so an input that makes
// the masking slow fails here at once, however small it is and however fast
// the machine. libFuzzer's own limits catch crashes, hangs and memory.

#include "fuzztarget.h"

#include "SecretMask.h"
#include "SecretScanner.h"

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
QString ReadWithin(const QString& strText, SecretMask::SecretScanner::Find emFind, Read read)
{
    SecretMask::SecretScanner scanner(strText, emFind);
    const QString strMasked = read(scanner);
    if (scanner.Reads() > SecretMask::SecretScanner::MostReads(strText.size()))
        Fail("the scanner read the text more often than it promises: an input slow to mask");
    return strMasked;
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
    ReadWithin(strText, Find::Addresses, text);
    ReadWithin(strText, Find::AddressesAndKeys,
               [](SecretMask::SecretScanner& scanner) { return scanner.LeadingAddress(); });
    SecretMask::Request(strText);
    return 0;
}
