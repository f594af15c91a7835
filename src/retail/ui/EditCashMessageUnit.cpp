/*
 * Edits one notification by copying a TCashMessageRec into the fields with SetMessage and building
 * a new record from them with Message. The accept button closes the dialog only after Check has
 * passed, so a caller reads Message once the dialog is accepted. Nothing is stored here; saving
 * the record is left to the caller.
 */
#include "EditCashMessageUnit.h"

#include "DateEdit.h"
#include "DiscountBookForms.h"
#include "zvShowHintUnit.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditCashMessageForm::TEditCashMessageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditCashMessageForm"));
    setWindowTitle(QStringLiteral("Уведомление:"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Текст уведомления:"), this));
    EditMsgText = new QPlainTextEdit(this);
    EditMsgText->setObjectName(QStringLiteral("EditMsgText"));
    root->addWidget(EditMsgText, 1);
    auto *form = new QFormLayout;
    root->addLayout(form);
    EditShowOrder = new QLineEdit(this);
    EditShowOrder->setObjectName(QStringLiteral("EditShowOrder"));
    // Limits typing to whole numbers in the int range. The validator is a child of the field and
    // is destroyed with it.
    EditShowOrder->setValidator(new QIntValidator(EditShowOrder));
    form->addRow(QStringLiteral("-порядок отображения"), EditShowOrder);
    form->addRow(new QLabel(QStringLiteral("-период активности \r\n  (не указано - без ограничений)").replace(QLatin1Char('\r'), QString()), this));
    EditDateStart = AddBookDate(this, form, "EditDateStart", QString());
    EditDateEnd = AddBookDate(this, form, "EditDateEnd", QString());
    std::tie(BtnOk, BtnCancel) = AddBookButtons(this, root);
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (Check())
            accept();
    });
    resize(460, 320);
}

void TEditCashMessageForm::SetMessage(const TCashMessageRec &Rec)
{
    EditMsgText->setPlainText(Rec.MsgText);
    // A missing order is shown as an empty field, which keeps it distinct from an order of 0.
    EditShowOrder->setText(Rec.HasShowOrder ? QString::number(Rec.ShowOrder) : QString());
    EditDateStart->SetDate(Rec.DateStart);
    EditDateEnd->SetDate(Rec.DateEnd);
}

TCashMessageRec TEditCashMessageForm::Message() const
{
    TCashMessageRec r;
    // QPlainTextEdit keeps line feeds; the stored text has the CR LF of the typed lines.
    r.MsgText = EditMsgText->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    bool ok = false;
    // Empty text or a lone minus sign fails to convert and gives HasShowOrder false with ShowOrder
    // 0, while "0" gives HasShowOrder true with the same number.
    const int order = EditShowOrder->text().trimmed().toInt(&ok);
    r.HasShowOrder = ok;
    r.ShowOrder = ok ? order : 0;
    r.DateStart = EditDateStart->Date();
    r.DateEnd = EditDateEnd->Date();
    return r;
}

bool TEditCashMessageForm::Check()
{
    // The trimmed copy is used only for this test; Message returns the text with its outer spaces
    // and blank lines.
    if (EditMsgText->toPlainText().trimmed().isEmpty()) {
        CreateHintW(QStringLiteral("Не указан текст сообщения"));
        return false;
    }
    return true;
}
