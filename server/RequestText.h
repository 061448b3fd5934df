#pragma once
// Reading the text of one request: its kind, the request JSON and JSONP name of
// the GET and POST forms, the headers the origin check needs, and when the
// request has fully arrived.

#include <QByteArray>
#include <QString>

class CRequestText
{
public:
    // The request text: the bytes up to the first NUL, read as UTF-8.
    static QString TextOf(const QByteArray& data);

    static bool IsPreflight(const QString& strText);
    static bool IsGetForm(const QString& strText);

    // Both return the request JSON (empty when none is found) and hand out the
    // JSONP name, already checked: a name that is not a plain identifier comes
    // out empty.
    static QString GetReqParamsFromGETReqData(const QByteArray& data, QString& strCallback);
    static QString GetReqParamsFromPOSTReqData(const QByteArray& data, QString& strCallback);

    // The value of the first header of that name (compared without case);
    // false when the request has no such header.
    static bool HeaderValue(const QString& strText, const QString& strName, QString& strValue);

    // Method and path without the query, for the log: queries and bodies carry
    // credentials.
    static QString Summary(const QString& strText);

    // True once the header block has ended and the body its Content-Length
    // announces has arrived. A request without this framing ends at a pause.
    static bool IsComplete(const QByteArray& data);
    // The length the header block announces for the body; -1 when the header
    // block has not ended or announces none.
    static qint64 DeclaredLength(const QByteArray& data);
};
