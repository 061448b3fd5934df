// Fuzz target "templates": report and book templates and their JSON data sets,
// through the template road's readers and the layout of the first page.
//
// The first byte of an input tells what the rest is:
//   bits 0-1  0: a template (laid out with a small fixed data set)
//             1: a data set (laid out with a small fixed template)
//             2, 3: a template, the separator line "\n--data--\n", a data set
//   bit 2     the template is a book template (.bok) instead of a report (.vxr)
//   bit 3     each text comes inside the report server's reply envelope
//             ({"success": true, "content": ...}), as the URL road reads it
// Seeds start with the characters '0'..'6' and '8'..'>' for these choices.
//
// Every data set is also read on its own twice: as given and behind a byte
// order mark, which only Qt's JSON reader skips. The data set reader's fast
// path for the plain shape promises to give exactly what Qt's reader gives,
// so the two readings must agree; a difference aborts.

#include "fuzztarget.h"

#include "VxEvents.h"
#include "jet/VXR/VXRJet.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/pages/CVXRCache.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Any source other than URL, file and inline data set: the place text is the
// content itself.
const auto kTextSource = static_cast<EM_FileSourceType>(2);
const long kReportFormat = 0;
const long kBookFormat = 9;
const long kPageWidth = 12000;    // twips, as reportdump lays out
const long kPageHeight = 15000;
const int kScriptTimeLimitMs = 50;
// A run still going after this is cancelled, as a user would: its scripts
// and SQL stop soon after. A run that does not end on the cancel is a finding.
const int kRunCancelMs = 300;
// Far above what libFuzzer's -timeout allows: in the replay test, where no
// such timeout runs, a run that never ends fails here instead of hanging.
const int kRunEndLimitMs = 20000;
// Larger data sets only cost the in-memory table's load time per input.
const size_t kMaxTemplateInputBytes = 128 * 1024;
const QByteArray kSeparator("\n--data--\n");
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

const char* const kFixedReport = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Report PageStart="1">
  <Sections>
    <Detail Name="d" Height="300">
      <Os>
        <O Left="0" Top="0" Width="2000" Height="300" Calculated="1" Text="name" Name="name"/>
        <O Left="2000" Top="0" Width="2000" Height="300" Calculated="1" Text="Sum(id)" Name="total"/>
      </Os>
    </Detail>
    <ReportHeader Name="rh" Height="0"/>
    <ReportFooter Name="rf" Height="0"/>
    <PageHeader Name="ph" Height="0"/>
    <PageFooter Name="pf" Height="0"/>
  </Sections>
  <Groups>
    <Group GroupBy="city" Sort="1"/>
  </Groups>
</Report>
)xml";

const char* const kFixedBook = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Papers>
  <Paper>
    <VXPaper PaperSize="11" Orientation="1"/>
    <Os>
      <O Left="100" Top="100" Width="3000" Height="400" Name="name" Text=""/>
    </Os>
  </Paper>
</Papers>
)xml";

const char* const kFixedData =
    R"({"fields": [{"name": "id", "type": 3}, {"name": "name", "type": 0}, {"name": "city", "type": 0}],)"
    R"( "datas": [[1, "a", "x"], [2, "b", "y"], [3, "c", "x"]]})";

struct Input
{
    bool bBook = false;
    QByteArray templateText;
    QByteArray dataText;
    bool bTemplateGiven = false;   // else the fixed one
    bool bDataGiven = false;
};

// The content the URL road takes out of a reply envelope; false when the
// envelope is refused.
bool Unwrapped(CVXRJet& jet, QByteArray& text)
{
    QString strContent;
    QString strError;
    if (!jet.ParseJson(text, strContent, strError))
        return false;
    text = strContent.toUtf8();
    return true;
}

Input Split(const uint8_t* data, size_t size)
{
    const uint8_t nChoice = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    Input input;
    input.bBook = (nChoice & 4) != 0;
    input.templateText = input.bBook ? kFixedBook : kFixedReport;
    input.dataText = kFixedData;
    switch (nChoice & 3) {
    case 0:
        input.templateText = rest;
        input.bTemplateGiven = true;
        break;
    case 1:
        input.dataText = rest;
        input.bDataGiven = true;
        break;
    default: {
        input.bTemplateGiven = input.bDataGiven = true;
        const int nSeparator = rest.indexOf(kSeparator);
        input.templateText = nSeparator < 0 ? rest : rest.left(nSeparator);
        input.dataText = nSeparator < 0 ? QByteArray() : rest.mid(nSeparator + kSeparator.size());
        break;
    }
    }
    return input;
}

[[noreturn]] void Fail(const char* szWhat)
{
    std::fprintf(stderr, "templates: %s\n", szWhat);
    std::abort();
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    if (a.type() != b.type())
        return false;
    // Bit for bit: a double that differs in its last place is a difference.
    if (a.type() == QVariant::Double) {
        const double dA = a.toDouble();
        const double dB = b.toDouble();
        return std::memcmp(&dA, &dB, sizeof dA) == 0;
    }
    return a == b;
}

// The two readings of one data set agree in success, fields, rows and cells.
void CompareReadings(const QByteArray& text)
{
    if (text.startsWith(kByteOrderMark))
        return;   // a second mark would be a syntax error for Qt's reader
    CVXRDatasource plain;
    CVXRDatasource marked;
    QString strError;
    const bool bPlain = plain.readJsonUtf8(text, strError);
    const bool bMarked = marked.readJsonUtf8(kByteOrderMark + text, strError);
    if (bPlain != bMarked)
        Fail("the data set reads differently behind a byte order mark (success)");
    const int nFields = plain.getFields()->getFields().m_Items.size();
    if (nFields != marked.getFields()->getFields().m_Items.size())
        Fail("the data set reads differently behind a byte order mark (field count)");
    for (int i = 0; i < nFields; ++i) {
        const CVXRField* pA = plain.getFiled(i);
        const CVXRField* pB = marked.getFiled(i);
        if (pA->getName() != pB->getName() || pA->getType() != pB->getType())
            Fail("the data set reads differently behind a byte order mark (field)");
    }
    if (plain.rowCount() != marked.rowCount())
        Fail("the data set reads differently behind a byte order mark (row count)");
    for (int nRow = 0; nRow < plain.rowCount(); ++nRow) {
        // One past the fields too: a cell beyond them must be missing in both.
        for (int nField = 0; nField <= nFields + 1; ++nField) {
            QVariant a;
            QVariant b;
            const bool bA = plain.cellValue(nRow, nField, a);
            const bool bB = marked.cellValue(nRow, nField, b);
            if (bA != bB || (bA && !SameValue(a, b)))
                Fail("the data set reads differently behind a byte order mark (cell)");
        }
    }
}

// Lays the template out with the data set until a second page is made, the
// run is cancelled for taking too long, or it ends otherwise. The engine runs
// on its own worker; its events arrive here queued, as in the print client.
// Every call of Run ends in exactly one ending event, and nothing of a run
// comes after its ending event.
void LayOutFirstPage(const Input& input)
{
    CVXRCache cache;
    auto pJet = std::make_unique<CVXRJet>();
    CVXRJet& jet = *pJet;
    jet.setScriptTimeLimit(kScriptTimeLimitMs);
    const long lFormat = input.bBook ? kBookFormat : kReportFormat;

    QObject receiver;
    QEventLoop loop;
    int nRuns = 0;      // calls of Run
    int nEndings = 0;   // ending events that arrived
    const auto arrived = [&](bool bEnding) {
        if (nEndings >= nRuns)
            Fail("an event of the run came after its ending event");
        if (bEnding)
            ++nEndings;
    };
    VxEvents* pEvents = VxEvents::get();
    // On the worker, at once: the first page is enough, and the rest of a
    // long layout would only cost time. A second page is let come, so that a
    // report of one page runs to its own end.
    QObject::connect(pEvents, &VxEvents::NewPageComplete, &receiver, [&jet, &cache](void* pCache, int nPages) {
        if (pCache == &cache && nPages > 1)
            jet.Cancel();
    }, Qt::DirectConnection);
    QObject::connect(pEvents, &VxEvents::NewPageComplete, &receiver, [&](void* pCache, int) {
        if (pCache == &cache)
            arrived(false);
    }, Qt::QueuedConnection);
    QObject::connect(pEvents, &VxEvents::FirstPageComplete, &receiver, [&](void* pCache, int, QString) {
        if (pCache != &cache && pCache != nullptr)
            return;
        arrived(true);
        loop.quit();
    }, Qt::QueuedConnection);
    QObject::connect(pEvents, &VxEvents::UpdatePageByVXPaper, &receiver, [&](void* pCache, int) {
        if (pCache != &cache)
            return;
        arrived(true);
        // The paper is settled: the second pass lays the loaded template out.
        ++nRuns;
        bool bOk = false;
        if (!jet.Run(&cache, FileSourceLocal, QString(), FileSourceLocal, QString(), lFormat, kPageWidth,
                     kPageHeight, QString(), QString(), false, false, bOk))
            Fail("the second pass was refused");
    }, Qt::QueuedConnection);

    ++nRuns;
    bool bOk = false;
    // A refusal (an empty template) has sent its ending event already.
    if (jet.Run(&cache, kTextSource, QString::fromUtf8(input.templateText), kTextSource,
                QString::fromUtf8(input.dataText), lFormat, kPageWidth, kPageHeight, QString(), QString(), false,
                false, bOk)) {
        // Again on every tick: the second pass after the paper is a run of its own.
        QTimer cancelTimer;
        QObject::connect(&cancelTimer, &QTimer::timeout, &receiver, [&jet] { jet.Cancel(); });
        cancelTimer.start(kRunCancelMs);
        QTimer endLimit;
        QObject::connect(&endLimit, &QTimer::timeout, &receiver, [] { Fail("the run did not end"); });
        endLimit.start(kRunEndLimitMs);
        loop.exec();
    }
    // The worker ends with the engine; then every event it sent is here.
    pJet.reset();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    if (nEndings != nRuns)
        Fail("a run did not end with exactly one ending event");
}

}  // namespace

VOG_FUZZ_TARGET(templates)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxTemplateInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    Input input = Split(data, size);
    if (data[0] & 8) {
        CVXRJet envelopeReader;   // ParseJson keeps no state
        if ((input.bTemplateGiven && !Unwrapped(envelopeReader, input.templateText))
            || (input.bDataGiven && !Unwrapped(envelopeReader, input.dataText)))
            return 0;
    }
    CompareReadings(input.dataText);
    LayOutFirstPage(input);
    return 0;
}
