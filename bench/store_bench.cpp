// Task store under load: 8 processes x 500 status updates (each a read and an
// update of the task row), 2 processes listing the running tasks in a loop,
// and one busy-loop process per core. Prints the status updates per second,
// the slowest single store call (semaphore wait included) and the lost
// updates, which must be 0.
//
// It works in a temporary HOME and TMPDIR of its own, never on the user's
// store: the store's semaphore is made from TMPDIR when the program starts,
// so the program runs itself again with the two set.

#include "storeload.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const char* const kIsolatedMark = "VOG_STORE_BENCH_ISOLATED";

int RunIsolated()
{
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        QTextStream(stderr) << "cannot make a temporary folder\n";
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), sandbox.path());
    env.insert(QStringLiteral("TMPDIR"), sandbox.path());
    env.insert(QString::fromLatin1(kIsolatedMark), QStringLiteral("1"));
    QProcess self;
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::ForwardedChannels);
    self.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!self.waitForFinished(-1) || self.exitStatus() != QProcess::NormalExit)
        return 1;
    return self.exitCode();
}

int RunLoad()
{
    // The store logs every statement at debug level; the figures are what matters here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const StoreLoadForm form;
    StoreLoad load(QStringLiteral(VOG_STOREWORKER_PROGRAM));
    StoreLoadResult result;
    QString strError;
    const bool bRan = load.Run(form, result, strError);
    QTextStream out(stdout);
    out << "store load: " << form.nUpdaters << " updaters x " << form.nUpdatesEach << " updates, "
        << form.nReaders << " list readers, every core busy\n";
    if (!bRan) {
        out << "failed: " << strError << "\n" << QString::fromUtf8(result.workerErrors);
        return 1;
    }
    const int nUpdates = form.nUpdaters * form.nUpdatesEach;
    out << "  elapsed          " << result.nElapsedMs << " ms\n"
        << "  updates/second   " << QString::number(nUpdates * 1000.0 / std::max<qint64>(1, result.nElapsedMs), 'f', 1)
        << "\n"
        << "  slowest call     " << QString::number(result.nSlowestUs / 1000.0, 'f', 1) << " ms\n"
        << "  list reads       " << result.nReaderCalls << "\n"
        << "  lost updates     " << result.nLostUpdates << "\n"
        << "  locked messages  " << result.workerErrors.count("database is locked") << "\n"
        << "  busy retries     " << result.workerErrors.count("task store busy, retrying") << "\n";
    return result.nLostUpdates == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return qEnvironmentVariableIsSet(kIsolatedMark) ? RunLoad() : RunIsolated();
}
