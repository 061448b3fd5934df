#include "MPrintPreviewWidget.h"

MPrintPreviewWidget::MPrintPreviewWidget(QPrinter* pPrinter, QWidget* pParent, Qt::WindowFlags flags)
    : QPrintPreviewWidget(pPrinter, pParent, flags)
{
}
