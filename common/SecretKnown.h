#pragma once
// The secrets a request carries (SecretMask::KnownOfRequest), each masked by
// its value where it stands as a token, as CI systems mask the secrets they
// were given. A value is registered in the forms a server writes it: as sent,
// "+" for its blanks, its bytes beyond ASCII one by one (as percent escapes
// decode), as it reads decoded when it holds an escape's look-alike, in Base64
// and Base64url, in hex, and a name with its password in Base64; a text is read
// as it stands and with its escapes decoded (ScannedText::Read), its line
// breaks left out, so a value a server wrapped is found whole. A form holding
// a digit is matched without regard to case.
//
// Cost: each form's first kAnchor characters stand in an Aho-Corasick
// automaton, its rest is compared with the text once the automaton reached its
// end. Memory is what the forms hold plus kAnchor nodes each, however long a
// value; each character of a text moves the automaton once (it falls back at
// most as often) and each comparison under way once.

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace SecretMask {

class ScannedText;

// The first characters of forms (each form's anchor), read a character at a
// time; the node an anchor ends at keeps the forms anchored there sorted, so
// that their rest is compared with the text for all of them at once, the
// candidates narrowed character by character.
class FormAutomaton
{
public:
    explicit FormAutomaton(bool bCaseless) : m_bCaseless(bCaseless) { std::fill_n(m_rootChildren, 128, -1); }

    struct Node
    {
        int nDepth = 0;
        int nParent = 0;
        QChar c;           // what leads here from the parent
        int nFail = 0;     // the longest end of this one that begins a form
        int nOutput = 0;   // this one or the nearest on its failure links that anchors forms; 0 none
        int nFormsFrom = 0;
        int nFormCount = 0;   // the forms anchored here: Form(nFormsFrom) on
        // Most nodes lead on by one character: it stands here, the others in m_children.
        QChar first;
        int nFirst = -1;
    };

    bool IsEmpty() const { return m_nodes.size() <= 1; }
    // The character as the forms are compared: folded when without regard to case.
    QChar Key(QChar c) const;
    void Add(const QString& strForm);
    // Links every node to where it falls back and sorts the forms of each anchor.
    void Finish();
    qint64 Bytes() const;

    const Node& At(int nNode) const { return m_nodes[nNode]; }
    int Child(int nNode, QChar key) const
    {
        // Most characters begin no form: their first step is a look in a table.
        const ushort u = key.unicode();
        if (nNode == 0 && u < 128)
            return m_rootChildren[u];
        const Node& node = m_nodes[nNode];
        if (node.nFirst < 0 || node.first == key)
            return node.nFirst;
        return m_children.value(quint64(nNode) << 16 | u, -1);
    }
    // The forms of the anchors, each anchor's together and sorted: a node's are
    // Form(nFormsFrom) to Form(nFormsFrom + nFormCount - 1).
    const QString& Form(int nIndex) const { return m_forms[m_anchored[nIndex]]; }

private:
    const bool m_bCaseless;
    QVector<Node> m_nodes{Node()};
    QHash<quint64, int> m_children;
    int m_rootChildren[128];
    QVector<QString> m_forms;      // folded when without regard to case, each once
    QVector<int> m_anchorOfForm;   // the node each form is anchored at, while adding
    QVector<int> m_anchored;       // indices into m_forms, grouped by anchor, sorted
    QSet<QString> m_added;         // the forms, while adding
};

class KnownSecrets
{
public:
    struct Value
    {
        QString strValue;
        QString strName;   // the user name before a password; empty for other values
    };
    // Shorter: a word or a number, left to the guesses; no shorter cut counts either.
    static constexpr int kShortest = 6;
    // Longer: report data, not a credential (a private key block is the longest).
    static constexpr int kLongest = 8192;
    // A request authenticates with a few; more are left to the guesses.
    static constexpr int kMostValues = 1024;
    // The characters of a form that stand in the automaton.
    static constexpr int kAnchor = 16;

    explicit KnownSecrets(const QVector<Value>& values = {});
    bool IsEmpty() const { return m_exact.IsEmpty() && m_caseless.IsEmpty(); }
    // The memory the forms and the automata hold.
    qint64 Bytes() const { return m_exact.Bytes() + m_caseless.Bytes(); }

    // The running program's own: the print client's request; none elsewhere.
    static std::shared_ptr<const KnownSecrets> OfProgram();
    static void SetOfProgram(std::shared_ptr<const KnownSecrets> pKnown);

private:
    friend class KnownSecretFinder;
    void AddValue(const Value& value);
    void AddForm(const QString& strForm);

    FormAutomaton m_exact{false};
    FormAutomaton m_caseless{true};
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
    // The automata's steps and the comparisons made: the work besides reading the text.
    qint64 Steps() const { return m_nSteps; }

    // A character of the text as the finder reads it, line breaks left out.
    struct Read
    {
        int nPos = 0;
        int nEnd = 0;              // after it, escape and all
        QChar c;
        bool bBreakBefore = false; // a line break stands right before it
    };
    // Whether the neighbour continues the word of the value's character at that end.
    static bool Continues(QChar edge, QChar neighbour);

private:
    // One automaton's reading of the text.
    class Matcher
    {
    public:
        Matcher(const FormAutomaton& automaton, KnownSecretFinder& finder) : m_automaton(automaton), m_finder(finder) {}
        bool IsActive() const { return !m_automaton.IsEmpty(); }
        // Nothing under way: no span it finds later begins before the next character.
        bool IsIdle() const { return m_nState == 0 && m_comparisons.empty() && m_wholes.empty(); }
        void Step(const Read& read);
        void End();
        int Horizon(int nNext) const;   // no span it finds later begins before this

    private:
        // The forms of an anchor still being compared with the text from nFrom.
        struct Comparison
        {
            int nAnchor;
            int nFrom;
            int nLength;   // characters matched
            int nLow;      // the candidates, a range of the anchor's sorted forms
            int nHigh;
        };
        // A form matched whole: hidden unless the next character continues its word.
        struct Whole
        {
            int nFrom;
            int nEnd;
            QChar last;
        };
        bool Narrow(Comparison& comparison, QChar key);
        void Complete(Comparison& comparison, const Read& read);
        void Anchored(int nNode, const Read& read);
        // Whether the character read nBack characters before the last begins a token.
        bool BeginsToken(int nBack) const;

        const FormAutomaton& m_automaton;
        KnownSecretFinder& m_finder;
        int m_nState = 0;
        std::vector<Comparison> m_comparisons;
        std::vector<Whole> m_wholes;
    };
    friend class Matcher;

    void Step();
    // Passes over the rest of a word while nothing is under way; false when it cannot.
    bool PassWord();
    // Whether a value cut short may end before the character: a quote, a
    // closing mark or an ellipsis.
    bool CutsAt(const Read& read) const;
    void Found(int nFrom, int nEnd);
    // The character read nBack characters before the last one (0: the last).
    const Read& Back(int nBack) const { return m_recent[(m_nRead - 1 - nBack) & (kRecent - 1)]; }

    static constexpr int kRecent = 32;   // more than an anchor and the character before it
    const ScannedText& m_text;
    const bool m_bDecoded;
    const bool m_bActive;
    Matcher m_exact;
    Matcher m_caseless;
    int m_nNext = 0;       // where the next character begins
    qint64 m_nRead = 0;    // characters read
    qint64 m_nSteps = 0;
    bool m_bBreak = false; // a line break was left out since the last character
    bool m_bEnded = false;
    Read m_recent[kRecent];
    std::deque<Span> m_spans;
};

}  // namespace SecretMask
