/*
 * Runs the window in which a club visitor is chosen, let in, let out and served. A client can come
 * from the combo, the search, the scanner or a caller, and OnSetID then fills the labels, the
 * photo and the button states and calls Open. Open reloads the two data sets of Visitor, contracts
 * and jobs, which feed the grids, and shows the warnings about the client. The toolbar actions
 * work on the current rows of those sets and reload them after a change. Opening or closing a
 * visit also reloads the owning visitor list, if there is one, and then closes the window.
 */
#include "EditCurrVisitorUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "CustomIniFile.h"
#include "DataSetLoading.h"
#include "DataSource.h"
#include "DM.h"
#include "RefLookups.h"
#include "EditInPayUnit.h"
#include "EditServiceJobJournalClientUnit.h"
#include "EditServiceJobJournalUnit.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "Formatting.h"
#include "LedgerUiCommon.h"
#include "MyDBIniFile.h"
#include "p2RefElementClubMansUnit.h"
#include "RefCardForm.h"
#include "ScannerReceiver.h"
#include "SelectOrgUnit.h"
#include "Visitors.h"
#include "VisitorsCurrentUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Columns of the contract grid, each with a field of Visitor.CDS, a caption and a width.
// Neighbouring columns that belong together repeat the same caption text before the bar.
const TLedgerGridColumn kVisitorContractColumns[] = {
    {"last_dt", "Активность|Срок до", 75},
    {"last_dt_days", "Активность|Дней до", 50},
    {"sleeping_tag", "Активность|В заморозке", 120},
    {"time_start", "Время|с..", 45},
    {"time_end", "Время|до..", 45},
    {"summary", "Оплата|Сумма", 70},
    {"summary_balance", "Оплата|Остаток", 70},
    {"summary_pay", "Оплата|Оплачено", 70},
    {"pay_deadline", "Оплата|Срок", 75},
    {"name_out_orgs_contract_types", "Договор|Тип", 140},
    {"IsCommon", "Договор|Общий тип", 45},
    {"comments", "Договор|Комментарий", 140},
    {"date_doc", "Договор|Дата", 75},
    {"name_service_jobs", "Услуга|Наим.", 140},
    {"spec_checked_cnt", "Услуга|Отпущено", 60},
    {"spec_balance", "Услуга|Остаток", 60},
    {"price_spec", "Услуга|Стоимость", 70},
    {"quantity_spec", "Услуга|Всего", 50},
    {"VISITORS_COUNT", "Макс. количество визитов|Ограничение", 70},
    {"VISITORS_COUNT_FIXED", "Макс. количество визитов|По факту", 70},
    {"VISITORS_COUNT_BALANCE", "Макс. количество визитов|Остаток", 70},
};

// Columns of the job grid, over Visitor.CDSall. The constructor looks up check_this and
// Is_Personal_SJ by name to make them bold, so a field renamed here must be renamed there as well.
const TLedgerGridColumn kVisitorJobColumns[] = {
    {"check_this", "Участвует", 60},
    {"summary_balance", "Остаток по оплате", 80},
    {"pay_deadline", "Срок оплаты", 75},
    {"time_start", "Старт", 45},
    {"time_end", "Окончание", 60},
    {"info", "Информация", 120},
    {"clients_count", "Клиентов (расч)", 60},
    {"real_clients_count", "Клиентов (реал.)", 60},
    {"name_sj", "Наименование", 150},
    {"Is_Personal_SJ", "Персон.", 50},
    {"summary_this", "Сумма", 70},
    {"summary_pay", "Оплачено", 70},
    {"name_performer", "Исполнитель", 120},
    {"name_storage", "Организация", 100},
    {"name_type", "Тип", 90},
    {"real_summary_all", "Сумма по всем кл.", 80},
    {"price_sj", "Цена услуги", 70},
    {"regdt_sj", "Зарегистрировано", 110},
    {"date_doc", "Дата", 75},
};
// The version of both grids' designed columns: older stored layouts are brought up to it.
constexpr int kVisitorColumnsVersion = 1;

// Turns carriage returns into line feeds, at which QLabel breaks the line. "A\rB" is shown on two
// lines.
QString LabelText(const QString &t) { return QString(t).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

} // namespace

// Now is a replaceable function that returns the current time. The clock, the birthday and status
// texts, the warnings and Open all ask it, so replacing it moves them together.
TEditCurrVisitorForm::TEditCurrVisitorForm(QWidget *owner) : QDialog(owner), Now([] { return dt::Now(); })
{
    // The name is also the settings section for the window size, so it has to be set before the
    // size is read at the end of the constructor.
    setObjectName(QStringLiteral("EditCurrVisitorForm"));
    // The form deletes itself once closed, so it must be created with new, and the handlers that
    // call close() do nothing with the form afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Посетитель"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    LabPhoto = new QLabel(this);
    LabPhoto->setObjectName(QStringLiteral("LabPhoto"));
    LabPhoto->setFixedSize(150, 180);
    LabPhoto->setAlignment(Qt::AlignCenter);
    LabPhoto->setFrameShape(QFrame::Box);
    top->addWidget(LabPhoto);
    auto *g = new QGridLayout;
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    g->addWidget(new QLabel(QStringLiteral("Клиент:"), this), 0, 0);
    g->addWidget(EditOrg, 0, 1, 1, 2);
    LabStatus = new QLabel(this);
    LabStatus->setObjectName(QStringLiteral("LabStatus"));
    LabBirthday = new QLabel(this);
    LabBirthday->setObjectName(QStringLiteral("LabBirthday"));
    LabComments = new QLabel(this);
    LabComments->setObjectName(QStringLiteral("LabComments"));
    LabComments->setWordWrap(true);
    g->addWidget(LabStatus, 1, 0, 1, 2);
    g->addWidget(LabBirthday, 1, 2);
    g->addWidget(LabComments, 2, 0, 1, 3);
    EditBoxNumber = new QLineEdit(this);
    EditBoxNumber->setObjectName(QStringLiteral("EditBoxNumber"));
    EditBoxNumber->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("№ ключа:"), this), 3, 0);
    g->addWidget(EditBoxNumber, 3, 1);
    ButtonEdit = new QPushButton(QStringLiteral("Открыть посещение"), this);
    ButtonEdit->setObjectName(QStringLiteral("ButtonEdit"));
    ButtonClose = new QPushButton(QStringLiteral("Закрыть посещение"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonClose->setEnabled(false);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonEdit);
    buttons->addWidget(ButtonClose);
    buttons->addWidget(ButtonCancel);
    g->addLayout(buttons, 4, 0, 1, 3);
    LabClock = new QLabel(this);
    LabClock->setObjectName(QStringLiteral("LabClock"));
    g->addWidget(LabClock, 5, 0, 1, 3);
    top->addLayout(g, 1);
    layout->addLayout(top);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter"));
    // Creates a grid inside the splitter and ties it to one of Visitor's data sets through a new
    // data source. Both pointers are passed by reference so that the members get filled.
    auto grid = [&](TzvDBGrid *&gr, const char *name, DataSource *&ds, MemDataSet *data) {
        gr = new TzvDBGrid(split);
        gr->setObjectName(QString::fromLatin1(name));
        gr->SetReadOnly(true);
        ds = new DataSource(this, data);
        gr->SetDataSource(ds);
        split->addWidget(gr);
    };
    grid(GridMaster, "GridMaster", FDS, &Visitor.CDS);
    AddLedgerColumns(GridMaster, kVisitorContractColumns);
    grid(GridAll1, "GridAll1", FDSall, &Visitor.CDSall);
    AddLedgerColumns(GridAll1, kVisitorJobColumns);
    // The lookup may return null, in which case the column is skipped and keeps the normal font.
    for (const char *field : {"check_this", "Is_Personal_SJ"})
        if (TzvColumn *c = FindGridColumn(GridAll1, QLatin1String(field))) {
            QFont f = GridAll1->font();
            f.setBold(true);
            c->SetFont(f);
        }
    for (TzvDBGrid *gr : {GridMaster, GridAll1})
        gr->Saver()->SetDesignVersion(kVisitorColumnsVersion);
    layout->addWidget(split, 1);

    ActionRefresh = new QAction(QStringLiteral("Обновить"), this);
    ActionRefresh->setObjectName(QStringLiteral("ActionRefresh"));
    ActionRefresh->setToolTip(QStringLiteral("Обновить информацию"));
    ActionRefresh->setShortcut(QKeySequence(Qt::Key_F2));
    ActionClose = new QAction(this);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcut(QKeySequence(Qt::Key_F3));
    // Searching by card, number or name: the cash desk's choice of a discount-programme client.
    ActionSearch = new QAction(QStringLiteral("..."), this);
    ActionSearch->setObjectName(QStringLiteral("ActionSearch"));
    ActionSearch->setToolTip(QStringLiteral("Поиск по карте, номеру или наименованию"));
    auto *search = new QToolButton(this);
    search->setObjectName(QStringLiteral("BtnSearch"));
    search->setDefaultAction(ActionSearch);
    search->setToolButtonStyle(Qt::ToolButtonTextOnly);
    g->addWidget(search, 0, 3);
    connect(ActionSearch, &QAction::triggered, this, [this] {
        // An ID of 0 means that nothing was chosen, and the current client stays.
        if (const qint64 id = SelectDiscountOrg())
            SetClientID(id);
    });
    // A shortcut works only for an action that belongs to a widget. ActionClose is on neither the
    // toolbar nor a button, so adding it to the form is what makes F3 work.
    for (QAction *a : {ActionRefresh, ActionClose, ActionSearch}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    bar->addAction(ActionRefresh);
    bar->widgetForAction(ActionRefresh)->setObjectName(QStringLiteral("BtnOpen1"));
    auto action = [&](QAction *&a, const char *name, const QString &caption, const QString &hint, void (TEditCurrVisitorForm::*run)()) {
        a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        // run is captured by value because it is a parameter of the outer lambda and is gone by
        // the time the action is triggered.
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    };
    action(BtnCard, "BtnCard", QStringLiteral("Карточка"), QStringLiteral("Карточка клиента"), &TEditCurrVisitorForm::BtnCardClick);
    action(ActionPayDoc, "ActionPayDoc", QStringLiteral("Оплата"), QStringLiteral("Внести оплату по документу"),
           &TEditCurrVisitorForm::ActionPayDocExecute);
    action(ActionAddServiceJobForContract, "ActionAddServiceJobForContract", QStringLiteral("Созд. по дог."),
           QStringLiteral("Создать новую услугу по спецификации договора"), &TEditCurrVisitorForm::ActionAddServiceJobForContractExecute);
    action(ActionAddServiceJob, "ActionAddServiceJob", QStringLiteral("Создать"), QStringLiteral("Создать новую запись в журнале услуг"),
           &TEditCurrVisitorForm::ActionAddServiceJobExecute);
    action(ActionEditServiceJob, "ActionEditServiceJob", QStringLiteral("Изменить"), QStringLiteral("Изменить параметры услуги"),
           &TEditCurrVisitorForm::ActionEditServiceJobExecute);
    action(ActionFastAddClientToServiceJob, "ActionFastAddClientToServiceJob", QStringLiteral("Отметить"),
           QStringLiteral("Быстрое включение/исключение в состав участников услуги"), &TEditCurrVisitorForm::ActionFastAddClientToServiceJobExecute);
    action(ActionAddClientToServiceJob, "ActionAddClientToServiceJob", QStringLiteral("Участие"),
           QStringLiteral("Отметить вручную или отредактировать участие в выбранной услуге"),
           &TEditCurrVisitorForm::ActionAddClientToServiceJobExecute);
    // The rights are read once, when the window is built. The two handlers ask for the same policy
    // again at the moment of the click.
    BtnCard->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("MONEYS:CARD")));
    ActionPayDoc->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("MONEYS:PAY")));
    // The grids' context menus share the toolbar's action objects, so the enabled state is the
    // same in both places. ActionPayDoc is in both menus, and its handler tells the grids apart by
    // the focus.
    for (QAction *a : {ActionPayDoc, ActionAddServiceJobForContract})
        GridMaster->addAction(a);
    for (QAction *a : {ActionPayDoc, ActionFastAddClientToServiceJob, ActionAddServiceJob})
        GridAll1->addAction(a);
    GridMaster->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridAll1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(); });
    // F3 does what fits the state: it closes the visit when one is open and otherwise opens one.
    // Without a client both buttons are disabled and the key does nothing. The captions set in
    // OnSetID show "(F3)" on the matching button.
    connect(ActionClose, &QAction::triggered, this, [this] {
        if (ButtonClose->isEnabled())
            ButtonClose->click();
        else if (ButtonEdit->isEnabled())
            ButtonEdit->click();
    });
    connect(ButtonEdit, &QPushButton::clicked, this, [this] { ButtonEditClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { ButtonCloseClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QWidget::close);

    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this,
            [this] { LabClock->setText(FormatDateTime(QStringLiteral("dd/mm/yy   hh:nn:ss  dddd"), Now())); });
    clock->start(1000);

    FScanner = new ScannerReceiver(this);
    // The code arrives by reference. One that belongs to no client is left untouched; a recognised
    // one is cleared to mark it as used. With an owning list the client is handed to that list,
    // otherwise this window switches to the client itself.
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        const TidTypeRec r = DM()->RefLookups().Barcodes.GetIDByBarcode(code, idtOrg);
        if (r.ID == 0)
            return;
        code.clear();
        if (TVisitorsCurrentForm *l = list())
            l->EditVisitor(r.ID);
        else
            SetClientID(r.ID);
    });

    // A failure to bind the combo is shown as a hint, so the window still opens.
    try {
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>(), QString(), [this](QObject *) { OnSetID(); });
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    CustomIniFile *ini = GetAppIniFile();
    resize(ini->ReadInteger(objectName(), QStringLiteral("FormWidth"), 900), ini->ReadInteger(objectName(), QStringLiteral("FormHeight"), 620));
    showNoPhoto();
}

// Saves the size under the keys that the constructor reads, however the window was closed.
TEditCurrVisitorForm::~TEditCurrVisitorForm()
{
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteInteger(objectName(), QStringLiteral("FormWidth"), width());
    ini->WriteInteger(objectName(), QStringLiteral("FormHeight"), height());
}

// Gives null when the window was opened by something other than the visitor list, so callers must
// test the result.
TVisitorsCurrentForm *TEditCurrVisitorForm::list() const { return qobject_cast<TVisitorsCurrentForm *>(parent()); }

qint64 TEditCurrVisitorForm::ClientID() const { return BoundID(EditOrg); }

// Chooses a client from code. OnSetID is called explicitly, so the refresh does not depend on the
// combo's own callback.
void TEditCurrVisitorForm::SetClientID(qint64 ID)
{
    SetBoundID(EditOrg, ID);
    OnSetID();
}

void TEditCurrVisitorForm::showNoPhoto()
{
    // A QLabel holds either a pixmap or a text, and setting one drops the other. The pixmap
    // therefore has to be emptied before the text is set.
    LabPhoto->setPixmap(QPixmap());
    LabPhoto->setText(QStringLiteral("Нет фото"));
    LabPhoto->setToolTip(QStringLiteral("Нет фото"));
}

// Shows the client's main picture. Errors of the query itself pass to OnSetID, which turns them
// into a hint, while errors in reading the picture are caught here and written into the label.
void TEditCurrVisitorForm::loadPhoto(qint64 ID)
{
    MemDataSet photo;
    DM()->ReadQuery(&photo, QStringLiteral("select first 1 image,filename,packed_type from orgs_images where id_orgs = :id and is_main = 1"),
                    {Variant(ID)});
    if (photo.IsEmpty() || photo.FieldByName(QStringLiteral("IMAGE"))->IsNull()) {
        showNoPhoto();
        return;
    }
    try {
        const QString file = photo.FieldByName(QStringLiteral("FILENAME"))->AsString();
        // The second argument is the extension with its dot: "face.jpg" gives ".jpg". For a name
        // without a dot the position is -1 and mid returns the whole name.
        const QImage img = LoadImageFromField(photo.FieldByName(QStringLiteral("IMAGE")), file.mid(file.lastIndexOf(QLatin1Char('.'))),
                                              DM()->Ini()->LoadPictureType() == 0,
                                              TPackType(photo.FieldByName(QStringLiteral("PACKED_TYPE"))->AsInteger()));
        LabPhoto->setText(QString());
        LabPhoto->setToolTip(QString());
        // The picture is fitted into the 150 by 180 label with its proportions kept, so a 600 by
        // 600 photo is shown as 150 by 150.
        LabPhoto->setPixmap(QPixmap::fromImage(img).scaled(LabPhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Фото не загружено! Ошибка: ") + QString::fromUtf8(e.what());
        LabPhoto->setPixmap(QPixmap());
        LabPhoto->setText(text);
        LabPhoto->setToolTip(text);
    }
}

// Brings the whole window in line with the client in the combo. The labels are cleared first so
// that nothing of the previous client remains, and Open runs at the end for an empty choice too,
// so the grids follow.
void TEditCurrVisitorForm::OnSetID()
{
    LabBirthday->clear();
    LabStatus->clear();
    LabComments->clear();
    const qint64 id = ClientID();
    // Visitor.Open is given just the time, so the client has to be set here before Open runs.
    Visitor.OrgID = id;
    if (id == 0) {
        showNoPhoto();
        ButtonEdit->setText(QStringLiteral("Открыть посещение"));
        ButtonEdit->setEnabled(false);
        ButtonClose->setEnabled(false);
        FIsNewVisitor = true;
    } else {
        // A photo that cannot be read must not keep the visit data from being shown.
        try {
            loadPhoto(id);
        } catch (const std::exception &e) {
            CreateHintW(QStringLiteral("Не могу загрузить фотографию: ") + QString::fromUtf8(e.what()));
        }
        const Variant birthday = fb::QueryValueDB(DM()->GetDB(), QStringLiteral("select birthday from orgs where id=:id"), {Variant(id)}, true);
        QColor color;
        // BirthdayText also fills color, so the style can be set only after this call. If it
        // leaves the color unset, name() gives #000000, which is black. A missing birthday is
        // passed as 0.
        LabBirthday->setText(LabelText(TCurrVisitor::BirthdayText(birthday.isNullOrEmpty() ? 0 : birthday.toDateTime(), Now(), &color)));
        LabBirthday->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
        const Variant start = fb::QueryValueDB(DM()->GetDB(), QStringLiteral("select dt_start from visitors_current where id_orgs=:id"), {Variant(id)}, true);
        // A start time in visitors_current means that the visit is open. No row or an empty value
        // makes the client a new visitor, and the button captions and states below follow from
        // this flag.
        FIsNewVisitor = start.isNullOrEmpty();
        LabStatus->setText(LabelText(TCurrVisitor::StatusText(FIsNewVisitor ? 0 : start.toDateTime(), Now())));
        LabStatus->setStyleSheet(FIsNewVisitor ? QStringLiteral("color: green") : QStringLiteral("color: navy"));
        ButtonEdit->setEnabled(true);
        ButtonEdit->setText(FIsNewVisitor ? QStringLiteral("Открыть посещение (F3)") : QStringLiteral("Изменить данные"));
        ButtonClose->setText(FIsNewVisitor ? QStringLiteral("Закрыть посещение") : QStringLiteral("Закрыть посещение (F3)"));
        ButtonClose->setEnabled(!FIsNewVisitor);
        const Variant comments = fb::QueryValueDB(DM()->GetDB(), QStringLiteral("select comments from orgs where id=:id"), {Variant(id)}, true);
        LabComments->setText(comments.isNullOrEmpty() ? QString() : comments.toString());
        const Variant box = fb::QueryValueDB(DM()->GetDB(), QStringLiteral("select box_number from visitors_current where id_orgs=:id"), {Variant(id)}, true);
        EditBoxNumber->setText(box.isNullOrEmpty() ? QString() : box.toString());
        // The key number can be typed straight after the client is chosen, and Enter then moves on
        // through eventFilter.
        EditBoxNumber->setFocus();
    }
    Open();
}

// Reloads both data sets for the current client. Errors end here as a hint, so callers do not see
// them and have to check that a set is active before using it.
void TEditCurrVisitorForm::Open()
{
    try {
        Visitor.Open(Now());
        ShowClientWarnings();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
    }
}

void TEditCurrVisitorForm::ShowClientWarnings()
{
    // This runs on each successful Open, so the warnings appear again after F2 and after each job
    // change that reloads the sets. The answer to the confirmation is not used; the dialog just
    // makes the user stop and read.
    for (const TCurrVisitor::TWarning &w : Visitor.ClientWarnings(EditOrg->text(), Now())) {
        if (w.Dialog)
            GetConfirm(w.Text);
        else
            CreateHintW(w.Text, QStringLiteral("Внимание!"), 10);
    }
}

// Serves both captions of the button, opening a visit and changing the data of an open one; Arrive
// is called either way with the typed key number.
void TEditCurrVisitorForm::ButtonEditClick()
{
    const qint64 id = ClientID();
    if (id == 0) {
        CreateHintW(QStringLiteral("Необходимо указать посетителя"));
        return;
    }
    try {
        const qint64 row = TVisitors::Arrive(id, EditBoxNumber->text());
        if (TVisitorsCurrentForm *l = list()) {
            // The row is handed over before the list is reloaded, so that it is already known
            // during the reload.
            l->FLocateID = row;
            l->Open();
        }
        // Reached only when nothing was thrown. After an error the window stays open with the
        // typed key number.
        close();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
    }
}

void TEditCurrVisitorForm::ButtonCloseClick()
{
    const qint64 id = ClientID();
    if (id == 0) {
        CreateHintW(QStringLiteral("Необходимо указать посетителя"));
        return;
    }
    try {
        // The visit is ended before the list is reloaded, so the list reads the new state. As with
        // opening, an error keeps this window on screen.
        TVisitors::Leave(id);
        if (TVisitorsCurrentForm *l = list())
            l->Open();
        close();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
    }
}

void TEditCurrVisitorForm::keyPressEvent(QKeyEvent *e)
{
    // Escape takes the same path as the cancel button, close(), rather than the dialog's own
    // reject.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TEditCurrVisitorForm::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the key number field moves the focus to the button that applies instead of pressing
    // it, so a second key press is needed to act. Returning true swallows the key; otherwise the
    // dialog would pass Enter to its automatic default button.
    if (o == EditBoxNumber && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (ButtonClose->isEnabled())
                ButtonClose->setFocus();
            else if (ButtonEdit->isEnabled())
                ButtonEdit->setFocus();
            else if (EditOrg->isEnabled())
                EditOrg->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Shared guard of the actions: it shows the given hint and returns false when no client is chosen,
// and the caller then stops.
bool TEditCurrVisitorForm::clientChosen(const QString &Text)
{
    if (ClientID() != 0)
        return true;
    CreateHintW(Text);
    return false;
}

// Reloads the sets and goes back to the given job, since a reload does not keep the current row.
// With 0 there is no job to find. Open may have failed and swallowed the error, hence the test for
// an active set.
void TEditCurrVisitorForm::locateJob(qint64 ID)
{
    Open();
    if (ID != 0 && Visitor.CDSall.Active())
        Visitor.CDSall.Locate(QStringLiteral("ID"), Variant(ID));
}

void TEditCurrVisitorForm::ActionAddServiceJobExecute()
{
    if (!clientChosen(QStringLiteral("Необходимо выбрать клиента")))
        return;
    try {
        // The first argument is 0 for a new job; ActionEditServiceJobExecute passes the ID of an
        // existing one there. The result goes to locateJob, which selects that job in the grid.
        locateJob(EditServiceJobJournal(0, 0, ClientID(), 0, 0, 0));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TEditCurrVisitorForm::ActionAddServiceJobForContractExecute()
{
    if (!clientChosen(QStringLiteral("Необходимо выбрать клиента")))
        return;
    if (!Visitor.CDS.Active() || Visitor.CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Не выбран договор"));
        return;
    }
    // Reads an ID from the current contract row. A missing field or a null value gives 0, so a
    // contract without a specification line can still be passed on.
    auto id = [this](const char *f) {
        const Field *x = Visitor.CDS.FindField(QString::fromLatin1(f));
        return x && !x->IsNull() ? x->AsLargeInt() : qint64(0);
    };
    try {
        locateJob(EditServiceJobJournal(0, id("ID_SERVICE_JOBS_SPEC"), ClientID(), id("ID"), id("ID_SPEC"), 0));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TEditCurrVisitorForm::ActionEditServiceJobExecute()
{
    if (!clientChosen(QStringLiteral("Необходимо выбрать клиента")))
        return;
    // With no job to edit, the action creates one instead of refusing. The two participation
    // actions below do the same.
    if (!Visitor.CDSall.Active() || Visitor.CDSall.IsEmpty()) {
        ActionAddServiceJobExecute();
        return;
    }
    try {
        locateJob(EditServiceJobJournal(Visitor.CDSall.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0, ClientID(), 0, 0, 0));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TEditCurrVisitorForm::ActionFastAddClientToServiceJobExecute()
{
    if (!clientChosen(QStringLiteral("Выберите сначала контрагента")))
        return;
    if (!Visitor.CDSall.Active() || Visitor.CDSall.IsEmpty()) {
        ActionAddServiceJobExecute();
        return;
    }
    // The ID is read before the change, because locateJob reloads the set and the current row is
    // lost.
    const qint64 job = Visitor.CDSall.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    try {
        // When it returns false, there is no reload and the grid stays as it is.
        if (Visitor.ToggleParticipation())
            locateJob(job);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
}

void TEditCurrVisitorForm::ActionAddClientToServiceJobExecute()
{
    if (!clientChosen(QStringLiteral("Выберите сначала контрагента")))
        return;
    if (!Visitor.CDSall.Active() || Visitor.CDSall.IsEmpty()) {
        ActionAddServiceJobExecute();
        return;
    }
    const Field *sjjc = Visitor.CDSall.FieldByName(QStringLiteral("ID_SJJC"));
    // A null ID_SJJC means there is no participation record to edit for this job, so the quick
    // toggle is used instead.
    if (sjjc->IsNull()) {
        ActionFastAddClientToServiceJobExecute();
        return;
    }
    const qint64 job = Visitor.CDSall.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    try {
        // A result of 0 means there is nothing to reload. Both IDs are read from the row before
        // locateJob reloads the set.
        if (EditServiceJobJournalClient(sjjc->AsLargeInt(), job, ClientID(), Currency(), 0) != 0)
            locateJob(job);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TEditCurrVisitorForm::ActionPayDocExecute()
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("MONEYS:PAY"))) {
        UserProgram()->ShowWarning();
        return;
    }
    // The grid with the focus decides what is paid: 0 for contracts, 1 for jobs and -1 when
    // neither has it. PayRoute turns this into a document and a sum, or into a refusal text with
    // Kind 0.
    const int grid = GridMaster->hasFocus() ? 0 : GridAll1->hasFocus() ? 1 : -1;
    const TCurrVisitor::TPayRoute r = Visitor.PayRoute(grid);
    if (r.Kind == 0) {
        CreateHintW(r.Refusal);
        return;
    }
    // The grids are reloaded after a payment was entered, so the paid and remaining sums are up to
    // date; a result of 0 leaves them alone.
    if (EditInPayment(r.Kind, ClientID(), 0, r.DocID, r.Sum) != 0)
        Open();
}

void TEditCurrVisitorForm::BtnCardClick()
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("MONEYS:CARD"))) {
        CreateHintW(QStringLiteral("Запрещена операция для данной группы пользователей"));
        return;
    }
    if (!clientChosen(QStringLiteral("Выберите сначала контрагента")))
        return;
    tp2RefElementClubMans element;
    element.SetIDInt(ClientID());
    // The sets are reloaded only when the card dialog reports success.
    if (element.UpdateDialog())
        Open();
}
