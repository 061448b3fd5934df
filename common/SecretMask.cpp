#include "SecretMask.h"

#include "SecretScanner.h"

#include <QUrl>

namespace SecretMask {

QString Address(const QString& strUrl)
{
    return SecretScanner(strUrl, SecretScanner::Find::AddressesAndKeys).LeadingAddress();
}

QString NamedAddress(const QString& strUrl)
{
    // The display form already leaves the password out; the name goes in Address.
    return Address(QUrl::fromUserInput(strUrl).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment));
}

QString NetworkErrorText(const QString& strText, const QUrl& url, const QString& strNamed)
{
    if (url.isEmpty())   // an empty text would be "found" between every two characters
        return strText;
    QString strResult = strText;
    for (const QString& strForm : {url.toString(), url.toDisplayString(), url.toString(QUrl::FullyEncoded)})
        strResult.replace(strForm, strNamed);
    return strResult;
}

QString Text(const QString& strText) { return SecretScanner(strText, SecretScanner::Find::AddressesAndKeys).Text(); }

QString FirstOfText(const QString& strText, int nMostChars)
{
    return SecretScanner(strText, SecretScanner::Find::AddressesAndKeys).Text(qMax(nMostChars, 0));
}

}  // namespace SecretMask
