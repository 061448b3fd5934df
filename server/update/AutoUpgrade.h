#pragma once
// The update server's three calls: connection test, newest package record and
// package download. Each blocks its caller until the answer is in.

#include "VogHttp.h"

#include <QByteArray>
#include <QString>

class AutoUpgrade
{
public:
    // Chooses the package name every call sends: 0 the desktop build, any
    // other value the other platform's build.
    enum OSType { OSWindows = 0, OSUos = 1 };

    AutoUpgrade() = default;

    void setOsType(const OSType& emType) { m_emOsType = emType; }
    // Callers set the server address here before a call.
    VogHttp& getHttp() { return m_http; }

    bool testConnect(QString& strError);
    // strVersion empty asks for the newest package of any version.
    bool getLastestFileInfo(const QString& strVersion, QByteArray& answer, QString& strError);
    // The package bytes (a zip archive) of that version.
    bool FileContent(const QString& strVersion, QByteArray& answer, QString& strError);

private:
    QString PackageName() const;

    VogHttp m_http;
    OSType m_emOsType = OSWindows;
};
