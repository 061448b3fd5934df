/*
 * Paints a PDF export as one part on one thread, then copies that part into the export target as a
 * joined document. Open chooses between a QPdfWriter over a memory-limited buffer and the printer
 * itself writing to a file, and device() hands out whichever was chosen. WriteTo takes the
 * finished bytes from the same source, so Open must succeed first and painting must have ended.
 * WriteTo leaves the target uncommitted.
 */
#include "render/service/onethreadpdfpart.h"

#include "render/service/exporttarget.h"
#include "render/service/pdfpartjoiner.h"
#include "render/service/pdfpartlayout.h"
#include "render/service/pdfwritersettings.h"
#include "render/service/printerfile.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QtDebug>

#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

// The printer's part mapped, while the join reads it.
class MappedPart
{
public:
    explicit MappedPart(int nFile)
    {
        struct stat info;
        // An empty file cannot be mapped, and a QByteArray counts in int here: a part of 3 GiB is
        // past 2147483647 and stays unmapped, so bytes() is empty.
        if (::fstat(nFile, &info) != 0 || info.st_size <= 0 || info.st_size > std::numeric_limits<int>::max())
            return;
        void* pData = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, nFile, 0);
        if (pData == MAP_FAILED)
            return;
        m_pData = pData;
        m_nSize = static_cast<int>(info.st_size);
    }
    ~MappedPart()
    {
        if (m_pData != nullptr)
            ::munmap(m_pData, static_cast<std::size_t>(m_nSize));
    }
    MappedPart(const MappedPart&) = delete;
    MappedPart& operator=(const MappedPart&) = delete;

    QByteArray bytes() const
    {
        // Copies nothing: the array points into the mapping and must not be read once this object
        // is gone.
        return m_pData ? QByteArray::fromRawData(static_cast<const char*>(m_pData), m_nSize) : QByteArray();
    }

private:
    void* m_pData = nullptr;
    int m_nSize = 0;
};

}  // namespace

OneThreadPdfPart::OneThreadPdfPart(QPrinter& printer, const QString& strFolder, qint64 nMemoryLimit)
    : m_printer(printer), m_strTarget(printer.outputFileName()), m_strFolder(strFolder), m_memory(nMemoryLimit)
{
}

OneThreadPdfPart::~OneThreadPdfPart() = default;

QString OneThreadPdfPart::WriteFailed(const QString& strCause) const
{
    return QStringLiteral("写入失败：%1：%2").arg(m_strTarget, strCause);
}

bool OneThreadPdfPart::Open(QString& strError)
{
    // On this road m_pBuffer and m_pWriter stay null, which is how device() and WriteTo later tell
    // the two apart.
    if (!PdfWriterSettings::WriterWritesAs(m_printer)) {
        m_pPrinterFile = std::make_unique<PrinterFile>(m_printer);
        QString strCause;
        if (m_pPrinterFile->Open(m_strFolder, strCause))
            return true;
        strError = QStringLiteral("无法在打印设备上开始绘制：%1（%2）").arg(m_strTarget, strCause);
        return false;
    }
    m_pBuffer = std::make_unique<PdfPartBuffer>(m_memory, m_strFolder);
    m_pWriter = std::make_unique<QPdfWriter>(m_pBuffer.get());
    PdfWriterSettings(m_printer).ApplyTo(*m_pWriter);
    return true;
}

QPagedPaintDevice& OneThreadPdfPart::device()
{
    if (m_pWriter)
        return *m_pWriter;
    return m_printer;
}

bool OneThreadPdfPart::TakePrinterPart(QByteArray& bytes, std::shared_ptr<void>& storage, QString& strCause)
{
    qint64 nSize = 0;
    if (!m_pPrinterFile->Whole(nSize, strCause))
        return false;
    const auto mapped = std::make_shared<MappedPart>(m_pPrinterFile->handle());
    // A failed mapping shows here too, as size 0 against the size Whole reported.
    if (mapped->bytes().size() != nSize) {
        strCause = QStringLiteral("the printer's part of %1 bytes cannot be read into memory").arg(nSize);
        return false;
    }
    bytes = mapped->bytes();
    // The caller's storage now owns the mapping, which keeps `bytes` readable after this returns.
    storage = mapped;
    return true;
}

bool OneThreadPdfPart::WriteTo(ExportTarget& target, QString& strError)
{
    PdfPartJoiner::Part part;
    QString strCause;
    const bool bTaken = m_pBuffer ? m_pBuffer->Take(part.bytes, part.storage, strCause)
                                  : TakePrinterPart(part.bytes, part.storage, strCause);
    if (!bTaken) {
        strError = WriteFailed(strCause);
        return false;
    }
    PdfPartLayout layout;
    QString strRefused;
    if (layout.Read(part.bytes, strRefused)) {
        // The only part holds the whole document, so each page keeps its place: three pages get 0,
        // 1, 2.
        for (std::size_t i = 0; i < layout.pages.size(); ++i)
            part.pagePositions.push_back(static_cast<int>(i));
        if (PdfPartJoiner::Join({part}, target.device(), strRefused))
            return true;
    }
    // A device error means the target could not be written, and writing again would not help;
    // without one, the layout or the join refused the PDF.
    if (target.device().error() != QFileDevice::NoError) {
        strError = WriteFailed(target.device().errorString());
        return false;
    }
    // A PDF this Qt writes otherwise: the user gets it as the engine wrote it.
    qWarning().noquote() << QStringLiteral("%1; the PDF is written as the engine wrote it").arg(strRefused);
    // A join that refused may already have written some bytes, which would otherwise stand before
    // the engine's own.
    if (!target.Rewind(strError))
        return false;
    if (target.device().write(part.bytes) != part.bytes.size()) {
        strError = WriteFailed(target.device().errorString());
        return false;
    }
    return true;
}
