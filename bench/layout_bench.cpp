// Layout benchmark: a detail-only report of eight objects per record (seven
// fields and one calculated expression) over N rows of 10 fields. Prints the
// time to the first page, the total time to the ending event, the pages made,
// pages per second and the peak resident memory.
//
//   bench_layout              N = 10,000 and 100,000 (three runs each)
//   bench_layout 50000        one run of N rows

#include "support/layoutbench.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

QByteArray Data(int nRows)
{
    QJsonArray fields;
    for (int f = 0; f < kFields; ++f)
        fields.append(QJsonObject{{"name", QStringLiteral("f%1").arg(f)}, {"type", f < 7 ? 0 : 3}});
    QJsonArray rows;
    for (int r = 0; r < nRows; ++r) {
        QJsonArray row;
        for (int f = 0; f < kFields; ++f) {
            if (f < 7)
                row.append(QStringLiteral("r%1c%2").arg(r).arg(f));
            else
                row.append(r + f);
        }
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{"fields", fields}, {"datas", rows}}).toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char* argv[])
{
    return RunLayoutBenchmark(argc, argv, {"bench_layout", Template(), Data});
}
