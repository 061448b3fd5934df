// Data-load benchmark: generates a data set of N rows and F fields (numbers,
// texts with Chinese, nulls), reads it with the data-set reader, loads it
// into t_vogPrint, opens "select * from t_vogPrint" with a sort and walks
// every row through CVXDb, as the report engine does. Prints the time of
// each phase and the peak resident memory of the process.
//
// Targets: 100,000 rows x 10 fields loaded into t_vogPrint, opened sorted and
// walked in under 1.5 s in all (the time of the reader is shown beside it), peak resident memory under 400 MB, and the time for 100,000
// rows at most 12 times the time for 10,000.

#include "db/CVOGSqlite.h"
#include "db/CVXDb.h"
#include "db/memoryDB/CSqliteMemoryDB.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <exception>

namespace {

const double kTargetSeconds = 1.5;
const double kTargetPeakMb = 400.0;
const double kTargetGrowth = 12.0;

// Small deterministic generator: the same data set on every run.
class Lcg
{
public:
    quint32 Next()
    {
        m_nState = m_nState * 1664525u + 1013904223u;
        return m_nState >> 8;
    }

private:
    quint32 m_nState = 12345u;
};

// Field k: type 3 for k % 5 == 0, type 1 for k % 5 == 1 or 3, text otherwise.
int FieldType(int nField)
{
    const int nKind = nField % 5;
    if (nKind == 0)
        return 3;
    if (nKind == 1 || nKind == 3)
        return 1;
    return 0;
}

QString MakeDataJson(int nRows, int nFields)
{
    static const QStringList cities = {"北京", "上海", "广州", "深圳", "成都", "O'Neil", "inf", "杭州"};
    Lcg random;
    QString strJson;
    strJson.reserve(nRows * nFields * 12 + 1024);
    strJson += QStringLiteral("{\"fields\":[");
    for (int f = 0; f < nFields; ++f) {
        if (f > 0)
            strJson += QLatin1Char(',');
        strJson += QStringLiteral("{\"name\":\"f%1\",\"type\":%2}").arg(f).arg(FieldType(f));
    }
    strJson += QStringLiteral("],\"datas\":[");
    for (int r = 0; r < nRows; ++r) {
        if (r > 0)
            strJson += QLatin1Char(',');
        strJson += QLatin1Char('[');
        for (int f = 0; f < nFields; ++f) {
            if (f > 0)
                strJson += QLatin1Char(',');
            const quint32 n = random.Next();
            if (f > 0 && n % 20 == 0) {
                strJson += QStringLiteral("null");   // one cell in twenty
                continue;
            }
            switch (FieldType(f)) {
            case 3:
                strJson += QString::number(f == 0 ? r : static_cast<int>(n % 100000));
                break;
            case 1:
                strJson += QString::number((n % 1000000) / 100.0, 'f', 2);
                break;
            default:
                strJson += QStringLiteral("\"%1-%2号\"").arg(cities.at(n % cities.size())).arg(n % 977);
                break;
            }
        }
        strJson += QLatin1Char(']');
    }
    strJson += QStringLiteral("]}");
    return strJson;
}

double PeakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    const QRegularExpression re(QStringLiteral("^VmHWM:\\s+(\\d+)\\s+kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = re.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1.0;
}

struct Figures
{
    double dRead = 0;   // s
    double dLoad = 0;
    double dOpen = 0;
    double dWalk = 0;
    double dPeakMb = 0;
    // The measured load: into t_vogPrint, sorted open, full walk.
    double Total() const { return dLoad + dOpen + dWalk; }
    double TotalWithRead() const { return dRead + Total(); }
    // Keeps the faster time of each phase: the figures of a quiet moment.
    void KeepBest(const Figures& other)
    {
        dRead = qMin(dRead, other.dRead);
        dLoad = qMin(dLoad, other.dLoad);
        dOpen = qMin(dOpen, other.dOpen);
        dWalk = qMin(dWalk, other.dWalk);
        dPeakMb = qMax(dPeakMb, other.dPeakMb);
    }
};

const int kRepeats = 3;

bool RunOnce(int nRows, int nFields, Figures& figures, QString& strError)
{
    const QString strJson = MakeDataJson(nRows, nFields);   // not measured
    QElapsedTimer timer;

    CVXRDatasource datasource;
    timer.start();
    if (!datasource.readJson(strJson, strError))
        return false;
    figures.dRead = timer.nsecsElapsed() / 1e9;

    CSqliteMemoryDB memoryDb;
    timer.restart();
    memoryDb.RemoveDatabase();
    try {
        memoryDb.openDB();
    } catch (const std::exception& e) {
        strError = QString::fromUtf8(e.what());
        return false;
    }
    if (!memoryDb.createTable(datasource.getFields()) || !memoryDb.pushDataIntoTable(&datasource)) {
        strError = QStringLiteral("loading t_vogPrint failed");
        return false;
    }
    figures.dLoad = timer.nsecsElapsed() / 1e9;

    CVXDb db;
    db.Sqlite->setMomeryDb(&memoryDb);
    db.setType(VXDBTypeSqliteMemory);
    db.setSql(QStringLiteral("select * from t_vogPrint"));
    db.setSort(QStringLiteral("f2 ASC,f1 DESC"));   // a text, then a number
    timer.restart();
    if (!db.Open_Inter(strError))
        return false;
    figures.dOpen = timer.nsecsElapsed() / 1e9;

    timer.restart();
    long lCount = 0;
    db.GetCount(lCount);
    long lWalked = 0;
    qint64 llChecksum = 0;   // reads every value, so the walk cannot be skipped
    while (lCount > 0 && !db.IsEOF()) {
        CVXFields* pFields = nullptr;
        db.GetFields(&pFields);
        if (pFields) {
            for (const CVXField* pField : pFields->m_Items)
                llChecksum += pField->Value.userType();
        }
        db.MoveNext();
        ++lWalked;
    }
    figures.dWalk = timer.nsecsElapsed() / 1e9;
    if (lWalked != nRows || lCount != nRows) {
        strError = QStringLiteral("walked %1 of %2 rows (count %3)").arg(lWalked).arg(nRows).arg(lCount);
        return false;
    }
    figures.dPeakMb = PeakResidentMb();
    if (llChecksum == 0) {
        strError = QStringLiteral("the walk read no value");
        return false;
    }
    memoryDb.RemoveDatabase();
    return true;
}

// Best of kRepeats runs.
bool Run(int nRows, int nFields, Figures& figures, QString& strError)
{
    if (!RunOnce(nRows, nFields, figures, strError))
        return false;
    for (int i = 1; i < kRepeats; ++i) {
        Figures again;
        if (!RunOnce(nRows, nFields, again, strError))
            return false;
        figures.KeepBest(again);
    }
    return true;
}

void Print(int nRows, int nFields, const Figures& f)
{
    std::printf("N = %6d, F = %2d (best of %d): read %.3f s | load %.3f s  sorted open %.3f s  walk %.3f s"
                "  = %.3f s | with read %.3f s | peak RSS %.1f MB\n",
                nRows, nFields, kRepeats, f.dRead, f.dLoad, f.dOpen, f.dWalk, f.Total(), f.TotalWithRead(),
                f.dPeakMb);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The data classes log every open; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    const QStringList args = app.arguments();
    if (args.size() >= 2) {
        const int nRows = args.at(1).toInt();
        const int nFields = args.size() >= 3 ? args.at(2).toInt() : 10;
        if (nRows <= 0 || nFields <= 0) {
            std::fprintf(stderr, "usage: %s [rows [fields]]\n", qPrintable(args.at(0)));
            return 2;
        }
        Figures figures;
        QString strError;
        if (!Run(nRows, nFields, figures, strError)) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(strError));
            return 1;
        }
        Print(nRows, nFields, figures);
        return 0;
    }

    const int nFields = 10;
    Figures small;
    Figures large;
    QString strError;
    if (!Run(10000, nFields, small, strError) || !Run(100000, nFields, large, strError)) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(strError));
        return 1;
    }
    Print(10000, nFields, small);
    Print(100000, nFields, large);
    const double dGrowth = small.Total() > 0 ? large.Total() / small.Total() : 0.0;
    std::printf("100,000 rows: load + sorted open + walk %.3f s (target < %.1f s) %s;"
                " with the data-set reader %.3f s %s\n",
                large.Total(), kTargetSeconds, large.Total() < kTargetSeconds ? "ok" : "OVER",
                large.TotalWithRead(), large.TotalWithRead() < kTargetSeconds ? "ok" : "OVER");
    std::printf("peak resident memory %.1f MB (target < %.0f MB) %s\n", large.dPeakMb, kTargetPeakMb,
                large.dPeakMb < kTargetPeakMb ? "ok" : "OVER");
    const double dGrowthWithRead =
        small.TotalWithRead() > 0 ? large.TotalWithRead() / small.TotalWithRead() : 0.0;
    std::printf("time 100,000 / 10,000 = %.2f (target <= %.0f) %s; with the reader %.2f\n", dGrowth,
                kTargetGrowth, dGrowth <= kTargetGrowth ? "ok" : "OVER", dGrowthWithRead);
    return 0;
}
