/*
 * Finds incoming invoices of one storage by text and day interval, and passes the goods of the
 * chosen one to a retail form working with the same storage. Search gathers the controls into one
 * value, Open starts the list query in the background, and openTerminate attaches the result to
 * the upper grid. A change of row there leads to mainScrolled, which sets the select button and
 * reads the invoice's rows into the lower grid. While a load is running, Open, mainScrolled and
 * BtnEnterClick return at once. SetID_STORAGE must come first, because both the search and the
 * choice of the retail form depend on the storage.
 */
#include "LoadCashDocFromInInvoiceUnit.h"

#include "AppIniFile.h"
#include "BackgroundListLoad.h"
#include "CashUnit.h"
#include "DBThread.h"
#include "DM.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "MyDBIniFile.h"
#include "ScannerReceiver.h"
#include "WorkScope.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kLoadSection = QStringLiteral("TLoadCashDocFromInInvoiceForm");
}

TLoadCashDocFromInInvoiceForm::TLoadCashDocFromInInvoiceForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadCashDocFromInInvoiceForm"));
    // Closing the form also deletes it, and that is when the destructor stops a load and saves the
    // settings. The form must therefore be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Выбор из приходной накладной"));
    FDefaultCaption = windowTitle();
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    EditSearchText = new QLineEdit(this);
    EditSearchText->setObjectName(QStringLiteral("EditSearchText"));
    top->addWidget(EditSearchText, 1);
    top->addWidget(new QLabel(QStringLiteral("- введите текст для поиска"), this));
    EditDayCount = new QSpinBox(this);
    EditDayCount->setObjectName(QStringLiteral("EditDayCount"));
    EditDayCount->setRange(1, 100000);
    EditDayCount->setValue(7);
    EditDayCount->setToolTip(
        QStringLiteral("Выполнять запрос за указанное количество дней от текущей даты (1 - только сегодняшние)"));
    top->addWidget(EditDayCount);
    top->addWidget(new QLabel(QStringLiteral("- интервал в днях"), this));
    SpButtonNew = new QToolButton(this);
    SpButtonNew->setObjectName(QStringLiteral("SpButtonNew"));
    SpButtonNew->setText(QStringLiteral("Открыть"));
    SpButtonNew->setToolTip(QStringLiteral("Открыть /обновить список"));
    top->addWidget(SpButtonNew);
    BtnEnter = new QPushButton(QStringLiteral("Выбрать "), this);
    BtnEnter->setObjectName(QStringLiteral("BtnEnter"));
    BtnEnter->setToolTip(QStringLiteral("Выбрать в чек розницы свободный товар из этой накладной"));
    BtnEnter->setEnabled(false);
    top->addWidget(BtnEnter);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    top->addWidget(BtnCancel);
    v->addLayout(top);

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    SplitterDetail = new QSplitter(Qt::Vertical, Pager);
    SplitterDetail->setObjectName(QStringLiteral("SplitterDetail"));
    FSourceMain = new DataSource(this, &CDSMain);
    FSourceDetail = new DataSource(this, &FibDSDetail);
    GridMain = new TzvDBGrid(SplitterDetail);
    GridMain->setObjectName(QStringLiteral("GridMain"));
    GridDetail = new TzvDBGrid(SplitterDetail);
    GridDetail->setObjectName(QStringLiteral("GridDetail"));
    auto columns = [](TzvDBGrid *g, std::initializer_list<std::pair<const char *, const char *>> cols) {
        for (const auto &c : cols) {
            TzvColumn *col = g->Columns().Add();
            col->SetFieldName(QLatin1String(c.first));
            col->SetTitleCaption(QString::fromUtf8(c.second));
        }
        g->SetReadOnly(true);
    };
    columns(GridMain, {{"DATE_DOC", "Дата"},
                       {"NUMBER_DOC", "Номер (внутр.)"},
                       {"NUMBER_DOC_ORGS", "Номер дополнительно"},
                       {"INFO_ORG", "Поставщик (дополнительно)"},
                       {"INFO_STORAGE", "Покупатель (дополнительно)"},
                       {"INFO_REASON", "Основание (дополнительно)"},
                       {"INFO_PREQ", "Заявка"},
                       {"SUMMARY", "Сумма документа|В ценах прихода"},
                       {"SUMMARY_OUT", "Сумма документа|В ценах продажи"},
                       {"SUMMARY_BALANCE", "Сумма остатка|В ценах прихода"},
                       {"SUMMARY_BALANCE_OUT", "Сумма остатка|В ценах продажи"},
                       {"NAME_ORG", "Организация (поставщик)"},
                       {"NAME_STORAGE", "Склад (торговая точка)"}});
    columns(GridDetail, {{"NAME", "Наименование"},
                         {"QUANTITY_STRING", "Кол-во"},
                         {"PRICE", "Цена прих."},
                         {"PRICE_OUT", "Цена прод."},
                         {"BALANCE_STRING", "Остаток (доступно)"},
                         {"IsMarking", "Маркируется"},
                         {"MARKS_COUNT", "Марок"}});
    GridMain->SetDataSource(FSourceMain);
    GridDetail->SetDataSource(FSourceDetail);
    // Marks invoices with nothing left in stock by the configured colour. The highlighted row is
    // left out, so its own selection colours stay readable.
    GridMain->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &, bool highlight) {
        if (!highlight && CDSMain.Active() && !CDSMain.IsEmpty() && CDSMain.FieldByName(QStringLiteral("qnt_balance"))->AsLargeInt() == 0)
            if (TAppIniFile *app = GetAppIniFile())
                font.Color = app->ColorNullOstat();
    };
    GridDetail->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &, bool) {
        // Only the columns with MARK in their name, IsMarking and MARKS_COUNT, can be coloured;
        // the check ignores case.
        if (!f || !FibDSDetail.Active() || FibDSDetail.IsEmpty() || !f->FieldName().contains(QStringLiteral("MARK"), Qt::CaseInsensitive))
            return;
        if (FibDSDetail.FieldByName(QStringLiteral("ismarking"))->AsInteger() == 0)
            return;
        // The quantity is a fraction of two whole numbers, with a zero denominator taken as 1 to
        // avoid dividing by zero. For example, 10 over 5 gives 2, so a row with 2 marks stays
        // plain and one with 1 mark turns red. A part quantity such as 3 over 2 gives 1.5, which
        // no whole count can equal, so it is red too.
        const int d = FibDSDetail.FieldByName(QStringLiteral("quantity_dnmr"))->AsInteger();
        const double q = double(FibDSDetail.FieldByName(QStringLiteral("quantity"))->AsLargeInt()) / (d == 0 ? 1 : d);
        if (q != FibDSDetail.FieldByName(QStringLiteral("marks_count"))->AsInteger())
            font.Color = clRed;
    };
    Pager->addTab(SplitterDetail, QStringLiteral("Данные"));
    auto *settings = new QWidget(Pager);
    auto *sl = new QVBoxLayout(settings);
    sl->addWidget(new QLabel(QStringLiteral("Искать в параметрах накладной:"), settings));
    // Takes the pointer by reference, so it fills the form's field as well as creating the box.
    // The object name doubles as the settings key, so changing it loses the saved state; the state
    // given here is the default when nothing was saved.
    auto box = [&](QCheckBox *&b, const char *name, const char *text, bool on) {
        b = new QCheckBox(QString::fromUtf8(text), settings);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(on);
        sl->addWidget(b);
    };
    box(CheckSearchID_DOC, "CheckSearchID_DOC", "Код документа (номер приходной накладной поставщика)", false);
    box(CheckSearchNumber_doc, "CheckSearchNumber_doc", "Номер документа (внутренний номер накладной)", false);
    box(CheckSearchADV_FROM, "CheckSearchADV_FROM", "Доп.поле к поставщику", false);
    box(CheckSearchADV_TO, "CheckSearchADV_TO", "Доп.поле к получателю", false);
    box(CheckSearchADV_DOC_REASON, "CheckSearchADV_DOC_REASON", "Доп.поле к основанию накладной", true);
    box(CheckSearchInfoPreq, "CheckSearchInfoPreq", "Информация о заявке", true);
    sl->addWidget(new QLabel(QStringLiteral("Точность поиска:"), settings));
    EditSearchTextType = new QComboBox(settings);
    EditSearchTextType->setObjectName(QStringLiteral("EditSearchTextType"));
    EditSearchTextType->addItems({QStringLiteral("Точное совпадение"), QStringLiteral("Частичное совпадение (кусок текста)")});
    EditSearchTextType->setCurrentIndex(1);
    sl->addWidget(EditSearchTextType);
    sl->addStretch(1);
    Pager->addTab(settings, QStringLiteral("Настройки"));
    v->addWidget(Pager, 1);

    Timer = new QTimer(this);
    // Each change of the text restarts the two-second countdown, so a search starts only after a
    // pause in typing. Enter and the button search at once.
    Timer->setSingleShot(true);
    Timer->setInterval(2000);
    connect(Timer, &QTimer::timeout, this, [this] { Open(); });
    connect(EditSearchText, &QLineEdit::textChanged, Timer, qOverload<>(&QTimer::start));
    connect(EditSearchText, &QLineEdit::returnPressed, this, [this] { Open(); });
    connect(SpButtonNew, &QToolButton::clicked, this, [this] { Open(); });
    connect(BtnEnter, &QPushButton::clicked, this, &TLoadCashDocFromInInvoiceForm::BtnEnterClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    // A double click obeys the same condition as the button, which mainScrolled keeps in step with
    // the current invoice. The lower grid gets a copy of this handler.
    GridMain->OnDblClick = [this] {
        if (BtnEnter->isEnabled())
            BtnEnterClick();
    };
    GridDetail->OnDblClick = GridMain->OnDblClick;
    connect(GridMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { mainScrolled(); });
    auto *scanner = new ScannerReceiver(this);
    scanner->setObjectName(QStringLiteral("zvBarCodeScanerReceiver"));
    // The code arrives by reference and is emptied only when this form has used it; while the open
    // button is disabled it is left as it came.
    connect(scanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        if (SpButtonNew->isEnabled()) {
            ScanCode(code);
            code.clear();
        }
    });

    if (TAppIniFile *app = GetAppIniFile()) {
        EditDayCount->setValue(std::max(1, app->ReadInteger(kLoadSection, QStringLiteral("daycount"), 7)));
        // 0 means that no height was saved, and the splitter keeps its default division. Otherwise
        // the two numbers act as proportions, since QSplitter fits them to the room it has.
        const int h = app->ReadInteger(kLoadSection, QStringLiteral("splitterdetail_height"), 0);
        if (h > 0)
            SplitterDetail->setSizes({300, h});
        for (QCheckBox *b : {CheckSearchID_DOC, CheckSearchNumber_doc, CheckSearchADV_FROM, CheckSearchADV_TO,
                             CheckSearchADV_DOC_REASON, CheckSearchInfoPreq})
            b->setChecked(app->ReadBool(kLoadSection, b->objectName(), b->isChecked()));
        // The box has two items, so a stored value outside 0 and 1 is brought back into range: 5
        // becomes 1, -1 becomes 0.
        EditSearchTextType->setCurrentIndex(std::clamp(app->ReadInteger(kLoadSection, QStringLiteral("EditSearchTextType"), 1), 0, 1));
    }
    EditSearchText->setFocus();
    resize(900, 560);
}

TLoadCashDocFromInInvoiceForm::~TLoadCashDocFromInInvoiceForm()
{
    // The load fills CDSMain and its finishing callback holds this form, so it has to be stopped
    // before either goes away.
    StopListLoad(FThread);
    FSourceMain->SetDataSet(nullptr);
    if (TAppIniFile *app = GetAppIniFile()) {
        app->WriteInteger(kLoadSection, QStringLiteral("daycount"), EditDayCount->value());
        // value(1) gives 0 if there is no second part, which the constructor reads as "nothing
        // saved".
        app->WriteInteger(kLoadSection, QStringLiteral("splitterdetail_height"), SplitterDetail->sizes().value(1));
        for (QCheckBox *b : {CheckSearchID_DOC, CheckSearchNumber_doc, CheckSearchADV_FROM, CheckSearchADV_TO,
                             CheckSearchADV_DOC_REASON, CheckSearchInfoPreq})
            app->WriteBool(kLoadSection, b->objectName(), b->isChecked());
        app->WriteInteger(kLoadSection, QStringLiteral("EditSearchTextType"), EditSearchTextType->currentIndex());
    }
}

void TLoadCashDocFromInInvoiceForm::SetID_STORAGE(qint64 Storage)
{
    FID_Storage = Storage;
    // Starts from the caption stored at construction, so a second call replaces the storage name
    // instead of adding another one.
    QString caption = FDefaultCaption;
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    const QString name =
        DM() ? DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(Storage)}).toString() : QString();
    setWindowTitle(caption + QStringLiteral(", склад, торг.точка: ") + name);
}

TLoadInInvoiceSearch TLoadCashDocFromInInvoiceForm::Search() const
{
    // A plain copy of the controls at this moment. Open builds the query from it, and
    // BtnEnterClick takes a new copy for the transfer, so the latter sees edits made since the
    // list was loaded.
    TLoadInInvoiceSearch s;
    s.Storage = FID_Storage;
    s.Text = EditSearchText->text();
    s.DayCount = EditDayCount->value();
    s.SearchID_DOC = CheckSearchID_DOC->isChecked();
    s.SearchNumber_doc = CheckSearchNumber_doc->isChecked();
    s.SearchADV_FROM = CheckSearchADV_FROM->isChecked();
    s.SearchADV_TO = CheckSearchADV_TO->isChecked();
    s.SearchADV_DOC_REASON = CheckSearchADV_DOC_REASON->isChecked();
    s.SearchInfoPreq = CheckSearchInfoPreq->isChecked();
    s.TextType = EditSearchTextType->currentIndex();
    return s;
}

void TLoadCashDocFromInInvoiceForm::Open(bool WaitFor)
{
    if (IsRunning())
        return;
    const TLoadInInvoiceSearch s = Search();
    // Checked before anything is closed, so a refused search leaves the list on screen as it was.
    const QString warning = CheckLoadInInvoiceSearch(s);
    if (!warning.isEmpty()) {
        CreateHintW(warning, QStringLiteral("Запрос данных невозможен"));
        return;
    }
    // Drops a countdown started by typing; otherwise the same search would run a second time after
    // Enter or the button.
    Timer->stop();
    FibDSDetail.Close();
    BtnEnter->setEnabled(false);
    // The grid must not read CDSMain while it is being refilled in the background. Each way out of
    // the load, whether failed start, failed query or success, has to attach it again.
    FSourceMain->SetDataSet(nullptr);
    try {
        // The first lambda refers to the local s, so it must have run before this method returns.
        // The finishing one holds only this, since it is called later.
        FThread = StartListLoad(
            this, CDSMain, QStringLiteral("Идет запрос данных"),
            [&s](TDBThread &t) {
                t.SQLText = LoadInInvoiceSearchLines(s).join(QLatin1Char('\n'));
                // Rounding down removes the time of day, so the interval is counted from the date:
                // 45000.75 becomes 45000.
                for (const auto &p : LoadInInvoiceSearchParams(s, std::floor(dt::Now())))
                    t.SetParam(p.first, p.second);
            },
            [this](TDBThread *t) { openTerminate(t); });
    } catch (const Exception &e) {
        // The query never started, so openTerminate cannot be relied on to attach the set; a
        // closed set is attached here, leaving the grid empty.
        CDSMain.Close();
        FSourceMain->SetDataSet(&CDSMain);
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по приходным накладным"));
        return;
    }
    // Events are handled while waiting, which lets the finishing callback run; a caller that
    // passes true finds the load finished on return.
    if (WaitFor)
        WaitProcessingEvents([this] { return IsRunning(); });
}

void TLoadCashDocFromInInvoiceForm::openTerminate(TDBThread *Sender)
{
    // Cleared on success and failure alike, so that the destructor does not try to stop a thread
    // that has already finished.
    FThread = nullptr;
    // The select button needs no change on this path: Open switched it off, and mainScrolled is
    // not called.
    if (!Sender->ExceptionMessage().isEmpty()) {
        CDSMain.Close();
        FSourceMain->SetDataSet(&CDSMain);
        CreateHintE(Sender->ExceptionMessage(), QStringLiteral("Ошибка при генерации запроса по приходным накладным"));
        return;
    }
    if (CDSMain.Active())
        SetFieldsDisplayFormat(&CDSMain, QStringLiteral(",0.00"), QStringLiteral("%SUMMARY%"), true);
    FSourceMain->SetDataSet(&CDSMain);
    Pager->setCurrentIndex(0);
    GridMain->setFocus();
    if (CDSMain.Active())
        CDSMain.First();
    // Called directly because First may leave the current row unchanged, in which case no signal
    // would come and the lower grid would stay empty.
    mainScrolled();
}

void TLoadCashDocFromInInvoiceForm::mainScrolled()
{
    if (IsRunning())
        return;
    // Set before the check for an empty list, so the button is also updated when there is no
    // invoice to show.
    BtnEnter->setEnabled(LoadInInvoiceCanTransfer(CDSMain));
    if (!CDSMain.Active() || CDSMain.IsEmpty())
        return;
    FibDSDetail.Close();
    fb::WorkScope w(DM()->GetFibDB(), false);
    OpenLoadInInvoiceRows(w.transaction(), CDSMain.FieldByName(QStringLiteral("ID"))->AsLargeInt(), &FibDSDetail);
}

void TLoadCashDocFromInInvoiceForm::ScanCode(const QString &Code)
{
    // Changing the text starts the countdown, and Open then stops it, so one scan gives one
    // search. Open is called explicitly because scanning the same code twice does not change the
    // text and sends no signal.
    EditSearchText->setText(Code);
    Open();
}

void TLoadCashDocFromInInvoiceForm::BtnEnterClick()
{
    if (IsRunning())
        return;
    if (!CDSMain.Active() || CDSMain.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не активна или пуста"));
        return;
    }
    TCashForm *cash = nullptr;
    // Takes the first visible retail form whose receipt belongs to this storage. Hidden forms and
    // those on another storage are passed over, so goods cannot land in a receipt of a different
    // storage.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *c = qobject_cast<TCashForm *>(w); c && c->isVisible() && c->Desk().Receipt().CurrStorage() == FID_Storage) {
            cash = c;
            break;
        }
    if (!cash) {
        CreateHintW(QStringLiteral("Не могу найти подходящую форму розницы для помещения туда выбранного товара"));
        return;
    }
    int count = 0;
    try {
        TCashDesk &desk = cash->Desk();
        count = TransferInInvoiceToCash({desk.Receipt(), desk.Rows(), desk.Marks(), desk.Head()}, Search(), CDSMain, FibDSDetail);
    } catch (...) {
        // The transfer may have changed the receipt before it failed, so the view is refreshed on
        // this path too, and the error then goes on to the caller.
        cash->RefreshView();
        throw;
    }
    cash->RefreshView();
    cash->show();
    QAction *preq = cash->Action(QStringLiteral("ActionPreq"));
    // The follow-up action runs only if the setting asks for it and the action exists and is
    // enabled at this moment, after the transfer. It does not depend on count.
    if (DM() && DM()->Ini() && DM()->Ini()->CheckActionPreqAfterLoadCashDocFromInvoice() && preq && preq->isEnabled())
        preq->trigger();
    // With nothing transferred the form stays open, so the user can choose another invoice.
    if (count > 0)
        close();
}
