#include "flushtrace.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

namespace VogTest {

namespace {

const QString kProcDescriptor = QStringLiteral("/proc/self/fd/");

// One call as strace recorded it.
struct Call
{
    QString strName;
    QStringList arguments;   // as written: 5</d/f>, "name", AT_EMPTY_PATH
    bool bSucceeded = false;
};

// The arguments of a call, split at the commas that separate them (not those
// inside a quoted name or a descriptor's path).
QStringList SplitArguments(const QString& strText)
{
    QStringList arguments;
    QString strCurrent;
    bool bQuoted = false;
    int nPathDepth = 0;
    for (int i = 0; i < strText.size(); ++i) {
        const QChar c = strText.at(i);
        if (bQuoted && c == QLatin1Char('\\') && i + 1 < strText.size()) {
            strCurrent += c;
            strCurrent += strText.at(++i);
            continue;
        }
        if (c == QLatin1Char('"') && nPathDepth == 0)
            bQuoted = !bQuoted;
        else if (!bQuoted && c == QLatin1Char('<'))
            ++nPathDepth;
        else if (!bQuoted && c == QLatin1Char('>') && nPathDepth > 0)
            --nPathDepth;
        if (c == QLatin1Char(',') && !bQuoted && nPathDepth == 0) {
            arguments << strCurrent.trimmed();
            strCurrent.clear();
            continue;
        }
        strCurrent += c;
    }
    arguments << strCurrent.trimmed();
    return arguments;
}

// Every call of the trace, oldest first. strace writes a call another
// thread's interrupts as "name(args <unfinished ...>" and later
// "<... name resumed>rest": the two are joined.
QVector<Call> ReadCalls(const QString& strLog, QString& strError)
{
    QFile file(strLog);
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("no trace at %1: %2").arg(strLog, file.errorString());
        return {};
    }
    static const QRegularExpression kLine(QStringLiteral("^(\\d+)\\s+(.*)$"));
    static const QRegularExpression kResumed(QStringLiteral("^<\\.\\.\\. \\w+ resumed>(.*)$"));
    static const QRegularExpression kCall(QStringLiteral("^(\\w+)\\((.*)\\) += (-?\\d+|\\?)"));
    const QString strUnfinished = QStringLiteral(" <unfinished ...>");
    QHash<QString, QString> unfinished;   // by thread
    QVector<Call> calls;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = kLine.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const QString strThread = match.captured(1);
        QString strText = match.captured(2);
        const QRegularExpressionMatch resumed = kResumed.match(strText);
        if (resumed.hasMatch())
            strText = unfinished.take(strThread) + resumed.captured(1);
        if (strText.endsWith(strUnfinished)) {
            unfinished.insert(strThread, strText.chopped(strUnfinished.size()));
            continue;
        }
        const QRegularExpressionMatch call = kCall.match(strText);
        if (call.hasMatch())
            calls.append({call.captured(1), SplitArguments(call.captured(2)), call.captured(3) == QLatin1String("0")});
    }
    return calls;
}

// "5</d/#123>(deleted)" or "AT_FDCWD</cwd>": the path strace shows for the
// descriptor; empty for an argument that is none.
QString DescriptorPath(const QString& strArgument)
{
    const int nOpen = strArgument.indexOf(QLatin1Char('<'));
    const int nClose = strArgument.lastIndexOf(QLatin1Char('>'));
    return nOpen > 0 && nClose > nOpen ? strArgument.mid(nOpen + 1, nClose - nOpen - 1) : QString();
}

// "\"name\"" as the name.
QString NameArgument(const QString& strArgument)
{
    QString strName = strArgument.mid(1, strArgument.size() - 2);
    strName.replace(QLatin1String("\\\""), QLatin1String("\""));
    strName.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return strName;
}

// A path as the kernel names it: the program may reach the folder through a link.
QString Canonical(const QString& strPath)
{
    const QFileInfo info(strPath);
    const QString strFolder = QFileInfo(info.path()).canonicalFilePath();
    return strFolder.isEmpty() ? strPath : strFolder + QLatin1Char('/') + info.fileName();
}

// The file a name in a folder's descriptor stands for: the descriptor's own
// file for an empty name (AT_EMPTY_PATH), the file last shown for a
// descriptor of /proc/self/fd.
QString FileAt(const QString& strFolderArgument, const QString& strNameArgument,
               const QHash<QString, QString>& descriptors)
{
    const QString strName = NameArgument(strNameArgument);
    if (strName.isEmpty())
        return Canonical(DescriptorPath(strFolderArgument));
    if (strName.startsWith(kProcDescriptor))
        return descriptors.value(strName.mid(kProcDescriptor.size()), strName);
    if (strName.startsWith(QLatin1Char('/')))
        return Canonical(strName);
    return Canonical(DescriptorPath(strFolderArgument) + QLatin1Char('/') + strName);
}

// The file a link or rename names, and the name it gives it.
QPair<QString, QString> Naming(const Call& call, const QHash<QString, QString>& descriptors)
{
    if (call.strName == QLatin1String("link") || call.strName == QLatin1String("rename"))
        return {Canonical(NameArgument(call.arguments.value(0))), Canonical(NameArgument(call.arguments.value(1)))};
    return {FileAt(call.arguments.value(0), call.arguments.value(1), descriptors),
            FileAt(call.arguments.value(2), call.arguments.value(3), descriptors)};
}

}  // namespace

FlushTrace::FlushTrace(const QString& strLog) : m_strLog(strLog) {}

QStringList FlushTrace::Wrapper() const
{
    // -y: each descriptor with its path; --seccomp-bpf: only these calls stop the program.
    return {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
            QStringLiteral("--seccomp-bpf"), QStringLiteral("-o"), m_strLog, QStringLiteral("-e"),
            QStringLiteral("trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2")};
}

QString FlushTrace::NamedUnflushed(const QString& strPath) const
{
    QString strError;
    const QVector<Call> calls = ReadCalls(m_strLog, strError);
    if (!strError.isEmpty())
        return strError;
    const QString strTarget = Canonical(strPath);
    QSet<QString> flushed;
    QHash<QString, QString> descriptors;   // the file last shown for each descriptor number
    QStringList namings;
    bool bUnflushed = false;
    for (const Call& call : calls) {
        for (const QString& strArgument : call.arguments) {
            const QString strFile = DescriptorPath(strArgument);
            if (!strFile.isEmpty() && strArgument.at(0).isDigit())
                descriptors.insert(strArgument.left(strArgument.indexOf(QLatin1Char('<'))), Canonical(strFile));
        }
        if (!call.bSucceeded)
            continue;
        if (call.strName == QLatin1String("fsync") || call.strName == QLatin1String("fdatasync")) {
            flushed.insert(Canonical(DescriptorPath(call.arguments.value(0))));
            continue;
        }
        const QPair<QString, QString> naming = Naming(call, descriptors);
        const bool bFlushed = flushed.contains(naming.first);
        if (bFlushed)
            flushed.insert(naming.second);
        else
            flushed.remove(naming.second);
        if (naming.second != strTarget)
            continue;
        namings << QStringLiteral("%1 from %2%3")
                       .arg(call.strName, naming.first,
                            bFlushed ? QString() : QStringLiteral(" before its data were flushed"));
        bUnflushed = bUnflushed || !bFlushed;
    }
    if (namings.isEmpty())
        return QStringLiteral("the trace %1 holds no call that named %2").arg(m_strLog, strPath);
    if (bUnflushed)
        return QStringLiteral("%1 was named: %2").arg(strPath, namings.join(QStringLiteral("; ")));
    return QString();
}

}  // namespace VogTest
