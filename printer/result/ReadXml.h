#pragma once
// Reader of finished-result XML ("MetaStruct") into the result model.

#include "Service/remotereqconf.h"

#include "CExcelRptMeta.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QFile;
class QIODevice;
class ResultDataChunks;
struct ResultChunkRow;
class ResultRowReader;
class QXmlStreamReader;

// One reader per read, used on one thread; a local read reads the rows of its
// data elements ahead on threads of its own (ResultDataChunks). Value elements
// hold only text; text that does not convert gives 0. Counts from the file are
// held to the limits of globalData before anything is made for them; beyond
// them the read fails.
class ReadXml
{
public:
    ReadXml();
    ~ReadXml();

    // Downloads the request's result through the root's resource manager and
    // reads it, reporting progress and failure through VxEvents. With a null
    // request the text already held is read.
    bool ReadXmlFromHttp(CExcelRptMeta* pMeta, CRemoteReqConf::CReportRequest* pRequest);
    bool ReadXmlFromLocal(CExcelRptMeta* pMeta, const QString& strPath);
    // Reads strText into the root set before; false with GetLastError set.
    bool ReadXmlContent(const QString& strText);
    // Threads a local read reads rows on ahead of the reader; 0 reads in order.
    void setReadThreads(int nThreads) { m_nReadThreads = qMax(0, nThreads); }
    // Bytes of data one thread reads at a time; small ones split small files
    // into several chunks (the fuzz target's threaded read).
    void setReadChunkBytes(int nBytes) { m_nChunkBytes = qMax(1, nBytes); }

    // How the last read came by the rows of its data elements: read ahead on
    // threads, or by the reader in order (a text, a read without threads, a
    // file whose markup the threads do not follow).
    enum class RowRoad { InOrder, ReadAhead };
    RowRoad rowRoad() const { return m_eRowRoad; }

    CExcelRptMeta* RptMeta() const { return m_pMeta; }
    void setRptMeta(CExcelRptMeta* pMeta) { m_pMeta = pMeta; }
    // The text read last; after a local read, read again from that file, as
    // the reader does not keep a local file's text.
    QString getMetaStruct() const;
    QString GetLastError() const { return m_strLastError; }

    bool ReadOption(QXmlStreamReader& reader);
    bool ReadStyles(QXmlStreamReader& reader);
    bool ReadSheets(QXmlStreamReader& reader, CExcelRptSheets* pSheets);
    bool ReadSheet(QXmlStreamReader& reader, CExcelRptSheet* pSheet);
    bool ReadSheetOption(QXmlStreamReader& reader, CExcelRptSheet* pSheet);
    bool ReadSheetPaper(QXmlStreamReader& reader, CExcelRptSheet* pSheet);
    bool ReadSheetColumn(QXmlStreamReader& reader, CExcelRptCols* pCols);
    bool ReadSheetBody(QXmlStreamReader& reader, CExcelRptSections* pSections);
    bool ReadSheetMetaSection(QXmlStreamReader& reader, CExcelRptSection* pSection);
    bool ReadSheetData(QXmlStreamReader& reader, CExcelRptSection* pSection);
    bool ReadSheetRow(QXmlStreamReader& reader, CExcelRptRows* pRows);
    bool ReadSheetFloatElements(QXmlStreamReader& reader, CExcelRptSheet* pSheet);
    bool ReadSheetCell(QXmlStreamReader& reader, const QjCellType& eType, CExcelRptCellBase1* pCell);
    bool ReadSheetPages(QXmlStreamReader& reader, CExcelRptSheet* pSheet, long long maxCols);
    bool ReadSheetPage(QXmlStreamReader& reader, CExcelRptSheet* pSheet, CExcelRptSheetPage* pPage, long long maxCols);
    bool ReadSheetPageSection(QXmlStreamReader& reader, CExcelRptSheetPageSection* pSection, long long maxCols);
    bool ReadSheetCRegions(QXmlStreamReader& reader, CExcelRptSheet* pSheet);
    bool ReadSheetCPages(QXmlStreamReader& reader, CExcelRptSheet* pSheet);

    // Value readers: the current element's text (a child element in it is an
    // error of the document), or an attribute of the current start tag, where
    // an absent attribute gives the default. Each logs what it produced.
    static QString ReadNodeFormQString(QXmlStreamReader& reader, const QString& strName, const QString& strDefault);
    static std::string ReadNodeFormString(QXmlStreamReader& reader, const QString& strName, const std::string& strDefault);
    static bool ReadNodeFormBoolean(QXmlStreamReader& reader, const QString& strName, bool bDefault);
    static int ReadNodeFormInt(QXmlStreamReader& reader, const QString& strName, int nDefault);
    static long long ReadNodeFormLong(QXmlStreamReader& reader, const QString& strName, long long nDefault);
    static float ReadNodeFormFloat(QXmlStreamReader& reader, const QString& strName, float fDefault);
    static double ReadNodeFormDouble(QXmlStreamReader& reader, const QString& strName, double dDefault);
    static QString ReadAttributteFormString(QXmlStreamReader& reader, const QString& strName, const QString& strDefault);
    static int ReadAttributteFormInt(QXmlStreamReader& reader, const QString& strName, int nDefault);
    static long long ReadAttributteFormLong(QXmlStreamReader& reader, const QString& strName, long long nDefault);
    static bool ReadAttributteFormBool(QXmlStreamReader& reader, const QString& strName, bool bDefault);

    // A colour written as 0xRRGGBB with red and blue exchanged; the bits above
    // 23 stay as they are.
    static long long WebColorToModel(long long nColor);
    // A real cut to an integer; not-a-number and values out of range give 0.
    static long long CutToLong(double dValue);

private:
    bool ReadDocument(QXmlStreamReader& reader);
    // Reads the file with its rows read ahead on several threads; false when
    // the file must be read in order instead, with nothing of it read yet.
    bool ReadWithChunks(QFile& file, bool& bRead);
    // Puts rows read ahead into the section's rows made for its row count, as
    // reading the rows in order would, and sends their progress.
    void PlaceRows(std::vector<ResultChunkRow>& rows, CExcelRptSection* pSection);
    bool ReadElements(QXmlStreamReader& reader);
    void ReadOptionValue(QXmlStreamReader& reader, CExcelReportOption* pOption);
    void ReadSectionInto(QXmlStreamReader& reader, CExcelRptSheet* pSheet, QjSectionType eType);
    void ReadPageDetailSection(QXmlStreamReader& reader, CExcelRptSheet* pSheet, CExcelRptSheetPage* pPage,
                               QjSectionType eType, long long maxCols);
    void ReadCPageSlots(QXmlStreamReader& reader, CExcelRptSheet* pSheet, CExcelRptCombinedPage* pPage);
    void ReadFloatElement(QXmlStreamReader& reader, CFloatElement* pElement);
    // The row reader of this read, made for the root's host path when first needed.
    ResultRowReader& RowReader();
    void SetBarcodeAddresses(CExcelRptRow* pRow) const;
    std::string BarcodeAddress(const CExcelRptCellBarcode& barcode) const;
    void CompleteRow(CExcelRptRow* pRow) const;
    void SendRowPace(QjSectionType eType, long long nRowCount, long long nIndex);
    // Fails the document through the stream reader when a count leaves its limit.
    bool CheckRowBudget(QXmlStreamReader& reader, long long nRows);
    bool CheckColumnLimit(QXmlStreamReader& reader, long long nCols) const;

    CExcelRptMeta* m_pMeta = nullptr;   // not owned
    int m_nColCount = 0;                // columns of the sheet whose options came last; kept across sheets
    QString m_strLastError;
    QString m_strMetaStruct;
    QString m_strLocalPath;             // the file of the last local read
    std::unique_ptr<ResultRowReader> m_pRowReader;   // of the current read
    ResultDataChunks* m_pChunks = nullptr;           // rows read ahead for the current read, not owned
    int m_nReadThreads;
    int m_nChunkBytes;
    RowRoad m_eRowRoad = RowRoad::InOrder;   // of the last read
    long long m_nRowsMade = 0;          // rows made by this read, held to the row limit
    int m_nLastPace = -1;               // last row progress sent
};
