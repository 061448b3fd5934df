#pragma once
// The customised configuration of a template: printed-object positions and page
// settings that the report server keeps for the user.

#include <QByteArray>
#include <QString>

// Fetches the configuration from its get address and unpacks the answer
// envelope; every failure is logged and leaves both texts empty, so the task
// goes on with the template's own layout.
class CustomConfLoader
{
public:
    struct Result
    {
        QString strPosition;   // objects XML
        QString strPaper;      // paper XML
    };

    static Result Fetch(const QString& strUrl);
    // The envelope's "content": Base64 of a JSON object with Base64 "position" and "paper".
    static Result Read(const QByteArray& reply);

private:
    // Base64 to text, read as UTF-8 up to the first zero byte.
    static QString DecodeText(const QString& strBase64);
};
