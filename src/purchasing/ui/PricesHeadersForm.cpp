/*
 * Builds a picker list with a fixed set of columns, keeps its record actions switched on and
 * remembers whether a header was written while it was open. The first list built puts itself into
 * a shared pointer that PricesHeadersForm() reads; its destructor clears that pointer and then
 * reports the flag through freed. Open() updates the flag before the base class rereads the table.
 */
#include "PricesHeadersForm.h"

#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QPointer>

namespace {

QPointer<TPricesHeadersForm> &headerList()
{
    static QPointer<TPricesHeadersForm> form;
    return form;
}

} // namespace

TPricesHeadersForm *PricesHeadersForm() { return headerList().data(); }

TPricesHeadersForm::TPricesHeadersForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Шапки прайс-листов"));
    SearchFieldIndexed = QStringLiteral("NAME");
    // Field, title and width of each column.
    const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {
        {"NAME", "Поставщик", 220},
        {"DISCOUNT", "Скидка", 60},
        {"COMMENTS", "Комментарии", 150},
        {"CAN_USE_TEXT", "Статус готовности", 80},
        {"CODE", "Код прайс-листа", 80},
        {"IMPORT_FILENAME", "Скрипт/параметры импорта", 120},
        {"IMPORT_FILEPATTERN", "Шаблон файла прайс-листа", 120},
        {"TELEPHONE", "Телефон", 110},
        {"UPDATE_ORG", "Сформирован", 120},
        {"UPDATE_INTERNAL", "Принят", 120},
        {"EXPORT_OUT_PREQ_EMAIL", "Адрес отправки заявок", 140},
        {"EXPORT_OUT_PREQ_FILENAME", "Скрипт отправки заявок", 120},
        {"EXPORT_OUT_PREQ_REPORTNAME", "Вложить в заявку печ.форму", 120},
    };
    TzvDBGridColumns &cols = Grid->Columns();
    cols.Clear();
    for (const auto &c : columns) {
        TzvColumn *col = cols.Add();
        col->SetFieldName(QString::fromLatin1(c.field));
        col->SetTitleCaption(QString::fromUtf8(c.title));
        col->SetWidth(c.width);
    }
    // A second list opened beside the first leaves the pointer alone; once the first is gone, the
    // next one built takes its place.
    if (!headerList())
        headerList() = this;
    setRecordActions();
    connect(this, &Tp2RefForm::tableOpened, this, &TPricesHeadersForm::setRecordActions);
}

TPricesHeadersForm::~TPricesHeadersForm()
{
    if (headerList() == this)
        headerList() = nullptr;
    // The QObject part still exists here, so connected slots are still called, but they should
    // take the flag from the argument rather than from the dying form.
    emit freed(FHeaderChanged);
}

void TPricesHeadersForm::Open()
{
    // The element reopens its list after every insert, update and delete it wrote.
    if (Element() && Element()->LastOperationKind() != lokUnknown)
        FHeaderChanged = true;
    Tp2RefForm::Open();
}

void TPricesHeadersForm::setRecordActions()
{
    for (QAction *a : {ActionAdd, ActionUpdate, ActionDelete}) {
        a->setVisible(true);
        a->setEnabled(true);
    }
}
