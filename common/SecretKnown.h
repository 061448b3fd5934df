#pragma once
// The secrets a request carries (SecretMask::KnownOfRequest), each masked by
// its value wherever it stands, as CI systems mask the secrets they were given.
// A text is matched as it stands and with its escapes decoded
// (ScannedText::Decoded): a value is found as sent, percent-encoded, JSON- and
// HTML-escaped alike; "+" for its blanks, its bytes beyond ASCII and the Base64
// of a name and its password are forms of their own. A value cut short (a
// quote, a mark or the text's end after it) is hidden from kShortestCut
// characters on; one wrapped onto the next line, whole. One Aho-Corasick automaton finds them all: it moves forward
// once per character and falls back at most as often, whatever the values.

#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <QVector>

#include <deque>
#include <memory>

namespace SecretMask {

class ScannedText;

class KnownSecrets
{
public:
    struct Value
    {
        QString strValue;
        QString strName;   // the user name before a password; empty for other values
    };
    // A shorter value would hide every word it stands in: it is left to the guesses.
    static const int kShortest = 4;
    static const int kShortestCut = 6;

    // "Bearer …" is known by its credentials, "a=1; b=2" also by each value.
    explicit KnownSecrets(const QVector<Value>& values = {});
    bool IsEmpty() const { return m_nodes.size() <= 1; }

    // The running program's own: the print client's request; none elsewhere.
    static std::shared_ptr<const KnownSecrets> OfProgram();
    static void SetOfProgram(std::shared_ptr<const KnownSecrets> pKnown);

private:
    friend class KnownSecretFinder;
    struct Node
    {
        int nDepth = 0;
        int nParent = 0;
        QChar c;          // what leads here from the parent
        int nFail = 0;    // the longest end of this one that begins a value
        int nWhole = 0;   // the longest value that ends here; 0 none
        // Most nodes of a long value lead on by one character: it stands here, the others in m_children.
        QChar first;
        int nFirst = -1;
    };
    void AddValue(const QString& strValue);
    void AddForm(const QString& strForm);
    int Child(int nNode, QChar c) const
    {
        // Most characters begin no value: their first step is a look in a table.
        const ushort u = c.unicode();
        if (nNode == 0 && u < 128)
            return m_rootChildren[u];
        const Node& node = m_nodes[nNode];
        if (node.nFirst < 0 || node.first == c)
            return node.nFirst;
        return m_children.value(quint64(nNode) << 16 | u, -1);
    }

    QVector<Node> m_nodes{Node()};
    QHash<quint64, int> m_children;
    int m_rootChildren[128];
    int m_nLongest = 0;
};

// The spans of a text to hide, found as far as the scanner asks, in the text as it stands or decoded.
class KnownSecretFinder
{
public:
    struct Span
    {
        int nFrom = 0;
        int nEnd = 0;
    };
    KnownSecretFinder(const KnownSecrets* pKnown, const ScannedText& text, bool bDecoded);
    // The first span that ends after nFrom and begins before nTo; an empty one when none does.
    Span Next(int nFrom, int nTo);

private:
    void Step();
    int Horizon() const;   // no span found later begins before this
    void Found(int nLength, int nEnd);

    const KnownSecrets* m_pKnown;
    const ScannedText& m_text;
    const bool m_bDecoded;
    int m_nNext = 0;      // where the next character begins
    int m_nState = 0;
    qint64 m_nRead = 0;   // characters read
    QVarLengthArray<int, 64> m_starts;   // where the last characters began, by m_nRead modulo its size
    std::deque<Span> m_spans;
};

}  // namespace SecretMask
