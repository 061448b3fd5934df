#pragma once
// What painting a page does differently on the GUI thread and on a worker
// thread of a PDF export, chosen once per renderer.

#include "render/service/glyphorder.h"

#include <QHash>
#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QSet>
#include <QString>

class ImageObject;
class QPainter;
class QTextLayout;

class PaintingThread
{
public:
    virtual ~PaintingThread() = default;
    // A text is drawn in this font family; one the system lacks is noted.
    virtual void NoteFontFamily(const QString& strFamily) = 0;
    // Draws the object's picture, its box moved by the offsets.
    virtual void DrawPicture(QPainter& painter, const ImageObject& object, const QImage& image, int nOffsetX,
                             int nOffsetY) = 0;
    // Called when a text is laid out, before its lines are drawn.
    virtual void TextLaidOut(const QTextLayout& layout) = 0;
};

// The renderer's own thread: pictures as pixmaps, one per image, so a
// repeated image is converted once and a PDF embeds it once; missing fonts
// go to the program's list.
class GuiThreadPainting : public PaintingThread
{
public:
    // Takes the program's list of installed font families anew.
    void ReadInstalledFonts();
    const QSet<QString>& installedFonts() const { return m_installedFonts; }
    // Drops the pixmaps, for pages that are transformed anew.
    void ForgetPictures();

    void NoteFontFamily(const QString& strFamily) override;
    void DrawPicture(QPainter& painter, const ImageObject& object, const QImage& image, int nOffsetX,
                     int nOffsetY) override;
    void TextLaidOut(const QTextLayout&) override {}

private:
    const QPixmap& PixmapOf(const QImage& image);

    QSet<QString> m_installedFonts;
    QHash<qint64, QPixmap> m_pixmaps;
    QHash<QPair<qint64, qint64>, QPixmap> m_scaledPixmaps;   // fitted copies by image key, box size packed
};

// A worker thread of a PDF export: no pixmaps (they belong to the GUI
// thread) and no program-wide lists; its fonts follow the run's shared
// glyph order.
class ExportWorkerPainting : public PaintingThread
{
public:
    ExportWorkerPainting(const QSet<QString>& installedFonts, SharedGlyphOrder& glyphOrder)
        : m_installedFonts(installedFonts), m_glyphs(glyphOrder)
    {
    }

    // The families the worker's texts asked for that are not installed, for
    // the run that started it to add to the program's list.
    const QSet<QString>& missingFonts() const { return m_missingFonts; }
    // Glyphs of the texts laid out that the worker's writer lacks, handed on
    // a page the joiner leaves out (PartGlyphs).
    bool HasGlyphsToHand() const { return m_glyphs.HasLearned(); }
    void HandGlyphs(QPainter& painter) { m_glyphs.HandLearned(painter); }
    // After the run's last page: see PartGlyphs::Complete.
    void CompleteFonts(QPainter& painter) { m_glyphs.Complete(painter); }

    void NoteFontFamily(const QString& strFamily) override;
    void DrawPicture(QPainter& painter, const ImageObject& object, const QImage& image, int nOffsetX,
                     int nOffsetY) override;
    void TextLaidOut(const QTextLayout& layout) override { m_glyphs.Learn(layout); }

private:
    // The picture in the format the GUI thread's pixmap of it has, so the
    // worker's PDF embeds the same picture data.
    const QImage& ImageOf(const QImage& image);

    const QSet<QString> m_installedFonts;
    QSet<QString> m_missingFonts;
    PartGlyphs m_glyphs;
    QHash<qint64, QImage> m_images;
    QHash<QPair<qint64, qint64>, QImage> m_scaledImages;
};
