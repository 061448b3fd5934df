/*
 * Lends the printer a temporary file to paint into, then copies the finished PDF into the export
 * target. Open must come first and the painter must have ended before WriteTo, which maps the
 * file, checks its end, and tries a layout read and a join. If either refuses without a device
 * error, the target is rewound and takes the bytes unchanged. The descriptor is shared by all
 * steps and stays open until the destructor.
 */
#include "render/service/printerpdfpart.h"

#include "render/service/exporttarget.h"
#include "render/service/pdfpartjoiner.h"
#include "render/service/pdfpartlayout.h"
#include "render/service/unnamedfile.h"

#include <QPrinter>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A PDF ends with "startxref", the offset of its xref table and "%%EOF"; a
// file cut short has no such end, or its offset misses the table.
bool IsWholePdf(const QByteArray& bytes)
{
    const QByteArray tail = bytes.right(1024);
    const int nStart = tail.lastIndexOf("startxref");
    if (bytes.size() < 32 || nStart < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool bNumber = false;
    // Skips the 9 letters of "startxref" and reads up to the first '%': "startxref\n5120\n%%EOF"
    // gives 5120, where the bytes "xref" must stand.
    const qint64 nXref = tail.mid(nStart + 9).split('%').first().trimmed().toLongLong(&bNumber);
    return bNumber && nXref >= 0 && nXref + 4 <= bytes.size() && bytes.mid(static_cast<int>(nXref), 4) == "xref";
}

// Why a file could not be written whole: a further write tells what the disk
// says now (a full disk takes no 64 KiB more).
QString CauseOfCutFile(int nFile, qint64 nSize)
{
    const QByteArray zeros(64 * 1024, '\0');
    // Some file systems report a full disk only when data is flushed, hence the fsync after a
    // write that went through.
    if (::pwrite(nFile, zeros.constData(), zeros.size(), nSize) < 0 || ::fsync(nFile) != 0)
        return unnamedfile::LastCause();
    return QStringLiteral("文件没有写完整");
}

// The part's bytes, mapped while it lives.
class MappedPart
{
public:
    explicit MappedPart(int nFile)
    {
        struct stat info;
        // An empty or failed file, or one beyond int's range, stays unmapped; bytes() is then
        // empty and IsWholePdf refuses it.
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
        // fromRawData copies nothing, so the array must not be used after this object is gone.
        return m_pData ? QByteArray::fromRawData(static_cast<const char*>(m_pData), m_nSize) : QByteArray();
    }

private:
    void* m_pData = nullptr;
    int m_nSize = 0;
};

}  // namespace

PrinterPdfPart::PrinterPdfPart(QPrinter& printer) : m_printer(printer), m_strTarget(printer.outputFileName()) {}

PrinterPdfPart::~PrinterPdfPart()
{
    m_printer.setOutputFileName(m_strTarget);
    if (m_nFile >= 0)
        ::close(m_nFile);
}

bool PrinterPdfPart::Open(const QString& strFolder, QString& strError)
{
    QString strCause;
    m_nFile = unnamedfile::Create(strFolder, strCause);
    if (m_nFile < 0) {
        strError = QStringLiteral("无法在打印设备上开始绘制：%1（%2）").arg(m_strTarget, strCause);
        return false;
    }
    m_printer.setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(m_nFile));
    return true;
}

bool PrinterPdfPart::WriteTo(ExportTarget& target, QString& strError)
{
    // Declared before part, so it is destroyed after it and the borrowed bytes stay valid
    // throughout.
    const MappedPart mapped(m_nFile);
    PdfPartJoiner::Part part;
    part.bytes = mapped.bytes();
    if (!IsWholePdf(part.bytes)) {
        strError = QStringLiteral("写入失败：%1：%2").arg(m_strTarget, CauseOfCutFile(m_nFile, part.bytes.size()));
        return false;
    }
    PdfPartLayout layout;
    QString strRefused;
    if (layout.Read(part.bytes, strRefused)) {
        // Takes every page in its order: three pages give positions 0, 1, 2.
        for (std::size_t i = 0; i < layout.pages.size(); ++i)
            part.pagePositions.push_back(static_cast<int>(i));
        if (PdfPartJoiner::Join({part}, target.device(), strRefused))
            return true;
    }
    // A device error means the target itself failed, so writing the bytes again is not tried;
    // otherwise strRefused holds the refusal.
    if (target.device().error() != QFileDevice::NoError) {
        strError = QStringLiteral("写入失败：%1：%2").arg(m_strTarget, target.device().errorString());
        return false;
    }
    // A PDF this Qt writes otherwise: the user gets it as the engine wrote it.
    qWarning().noquote() << QStringLiteral("%1; the PDF is written as the engine wrote it").arg(strRefused);
    // Join may have written something before it refused; the plain copy has to start from the
    // beginning.
    if (!target.Rewind(strError))
        return false;
    if (target.device().write(part.bytes) != part.bytes.size()) {
        strError = QStringLiteral("写入失败：%1：%2").arg(m_strTarget, target.device().errorString());
        return false;
    }
    return true;
}
