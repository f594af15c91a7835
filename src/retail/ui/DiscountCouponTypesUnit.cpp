/*
 * Lets the user list, add, change and delete standard discount coupons. Open reads the list with
 * the choices from the filter page and then turns to the data page; given an id on an open table,
 * it refreshes just that row. Insert and Edit run the same dialog and pass its Type() to the
 * storage functions, and the action handlers use their results to decide whether Open is called.
 * The filter choices come from the local settings on creation and go back there on destruction.
 */
#include "DiscountCouponTypesUnit.h"
#include "DiscountBookNeeds.h"

#include "AppIniFile.h"
#include "DiscountBooks.h"
#include "DiscountCouponTypesBook.h"
#include "EditDiscountCouponTypesUnit.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "RefListColumns.h"
#include "zvWaitUnit1.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>

namespace {

const TRefListColumns CouponTypesColumns = {
    {"NAME_STORAGE", "Склад /Торговая точка"},
    {"DATE_START", "Период раздачи купонов|Начало"},
    {"DATE_END", "Период раздачи купонов|Окончание"},
    {"DOC_REASON_LIST", "Коды оснований|Включено"},
    {"DOC_REASON_LIST_EXCLUDE", "Коды оснований|Исключение"},
    {"ACTIVE_FIRST_DAY", "Сроки реализации купона|Начальная дата"},
    {"ACTIVE_DAYS", "Сроки реализации купона|Действие в днях"},
    {"ACTIVE_LAST_DAY", "Сроки реализации купона|Расчетная конечная дата"},
    {"MIN_SUMMARY", "Минимальная сумма чека|Для выдачи"},
    {"MIN_SUMMARY_USE", "Минимальная сумма чека|Для использования"},
    {"ISDISABLED", "Отключено"},
    {"DISCOUNT_PERCENT", "Размер скидки|%"},
    {"DISCOUNT_SUMMARY", "Размер скидки|Сумма"},
    {"COMMENTS", "Описание /комментарии"},
    {"REGDT", "Изменено"},
};
// These strings name the filter widgets and are also their keys in the settings, so renaming one
// drops the user's stored choice.
const char *const KeyStorage = "EditStorage";
const char *const KeyActive = "EditActive";
const char *const KeyActual = "EditActual";

} // namespace

TDiscountCouponTypesForm::TDiscountCouponTypesForm(QWidget *parent)
    : TDiscountBookListForm(parent, QStringLiteral("Типовые купоны на скидки"), discount_books_rights::CouponTypesEdit)
{
    ActionOpen = addBookAction("ActionOpen", QStringLiteral("Открыть/Обновить"), QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionOpen->setIconText(QStringLiteral("Открыть"));
    ActionInsert = addBookAction("ActionInsert", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    ActionEdit = addBookAction("ActionEdit", QStringLiteral("Изменить"), QKeySequence(Qt::Key_F2));
    ActionDelete = addBookAction("ActionDelete", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));

    auto *tabs = new QTabBar(this);
    tabs->setObjectName(QStringLiteral("PageTabs"));
    tabs->addTab(QStringLiteral("Фильтры"));
    tabs->addTab(QStringLiteral("Данные"));
    Root->addWidget(tabs);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The two connections keep the tab bar and the stack in step whichever side moves first. They
    // don't loop, because an index that is already current sends no signal.
    connect(tabs, &QTabBar::currentChanged, Pages, &QStackedWidget::setCurrentIndex);
    connect(Pages, &QStackedWidget::currentChanged, tabs, &QTabBar::setCurrentIndex);
    auto *filters = new QWidget(Pages);
    auto *ff = new QFormLayout(filters);
    EditStorage = AddBookRef(filters, ff, KeyStorage, QStringLiteral("-склад"), RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    EditActive = new QComboBox(filters);
    EditActive->setObjectName(QString::fromLatin1(KeyActive));
    EditActive->addItems({QStringLiteral("Все"), QStringLiteral("Только активные")});
    ff->addRow(QStringLiteral("-статус активности"), EditActive);
    EditActual = new QComboBox(filters);
    EditActual->setObjectName(QString::fromLatin1(KeyActual));
    EditActual->addItems({QStringLiteral("Все"), QStringLiteral("Только актуальные")});
    ff->addRow(QStringLiteral("-актуальность"), EditActual);
    Pages->addWidget(filters);
    Pages->addWidget(Grid);
    Root->addWidget(Pages, 1);
    SetRefListColumns(Grid, CouponTypesColumns, {QStringLiteral("ISDISABLED")});
    paintDisabled(QStringLiteral("ISDISABLED"), 1);
    // Double click goes through ActionEdit, so it is blocked wherever the key is, for example
    // without the edit right.
    Grid->OnDblClick = [this] {
        if (ActionEdit->isEnabled())
            ActionEdit->trigger();
    };

    connect(ActionOpen, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionInsert, &QAction::triggered, this, [this] {
        const qint64 id = Insert();
        if (id != 0)
            Open(Table->Active() ? id : 0);
    });
    connect(ActionEdit, &QAction::triggered, this, [this] {
        // With no current coupon, the change key acts as the add key.
        if (CurrentID() == 0) {
            ActionInsert->trigger();
            return;
        }
        const qint64 id = CurrentID();
        if (Edit(id))
            Open(id);
    });
    connect(ActionDelete, &QAction::triggered, this, &TDiscountCouponTypesForm::ActionDeleteExecute);
    NeedsText = [] { return CouponTypesNeeds(*GetAppIniFile()); };
    try {
        TAppIniFile *ini = GetAppIniFile();
        const QString section = QString::fromLatin1(metaObject()->className());
        SetBookRefID(EditStorage, ini->ReadInteger(section, QString::fromLatin1(KeyStorage), 0));
        // The stored number is forced into the two choices: 5 becomes 1 and -1 becomes 0, so a
        // damaged setting can't leave the box without a selection.
        EditActive->setCurrentIndex(qBound(0, ini->ReadInteger(section, QString::fromLatin1(KeyActive), 0), 1));
        EditActual->setCurrentIndex(qBound(0, ini->ReadInteger(section, QString::fromLatin1(KeyActual), 0), 1));
        Pages->setCurrentIndex(0);
        finishCreation();
        // The insert key follows the edit right; change and delete follow it.
        ActionOpen->setEnabled(true);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
}

TDiscountCouponTypesForm::~TDiscountCouponTypesForm()
{
    // An exception leaving a destructor would end the program, so a failed write is swallowed. The
    // filter widgets can still be read here, since child widgets are deleted later, by the base
    // class.
    try {
        TAppIniFile *ini = GetAppIniFile();
        // While a constructor or destructor of this class runs, metaObject() resolves to this
        // class, so reading and writing use the same section.
        const QString section = QString::fromLatin1(metaObject()->className());
        ini->WriteInteger(section, QString::fromLatin1(KeyStorage), int(BookRefID(EditStorage)));
        ini->WriteInteger(section, QString::fromLatin1(KeyActive), EditActive->currentIndex());
        ini->WriteInteger(section, QString::fromLatin1(KeyActual), EditActual->currentIndex());
    } catch (const Exception &) {
        // the window goes all the same
    }
}

TCouponTypeFilter TDiscountCouponTypesForm::Filter() const
{
    TCouponTypeFilter f;
    f.Storage = BookRefID(EditStorage);
    // The typed text counts only when no storage is chosen: with id 12 the text stays empty, with
    // id 0 whatever stands in the box is passed on.
    f.StorageText = f.Storage ? QString() : EditStorage->text();
    f.OnlyActive = EditActive->currentIndex() == 1;
    f.OnlyActual = EditActual->currentIndex() == 1;
    return f;
}

void TDiscountCouponTypesForm::Open(qint64 ID)
{
    try {
        // The one-row path neither reads the filters nor turns the page. On a closed table a
        // non-zero ID falls through to the full read.
        if (ID != 0 && Table->Active()) {
            RefreshDiscountCouponTypeRow(Table, ID);
            updateStatus();
            return;
        }
        TMyWait wait(QStringLiteral("Открытие данных"));
        reread(ID, [this] {
            ReadDiscountCouponTypesList(Table, Filter());
            ShowFlagsAsV(Table, {QStringLiteral("ISDISABLED")});
        });
        // Reached only after a successful read; on an error the user stays on the current page.
        Pages->setCurrentIndex(1);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии отчета"));
    }
}

// Returns the id of the new coupon. Cancelling and failing both give 0, which the caller takes as
// nothing to show.
qint64 TDiscountCouponTypesForm::Insert()
{
    try {
        TEditDiscountCouponTypesForm dialog(QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        return InsertDiscountCouponType(dialog.Type());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при добавлении типового купона"));
        return 0;
    }
}

bool TDiscountCouponTypesForm::Edit(qint64 ID)
{
    try {
        TEditDiscountCouponTypesForm dialog(QApplication::activeWindow());
        // The dialog is filled from a fresh load by ID, not from the grid row. If the load throws,
        // the dialog is never shown.
        dialog.SetType(LoadDiscountCouponType(ID));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        UpdateDiscountCouponType(ID, dialog.Type());
        return true;
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при изменении типового купона"));
        return false;
    }
}

bool TDiscountCouponTypesForm::Delete(qint64 ID)
{
    try {
        return DeleteDiscountCouponType(ID);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при удалении типового купона"));
        return false;
    }
}

void TDiscountCouponTypesForm::ActionDeleteExecute()
{
    // The checks run from the table's state to its contents, and the question comes last, so the
    // user confirms only when there is a row to delete.
    if (!Table->Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить этот типовой купон?")) != 1)
        return;
    Delete(CurrentID());
    // The list is reread in full whatever Delete returned; a failure has already been reported
    // inside Delete.
    Open(0);
}
