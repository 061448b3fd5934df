#pragma once
// The data set of a template run, read from the data JSON.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/data/CVXRFields.h"
#include "model/VXReport/VXRReport/data/DataSetText.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <QVector>

// One data row: owning list of cell values; cell k belongs to field k.
class CVXRRowDatas : public CObjectArray<QVariant*>
{
public:
    CVXRRowDatas() = default;
    CVXRRowDatas(const CVXRRowDatas&) = delete;
    CVXRRowDatas& operator=(const CVXRRowDatas&) = delete;

    // The value at nIndex, or null outside 0 .. count - 1.
    QVariant* getData(int nIndex) const;
};

// The rows of a data set, owning, in the order of the data JSON.
class CVXRDatas : public CObjectArray<CVXRRowDatas*>
{
public:
    CVXRDatas() = default;
    CVXRDatas(const CVXRDatas&) = delete;
    CVXRDatas& operator=(const CVXRDatas&) = delete;

    void addRowDatas(CVXRRowDatas* pRow) { m_Items.append(pRow); }
    // The row at nIndex, or null outside 0 .. count - 1.
    CVXRRowDatas* getRowDatas(int nIndex) const;
};

class CVXRDatasource
{
public:
    CVXRDatasource() = default;
    ~CVXRDatasource();
    CVXRDatasource(const CVXRDatasource&) = delete;
    CVXRDatasource& operator=(const CVXRDatasource&) = delete;

    // Replaces the content with the data set of strData:
    // {"fields": [{"name": .., "type": ..}], "datas": [[..], ..]}.
    // False with strError set on failure; an empty text gives false and leaves
    // strError as it was.
    bool readJson(const QString& strData, QString& strError);
    // As readJson, from the text in UTF-8.
    bool readJsonUtf8(const QByteArray& data, QString& strError);
    // Second form: {"success": bool, "content": text, "attributes": {"list": [{..}]}}.
    bool readJson1(const QByteArray& data, QString& strError);

    // What a cell without a value of its own holds (a JSON null, a cell
    // beyond a short row): 0 for a number field, an empty text otherwise.
    // The row list and the in-memory table both pad with it.
    static QVariant CellPadding(const CVXRField* pField);

    CVXRFields* getFields() { return &m_Fields; }
    // Spelled as the callers know them.
    CVXRField* getFiled(int nIndex) const;
    int getFiledIndex(const QString& strName) const;
    CVXRDatas* getDatas();
    CVXRRowDatas* getRowDatas(int nIndex) const;

    // The rows and their cells without building the row list: what loading
    // the rows into another store needs. cellValue gives the value the row
    // list holds at nField of row nRow, and false where that row has no cell.
    int rowCount() const;
    bool cellValue(int nRow, int nField, QVariant& value) const;
    // The cells of row nRow undecoded while the rows are still kept as the
    // data text, false otherwise: a load that stores texts as UTF-8 takes
    // them as they stand. A null cell stands for its field's CellPadding,
    // which cellValue gives in its place.
    bool rowTextCells(int nRow, QVector<CDataSetText::Cell>& cells) const;
    // Forgets the rows; the fields stay.
    void dropRows();
    // Pointers into the data set; valid until it is read again or destroyed.
    QVariant* getDataFromFirstRow(const QString& strName) const;
    QVariant* getData(const QString& strName, int nRow) const;

private:
    void clear();
    // Turns the parsed rows into the row list.
    void ConvertJsonRows() const;
    // The cells of a row kept as text, with a null cell holding its field's padding.
    const QVector<QVariant>& DecodedRow(int nRow) const;

    CVXRFields m_Fields;
    // readJson keeps the rows as parsed and converts them only when the row
    // list is asked for: the report road loads them into its in-memory table
    // straight from the parsed text, and a converted copy of a large data set
    // would hold every value in memory a second time.
    mutable QVector<QJsonArray> m_JsonRows;
    // A data set of the plain shape is not even parsed into a tree: its rows
    // stay text, and a row's cells are decoded when asked for (the last
    // row's are kept).
    mutable CDataSetText m_RowText;
    mutable int m_nDecodedRow = -1;
    mutable QVector<QVariant> m_DecodedCells;
    mutable CVXRDatas m_Datas;
};
