#pragma once
// One headless Chromium showing one page, with a fresh profile, stopped by its
// process id; for tests in which a real browser page calls the print service.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace VogTest {

class Browser
{
public:
    // A cold browser start and its page on a loaded machine.
    static int PageWaitMs();

    Browser() = default;
    ~Browser() { Stop(); }
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    bool Open(const QString& strUrl, QString& strError);
    void Stop();
    QString Output();   // what the browser wrote so far

private:
    QTemporaryDir m_profile{QStringLiteral("/tmp/vogbrowser-XXXXXX")};
    QProcess m_process;
};

}  // namespace VogTest
