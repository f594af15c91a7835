/*
 * Carries a request header between a value record and the dialog: ShowHeader fills the widgets and
 * ReadHeader collects them. In between, a change of number or date rebuilds the caption, and the
 * choice of a supplier is checked and may raise a hint. The Showing flag tells a supplier put in
 * by ShowHeader from one chosen by the user.
 */
#include "p2EditPReqUnit.h"
#include "DocDates.h"

#include "DateEdit.h"
#include "Formatting.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TEditPReqForm::TEditPReqForm(QWidget *parent) : TRefCardForm(parent)
{
    setObjectName(QStringLiteral("EditPReqForm"));
    setWindowTitle(QStringLiteral("Заявка"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    main->addLayout(form);
    edit_NUMBER_DOC = AddEdit(form, "edit_NUMBER_DOC", QStringLiteral("Номер:"));
    // The limit holds for text set by the program too, so ReadHeader returns at most 100
    // characters.
    edit_NUMBER_DOC->setMaxLength(100);
    edit_NUMBER_DOC->setToolTip(QStringLiteral("Номер заявки"));
    edit_DATE_DOC = AddDate(form, "edit_DATE_DOC", QStringLiteral("Дата:"));
    edit_DATE_DOC->setToolTip(QStringLiteral("Дата заявки"));
    edit_DATE_DOC->SetDate(dt::Date());
    edit_ID_ORGS = AddRef(form, "edit_ID_ORGS", QStringLiteral("Поставщик:"), RefElementClass<tp2RefElementOrgs>(),
                          [this](QObject *) { edit_ID_ORGSSetID(); });
    edit_ID_ORGS->setToolTip(QStringLiteral("Поставщик, который получит заявку"));
    Edit_ID_STORAGE = AddRef(form, "Edit_ID_STORAGE", QStringLiteral("Склад/филиал:"), RefElementClass<tp2RefElementOrgs>());
    Edit_ID_STORAGE->setToolTip(QStringLiteral("Склад (или филиал), для которого оформлена заявка"));
    edit_INFO = new QPlainTextEdit(this);
    edit_INFO->setObjectName(QStringLiteral("edit_INFO"));
    edit_INFO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_INFO->setToolTip(QStringLiteral("Здесь Вы можете написать какой-либо коментарий для поставщика. \r\nНапример: \"В случае "
                                         "отсуствия Актовегина не могли бы Вы доставить его в течение недели\""));
    form->addRow(QStringLiteral("Комментарий:"), edit_INFO);
    check_CAN_USE = AddCheck(main, "check_CAN_USE", QStringLiteral("Заявка готова к отправке"));
    check_CAN_USE->setToolTip(QStringLiteral("Заявка не будет отослана поставщику до тех пор, пока Вы не укажите это"));
    AddButtons(main);
    // Connected after today's date has been set above, so that date does not rebuild the caption;
    // the plain title stays until ShowHeader or the first edit.
    connect(edit_NUMBER_DOC, &QLineEdit::textChanged, this, &TEditPReqForm::FormatCaption);
    connect(edit_DATE_DOC, &QDateTimeEdit::dateChanged, this, &TEditPReqForm::FormatCaption);
    resize(520, sizeHint().height());
}

void TEditPReqForm::FormatCaption()
{
    const DateTime d = edit_DATE_DOC->Date();
    setWindowTitle(QStringLiteral("Заявка %1 от %2").arg(edit_NUMBER_DOC->text(), DocDateText(d)));
}

void TEditPReqForm::edit_ID_ORGSSetID()
{
    // Reopening a request whose supplier is already switched off is not a new choice and stays
    // quiet.
    if (Showing)
        return;
    const qint64 org = BoundID(edit_ID_ORGS);
    // ID 0 means no organisation is bound; the order of the conditions spares the lookup then.
    if (org != 0 && tp2RefElementPReq::SupplierDisabled(org))
        CreateHintW(QStringLiteral("Внимание! Вы выбрали поставщика, который в данный момент отключен в системе Quelt.\r\n Он может не "
                                   "получить вашу заявку..."));
}

void TEditPReqForm::ShowHeader(const TPReqHeaderDialog &v)
{
    Showing = true;
    edit_NUMBER_DOC->setText(v.NUMBER_DOC);
    edit_DATE_DOC->SetDate(v.DATE_DOC);
    edit_INFO->setPlainText(v.INFO);
    SetBoundID(edit_ID_ORGS, v.ID_ORGS);
    SetBoundID(Edit_ID_STORAGE, v.ID_STORAGE);
    check_CAN_USE->setChecked(v.CAN_USE);
    Showing = false;
    // Needed besides the signals: a widget that already holds the value sends none. An empty
    // number with today's date in a fresh dialog changes nothing, and the caption would stay
    // without number and date.
    FormatCaption();
}

TPReqHeaderDialog TEditPReqForm::ReadHeader()
{
    TPReqHeaderDialog v;
    v.NUMBER_DOC = edit_NUMBER_DOC->text();
    v.DATE_DOC = edit_DATE_DOC->Date();
    v.INFO = edit_INFO->toPlainText();
    v.ID_ORGS = BoundID(edit_ID_ORGS);
    v.ID_STORAGE = BoundID(Edit_ID_STORAGE);
    v.CAN_USE = check_CAN_USE->isChecked();
    return v;
}
