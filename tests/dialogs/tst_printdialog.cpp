// The result print dialog: its form, the content choice written into the
// result root (the content-range table), the master-sheet and sheet controls
// by the result, the stored settings restored at opening, and what "打印",
// "预览" and "取消" leave behind.

#include "dialogtestutil.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "VogDB.h"
#include "dialogs/PrintDialog.h"
#include "result/CExcelRptMeta.h"
#include "result/ReadXml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using DialogTest::FakePrinterCatalog;
using DialogTest::Printer;

namespace {

// A result with the given web layout and number of sheets.
std::shared_ptr<CExcelRptMeta> Result(int nWebLayout, int nSheets, QString& strError)
{
    // Names the sheets S1, S2 and so on; for nSheets = 2 this gives two Sheet elements. The dialog
    // looks at how many there are.
    QString strSheets;
    for (int i = 0; i < nSheets; ++i)
        strSheets += QStringLiteral("<Sheet Name=\"S%1\"/>").arg(i + 1);
    const QString strXml = QStringLiteral("<MetaStruct><Option><WebLayout>%1</WebLayout></Option>"
                                          "<Sheets>%2</Sheets></MetaStruct>")
                               .arg(nWebLayout)
                               .arg(strSheets);
    auto pMeta = std::make_shared<CExcelRptMeta>();
    ReadXml reader;
    reader.setRptMeta(pMeta.get());
    // On failure the reader's message goes to strError and the result is null. QVERIFY can't be
    // used here, since it returns without a value, so the callers check the pointer and print the
    // message.
    if (!reader.ReadXmlContent(strXml)) {
        strError = reader.GetLastError();
        return nullptr;
    }
    return pMeta;
}

bool StorePaperInfo(const QString& strKey, const QString& strPaperInfo)
{
    // Writes a row straight into the local store, as if an earlier print had saved it. init() has
    // removed the store, so the table is created first and the update also has to add the row.
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return false;
    const bool bOk = db.UpdateLocalData({{"paperInfo", strPaperInfo}}, {{"key", strKey}}, true);
    db.Close();
    return bOk;
}

}  // namespace

// The dialog does its work in the constructor: it restores stored settings into the Paper, selects
// the printer and shows the result root's content range. A test must therefore prepare m_pPaper,
// the root, the catalog and keyTempleta before it builds the dialog. Later clicks write into the
// same root, where the checks read them.
class TestPrintDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void form_data();
    void form();
    void contentAtOpening_data();
    void contentAtOpening();
    void contentChoice_data();
    void contentChoice();
    void withoutResult();
    void restoresStoredPaper_data();
    void restoresStoredPaper();
    void closing_data();
    void closing();

private:
    // Needs both the objectName and the widget type to match, and gives null otherwise.
    template <typename T> T* child(QDialog& dialog, const char* pName)
    {
        return dialog.findChild<T*>(QLatin1String(pName));
    }
    void Click(PrintDialog& dialog, const QString& strControl);

    // The dialog works on this same object, so settings restored at opening can be read from it.
    std::shared_ptr<Paper> m_pPaper;
    FakePrinterCatalog m_catalog;
    // Not renewed by init(): a page layout set by one dialog is still there when the next one
    // opens.
    QPrinter m_printer;
};

void TestPrintDialog::init()
{
    // A plain Paper that names no printer, so the dialog falls back to "office" unless a test or a
    // stored row says otherwise.
    m_pPaper = std::make_shared<Paper>();
    m_catalog = FakePrinterCatalog();
    m_catalog.m_printers = {Printer("office", "Maker Laser 1"), Printer("floor2", "Maker Ink 7")};
    m_catalog.m_strDefault = QStringLiteral("office");
    // The key under which the dialog looks for stored settings and saves them.
    keyTempleta = QStringLiteral("result.rsx");
    // Without this, a row saved by one test would be restored by the dialog of the next.
    DialogTest::RemoveStore();
}

void TestPrintDialog::form_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");
    QTest::newRow("printer group") << "printerGrpBox" << QStringLiteral("打印机");
    QTest::newRow("range group") << "pageRangeGrpBox" << QStringLiteral("页面范围");
    QTest::newRow("all pages") << "radioButtonAll" << QStringLiteral("全部");
    QTest::newRow("copies") << "label_6" << QStringLiteral("打印份数：");
    QTest::newRow("duplex") << "checkBoxDuplex" << QStringLiteral("双面打印");
    QTest::newRow("content group") << "printContentGrpBox" << QStringLiteral("打印内容");
    QTest::newRow("workbook") << "allSheetsRadioBtn" << QStringLiteral("整个工作簿");
    QTest::newRow("active sheet") << "activeSheetRadioBtn" << QStringLiteral("活动工作表");
    QTest::newRow("with master") << "printWithMasterChkBox" << QStringLiteral("同时打印主工作表");
    QTest::newRow("master only") << "onlyPrintMasterChkBox" << QStringLiteral("仅打印主工作表");
    QTest::newRow("preview") << "preViewBtn" << QStringLiteral("预览");
}

void TestPrintDialog::form()
{
    QFETCH(QString, objectName);
    QFETCH(QString, text);

    QString strError;
    // Web layout 1 with two sheets is the case in which none of the content controls is hidden or
    // locked.
    auto pMeta = Result(1, 2, strError);
    QVERIFY2(pMeta, qPrintable(strError));
    PrintDialog dialog(m_pPaper, pMeta, &m_printer, nullptr, &m_catalog);
    QCOMPARE(dialog.objectName(), QStringLiteral("PrintDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印"));
    QCOMPARE(dialog.size(), QSize(538, 427));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto* pBox = child<QDialogButtonBox>(dialog, "buttonBox");
    QCOMPARE(pBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("打印"));
    QCOMPARE(pBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // The dialog is not on screen in this test, so isHidden() is asked; isVisible() would be false
    // for each widget.
    QVERIFY(!child<QPushButton>(dialog, "preViewBtn")->isHidden());
    QVERIFY(child<QCheckBox>(dialog, "checkBoxGrid")->isHidden());
    QCOMPARE(dialog.getGridLine(), 1);

    QObject* pControl = dialog.findChild<QObject*>(objectName);
    QVERIFY(pControl);
    // Group boxes carry their text in "title", buttons and labels in "text". A property that does
    // not exist gives an invalid QVariant, and this picks the right one without knowing the
    // widget's type.
    const QVariant title = pControl->property("title");
    QCOMPARE(title.isValid() ? title.toString() : pControl->property("text").toString(), text);

    // The form is the same for each row, so one row is enough for the picture.
    if (QTest::currentDataTag() == QLatin1String("content group")) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        DialogTest::SavePicture(dialog, QStringLiteral("printdialog"));
    }
}

// What the content controls show for the result root's range, web layout and
// sheet count, and the range they leave in the root.
void TestPrintDialog::contentAtOpening_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("webLayout");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<QString>("checked");   // w workbook, a active, m with master, o master only
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("masterBoxesShown");
    QTest::addColumn<int>("rangeAfter");

    QTest::newRow("active sheet") << 0 << 1 << 2 << "a" << "wamo" << true << 0;
    QTest::newRow("active and master") << 1 << 1 << 2 << "am" << "wamo" << true << 1;
    QTest::newRow("workbook") << 2 << 1 << 2 << "w" << "wamo" << true << 2;
    // Range 3 has no control of its own. The active sheet is shown as checked, but the root keeps
    // 3 until the user touches a control.
    QTest::newRow("range of sheets stays") << 3 << 1 << 2 << "a" << "wamo" << true << 3;
    // "Master only" locks the other three controls and stays enabled itself, so that it can be
    // switched off again.
    QTest::newRow("master only") << 4 << 1 << 2 << "ao" << "o" << true << 4;
    // Layouts 0 and 2 hide the two master boxes, 1 and 3 show them. Hidden boxes still count as
    // enabled, hence "wamo" here too.
    QTest::newRow("web layout 0 hides master boxes") << 0 << 0 << 2 << "a" << "wamo" << false << 0;
    QTest::newRow("web layout 2 hides master boxes") << 0 << 2 << 2 << "a" << "wamo" << false << 0;
    QTest::newRow("web layout 3 shows them") << 0 << 3 << 2 << "a" << "wamo" << true << 0;
    // With one sheet there is nothing to choose between workbook and active sheet, so both buttons
    // are locked. The next row shows that a workbook range stays checked and stays in the root all
    // the same.
    QTest::newRow("single sheet") << 0 << 1 << 1 << "a" << "mo" << true << 0;
    QTest::newRow("single sheet, workbook range") << 2 << 1 << 1 << "w" << "mo" << true << 2;
}

void TestPrintDialog::contentAtOpening()
{
    QFETCH(int, range);
    QFETCH(int, webLayout);
    QFETCH(int, sheets);
    QFETCH(QString, checked);
    QFETCH(QString, enabled);
    QFETCH(bool, masterBoxesShown);
    QFETCH(int, rangeAfter);

    QString strError;
    auto pMeta = Result(webLayout, sheets, strError);
    QVERIFY2(pMeta, qPrintable(strError));
    // Set before the dialog is built, because the constructor reads the range. The preview flag is
    // set too, so that the last check can see it cleared.
    pMeta->SetContentRangeType(QjContentRangeType(range));
    pMeta->SetVOGPrintPreview(true);
    PrintDialog dialog(m_pPaper, pMeta, &m_printer, nullptr, &m_catalog);

    // The order matters: the checks after the loop take the two master boxes by their indices 2
    // and 3.
    const QList<QPair<QChar, QAbstractButton*>> controls = {
        {'w', child<QRadioButton>(dialog, "allSheetsRadioBtn")},
        {'a', child<QRadioButton>(dialog, "activeSheetRadioBtn")},
        {'m', child<QCheckBox>(dialog, "printWithMasterChkBox")},
        {'o', child<QCheckBox>(dialog, "onlyPrintMasterChkBox")}};
    for (const auto& control : controls) {
        QCOMPARE(control.second->isChecked(), checked.contains(control.first));
        QCOMPARE(control.second->isEnabled(), enabled.contains(control.first));
    }
    QCOMPARE(!controls[2].second->isHidden(), masterBoxesShown);
    QCOMPARE(!controls[3].second->isHidden(), masterBoxesShown);
    QCOMPARE(int(pMeta->GetContentRangeType()), rangeAfter);
    QVERIFY(!pMeta->IsVOGPrintPreview());   // cleared at every opening
}

void TestPrintDialog::Click(PrintDialog& dialog, const QString& strControl)
{
    auto* pButton = dialog.findChild<QAbstractButton*>(strControl);
    // Returns from Click() and not from the test, after naming the missing control, so a null
    // pointer never reaches ClickBox().
    QVERIFY2(pButton, qPrintable(strControl));
    DialogTest::ClickBox(pButton);
}

// The range after the user's clicks on content controls, in order.
void TestPrintDialog::contentChoice_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("rangeAfter");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("withMasterShown");

    const QString w = "allSheetsRadioBtn", a = "activeSheetRadioBtn", m = "printWithMasterChkBox",
                  o = "onlyPrintMasterChkBox";
    // A click on the workbook button sets range 2 and hides the "with master" box. The next row
    // shows that going back to the active sheet restores range 0 but not the box.
    QTest::newRow("workbook") << 0 << QStringList{w} << 2 << "w" << false;
    QTest::newRow("workbook, then active sheet") << 0 << QStringList{w, a} << 0 << "a" << false;
    QTest::newRow("with master") << 0 << QStringList{m} << 1 << "am" << true;
    QTest::newRow("with master off again") << 1 << QStringList{m} << 0 << "a" << true;
    // The active sheet is already checked, yet the click still counts: the range falls from 1 to 0
    // while the box keeps its tick. The range follows the last click and is not always what the
    // controls together suggest.
    QTest::newRow("active sheet keeps the master box checked") << 1 << QStringList{a} << 0 << "am" << true;
    // A workbook range found at opening leaves the box in view, unlike a click on the button.
    // Ticking it gives range 1 with the workbook button still checked.
    QTest::newRow("master box under preselected workbook") << 2 << QStringList{m} << 1 << "wm" << true;
    QTest::newRow("master only") << 0 << QStringList{o} << 4 << "ao" << true;
    QTest::newRow("master only off, active sheet") << 4 << QStringList{o} << 0 << "a" << true;
    // The first click sets 4 and the second works the range out again from the controls, whose
    // state was kept: 1 with the master box ticked, 2 in the next row with the workbook checked,
    // and 0 in the row before.
    QTest::newRow("master only off, with master") << 1 << QStringList{o, o} << 1 << "am" << true;
    QTest::newRow("master only off, workbook") << 2 << QStringList{o, o} << 2 << "w" << true;
    QTest::newRow("range of sheets until touched") << 3 << QStringList{} << 3 << "a" << true;
    QTest::newRow("range of sheets, active sheet") << 3 << QStringList{a} << 0 << "a" << true;
}

void TestPrintDialog::contentChoice()
{
    QFETCH(int, range);
    QFETCH(QStringList, clicks);
    QFETCH(int, rangeAfter);
    QFETCH(QString, checked);
    QFETCH(bool, withMasterShown);

    QString strError;
    auto pMeta = Result(1, 2, strError);
    QVERIFY2(pMeta, qPrintable(strError));
    pMeta->SetContentRangeType(QjContentRangeType(range));
    PrintDialog dialog(m_pPaper, pMeta, &m_printer, nullptr, &m_catalog);
    // The dialog has to be on screen for the mouse clicks, and for isVisible() in the last check
    // to mean anything.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const QString& strClick : clicks)
        Click(dialog, strClick);

    QCOMPARE(int(pMeta->GetContentRangeType()), rangeAfter);
    QCOMPARE(child<QRadioButton>(dialog, "allSheetsRadioBtn")->isChecked(), checked.contains('w'));
    QCOMPARE(child<QRadioButton>(dialog, "activeSheetRadioBtn")->isChecked(), checked.contains('a'));
    QCOMPARE(child<QCheckBox>(dialog, "printWithMasterChkBox")->isChecked(), checked.contains('m'));
    QCOMPARE(child<QCheckBox>(dialog, "onlyPrintMasterChkBox")->isChecked(), checked.contains('o'));
    QCOMPARE(child<QCheckBox>(dialog, "printWithMasterChkBox")->isVisible(), withMasterShown);
}

// Without a result root the controls still work, and "预览" only accepts.
void TestPrintDialog::withoutResult()
{
    PrintDialog dialog(m_pPaper, nullptr, &m_printer, nullptr, &m_catalog);
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        Click(dialog, "onlyPrintMasterChkBox");
        QVERIFY(!child<QRadioButton>(dialog, "allSheetsRadioBtn")->isEnabled());
        // The second click releases the workbook button that the first one locked; otherwise the
        // click that follows would do nothing.
        Click(dialog, "onlyPrintMasterChkBox");
        Click(dialog, "allSheetsRadioBtn");
        QTest::mouseClick(child<QPushButton>(dialog, "preViewBtn"), Qt::LeftButton);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QString strPaperInfo;
    // Accepting through the preview button saves no settings, just as in the preview row of
    // closing_data.
    QVERIFY(!DialogTest::StoredPaper(keyTempleta, &strPaperInfo));
}

void TestPrintDialog::restoresStoredPaper_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("orientation");

    const QString strInk = "<paper orientation=\"2\" printerName=\"Maker Ink 7\" displayPrinterName=\"floor2\"/>";
    QTest::newRow("stored printer and orientation") << "result.rsx" << strInk << "floor2" << 2;
    // The row is stored under "result.rsx" but the dialog is opened with "other.rsx", so it finds
    // none.
    QTest::newRow("no row keeps the paper") << "other.rsx" << strInk << "office" << 1;
    QTest::newRow("no paper XML keeps the paper") << "result.rsx" << "not xml" << "office" << 1;
    // Here the row is stored under the empty key as well, so a lookup would find it. "office" and
    // portrait show that no lookup is made.
    QTest::newRow("empty key skips the restore") << "" << strInk << "office" << 1;
}

void TestPrintDialog::restoresStoredPaper()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, printer);
    QFETCH(int, orientation);

    // The row must be in the store before the dialog is built, since the constructor is what
    // restores it.
    QVERIFY(StorePaperInfo(key == QLatin1String("other.rsx") ? QStringLiteral("result.rsx") : key, stored));
    keyTempleta = key;
    PrintDialog dialog(m_pPaper, std::make_shared<CExcelRptMeta>(), &m_printer, nullptr, &m_catalog);
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPrinter")->currentText(), printer);
    QCOMPARE(m_catalog.m_strUsedPrinter, printer);
    QCOMPARE(int(m_pPaper->getOrientation()), orientation);
    // m_printer keeps its layout between rows. The first row leaves it in landscape, so the second
    // passes only if the dialog sets portrait itself.
    QCOMPARE(m_printer.pageLayout().orientation(), orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
}

void TestPrintDialog::closing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("stored");
    // Print and preview both end with Accepted; the root's preview flag is what tells them apart.
    // Settings are saved by print alone.
    QTest::newRow("print") << "print" << int(QDialog::Accepted) << false << true;
    QTest::newRow("preview") << "preview" << int(QDialog::Accepted) << true << false;
    QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected) << false << false;
}

void TestPrintDialog::closing()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(bool, preview);
    QFETCH(bool, stored);

    QString strError;
    auto pMeta = Result(1, 2, strError);
    QVERIFY2(pMeta, qPrintable(strError));
    // Leads to "floor2" and not the default "office". Together with the 1.5 margin below, it makes
    // the saved Paper easy to recognise.
    m_pPaper->setPrinterName(QStringLiteral("Maker Ink 7"));
    m_pPaper->setMarginTop(1.5f);
    PrintDialog dialog(m_pPaper, pMeta, &m_printer, nullptr, &m_catalog);
    dialog.setFromTo(1, 4);
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        auto* pBox = child<QDialogButtonBox>(dialog, "buttonBox");
        if (action == QLatin1String("print"))
            QTest::mouseClick(pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        else if (action == QLatin1String("preview"))
            QTest::mouseClick(child<QPushButton>(dialog, "preViewBtn"), Qt::LeftButton);
        else
            QTest::mouseClick(pBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QCOMPARE(nResult, result);
    QCOMPARE(pMeta->IsVOGPrintPreview(), preview);
    // Holds for cancel as well: the printer is made current when the dialog opens and not when it
    // is accepted.
    QCOMPARE(m_catalog.m_strUsedPrinter, QStringLiteral("floor2"));

    QString strPaperInfo;
    // Compares whether a row exists at all with what the action should leave. Its content is read
    // back for print alone, as the other two have none.
    QCOMPARE(DialogTest::StoredPaper(keyTempleta, &strPaperInfo), stored);
    if (stored) {
        Paper storedPaper;
        QVERIFY(storedPaper.Read(strPaperInfo, true));
        QCOMPARE(storedPaper.getPrinterName(), QStringLiteral("Maker Ink 7"));
        QCOMPARE(storedPaper.getMarginTop(), 1.5f);
    }
}

// Makes main() with the application object that widgets need; the .moc include serves the Q_OBJECT
// class declared in this .cpp file.
QTEST_MAIN(TestPrintDialog)
#include "tst_printdialog.moc"
