#pragma once
// A paint device that keeps what is drawn on it: segments, as the painter's
// transform maps them, and texts with their baseline origin and rotation.
// Painters under test draw on it exactly as on an image.

#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <memory>

struct RecordedText
{
    QString strText;
    QPointF baseline;      // device coordinates of the text's baseline origin
    double dRotation = 0;  // degrees, clockwise on the device
    QColor color;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine();
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override;
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLine* pLines, int nCount) override;
    void drawLines(const QLineF* pLines, int nCount) override;
    void drawTextItem(const QPointF& point, const QTextItem& textItem) override;
    Type type() const override { return QPaintEngine::User; }

    QVector<QLine> m_lines;
    QVector<RecordedText> m_texts;
    QColor m_lineColor;

private:
    QTransform m_transform;
    QColor m_penColor;
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(int nWidth, int nHeight);
    ~RecordingDevice() override;
    QPaintEngine* paintEngine() const override { return m_pEngine.get(); }
    RecordingEngine& engine() { return *m_pEngine; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int m_nWidth;
    int m_nHeight;
    std::unique_ptr<RecordingEngine> m_pEngine;
};
