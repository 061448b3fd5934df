#pragma once
// The checks a downloaded update package passes before anything is written,
// and its unpacking. The package comes from a server the user named, so every
// entry is checked before the first one is written: an archive with one bad
// entry writes nothing, and nothing is ever written outside its folder.

#include <QByteArray>
#include <QString>

class UpdatePackage
{
public:
    struct Limits
    {
        qint64 nMaxEntryBytes = 256ll * 1024 * 1024;
        qint64 nMaxTotalBytes = 1024ll * 1024 * 1024;
        int nMaxNameBytes = 4096;   // an entry name as stored
        int nMaxNameDepth = 64;     // folders an entry makes below the root, itself included when a folder
    };

    UpdatePackage() = default;
    explicit UpdatePackage(const Limits& limits) : m_limits(limits) {}

    // The package's MD5 must equal strMd5 (hexadecimal, any case); an empty
    // strMd5 matches nothing.
    static bool MatchesChecksum(const QByteArray& package, const QString& strMd5, QString& strError);
    // A file name of letters, digits, ".", "_" and "-" only, and not "." or "..".
    static bool IsPlainFileName(const QString& strName);

    // Writes the entries of strZipFile below strFolder: directories and regular
    // files only, none with a name over the limits of length and depth (checked
    // first), an absolute name, a ".." step, a name used twice or one the file
    // system cannot hold (a part over 255 bytes, a path over 4095), none over
    // the limits of size (counted on the inflated bytes), none replacing a file
    // that exists, each holding its stated size and checksum. A package with
    // one bad entry writes nothing; a write that fails all the same (a full
    // disk) takes back what the package wrote.
    bool Unpack(const QString& strZipFile, const QString& strFolder, QString& strError);
    // How many times the last Unpack looked at a path on the disk: each folder
    // once, however many entries lie below it, and a few looks per entry.
    int PathLooks() const { return m_nPathLooks; }

private:
    Limits m_limits;
    int m_nPathLooks = 0;
};
