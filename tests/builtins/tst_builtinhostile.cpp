// Hostile texts through every built-in that puts an argument text into a
// generated chunk: the text arrives as a value, never as code.

#include "builtintest.h"

#include "testsupport.h"

#include <QtTest>

#include <algorithm>
#include <functional>

using BuiltinTest::Eval;
using BuiltinTest::MakeParser;
using BuiltinTest::Matches;

namespace {

// What the members see of a text: all of it, or (the position and substring
// members) the part before its first zero byte.
struct Texts
{
    QString strFull;
    QString strCut;
};

using Expectation = std::function<QString(const Texts&)>;

// Lua measures a text in bytes, not characters: "é" counts as 2 in UTF-8.
QString Bytes(const QString& strText)
{
    return QString::number(strText.toUtf8().size());
}

// Lua's %s bytes at both ends removed.
QString LuaTrimmed(const QString& strText)
{
    // QString::trimmed would also strip Unicode spaces such as the no-break space, so the blanks
    // are listed here.
    const QString strSpace = QStringLiteral(" \t\n\v\f\r");
    int nStart = 0;
    int nEnd = strText.size();
    while (nStart < nEnd && strSpace.contains(strText.at(nStart)))
        ++nStart;
    // nStart bounds this loop, so a text of blanks alone ends as an empty one and the two ends
    // cannot cross.
    while (nEnd > nStart && strSpace.contains(strText.at(nEnd - 1)))
        --nEnd;
    return strText.mid(nStart, nEnd - nStart);
}

// Only the ASCII letters change case.
QString AsciiCase(const QString& strText, bool bUpper)
{
    // toUpper and toLower would change letters such as "é" too. In ASCII the two cases lie 32
    // apart: 'a' is 97, 'A' is 65.
    QString strResult = strText;
    for (QChar& ch : strResult) {
        if (bUpper && ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            ch = QChar(ch.unicode() - 32);
        else if (!bUpper && ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + 32);
    }
    return strResult;
}

Expectation Fixed(const QString& strExpected)
{
    // Captured by value, since the function outlives the reference it was made from.
    return [strExpected](const Texts&) { return strExpected; };
}

struct Call
{
    const char* szExpression;   // the text is the global hostile
    Expectation expected;       // "~text": Lua's error message containing the text
};

const QVector<Call>& Calls()
{
    // For the text "ab", a zero byte and "cd", the members compared with strCut are expected to
    // see "ab": Len gives 2, and InStrRev with an empty search text gives 3, one past the end.
    // Those compared with strFull see all five bytes. An expectation with "~" means that the Lua
    // error comes back as the value of the call, not as a failed evaluation.
    static const QVector<Call> calls = {
        {"Left(hostile, -1)", [](const Texts& t) { return t.strCut; }},
        {"Mid(hostile, 1)", [](const Texts& t) { return t.strCut; }},
        {"Mid(hostile, 1, 1000)", [](const Texts& t) { return t.strCut; }},
        {"Right(hostile, 1000)", [](const Texts& t) { return t.strCut; }},
        {"Replace(hostile, 'no such text', 'x')", [](const Texts& t) { return t.strCut; }},
        {"Trim(hostile)", [](const Texts& t) { return LuaTrimmed(t.strCut); }},
        {"LTrim(RTrim(hostile))", [](const Texts& t) { return LuaTrimmed(t.strCut); }},
        {"Len(hostile)", [](const Texts& t) { return Bytes(t.strCut); }},
        {"InStr(hostile, 'no such text')", Fixed(QStringLiteral("<nil>"))},
        {"InStr(1, hostile, '')", Fixed(QStringLiteral("1"))},
        {"InStrRev(hostile, '')", [](const Texts& t) { return QString::number(t.strCut.toUtf8().size() + 1); }},
        {"InstrRev(hostile, 'no such text')", Fixed(QStringLiteral("<nil>"))},
        {"Join(\"{'<', '>'}\", hostile)", [](const Texts& t) { return QStringLiteral("<") + t.strCut + QStringLiteral(">"); }},
        {"Fix(hostile)", Fixed(QStringLiteral("~bad argument #1 to 'modf'"))},
        {"StrReverse(hostile)", [](const Texts& t) {
             // The reversal goes byte by byte and so breaks multi-byte characters: "é" is C3 A9
             // and becomes A9 C3, which is not valid UTF-8. Decoding the reversed bytes puts
             // replacement characters into the expected text.
             QByteArray bytes = t.strFull.toUtf8();
             std::reverse(bytes.begin(), bytes.end());
             return QString::fromUtf8(bytes.constData(), bytes.size());   // the QByteArray overload stops at a NUL
         }},
        {"String(1, hostile)", [](const Texts& t) { return t.strFull; }},
        {"LCase(hostile)", [](const Texts& t) { return AsciiCase(t.strFull, false); }},
        {"UCase(hostile)", [](const Texts& t) { return AsciiCase(t.strFull, true); }},
        {"Asc(hostile)", [](const Texts& t) {
             // Without the cast a signed char would make a first byte of C3 come out as -61
             // instead of 195.
             return t.strFull.isEmpty() ? QStringLiteral("<nil>") : QString::number(quint8(t.strFull.toUtf8().at(0)));
         }},
        {"Hex(hostile)", Fixed(QStringLiteral("~bad argument #2 to 'format'"))},
        {"Oct(hostile)", Fixed(QStringLiteral("~bad argument #2 to 'format'"))},
        {"Chr(hostile)", Fixed(QStringLiteral("~bad argument #1 to 'char'"))},
        {"StrComp(hostile, hostile)", [](const Texts& t) { return t.strFull.isEmpty() ? QStringLiteral("<nil>") : QStringLiteral("0"); }},
        {"IsNumeric(hostile)", Fixed(QStringLiteral("<false>"))},
        {"IsArray(hostile)", Fixed(QStringLiteral("<false>"))},
        {"IsEmpty(hostile)", [](const Texts& t) { return t.strFull.isEmpty() ? QStringLiteral("<true>") : QStringLiteral("<false>"); }},
        {"Round(hostile)", Fixed(QStringLiteral("~bad argument #2 to 'format'"))},
        {"CDbl(hostile)", Fixed(QStringLiteral("~bad argument #2 to 'format'"))},
        {"CCur(hostile)", Fixed(QStringLiteral("~attempt to mul a 'string' with a 'number'"))},
        {"Abs(hostile)", Fixed(QStringLiteral("~bad argument #1 to 'abs'"))},
        {"Sqr(hostile)", Fixed(QStringLiteral("~bad argument #1 to 'sqrt'"))},
        {"Sgn(hostile)", Fixed(QStringLiteral("0"))},
    };
    return calls;
}

}  // namespace

class TestBuiltinHostile : public QObject
{
    Q_OBJECT

private slots:
    void textsStayValues_data();
    void textsStayValues();
    void everyMemberIsBuilt_data();
    void everyMemberIsBuilt();
};

void TestBuiltinHostile::textsStayValues_data()
{
    QTest::addColumn<QString>("text");

    VogTest::AddHostileTextRows();
    // This text and the next try to close a quoted string and a long bracket, then set the global
    // that textsStayValues looks up at the end.
    QTest::newRow("statement after quote") << "\"; pwned = true; --";
    QTest::newRow("statement after long bracket") << "]] pwned = true --[[";
    QTest::newRow("blanks around") << "  padded\t";
}

void TestBuiltinHostile::textsStayValues()
{
    QFETCH(QString, text);
    const int nZero = text.indexOf(QChar(0));
    // Without a zero byte both members hold the same text.
    const Texts texts{text, nZero < 0 ? text : text.left(nZero)};

    auto pParser = MakeParser();
    // The expressions only name this global, so the text is not part of the source Eval puts
    // together; it could run only if a built-in pasted it into a chunk as code.
    pParser->updateVariantValue(QStringLiteral("hostile"), text);
    // One parser serves the whole row, so a call that ends in a Lua error must also leave the
    // state usable for the calls after it.
    for (const Call& call : Calls()) {
        const QString strExpression = QString::fromLatin1(call.szExpression);
        const QString strValue = Eval(*pParser, strExpression);
        const QString strExpected = call.expected(texts);
        QVERIFY2(Matches(strValue, strExpected),
                 qPrintable(QStringLiteral("%1 gave '%2', expected '%3'").arg(strExpression, strValue, strExpected)));
    }
    // Nothing in the texts ran.
    QCOMPARE(Eval(*pParser, QStringLiteral("pwned")), QStringLiteral("<nil>"));
    // type returns a string, which Eval leaves without brackets, hence "nil" here and "<nil>"
    // above.
    QCOMPARE(Eval(*pParser, QStringLiteral("type(os.exit)")), QStringLiteral("nil"));
}

void TestBuiltinHostile::everyMemberIsBuilt_data()
{
    QTest::addColumn<QString>("name");
    // Lua names are case-sensitive, so InStrRev and InstrRev are two names and both are called.
    const char* const names[] = {
        "CCur", "CDbl", "Round", "Abs", "Atn", "Cos", "Exp", "Log", "Rnd", "Sgn", "Sin", "Sqr", "Tan",
        "IsArray", "IsEmpty", "IsNull", "IsNumeric", "StrComp",
        "Fix", "InStr", "InStrRev", "InstrRev", "Join", "Left", "Len", "LTrim", "Mid", "Replace", "Right",
        "RTrim", "Space", "Trim",
        "Asc", "Chr", "Hex", "LCase", "Oct", "StrReverse", "String", "UCase",
        "GBMoney", "GBNumber", "GBMoneyEx",
    };
    for (const char* szName : names)
        QTest::newRow(szName) << QString::fromLatin1(szName);
}

void TestBuiltinHostile::everyMemberIsBuilt()
{
    QFETCH(QString, name);
    auto pParser = MakeParser();
    const QString strValue = Eval(*pParser, name + QStringLiteral("(1)"));
    // A single 1 does not suit each member, so a Lua error text passes; only a failed evaluation
    // or a text with "not available" counts against it.
    QVERIFY2(strValue != QLatin1String("<failed>") && !strValue.contains(QLatin1String("not available")),
             qPrintable(strValue));
}

QTEST_GUILESS_MAIN(TestBuiltinHostile)
#include "tst_builtinhostile.moc"
