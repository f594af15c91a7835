#include "CashUtilsForm.h"

#include "AppIniFile.h"
#include "CashUsersChoice.h"
#include "CashUtilsUnit.h"
#include "DateEdit.h"
#include "DM.h"
#include "MyDBIniFile.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPointer<TCashUtilsForm> &UtilsInstance()
{
    static QPointer<TCashUtilsForm> form;
    return form;
}

const QString kUtilsSection = QStringLiteral("TCashUtilsForm");

QPushButton *utilsButton(QWidget *parent, QLayout *layout, const char *name, const char *caption, std::function<void()> onClick)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    QObject::connect(b, &QPushButton::clicked, parent, [onClick] {
        if (onClick)
            onClick();
    });
    layout->addWidget(b);
    return b;
}

std::function<void()> utilsWarn(const char *text)
{
    return [text] { CreateHintW(QString::fromUtf8(text)); };
}

} // namespace

TCashUtilsForm::TCashUtilsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CashUtilsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Функции ККМ"));
    UtilsInstance() = this;
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    // Функции кассира
    auto *cashier = new QWidget(PageControl);
    cashier->setObjectName(QStringLiteral("TabCashier"));
    auto *cl = new QVBoxLayout(cashier);
    utilsButton(cashier, cl, "BtnCashInCome", "Внесение суммы", [] { CashDoSummary(true); });
    utilsButton(cashier, cl, "BtnCashOutCome", "Изъятие суммы", [] { CashDoSummary(false); });
    utilsButton(cashier, cl, "BitBtn1", "X-Отчет", [] { CashXReport(); });
    utilsButton(cashier, cl, "BtnCashZ", "Z-Отчет", [] { CashZReport(); });
    utilsButton(cashier, cl, "BitBtn2", "Открыть ящик", [] { CashOpenDrawer(); });
    cl->addStretch();
    PageControl->addTab(cashier, QStringLiteral("Функции кассира"));

    // Статистика
    auto *stat = new QWidget(PageControl);
    stat->setObjectName(QStringLiteral("TabStatistic"));
    auto *sl = new QVBoxLayout(stat);
    auto *filter = new QHBoxLayout;
    EditDateFrom = new DateEdit(stat);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateTo = new DateEdit(stat);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    for (QDateEdit *d : {EditDateFrom, EditDateTo})
        d->setDate(dt::ToQDate(dt::Now()));
    EditUser = new QComboBox(stat);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    CheckRealCena = new QCheckBox(QStringLiteral("Цена - с учетом скидки"), stat);
    CheckRealCena->setObjectName(QStringLiteral("CheckRealCena"));
    filter->addWidget(new QLabel(QStringLiteral("с"), stat));
    filter->addWidget(EditDateFrom);
    filter->addWidget(new QLabel(QStringLiteral("по"), stat));
    filter->addWidget(EditDateTo);
    filter->addWidget(EditUser);
    filter->addWidget(CheckRealCena);
    auto *doAll = new QToolButton(stat);
    doAll->setObjectName(QStringLiteral("BtnDoAll"));
    filter->addWidget(doAll);
    filter->addStretch();
    sl->addLayout(filter);
    PageStatistic = new QTabWidget(stat);
    PageStatistic->setObjectName(QStringLiteral("PageStatistic"));
    JournalSplitter = new QSplitter(Qt::Horizontal, PageStatistic);
    JournalSplitter->setObjectName(QStringLiteral("JournalSplitter"));
    ListRegisters = new QTreeWidget(JournalSplitter);
    ListRegisters->setObjectName(QStringLiteral("ListRegisters"));
    ListRegisters->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    ListRegisters->setRootIsDecorated(false);
    ListRegisters->setColumnWidth(0, 260);
    PageStatistic->addTab(JournalSplitter, QStringLiteral("Итоговые суммы  и регистры(F4)"));
    auto *sections = new QWidget(PageStatistic);
    sections->setObjectName(QStringLiteral("TabSections"));
    PageStatistic->addTab(sections, QStringLiteral("Отделы (F5)"));
    auto *purchases = new QWidget(PageStatistic);
    purchases->setObjectName(QStringLiteral("TabPurchases"));
    PageStatistic->addTab(purchases, QStringLiteral("Список покупок (F6)"));
    sl->addWidget(PageStatistic);
    PageControl->addTab(stat, QStringLiteral("Статистика"));

    // Сервисные функции
    auto *service = new QWidget(PageControl);
    service->setObjectName(QStringLiteral("TabService"));
    auto *vl = new QGridLayout(service);
    auto *col1 = new QVBoxLayout, *col2 = new QVBoxLayout;
    vl->addLayout(col1, 0, 0);
    vl->addLayout(col2, 0, 1);
    utilsButton(service, col1, "RepeatCheckButton", "Повторить чек", [] { CashRepeatCheck(); });
    utilsButton(service, col1, "Button1", "Параметры устройства", [] { CashShowProperties(); });
    utilsButton(service, col1, "BtnConnect", "Connect", utilsWarn("Функция пока не реализована, обратитесь в техподдержку"));
    utilsButton(service, col1, "GetKKMNumButton", "Заводской номер ККМ", utilsWarn("Функция пока не реализована, обратитесь в техподдержку"));
    utilsButton(service, col1, "GetKKMVersButton", "Версия ПО ККМ", utilsWarn("Функция пока не реализована, обратитесь в техподдержку"));
    utilsButton(service, col2, "FeedButton", "Прогон строк", utilsWarn("Функция не реализована, обратитесь в техподдержку"));
    utilsButton(service, col2, "PrintBarCodeButton", "Печать штрихкода",
           utilsWarn("Данный режим поддерживается, но пока не реализован.\rВ случае необходимости обратитесь к разработкчикам."));
    // Buttons without an effect on this register.
    utilsButton(service, col2, "ClearDisplayButton", "Очистить индикатор", {});
    utilsButton(service, col2, "LockKeyboardButton", "Блокировка клавиатуры", {});
    utilsButton(service, col2, "UnlockKeyboardButton", "Снять блокировку", {});
    utilsButton(service, col2, "GetKLNumButton", "№ текущей КЛ", {});
    utilsButton(service, col2, "XReportToFileButton", "Считать X-отчет -  в файл", {});
    auto *refresh = new QToolButton(service);
    refresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    refresh->setToolTip(QStringLiteral("Снять список продаж\r\nв базе данных"));
    connect(refresh, &QToolButton::clicked, this, utilsWarn("Функция пока в разработке. Обратитесь в техподдержку"));
    col2->addWidget(refresh);
    col1->addStretch();
    col2->addStretch();
    PageControl->addTab(service, QStringLiteral("Сервисные функции"));
    auto *current = new QWidget(PageControl);
    current->setObjectName(QStringLiteral("TabCurrentCheck"));
    PageControl->addTab(current, QStringLiteral("Текущий чек"));

    auto act = [this](QAction *&a, const char *name, const char *caption, Qt::Key key) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    };
    act(ActionReport, "ActionReport", "Отчет (F3)", Qt::Key_F3);
    connect(ActionReport, &QAction::triggered, this, [this] { ActionReportExecute(); });
    doAll->setDefaultAction(ActionReport);
    act(ActionF4, "ActionF4", "F4", Qt::Key_F4);
    act(ActionF5, "ActionF5", "F5", Qt::Key_F5);
    act(ActionF6, "ActionF6", "F6", Qt::Key_F6);
    const QList<QAction *> subs{ActionF4, ActionF5, ActionF6};
    for (int i = 0; i < subs.size(); ++i)
        connect(subs[i], &QAction::triggered, this, [this, i] {
            PageControl->setCurrentIndex(1);
            PageStatistic->setCurrentIndex(i);
        });

    // Opening: first tabs, journal width, today, users, the price check box.
    PageControl->setCurrentIndex(0);
    PageStatistic->setCurrentIndex(0);
    if (TAppIniFile *app = GetAppIniFile()) {
        const int w = app->ReadInteger(kUtilsSection, QStringLiteral("jrnspl"), 0);
        if (w > 0)
            JournalSplitter->setSizes({w, 1000});
    }
    FillCashUsersChoice(EditUser, QStringLiteral("Не могу обратиться к таблице \rc идентификаторами пользователей!\r\rСообщение: "), 30);
    CheckRealCena->setChecked(DM() && DM()->Ini() ? DM()->Ini()->ReadBool(kUtilsSection, QStringLiteral("checkrealcena"), true) : true);
    resize(720, 460);
}

TCashUtilsForm::~TCashUtilsForm()
{
    if (UtilsInstance() == this)
        UtilsInstance() = nullptr;
    if (TAppIniFile *app = GetAppIniFile())
        app->WriteInteger(kUtilsSection, QStringLiteral("jrnspl"), JournalSplitter->sizes().value(0));
    try {
        if (DM() && DM()->Ini())
            DM()->Ini()->WriteBool(kUtilsSection, QStringLiteral("checkrealcena"), CheckRealCena->isChecked());
    } catch (...) {
        // the database may be gone at shut-down
    }
}

void TCashUtilsForm::ActionReportExecute()
{
    PageControl->setCurrentIndex(1);
    if (PageStatistic->currentIndex() != 0) {
        CreateHintW(QStringLiteral("Under construction.."));
        return;
    }
    ListRegisters->clear();
    for (const auto &[name, value] : CashRegistersReport()) {
        auto *item = new QTreeWidgetItem(ListRegisters);
        item->setText(0, name);
        item->setText(1, value);
    }
}

TCashUtilsForm *CreateCashUtilsForm()
{
    if (!UtilsInstance())
        new TCashUtilsForm;
    TCashUtilsForm *f = UtilsInstance();
    f->show();
    f->raise();
    f->activateWindow();
    return f;
}

void OpenCashUtilsReport() { CreateCashUtilsForm()->ActionReport->trigger(); }
