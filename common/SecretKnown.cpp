#include "SecretKnown.h"

#include "ScannedText.h"
#include "SecretNames.h"

#include <algorithm>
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

}  // namespace

KnownSecrets::KnownSecrets(const QVector<Value>& values)
{
    std::fill(std::begin(m_rootChildren), std::end(m_rootChildren), -1);
    for (const Value& value : values) {
        QString strValue = value.strValue.trimmed();
        const int nBlank = strValue.indexOf(QLatin1Char(' '));
        // "Bearer …": every "Bearer" would else begin a value cut short.
        if (nBlank > 0 && IsAuthorizationScheme(QStringView(strValue).left(nBlank)))
            strValue = strValue.mid(nBlank + 1).trimmed();
        AddValue(strValue);
        for (const QStringRef& pair : strValue.splitRef(QLatin1Char(';'))) {
            if (pair.contains(QLatin1Char('=')))
                AddValue(pair.mid(pair.indexOf(QLatin1Char('=')) + 1).trimmed().toString());
        }
        const QByteArray credentials = (value.strName + QLatin1Char(':') + value.strValue).toUtf8();
        for (const auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            if (!value.strName.isEmpty())
                AddForm(QString::fromLatin1(credentials.toBase64(options)));
        }
    }
    // Each value falls back to the longest end of it that begins another:
    // set shallow first, since that end is shallower. Sorted by counting, in
    // time linear however long a value is.
    QVector<int> starts(m_nLongest + 2, 0);   // where the nodes of each depth begin in order
    for (const Node& node : m_nodes)
        ++starts[node.nDepth + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QVector<int> order(m_nodes.size());
    for (int nNode = 0; nNode < m_nodes.size(); ++nNode)
        order[starts[m_nodes[nNode].nDepth]++] = nNode;
    for (const int nNode : order) {
        Node& node = m_nodes[nNode];
        int nFallback = node.nDepth > 1 ? m_nodes[node.nParent].nFail : -1;
        int nNext = -1;
        while (nFallback >= 0 && (nNext = Child(nFallback, node.c)) < 0)
            nFallback = nFallback == 0 ? -1 : m_nodes[nFallback].nFail;
        node.nFail = qMax(nNext, 0);
        node.nWhole = node.nWhole > 0 ? node.nWhole : m_nodes[node.nFail].nWhole;
    }
}

void KnownSecrets::AddValue(const QString& strValue)
{
    // As sent (in the decoded text also percent-encoded, JSON- or HTML-escaped),
    // with a "+" for each blank as a form sends it, and as its percent escapes
    // decode: byte by byte.
    AddForm(strValue);
    AddForm(QString(strValue).replace(QLatin1Char(' '), QLatin1Char('+')));
    AddForm(QString::fromLatin1(strValue.toUtf8()));
    // A value holding what reads as an escape ("%41", "\\"): its echoes read
    // decoded hold it as it reads decoded itself.
    if (MayHoldEscape(strValue)) {
        const ScannedText value(strValue);
        QString strRead;
        for (int nPos = 0, nLength = 1; nPos < value.Size(); nPos += nLength)
            strRead += value.Read(nPos, nLength);
        AddForm(strRead);
    }
}

void KnownSecrets::AddForm(const QString& strForm)
{
    if (strForm.size() < kShortest)
        return;
    int nNode = 0;
    for (const QChar c : strForm) {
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
    m_nodes[nNode].nWhole = strForm.size();
    m_nLongest = qMax(m_nLongest, strForm.size());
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
    : m_pKnown(pKnown && !pKnown->IsEmpty() && (!bDecoded || MayHoldEscape(text.String())) ? pKnown : nullptr),
      m_text(text), m_bDecoded(bDecoded)
{
    // No value found is longer than the text.
    m_starts.resize(m_pKnown ? qMin(m_pKnown->m_nLongest, text.Size()) + 1 : 0);
}

KnownSecretFinder::Span KnownSecretFinder::Next(int nFrom, int nTo)
{
    while (m_pKnown && m_nNext < m_text.Size() && Horizon() < nTo)
        Step();
    while (!m_spans.empty() && m_spans.front().nEnd <= nFrom)
        m_spans.pop_front();
    return !m_spans.empty() && m_spans.front().nFrom < nTo ? m_spans.front() : Span{nFrom, nFrom};
}

void KnownSecretFinder::Step()
{
    const QVector<KnownSecrets::Node>& nodes = m_pKnown->m_nodes;
    const int nFrom = m_nNext;
    int nLength = 1;
    const QChar c = m_bDecoded ? m_text.Read(nFrom, nLength) : m_text.At(nFrom);
    // A value cut short: it does not go on with c, and no word goes on with c either.
    const bool bCut = nodes[m_nState].nDepth >= KnownSecrets::kShortestCut && m_pKnown->Child(m_nState, c) < 0
                      && !c.isLetterOrNumber();
    if (bCut)
        Found(nodes[m_nState].nDepth, nFrom);
    // Or wrapped: it goes on after the line break.
    const int nBreak = bCut ? m_text.LineBreakAt(nFrom) : 0;
    m_nNext += nBreak > 0 ? nBreak : nLength;
    if (nBreak > 0)
        return;
    int nChild = -1;
    while ((nChild = m_pKnown->Child(m_nState, c)) < 0 && m_nState != 0)
        m_nState = nodes[m_nState].nFail;
    m_nState = qMax(nChild, 0);
    m_starts[static_cast<int>(m_nRead++ % m_starts.size())] = nFrom;
    if (nodes[m_nState].nWhole > 0)
        Found(nodes[m_nState].nWhole, m_nNext);
    if (m_nNext >= m_text.Size() && nodes[m_nState].nDepth >= KnownSecrets::kShortestCut)
        Found(nodes[m_nState].nDepth, m_nNext);
}

int KnownSecretFinder::Horizon() const
{
    const int nDepth = m_pKnown->m_nodes[m_nState].nDepth;
    return nDepth > 0 ? m_starts[static_cast<int>((m_nRead - nDepth) % m_starts.size())] : m_nNext;
}

void KnownSecretFinder::Found(int nLength, int nEnd)
{
    Span span{m_starts[static_cast<int>((m_nRead - nLength) % m_starts.size())], nEnd};
    // Spans come by their ends: one that reaches back joins those it meets.
    while (!m_spans.empty() && m_spans.back().nEnd >= span.nFrom) {
        span.nFrom = qMin(span.nFrom, m_spans.back().nFrom);
        span.nEnd = qMax(span.nEnd, m_spans.back().nEnd);
        m_spans.pop_back();
    }
    m_spans.push_back(span);
}

}  // namespace SecretMask
