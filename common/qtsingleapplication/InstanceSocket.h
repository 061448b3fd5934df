#pragma once
// Where the copy of a program that runs listens for the arguments of later
// starts, and where those connect: a local socket in the user's own folder,
// named through the folder's descriptor (/proc/self/fd/N/<name>), so that a
// home of any length is reached within a socket name's 108 bytes. Where the
// folder cannot be used (another user's, not a folder), a name in the
// kernel's abstract space derived from the folder: the kernel lets one socket
// hold a name, so its holder is what tells a later start that a copy runs.
// Peers prove who they are with SO_PEERCRED on either kind.

#include <QString>
#include <sys/socket.h>
#include <sys/un.h>

class InstanceSocket
{
public:
    // The socket named strName in the folder the descriptor (O_PATH) opens;
    // the descriptor stays the caller's.
    static InstanceSocket InFolder(int nFolder, const QString& strName);
    // The abstract name for the folder and name.
    static InstanceSocket Abstract(const QString& strFolder, const QString& strName);

    // A socket listening at the name, the user's alone; -1 with why (errno
    // EADDRINUSE where another socket holds an abstract name). In a folder,
    // what is at the name is replaced: the caller holds the lock that decides
    // who listens there.
    int Listen(QString& strError) const;
    // A socket connected to the one listening at the name; -1 with why.
    int Connect(QString& strError) const;

    // The name as a person reads it in a log line.
    QString Text() const { return m_strText; }

private:
    InstanceSocket() = default;

    sockaddr_un m_address{};
    socklen_t m_nLength = 0;
    int m_nFolder = -1;      // for a name in a folder
    QString m_strName;
    QString m_strText;
};
