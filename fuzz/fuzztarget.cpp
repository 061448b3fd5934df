#include "fuzztarget.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace vog::fuzz {

namespace {

std::map<std::string, TargetFunction>& Registry()
{
    // Made on first use: the registrations run from other files' static
    // initialisers, in no order.
    static std::map<std::string, TargetFunction> registry;
    return registry;
}

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

QTemporaryDir& ProcessDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vogfuzz-XXXXXX"));
    return dir;
}

void SetUp()
{
    QTemporaryDir& dir = ProcessDir();
    if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("home")) || !QDir(dir.path()).mkpath(QStringLiteral("tmp"))) {
        std::fprintf(stderr, "vogfuzz: no temporary folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    // Before Qt is set up: it reads HOME and TMPDIR for its own paths.
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VOG_FUZZ_VERBOSE"))
        qInstallMessageHandler(DropMessage);
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "vogfuzz";
    static char* argv[] = {arg0, nullptr};
    // Never deleted: it lives as long as the process, as a program's would,
    // and the leak check sees it reachable.
    new QApplication(argc, argv);
}

}  // namespace

const std::map<std::string, TargetFunction>& Targets()
{
    return Registry();
}

Registration::Registration(const char* pszName, TargetFunction function)
{
    Registry().emplace(pszName, function);
}

void EnsureApplication()
{
    static const bool bReady = (SetUp(), true);
    (void)bReady;   // the initialiser runs the set-up once
}

QString TempDir()
{
    EnsureApplication();
    return ProcessDir().filePath(QStringLiteral("tmp"));
}

}  // namespace vog::fuzz
