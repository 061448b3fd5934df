#pragma once
// File-type codes that name a task's input, shared by the print service and the
// print client.

#include <QString>

extern const QString gVXRFileType;   // "vxr": report template plus JSON data set
extern const QString gBOKFileType;   // "bok": book template
extern const QString gRSXFileType;   // "rsx": finished result computed by the report server

// The kind of input being laid out, previewed, printed or exported; the values
// are the codes of the request description.
enum EmPrintDataSourceType {
    PrintDataSourceReport = 0,   // report template (vxr)
    PrintDataSourceBook = 1,     // book template (bok)
    PrintDataSourceResult = 2,   // finished result (rsx)
};
