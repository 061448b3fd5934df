/*
 * Turns the engine's VxEvents signals into ordered text lines and starts runs, so that a test can
 * compare a whole run with a list of strings. The signals reach Add through queued connections, so
 * nothing is recorded until the test thread processes events, which WaitForEnd does. Texts and
 * cache pointers go into parallel lists, the latter for AllFor. A recorder has to exist before the
 * run it watches.
 */
#include "enginetestutil.h"

#include "FixtureServer.h"
#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace EngineTest {

EventRecorder::EventRecorder()
{
    VxEvents* pEvents = VxEvents::get();
    connect(pEvents, &VxEvents::FirstPageComplete, this, [this](void* pCache, int nCode, QString strText) {
        Add(pCache, QStringLiteral("FirstPageComplete %1 %2").arg(nCode).arg(strText), true);
    }, Qt::QueuedConnection);
    connect(pEvents, &VxEvents::NewPageComplete, this, [this](void* pCache, int nPages) {
        Add(pCache, QStringLiteral("NewPageComplete %1").arg(nPages), false);
    }, Qt::QueuedConnection);
    connect(pEvents, &VxEvents::UpdatePageByVXPaper, this, [this](void* pCache, int nFamily) {
        Add(pCache, QStringLiteral("UpdatePageByVXPaper %1").arg(nFamily), true);
    }, Qt::QueuedConnection);
}

void EventRecorder::Add(void* pCache, const QString& strEvent, bool bEnding)
{
    m_events.append(strEvent);
    m_caches.append(pCache);
    if (bEnding)
        ++m_nEndings;
}

// Also true while nothing is recorded, so compare the events first.
bool EventRecorder::AllFor(const void* pCache) const
{
    for (const void* p : m_caches) {
        if (p != pCache)
            return false;
    }
    return true;
}

bool EventRecorder::WaitForEnd(int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // qWait runs the event loop between two looks at the counter; a plain sleep would keep the
    // queued slots from firing.
    while (!Ended() && timer.elapsed() < nTimeoutMs)
        QTest::qWait(10);
    // Anything emitted after the ending event would be a fault: give it the
    // chance to arrive so that the tests see it.
    QTest::qWait(50);
    return Ended();
}

void EventRecorder::Clear()
{
    m_events.clear();
    m_caches.clear();
    m_nEndings = 0;
}

bool StartRun(CVXRJet& jet, CVXRCache& cache, const RunArgs& args, bool& bOk)
{
    return jet.Run(&cache, args.eTemplateSource, args.strTemplate, args.eDataSource, args.strData, args.lFormatType,
                   args.lPageWidth, args.lPageHeight, QString(), QString(), args.bTemplatePost, args.bDataPost, bOk);
}

bool StartRemake(CVXRJet& jet, CVXRCache& cache, bool bReloadData, bool& bOk)
{
    cache.UnRegister();
    jet.setRemake(true);
    jet.setReloadData(bReloadData);
    // A default RunArgs has no template or data place, so the engine must go on with what its
    // earlier run left.
    return StartRun(jet, cache, RunArgs(), bOk);
}

QString Envelope(const QString& strContent)
{
    const QJsonObject envelope{{"success", true}, {"content", strContent}};
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

QString FixtureText(const QString& strName)
{
    // A file that cannot be opened gives an empty text, without an error.
    QFile file(VogTest::FixturePath(QStringLiteral("engine/") + strName));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool ServePlainReport(VogTest::FixtureServer& reports, QString& strError)
{
    using VogTest::FixtureAnswer;
    // The chain stops at the first step that fails, leaving that step's text in strError.
    return reports.Start(strError)
        && reports.SetAnswer(QStringLiteral("/plain.vxr"), FixtureAnswer::Json(Envelope(FixtureText("plain.vxr"))),
                             strError)
        && reports.SetAnswer(QStringLiteral("/data.json"), FixtureAnswer::Json(Envelope(FixtureText("data.json"))),
                             strError);
}

}  // namespace EngineTest
