// Helper process of the tests of a held task store: holds the store of its
// HOME (and the semaphore of its TMPDIR) as a program outside ours would.
//   storeholder file [ms]    the file's exclusive lock, as a database tool's
//                            open transaction holds it; prints "locked", then
//                            holds it for ms (default: until killed, at most
//                            ten minutes) and prints "released"
//   storeholder semaphore    takes the store's semaphore the way any Qt
//                            program takes it (QSystemSemaphore), prints
//                            "held" and stops itself, as Ctrl+Z in a
//                            terminal or a debugger stops a program; once
//                            continued, gives it back and prints "released"
// The kernel frees both the lock and the semaphore when the holder is killed.

#include "VogDB.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSystemSemaphore>
#include <QTextStream>
#include <QThread>

#include <csignal>

namespace {

const int kLongestHoldMs = 10 * 60 * 1000;

void Say(const char* pszWord)
{
    QTextStream(stdout) << pszWord << "\n" << Qt::flush;
}

int HoldFile(int nHoldMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(VogDB::DefaultFilePath());
    QSqlQuery query(db);
    if (!db.open() || !query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        QTextStream(stderr) << "cannot lock the store: " << db.lastError().text() << " " << query.lastError().text()
                            << "\n";
        return 1;
    }
    Say("locked");
    QThread::msleep(static_cast<unsigned long>(nHoldMs));
    query.exec(QStringLiteral("ROLLBACK"));
    Say("released");
    return 0;
}

int HoldSemaphore()
{
    QSystemSemaphore semaphore(VogDB::SemaphoreKey(), 1, QSystemSemaphore::Open);
    if (!semaphore.acquire()) {
        QTextStream(stderr) << "cannot take the semaphore: " << semaphore.errorString() << "\n";
        return 1;
    }
    Say("held");
    ::raise(SIGSTOP);
    semaphore.release();
    Say("released");
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args[1] == QLatin1String("file"))
        return HoldFile(args.size() >= 3 ? args[2].toInt() : kLongestHoldMs);
    if (args.size() >= 2 && args[1] == QLatin1String("semaphore"))
        return HoldSemaphore();
    QTextStream(stderr) << "usage: storeholder file [ms] | semaphore\n";
    return 2;
}
