/*
 * Enters the cash desk's pages in the shared table of settings pages and supplies the small pieces
 * those pages have in common: a file filter, a list of departments and a button that frees a
 * script.
 */
#include "ParamsFramesCash.h"

#include "InterfaceParamsSaveUnit.h"
#include "ParamsFrameDocsInvoicesCashAnalogueColorsUnit.h"
#include "ParamsFrameDocsInvoicesCashAnalogueUnit.h"
#include "ParamsFrameDocsInvoicesCashDiscounts1Unit.h"
#include "ParamsFrameDocsInvoicesCashDiscountsUnit.h"
#include "ParamsFrameDocsInvoicesCashHardwareCreditCardsUnit.h"
#include "ParamsFrameDocsInvoicesCashHardwareUnit.h"
#include "ParamsFrameDocsInvoicesCashNotifiesUnit.h"
#include "ParamsFrameDocsInvoicesCashPricesUnit.h"
#include "ParamsFrameDocsInvoicesCashReasonsReturnUnit.h"
#include "ParamsFrameDocsInvoicesCashReasonsUnit.h"
#include "ParamsFrameDocsInvoicesCashUnit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

// Captions and patterns alternate between "|" signs, with ";" between patterns. QFileDialog
// expects another form, with ";;" between filters, so the string cannot be handed to it unchanged.
// The extern declaration in the header gives this constant external linkage; without it a const
// here would be local to the file.
const QString CashScriptFileFilter = QStringLiteral(
    "Pascal Script (*.pas)|*.PAS|C++, C Script (*.C;*.CPP)|*.C;*.CPP|Basic Script (*.BAS; *.B; *.VB; *.VBB)|*.BAS; "
    "*.B; *.VB; *.VBB|Java Script (*.J;*.JV;*.JS)|*.J;*.JV;*.JS|Все файлы (*.*)|*.*");

QStringList CashDepartmentItems()
{
    // "No department" takes index 0, so that the index of each other item equals its department
    // number: index 7 is "7 отдел".
    QStringList items{QStringLiteral("Отдел не указан")};
    for (int i = 1; i <= 20; ++i)
        items << QStringLiteral("%1 отдел").arg(i);
    return items;
}

// Edit must already sit in a parent widget that has a layout, as both are used without a test; the
// button joins the end of that layout and belongs to the same parent.
QPushButton *AddFreeScriptButton(QLineEdit *Edit, const QString &Name, std::function<void()> Free)
{
    QWidget *box = Edit->parentWidget();
    auto *b = new QPushButton(QStringLiteral("#"), box);
    b->setObjectName(Name);
    b->setToolTip(QStringLiteral("Выгрузить скрипт из памяти сейчас, если загружен"));
    b->setMaximumWidth(30);
    box->layout()->addWidget(b);
    // The connection keeps its own copy of Free and ends with the button. Whatever Free refers to
    // must live as long as the button, and Free must not be empty, since calling an empty
    // std::function throws.
    QObject::connect(b, &QPushButton::clicked, b, [Free] { Free(); });
    return b;
}

void RegisterCashParamsFrames()
{
    // The window's registration may run again (a second start-up, tests); the pages once.
    for (const TParamsFramesRec &r : ParamsFrames())
        if (r.Row == 41)
            return;
    // The same class name that the two reason pages pass when they create their edits.
    const QString reasons = QStringLiteral("tp2RefElementDocReasons");
    // Row 41 is also the mark tested above for the whole set, so no other page may take that
    // number.
    RegisterParamsFrame<TParamsFrameDocsInvoicesCash>(41, QStringLiteral("Документы: Накладные: Чеки ТЗ"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashDiscounts>(42, QStringLiteral("Документы: Накладные: Чеки ТЗ: Скидки"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashDiscounts1>(
        43, QStringLiteral("Документы: Накладные: Чеки ТЗ: Скидки по типам операций"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashHardware>(44, QStringLiteral("Документы: Накладные: Чеки ТЗ: Периферия"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashHardwareCreditCards>(
        45, QStringLiteral("Документы: Накладные: Чеки ТЗ: Периферия: Дополнительные скрипты"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashNotifies>(46, QStringLiteral("Документы: Накладные: Чеки ТЗ: Уведомления"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashAnalogue>(47, QStringLiteral("Документы: Накладные: Чеки ТЗ: Аналоги"),
                                                              {QStringLiteral("Tp2RefElementGoodsGroupCat")});
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashAnalogueColors>(
        48, QStringLiteral("Документы: Накладные: Чеки ТЗ: Аналоги: Цвета"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashPrices>(49, QStringLiteral("Документы: Накладные: Чеки ТЗ: Цены"));
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashReasons>(
        50, QStringLiteral("Документы: Накладные: Чеки ТЗ: Основания для основных операций"), {reasons});
    RegisterParamsFrame<TParamsFrameDocsInvoicesCashReasonsReturn>(
        51, QStringLiteral("Документы: Накладные: Чеки ТЗ: Основания для основных операций в чеке возврата"), {reasons});
}
