#include "ShowIOSTATUSUnit.h"

#include "AppDataFolderUnit.h"
#include "DataSource.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "MDLPMarkCodes.h"
#include "MDLPOrgData.h"
#include "MarkingWindowEntries.h"
#include "MarksListForm.h"
#include "zvControls.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QString side(bool out) { return out ? QStringLiteral("out") : QStringLiteral("in"); }
} // namespace

QString MDLPIODocTypeName(const QString &DocType)
{
    if (DocType.isEmpty())
        return QString();
    if (DocType == QStringLiteral("РВ"))
        return QStringLiteral("Регистратор выбытия");
    return MDLPLastDocTypeName(DocType);
}

void TIOStatusThread::Execute()
{
    TDBThread::Execute();
    SGTIN.clear();
    SSCC.clear();
    NumberDoc.clear();
    StorageName.clear();
    OrgName.clear();
    DateDoc = 0;
    DataSet *ds = ReturnData();
    if (!ds || !ds->Active())
        return;
    // The names of the rows' document types.
    ds->First();
    while (!ds->Eof()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("DOC_TYPE_NAME"))->SetValue(
            Variant(MDLPIODocTypeName(ds->FieldByName(QStringLiteral("DOC_TYPE"))->AsString())));
        ds->Post();
        ds->Next();
    }
    ds->First();
    const QString s = side(IsOut);
    const QString sql = QStringLiteral("select im.id,im.sgtin,im.boxnumber, i.number_doc,i.date_doc,i.id_storage,i.id_orgs,"
                                       "(select name from orgs where id = i.id_storage) as name_storage,"
                                       "(select name from orgs where id = i.id_orgs) as name_org from ")
                        + s + QStringLiteral("_invoices i join ") + s + QStringLiteral("_invoices_rows ir on ir.id_") + s
                        + QStringLiteral("_invoices = i.id join ") + s + QStringLiteral("_invoices_marks im on im.id_") + s
                        + QStringLiteral("_invoices_rows = ir.id where im.id = ") + QString::number(ID);
    fb::VarArr row;
    fb::RunOnDatabase(Database(), false, [&](fb::Transaction *tr) { row = fb::QueryValues(tr, sql, {}); });
    if (row.size() < 9)
        return;
    auto text = [](const Variant &v) { return v.isNull() ? QString() : v.toString(); };
    SGTIN = text(row[1]);
    SSCC = text(row[2]);
    NumberDoc = text(row[3]);
    DateDoc = row[4].isNull() ? 0 : row[4].toDateTime();
    StorageName = text(row[7]);
    OrgName = text(row[8]);
}

TShowIOStatusForm::TShowIOStatusForm(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *layout = MarkingWindowFrame(this, QStringLiteral("Обмен документами с МДЛП:"), 1100, 500, FBar);
    FBar->hide();
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *g = new QGridLayout(top);
    g->addWidget(new QLabel(QStringLiteral("накладная:"), top), 0, 0);
    LabelInvoice = new QLabel(QStringLiteral("?"), top);
    LabelInvoice->setObjectName(QStringLiteral("LabelInvoice"));
    g->addWidget(LabelInvoice, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("марка:"), top), 1, 0);
    LabelMark = new QLabel(QStringLiteral("?"), top);
    LabelMark->setObjectName(QStringLiteral("LabelMark"));
    g->addWidget(LabelMark, 1, 1);
    g->setColumnStretch(1, 1);
    layout->addWidget(top);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid, 1);
    auto *popup = new QMenu(Grid);
    NOpenDoc = popup->addAction(QStringLiteral("Открыть документ"));
    NOpenDoc->setObjectName(QStringLiteral("NOpenDoc"));
    NOpenDocOriginal = popup->addAction(QStringLiteral("Открыть документ прямо на сервере"));
    NOpenDocOriginal->setObjectName(QStringLiteral("NOpenDocOriginal"));
    Grid->SetPopupMenu(popup);
    connect(NOpenDoc, &QAction::triggered, this, [this] { OpenDocument(false); });
    connect(NOpenDocOriginal, &QAction::triggered, this, [this] { OpenDocument(true); });
}

TShowIOStatusForm::~TShowIOStatusForm()
{
    // A load still going stops and ends before the table it fills goes away.
    if (TDBThread *t = FThread.data()) {
        t->OnTerminate = nullptr;
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
    }
    FDS->SetDataSet(nullptr);
}

void TShowIOStatusForm::Open()
{
    if (FThread) {
        // The running load is stopped; its end starts the one asked last.
        FPending = true;
        FThread->Terminate();
        return;
    }
    FPending = false;
    const bool out = IsOut;
    const qint64 id = ID_MARK;
    FThread = StartMarksListLoad(
        this, FBar, FDS, Table, QStringLiteral("Идет сбор данных по движению документов"), QString(),
        [this, out, id](TDBThread &th, const QString &) {
            Table.Close();
            auto &t = static_cast<TIOStatusThread &>(th);
            t.IsOut = out;
            t.ID = id;
            // The texts are typed VARCHAR: literals of two lengths would come back as CHAR, the
            // shorter one padded with a blank.
            t.SQLText = QStringLiteral("select a.*\n,iif(io_type = 1,cast('Исходящий' as varchar(20)),cast('Входящий' as "
                                       "varchar(20))) as io_type_name\n,case oper_result when 1 then cast('Принято' as "
                                       "varchar(20)) when 2 then cast('Отказано' as varchar(20)) else null end as "
                                       "oper_result_name\nfrom ")
                        + side(out) + QStringLiteral("_invoices_marks_io a\nwhere a.id_") + side(out)
                        + QStringLiteral("_invoices_marks=") + QString::number(id) + QStringLiteral("\norder by a.id");
            t.AddField(QStringLiteral("DOC_TYPE_NAME"), ftString, 100, fkData);
            t.SetReturnData(&Table);
            if (FlagFileExists(QStringLiteral("DEBUG")))
                t.SaveSQLToFile(QString::fromLatin1(metaObject()->className()));
        },
        [this](TDBThread *t, const QString &) { historyLoaded(static_cast<TIOStatusThread *>(t)); },
        [] { return new TIOStatusThread; });
}

void TShowIOStatusForm::historyLoaded(TIOStatusThread *t)
{
    FThread = nullptr;
    if (FPending) {
        FPending = false;
        EnableChildControls(this, emRestore, true);
        Open();
        return;
    }
    try {
        EnableChildControls(this, emRestore, true);
        if (!t->ExceptionMessage().isEmpty() || t->Terminated())
            Table.Close();
        if (Table.Active()) {
            QString mark;
            if (!t->SGTIN.isEmpty())
                mark = QStringLiteral("SGTIN: ") + t->SGTIN;
            if (!t->SSCC.isEmpty())
                mark += (mark.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("SSCC: ") + t->SSCC;
            LabelMark->setText(mark);
            LabelInvoice->setText((t->IsOut ? QStringLiteral("Расходная") : QStringLiteral("Приходная")) + QStringLiteral(" № ")
                                  + (t->NumberDoc.isEmpty() ? QStringLiteral("0") : t->NumberDoc) + QStringLiteral(" от ")
                                  + FormatDateTime(QStringLiteral("ddddd"), t->DateDoc) + QStringLiteral(", склад: ")
                                  + t->StorageName + QStringLiteral(", контрагент: ") + t->OrgName);
        }
        FDS->SetDataSet(&Table);
        if (Table.Active())
            Grid->setFocus();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TShowIOStatusForm::OpenDocument(bool Original)
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const QString doc = MarksCell(Table, QStringLiteral("document_id"));
    if (doc.isEmpty()) {
        CreateHintW(QStringLiteral("Нет последнего документа"));
        return;
    }
    try {
        const QString s = side(IsOut);
        const qint64 mark = MarksCell(Table, QStringLiteral("id_") + s + QStringLiteral("_invoices_marks")).toLongLong();
        const Variant org = fb::QueryValueDB(
            MDLPCallingThreadDatabase(),
            QStringLiteral("select coalesce(orgs.id_parent_org,orgs.id) from orgs join ") + s
                + QStringLiteral("_invoices i on i.id_storage = orgs.id join ") + s + QStringLiteral("_invoices_rows ir on ir.id_")
                + s + QStringLiteral("_invoices = i.id join ") + s + QStringLiteral("_invoices_marks im on im.id_") + s
                + QStringLiteral("_invoices_rows = ir.id where im.id = :id"),
            {Variant(mark)});
        const qint64 idOrg = org.isNull() ? 0 : org.toInt64();
        const bool outgoingDoc = MarksCell(Table, QStringLiteral("io_type")).toInt() != 0;
        const MarkingWindowEntries &e = MarkingEntries();
        const auto &entry = Original ? (outgoingDoc ? e.ShowMDLPOutcomeOriginalForm : e.ShowMDLPIncomeOriginalForm)
                                     : (outgoingDoc ? e.ShowMDLPOutcomeForm : e.ShowMDLPIncomeForm);
        if (entry)
            entry(Original ? idOrg : 0, doc);
        else
            CreateHintW(QStringLiteral("Функция недоступна в данном проекте."));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void ShowIOStatusForm(bool IsOut, bool NewWindow, qint64 IdMark)
{
    QWidget *w = NewWindow ? nullptr : FindFormByClass(&TShowIOStatusForm::staticMetaObject, nullptr, true);
    if (!w)
        w = CreateFormWithWaitCursor([](QWidget *owner) { return new TShowIOStatusForm(owner); });
    auto *f = qobject_cast<TShowIOStatusForm *>(w);
    if (!f)
        return;
    f->show();
    f->IsOut = IsOut;
    f->ID_MARK = IdMark;
    f->Open();
}
