// Helper process for the task store tests: works on the store of its HOME, under
// the semaphore of its TMPDIR, like one of the real programs would.
//   storeworker update <taskUUID> <count>   read-modify-write the task's pid count times
//   storeworker read <taskUUID>             one read of the task
// Exit code 0 when every operation succeeded, 1 on the first failure.

#include "VogDB.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

bool ReadTask(const QString& strTaskUUID, const std::shared_ptr<CRequestInfo>& pInfo)
{
    VogDB db;
    return db.Open() && db.ReadRequestInfo(pInfo, QStringLiteral("TaskUUID = ?"), {strTaskUUID});
}

bool IncrementPid(const QString& strTaskUUID)
{
    auto pInfo = std::make_shared<CRequestInfo>();
    if (!ReadTask(strTaskUUID, pInfo))
        return false;
    pInfo->SetPrintPID(pInfo->GetPrintPID() + 1);
    VogDB db;
    const bool bOk = db.Open() && db.UpdateRequestInfo(*pInfo);
    db.Close();
    return bOk;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() >= 4 && args[1] == QLatin1String("update")) {
        const int nCount = args[3].toInt();
        for (int i = 0; i < nCount; ++i) {
            if (!IncrementPid(args[2])) {
                err << "update " << i << " failed\n";
                return 1;
            }
        }
        return 0;
    }
    if (args.size() >= 3 && args[1] == QLatin1String("read"))
        return ReadTask(args[2], std::make_shared<CRequestInfo>()) ? 0 : 1;
    err << "usage: storeworker update <taskUUID> <count> | read <taskUUID>\n";
    return 2;
}
