#include "SecretKnown.h"

#include "ScannedText.h"

#include <QByteArray>
#include <QSet>

#include <algorithm>
#include <climits>
#include <mutex>
#include <numeric>

namespace SecretMask {

namespace {

std::mutex g_programMutex;
std::shared_ptr<const KnownSecrets> g_pProgram;

// Whether a text may hold an escape: its decoded reading can find what its own does not.
bool MayHoldEscape(QStringView text)
{
    return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('&'));
}

// The character at nPos as the finder reads it, as it stands or decoded;
// nLength receives what it spans. A line break (also "\n" behind
// backslashes) is no character: bBreak tells, and nLength spans it.
QChar ReadAt(const ScannedText& text, int nPos, bool bDecoded, int& nLength, bool& bBreak)
{
    const QChar c = text.At(nPos);
    nLength = c == QLatin1Char('\\') || IsLineBreak(c) ? text.LineBreakAt(nPos) : 0;
    bBreak = nLength > 0;
    if (bBreak)
        return QChar();
    nLength = 1;
    return bDecoded ? text.Read(nPos, nLength) : c;
}

// The value as the finder reads a text that holds it.
QString Reading(const QString& strValue, bool bDecoded)
{
    const ScannedText value(strValue);
    QString strRead;
    int nLength = 1;
    bool bBreak = false;
    for (int nPos = 0; nPos < value.Size(); nPos += nLength) {
        const QChar c = ReadAt(value, nPos, bDecoded, nLength, bBreak);
        if (!bBreak)
            strRead += c;
    }
    return strRead;
}

// Where a server cut a value short: a quote, what closes a bracket or quote, an ellipsis.
bool IsCutMark(QChar c)
{
    constexpr AsciiSet kMarks("\"'`)]}>");
    return kMarks.Has(c) || c == QChar(u'…') || ScannedText::IsClosingMark(c);
}

bool HoldsDigit(const QString& strForm)
{
    return std::any_of(strForm.begin(), strForm.end(), [](QChar c) { return c.isDigit(); });
}

// The form of the automaton that compares it: holding a digit, without regard to case.
FormAutomaton& AutomatonOf(const QString& strForm, FormAutomaton& exact, FormAutomaton& caseless)
{
    return HoldsDigit(strForm) ? caseless : exact;
}

const FormAutomaton kNoForms(false);

}  // namespace

QChar FormAutomaton::Key(QChar c) const
{
    if (!m_bCaseless)
        return c;
    const ushort u = c.unicode();
    if (u < 0x80)
        return u >= 'A' && u <= 'Z' ? QChar(static_cast<ushort>(u | 0x20)) : c;
    return c.toCaseFolded();
}

void FormAutomaton::Add(const QString& strAdded)
{
    QString strForm = strAdded;
    for (QChar& c : strForm)
        c = Key(c);
    if (m_added.contains(strForm))
        return;
    m_added.insert(strForm);
    int nNode = 0;
    for (int i = 0; i < qMin(strForm.size(), KnownSecrets::kAnchor); ++i) {
        const QChar c = strForm.at(i);
        int nChild = Child(nNode, c);
        if (nChild < 0) {
            nChild = m_nodes.size();
            Node& parent = m_nodes[nNode];
            if (nNode == 0 && c.unicode() < 128) {
                m_rootChildren[c.unicode()] = nChild;
            } else if (parent.nFirst < 0) {
                parent.first = c;
                parent.nFirst = nChild;
            } else {
                m_children.insert(quint64(nNode) << 16 | c.unicode(), nChild);
            }
            Node child;
            child.nDepth = parent.nDepth + 1;
            child.nParent = nNode;
            child.c = c;
            m_nodes.append(child);
        }
        nNode = nChild;
    }
    m_forms.append(strForm);
    m_anchorOfForm.append(nNode);
    ++m_nodes[nNode].nFormCount;
}

void FormAutomaton::Finish()
{
    // Each anchor's forms together, sorted: a form that begins another comes first.
    int nFrom = 0;
    for (Node& node : m_nodes) {
        node.nFormsFrom = nFrom;
        nFrom += node.nFormCount;
    }
    m_anchored.resize(m_forms.size());
    QVector<int> filled(m_nodes.size(), 0);
    for (int nForm = 0; nForm < m_forms.size(); ++nForm) {
        const int nNode = m_anchorOfForm[nForm];
        m_anchored[m_nodes[nNode].nFormsFrom + filled[nNode]++] = nForm;
    }
    for (const Node& node : m_nodes) {
        const auto first = m_anchored.begin() + node.nFormsFrom;
        std::sort(first, first + node.nFormCount, [this](int a, int b) { return m_forms[a] < m_forms[b]; });
    }
    m_anchorOfForm.clear();
    m_anchorOfForm.squeeze();
    m_added.clear();
    m_added.squeeze();

    // Each node falls back to the longest end of it that begins another: set
    // shallow first, since that end is shallower. Sorted by counting.
    QVector<int> starts(KnownSecrets::kAnchor + 2, 0);   // where the nodes of each depth begin in order
    for (const Node& node : m_nodes)
        ++starts[node.nDepth + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QVector<int> order(m_nodes.size());
    for (int nNode = 0; nNode < m_nodes.size(); ++nNode)
        order[starts[m_nodes[nNode].nDepth]++] = nNode;
    for (const int nNode : order) {
        if (nNode == 0)
            continue;
        Node& node = m_nodes[nNode];
        int nFallback = node.nDepth > 1 ? m_nodes[node.nParent].nFail : -1;
        int nNext = -1;
        while (nFallback >= 0 && (nNext = Child(nFallback, node.c)) < 0)
            nFallback = nFallback == 0 ? -1 : m_nodes[nFallback].nFail;
        node.nFail = qMax(nNext, 0);
        node.nOutput = node.nFormCount > 0 ? nNode : m_nodes[node.nFail].nOutput;
    }
    m_nodes.squeeze();
}

qint64 FormAutomaton::Bytes() const
{
    // A hash entry: its key, value, hash and link to the next.
    const qint64 kHashEntry = sizeof(quint64) + sizeof(int) + sizeof(uint) + sizeof(void*);
    qint64 nBytes = sizeof(*this) + qint64(m_nodes.capacity()) * sizeof(Node) + m_children.size() * kHashEntry
                    + qint64(m_anchored.capacity()) * sizeof(int) + qint64(m_forms.capacity()) * sizeof(QString);
    for (const QString& strForm : m_forms)
        nBytes += qint64(strForm.capacity()) * sizeof(QChar);
    return nBytes;
}

KnownSecrets::KnownSecrets(const QVector<Value>& values)
{
    QSet<QString> taken;
    for (const Value& given : values) {
        const QStringView trimmed = QStringView(given.strValue).trimmed();
        if (trimmed.size() < kShortest || trimmed.size() > kLongest || taken.size() >= kMostValues)
            continue;
        const Value value{trimmed.toString(), given.strName};
        const QString strKey = value.strName + QChar() + value.strValue;
        if (taken.contains(strKey))
            continue;
        taken.insert(strKey);
        AddValue(value);
    }
    m_exact.Finish();
    m_caseless.Finish();
}

void KnownSecrets::AddValue(const Value& value)
{
    // As sent (in the decoded text also percent-encoded, JSON- or HTML-escaped),
    // with a "+" for each blank as a form sends it, and as its percent escapes
    // decode: byte by byte.
    const QString strAsSent = Reading(value.strValue, false);
    AddForm(strAsSent);
    AddForm(QString(strAsSent).replace(QLatin1Char(' '), QLatin1Char('+')));
    AddForm(QString::fromLatin1(strAsSent.toUtf8()));
    // A value holding what reads as an escape ("%41", "\\"): its echoes read
    // decoded hold it as it reads decoded itself.
    if (MayHoldEscape(strAsSent))
        AddForm(Reading(value.strValue, true));
    // Encoded alone: Base64 in either alphabet, with its padding or without; hex in either case.
    const QByteArray bytes = value.strValue.toUtf8();
    QVector<QByteArray> encoded{bytes.toHex()};
    const QByteArray credentials = (value.strName + QLatin1Char(':') + value.strValue).toUtf8();
    for (const QByteArray& plain : value.strName.isEmpty() ? QVector<QByteArray>{bytes}
                                                          : QVector<QByteArray>{bytes, credentials}) {
        for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            encoded << plain.toBase64(alphabet) << plain.toBase64(alphabet | QByteArray::OmitTrailingEquals);
        }
    }
    for (const QByteArray& form : encoded)
        AddForm(QString::fromLatin1(form));
}

void KnownSecrets::AddForm(const QString& strForm)
{
    if (strForm.size() >= kShortest)
        AutomatonOf(strForm, m_exact, m_caseless).Add(strForm);
}

// Set and read under a lock: the day log reads them on every thread that logs.
std::shared_ptr<const KnownSecrets> KnownSecrets::OfProgram()
{
    const std::lock_guard<std::mutex> lock(g_programMutex);
    return g_pProgram;
}

void KnownSecrets::SetOfProgram(std::shared_ptr<const KnownSecrets> pKnown)
{
    const std::lock_guard<std::mutex> lock(g_programMutex);
    g_pProgram = std::move(pKnown);
}

KnownSecretFinder::KnownSecretFinder(const KnownSecrets* pKnown, const ScannedText& text, bool bDecoded)
    : m_text(text), m_bDecoded(bDecoded),
      m_bActive(pKnown && !pKnown->IsEmpty() && (!bDecoded || MayHoldEscape(text.String()))),
      m_exact(pKnown ? pKnown->m_exact : kNoForms, *this), m_caseless(pKnown ? pKnown->m_caseless : kNoForms, *this)
{
}

bool KnownSecretFinder::Continues(QChar edge, QChar neighbour)
{
    // Letters and digits of one kind: "x" continues "a1", "报" does not.
    return edge.isLetterOrNumber() && neighbour.isLetterOrNumber() && (edge.unicode() < 0x80) == (neighbour.unicode() < 0x80);
}

KnownSecretFinder::Span KnownSecretFinder::Next(int nFrom, int nTo)
{
    while (m_bActive && !m_bEnded) {
        int nHorizon = m_nNext;
        for (const Matcher* pMatcher : {&m_exact, &m_caseless})
            nHorizon = pMatcher->IsIdle() ? nHorizon : qMin(nHorizon, pMatcher->Horizon(m_nNext));
        if (nHorizon >= nTo)
            break;
        Step();
    }
    while (!m_spans.empty() && m_spans.front().nEnd <= nFrom)
        m_spans.pop_front();
    return !m_spans.empty() && m_spans.front().nFrom < nTo ? m_spans.front() : Span{nFrom, nFrom};
}

void KnownSecretFinder::Step()
{
    if (m_nNext >= m_text.Size()) {
        for (Matcher* pMatcher : {&m_exact, &m_caseless}) {
            if (pMatcher->IsActive())
                pMatcher->End();
        }
        m_bEnded = true;
        return;
    }
    if (PassWord())
        return;
    int nLength = 1;
    bool bBreak = false;
    Read read;
    read.nPos = m_nNext;
    read.c = ReadAt(m_text, m_nNext, m_bDecoded, nLength, bBreak);
    m_nNext += nLength;
    if (bBreak) {
        m_bBreak = true;
        return;
    }
    read.nEnd = m_nNext;
    read.bBreakBefore = m_bBreak;
    m_bBreak = false;
    m_recent[m_nRead++ & (kRecent - 1)] = read;
    for (Matcher* pMatcher : {&m_exact, &m_caseless}) {
        if (pMatcher->IsActive())
            pMatcher->Step(read);
    }
}

bool KnownSecretFinder::PassWord()
{
    // What follows a letter or digit in the same word begins no form: while
    // no matcher has anything under way, the rest of a word of ASCII letters
    // and digits is read only as the last character before what comes next.
    const bool bIdle = (!m_exact.IsActive() || m_exact.IsIdle()) && (!m_caseless.IsActive() || m_caseless.IsIdle());
    if (m_nRead == 0 || m_bBreak || !bIdle || !IsAsciiAlnum(Back(0).c))
        return false;
    int nEnd = m_nNext;
    while (nEnd < m_text.Size() && IsAsciiAlnum(m_text.At(nEnd)))
        ++nEnd;
    if (nEnd == m_nNext)
        return false;
    m_recent[m_nRead++ & (kRecent - 1)] = Read{nEnd - 1, nEnd, m_text.String().at(nEnd - 1), false};
    m_nNext = nEnd;
    return true;
}

bool KnownSecretFinder::CutsAt(const Read& read) const
{
    // "…", and "..." where it begins.
    return IsCutMark(read.c) || (read.c == QLatin1Char('.') && m_text.At(read.nEnd) == QLatin1Char('.'));
}

void KnownSecretFinder::Found(int nFrom, int nEnd)
{
    Span span{nFrom, nEnd};
    // Spans come by their ends: one that reaches back joins those it meets.
    while (!m_spans.empty() && m_spans.back().nEnd >= span.nFrom) {
        span.nFrom = qMin(span.nFrom, m_spans.back().nFrom);
        span.nEnd = qMax(span.nEnd, m_spans.back().nEnd);
        m_spans.pop_back();
    }
    m_spans.push_back(span);
}

void KnownSecretFinder::Matcher::Step(const Read& read)
{
    const QChar key = m_automaton.Key(read.c);
    // A form matched whole before this character is hidden unless it goes on here.
    for (const Whole& whole : m_wholes) {
        if (read.bBreakBefore || !Continues(whole.last, read.c))
            m_finder.Found(whole.nFrom, whole.nEnd);
    }
    m_wholes.clear();
    // The comparisons under way take the character, or end: cut short, or not the form.
    const int nCutEnd = m_finder.Back(1).nEnd;
    for (size_t i = 0; i < m_comparisons.size();) {
        Comparison& comparison = m_comparisons[i];
        const bool bGoesOn = Narrow(comparison, key);
        if (bGoesOn)
            Complete(comparison, read);
        else if (comparison.nLength >= KnownSecrets::kShortest && m_finder.CutsAt(read))
            m_finder.Found(comparison.nFrom, nCutEnd);
        if (bGoesOn && comparison.nLow < comparison.nHigh) {
            ++i;
        } else {
            comparison = m_comparisons.back();
            m_comparisons.pop_back();
        }
    }
    // No form begins inside a word: from the root the automaton goes on only
    // where a token begins.
    if (m_nState == 0 && !BeginsToken(0))
        return;
    // The automaton: a form's anchor cut short, then one step on, falling back
    // where the character goes on with none.
    const int nDepth = m_automaton.At(m_nState).nDepth;
    int nChild = m_automaton.Child(m_nState, key);
    ++m_finder.m_nSteps;
    if (nChild < 0 && nDepth >= KnownSecrets::kShortest && m_finder.CutsAt(read) && BeginsToken(nDepth))
        m_finder.Found(m_finder.Back(nDepth).nPos, nCutEnd);
    while (nChild < 0 && m_nState != 0) {
        m_nState = m_automaton.At(m_nState).nFail;
        nChild = m_automaton.Child(m_nState, key);
        ++m_finder.m_nSteps;
    }
    m_nState = qMax(nChild, 0);
    // Every anchor that ends here, the longest first.
    for (int nNode = m_automaton.At(m_nState).nOutput; nNode != 0;
         nNode = m_automaton.At(m_automaton.At(nNode).nFail).nOutput) {
        ++m_finder.m_nSteps;
        Anchored(nNode, read);
    }
}

void KnownSecretFinder::Matcher::End()
{
    for (const Whole& whole : m_wholes)
        m_finder.Found(whole.nFrom, whole.nEnd);
    m_wholes.clear();
    // Cut short by the text's end.
    const int nEnd = m_finder.m_nRead > 0 ? m_finder.Back(0).nEnd : 0;
    for (const Comparison& comparison : m_comparisons) {
        if (comparison.nLength >= KnownSecrets::kShortest)
            m_finder.Found(comparison.nFrom, nEnd);
    }
    m_comparisons.clear();
    const int nDepth = m_automaton.At(m_nState).nDepth;
    if (nDepth >= KnownSecrets::kShortest && BeginsToken(nDepth - 1))
        m_finder.Found(m_finder.Back(nDepth - 1).nPos, nEnd);
    m_nState = 0;
}

int KnownSecretFinder::Matcher::Horizon(int nNext) const
{
    int nHorizon = nNext;
    const int nDepth = m_automaton.At(m_nState).nDepth;
    if (nDepth > 0)
        nHorizon = qMin(nHorizon, m_finder.Back(nDepth - 1).nPos);
    for (const Comparison& comparison : m_comparisons)
        nHorizon = qMin(nHorizon, comparison.nFrom);
    for (const Whole& whole : m_wholes)
        nHorizon = qMin(nHorizon, whole.nFrom);
    return nHorizon;
}

bool KnownSecretFinder::Matcher::Narrow(Comparison& comparison, QChar key)
{
    // The candidates share their first nLength characters and are sorted: those
    // that go on with key are a range of them, found by halving.
    const int nAt = comparison.nLength;
    const auto keyOf = [this, nAt](int nIndex) {
        ++m_finder.m_nSteps;
        return m_automaton.Form(nIndex).at(nAt);
    };
    int nLow = comparison.nLow;
    int nHigh = comparison.nHigh;
    for (int nUpper = nHigh; nLow < nUpper;) {
        const int nMiddle = nLow + (nUpper - nLow) / 2;
        if (keyOf(nMiddle) < key)
            nLow = nMiddle + 1;
        else
            nUpper = nMiddle;
    }
    for (int nLower = nLow; nLower < nHigh;) {
        const int nMiddle = nLower + (nHigh - nLower) / 2;
        if (key < keyOf(nMiddle))
            nHigh = nMiddle;
        else
            nLower = nMiddle + 1;
    }
    if (nLow >= nHigh)
        return false;
    comparison.nLow = nLow;
    comparison.nHigh = nHigh;
    ++comparison.nLength;
    return true;
}

void KnownSecretFinder::Matcher::Complete(Comparison& comparison, const Read& read)
{
    // A form that the others go on from comes first.
    while (comparison.nLow < comparison.nHigh && m_automaton.Form(comparison.nLow).size() == comparison.nLength) {
        m_wholes.push_back(Whole{comparison.nFrom, read.nEnd, m_automaton.Form(comparison.nLow).back()});
        ++comparison.nLow;
    }
}

void KnownSecretFinder::Matcher::Anchored(int nNode, const Read& read)
{
    const FormAutomaton::Node& node = m_automaton.At(nNode);
    if (!BeginsToken(node.nDepth - 1))
        return;
    Comparison comparison{nNode, m_finder.Back(node.nDepth - 1).nPos, node.nDepth, node.nFormsFrom,
                          node.nFormsFrom + node.nFormCount};
    Complete(comparison, read);
    // One comparison at a time for each anchor: a credential's first characters do not recur in it.
    const bool bUnderWay = std::any_of(m_comparisons.begin(), m_comparisons.end(),
                                       [nNode](const Comparison& other) { return other.nAnchor == nNode; });
    if (comparison.nLow < comparison.nHigh && !bUnderWay)
        m_comparisons.push_back(comparison);
}

bool KnownSecretFinder::Matcher::BeginsToken(int nBack) const
{
    // The first character, read nBack characters before the last: at the
    // text's start, after a line break, or after what does not go on with it.
    if (nBack + 1 >= m_finder.m_nRead)
        return true;
    const Read& first = m_finder.Back(nBack);
    return first.bBreakBefore || !Continues(first.c, m_finder.Back(nBack + 1).c);
}

}  // namespace SecretMask
