#pragma once
// Chooses local files for the preview: a report or book template with its
// JSON data, or a finished result file.

#include "VogConstants.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCloseEvent;
class Ui_DebugImpTemplate;

// Accepted only with a complete choice; the caller then reads the kind and
// the paths. Closing the window rejects it without a message.
class CDebugImpTemplateDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDebugImpTemplateDlg(QWidget* pParent = nullptr);
    ~CDebugImpTemplateDlg() override;

    EmPrintDataSourceType getKind() const { return m_emKind; }
    QString getTemplatePath() const { return m_strTemplatePath; }
    QString getDataPath() const { return m_strDataPath; }

public slots:
    // Refuses a choice that lacks a file the kind needs, with a message.
    void accept() override;

protected:
    // Empty: the window's close button ends the dialog as rejected.
    void closeEvent(QCloseEvent* pEvent) override;

private slots:
    void on_pushButtonTemplate_clicked();
    void on_pushButtonData_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void on_vxrRadioBtn_clicked();
    void on_rsxRadioBtn_clicked();
    // Shows or hides the data file row.
    void SyncDisp(bool bShow);

private:
    std::unique_ptr<Ui_DebugImpTemplate> m_pUi;
    EmPrintDataSourceType m_emKind = PrintDataSourceReport;
    QString m_strTemplateCaption;
    QString m_strTemplatePath;
    QString m_strDataPath;
};
