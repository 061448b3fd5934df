#pragma once
// A label of the preview's edit overlay: it stands for one printed text or
// picture of the page at the object's place and size.

#include <QLabel>
#include <QString>

class QFontMetrics;
class Selection;

class MLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Shared with the print object the label stands for.
    QString getUuid() const { return m_strUuid; }
    void setUuid(const QString& strUuid) { m_strUuid = strUuid; }
    bool syncPostion() const { return m_bSyncPosition; }
    void setSyncPostion(bool bSync) { m_bSyncPosition = bSync; }
    // Moved or resized since edit mode began, or edited before.
    bool getEdit() const { return m_bEdit; }
    void setEdit(bool bEdit) { m_bEdit = bEdit; }
    bool getHeaderObj() const { return m_bHeaderObj; }
    void setHeaderObj(bool bHeader) { m_bHeaderObj = bHeader; }
    Selection* getSelectionObj() const { return m_pSelection; }
    void setSelectionObj(Selection* pSelection) { m_pSelection = pSelection; }

    // Breaks a wrapped text without blanks into lines that fit the label.
    void wrapData();

signals:
    void mLabelMousPressEvent(QWidget* w, bool ctrl);
    void mLabelMouseReleaseEvent(QWidget* w, bool ctrl);

protected:
    // Tells the selection, then leaves the press to the preview widget, which drags.
    void mousePressEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QString m_strUuid;
    QString m_strText;
    bool m_bSyncPosition = false;
    bool m_bEdit = false;
    bool m_bHeaderObj = false;
    Selection* m_pSelection = nullptr;   // not owned
};

// A label in the overlay's look: dashed frame, transparent background.
MLabel* createDragLabel(const QString& text, QWidget* parent);

// The text with line feeds where it would pass width pixels.
QString SpliteText(const QFontMetrics& metrics, const QString& text, int width);
