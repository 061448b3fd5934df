// Layout benchmark: a detail-only report of eight objects per record (seven
// fields and one calculated expression) over N rows of 10 fields. Prints the
// time to the first page, the total time to the ending event, the pages made,
// pages per second and the peak resident memory.
//
//   bench_layout              N = 10,000 and 100,000 (three runs each)
//   bench_layout 50000        one run of N rows
//   bench_layout --million    100,000 and 1,000,000 rows, once each

#include "support/layoutbench.h"

#include <QByteArray>
#include <QString>

namespace {

const int kFields = 10;

QByteArray Template()
{
    QString strObjects;
    for (int i = 0; i < 7; ++i)
        strObjects += QStringLiteral("<O Left=\"%1\" Top=\"0\" Width=\"1400\" Height=\"300\" Calculated=\"1\" "
                                     "Text=\"f%2\" Name=\"o%2\"/>\n")
                          .arg(i * 1400)
                          .arg(i);
    strObjects += QStringLiteral("<O Left=\"9800\" Top=\"0\" Width=\"1400\" Height=\"300\" Calculated=\"1\" "
                                 "Text=\"f7 * 2 + f8\" Name=\"calc\"/>\n");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report><Sections><Detail Height=\"300\">"
                          "<Os>%1</Os></Detail></Sections></Report>\n")
        .arg(strObjects)
        .toUtf8();
}

// Written as text: a JSON tree of a million rows would take more memory
// than the layout it feeds, and its peak would be counted as the engine's.
QByteArray Data(int nRows)
{
    QByteArray data = "{\"fields\":[";
    for (int f = 0; f < kFields; ++f) {
        if (f > 0)
            data += ',';
        data += QStringLiteral(R"({"name":"f%1","type":%2})").arg(f).arg(f < 7 ? 0 : 3).toUtf8();
    }
    data += "],\"datas\":[";
    for (int r = 0; r < nRows; ++r) {
        data += r > 0 ? ",[" : "[";
        for (int f = 0; f < kFields; ++f) {
            if (f > 0)
                data += ',';
            if (f < 7)
                data += "\"r" + QByteArray::number(r) + 'c' + QByteArray::number(f) + '"';
            else
                data += QByteArray::number(r + f);
        }
        data += ']';
    }
    data += "]}";
    return data;
}

}  // namespace

int main(int argc, char* argv[])
{
    return RunLayoutBenchmark(argc, argv, {"bench_layout", Template(), Data, 8, 1.5, 250});
}
