#pragma once
// What the engine tests share: a recorder of the VxEvents signals and a short
// way to start a run.

#include "jet/VXR/VXRJet.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace VogTest {
class FixtureServer;
}

class CVXRCache;

namespace EngineTest {

// Records every VxEvents signal of the engine on the test thread, as
// "FirstPageComplete <code> <text>", "NewPageComplete <pages>" or
// "UpdatePageByVXPaper <family>". Queued: the worker emits on its own thread.
class EventRecorder : public QObject
{
public:
    EventRecorder();

    QStringList Events() const { return m_events; }
    // True once an ending event (FirstPageComplete or UpdatePageByVXPaper) arrived.
    bool Ended() const { return m_nEndings > 0; }
    int Endings() const { return m_nEndings; }
    // Every event named this cache.
    bool AllFor(const void* pCache) const;
    // Waits (processing events) for the ending event; false after nTimeoutMs.
    bool WaitForEnd(int nTimeoutMs = 30000);
    void Clear();

private:
    void Add(void* pCache, const QString& strEvent, bool bEnding);

    QStringList m_events;
    QList<const void*> m_caches;
    int m_nEndings = 0;
};

struct RunArgs
{
    EM_FileSourceType eTemplateSource = FileSourceLocal;
    QString strTemplate;
    EM_FileSourceType eDataSource = FileSourceLocal;
    QString strData;
    long lFormatType = 0;
    long lPageWidth = 12000;
    long lPageHeight = 15000;
    bool bTemplatePost = false;
    bool bDataPost = false;
};

// Run with the arguments; returns Run's result, bOk in bOk.
bool StartRun(CVXRJet& jet, CVXRCache& cache, const RunArgs& args, bool& bOk);

// The next run of the same engine as a remake, with empty places: the cache is
// emptied first; bReloadData reads the data again. Returns Run's result.
bool StartRemake(CVXRJet& jet, CVXRCache& cache, bool bReloadData, bool& bOk);

// A reply envelope of the report server around a content text.
QString Envelope(const QString& strContent);

// The whole text of a fixture file below tests/fixtures/engine.
QString FixtureText(const QString& strName);

// Starts the fixture report server answering /plain.vxr and /data.json with
// the fixture template and its data, each in the report server's envelope.
bool ServePlainReport(VogTest::FixtureServer& reports, QString& strError);

}  // namespace EngineTest
