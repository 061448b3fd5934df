#pragma once
// Which web pages may use the print service. A request must name the service
// itself as its Host, whatever its origin: a page whose own host name was made
// to point at 127.0.0.1 still sends that name, and is refused. A page's origin
// comes from its Origin header, else from its Referer; a request without
// either, and without browser fetch metadata, comes from a local program and
// is allowed. Allowed and refused origins are kept in
// ~/.vogprint/VogServer.ini, where an administrator may also list them in
// advance:
//
//   [Origins]
//   allowed=http://intranet.example:8080, https://reports.example
//   refused=http://other.example

#include <QString>

class COriginGuard
{
public:
    enum EmVerdict {
        Allowed,
        Refused,
        Unknown,   // not listed: the user is asked
    };

    explicit COriginGuard(const QString& strSettingsPath = DefaultSettingsPath());

    static QString DefaultSettingsPath();

    // The origin a request speaks for, from its headers (the request text).
    // Empty with bLocal set for a request from a local program; empty without
    // bLocal for a browser request that names no origin.
    static QString OriginOf(const QString& strRequestText, bool& bLocal);

    // False with the host named when the request's Host header names another
    // host than 127.0.0.1, localhost or [::1], with port 20200 or none. A
    // request without Host passes: every browser sends one, so only a local
    // program leaves it out.
    static bool NamesThisService(const QString& strRequestText, QString& strHost);

    // Refused wins when an origin is listed twice; the file is read anew when
    // it has changed.
    EmVerdict Check(const QString& strOrigin) const;
    void Remember(const QString& strOrigin, bool bAllowed);

private:
    QString m_strSettingsPath;
};
