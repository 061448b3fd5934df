#pragma once
// The file a PDF export writes, written safely in any folder.
//
// The bytes go through one descriptor into a file of the export's own in the
// target's folder, without a name where the file system allows it (else under
// a name of its own, ".vogexport-<pid>-...", which only its user may open and
// which the next export into the folder removes once no process holds it
// locked), and the file takes the target's place in one step once it is
// whole: an earlier file stays as it was until then, and a killed export
// leaves nothing behind. Nothing is ever opened by the target's name but in
// the one case below, so a link planted there is never followed: it is
// replaced itself, as any other file, and the export fails, naming the
// target, when what took the target's place is not its own file. A new
// file's mode follows the umask; a file replaced keeps its mode, its access
// ACL and, where the user may give it, its group, and never gives more than
// it gave. A folder that takes no new file still lets an existing file be
// written over (opened without following a link): the new file is written
// whole in the temporary folder first, and room for all of it is taken in
// the earlier file before its first byte is written over, so a full disk or
// quota leaves the earlier file as it was. An append-only folder takes a new
// file under the target's name, but replaces no earlier file and is given no
// name of the export's own, which it would keep. No road needs /proc. Every
// error text names the target.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

struct stat;

class ExportTarget
{
public:
    explicit ExportTarget(const QString& strPath);
    // A file not committed is gone with it.
    ~ExportTarget();
    ExportTarget(const ExportTarget&) = delete;
    ExportTarget& operator=(const ExportTarget&) = delete;

    // Opens the folder and the export's own file in it; false with the
    // reason when the folder does not take the file.
    bool Open(QString& strError);
    // What the export writes to (open after Open).
    QFile& device() { return m_file; }
    const QString& path() const { return m_strPath; }
    QString folder() const;
    // Drops what was written, to write the file anew.
    bool Rewind(QString& strError);
    // Writes the file out to the disk and puts it in the target's place.
    bool Commit(QString& strError);

private:
    enum class Way { Unnamed, Named, Direct };
    // How the unnamed file gets a name: by its descriptor where the system
    // allows it, else through the descriptor's entry in /proc.
    enum class Link { ByDescriptor, ThroughProc };

    // The export's file without a name, locked; -1 with errno EOPNOTSUPP
    // also where this process could not give it a name.
    int OpenUnnamed();
    bool ChooseLink(int nFile);
    // Links the unnamed file under the name; errno set when false.
    bool LinkAs(const QByteArray& name) const;
    void GiveFinalPermissions();
    void KeepPermissionsOf(const struct stat& target);
    // What a new file in the folder gets: 0666 less the umask, or what a
    // default ACL of the folder gives.
    mode_t NewFileMode() const;
    bool PutInPlace(QString& strError);
    // Way::Direct: opens the earlier file, to be written over, and the file
    // in the temporary folder the export writes first; false with the cause.
    bool OpenInPlace(QString& strCause);
    // Way::Direct: the export's file over the earlier file's bytes.
    bool WriteInPlace(QString& strError);
    // Puts the file at the target's name: 0, or the cause.
    int MoveIn();
    QString Failed(const QString& strCause) const;
    QString CannotStart(const QString& strCause) const;

    const QString m_strPath;
    QByteArray m_name;        // the target's name in its folder
    int m_nFolder = -1;
    int m_nFile = -1;         // what the export writes (Way::Direct: a file in the temporary folder)
    int m_nInPlace = -1;      // Way::Direct: the earlier file, written over at the commit
    bool m_bRemovable = true; // the folder lets a name in it go
    Way m_emWay = Way::Unnamed;
    Link m_emLink = Link::ByDescriptor;
    QByteArray m_ownName;     // Way::Named: the file's name until it takes the target's
    QFile m_file;             // on m_nFile
    bool m_bCommitted = false;
};
