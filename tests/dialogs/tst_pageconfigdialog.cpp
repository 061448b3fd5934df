// The page setup dialog: its form, how it shows a Paper (printer, size,
// margins against the printer's, centring, orientation, the result's paging
// tab), and what OK, Reset and Cancel leave in the Paper and the store.

#include "dialogtestutil.h"

#include "DayLog.h"
#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "SecretMask.h"
#include "dialogs/PageConfigDialog.h"
#include "dialogs/PaperSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

using DialogTest::FakePrinterCatalog;
using DialogTest::Printer;

// QtTest runs init() before each test function and each data row, so a test starts from the same
// Paper, printer list and empty store. The usual path is a dialog on the stack, setPaper(), then
// FillData(), which moves the Paper into the widgets; user actions follow, and the checks read the
// widgets, the shared Paper or the store.
class TestPageConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void form_data();
    void form();
    void fillShowsPaper_data();
    void fillShowsPaper();
    void landscapeA5WithNewMargins();
    void standardSizeFollowsOrientation();
    void orientationShowsStoredSize();
    void largePaperIsClamped();
    void centringKeepsMargins();
    void resetThenCancel();
    void templateStoresPagingDefaults();
    void resultPagingTab();
    void syncDisplay_data();
    void syncDisplay();
    void printerOwnUserSize();
    void noPrinters_data();
    void noPrinters();
    void firstOfEqualModels();
    void storedPrinterByName_data();
    void storedPrinterByName();
    void savedSettingsLogTheKeyMasked();

private:
    // Looks a widget up by its objectName and type together, so both must match what the dialog
    // sets; otherwise findChild gives null.
    template <typename T> T* child(QDialog& dialog, const char* pName)
    {
        return dialog.findChild<T*>(QLatin1String(pName));
    }
    // Picks the button by its role in the box and not by its label, so the Chinese button texts
    // play no part in the click.
    void click(QDialog& dialog, QDialogButtonBox::StandardButton eButton)
    {
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(eButton), Qt::LeftButton);
    }
    // Reads the number the box holds, in cm. QDoubleSpinBox rounds to its number of decimals,
    // which is why a Paper's float 1.8f can be compared with the double 1.8 here.
    double shown(QDialog& dialog, const char* pName)
    {
        return child<QDoubleSpinBox>(dialog, pName)->value();
    }

    // Shared with the dialog, which writes into this same object. A test therefore reads the
    // outcome of OK or Reset here after the dialog has closed.
    std::shared_ptr<Paper> m_pPaper;
    // Plays the installed printers. The dialog gets a pointer to it, and m_strUsedPrinter tells
    // which printer the dialog last made current.
    FakePrinterCatalog m_catalog;
    // Lives as long as the test object and is not rebuilt by init(), which sets its margins again
    // instead.
    QPrinter m_printer;
};

// An A4 portrait template paper with 1 cm margins on the "Maker Ink 7".
void TestPageConfigDialog::init()
{
    CVXPaper templatePaper;
    templatePaper.setOrientation(1);
    templatePaper.setPaperSize(9);
    // The four setters share one signature, which is what lets a plain list of member pointers
    // cover the four sides.
    for (auto setter : {&CVXPaper::setMarginLeft, &CVXPaper::setMarginRight, &CVXPaper::setMarginTop,
                        &CVXPaper::setMarginBottom})
        (templatePaper.*setter)(1.0f);
    // This model belongs to "floor2" while the default below is "office", so a test can tell a
    // printer found through the Paper from a fall back to the default.
    templatePaper.setDriverName(QStringLiteral("Maker Ink 7"));
    m_pPaper = std::make_shared<Paper>();
    // Gives the Paper its working values and also the template values that Reset returns to.
    // Setters called later on m_pPaper change the former alone, which resetThenCancel relies on.
    m_pPaper->setVXPaper(templatePaper);

    // A new catalog also clears m_strUsedPrinter, so a name seen there was put in by the current
    // test.
    m_catalog = FakePrinterCatalog();
    m_catalog.m_printers = {Printer("office", "Maker Laser 1"), Printer("floor2", "Maker Ink 7")};
    m_catalog.m_strDefault = QStringLiteral("office");
    // 4.2 mm is 0.42 cm, less than the Paper's 1 cm. The printer's margin therefore shows up just
    // where a test makes the Paper's margin smaller.
    m_printer.setPageMargins(QMarginsF(4.2, 4.2, 4.2, 4.2), QPageLayout::Millimeter);
    // The key the settings are stored under. It is a global, so it must be set before a dialog is
    // accepted or settings are saved.
    keyTempleta = QStringLiteral("tpl-key");
    // A row left by an earlier test would break the check that Cancel stores nothing.
    DialogTest::RemoveStore();
}

void TestPageConfigDialog::form_data()
{
    // Both kinds of template get the page tab alone; a result also gets the tab with the paging
    // choices.
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("tabs");
    QTest::newRow("report template") << int(PrintDataSourceReport) << 1;
    QTest::newRow("book template") << int(PrintDataSourceBook) << 1;
    QTest::newRow("result") << int(PrintDataSourceResult) << 2;
}

void TestPageConfigDialog::form()
{
    QFETCH(int, source);
    QFETCH(int, tabs);

    // Built without a Paper, so the checks up to the picture part describe what the constructor
    // alone sets up.
    PageConfigDialog dialog(nullptr, &m_printer, EmPrintDataSourceType(source), &m_catalog);
    QCOMPARE(dialog.objectName(), QStringLiteral("PageConfigDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("页面设置"));
    QCOMPARE(dialog.size(), QSize(533, 483));
    // Equal minimum and maximum sizes mean that the user can't resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto* pBox = child<QDialogButtonBox>(dialog, "buttonBox");
    QCOMPARE(pBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(pBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(pBox->button(QDialogButtonBox::Reset)->text(), QStringLiteral("重置"));
    auto* pTabs = child<QTabWidget>(dialog, "tabWidget");
    QCOMPARE(pTabs->count(), tabs);
    QCOMPARE(pTabs->tabText(0), QStringLiteral("页面"));
    if (tabs == 2)
        QCOMPARE(pTabs->tabText(1), QStringLiteral("其他"));
    // A picture that can't be loaded gives a null pixmap and no error, so each of the four is
    // checked. Passing pName as the message tells which one failed.
    for (const char* pName : {"pageVLabel", "pageHLabel", "orderColLabel", "orderRowLabel"})
        QVERIFY2(!child<QLabel>(dialog, pName)->pixmap(Qt::ReturnByValue).isNull(), pName);
    // The paging controls exist for templates too, although their tab is not there. With
    // horizontal paging off, the page order can't be chosen and its column picture is the one not
    // hidden.
    QVERIFY(child<QLabel>(dialog, "orderRowLabel")->isHidden());
    QVERIFY(child<QRadioButton>(dialog, "paperHeightPagingRadBtn")->isChecked());
    QVERIFY(!child<QRadioButton>(dialog, "firstColRadioBtn")->isEnabled());
    // Adding the first printer made it current before any Paper was set.
    QCOMPARE(m_catalog.m_strUsedPrinter, QStringLiteral("office"));
    // The list already holds the sizes of the printer that became current above.
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPaperSize")->count(), 4);

    // One source is enough for the pictures, and the result is the one that has both tabs to show.
    if (source == PrintDataSourceResult) {
        dialog.setPaper(m_pPaper);
        dialog.FillData();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        DialogTest::SavePicture(dialog, QStringLiteral("pageconfigdialog"));
        pTabs->setCurrentIndex(1);
        DialogTest::SavePicture(dialog, QStringLiteral("pageconfigdialog-other"));
    }
}

void TestPageConfigDialog::fillShowsPaper_data()
{
    // The wider of the Paper's and the printer's margin is shown. Against the printer's 0.42 cm, a
    // margin of 1.8 stays 1.8, while 0.3 is raised to 0.42.
    QTest::addColumn<float>("paperMargin");
    QTest::addColumn<double>("shownMargin");
    QTest::newRow("paper margin wider") << 1.8f << 1.8;
    QTest::newRow("printer margin wider") << 0.3f << 0.42;
}

void TestPageConfigDialog::fillShowsPaper()
{
    QFETCH(float, paperMargin);
    QFETCH(double, shownMargin);

    // Left and bottom are changed and top keeps the 1.0 of init(), so the checks show that the
    // margins are compared side by side and not as a whole.
    m_pPaper->setMarginLeft(paperMargin);
    m_pPaper->setMarginBottom(paperMargin);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();

    // "floor2" is neither first in the list nor the default; it is found through the model name in
    // the Paper, and FillData() also makes it the printer in use.
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPrinter")->currentText(), QStringLiteral("floor2"));
    QCOMPARE(m_catalog.m_strUsedPrinter, QStringLiteral("floor2"));
    QCOMPARE(child<QLabel>(dialog, "labelType")->text(), QStringLiteral("Maker Ink 7"));
    QCOMPARE(child<QLabel>(dialog, "labelStats")->text(), QStringLiteral("空闲"));
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPaperSize")->currentText(), QStringLiteral("A4"));
    // A4 fixes the paper's dimensions, so the width box shows 21.0 but takes no input. Custom
    // sizes unlock it, as printerOwnUserSize shows.
    QVERIFY(!child<QDoubleSpinBox>(dialog, "doubleSpinBoxWidth")->isEnabled());
    QCOMPARE(shown(dialog, "doubleSpinBoxWidth"), 21.0);
    QCOMPARE(shown(dialog, "doubleSpinBoxHeight"), 29.7);
    QCOMPARE(shown(dialog, "doubleSpinBoxLeft"), shownMargin);
    QCOMPARE(shown(dialog, "doubleSpinBoxBottom"), shownMargin);
    QCOMPARE(shown(dialog, "doubleSpinBoxTop"), 1.0);
    QVERIFY(child<QRadioButton>(dialog, "radioButtonPortrait")->isChecked());
}

// The road of a user: landscape, then A5, new margins, OK.
void TestPageConfigDialog::landscapeA5WithNewMargins()
{
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    // The lambda acts as the user while the dialog runs modally. A QCOMPARE that fails in it
    // returns from the lambda and not from the test function.
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        // Orientation comes before the size on purpose: a click on it shows the Paper's stored
        // size again, as orientationShowsStoredSize checks, and would replace the A5 numbers.
        DialogTest::ClickBox(child<QRadioButton>(dialog, "radioButtonLandscape"));
        auto* pSizes = child<QComboBox>(dialog, "comboBoxPaperSize");
        // Key presses change a combo box as a user would. One step down from A4 reaches A5 in this
        // printer's list.
        pSizes->setFocus();
        QTest::keyClick(pSizes, Qt::Key_Down);
        QCOMPARE(pSizes->currentText(), QStringLiteral("A5"));
        DialogTest::TypeNumber(child<QDoubleSpinBox>(dialog, "doubleSpinBoxLeft"), 2.5);
        DialogTest::TypeNumber(child<QDoubleSpinBox>(dialog, "doubleSpinBoxTop"), 0.75);
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));

    QString strPaperInfo;
    QString strRaw;
    QVERIFY(DialogTest::StoredPaper(QStringLiteral("tpl-key"), &strPaperInfo, &strRaw));
    // The store keeps the template's raw XML beside the settings, and it must be that of the Paper
    // just edited.
    QCOMPARE(strRaw, m_pPaper->getRawXml());
    Paper stored;
    QVERIFY(stored.Read(strPaperInfo, true));
    // The same values are expected in the Paper in memory and in one read back from the store, so
    // a field that is set but not written, or not read, is noticed.
    for (const Paper* pPaper : {static_cast<const Paper*>(m_pPaper.get()), static_cast<const Paper*>(&stored)}) {
        QCOMPARE(pPaper->getOrientation(), short(2));
        QCOMPARE(pPaper->getPaperSize(), QPageSize::A5);
        QCOMPARE(pPaper->getPaperSizeName(), QStringLiteral("A5"));
        // A5 is 14.8 by 21.0 cm upright. In landscape the Paper keeps the turned numbers, width
        // 21.0 and height 14.8, and not the upright ones plus a flag.
        QCOMPARE(pPaper->getPaperWidth(), 21.0f);
        QCOMPARE(pPaper->getPaperHeight(), 14.8f);
        QCOMPARE(pPaper->getMarginLeft(), 2.5f);
        QCOMPARE(pPaper->getMarginTop(), 0.75f);
        // The right margin was not touched and must keep the 1.0 of init().
        QCOMPARE(pPaper->getMarginRight(), 1.0f);
        // Two names are kept: the make and model, which can match a similar printer, and the
        // system name, which identifies one queue.
        QCOMPARE(pPaper->getPrinterName(), QStringLiteral("Maker Ink 7"));
        QCOMPARE(pPaper->getDisplayPrinterName(), QStringLiteral("floor2"));
    }
}

void TestPageConfigDialog::standardSizeFollowsOrientation()
{
    m_pPaper->setOrientation(2);
    // The width and height are turned by hand to go with orientation 2: A4 lying on its side, 29.7
    // by 21.0.
    m_pPaper->setPaperWidth(29.7f);
    m_pPaper->setPaperHeight(21.0f);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    QVERIFY(child<QRadioButton>(dialog, "radioButtonLandscape")->isChecked());
    auto* pSizes = child<QComboBox>(dialog, "comboBoxPaperSize");
    // The item's data is the size's key, "Letter", while its visible text can be longer, such as
    // "Letter / ANSI A" in noPrinters. findData therefore finds what a search by this text would
    // miss.
    pSizes->setCurrentIndex(pSizes->findData(QStringLiteral("Letter")));
    // Letter is 21.59 by 27.94 cm upright. As landscape is already chosen, the two numbers appear
    // swapped.
    QCOMPARE(shown(dialog, "doubleSpinBoxWidth"), 27.94);
    QCOMPARE(shown(dialog, "doubleSpinBoxHeight"), 21.59);
    QVERIFY(!child<QDoubleSpinBox>(dialog, "doubleSpinBoxHeight")->isEnabled());
}

void TestPageConfigDialog::orientationShowsStoredSize()
{
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Choosing a size changes the boxes but not yet the Paper, which still holds A4.
    child<QComboBox>(dialog, "comboBoxPaperSize")->setCurrentText(QStringLiteral("A5"));
    QCOMPARE(shown(dialog, "doubleSpinBoxWidth"), 14.8);
    DialogTest::ClickBox(child<QRadioButton>(dialog, "radioButtonLandscape"));
    // The click on landscape takes the Paper's A4, turned, and not the A5 on display: the width
    // goes from 14.8 to 29.7, and back to 21.0 with portrait.
    QCOMPARE(shown(dialog, "doubleSpinBoxWidth"), 29.7);
    QCOMPARE(shown(dialog, "doubleSpinBoxHeight"), 21.0);
    DialogTest::ClickBox(child<QRadioButton>(dialog, "radioButtonPortrait"));
    QCOMPARE(shown(dialog, "doubleSpinBoxWidth"), 21.0);
}

void TestPageConfigDialog::largePaperIsClamped()
{
    // 120 cm is beyond the box's maximum of 99.99, so the box itself cuts the value when
    // FillData() sets it.
    m_pPaper->setPaperHeight(120.0f);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    QCOMPARE(shown(dialog, "doubleSpinBoxHeight"), 99.99);
    QCOMPARE(DialogTest::RunModal(dialog, [&]() { click(dialog, QDialogButtonBox::Ok); }), int(QDialog::Accepted));
    // OK writes back what the box shows, so the Paper changes from 120 to 99.99 although the user
    // typed nothing. The size id stays A4; it is not worked out from the dimensions.
    QCOMPARE(m_pPaper->getPaperHeight(), 99.99f);
    QCOMPARE(m_pPaper->getPaperSize(), QPageSize::A4);
}

void TestPageConfigDialog::centringKeepsMargins()
{
    // Differs from the 1.0 of the other sides, so a margin reset to a default or copied from
    // another side would be seen.
    m_pPaper->setMarginLeft(1.5f);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        DialogTest::ClickBox(child<QCheckBox>(dialog, "checkBoxHCenter"));
        // Horizontal centring locks the two side margins and leaves top alone. The numbers stay on
        // display and are stored, so they are still there when centring is switched off.
        QVERIFY(!child<QDoubleSpinBox>(dialog, "doubleSpinBoxLeft")->isEnabled());
        QVERIFY(!child<QDoubleSpinBox>(dialog, "doubleSpinBoxRight")->isEnabled());
        QVERIFY(child<QDoubleSpinBox>(dialog, "doubleSpinBoxTop")->isEnabled());
        QCOMPARE(shown(dialog, "doubleSpinBoxLeft"), 1.5);
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QVERIFY(m_pPaper->getHCenter());
    QVERIFY(!m_pPaper->getVCenter());
    QCOMPARE(m_pPaper->getMarginLeft(), 1.5f);
}

// Reset takes the template's own paper at once; Cancel stores nothing.
void TestPageConfigDialog::resetThenCancel()
{
    // These two values differ from the template's portrait and 1 cm, which gives Reset something
    // to undo.
    m_pPaper->setOrientation(2);
    m_pPaper->setMarginLeft(3.0f);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        click(dialog, QDialogButtonBox::Reset);
        // Reset must not close the dialog, unlike the other two buttons.
        QVERIFY(dialog.isVisible());
        QVERIFY(child<QRadioButton>(dialog, "radioButtonPortrait")->isChecked());
        QCOMPARE(shown(dialog, "doubleSpinBoxLeft"), 1.0);
        click(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(nResult, int(QDialog::Rejected));
    // The Paper holds the template's values even though the dialog was cancelled: Reset had
    // written them straight into it, and Cancel does not bring back landscape and 3 cm.
    QCOMPARE(m_pPaper->getOrientation(), short(1));
    QCOMPARE(m_pPaper->getMarginLeft(), 1.0f);
    QString strPaperInfo;
    QVERIFY(!DialogTest::StoredPaper(QStringLiteral("tpl-key"), &strPaperInfo));
}

void TestPageConfigDialog::templateStoresPagingDefaults()
{
    // Three values other than the defaults, so that the change made by OK can be seen.
    m_pPaper->setHPaging(true);
    m_pPaper->setPrintOrderType(QjPrintOrderColumnsThenPages);
    m_pPaper->setPagingType(QjPagingByServer);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceBook, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    QCOMPARE(DialogTest::RunModal(dialog, [&]() { click(dialog, QDialogButtonBox::Ok); }), int(QDialog::Accepted));
    // A template's dialog has no paging tab, and OK stores the defaults in place of what the Paper
    // held: no horizontal paging, page then columns, paging by height.
    QVERIFY(!m_pPaper->getHPaging());
    QCOMPARE(m_pPaper->getPrintOrderType(), QjPrintOrderPageThenColumns);
    QCOMPARE(m_pPaper->getPagingType(), QjPagingByHeight);
}

void TestPageConfigDialog::resultPagingTab()
{
    m_pPaper->setHPaging(true);
    m_pPaper->setPrintOrderType(QjPrintOrderColumnsThenPages);
    m_pPaper->setPagingType(QjPagingByServer);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceResult, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    // The three values set above show as a ticked box, the "first row" order and paging by row
    // count. The order buttons are enabled because horizontal paging is on.
    QVERIFY(child<QCheckBox>(dialog, "allowHorPagingChkBox")->isChecked());
    QVERIFY(child<QRadioButton>(dialog, "firstRowRadioBtn")->isChecked());
    QVERIFY(child<QRadioButton>(dialog, "firstRowRadioBtn")->isEnabled());
    // isHidden() tells whether the label itself was hidden. isVisible() would be false for any
    // widget here, as the dialog is not on screen yet.
    QVERIFY(child<QLabel>(dialog, "orderColLabel")->isHidden());
    QVERIFY(child<QRadioButton>(dialog, "rowCntPagingRadBtn")->isChecked());

    const int nResult = DialogTest::RunModal(dialog, [&]() {
        // The controls below lie on the second tab and must be on screen before the mouse can
        // reach them, and before isVisible() can be true.
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
        DialogTest::ClickBox(child<QRadioButton>(dialog, "firstColRadioBtn"));
        QVERIFY(child<QLabel>(dialog, "orderRowLabel")->isHidden());
        QVERIFY(child<QLabel>(dialog, "orderColLabel")->isVisible());
        DialogTest::ClickBox(child<QRadioButton>(dialog, "paperHeightPagingRadBtn"));
        // Comes last because unticking it disables the order buttons, so the order has to be
        // clicked before.
        DialogTest::ClickBox(child<QCheckBox>(dialog, "allowHorPagingChkBox"));
        QVERIFY(!child<QRadioButton>(dialog, "firstColRadioBtn")->isEnabled());
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QVERIFY(!m_pPaper->getHPaging());
    QCOMPARE(m_pPaper->getPrintOrderType(), QjPrintOrderPageThenColumns);
    QCOMPARE(m_pPaper->getPagingType(), QjPagingByHeight);
}

void TestPageConfigDialog::syncDisplay_data()
{
    // The first four columns are the arguments of syncDisplay(), the last three the expected
    // state: whether the paging kind can be chosen, whether by height is checked, and whether
    // horizontal paging can be ticked.
    QTest::addColumn<bool>("headerFooter");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pagingType");
    QTest::addColumn<bool>("columnReports");
    QTest::addColumn<bool>("choosable");
    QTest::addColumn<bool>("byHeight");
    QTest::addColumn<bool>("horizontalPaging");
    // With nothing fixed by the arguments, the Paper's own choice stays, here by height.
    QTest::newRow("row paging, free") << false << 0 << 0 << false << true << true << true;
    QTest::newRow("height paging") << false << 0 << 1 << false << false << true << true;
    // Differs from the first row in headerFooter alone, which takes the choice away and moves it
    // off paging by height.
    QTest::newRow("detail header") << true << 0 << 0 << false << false << false << true;
    // Column reports and mode 40 are the two cases that also lock horizontal paging.
    QTest::newRow("column reports") << false << 0 << 1 << true << false << true << false;
    QTest::newRow("combined reports") << false << 40 << 0 << false << false << false << false;
}

void TestPageConfigDialog::syncDisplay()
{
    QFETCH(bool, headerFooter);
    QFETCH(int, mode);
    QFETCH(int, pagingType);
    QFETCH(bool, columnReports);
    QFETCH(bool, choosable);
    QFETCH(bool, byHeight);
    QFETCH(bool, horizontalPaging);

    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceResult, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    // Called after FillData(), so its rules are laid over what the Paper had put into the
    // controls.
    dialog.syncDisplay(headerFooter, mode, QjPagingType(pagingType), columnReports);
    QCOMPARE(child<QRadioButton>(dialog, "paperHeightPagingRadBtn")->isEnabled(), choosable);
    QCOMPARE(child<QRadioButton>(dialog, "rowCntPagingRadBtn")->isEnabled(), choosable);
    QCOMPARE(child<QRadioButton>(dialog, "paperHeightPagingRadBtn")->isChecked(), byHeight);
    QCOMPARE(child<QCheckBox>(dialog, "allowHorPagingChkBox")->isEnabled(), horizontalPaging);
}

void TestPageConfigDialog::printerOwnUserSize()
{
    PrinterDescription printer = Printer("roll", "Roll 5", {QPageSize::A4});
    // The name is the one the dialog gives its own custom entry. No standard size matches 80 by
    // 200 mm, so QPageSize gives it the id Custom.
    printer.pageSizes.append(QPageSize(QSizeF(80, 200), QPageSize::Millimeter, QStringLiteral("用户定义大小")));
    m_catalog.m_printers = {printer};
    m_catalog.m_strDefault = QStringLiteral("roll");
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    auto* pSizes = child<QComboBox>(dialog, "comboBoxPaperSize");
    // A4 and the printer's own entry. The dialog must not add a second custom entry when the
    // printer already brings one.
    QCOMPARE(pSizes->count(), 2);
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        pSizes->setCurrentIndex(1);
        // Choosing the custom size unlocks the width box. The typed 8 is in cm, the 80 above in
        // mm.
        QVERIFY(child<QDoubleSpinBox>(dialog, "doubleSpinBoxWidth")->isEnabled());
        DialogTest::TypeNumber(child<QDoubleSpinBox>(dialog, "doubleSpinBoxWidth"), 8);
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QCOMPARE(m_pPaper->getPaperSize(), QPageSize::Custom);
    QCOMPARE(m_pPaper->getPaperSizeName(), QStringLiteral("用户定义大小"));
    QCOMPARE(m_pPaper->getPaperWidth(), 8.0f);
}

void TestPageConfigDialog::noPrinters_data()
{
    QTest::addColumn<QString>("choice");     // the size picked in the list; empty keeps the shown one
    QTest::addColumn<double>("width");       // cm typed into the width box (only a custom size takes it); 0: none
    QTest::addColumn<int>("size");           // QPageSize::PageSizeId stored
    QTest::addColumn<float>("storedWidth");  // cm
    // The 30 is typed but A4 keeps its box locked, so 21.0 is stored. The last row types the same
    // 30 with the custom size, where it counts.
    QTest::newRow("template size kept") << QString() << 30.0 << int(QPageSize::A4) << 21.0f;
    QTest::newRow("A3 chosen") << QStringLiteral("A3") << 0.0 << int(QPageSize::A3) << 29.7f;
    QTest::newRow("Legal chosen") << QStringLiteral("Legal") << 0.0 << int(QPageSize::Legal) << 21.59f;
    QTest::newRow("custom size") << QStringLiteral("用户定义大小") << 30.0 << int(QPageSize::Custom) << 30.0f;
}

// With no printer installed the standard sizes are offered, and the chosen one
// is stored; the Paper keeps the printer it names.
void TestPageConfigDialog::noPrinters()
{
    QFETCH(QString, choice);
    QFETCH(double, width);
    QFETCH(int, size);
    QFETCH(float, storedWidth);

    m_catalog.m_printers.clear();
    // Set so that the check after OK can show that a Paper's printer survives when the list has
    // nothing to match it.
    m_pPaper->setPrinterName(QStringLiteral("Maker Ink 7"));
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    auto* pSizes = child<QComboBox>(dialog, "comboBoxPaperSize");
    QStringList names;
    for (int i = 0; i < pSizes->count(); ++i)
        names << pSizes->itemText(i);
    // The standard list that replaces a printer's own sizes, in this order; the key steps below
    // depend on it.
    QCOMPARE(names, (QStringList{"A3", "A4", "A5", "B5", "Letter / ANSI A", "Legal", "用户定义大小"}));
    QCOMPARE(pSizes->currentText(), QStringLiteral("A4"));
    QVERIFY(!child<QDoubleSpinBox>(dialog, "doubleSpinBoxWidth")->isEnabled());
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        if (!choice.isEmpty()) {
            pSizes->setFocus();
            const int nTarget = pSizes->findText(choice);
            // Walks one key press at a time towards the target: from A4 at index 1 it takes one Up
            // to A3, four Down to Legal, five to the custom size. The limit on steps ends the loop
            // if the keys have no effect, and the comparison below then fails.
            for (int nStep = 0; nTarget >= 0 && pSizes->currentIndex() != nTarget && nStep < pSizes->count(); ++nStep)
                QTest::keyClick(pSizes, nTarget > pSizes->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
            QCOMPARE(pSizes->currentText(), choice);
        }
        if (width > 0)
            DialogTest::TypeNumber(child<QDoubleSpinBox>(dialog, "doubleSpinBoxWidth"), width);
        // Typed in each row, so the check on 2.0 shows that the form is written to the Paper even
        // with no printer.
        DialogTest::TypeNumber(child<QDoubleSpinBox>(dialog, "doubleSpinBoxRight"), 2);
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QCOMPARE(m_pPaper->getPrinterName(), QStringLiteral("Maker Ink 7"));
    QCOMPARE(int(m_pPaper->getPaperSize()), size);
    // Allows less than 0.01 cm, a tenth of a millimetre, between the two widths, and prints the
    // stored one on failure.
    QVERIFY2(qAbs(m_pPaper->getPaperWidth() - storedWidth) < 0.01f, qPrintable(QString::number(m_pPaper->getPaperWidth())));
    QCOMPARE(m_pPaper->getMarginRight(), 2.0f);
}

void TestPageConfigDialog::firstOfEqualModels()
{
    // The first printer has another model and the last two share the Paper's. "b" is expected, so
    // neither the top of the list nor the last match wins.
    m_catalog.m_printers = {Printer("a", "Other"), Printer("b", "Maker Ink 7"), Printer("c", "Maker Ink 7")};
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPrinter")->currentText(), QStringLiteral("b"));
    QCOMPARE(m_catalog.m_strUsedPrinter, QStringLiteral("b"));
}

void TestPageConfigDialog::storedPrinterByName_data()
{
    QTest::addColumn<QList<PrinterDescription>>("printers");
    QTest::addColumn<QString>("paperName");   // the system name the paper keeps; its model is "Maker Ink 7"
    QTest::addColumn<QString>("current");

    // A queue's instance ("queue/instance", grey say) shares its make and model.
    const QList<PrinterDescription> instances = {Printer("ink/grey", "Maker Ink 7"), Printer("ink", "Maker Ink 7"),
                                                 Printer("office", "Maker Laser 1")};
    QTest::newRow("the instance by its name") << instances << "ink/grey" << "ink/grey";
    QTest::newRow("the queue by its name") << instances << "ink" << "ink";
    QTest::newRow("the queue before its instance by make and model") << instances << "" << "ink";
    // "office" is a different model from the Paper's "Maker Ink 7", yet the system name decides.
    QTest::newRow("the name before another make and model") << instances << "office" << "office";
}

void TestPageConfigDialog::storedPrinterByName()
{
    QFETCH(QList<PrinterDescription>, printers);
    QFETCH(QString, paperName);
    QFETCH(QString, current);

    m_catalog.m_printers = printers;
    // Model and system name are set apart from each other, as the dialog looks for the system name
    // first and falls back to the model.
    m_pPaper->setPrinterName(QStringLiteral("Maker Ink 7"));
    m_pPaper->setDisplayPrinterName(paperName);
    PageConfigDialog dialog(nullptr, &m_printer, PrintDataSourceReport, &m_catalog);
    dialog.setPaper(m_pPaper);
    dialog.FillData();
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPrinter")->currentText(), current);
    QCOMPARE(m_catalog.m_strUsedPrinter, current);
}

// The template's key in Base64 of its address (the key when the page names
// none) carries the address's credentials: with the request's secrets known,
// as the print client knows them, the day log line of saved page settings
// names it masked.
void TestPageConfigDialog::savedSettingsLogTheKeyMasked()
{
    const QString strUrl = QStringLiteral("http://reports.example.test/t.vxr?authId=S1secret");
    // Has to be encoded just as a real key is, since the mask must recognise the address in its
    // Base64 form and not just as plain text.
    keyTempleta = QString::fromLatin1(strUrl.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
    const QString strRequest = QStringLiteral(R"({"templateUrl":{"url":"%1"}})").arg(strUrl);
    // The known secrets are shared by the whole program, so they are taken out again below, before
    // the checks on the log text.
    SecretMask::KnownSecrets::SetOfProgram(
        std::make_shared<const SecretMask::KnownSecrets>(SecretMask::KnownOfRequest(strRequest)));
    InitLogFile();
    // The handler is in place for the Save() call alone and is put back before the first check, so
    // test output does not go into the day log.
    const QtMessageHandler previous = qInstallMessageHandler(LogMessageOutput);
    const bool bSaved = PaperSettingsStore::Save(*m_pPaper);
    qInstallMessageHandler(previous);
    QVERIFY(bSaved);
    QString strLog;
    // Reads all day logs and not just today's, so the test does not depend on a file name made
    // from the date.
    for (const QFileInfo& day : QDir(QDir::home().filePath(".vogprint/logs")).entryInfoList({"*.log"}, QDir::Files)) {
        QFile file(day.filePath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(day.filePath()));
        strLog += QString::fromUtf8(file.readAll());
    }
    SecretMask::KnownSecrets::SetOfProgram(nullptr);
    QVERIFY2(strLog.contains(QStringLiteral("page settings for key: ***")), qPrintable(strLog));
    // The start of the key is enough to find it even if it were cut short. 16 Base64 characters
    // stand for the first 12 bytes of the address.
    QVERIFY2(!strLog.contains(keyTempleta.left(16)), qPrintable(strLog));
}

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPageConfigDialog)
#include "tst_pageconfigdialog.moc"
