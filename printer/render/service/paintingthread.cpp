/*
 * Notes missing font families and draws pictures for the two kinds of painting thread. Both run
 * one picture path: the image is converted once and cached under its cache key, then
 * picturedrawing draws it, asking back for a copy fitted to a box. The GUI side uses globalData;
 * the worker touches only its own members.
 */
#include "render/service/paintingthread.h"

#include "GlobalData.h"
#include "render/service/picturedrawing.h"

void GuiThreadPainting::ReadInstalledFonts()
{
    m_installedFonts = QSet<QString>(globalData.fontFamilies.begin(), globalData.fontFamilies.end());
}

void GuiThreadPainting::ForgetPictures()
{
    m_pixmaps.clear();
    m_scaledPixmaps.clear();
}

void GuiThreadPainting::NoteFontFamily(const QString& strFamily)
{
    // A differing count is the cue that the program's list has changed since it was read, which
    // spares rebuilding the set for each text.
    if (m_installedFonts.size() != globalData.fontFamilies.size())
        ReadInstalledFonts();
    if (!m_installedFonts.contains(strFamily))
        globalData.missingFonts.insert(strFamily);
}

void GuiThreadPainting::DrawPicture(QPainter& painter, const ImageObject& object, const QImage& image,
                                    int nOffsetX, int nOffsetY)
{
    // This reference points into m_pixmaps; fitted copies go into a separate hash, so adding one
    // leaves it valid during the drawing.
    const QPixmap& pixmap = PixmapOf(image);
    picturedrawing::DrawPicture(
        painter, object, pixmap,
        [&](const QSize& box) -> const QPixmap& {
            return picturedrawing::FittedCopy(m_scaledPixmaps, image, pixmap, box);
        },
        nOffsetX, nOffsetY);
}

const QPixmap& GuiThreadPainting::PixmapOf(const QImage& image)
{
    // Copies of a QImage that share their data have the same key, while changing the pixels gives
    // a new one.
    auto it = m_pixmaps.find(image.cacheKey());
    if (it == m_pixmaps.end())
        it = m_pixmaps.insert(image.cacheKey(), QPixmap::fromImage(image));
    return *it;
}

void ExportWorkerPainting::NoteFontFamily(const QString& strFamily)
{
    if (!m_installedFonts.contains(strFamily))
        m_missingFonts.insert(strFamily);
}

void ExportWorkerPainting::DrawPicture(QPainter& painter, const ImageObject& object, const QImage& image,
                                       int nOffsetX, int nOffsetY)
{
    const QImage& converted = ImageOf(image);
    picturedrawing::DrawPicture(
        painter, object, converted,
        [&](const QSize& box) -> const QImage& {
            return picturedrawing::FittedCopy(m_scaledImages, image, converted, box);
        },
        nOffsetX, nOffsetY);
}

const QImage& ExportWorkerPainting::ImageOf(const QImage& image)
{
    auto it = m_images.find(image.cacheKey());
    if (it == m_images.end()) {
        // For example, an ARGB32 image becomes premultiplied, and an RGB888 one without alpha
        // becomes RGB32.
        const QImage::Format emFormat =
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        it = m_images.insert(image.cacheKey(), image.convertToFormat(emFormat));
    }
    return *it;
}
