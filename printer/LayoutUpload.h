#pragma once
// The edited layout and the page settings, sent to the report server's
// customised-configuration update address as the form field printCustomContent.

#include <QString>

namespace LayoutUpload {

enum class Outcome {
    Accepted,   // the server answered "success" true
    Refused,    // "success" false or missing; the error text holds msg and code
    NotJson,    // an answer that is no JSON object: nothing to report
    Failed,     // network error, HTTP error status or redirect; the error text says which
};

// Base64 of the indented JSON object {"paper", "position"}, whose members are
// the Base64 of the UTF-8 paper XML and layout XML.
QString ContentValue(const QString& strPaperXml, const QString& strLayoutXml);

// One POST of the value to the address as a percent-encoded form body.
Outcome Send(const QString& strUrl, const QString& strValue, QString& strError);

}  // namespace LayoutUpload
