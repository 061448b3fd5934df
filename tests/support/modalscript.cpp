#include "modalscript.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace VogTest {

namespace {

QPushButton* ButtonWithText(QWidget* pWindow, const QString& strText)
{
    for (QPushButton* pButton : pWindow->findChildren<QPushButton*>()) {
        if (pButton->text() == strText && pButton->isVisible())
            return pButton;
    }
    return nullptr;
}

}  // namespace

ModalScript::ModalScript()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::Poll);
    m_timer.start(20);
}

void ModalScript::Poll()
{
    QWidget* pWindow = QApplication::activeModalWidget();
    // A window seen before can be the active one again (a file dialog while
    // its own question closes): steps are only for windows new to the script.
    if (!pWindow || !pWindow->isVisible() || m_handled.contains(pWindow) || m_steps.isEmpty())
        return;
    m_handled.append(pWindow);
    // Run from a timer of its own: a step that opens a further modal window
    // waits in it, and Qt does not fire the polling timer again while one of
    // its own timeouts is still running.
    const Step step = m_steps.dequeue();
    QPointer<QWidget> pTarget(pWindow);
    QTimer::singleShot(0, this, [step, pTarget] {
        if (pTarget)
            step(pTarget);
    });
}

ModalScript::Step ModalScript::Press(const QString& strText)
{
    return [this, strText](QWidget* pWindow) {
        if (auto* pBox = qobject_cast<QMessageBox*>(pWindow))
            m_seen << pBox->windowTitle() + "|" + pBox->text();
        QPushButton* pButton = ButtonWithText(pWindow, strText);
        if (!pButton) {
            m_seen << "no button " + strText;
            pWindow->close();
            return;
        }
        QTest::mouseClick(pButton, Qt::LeftButton);
    };
}

ModalScript::Step ModalScript::ChooseFile(const QString& strPath)
{
    return [this, strPath](QWidget* pWindow) {
        auto* pDialog = qobject_cast<QFileDialog*>(pWindow);
        QLineEdit* pEdit = pDialog ? pDialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!pEdit) {
            m_seen << "no file dialog";
            pWindow->close();
            return;
        }
        m_seen << "file dialog " + pDialog->windowTitle();
        pEdit->setText(strPath);
        QTest::keyClick(pEdit, Qt::Key_Return);
    };
}

}  // namespace VogTest
