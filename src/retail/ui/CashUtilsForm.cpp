#include "CashUtilsForm.h"

#include "AppIniFile.h"
#include "CashUsersChoice.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "MyDBIniFile.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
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

QPointer<TCashUtilsForm> &Instance()
{
    static QPointer<TCashUtilsForm> form;
    return form;
}

const QString kSection = QStringLiteral("TCashUtilsForm");

QPushButton *button(QWidget *parent, QLayout *layout, const char *name, const char *caption, std::function<void()> onClick)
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

std::function<void()> warn(const char *text)
{
    return [text] { CreateHintW(QString::fromUtf8(text)); };
}

} // namespace

TCashUtilsForm::TCashUtilsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CashUtilsForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Функции ККМ"));
    Instance() = this;
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    // Функции кассира
    auto *cashier = new QWidget(PageControl);
    cashier->setObjectName(QStringLiteral("TabCashier"));
    auto *cl = new QVBoxLayout(cashier);
    button(cashier, cl, "BtnCashInCome", "Внесение суммы", [] { CashDoSummary(true); });
    button(cashier, cl, "BtnCashOutCome", "Изъятие суммы", [] { CashDoSummary(false); });
    button(cashier, cl, "BitBtn1", "X-Отчет", [] { CashXReport(); });
    button(cashier, cl, "BtnCashZ", "Z-Отчет", [] { CashZReport(); });
    button(cashier, cl, "BitBtn2", "Открыть ящик", [] { CashOpenDrawer(); });
    cl->addStretch();
    PageControl->addTab(cashier, QStringLiteral("Функции кассира"));

    // Статистика
    auto *stat = new QWidget(PageControl);
    stat->setObjectName(QStringLiteral("TabStatistic"));
    auto *sl = new QVBoxLayout(stat);
    auto *filter = new QHBoxLayout;
    EditDateFrom = new QDateEdit(stat);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateTo = new QDateEdit(stat);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    for (QDateEdit *d : {EditDateFrom, EditDateTo}) {
        d->setCalendarPopup(true);
        d->setDate(dt::ToQDate(dt::Now()));
    }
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
    button(service, col1, "RepeatCheckButton", "Повторить чек", [] { CashRepeatCheck(); });
    button(service, col1, "Button1", "Параметры устройства", [] { CashShowProperties(); });
    button(service, col1, "BtnConnect", "Connect", warn("Функция пока не реализована, обратитесь в техподдержку"));
    button(service, col1, "GetKKMNumButton", "Заводской номер ККМ", warn("Функция пока не реализована, обратитесь в техподдержку"));
    button(service, col1, "GetKKMVersButton", "Версия ПО ККМ", warn("Функция пока не реализована, обратитесь в техподдержку"));
    button(service, col2, "FeedButton", "Прогон строк", warn("Функция не реализована, обратитесь в техподдержку"));
    button(service, col2, "PrintBarCodeButton", "Печать штрихкода",
           warn("Данный режим поддерживается, но пока не реализован.\rВ случае необходимости обратитесь к разработкчикам."));
    // Buttons without an effect on this register.
    button(service, col2, "ClearDisplayButton", "Очистить индикатор", {});
    button(service, col2, "LockKeyboardButton", "Блокировка клавиатуры", {});
    button(service, col2, "UnlockKeyboardButton", "Снять блокировку", {});
    button(service, col2, "GetKLNumButton", "№ текущей КЛ", {});
    button(service, col2, "XReportToFileButton", "Считать X-отчет -  в файл", {});
    auto *refresh = new QToolButton(service);
    refresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    refresh->setToolTip(QStringLiteral("Снять список продаж\r\nв базе данных"));
    connect(refresh, &QToolButton::clicked, this, warn("Функция пока в разработке. Обратитесь в техподдержку"));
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
        const int w = app->ReadInteger(kSection, QStringLiteral("jrnspl"), 0);
        if (w > 0)
            JournalSplitter->setSizes({w, 1000});
    }
    FillCashUsersChoice(EditUser, QStringLiteral("Не могу обратиться к таблице \rc идентификаторами пользователей!\r\rСообщение: "), 30);
    CheckRealCena->setChecked(DM() && DM()->Ini() ? DM()->Ini()->ReadBool(kSection, QStringLiteral("checkrealcena"), true) : true);
    resize(720, 460);
}

TCashUtilsForm::~TCashUtilsForm()
{
    if (Instance() == this)
        Instance() = nullptr;
    if (TAppIniFile *app = GetAppIniFile())
        app->WriteInteger(kSection, QStringLiteral("jrnspl"), JournalSplitter->sizes().value(0));
    try {
        if (DM() && DM()->Ini())
            DM()->Ini()->WriteBool(kSection, QStringLiteral("checkrealcena"), CheckRealCena->isChecked());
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
    if (!Instance())
        new TCashUtilsForm;
    TCashUtilsForm *f = Instance();
    f->show();
    f->raise();
    f->activateWindow();
    return f;
}

void OpenCashUtilsReport() { CreateCashUtilsForm()->ActionReport->trigger(); }
