/*
 * Connects a marks list's actions to the windows they open. These are reached in two ways: by
 * class name through the known forms registry, and through the functions in the one MarkingEntries
 * table, which may be empty. The handlers read the current row and the table when they run, so
 * entries can be filled in after the list is connected.
 */
#include "MarkingWindowEntries.h"

#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MarksListForm.h"
#include "zvShowHintUnit.h"

#include <QAction>

namespace {

const QString Missing = QStringLiteral("Функция недоступна в данном проекте.");

// An empty std::function would throw when called; here it gives a warning instead.
template <typename F, typename... A>
void call(const F &f, A... a)
{
    if (f)
        f(a...);
    else
        CreateHintW(Missing);
}

// Empty or non-numeric text gives 0, which the checks below take as no value.
qint64 num(TMarksListForm *f, const char *c) { return MarksCell(f->Table, QLatin1String(c)).toLongLong(); }

// The organisation whose account is used: the head organisation, else the storage.
qint64 accountOrg(TMarksListForm *f)
{
    const qint64 parent = num(f, "ID_PARENT_ORG");
    return parent != 0 ? parent : num(f, "ID_STORAGE");
}

} // namespace

MarkingWindowEntries &MarkingEntries()
{
    static MarkingWindowEntries e;
    return e;
}

// A null window or one without IInterfaceOpen is passed over, since the cast then gives null.
void OpenInvoiceWindow(const QString &ClassName, qint64 IdInvoice, qint64 IdRow)
{
    // An unregistered class: the registry warns.
    QWidget *w = CreateKnownForm(ClassName);
    if (auto *open = dynamic_cast<IInterfaceOpen *>(w))
        open->Open(IdInvoice, IdRow);
}

// Incoming chooses the key column for the history window: ID_IN_INVOICES_MARKS for an incoming
// list, ID otherwise. F is the context of the connections, so they end with it.
void ConnectMarkingEntries(TMarksListForm *F, bool Incoming)
{
    QObject::connect(F->BtnDvig, &QAction::triggered, F, [F] {
        if (!F->Table.Active()) {
            CreateHintW(QStringLiteral("Таблица не активна"));
            return;
        }
        if (num(F, "ID_GOODS") == 0) {
            CreateHintW(QStringLiteral("Код товара не указан"));
            return;
        }
        if (FindKnownForm(QStringLiteral("TDvigNNForm")).isEmpty()) {
            CreateHintW(QStringLiteral("Неизвестная форма TDvigNNForm\r\nОбратитесь в техподдержку!"));
            return;
        }
        // The goods movement on the row's goods and lot, opened on the incoming row.
        QWidget *w = CreateKnownForm(QStringLiteral("TDvigNNForm"));
        // Goods and lot are set before Open. Each interface is optional, and a window that reports
        // itself opened is not opened again.
        if (auto *g = dynamic_cast<IInterfaceIDGoods *>(w))
            g->SetIDGoods(num(F, "ID_GOODS"));
        if (auto *c = dynamic_cast<IInterfaceIDCards *>(w))
            c->SetIDCards(num(F, "ID_CARDS"));
        if (auto *o = dynamic_cast<IInterfaceOpen *>(w); o && !o->IsOpened())
            o->Open(num(F, "ID_IN_INVOICES_ROWS"), 0);
    });
    QObject::connect(F->ToolButton15, &QAction::triggered, F, [F, Incoming] {
        if (!F->CheckTable())
            return;
        call(MarkingEntries().ShowIOStatusForm,
             num(F, Incoming ? "ID_IN_INVOICES_MARKS" : "ID"), Incoming);
    });
    // A visible history window follows the list's current row (not while the list is filled).
    F->Table.AfterScroll = [F, Incoming, before = F->Table.AfterScroll](DataSet &d) {
        // The handler that was there before is kept in the capture and still runs first, even when
        // the checks below return.
        if (before)
            before(d);
        const MarkingWindowEntries &e = MarkingEntries();
        // The order matters: IOStatusShown is tested for being empty before it is called. When it
        // reports the window as not shown, scrolling does not open it.
        if (d.ControlsDisabled() || d.IsEmpty() || !e.IOStatusShown || !e.ShowIOStatusForm || !e.IOStatusShown())
            return;
        e.ShowIOStatusForm(num(F, Incoming ? "ID_IN_INVOICES_MARKS" : "ID"), Incoming);
    };
    auto lastDoc = [F](bool original) {
        if (!F->CheckTable())
            return;
        const QString doc = MarksCell(F->Table, QStringLiteral("IO_LAST_DOCUMENT_ID"));
        if (doc.isEmpty()) {
            CreateHintW(QStringLiteral("Нет последнего документа"));
            return;
        }
        // Type 1 chooses the outgoing pair, any other value the incoming one; original then picks
        // within the pair. Type 1 with original true gives ShowMDLPOutcomeOriginalForm.
        const bool outgoing = num(F, "IO_LAST_IO_TYPE") == 1;
        const MarkingWindowEntries &e = MarkingEntries();
        call(original ? (outgoing ? e.ShowMDLPOutcomeOriginalForm : e.ShowMDLPIncomeOriginalForm)
                      : (outgoing ? e.ShowMDLPOutcomeForm : e.ShowMDLPIncomeForm),
             num(F, "ID_PARENT_ORG"), doc);
    };
    QObject::connect(F->NMDLPOpenDoc, &QAction::triggered, F, [lastDoc] { lastDoc(false); });
    QObject::connect(F->NMDLPOpenOriginalDoc, &QAction::triggered, F, [lastDoc] { lastDoc(true); });
    // The entry is passed as a pointer to member, so the function is fetched from the table at the
    // click, not while connecting.
    auto lookup = [F](const char *column, const QString &emptyText,
                      std::function<void(qint64, const QString &)> MarkingWindowEntries::*entry) {
        if (!F->CheckTable())
            return;
        const QString code = MarksCell(F->Table, QLatin1String(column));
        if (code.isEmpty()) {
            CreateHintW(emptyText);
            return;
        }
        call(MarkingEntries().*entry, accountOrg(F), code);
    };
    QObject::connect(F->ActionMDLPSGTINS, &QAction::triggered, F, [lookup] {
        lookup("SGTIN", QStringLiteral("Не указан SGTIN в выбранной записи"), &MarkingWindowEntries::ShowOurMarksRegister);
    });
    QObject::connect(F->ActionMDLPSGTINPublic, &QAction::triggered, F, [lookup] {
        lookup("SGTIN", QStringLiteral("SGTIN пуст в этой таблице"), &MarkingWindowEntries::ShowMDLPQuerySGTINPublicForm);
    });
    // The SSCC is read from BOXNUMBER; this action and the next differ only in the entry called.
    QObject::connect(F->ActionMDLPSSCC, &QAction::triggered, F, [lookup] {
        lookup("BOXNUMBER", QStringLiteral("SSCC пуст в этой таблице"), &MarkingWindowEntries::ShowMDLPQuerySSCCForm);
    });
    QObject::connect(F->ActionMDLPSSCCPublic, &QAction::triggered, F, [lookup] {
        lookup("BOXNUMBER", QStringLiteral("SSCC пуст в этой таблице"), &MarkingWindowEntries::ShowMDLPQuerySSCCPublicForm);
    });
}
