/*
 * Builds a small dialog around a multi-line text box; the caller fills Memo before exec and takes
 * the text only on result 1.
 */
#include "GetMemoTextUnit.h"

#include "DesignerDialogParts.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGetMemoTextForm::TGetMemoTextForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetMemoTextForm"));
    setWindowTitle(QStringLiteral("Ввод текста:"));
    auto *v = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    // The stretch factor gives spare height to the text box, not the buttons.
    v->addWidget(Memo, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ResultButton(this, "BitBtnOk", QStringLiteral("OK"), 1));
    row->addWidget(ResultButton(this, "BitBtnCancel", QStringLiteral("Отмена"), 2));
    v->addLayout(row);
    resize(420, 300);
}
