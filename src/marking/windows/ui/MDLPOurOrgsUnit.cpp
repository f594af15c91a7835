#include "MDLPOurOrgsUnit.h"

#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"
#include "DialogParts.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
qint64 comboID(TzvComboEdit *edit)
{
    auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false));
    return e ? StrToInt64Def(e->ID().trimmed(), 0) : 0;
}
void setComboID(TzvComboEdit *edit, qint64 id)
{
    if (auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, false)))
        e->SetID(id ? QString::number(id) : QString());
}
} // namespace

TEditMDLPOurOrgsForm::TEditMDLPOurOrgsForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Наша организация"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    auto line = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    EditSYS_ID = line("EditSYS_ID");
    EditSTORAGE_ID = line("EditSTORAGE_ID");
    EditClient_ID = line("EditClient_ID");
    EditClient_SECRET = line("EditClient_SECRET");
    EditClient_SECRET->setEchoMode(QLineEdit::Password);
    EditMDLPThumbPrintDB = line("EditMDLPThumbPrintDB");
    EditMDLPTHumbPrint = line("EditMDLPTHumbPrint");
    form->addRow(EditOrg, new QLabel(QStringLiteral("- наша организация \r\n(помечена как склад и не имеет головного предприятия)"), this));
    form->addRow(EditSYS_ID, new QLabel(QStringLiteral("- регистрационный номер участника (UUID)"), this));
    form->addRow(EditSTORAGE_ID, new QLabel(QStringLiteral("- ID склада (если у нас одна организация, \r\nи нет других торговых точек)"), this));
    form->addRow(EditClient_ID, new QLabel(QStringLiteral("- ID клиента в учетной системе"), this));
    form->addRow(EditClient_SECRET, new QLabel(QStringLiteral("- Секрет в учетной системе"), this));
    auto *dbLabel = new QLabel(QStringLiteral("- Отпечаток сертификата,\r\nиспользуемого на всех рабочих местах этой базы \r\n(если разрешено всем пользователям в этой базе)"), this);
    QFont f = dbLabel->font();
    f.setUnderline(true);
    dbLabel->setFont(f);
    form->addRow(EditMDLPThumbPrintDB, dbLabel);
    form->addRow(EditMDLPTHumbPrint, new QLabel(QStringLiteral("- Отпечаток сертификата,\r\nиспользуемого на данном рабочем месте"), this));
    layout->addLayout(dialogparts::AddAcceptCancelRow(this, Button1, Button2, "Button1", "Button2"));
    setTabOrder(EditOrg, EditSYS_ID);
    setTabOrder(EditSYS_ID, EditSTORAGE_ID);
    setTabOrder(EditSTORAGE_ID, EditClient_ID);
    setTabOrder(EditClient_ID, EditClient_SECRET);
    setTabOrder(EditClient_SECRET, EditMDLPThumbPrintDB);
    setTabOrder(EditMDLPThumbPrintDB, EditMDLPTHumbPrint);
    connect(Button1, &QPushButton::clicked, this, &TEditMDLPOurOrgsForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsParentOrg"));
}

MdlpOrgIdentity TEditMDLPOurOrgsForm::Identity() const
{
    MdlpOrgIdentity i;
    i.OrgID = comboID(EditOrg);
    i.SysID = EditSYS_ID->text();
    i.StorageID = EditSTORAGE_ID->text().trimmed();
    i.ClientID = EditClient_ID->text();
    i.ClientSecret = EditClient_SECRET->text();
    i.ThumbprintDB = EditMDLPThumbPrintDB->text();
    i.Thumbprint = EditMDLPTHumbPrint->text();
    return i;
}

void TEditMDLPOurOrgsForm::SetIdentity(const MdlpOrgIdentity &i)
{
    setComboID(EditOrg, i.OrgID);
    EditSYS_ID->setText(i.SysID);
    EditSTORAGE_ID->setText(i.StorageID);
    EditClient_ID->setText(i.ClientID);
    EditClient_SECRET->setText(i.ClientSecret);
    EditMDLPThumbPrintDB->setText(i.ThumbprintDB);
    EditMDLPTHumbPrint->setText(i.Thumbprint);
}

void TEditMDLPOurOrgsForm::Button1Click()
{
    MdlpOrgIdentity i = Identity();
    const QString failure = ValidateMdlpOrgIdentity(i);
    EditSYS_ID->setText(i.SysID);
    EditClient_ID->setText(i.ClientID);
    EditClient_SECRET->setText(i.ClientSecret);
    if (!failure.isEmpty()) {
        CreateHintW(failure);
        return;
    }
    accept();
}

TMDLPOurOrgsForm::TMDLPOurOrgsForm(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("МДЛП - наши организации"));
    resize(1000, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar);
    auto action = [this](const QString &caption, const QString &hint, const char *name) {
        QAction *a = ToolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    BtnOpen = action(QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить"), "BtnOpen");
    BtnAdd = action(QStringLiteral("Добавить"), QStringLiteral("Добавить нашу организацию"), "BtnAdd");
    BtnEdit = action(QStringLiteral("Изменить"), QStringLiteral("Изменить данные в данной позиции"), "BtnEdit");
    BtnDel = action(QStringLiteral("Удалить"), QStringLiteral("Удалить позицию (очистится SYS_ID, сама организация не будет удалена)"), "BtnDel");
    ToolButton2 = action(QStringLiteral("Проверка"), QStringLiteral("Проверить коннект для выбранной организации"), "ToolButton2");
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    layout->addWidget(Grid, 1);
    const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {{"ID", "", 60},
                   {"NAME", "Наименование", 200},
                   {"INN", "ИНН", 90},
                   {"KPP", "КПП", 80},
                   {"ADDRESS", "Адрес в справочнике контраг.", 200},
                   {"MDLP_SYS_ID", "Рег.номер в МДЛП", 240},
                   {"MDLP_STORAGE_ID", "Склад в МДЛП", 200},
                   {"MDLP_CLIENT_ID", "Идентификатор клиента в учетной системе", 240},
                   {"thumbprint", "Отпечаток УКЭП|Персональный для этого рабочего места", 200},
                   {"thumbprintdb", "Отпечаток УКЭП|Общий для всех в этой базе", 200}};
    int pos = 0;
    for (const auto &c : columns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);
    connect(BtnOpen, &QAction::triggered, this, &TMDLPOurOrgsForm::Open);
    connect(BtnAdd, &QAction::triggered, this, &TMDLPOurOrgsForm::BtnAddClick);
    connect(BtnEdit, &QAction::triggered, this, &TMDLPOurOrgsForm::BtnEditClick);
    connect(BtnDel, &QAction::triggered, this, &TMDLPOurOrgsForm::BtnDelClick);
    connect(ToolButton2, &QAction::triggered, this, &TMDLPOurOrgsForm::ToolButton2Click);
    try {
        const bool admin = UserProgram()->IsAdmin();
        BtnAdd->setEnabled(admin);
        BtnEdit->setEnabled(admin);
        BtnDel->setEnabled(admin);
        new TToolbarHelper(ToolBar, true);
        Open();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка открытия формы"));
    }
}

TMDLPOurOrgsForm::~TMDLPOurOrgsForm() { DS->SetDataSet(nullptr); }

qint64 TMDLPOurOrgsForm::currentID() const
{
    MemDataSet &c = const_cast<MemDataSet &>(CDS);
    return c.Active() && !c.IsEmpty() ? c.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

void TMDLPOurOrgsForm::Open()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const qint64 keep = currentID();
    try {
        DS->SetDataSet(nullptr);
        LoadMdlpOurOrgs(CDS);
        if (Field *secret = CDS.FindField(QStringLiteral("MDLP_CLIENT_SECRET")))
            secret->Visible = false;
        if (keep == 0 || !CDS.Locate(QStringLiteral("ID"), Variant(keep), 0))
            CDS.First();
        DS->SetDataSet(&CDS);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TMDLPOurOrgsForm::edit(bool adding)
{
    TEditMDLPOurOrgsForm dlg(this);
    const bool listEmpty = !CDS.Active() || CDS.IsEmpty();
    dlg.EditOrg->SetDirectInput(adding || listEmpty);
    dlg.EditOrg->setEnabled(adding || listEmpty);
    if (!adding && !listEmpty)
        dlg.SetIdentity(ReadMdlpOrgIdentity(currentID()));
    if (dlg.exec() != QDialog::Accepted)
        return;
    MdlpOrgIdentity i = dlg.Identity();
    ValidateMdlpOrgIdentity(i);
    SaveMdlpOrgIdentity(i);
    Open();
}

void TMDLPOurOrgsForm::BtnDelClick()
{
    if (!CDS.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить информацию о системном ID для выбранной организации")) != 1)
        return;
    ClearMdlpOrgIdentity(currentID());
    CDS.Delete();
    CreateHint(QStringLiteral("Системный ID удален для организации"));
    Open();
}

void TMDLPOurOrgsForm::ToolButton2Click()
{
    if (!CDS.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста!"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        CheckMdlpConnection(currentID());
        QApplication::restoreOverrideCursor();
        CreateHintI(QStringLiteral("Подключение проведено успешно"));
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        CreateHintE(e.message(), QStringLiteral("Ошибка подключения"));
    }
}
