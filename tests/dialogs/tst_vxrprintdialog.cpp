// The template print dialog: its form, the printer preselection by make and
// model, page range, copies, two-sided printing, and what "打印", "预览" and
// "取消" leave behind.

#include "dialogtestutil.h"

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "dialogs/VXRPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using DialogTest::FakePrinterCatalog;
using DialogTest::Printer;

// Builds VXRPrintDialog over a fake printer catalog, a shared Paper and a real QPrinter, works its
// widgets with simulated mouse and keys, and then checks what the dialog wrote into those three
// and into the paper store. Qt Test calls init() before each data row, so a row starts from the
// same two printers, an empty paper and an empty store. The QPrinter is the exception: it lives as
// long as the test object, and only its copy count is put back. A setting the dialog reads while
// it is built has to be made before the constructor call.
class TestVXRPrintDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void form_data();
    void form();
    void preselection_data();
    void preselection();
    void selectionShowsPrinter_data();
    void selectionShowsPrinter();
    void pageRange();
    void noPagesLimitsRangeToOne();
    void copies_data();
    void copies();
    void duplex_data();
    void duplex();
    void closing_data();
    void closing();

private:
    // The lookup is by object name and type together; findChild gives null when no such child
    // exists, so the names passed here must match those in the form.
    template <typename T> T* child(QDialog& dialog, const char* pName)
    {
        return dialog.findChild<T*>(QLatin1String(pName));
    }

    // Made anew for each row, because the dialog writes the chosen printer into it and the next
    // row would otherwise preselect by that name.
    std::shared_ptr<Paper> m_pPaper;
    // The dialog gets its address. Tests read m_strUsedPrinter and m_eDuplex back from it to see
    // what the dialog asked for.
    FakePrinterCatalog m_catalog;
    // A QPrinter cannot be copied or assigned, so init() cannot replace it as it does the catalog;
    // settings other than the copy count carry over from row to row.
    QPrinter m_printer;
};

// The default is the second printer, so with an empty paper the dialog preselects "floor2". Tests
// that change m_printers[1] rely on this to change the printer the dialog opens with.
void TestVXRPrintDialog::init()
{
    m_pPaper = std::make_shared<Paper>();
    m_catalog = FakePrinterCatalog();
    m_catalog.m_printers = {Printer("office", "Maker Laser 1"), Printer("floor2", "Maker Ink 7")};
    m_catalog.m_strDefault = QStringLiteral("floor2");
    // The first row of copies() leaves 3 here, while its second row expects 1 and would fail on
    // the leftover.
    m_printer.setCopyCount(1);
    // closing() overwrites this global with the key of its row, the empty one included.
    keyTempleta = QStringLiteral("tpl-key");
    // The "preview" and "cancel" rows of closing() use the same key as "print" and expect nothing
    // stored, so a paper left by an earlier row would fail them.
    DialogTest::RemoveStore();
}

// One row for each control that carries a fixed text. form() repeats its checks of the whole
// dialog for each of them.
void TestVXRPrintDialog::form_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");
    QTest::newRow("printer group") << "printerGrpBox" << QStringLiteral("打印机");
    QTest::newRow("name") << "label" << QStringLiteral("名称：");
    QTest::newRow("state") << "label_2" << QStringLiteral("状态：");
    QTest::newRow("model") << "label_3" << QStringLiteral("型号：");
    QTest::newRow("location") << "label_4" << QStringLiteral("位置：");
    QTest::newRow("range group") << "pageRangeGrpBox" << QStringLiteral("页面范围");
    QTest::newRow("all") << "radioButtonAll" << QStringLiteral("全部");
    QTest::newRow("current") << "radioButtonCurrent" << QStringLiteral("当前页");
    QTest::newRow("range") << "radioButtonRange" << QStringLiteral("页面范围");
    QTest::newRow("from") << "label_7" << QStringLiteral("从");
    QTest::newRow("to") << "label_5" << QStringLiteral("到");
    QTest::newRow("copies group") << "numCopies" << QStringLiteral("份数");
    QTest::newRow("copies") << "label_6" << QStringLiteral("打印份数：");
    QTest::newRow("duplex") << "checkBoxDuplex" << QStringLiteral("双面打印");
    QTest::newRow("grid") << "checkBoxGrid" << QStringLiteral("报表网格");
    QTest::newRow("preview") << "buttonPrintView" << QStringLiteral("预览");
}

// Checks the dialog as built, before it is shown, so the values are those the constructor leaves.
void TestVXRPrintDialog::form()
{
    QFETCH(QString, objectName);
    QFETCH(QString, text);

    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    QCOMPARE(dialog.objectName(), QStringLiteral("VXRPrintDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印"));
    QCOMPARE(dialog.size(), QSize(538, 405));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto* pBox = child<QDialogButtonBox>(dialog, "buttonBox");
    QCOMPARE(pBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("打印"));
    QCOMPARE(pBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // The ReturnByValue overload gives a null pixmap, not a null pointer, for a label without a
    // picture, so isNull() can be asked directly.
    QVERIFY(!child<QLabel>(dialog, "printScreenImgLabel")->pixmap(Qt::ReturnByValue).isNull());
    // isHidden() is true only for a widget hidden explicitly. isVisible() would prove nothing
    // here, since no child is visible before the dialog is shown.
    QVERIFY(child<QCheckBox>(dialog, "checkBoxGrid")->isHidden());
    QVERIFY(child<QRadioButton>(dialog, "radioButtonAll")->isChecked());
    QVERIFY(!child<QSpinBox>(dialog, "spinBoxStart")->isEnabled());
    QCOMPARE(child<QSpinBox>(dialog, "spinBoxStart")->maximum(), 99999);
    QCOMPARE(child<QSpinBox>(dialog, "spinBoxNumber")->maximum(), 9999);
    // The grid counts as on although its check box is hidden from the user.
    QCOMPARE(dialog.getGridLine(), 1);
    QVERIFY(!dialog.getPrintView());

    QObject* pControl = dialog.findChild<QObject*>(objectName);
    QVERIFY(pControl);
    // Group boxes keep their caption in "title", labels and buttons in "text". property() gives an
    // invalid QVariant for a property the class lacks, and that picks between the two:
    // "printerGrpBox" answers by title, "label" by text.
    const QVariant title = pControl->property("title");
    QCOMPARE(title.isValid() ? title.toString() : pControl->property("text").toString(), text);

    // The picture would be the same for each row, so a single row takes it.
    if (QTest::currentDataTag() == QLatin1String("printer group")) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        DialogTest::SavePicture(dialog, QStringLiteral("vxrprintdialog"));
    }
}

// The rows fix the order of the search: the name the paper keeps, then its make and model, then
// the default printer. Where it can, a row makes the default differ from the expected printer, so
// that falling through to the default shows up as a failure.
void TestVXRPrintDialog::preselection_data()
{
    QTest::addColumn<QList<PrinterDescription>>("printers");
    QTest::addColumn<QString>("defaultName");
    QTest::addColumn<QString>("paperName");      // the system name the paper keeps
    QTest::addColumn<QString>("paperPrinter");   // its make and model
    QTest::addColumn<QString>("current");

    const QList<PrinterDescription> two = {Printer("office", "Maker Laser 1"), Printer("floor2", "Maker Ink 7")};
    // The default is "office", so "floor2" can only come from the stored make and model.
    QTest::newRow("stored make and model") << two << "office" << "" << "Maker Ink 7" << "floor2";
    QTest::newRow("unknown falls to default") << two << "floor2" << "" << "Gone 3" << "floor2";
    QTest::newRow("empty falls to default") << two << "office" << "" << "" << "office";
    // "a" and "c" are both "Same 1"; the later one, "c", is expected, and not the default "b".
    QTest::newRow("last of equal models")
        << QList<PrinterDescription>{Printer("a", "Same 1"), Printer("b", "Other"), Printer("c", "Same 1")}
        << "b" << "" << "Same 1" << "c";
    // An empty list must leave the current text empty, even with a make and model stored.
    QTest::newRow("no printers") << QList<PrinterDescription>() << "" << "" << "Maker Ink 7" << "";
    // A queue's instance ("queue/instance", grey say) shares its make and
    // model and is listed after it.
    const QList<PrinterDescription> instances = {Printer("ink", "Maker Ink 7"), Printer("ink/grey", "Maker Ink 7"),
                                                 Printer("office", "Maker Laser 1")};
    // Both "ink" entries share a make and model, so only the stored name can tell them apart in
    // this row and the next.
    QTest::newRow("the queue by its name") << instances << "office" << "ink" << "Maker Ink 7" << "ink";
    QTest::newRow("the instance by its name") << instances << "office" << "ink/grey" << "Maker Ink 7" << "ink/grey";
    // Here the earlier entry wins, unlike in "last of equal models": "ink/grey" is an instance of
    // "ink", while "a" and "c" are separate queues. A change to the search has to keep both rows
    // passing.
    QTest::newRow("the queue before its instance by make and model")
        << instances << "office" << "" << "Maker Ink 7" << "ink";
    // A stored name that matches nothing must not end the search: "gone" is skipped, and "Maker
    // Ink 7" still leads to "ink" and not to the default "office".
    QTest::newRow("a name no longer listed, by make and model")
        << instances << "office" << "gone" << "Maker Ink 7" << "ink";
    // The name points to "office", while the make and model and the default both point to "ink";
    // the name outranks them.
    QTest::newRow("the name before another make and model")
        << instances << "ink" << "office" << "Maker Ink 7" << "office";
}

// Checks the preselection twice: once as the constructor leaves it, and once after the dialog is
// accepted with no change to the list.
void TestVXRPrintDialog::preselection()
{
    QFETCH(QList<PrinterDescription>, printers);
    QFETCH(QString, defaultName);
    QFETCH(QString, paperName);
    QFETCH(QString, paperPrinter);
    QFETCH(QString, current);

    m_catalog.m_printers = printers;
    m_catalog.m_strDefault = defaultName;
    m_pPaper->setDisplayPrinterName(paperName);
    m_pPaper->setPrinterName(paperPrinter);
    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPrinter")->currentText(), current);
    QCOMPARE(child<QComboBox>(dialog, "comboBoxPrinter")->count(), printers.size());
    // Building the dialog already hands the preselected name to the catalog, before any input.
    QCOMPARE(m_catalog.m_strUsedPrinter, current);

    // "打印" gives the QPrinter the list's text, empty without printers.
    m_catalog.m_strUsedPrinter = QStringLiteral("-");
    // The constructor has already set the expected name, so without the "-" put there first the
    // last check would pass even if "打印" set nothing.
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QCOMPARE(m_catalog.m_strUsedPrinter, current);
}

// The same QPrinter::Error reads differently by place: a local printer shows as paused, a remote
// one as not connected.
void TestVXRPrintDialog::selectionShowsPrinter_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("stateText");
    QTest::newRow("idle") << int(QPrinter::Idle) << false << QStringLiteral("空闲");
    QTest::newRow("active") << int(QPrinter::Active) << false << QStringLiteral("打印中");
    QTest::newRow("aborted") << int(QPrinter::Aborted) << false << QStringLiteral("中止");
    QTest::newRow("error local") << int(QPrinter::Error) << false << QStringLiteral("暂停");
    QTest::newRow("error remote") << int(QPrinter::Error) << true << QStringLiteral("未联机");
}

// Changes the selection by keyboard and checks that the labels, the paper and the catalog all
// follow at once, without the dialog being accepted.
void TestVXRPrintDialog::selectionShowsPrinter()
{
    QFETCH(int, state);
    QFETCH(bool, remote);
    QFETCH(QString, stateText);

    m_catalog.m_printers[1].state = QPrinter::PrinterState(state);
    m_catalog.m_printers[1].remote = remote;
    // Starts on "office", the first entry, so that one Key_Down is a real change of selection to
    // "floor2", the printer whose state was set above.
    m_catalog.m_strDefault = QStringLiteral("office");
    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pCombo = child<QComboBox>(dialog, "comboBoxPrinter");
    pCombo->setFocus();
    QTest::keyClick(pCombo, Qt::Key_Down);
    QCOMPARE(pCombo->currentText(), QStringLiteral("floor2"));
    QCOMPARE(child<QLabel>(dialog, "labelStats")->text(), stateText);
    QCOMPARE(child<QLabel>(dialog, "labelType")->text(), QStringLiteral("Maker Ink 7"));
    QCOMPARE(child<QLabel>(dialog, "labelPostion")->text(), QStringLiteral("floor2 room"));
    // The paper's printer name is the make and model, not the queue name; preselection() shows the
    // dialog finding the printer again by it.
    QCOMPARE(m_pPaper->getPrinterName(), QStringLiteral("Maker Ink 7"));
    // By its name too: the next dialog offers this printer, not another of its model.
    QCOMPARE(m_pPaper->getDisplayPrinterName(), QStringLiteral("floor2"));
    QCOMPARE(m_catalog.m_strUsedPrinter, QStringLiteral("floor2"));
}

// The QPrinter follows each click and each typed digit while the dialog is open; nothing here
// presses "打印".
void TestVXRPrintDialog::pageRange()
{
    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    dialog.setFromTo(1, 12);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pStart = child<QSpinBox>(dialog, "spinBoxStart");
    auto* pEnd = child<QSpinBox>(dialog, "spinBoxEnd");
    QCOMPARE(pEnd->value(), 12);
    // The page count is both the value and the upper limit of the end box, so a page beyond 12
    // cannot be entered.
    QCOMPARE(pEnd->maximum(), 12);

    DialogTest::ClickBox(child<QRadioButton>(dialog, "radioButtonRange"));
    QVERIFY(pStart->isEnabled());
    QCOMPARE(m_printer.printRange(), QPrinter::PageRange);
    // Typing replaces the selected text. Without the selection, a 9 typed into the end box would
    // be added to the 12 already there instead of giving page 9.
    pStart->selectAll();
    QTest::keyClicks(pStart, QStringLiteral("3"));
    pEnd->selectAll();
    QTest::keyClicks(pEnd, QStringLiteral("9"));
    QCOMPARE(m_printer.fromPage(), 3);
    QCOMPARE(m_printer.toPage(), 9);

    DialogTest::ClickBox(child<QRadioButton>(dialog, "radioButtonCurrent"));
    // The start box is enabled only while the range button is chosen.
    QVERIFY(!pStart->isEnabled());
    QCOMPARE(m_printer.printRange(), QPrinter::CurrentPage);
    DialogTest::ClickBox(child<QRadioButton>(dialog, "radioButtonAll"));
    QCOMPARE(m_printer.printRange(), QPrinter::AllPages);
}

// A page count of 0 must not reach the boxes as a maximum: QSpinBox would then lower the minimum
// to 0 to keep its range valid. Both limits stay at 1, so page 0 cannot be entered.
void TestVXRPrintDialog::noPagesLimitsRangeToOne()
{
    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    dialog.setFromTo(1, 0);
    for (const char* pName : {"spinBoxStart", "spinBoxEnd"}) {
        QCOMPARE(child<QSpinBox>(dialog, pName)->minimum(), 1);
        QCOMPARE(child<QSpinBox>(dialog, pName)->maximum(), 1);
    }
}

// The second row types 3 as well, but a printer that takes single copies only must be left at 1.
void TestVXRPrintDialog::copies_data()
{
    QTest::addColumn<bool>("multipleCopies");
    QTest::addColumn<int>("expected");
    QTest::newRow("supports copies") << true << 3;
    QTest::newRow("single copies only") << false << 1;
}

void TestVXRPrintDialog::copies()
{
    QFETCH(bool, multipleCopies);
    QFETCH(int, expected);

    // Index 1 is "floor2", the default printer, which the dialog preselects for an empty paper.
    m_catalog.m_printers[1].multipleCopies = multipleCopies;
    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pCopies = child<QSpinBox>(dialog, "spinBoxNumber");
    pCopies->selectAll();
    QTest::keyClicks(pCopies, QStringLiteral("3"));
    // The box shows the typed 3 in both rows; what the printer can do limits only the count handed
    // to the QPrinter.
    QCOMPARE(pCopies->value(), 3);
    QCOMPARE(m_printer.copyCount(), expected);
}

// Orientation 1 binds on the long side, and anything else on the short side. The row with 0 keeps
// an orientation that is neither 1 nor 2 in the landscape branch.
void TestVXRPrintDialog::duplex_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("duplex");
    QTest::newRow("portrait") << 1 << int(QPrinter::DuplexLongSide);
    QTest::newRow("landscape") << 2 << int(QPrinter::DuplexShortSide);
    QTest::newRow("other orientation") << 0 << int(QPrinter::DuplexShortSide);
}

void TestVXRPrintDialog::duplex()
{
    QFETCH(int, orientation);
    QFETCH(int, duplex);

    // Set before the dialog is built, since the page layout is checked right after construction.
    m_pPaper->setOrientation(short(orientation));
    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    QCOMPARE(m_printer.pageLayout().orientation(),
             orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pDuplex = child<QCheckBox>(dialog, "checkBoxDuplex");
    DialogTest::ClickBox(pDuplex);
    // The catalog is where the dialog's two-sided choice arrives, so it is read there and not from
    // the QPrinter.
    QCOMPARE(int(m_catalog.m_eDuplex), duplex);
    // The second click clears the box, which must undo the choice and not leave the last binding
    // side in force.
    DialogTest::ClickBox(pDuplex);
    QCOMPARE(m_catalog.m_eDuplex, QPrinter::DuplexNone);
}

// "print" and "preview" both end as Accepted, so a caller needs getPrintView() to tell them apart.
// Only "print" stores the paper, and it does so under an empty key too.
void TestVXRPrintDialog::closing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("printView");
    QTest::addColumn<bool>("stored");
    QTest::newRow("print") << "print" << "tpl-key" << int(QDialog::Accepted) << false << true;
    QTest::newRow("print under empty key") << "print" << "" << int(QDialog::Accepted) << false << true;
    QTest::newRow("preview") << "preview" << "tpl-key" << int(QDialog::Accepted) << true << false;
    QTest::newRow("cancel") << "cancel" << "tpl-key" << int(QDialog::Rejected) << false << false;
    QTest::newRow("escape") << "escape" << "tpl-key" << int(QDialog::Rejected) << false << false;
}

// Ends the dialog in one of four ways, then checks its result, the preview flag and what was
// stored under the key.
void TestVXRPrintDialog::closing()
{
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(int, result);
    QFETCH(bool, printView);
    QFETCH(bool, stored);

    // The global names the entry the paper is stored under, so it is set before the dialog runs.
    keyTempleta = key;
    CVXPaper templatePaper;
    templatePaper.setOrientation(1);
    templatePaper.setPaperSize(9);
    m_pPaper->setVXPaper(templatePaper);
    m_pPaper->setMarginLeft(2.5f);
    m_pPaper->setPrinterName(QStringLiteral("Maker Ink 7"));

    VXRPrintDialog dialog(m_pPaper, &m_printer, nullptr, &m_catalog);
    // The last branch takes the "escape" row, whose key goes to the dialog itself and not to one
    // of its buttons.
    const int nResult = DialogTest::RunModal(dialog, [&]() {
        auto* pBox = child<QDialogButtonBox>(dialog, "buttonBox");
        if (action == QLatin1String("print"))
            QTest::mouseClick(pBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        else if (action == QLatin1String("preview"))
            QTest::mouseClick(child<QPushButton>(dialog, "buttonPrintView"), Qt::LeftButton);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(pBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(nResult, result);
    QCOMPARE(dialog.getPrintView(), printView);

    QString strPaperInfo;
    QString strRaw;
    // Checked for each row: those that expect nothing stored fail if an entry turns up.
    QCOMPARE(DialogTest::StoredPaper(key, &strPaperInfo, &strRaw), stored);
    if (!stored)
        return;
    // The stored text is read into a new Paper, so the values compared below come from the store
    // and not from m_pPaper, which holds them anyway.
    Paper storedPaper;
    QVERIFY(storedPaper.Read(strPaperInfo, true));
    QCOMPARE(storedPaper.getPrinterName(), QStringLiteral("Maker Ink 7"));
    QCOMPARE(storedPaper.getMarginLeft(), 2.5f);
    QCOMPARE(strRaw, m_pPaper->getRawXml());
}

QTEST_MAIN(TestVXRPrintDialog)
#include "tst_vxrprintdialog.moc"
