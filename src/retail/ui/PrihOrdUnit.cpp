/*
 * Shows one incoming cash order for editing, printing and saving. FModel holds the document and
 * the controls hold what the user sees; toControls() and fromControls() carry the values between
 * them. An operation that builds on the user's input reads the controls first, lets the model work
 * and then shows the result, while loading a document simply replaces what is shown. Printing
 * takes its values through RepoManager's OnNeedData callback, and the destructor stores the texts
 * in the application's ini file.
 */
#include "PrihOrdUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DM.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GetDocUnit.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "RepoManager.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {
// 0 stands for "nothing chosen", whether there is no element or an element without an ID.
// toControls() relies on this to decide between the chosen element's name and freely typed text.
qint64 prihElementID(TzvRefElement *e) { return e ? e->IDInt() : 0; }
}

TPrihOrdForm::TPrihOrdForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PrihOrdForm"));
    // Closing the window deletes the form, which runs the destructor and its saving of texts. The
    // form therefore has to be created with new, and a plain pointer to it is dangling after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Приходный кассовый ордер"));
    auto *v = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    v->addWidget(bar);
    auto act = [&](QAction *&a, const char *name, const char *text, const char *hint, void (TPrihOrdForm::*f)()) {
        a = bar->addAction(QString::fromUtf8(text), this, f);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
    };
    act(BtnNew, "BtnNew", "Новый", "Создать новый документ", &TPrihOrdForm::BtnNewClick);
    act(BtnSave, "BtnSave", "Сохранить", "Сохранить изменения", &TPrihOrdForm::BtnSaveClick);
    act(BtnCancel, "BtnCancel", "Отменить", "Отменить изменения", &TPrihOrdForm::BtnCancelClick);
    // RepoManager is created further down; that is fine because the lambda reads the member only
    // when the button is pressed.
    BtnPrint = bar->addAction(QStringLiteral("Печать"), this, [this] {
        // The order has no table part, so the report gets a data set with one field and no rows;
        // the contents come from the variables set in OnNeedData.
        MemDataSet *empty = new MemDataSet;
        empty->CreateField(QStringLiteral("ID"), ftLargeint, 0);
        empty->CreateDataSet();
        RepoManager->SetDataSet(empty);
        RepoManager->Execute(0);
        // Detached before the delete, so that RepoManager is not left with a pointer to a freed
        // data set.
        RepoManager->SetDataSet(nullptr);
        delete empty;
    });
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPrint->setToolTip(QStringLiteral("Печать"));

    auto *form = new QFormLayout;
    v->addLayout(form);
    // Stores the new edit in the member passed by reference and also returns it, so that it can
    // stand directly inside addRow().
    auto line = [&](QLineEdit *&e, const char *name) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    EditDATA = new DateEdit(this);
    EditDATA->setObjectName(QStringLiteral("EditDATA"));
    form->addRow(QStringLiteral("Дата"), EditDATA);
    form->addRow(QStringLiteral("№"), line(EditNomer, "EditNomer"));
    AgentEdit = new TzvComboEdit(this);
    AgentEdit->setObjectName(QStringLiteral("AgentEdit"));
    AgentEdit->setToolTip(QStringLiteral("Контрагент"));
    form->addRow(QStringLiteral("Принято от:"), AgentEdit);
    form->addRow(QString(), line(DopAgent, "DopAgent"));
    Skladedit = new TzvComboEdit(this);
    Skladedit->setObjectName(QStringLiteral("Skladedit"));
    Skladedit->setToolTip(QStringLiteral("Склад"));
    form->addRow(QStringLiteral("Предприятие, организация"), Skladedit);
    form->addRow(QString(), line(DopSklad, "DopSklad"));
    for (QLineEdit *e : {DopAgent, DopSklad})
        e->setToolTip(QStringLiteral("+/- : Включить=выключить дополнительную строку!"));
    form->addRow(QStringLiteral("Сумма:"), line(EditSumma, "EditSumma"));
    LabSumStr = new QLabel(this);
    LabSumStr->setObjectName(QStringLiteral("LabSumStr"));
    LabSumStr->setWordWrap(true);
    form->addRow(QString(), LabSumStr);
    form->addRow(QStringLiteral("НДС:"), line(EditNDS, "EditNDS"));
    form->addRow(QStringLiteral("Корр. счет, Субсчет"), line(EditKS, "EditKS"));
    form->addRow(QStringLiteral("Код аналит. учета"), line(EditKAU, "EditKAU"));
    form->addRow(QStringLiteral("Код целевого назначения"), line(EditKCN, "EditKCN"));
    EditOsnov = new QPlainTextEdit(this);
    EditOsnov->setObjectName(QStringLiteral("EditOsnov"));
    form->addRow(QStringLiteral("Основание:"), EditOsnov);
    EditPril = new QPlainTextEdit(this);
    EditPril->setObjectName(QStringLiteral("EditPril"));
    form->addRow(QStringLiteral("Приложение:"), EditPril);
    DateNaklEdit = new DateEdit(this);
    DateNaklEdit->setObjectName(QStringLiteral("DateNaklEdit"));
    form->addRow(QStringLiteral("К накладной от:"), DateNaklEdit);
    form->addRow(QStringLiteral("№"), line(NomNaklEdit, "NomNaklEdit"));
    NomNaklEdit->setToolTip(QStringLiteral("Номер документа"));
    QAction *pick = NomNaklEdit->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    connect(pick, &QAction::triggered, this, &TPrihOrdForm::NomNaklButtonClick);
    // textChanged fires for setText() too, so the sum in words also follows toControls() and
    // SetSumma(), not only typing.
    connect(EditSumma, &QLineEdit::textChanged, this, &TPrihOrdForm::EditSummaChange);

    const TzvRefElementClass &orgs = RefElementClass<tp2RefElementOrgs>();
    // Both edits choose from the same class of organisations; only the filter tells payers from
    // storages. FAgent and FSklad hold the chosen IDs, the edits merely the text.
    FAgent = BindComboEditToElement(AgentEdit, orgs, QStringLiteral("FilterIsOrgs"));
    FSklad = BindComboEditToElement(Skladedit, orgs, QStringLiteral("FilterIsStorage"));
    RepoManager = new TRepoManager(this);
    RepoManager->GroupName = QStringLiteral("Приходный ордер");
    RepoManager->OnNeedData = [this](QObject *) {
        // Reads the controls first, so that the printout shows the current input even if it has
        // not been saved.
        fromControls();
        // The names are looked up by the report's template, so renaming one here breaks the
        // templates that use it. Payer and storage go out twice, as ID and as visible text; for a
        // freely typed name the ID is 0 and only the text tells who it is.
        auto set = [this](const char *n, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(n), v); };
        set("VARDATE", Variant::fromDateTime(FModel.Date));
        set("VARNOMER", Variant(FModel.Number));
        set("VARAGENT", Variant(FModel.AgentID));
        set("VARAGENTNAME", Variant(AgentEdit->text()));
        set("VARADVAGENT", Variant(FModel.DopAgent));
        set("VARSTORAGE", Variant(FModel.StorageID));
        set("VARSTORAGENAME", Variant(Skladedit->text()));
        set("VARADVSTORAGE", Variant(FModel.DopSklad));
        set("VARKS", Variant(FModel.KS));
        set("VARKAU", Variant(FModel.KAU));
        set("VARKCN", Variant(FModel.KCN));
        set("VARREASON", Variant(FModel.Osnov));
        set("VARADVREASON", Variant(FModel.Pril));
        set("VARSUMM", Variant(FModel.Summa));
        set("VARNDS", Variant(FModel.NDS));
    };
    resize(520, 620);
}

// The controls can still be read here because Qt deletes child widgets in the base destructor,
// after this body. Save() writes texts to the ini file only; storing the document itself is left
// to BtnSaveClick().
TPrihOrdForm::~TPrihOrdForm()
{
    fromControls();
    Save();
}

void TPrihOrdForm::toControls()
{
    EditDATA->SetDate(FModel.Date);
    EditNomer->setText(FModel.Number);
    FAgent->SetIDInt(FModel.AgentID);
    RefreshComboEditText(AgentEdit);
    // Free text has to be put back after the refresh, which sets the edit from the element and
    // would otherwise wipe it. The storage below follows the same order.
    if (!FModel.AgentID)
        AgentEdit->setText(FModel.AgentText);
    FSklad->SetIDInt(FModel.StorageID);
    RefreshComboEditText(Skladedit);
    if (!FModel.StorageID)
        Skladedit->setText(FModel.StorageText);
    DopAgent->setText(FModel.DopAgent);
    DopSklad->setText(FModel.DopSklad);
    EditSumma->setText(FModel.Summa.toPlainString());
    EditNDS->setText(FModel.NDS.toPlainString());
    EditKS->setText(FModel.KS);
    EditKAU->setText(FModel.KAU);
    EditKCN->setText(FModel.KCN);
    EditOsnov->setPlainText(FModel.Osnov);
    EditPril->setPlainText(FModel.Pril);
    DateNaklEdit->SetDate(FModel.DateNakl);
    NomNaklEdit->setText(FModel.NomNakl);
}

void TPrihOrdForm::fromControls()
{
    FModel.Date = EditDATA->Date();
    FModel.Number = EditNomer->text();
    FModel.AgentID = prihElementID(FAgent);
    FModel.AgentText = AgentEdit->text();
    FModel.StorageID = prihElementID(FSklad);
    FModel.StorageText = Skladedit->text();
    FModel.DopAgent = DopAgent->text();
    FModel.DopSklad = DopSklad->text();
    // EditSummaChange() only warns about a bad sum and does not hold anything back, so whatever
    // text is in the edit is parsed here again.
    FModel.Summa = Currency::fromDouble(StrToFloatProtected(EditSumma->text()));
    FModel.NDS = Currency::fromDouble(StrToFloatProtected(EditNDS->text()));
    FModel.KS = EditKS->text();
    FModel.KAU = EditKAU->text();
    FModel.KCN = EditKCN->text();
    FModel.Osnov = EditOsnov->toPlainText();
    FModel.Pril = EditPril->toPlainText();
}

// Loads without reading the controls first, so input not yet saved is replaced by the loaded
// document.
void TPrihOrdForm::SetThisID(qint64 ID)
{
    TMyWait wait(QStringLiteral("Идет поиск приходника!"));
    FModel.SetThisID(ID);
    toControls();
}

// Sets both model and edit: with the model alone changed, the next fromControls() would bring back
// the old sum from the edit.
void TPrihOrdForm::SetSumma(Currency Value)
{
    FModel.Summa = Value;
    EditSumma->setText(Value.toPlainString());
}

void TPrihOrdForm::Restore()
{
    // Brings the model up to date first, so that a field which the restoring leaves alone keeps
    // its current input when toControls() runs.
    fromControls();
    FModel.Restore(GetAppIniFile());
    toControls();
}

void TPrihOrdForm::Save() { FModel.SaveTexts(GetAppIniFile()); }

void TPrihOrdForm::BtnNewClick()
{
    FModel.New(dt::Now());
    toControls();
}

void TPrihOrdForm::BtnSaveClick()
{
    TMyWait wait(QStringLiteral("Идет сохранение приходника!"));
    fromControls();
    FModel.Save(dt::Now());
    // Shows the model as it stands after saving. If Save() throws, neither this nor the success
    // message is reached.
    toControls();
    CreateHint(QStringLiteral("Приходный кассовый ордер сохранен"), windowTitle(), 5, mtInformation);
}

void TPrihOrdForm::BtnCancelClick()
{
    // Only the answer 1 goes on; any other result leaves the input as it is.
    if (GetConfirm(QStringLiteral("Отменить ввод/изменения приходника?")) != 1)
        return;
    SetThisID(FModel.FThisID);
}

void TPrihOrdForm::NomNaklButtonClick()
{
    // Offers outgoing invoices with the chosen storage passed along, 0 if none is chosen. A result
    // of 0 means that no invoice was picked.
    const qint64 id = GetDocID(dtOutInvoice, prihElementID(FSklad));
    if (id == 0)
        return;
    // Done after the choice, so that a cancelled one leaves the model untouched, and before the
    // filling, so that fields the invoice does not supply keep what was typed.
    fromControls();
    FModel.FillFromOutInvoice(id);
    toControls();
}

void TPrihOrdForm::EditSummaChange()
{
    const QString t = EditSumma->text().trimmed();
    // An empty edit is an ordinary step while retyping the sum, so it brings no warning.
    if (t.isEmpty())
        return;
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Unreadable text and a size above 1e15 share one message. The edit keeps its text and the
    // label keeps the words of the last accepted sum.
    if (!ok || std::abs(v) > 1e15) {
        CreateHintE(QStringLiteral("Неправильный формат суммы") + QLatin1Char('\r') + QStringLiteral("или слишком большое число!"));
        return;
    }
    // The options are read afresh at every change, so a new setting for the sum's wording takes
    // effect with the next edit.
    LabSumStr->setText(PrihOrdSummText(Currency::fromDouble(v), TSummTextOptions::Read(GetAppIniFile())));
}
