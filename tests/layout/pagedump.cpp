/*
 * Starts the reportdump program on two fixture files, waits for its end and turns its standard
 * output into events, pages and an end code. RunReportDump sorts the lines by their first word;
 * what is left must be an object line, which ParseLine splits and Unquote decodes. Object lines
 * join the page opened last, so a page line has to come before them. The tree stays a flat list in
 * output order, and the DumpPage queries rely on that order and on the depth.
 */
#include "pagedump.h"

#include "measuredrun.h"
#include "testsupport.h"

#include <QProcess>
#include <QRegularExpression>

namespace LayoutTest {

namespace {

// Undoes reportdump's quoting of \ " and line breaks.
QString Unquote(const QString& strQuoted)
{
    QString strText;
    // Skips the opening quote and stops before the closing one.
    for (int i = 1; i + 1 < strQuoted.size(); ++i) {
        QChar c = strQuoted.at(i);
        // A backslash with only the closing quote after it is kept as text: "a\" has 4 characters,
        // so at i = 2 the test 4 < 4 fails.
        if (c == QLatin1Char('\\') && i + 2 < strQuoted.size()) {
            const QChar next = strQuoted.at(++i);
            c = next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
        }
        strText += c;
    }
    return strText;
}

bool ParseLine(const QString& strLine, DumpLine& line)
{
    // The text group runs to the last quote of the line, so quotes inside the text do not end it.
    static const QRegularExpression re(
        QStringLiteral("^( *)(\\w+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (\".*\")$"));
    const QRegularExpressionMatch match = re.match(strLine);
    if (!match.hasMatch())
        return false;
    // Two blanks make one level: 4 leading blanks give depth 2.
    line.nDepth = match.captured(1).size() / 2;
    line.strKind = match.captured(2);
    line.x = match.captured(3).toDouble();
    line.y = match.captured(4).toDouble();
    line.w = match.captured(5).toDouble();
    line.h = match.captured(6).toDouble();
    line.strText = Unquote(match.captured(7));
    return true;
}

}  // namespace

// Columns count from 0 over the whole page; a number past the last column gives an empty list.
QList<DumpLine> DumpPage::ColumnCellLines(int nColumn) const
{
    QList<DumpLine> cells;
    int nSeen = -1;
    bool bInside = false;
    for (const DumpLine& line : lines) {
        if (line.nDepth == 1 && line.strKind == QLatin1String("col")) {
            // Each col line moves the count on, so the next column also ends the one being read.
            bInside = ++nSeen == nColumn;
            continue;
        }
        if (line.nDepth <= 1)
            bInside = false;
        else if (bInside && line.nDepth == 2)
            cells << line;
    }
    return cells;
}

QStringList DumpPage::ColumnCells(int nColumn) const
{
    QStringList texts;
    for (const DumpLine& line : ColumnCellLines(nColumn))
        texts << line.strText;
    return texts;
}

QStringList DumpPage::TopLevelTexts() const
{
    QStringList texts;
    for (const DumpLine& line : lines) {
        if (line.nDepth == 0 && line.strKind == QLatin1String("object"))
            texts << line.strText;
    }
    return texts;
}

// An object with no adjustment before it gives 0; the first object with the text decides.
double DumpPage::TopLevelAdjustBefore(const QString& strText) const
{
    double dY = 0;
    for (const DumpLine& line : lines) {
        if (line.nDepth != 0)
            continue;
        if (line.strKind == QLatin1String("adjust"))
            dY = line.y;
        else if (line.strKind == QLatin1String("object") && line.strText == strText)
            return dY;
    }
    return -1;
}

// Appends to result without clearing it, so pass a fresh one. After a failure it may hold the
// pages read so far.
bool RunReportDump(const QString& strTemplate, const QString& strData, DumpResult& result, QString& strError)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(REPORTDUMP_PATH),
                  {QStringLiteral("--events"), VogTest::FixturePath(QStringLiteral("layout/") + strTemplate),
                   VogTest::FixturePath(QStringLiteral("layout/") + strData)});
    const int nLimitMs = VogTest::SlowBuildMs(30000);
    // Also false when the program could not be started; errorString then names the reason.
    if (!process.waitForFinished(nLimitMs)) {
        strError = QStringLiteral("reportdump did not end within %1 s: %2").arg(nLimitMs / 1000).arg(process.errorString());
        process.kill();
        process.waitForFinished(nLimitMs);
        return false;
    }
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& strLine : lines) {
        // The split leaves an empty piece after the last line break.
        if (strLine.isEmpty())
            continue;
        if (strLine.startsWith(QLatin1String("event "))) {
            result.events << strLine.mid(6);
        } else if (strLine.startsWith(QLatin1String("page "))) {
            result.pages << DumpPage();
        } else if (strLine.startsWith(QLatin1String("end "))) {
            // Stays at -1 when no end line comes.
            result.nEndCode = strLine.section(QLatin1Char(' '), 1, 1).toInt();
        } else {
            DumpLine line;
            // An object line before the first page line is refused too, since last() needs a page.
            if (!ParseLine(strLine, line) || result.pages.isEmpty()) {
                strError = QStringLiteral("unreadable line: ") + strLine;
                return false;
            }
            result.pages.last().lines << line;
        }
    }
    return true;
}

// Both ends are included; nFirst above nLast gives an empty list.
QStringList Range(const QString& strPrefix, int nFirst, int nLast)
{
    QStringList texts;
    for (int i = nFirst; i <= nLast; ++i)
        texts << strPrefix + QString::number(i);
    return texts;
}

}  // namespace LayoutTest
