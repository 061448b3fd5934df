#pragma once
// One printed page: its print objects in drawing order and its content size.

#include <QString>
#include <QVector>

class QDomDocument;
class VXPrintObject;

// Owns its objects. Held by std::shared_ptr: the page map, the renderer and
// the preview share it. Made and changed on the GUI thread, except a page a
// PDF export's worker makes from the page cache for itself; the workers paint
// pages and may be the last to let them go.
class Page
{
public:
    Page() = default;
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The objects in the order they were added; the page keeps ownership.
    const QVector<VXPrintObject*>& getPrintObjects() const { return m_printObjects; }
    float getWidth() const { return m_fWidth; }
    void setWidth(float fWidth) { m_fWidth = fWidth; }
    float getHeight() const { return m_fHeight; }
    void setHeight(float fHeight) { m_fHeight = fHeight; }

    // Appends the object; the page deletes it with itself.
    void AddObject(VXPrintObject* pObject);

    // Layout XML ("objects") of the named text and image objects: all of
    // them, or only those the user edited.
    QString GetObjectXml(bool bAll) const;
    // Applies the rectangles of layout XML to the objects of the same name
    // and sets their edit flag to bEdit. Text that is no XML changes nothing.
    void SetObjectXml(const QString& strXml, bool bEdit);
    // The same with the layout already parsed; the root's children are its elements.
    void SetObjectXml(const QDomDocument& layout, bool bEdit);

private:
    QVector<VXPrintObject*> m_printObjects;   // owned
    float m_fWidth = 0;    // pixels: right edge of the farthest object or column
    float m_fHeight = 0;   // pixels: bottom edge of the lowest text or shape
};
