/*
 * Shows the client list with its filter bar, a photo panel that follows the current row, and
 * buttons that open other windows for that row. Filter() gathers the bar's widgets into one value,
 * which feeds the list query's macros and the saved filter string. Table events drive the photo
 * and the record rights, while the client actions take their client from CurrentClientID(). The
 * constructor builds the widgets first, then restores settings and connects filter signals. The
 * splitter width and the default script are kept in the application ini between runs.
 */
#include "p2RefClubMansUnit.h"

#include "AppIniFile.h"
#include "ClubBooksFilters.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "DBIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSet.h"
#include "DateEdit.h"
#include "EditInPayUnit.h"
#include "FBUserProgram.h"
#include "FastScriptEditorUnit.h"
#include "Field.h"
#include "Formatting.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MoneyOrgCardUnit.h"
#include "MoneyText.h"
#include "OrgsListScripts.h"
#include "Pictures.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RefListColumns.h"
#include "RepoManagerService.h"
#include "ScannerReceiver.h"
#include "p2AdvFindClubManUnit.h"
#include "p2EditClubmansUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Serves both as the splitter's object name and as the ini key of its saved width, so changing the
// text loses the width users have stored.
const QString kSplitterRight = QStringLiteral("SplitterRight");
const QString kScriptsSection = QStringLiteral("org_scripts");
const QString kDefaultScript = QStringLiteral("defaultPMScriptsIndex");
const QString kNoPhoto = QStringLiteral("Нет фото");

bool Allowed(const char *key) { return UserProgram()->CheckPolicy(QString::fromLatin1(key)); }

// The hub windows of higher books, by class name.
const char *const kContacts = "TContactsForm";
const char *const kContracts = "TContractsOutForm";
const char *const kServiceJobs = "TServiceJobJournalForm";
const char *const kVisits = "TVisitJournalForm";

} // namespace

tP2RefClubMansForm::tP2RefClubMansForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    // No data module, an empty variable and an exception all leave the caption empty, and the
    // built-in title is used. The exception is swallowed because a title is no reason to keep the
    // list from opening.
    QString caption;
    try {
        if (DM()) {
            const Variant v = DM()->GET_DB_VARS(QStringLiteral("ORGS_IS_OUT_ORGS_NAME_PL"));
            caption = v.isNullOrEmpty() ? QString() : v.toString();
        }
    } catch (const std::exception &) {
    }
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Покупатели") : caption);
    SetRefListColumns(Grid, {
                                {"name", "Наименование (ФИО)"},
                                {"barcode", "Карта"},
                                {"type_org_text", "Тип членства"},
                                {"telephone", "Телефоны рабочие"},
                                {"telephone_mobile", "Телефоны мобильные"},
                                {"telephone_home", "Телефоны домашние"},
                                {"sex_name", "Пол"},
                                {"email", "e-mail"},
                                {"skype", "Skype"},
                                {"ICQ", "ICQ"},
                                {"BIRTHDAY", "День рождения"},
                                {"name_manager", "Менеджер"},
                                {"name_curator", "Куратор"},
                                {"comments", "Комментарий"},
                                {"ID", "Код"},
                                {"address", "Адрес"},
                                {"date_disabled", "Дата активации/ отключения"},
                                {"name_org_type", "Тип контрагента"},
                                {"place_work", "Место работы"},
                                {"position_work", "Должность"},
                                {"SOURCE_INFO", "Источник информации"},
                                {"is_potential", "Потенциальный клиент"},
                                {"isdisabled", "Отключен"},
                                {"common_discount", "Общая скидка"},
                                {"name_orgs_groups", "Группа"},
                                {"LastName", "Фамилия"},
                                {"FirstName", "Имя"},
                                {"MiddleName", "Отчество"},
                                {"regdt_created", "Дата/вр. создания"},
                            });

    // The filter bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelFilters"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    EditManager = new TzvComboEdit(bar);
    EditManager->setObjectName(QStringLiteral("EditManager"));
    EditManager->setToolTip(QStringLiteral("Фильтр по менеджеру, указанному в карточке клиента"));
    h->addWidget(EditManager, 1);
    EditFilterBarcode = new QComboBox(bar);
    EditFilterBarcode->setObjectName(QStringLiteral("EditFilterBarcode"));
    EditFilterBarcode->addItems({QStringLiteral("Все"), QStringLiteral("Есть карта"), QStringLiteral("Нет карты")});
    h->addWidget(EditFilterBarcode);
    h->addWidget(new QLabel(QStringLiteral("создан с"), bar));
    EditMinDateCC = new DateEdit(bar);
    EditMinDateCC->setObjectName(QStringLiteral("EditMinDateCC"));
    h->addWidget(EditMinDateCC);
    h->addWidget(new QLabel(QStringLiteral("по"), bar));
    EditMaxDateCC = new DateEdit(bar);
    EditMaxDateCC->setObjectName(QStringLiteral("EditMaxDateCC"));
    h->addWidget(EditMaxDateCC);
    // Unset dates show empty.
    for (DateEdit *d : {EditMinDateCC, EditMaxDateCC}) {
        // Qt shows the special text when the value is at its minimum, and an empty string would
        // switch that feature off, hence the single space. Date 0 stands for "not set", the same
        // value SetFilterString passes for a blank date.
        d->setSpecialValueText(QStringLiteral(" "));
        d->SetDate(0);
    }

    // The photo panel right of the grid.
    auto *root = qobject_cast<QBoxLayout *>(layout());
    // The position must be read while the grid is still in the root layout. Adding it to gridBox
    // below takes it out of there; indexOf would then give -1, and insertWidget would put the
    // splitter at the end instead of in the grid's old place.
    const int at = root->indexOf(Grid);
    SplitterRight = new QSplitter(Qt::Horizontal, this);
    SplitterRight->setObjectName(kSplitterRight);
    auto *left = new QWidget(SplitterRight);
    auto *lv = new QHBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    ToolBarLeft = new QToolBar(left);
    ToolBarLeft->setObjectName(QStringLiteral("ToolBarLeft"));
    ToolBarLeft->setOrientation(Qt::Vertical);
    ToolBarLeft->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lv->addWidget(ToolBarLeft);
    auto *gridBox = new QWidget(left);
    auto *gv = new QVBoxLayout(gridBox);
    gv->setContentsMargins(0, 0, 0, 0);
    gv->addWidget(bar);
    gv->addWidget(Grid, 1);
    lv->addWidget(gridBox, 1);
    PanelPhoto = new QWidget(SplitterRight);
    PanelPhoto->setObjectName(QStringLiteral("PanelPhoto"));
    auto *pv = new QVBoxLayout(PanelPhoto);
    LabelPhoto = new QLabel(kNoPhoto, PanelPhoto);
    LabelPhoto->setObjectName(QStringLiteral("LabelPhoto"));
    LabelPhoto->setWordWrap(true);
    DBImage = new QLabel(PanelPhoto);
    DBImage->setObjectName(QStringLiteral("DBImage"));
    DBImage->setToolTip(QStringLiteral("Фото клиента"));
    DBImage->setAlignment(Qt::AlignCenter);
    DBImage->setMinimumSize(120, 120);
    pv->addWidget(LabelPhoto);
    pv->addWidget(DBImage, 1);
    SplitterRight->addWidget(left);
    SplitterRight->addWidget(PanelPhoto);
    // Extra width goes to the list when the window grows; the photo panel has no stretch and keeps
    // its own width.
    SplitterRight->setStretchFactor(0, 1);
    root->insertWidget(at, SplitterRight, 1);

    // The hub.
    auto action = [this](QAction *&a, const char *name, const QString &caption, const QString &hint, void (tP2RefClubMansForm::*slot)()) {
        // The pointer comes in by reference, so the class member itself is set. An empty hint
        // falls back to the caption, and the order of the calls below is the order of the buttons.
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, slot);
        ToolBarLeft->addAction(a);
    };
    action(ActionContacts, "ActionContacts", QStringLiteral("Контакты"), QString(), &tP2RefClubMansForm::ActionContactsExecute);
    action(ActionContracts, "ActionContracts", QStringLiteral("Договоры"), QStringLiteral("Контракты (Договоры)"),
           &tP2RefClubMansForm::ActionContractsExecute);
    action(ActionServiceJobs, "ActionServiceJobs", QStringLiteral("Услуги"), QString(), &tP2RefClubMansForm::ActionServiceJobsExecute);
    action(ActionMoneyCard, "ActionMoneyCard", QStringLiteral("Взаиморасчеты"), QStringLiteral("Взаиморасчеты с контрагентом - карточка контрагента"),
           &tP2RefClubMansForm::ActionMoneyCardExecute);
    action(ActionPay, "ActionPay", QStringLiteral("Оплата"), QStringLiteral("Внести оплату от покупателя"), &tP2RefClubMansForm::ActionPayExecute);
    action(ActionVisits, "ActionVisits", QStringLiteral("Посещения"), QString(), &tP2RefClubMansForm::ActionVisitsExecute);
    action(ActionAnketa, "ActionAnketa", QStringLiteral("Анкета"), QStringLiteral("Анкета клиента"), &tP2RefClubMansForm::ActionAnketaExecute);
    NEditAnketa = new QAction(QStringLiteral("Редактировать"), this);
    NEditAnketa->setObjectName(QStringLiteral("NEditAnketa"));
    connect(NEditAnketa, &QAction::triggered, this, &tP2RefClubMansForm::ActionEditAnketaExecute);
    // The edit command gets no button of its own: it is attached to the questionnaire button and
    // appears in its right-click menu. The button exists only once the action is in the toolbar,
    // so this has to follow the action() calls.
    if (QWidget *b = ToolBarLeft->widgetForAction(ActionAnketa)) {
        b->addAction(NEditAnketa);
        b->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // Visibility is decided here, while the window is being built. A class registered later does
    // not bring its button up in a list that is already open.
    ActionContacts->setVisible(!FindKnownForm(QString::fromLatin1(kContacts)).isEmpty());
    ActionContracts->setVisible(!FindKnownForm(QString::fromLatin1(kContracts)).isEmpty());
    ActionServiceJobs->setVisible(!FindKnownForm(QString::fromLatin1(kServiceJobs)).isEmpty());
    ActionVisits->setVisible(!FindKnownForm(QString::fromLatin1(kVisits)).isEmpty());

    // The framework's top bar: the glossary button, clearing outside codes, the scripts.
    BtnGlossary->setVisible(true);
    ActionClearExternalCodes->setVisible(true);
    ActionClearExternalCodes->setEnabled(true);
    BtnScripts = new QToolButton(this);
    BtnScripts->setObjectName(QStringLiteral("BtnScripts"));
    BtnScripts->setText(QStringLiteral("Скрипты"));
    PMScripts = new QMenu(BtnScripts);
    PMScripts->setObjectName(QStringLiteral("PMScripts"));
    BtnScripts->setMenu(PMScripts);
    // This mode splits the button: the main part emits clicked and runs BtnScriptsClick, the arrow
    // opens the menu. The button stays disabled until loadScripts finds at least one script.
    BtnScripts->setPopupMode(QToolButton::MenuButtonPopup);
    BtnScripts->setEnabled(false);
    ToolBar1->addWidget(BtnScripts);
    connect(BtnScripts, &QToolButton::clicked, this, &tP2RefClubMansForm::BtnScriptsClick);

    BarCodeScanerReceiver = new ScannerReceiver(this);
    // The code arrives by reference, and emptying it marks it as consumed. A code that ScannedCode
    // does not recognise is left as it was.
    connect(BarCodeScanerReceiver, &ScannerReceiver::scanned, this, [this](QString &code) {
        if (ScannedCode(code))
            code.clear();
    });

    // An exception here becomes a hint and the window still opens, but the steps after the failing
    // one are skipped, loading the scripts among them. The filter signals are connected after the
    // initial values are set, so filling the bar does not start a search.
    try {
        const int width = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), kSplitterRight, 200);
        // At least 15 pixels are asked for, so a stored 5 becomes 15 and the panel can still be
        // seen and dragged. QSplitter treats 700 and the width as proportions and scales them to
        // the space it has.
        SplitterRight->setSizes({700, std::max(15, width)});
        BindComboEditToElement(EditManager, RefElementClass<tp2RefElementManagers>(), QStringLiteral("FilterIsAgent"),
                               [this](QObject *) { SearchTimer->start(); });
        // Typed text has to start the search as well as a picked manager, because Filter() passes
        // on both the bound ID and the text.
        connect(EditManager, &TzvComboEdit::textEdited, this, [this] { SearchTimer->start(); });
        connect(EditFilterBarcode, &QComboBox::currentIndexChanged, this, [this] { SearchTimer->start(); });
        connect(EditMaxDateCC, &DateEdit::dateChanged, this, [this] { SearchTimer->start(); });
        loadScripts();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    // Set once for the time before the table opens and again after each opening, so the policies
    // are asked afresh then.
    setRecordRights();
    connect(this, &Tp2RefForm::tableOpened, this, [this] { setRecordRights(); });
}

tP2RefClubMansForm::~tP2RefClubMansForm()
{
    // Inside a constructor or destructor of this class metaObject() gives this class, even for a
    // derived window. Reading and writing therefore use the same ini section.
    const QString section = QString::fromLatin1(metaObject()->className());
    // A collapsed panel has width 0 and is not saved; the last visible width stays in the ini, and
    // the panel comes back with it next time.
    if (SplitterRight && SplitterRight->sizes().value(1) > 0)
        GetAppIniFile()->WriteInteger(section, kSplitterRight, SplitterRight->sizes().value(1));
    // With an empty menu, for example after the scripts failed to load, the stored choice is left
    // alone instead of being overwritten.
    if (PMScripts && !PMScripts->actions().isEmpty())
        GetAppIniFile()->WriteInteger(section, kDefaultScript, GetDefaultMenuItemIndex(PMScripts, true));
}

void tP2RefClubMansForm::setRecordRights()
{
    // The club right is needed on top of the general one for both opening and adding. With
    // REF:ORGS:CARD and REF:CLUBMANS:EDIT but no REF:ORGS:EDIT, a user can open a card but cannot
    // add a client.
    const bool clubEdit = Allowed("REF:CLUBMANS:EDIT");
    ActionUpdate->setEnabled((Allowed("REF:ORGS:CARD") || Allowed("REF:ORGS:EDIT")) && clubEdit);
    ActionAdd->setEnabled(Allowed("REF:ORGS:EDIT") && clubEdit);
    ActionDelete->setEnabled(Allowed("REF:ORGS:DELETE") && Allowed("REF:CLUBMANS:DELETE"));
}

void tP2RefClubMansForm::loadScripts()
{
    // The menu is emptied first so that loading again does not double the items. Picking a script
    // makes it the default and runs it at once, so the main part of the button repeats the last
    // choice. The client ID is read at the click, not when the menu is built, and is 0 on an empty
    // list.
    PMScripts->clear();
    AddIniMenuItems(*OrgsDBIni(FOwnDBIni), kScriptsSection, PMScripts, [this](QAction *item) {
        PMScripts->setDefaultAction(item);
        RunOrgScript(item->statusTip(), item->text(), CurrentClientID());
    }, this);
    // Separators do not count: a menu made of nothing else leaves the button disabled.
    bool any = false;
    for (QAction *a : PMScripts->actions())
        any = any || !a->isSeparator();
    BtnScripts->setEnabled(any);
    // The stored index counts all menu entries, separators included. It may be out of date if the
    // scripts have changed: with three entries a stored 5 is ignored, and so is an index that now
    // falls on a separator. -1 means nothing was stored.
    const int index = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), kDefaultScript, -1);
    if (index >= 0 && index < PMScripts->actions().size() && !PMScripts->actions().at(index)->isSeparator())
        SetDefaultMenuItemIndex(PMScripts, index, false);
}

void tP2RefClubMansForm::BtnScriptsClick()
{
    // Triggering the default item goes through the same handler as picking it in the menu. Without
    // a default the menu is opened for a choice.
    if (QAction *d = PMScripts->defaultAction())
        d->trigger();
    else
        ClickDropdownBtn(BtnScripts);
}

// The manager goes in twice, as bound ID and as text, because the user may type a text that is
// bound to no manager; the ID is then 0 and the text is all there is.
TClubMansFilter tP2RefClubMansForm::Filter() const
{
    TClubMansFilter f;
    f.SearchText = EditSubText->text();
    f.ManagerID = BoundID(EditManager);
    f.ManagerText = EditManager->text();
    f.BarcodeIndex = EditFilterBarcode->currentIndex();
    f.MinDate = EditMinDateCC->Date();
    f.MaxDate = EditMaxDateCC->Date();
    return f;
}

void tP2RefClubMansForm::ApplyFilters()
{
    // The base applies its own filters first, then this bar's macros are put into the list query.
    Tp2RefForm::ApplyFilters();
    ApplyListMacros(Table->ListQuery(), Filter().Macros());
}

void tP2RefClubMansForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    // Names are compared in upper case, so is_potential matches the IS_ prefix; it gets the mark
    // format if it is numeric and has no format yet. ISDISABLED has no underscore after IS and is
    // therefore named separately, and its format is replaced whatever it was.
    for (int i = 0; i < Table->FieldCount(); ++i) {
        Field *f = Table->Fields(i);
        const QString n = f->FieldName().toUpper();
        if ((n.startsWith(QLatin1String("IS_")) && f->IsNumericField() && f->DisplayFormat.isEmpty()) || n == QLatin1String("ISDISABLED"))
            f->DisplayFormat = QStringLiteral("V; ; ;");
    }
    showPhoto();
}

void tP2RefClubMansForm::TableAfterScroll()
{
    Tp2RefForm::TableAfterScroll();
    showPhoto();
}

void tP2RefClubMansForm::showPhoto()
{
    // A table event that arrives before the constructor has made the photo panel finds a null
    // pointer here and is ignored.
    if (!DBImage)
        return;
    // Cleared before anything else, so the previous client's picture cannot remain beside the "no
    // photo" text or an error.
    DBImage->clear();
    // A closed or empty table, a query without an IMAGE column and a null value all end in the
    // same "no photo" state.
    const Field *image = Table->Active() && !Table->IsEmpty() ? Table->FindField(QStringLiteral("IMAGE")) : nullptr;
    if (!image || image->IsNull()) {
        LabelPhoto->setText(kNoPhoto);
        LabelPhoto->setToolTip(kNoPhoto);
        LabelPhoto->show();
        return;
    }
    try {
        const Field *fn = Table->FindField(QStringLiteral("IMAGE_FILENAME"));
        const Field *pt = Table->FindField(QStringLiteral("IMAGE_PACKED_TYPE"));
        // The stored file name serves for its extension: "photo.jpg" gives "jpg", and a missing
        // name gives none. A missing pack type counts as 0.
        const bool viaFile = DM() && DM()->Ini() && DM()->Ini()->LoadPictureType() == 0;
        const QImage img = LoadImageFromField(image->AsBytes(), QFileInfo(fn && !fn->IsNull() ? fn->AsString() : QString()).suffix(), viaFile,
                                              TPackType(pt && !pt->IsNull() ? pt->AsInteger() : 0));
        // Fitted to the label's size at this moment with the proportions kept: a 400x200 picture
        // in a 120x120 label becomes 120x60.
        DBImage->setPixmap(QPixmap::fromImage(img).scaled(DBImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        LabelPhoto->clear();
        LabelPhoto->setToolTip(QString());
        LabelPhoto->hide();
    } catch (const std::exception &e) {
        // A damaged picture turns into a text in the panel, so moving through the list goes on.
        // The tooltip repeats the text in case the panel is too narrow for it. The label has to be
        // shown again because an earlier success hides it.
        LabelPhoto->setText(QStringLiteral("Фото не загружено! Ошибка: ") + QString::fromUtf8(e.what()));
        LabelPhoto->setToolTip(LabelPhoto->text());
        LabelPhoto->show();
    }
}

QString tP2RefClubMansForm::GetFilterString() { return Filter().FilterString(); }

void tP2RefClubMansForm::SetFilterString(const QString &Value)
{
    // The counterpart of GetFilterString: the saved string is split into its parts, the base
    // receives just the search text, and the rest goes into this bar's widgets.
    const TClubMansFilterLines l = TClubMansFilterLines::Parse(Value);
    Tp2RefForm::SetFilterString(l.SearchText);
    // A blank or non-numeric ID converts to 0 and binds no manager. The saved text is then
    // restored as typed; when a manager is bound, the text is left to the binding.
    SetBoundID(EditManager, l.ManagerID.trimmed().toLongLong());
    if (BoundID(EditManager) == 0)
        EditManager->setText(l.ManagerText);
    int index = 0;
    // An unusable saved index leaves the combo box as it stands, and the warning is built from the
    // index that stays in force.
    if (ClubMansBarcodeIndex(l.BarcodeIndex, index))
        EditFilterBarcode->setCurrentIndex(index);
    else
        CreateHintW(ClubMansBadBarcodeText(EditFilterBarcode->currentIndex()));
    // Blank dates skip the conversion and become 0, which the edit shows as empty.
    EditMinDateCC->SetDate(l.MinDate.trimmed().isEmpty() ? 0 : StrToDateProtected(l.MinDate));
    EditMaxDateCC->SetDate(l.MaxDate.trimmed().isEmpty() ? 0 : StrToDateProtected(l.MaxDate));
}

qint64 tP2RefClubMansForm::CurrentClientID() const
{
    // 0 means "no client". The settlement and payment actions refuse it with a hint, while
    // openHub, the scripts and the questionnaire pass it on, so what they call has to cope with
    // it.
    if (!Table->Active() || Table->IsEmpty())
        return 0;
    const Field *f = Table->FindField(QStringLiteral("ID"));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

bool tP2RefClubMansForm::ScannedCode(const QString &Code)
{
    // The lookup is limited to idtOrg. An unknown code returns false, so the scanner handler
    // leaves it unconsumed.
    const TidTypeRec r = DM()->RefLookups().Barcodes.GetIDByBarcode(Code, idtOrg);
    if (r.ID == 0) {
        CreateHintW(QStringLiteral("Штрихкод ") + Code + QStringLiteral(" не опознался в справочнике клиентов"));
        return false;
    }
    // A known client may be absent from the current list, for example because of the filter. The
    // user gets a warning, but the code still counts as consumed, since it was recognised. NAME is
    // read after LocateID has moved to the found row.
    if (Table->Active() && Table->LocateID(r.ID)) {
        CreateHint(QStringLiteral("Найден: ") + Table->FieldByName(QStringLiteral("NAME"))->AsString());
    } else {
        CreateHintW(QStringLiteral("Не найдено клиента с ID = ") + QString::number(r.ID));
    }
    return true;
}

void tP2RefClubMansForm::ActionAdvSearchExecute() { TAdvFindClubManForm::ShowInstance(); }

void tP2RefClubMansForm::openHub(const QString &ClassName)
{
    // Read before the window is created, so the new window gets the client that was current at the
    // click.
    const qint64 id = CurrentClientID();
    QWidget *w = CreateFormWithWaitCursor([&](QWidget *owner) { return CreateKnownForm(ClassName, owner); });
    if (!w)
        return;
    // The two interfaces are optional and are found by a cross-cast from the widget; a window
    // without them still opens. The client must be set before Open, otherwise the first load would
    // run without it.
    if (auto *org = dynamic_cast<IInterfaceIDOrg *>(w))
        org->SetIDORG(id);
    if (auto *open = dynamic_cast<IInterfaceOpen *>(w))
        open->Open(0, 0);
}

void tP2RefClubMansForm::ActionContactsExecute() { openHub(QString::fromLatin1(kContacts)); }
void tP2RefClubMansForm::ActionContractsExecute() { openHub(QString::fromLatin1(kContracts)); }
void tP2RefClubMansForm::ActionServiceJobsExecute() { openHub(QString::fromLatin1(kServiceJobs)); }
void tP2RefClubMansForm::ActionVisitsExecute() { openHub(QString::fromLatin1(kVisits)); }

void tP2RefClubMansForm::ActionMoneyCardExecute()
{
    // The right is checked before the client, so a user without it gets the policy warning even on
    // an empty list.
    if (!Allowed("MONEYS:CARD")) {
        UserProgram()->ShowWarning();
        return;
    }
    if (CurrentClientID() == 0) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const qint64 id = CurrentClientID();
    // qobject_cast gives null both for a failed creation and for a window of another class, so the
    // one check below covers both.
    auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateFormWithWaitCursor([](QWidget *owner) { return new TMoneyOrgCardForm(owner); }));
    if (!card)
        return;
    // The client goes in before Open, the same order as in openHub.
    card->SetOrg(id);
    card->Open();
}

void tP2RefClubMansForm::ActionPayExecute()
{
    // Same checks in the same order as for the settlement card: first the right, then a current
    // client. The payment is thus never started with client ID 0.
    if (!Allowed("MONEYS:PAY")) {
        UserProgram()->ShowWarning();
        return;
    }
    if (CurrentClientID() == 0) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    EditInPayment(0, CurrentClientID(), 0, 0, Currency());
}

// Showing passes an empty callback; the function that opens an editor is supplied by the edit
// action below.
void tP2RefClubMansForm::ActionAnketaExecute() { RunOrgsAnketa(TOrgsAnketaAction::Show, CurrentClientID(), this, {}); }

void tP2RefClubMansForm::ActionEditAnketaExecute()
{
    RunOrgsAnketa(TOrgsAnketaAction::Edit, CurrentClientID(), this, [](const QString &name) {
        // The editor has no parent, so nothing else would delete it; WA_DeleteOnClose makes it
        // free itself when closed. It can therefore outlive this list, and the callback captures
        // nothing from it.
        auto *editor = new TFastScriptEditorForm(nullptr);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->OpenFile(name);
        editor->show();
    });
}

void RegisterClubMansBook()
{
    // The card is registered as an edit form and this window as a list form, both by class through
    // the template argument.
    RegisterRefEditFormClass<TEditClubmansForm>();
    RegisterRefListFormClass<tP2RefClubMansForm>();
}

void tP2RefClubMansForm::SetPrintVariables(IRepoManager &Manager)
{
    // Reports receive the texts as the bar shows them, not the ID or the index: with the card
    // filter at index 1, VarFilterBarcode is "Есть карта".
    Manager.SetVariable(QStringLiteral("VarManagerName"), Variant(EditManager->text()));
    Manager.SetVariable(QStringLiteral("VarFilterBarcode"), Variant(EditFilterBarcode->currentText()));
}
