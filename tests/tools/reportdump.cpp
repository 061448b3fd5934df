// reportdump: runs the report engine on a local template and data set and
// prints every cached page as text (see Usage below).

#include "Service/remotereqconf.h"
#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <typeinfo>

namespace {

// Runs the report engine once or twice inside a Qt event loop, then prints what it left in the
// page cache. The command line becomes request parameters and a format type, and the engine's
// signals come back as queued handlers that share the end code, the end text and the event list
// with main. Printing starts only after the loop has ended, so a page is never written while
// handlers still run. Each page is walked depth first, with Describe and DescribeChildren calling
// each other to turn objects into indented lines.
const char* const kUsage =
    "Usage: reportdump [--events] TEMPLATE DATA [NAME=VALUE ...]\n"
    "\n"
    "Lays TEMPLATE (a report template, or a book template when its name ends\n"
    "in .bok) out with the JSON data set DATA, both local files, on a page of\n"
    "12000 x 15000 twips. NAME=VALUE pairs are request parameters, in order.\n"
    "When the template leaves the paper to the user, the second pass follows\n"
    "at once with the same page size.\n"
    "\n"
    "Output (UTF-8):\n"
    "  event <signal> <arguments>      with --events: every engine event in\n"
    "                                  order, before the pages\n"
    "  page <n>                        each cached page, from 1\n"
    "  <kind> <x> <y> <w> <h> \"<text>\" one line per page object, in cache\n"
    "                                  order; children follow their parent,\n"
    "                                  indented two more spaces\n"
    "  end <code> \"<text>\"             the ending event's code and text\n"
    "\n"
    "Kinds and what x y w h and the text hold (twips; 0 where a kind has none):\n"
    "  object, col, picture   the rectangle; the value (picture: its data)\n"
    "  table                  h is the row height\n"
    "  header                 h is the header height; the text is its custom text\n"
    "  bk                     y is the band's position\n"
    "  adjust                 x and y are the offsets\n"
    "  remark                 the text is the remark\n"
    "In texts, \\ \" and line breaks are written as \\\\ \\\" \\n \\r.\n"
    "\n"
    "Exit status: 0 when the run ended with code 1 or 2, 1 when it failed,\n"
    "2 for a usage error.\n";

// Backslashes are doubled first; done later, that step would also double the ones added for quotes
// and line breaks. The text a"b comes out as "a\"b".
QString Quoted(QString strText)
{
    strText.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    strText.replace(QLatin1String("\""), QLatin1String("\\\""));
    strText.replace(QLatin1String("\n"), QLatin1String("\\n"));
    strText.replace(QLatin1String("\r"), QLatin1String("\\r"));
    return QLatin1Char('"') + strText + QLatin1Char('"');
}

// Whole values print without decimals and others with two, so 1440.0 gives 1440 and 0.5 gives
// 0.50.
QString Number(double dValue)
{
    return dValue == static_cast<long long>(dValue) ? QString::number(static_cast<long long>(dValue))
                                                   : QString::number(dValue, 'f', 2);
}

// The six strings go to a single arg call, which substitutes them in one pass, so a %1 inside the
// report's own text is printed as it stands.
QString Line(const char* szKind, double x, double y, double w, double h, const QString& strText)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QLatin1String(szKind), Number(x), Number(y), Number(w), Number(h), Quoted(strText));
}

void Describe(VXPBase* pObject, int nDepth, QStringList& lines);

// Null entries are skipped without a line; the list itself must not be null.
void DescribeChildren(const VXPObjectList* pList, int nDepth, QStringList& lines)
{
    for (VXPBase* pChild : pList->m_Items) {
        if (pChild)
            Describe(pChild, nDepth, lines);
    }
}

// Kinds are compared by exact dynamic type, which is what makes each static_cast valid. A class
// derived from one of these kinds does not match its base's branch and ends up as unknown.
void Describe(VXPBase* pObject, int nDepth, QStringList& lines)
{
    const QString strIndent(nDepth * 2, QLatin1Char(' '));
    VXPBase* p = pObject->GetClassType();
    const std::type_info& kind = typeid(*p);
    if (kind == typeid(VXPObject)) {
        auto* o = static_cast<VXPObject*>(p);
        lines << strIndent + Line("object", o->getLeft(), o->getTop(), o->getWidth(), o->getHeight(), o->getValue());
        DescribeChildren(o->getObjects(), nDepth + 1, lines);
    } else if (kind == typeid(VXPCol)) {
        auto* o = static_cast<VXPCol*>(p);
        lines << strIndent + Line("col", o->getLeft(), o->getTop(), o->getWidth(), o->getHeight(), o->getValue());
        DescribeChildren(o->getObjects(), nDepth + 1, lines);
    } else if (kind == typeid(VXPPicture)) {
        auto* o = static_cast<VXPPicture*>(p);
        lines << strIndent + Line("picture", o->getLeft(), o->getTop(), o->getWidth(), o->getHeight(), o->getData());
    } else if (kind == typeid(VXPTable)) {
        auto* o = static_cast<VXPTable*>(p);
        lines << strIndent + Line("table", 0, 0, 0, o->getRowHeight(), QString());
        DescribeChildren(o->getObjects(), nDepth + 1, lines);
    } else if (kind == typeid(VXPHeader)) {
        // A height that does not convert to a number prints as 0.
        auto* o = static_cast<VXPHeader*>(p);
        lines << strIndent + Line("header", 0, 0, 0, o->getHeight().toDouble(), o->getCustom());
        DescribeChildren(o->getObjects(), nDepth + 1, lines);
    } else if (kind == typeid(VXPBk)) {
        lines << strIndent + Line("bk", 0, static_cast<VXPBk*>(p)->getY(), 0, 0, QString());
    } else if (kind == typeid(VXPAdjust)) {
        auto* o = static_cast<VXPAdjust*>(p);
        lines << strIndent + Line("adjust", o->getX(), o->getY(), 0, 0, QString());
    } else if (kind == typeid(VXPRemark)) {
        lines << strIndent + Line("remark", 0, 0, 0, 0, static_cast<VXPRemark*>(p)->getData());
    } else {
        // An unmatched kind still leaves a line, so it shows in the dump, but its children are not
        // visited.
        lines << strIndent + Line("unknown", 0, 0, 0, 0, QString());
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // Qt reads this variable when the application object is constructed, so it has to be set
    // before that. A value from the caller's environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");

    QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kUsage;
        return 0;
    }
    // The switch is removed wherever it stands, which leaves the template at index 0, the data at
    // 1 and the pairs from 2.
    const bool bEvents = args.removeAll(QStringLiteral("--events")) > 0;
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    CRemoteReqConf conf;
    for (int i = 2; i < args.size(); ++i) {
        const int nEquals = args.at(i).indexOf(QLatin1Char('='));
        // Rejects both a missing equals sign (-1) and an empty name (0). Only the first sign
        // splits: A=b=c gives the name A and the value b=c, and A= gives an empty value.
        if (nEquals <= 0) {
            std::fprintf(stderr, "reportdump: not a NAME=VALUE pair: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        conf.params.append({args.at(i).left(nEquals), args.at(i).mid(nEquals + 1)});
    }
    const long lFormatType = args.at(0).endsWith(QLatin1String(".bok"), Qt::CaseInsensitive) ? 9 : 0;

    QStringList events;
    // Stays -1 until an ending event arrives; the start code below tests for that.
    int nEndCode = -1;
    QString strEndText;
    // The configuration and the cache are declared before the engine object, so they are destroyed
    // after it.
    CVXRCache cache;
    CVXRJet jet;
    jet.SetRemoteReqConf(&conf);
    VxEvents* pEvents = VxEvents::get();
    // Queued delivery runs the handlers from the main thread's event loop, even for a signal
    // emitted elsewhere, so they can change main's locals without a lock.
    QObject::connect(pEvents, &VxEvents::NewPageComplete, &app, [&events](void*, int nPages) {
        events << QStringLiteral("event NewPageComplete %1").arg(nPages);
    }, Qt::QueuedConnection);
    // This is the ending event: it stores the result and stops the loop.
    QObject::connect(pEvents, &VxEvents::FirstPageComplete, &app, [&](void*, int nCode, QString strText) {
        events << QStringLiteral("event FirstPageComplete %1 %2").arg(nCode).arg(Quoted(strText));
        nEndCode = nCode;
        strEndText = strText;
        app.quit();
    }, Qt::QueuedConnection);
    QObject::connect(pEvents, &VxEvents::UpdatePageByVXPaper, &app, [&](void*, int nFamily) {
        events << QStringLiteral("event UpdatePageByVXPaper %1").arg(nFamily);
        // The paper is settled: the second pass lays the loaded template out.
        bool bOk = false;
        // If this pass does not start, the handler has to quit itself. With no earlier ending
        // event the code is still -1, and the exit status is 1.
        if (!jet.Run(&cache, FileSourceLocal, QString(), FileSourceLocal, QString(), lFormatType, 12000, 15000,
                     QString(), QString(), false, false, bOk)) {
            strEndText = QStringLiteral("the second pass did not start");
            app.quit();
        }
    }, Qt::QueuedConnection);

    bool bOk = false;
    // The first run starts from within the loop, because a quit called before exec would have no
    // effect.
    QTimer::singleShot(0, &app, [&] {
        if (!jet.Run(&cache, FileSourceLocal, args.at(0), FileSourceLocal, args.at(1), lFormatType, 12000, 15000,
                     QString(), QString(), false, false, bOk)
            && nEndCode < 0) {
            // An empty template place ends with its event, which quits the loop.
            QTimer::singleShot(100, &app, [&app] { app.quit(); });
        }
    });
    app.exec();

    if (bEvents) {
        for (const QString& strEvent : events)
            out << strEvent << '\n';
    }
    // The count is only an upper limit: printing stops at the first number without a current page.
    const long lPages = cache.GetGuessPageNumbers();
    for (long n = 1; n <= lPages; ++n) {
        VXPPage* pPage = cache.GetCachePage(n)->CurPage;
        if (!pPage)
            break;
        out << "page " << n << '\n';
        QStringList lines;
        DescribeChildren(pPage->getObjects(), 0, lines);
        for (const QString& strLine : lines)
            out << strLine << '\n';
    }
    out << "end " << nEndCode << ' ' << Quoted(strEndText) << '\n';
    out.flush();
    return nEndCode == 1 || nEndCode == 2 ? 0 : 1;
}
