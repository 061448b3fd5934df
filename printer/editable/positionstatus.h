#pragma once
// One entry of the edit overlay's move history: where labels stood.

#include <QPoint>
#include <QString>
#include <map>

// Label identifier to label position inside the preview widget, ordered by
// the identifier text.
class PositionStatus
{
public:
    // The first position recorded for a label stays.
    void AddPos(const QString& uuid, const QPoint& point) { m_positions.emplace(uuid, point); }
    const std::map<QString, QPoint>& GetPositions() const { return m_positions; }

private:
    std::map<QString, QPoint> m_positions;
};
