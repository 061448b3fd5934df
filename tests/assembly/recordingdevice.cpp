/*
 * Turns paint calls into lists that a test can read, instead of pixels. The painter reports its
 * state first: updateState keeps the transform and the pen colour, and the draw calls use them to
 * map their coordinates and append to the lists.
 */
#include "recordingdevice.h"

#include <QPaintEngineState>
#include <QtMath>

RecordingEngine::RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

void RecordingEngine::updateState(const QPaintEngineState& state)
{
    if (state.state() & QPaintEngine::DirtyTransform)
        m_transform = state.transform();
    if (state.state() & QPaintEngine::DirtyPen)
        m_penColor = state.pen().color();
}

void RecordingEngine::drawLines(const QLine* pLines, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        m_lines << m_transform.map(pLines[i]);
    // The colour is a single value, so a later drawLines call overwrites it.
    m_lineColor = m_penColor;
}

void RecordingEngine::drawLines(const QLineF* pLines, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        m_lines << m_transform.map(pLines[i]).toLine();
    m_lineColor = m_penColor;
}

void RecordingEngine::drawTextItem(const QPointF& point, const QTextItem& textItem)
{
    RecordedText text;
    text.strText = textItem.text();
    text.baseline = m_transform.map(point);
    // For a rotation m11 is the cosine and m12 the sine, so a quarter turn (0, 1) gives 90.
    text.dRotation = qRadiansToDegrees(qAtan2(m_transform.m12(), m_transform.m11()));
    text.color = m_penColor;
    m_texts << text;
}

RecordingDevice::RecordingDevice(int nWidth, int nHeight)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_pEngine(std::make_unique<RecordingEngine>())
{
}

RecordingDevice::~RecordingDevice() = default;

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_nWidth;
    case PdmHeight: return m_nHeight;
    // 96 pixels to 25.4 mm, in whole numbers: 100 pixels give 25400 / 960 = 26 mm.
    case PdmWidthMM: return m_nWidth * 254 / 960;
    case PdmHeightMM: return m_nHeight * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
