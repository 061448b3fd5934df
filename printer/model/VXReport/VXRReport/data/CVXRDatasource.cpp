/*
 * Turns JSON result data into named fields and rows of cells. Rows can sit in three places: as raw
 * text in m_RowText, as JSON arrays in m_JsonRows, or as converted cells in m_Datas. readJsonUtf8
 * tries the text form first and falls back to the Qt parser, while readJson1 reads another layout
 * straight into m_Datas. cellValue and rowTextCells read without converting; getDatas, getRowDatas
 * and getData first convert all waiting rows, even though the last two are const. Each read starts
 * with clear(), which ends the life of pointers handed out before.
 */
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QtDebug>

#include <climits>
#include <cmath>

// The row keeps ownership of the cell. An index outside the row gives null, so short rows need no
// separate length test by the caller.
QVariant* CVXRRowDatas::getData(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_Items.size())
        return nullptr;
    return m_Items.at(nIndex);
}

CVXRRowDatas* CVXRDatas::getRowDatas(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_Items.size())
        return nullptr;
    return m_Items.at(nIndex);
}

CVXRDatasource::~CVXRDatasource()
{
    clear();
}

void CVXRDatasource::clear()
{
    m_Fields.removeAll();
    dropRows();
}

// Empties all three row stores and keeps the fields.
void CVXRDatasource::dropRows()
{
    m_JsonRows.clear();
    // clear() may keep the allocated capacity; squeeze() gives it back, which matters after a
    // large result.
    m_JsonRows.squeeze();
    m_RowText.clear();
    // -1 matches no valid row, so the next DecodedRow call decodes afresh instead of returning
    // cells of the old data.
    m_nDecodedRow = -1;
    m_DecodedCells.clear();
    m_Datas.removeAll();
}

namespace {

// Type code of a field element: an integral JSON number, else 0 (text).
VXFieldType FieldTypeOf(bool bNumber, double dType)
{
    if (!bNumber)
        return VXFieldTypeText;
    // Out-of-range codes would overflow the conversion; they mean text anyway.
    if (std::floor(dType) != dType || dType < INT_MIN || dType > INT_MAX)
        return VXFieldTypeText;
    // Only whole numbers in int range arrive here: 2.0 becomes code 2, while 2.5 has already been
    // returned as text.
    return static_cast<VXFieldType>(static_cast<int>(dType));
}

VXFieldType FieldTypeOf(const QJsonObject& field)
{
    // A missing type gives an undefined value, for which isDouble() is false, so the field becomes
    // text.
    const QJsonValue type = field.value(QStringLiteral("type"));
    return FieldTypeOf(type.isDouble(), type.toDouble());
}

// A cell of the data JSON as the row list holds it: a JSON null, array or
// object holds its field's padding.
QVariant CellValue(const QJsonValue& cell, const CVXRField* pField)
{
    switch (cell.type()) {
    case QJsonValue::Bool:
        return QVariant(cell.toBool());
    case QJsonValue::Double:
        return QVariant(cell.toDouble());
    case QJsonValue::String:
        return QVariant(cell.toString());
    default:
        return CVXRDatasource::CellPadding(pField);
    }
}

}  // namespace

QVariant CVXRDatasource::CellPadding(const CVXRField* pField)
{
    // Number fields are padded with 0 and all others with text. A null field, as for a cell beyond
    // the last field, takes the text branch.
    if (pField && (pField->getType() == VXFieldTypeReal || pField->getType() == VXFieldTypeInteger))
        return QVariant(0);
    return QVariant(QString(""));
}

bool CVXRDatasource::readJson(const QString& strData, QString& strError)
{
    return readJsonUtf8(strData.toUtf8(), strError);
}

bool CVXRDatasource::readJsonUtf8(const QByteArray& data, QString& strError)
{
    // Runs before the empty check, so empty input also drops the old data. That case returns false
    // without touching strError.
    clear();
    if (data.isEmpty())
        return false;

    QVector<CDataSetText::Field> textFields;
    // When the text reader accepts the data, its rows stay undecoded and the Qt parser is never
    // started. Otherwise the same bytes are parsed below.
    if (m_RowText.Read(data, textFields)) {
        for (const CDataSetText::Field& field : qAsConst(textFields))
            m_Fields.addField(new CVXRField(field.strName, FieldTypeOf(field.bNumberType, field.dType)));
        return true;
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCritical().noquote() << parseError.errorString();
        strError = QStringLiteral("解析xml失败。") + parseError.errorString();
        return false;
    }

    // A top-level array counts as an object without members.
    const QJsonObject root = doc.isObject() ? doc.object() : QJsonObject();

    const QJsonValue fields = root.value(QStringLiteral("fields"));
    if (!fields.isArray()) {
        qDebug().noquote() << "\r\nCan not find template data 'fields' json node.\r\n";
        strError = QStringLiteral("数据中没有找到fields节点。");
        return false;
    }
    for (const QJsonValue& element : fields.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject field = element.toObject();
        const QJsonValue name = field.value(QStringLiteral("name"));
        if (!name.isString())
            continue;
        m_Fields.addField(new CVXRField(name.toString(), FieldTypeOf(field)));
    }

    // The fields have been added by now and stay in m_Fields if this check fails, until the next
    // clear().
    const QJsonValue datas = root.value(QStringLiteral("datas"));
    if (!datas.isArray()) {
        qDebug().noquote() << "\r\nCan not find template data 'datas' json node.\r\n";
        strError = QStringLiteral("数据中没有找到datas节点。");
        return false;
    }
    const QJsonArray rows = datas.toArray();
    m_JsonRows.reserve(rows.size());
    for (const QJsonValue& element : rows) {
        if (!element.isArray())
            continue;
        QJsonArray cells = element.toArray();
        // Empty arrays are dropped, so row numbers count only the kept ones: in [[1],[],[2]] the
        // array [2] is row 1.
        if (!cells.isEmpty())
            m_JsonRows.append(std::move(cells));
    }
    return true;
}

// Reads an envelope with success, content and attributes.list, whose entries are objects rather
// than arrays. Without a true success flag, content becomes the error text.
bool CVXRDatasource::readJson1(const QByteArray& data, QString& strError)
{
    clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    qDebug() << doc;
    if (parseError.error != QJsonParseError::NoError) {
        strError = QStringLiteral("解析数据失败！\n错误提示信息：%1 \n错误位置：(%2)")
                       .arg(parseError.errorString())
                       .arg(parseError.offset);
        qWarning().noquote() << strError;
        return false;
    }

    const QJsonObject root = doc.object();
    const QJsonValue success = root.value(QStringLiteral("success"));
    const bool bSuccess = success.isBool() && success.toBool();
    const QJsonValue content = root.value(QStringLiteral("content"));
    const QString strContent = content.isString() ? content.toString() : QString();
    if (!bSuccess) {
        strError = strContent;
        qWarning().noquote() << strError;
        return false;
    }

    const QJsonValue attributes = root.value(QStringLiteral("attributes"));
    // Success without a list is still a valid answer: it returns true with no fields and no rows.
    if (!attributes.isObject())
        return true;
    const QJsonValue list = attributes.toObject().value(QStringLiteral("list"));
    if (!list.isArray())
        return true;

    QStringList lastNames;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        CVXRRowDatas* pRow = new CVXRRowDatas;
        m_Datas.addRowDatas(pRow);
        // QJsonObject lists its members ascending by name.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            pRow->m_Items.append(new QVariant(it.value().toVariant()));
        // The last object decides the field names. Its keys come in the same ascending order as
        // the cells: {"b":1,"a":2} gives the cells 2, 1 and the fields a, b.
        lastNames = object.keys();
    }
    for (const QString& strName : lastNames)
        m_Fields.addField(new CVXRField(strName, VXFieldTypeText));
    return true;
}

CVXRField* CVXRDatasource::getFiled(int nIndex) const
{
    return m_Fields.getField(nIndex);
}

int CVXRDatasource::getFiledIndex(const QString& strName) const
{
    return m_Fields.getFieldIndex(strName);
}

CVXRDatas* CVXRDatasource::getDatas()
{
    // Converting first makes the returned list complete, whichever form the rows were read in.
    ConvertJsonRows();
    return &m_Datas;
}

CVXRRowDatas* CVXRDatasource::getRowDatas(int nIndex) const
{
    ConvertJsonRows();
    return m_Datas.getRowDatas(nIndex);
}

const QVector<QVariant>& CVXRDatasource::DecodedRow(int nRow) const
{
    // One row is cached, so reading its cells one by one decodes it once. The returned reference
    // shows other cells as soon as another row is asked for.
    if (nRow != m_nDecodedRow) {
        m_RowText.RowCells(nRow, m_DecodedCells);
        for (int i = 0; i < m_DecodedCells.size(); ++i) {
            // An invalid value marks a cell without usable content; it gets the padding of the
            // field at the same position.
            if (!m_DecodedCells.at(i).isValid())
                m_DecodedCells[i] = CellPadding(m_Fields.getField(i));
        }
        m_nDecodedRow = nRow;
    }
    return m_DecodedCells;
}

// Moves waiting rows into m_Datas, text rows first. Const callers trigger this change, so
// simultaneous calls from several threads need a lock outside.
void CVXRDatasource::ConvertJsonRows() const
{
    if (m_RowText.rowCount() > 0) {
        m_Datas.m_Items.reserve(m_Datas.m_Items.size() + m_RowText.rowCount());
        for (int nRow = 0; nRow < m_RowText.rowCount(); ++nRow) {
            auto* pRow = new CVXRRowDatas;
            m_Datas.addRowDatas(pRow);
            for (const QVariant& value : DecodedRow(nRow))
                pRow->m_Items.append(new QVariant(value));
        }
        // Only after the loop, because DecodedRow still reads from the text. The cache goes too,
        // since its row number refers to the text just dropped.
        m_RowText.clear();
        m_nDecodedRow = -1;
        m_DecodedCells.clear();
    }
    if (m_JsonRows.isEmpty())
        return;
    m_Datas.m_Items.reserve(m_Datas.m_Items.size() + m_JsonRows.size());
    for (const QJsonArray& cells : qAsConst(m_JsonRows)) {
        auto* pRow = new CVXRRowDatas;
        m_Datas.addRowDatas(pRow);   // owned from here on, so nothing leaks below
        pRow->m_Items.reserve(cells.size());
        for (int i = 0; i < cells.size(); ++i)
            pRow->m_Items.append(new QVariant(CellValue(cells.at(i), m_Fields.getField(i))));
    }
    m_JsonRows.clear();
    m_JsonRows.squeeze();
}

int CVXRDatasource::rowCount() const
{
    // Conversion moves rows from one store to another, so the sum stays the same: 5 + 0 + 0
    // becomes 0 + 0 + 5.
    return m_RowText.rowCount() + m_JsonRows.size() + m_Datas.m_Items.size();
}

bool CVXRDatasource::rowTextCells(int nRow, QVector<CDataSetText::Cell>& cells) const
{
    // After a conversion the text holds no rows, so this returns false for every index and the
    // caller has to use cellValue.
    if (nRow < 0 || nRow >= m_RowText.rowCount())
        return false;
    m_RowText.RowTextCells(nRow, cells);
    return true;
}

bool CVXRDatasource::cellValue(int nRow, int nField, QVariant& value) const
{
    // Only one of the three holds rows: the unconverted ones are converted whole.
    if (m_RowText.rowCount() > 0) {
        if (nRow < 0 || nRow >= m_RowText.rowCount() || nField < 0)
            return false;
        // Copied out below, because the cached row can be overwritten by the next call.
        const QVector<QVariant>& cells = DecodedRow(nRow);
        if (nField >= cells.size())
            return false;
        value = cells.at(nField);
        return true;
    }
    if (!m_JsonRows.isEmpty()) {
        if (nRow < 0 || nRow >= m_JsonRows.size() || nField < 0)
            return false;
        const QJsonArray& cells = m_JsonRows.at(nRow);
        if (nField >= cells.size())
            return false;
        value = CellValue(cells.at(nField), m_Fields.getField(nField));
        return true;
    }
    const CVXRRowDatas* pRow = m_Datas.getRowDatas(nRow);
    if (!pRow || nField < 0 || nField >= pRow->m_Items.size())
        return false;
    const QVariant* pValue = pRow->m_Items.at(nField);
    // A null entry still counts as found: the call returns true with an invalid value.
    value = pValue ? *pValue : QVariant();
    return true;
}

QVariant* CVXRDatasource::getDataFromFirstRow(const QString& strName) const
{
    return getData(strName, 0);
}

QVariant* CVXRDatasource::getData(const QString& strName, int nRow) const
{
    if (strName.isEmpty())
        return nullptr;
    // Converts all waiting rows, not just this one. The pointer returned at the end belongs to the
    // row and lasts until the rows are dropped.
    const CVXRRowDatas* pRow = getRowDatas(nRow);
    if (!pRow)
        return nullptr;
    const int nField = m_Fields.getFieldIndex(strName);
    if (nField < 0)
        return nullptr;
    return pRow->getData(nField);
}
