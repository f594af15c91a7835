/*
 * Turns a key press on the invoice rows grid into an in-place prompt and stores the confirmed
 * answer in the current row. The event filter picks out keys that can start an edit, EditGridField
 * asks PlanCellEdit what the column wants, a prompt or a host picker runs under Guarded, and apply
 * routes the answer to the dataset or to a host callback. IsInKeyPress is shared state: while it
 * is above 0, further keys are swallowed. The host's pointers must be set and stay alive; its
 * callbacks may be left empty.
 */
#include "InvoiceCellEditor.h"

#include "AppIniFile.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "GetVal1Form.h"
#include "GetValForm.h"
#include "GetValStringForm.h"
#include "MemDataSet.h"
#include "ScannerReceiver.h"
#include "ValidateEdit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QRegularExpressionValidator>

using namespace celledit;

TInvoiceCellEditor::TInvoiceCellEditor(const TInvoiceCellEditorHost &host, QObject *parent) : QObject(parent), H(host)
{
    // A replacement for this default must fill r and return false on cancel, since EditGridField
    // applies whatever r holds after true.
    Prompt = [this](const TCellPlan &plan, TCellPromptResult &r) { return showPrompt(plan, r); };
    H.Grid->installEventFilter(this);
}

// metaObject() is virtual, so the ini section is the window's own Q_OBJECT class name; renaming
// that class loses sight of the stored rounding.
QString TInvoiceCellEditor::section() const { return QLatin1String(H.Form->metaObject()->className()); }

void TInvoiceCellEditor::Guarded(const std::function<void()> &run)
{
    ++IsInKeyPress;
    // The counter drops in a destructor because run() may throw; left at 1, it would make
    // EditGridField swallow each later key. A count, unlike a flag, survives nesting: 1, 2, then
    // back to 1 and 0.
    struct Lower
    {
        int &n;
        ~Lower() { --n; }
    } lower{IsInKeyPress};
    run();
}

bool TInvoiceCellEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != H.Grid || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *e = static_cast<QKeyEvent *>(event);
    // Shift is not tested, so capitals still start an edit.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString text = e->text();
    // Arrows and function keys carry no text and stay with the grid. Escape and Tab do carry text,
    // so they are named here.
    if (text.isEmpty() || e->key() == Qt::Key_Escape || e->key() == Qt::Key_Tab)
        return false;
    QChar key = text.at(0);
    // 13 is Enter and 8 is Backspace: not printable, yet the plan may have a use for them.
    if (!key.isPrint() && key.unicode() != 13 && key.unicode() != 8)
        return false;
    // A key the editor used (or swallowed) does not reach the grid.
    return EditGridField(key);
}

bool TInvoiceCellEditor::EditGridField(QChar &Key)
{
    // A dialog runs its own event loop, so a key can arrive here before the first prompt has
    // closed; returning true stops a second one opening over it.
    if (IsInKeyPress > 0) {
        Key = QChar();
        return true;
    }
    if (H.Grid->ReadOnly() || !H.Grid->isEnabled() || !H.Rows->Active())
        return false;
    Field *current = H.Grid->SelectedField();
    if (!current)
        return false;
    // A rowset without QUANTITY, like a zero quantity, gives the plan false.
    Field *q = H.Rows->FindField(QStringLiteral("QUANTITY"));
    const TCellPlan plan = PlanCellEdit(H.Profile, current->FieldName(), Key, q && q->AsLargeInt() != 0);
    if (plan.Kind == TPromptKind::None)
        return false;
    if (plan.ConsumeKey)
        Key = QChar();
    Key = QChar();
    try {
        if (plan.Kind == TPromptKind::Picker) {
            if (H.Pick)
                Guarded([&] { H.Pick(plan.Column, plan.Initial); });
            return true;
        }
        TCellPromptResult r;
        TAppIniFile *ini = GetAppIniFile();
        if (plan.Kind == TPromptKind::Percent) {
            r.Variant = ini->ReadInteger(section(), QStringLiteral("GetValEditRovn") + current->FieldName(), 0);
            r.Up = ini->ReadBool(section(), QStringLiteral("GetValEditRovnUp") + current->FieldName(), false);
        }
        // Read before the prompt because apply may change the row: the jump to the next field
        // depends on whether goods were missing when the key was pressed.
        const bool noGoods = H.Rows->FieldByName(QStringLiteral("ID_GOODS"))->IsNull();
        bool ok = false;
        Guarded([&] { ok = Prompt(plan, r); });
        // A cancelled prompt still used the key. Nothing is stored and LastKey is ignored, so the
        // row does not move either.
        if (!ok)
            return true;
        if (plan.Kind == TPromptKind::Percent) {
            ini->WriteInteger(section(), QStringLiteral("GetValEditRovn") + current->FieldName(), r.Variant);
            ini->WriteBool(section(), QStringLiteral("GetValEditRovnUp") + current->FieldName(), r.Up);
        }
        apply(plan, r);
        if (H.AfterChange)
            H.AfterChange();
        // The row leaves edit state before the cursor moves. This comes after AfterChange, so the
        // totals are done while the edited row is still current.
        if (r.LastKey == VK_DOWN) {
            H.Rows->CheckBrowseMode();
            H.Rows->Next();
        } else if (r.LastKey == VK_UP) {
            H.Rows->CheckBrowseMode();
            H.Rows->Prior();
        } else if ((plan.Column == QLatin1String("BARCODE") || plan.Column == QLatin1String("GTIN")) && noGoods
                   && H.NextField) {
            H.NextField();
        }
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        // A failure in apply lands here with AfterChange and the row move skipped; the rounding
        // has already been written by then.
        CreateHintE(e.message());
    }
    return true;
}

void TInvoiceCellEditor::apply(const TCellPlan &plan, const TCellPromptResult &r)
{
    const TCellEditSettings s = H.Settings ? H.Settings() : TCellEditSettings();
    MemDataSet &rows = *H.Rows;
    const QString &c = plan.Column;
    // A row already in edit or insert state is left open for its owner to post; otherwise the
    // change is posted at once. Empty text is stored as null.
    auto setText = [&](const char *field, const QString &value) {
        const bool was = rows.State() == dsEdit || rows.State() == dsInsert;
        if (!was)
            rows.Edit();
        rows.FieldByName(QLatin1String(field))->SetValue(value.isEmpty() ? Variant::null() : Variant(value));
        if (!was)
            rows.Post();
    };
    switch (plan.Kind) {
    case TPromptKind::Percent:
        ApplyPercent(H.Profile, c, StrToFloatDef(r.Text.trimmed(), 0), r.Variant, r.Up, rows, s);
        return;
    case TPromptKind::Number:
        // The number is a lot to add as a row, not a value for the current cell, so it goes to the
        // host as text.
        if (c == QLatin1String("ID_CARDS")) {
            if (H.AddRowByLotNumber)
                H.AddRowByLotNumber(r.Text.trimmed());
            return;
        }
        // Text that does not parse counts as 0, and so does an emptied box.
        ApplyNumber(c, Currency::fromDouble(StrToFloatDef(r.Text.trimmed(), 0)), rows, s);
        return;
    default: break;
    }
    if (c == QLatin1String("BARCODE")) {
        setText("BarCode", r.Text);
        if (H.LookupRegisteredPrice)
            H.LookupRegisteredPrice();
    } else if (c == QLatin1String("GTIN")) {
        setText("GTIN", GtinFromText(r.Text));
    } else if (c == QLatin1String("CODE_GOODS")) {
        if (H.SetCODEGoods)
            H.SetCODEGoods(r.Text);
    } else if (c == QLatin1String("ID_GOODS")) {
        if (H.SetIDGoods)
            H.SetIDGoods(GoodsIdFromText(r.Text));
        // Tested after SetIDGoods, since the host callback may have changed the rows.
        if (H.LookupRegisteredPrice && rows.Active() && !rows.IsEmpty())
            H.LookupRegisteredPrice();
    } else if (c == QLatin1String("QUANTITY_STRING")) {
        ApplyQuantity(r.Text, rows);
    } else if (c == QLatin1String("NAME")) {
        if (H.SetNameLike)
            H.SetNameLike(r.Text);
    }
}

bool TInvoiceCellEditor::showPrompt(const TCellPlan &plan, TCellPromptResult &r)
{
    const QRect cell = H.Grid->SelectedCoord();
    Field *f = H.Grid->SelectedField();
    if (plan.Kind == TPromptKind::Percent) {
        TGetValForm d(H.Form);
        d.SetCoord(H.Grid, cell, false, false);
        d.EditValue->setText(plan.Initial);
        // The stored index may not fit the list: with 3 entries, a stored 5 is ignored and the box
        // keeps its own default.
        if (r.Variant >= 0 && r.Variant < d.EditRovn->count())
            d.EditRovn->setCurrentIndex(r.Variant);
        d.EditRovnUp->setChecked(r.Up);
        const bool ok = d.exec() == QDialog::Accepted;
        r.LastKey = d.LastKey;
        r.Text = d.EditValue->text();
        r.Variant = d.EditRovn->currentIndex();
        r.Up = d.EditRovnUp->isChecked();
        return ok;
    }
    if (plan.Kind == TPromptKind::Number) {
        TGetVal1Form d(H.Form);
        d.SetCoord(H.Grid, cell, true, false);
        // Typed text wins over the stored value. Without it the box shows the field's number, null
        // as 0, except for ID_CARDS, which gets no preset.
        if (!plan.Initial.isEmpty())
            d.EditValue->setText(plan.Initial);
        else if (f && plan.Column != QLatin1String("ID_CARDS"))
            d.SetValue(f->IsNull() ? 0 : f->AsFloat());
        if (plan.WholeNumber)
            d.EditValue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), d.EditValue));
        const bool ok = d.exec() == QDialog::Accepted;
        r.LastKey = d.LastKey;
        r.Text = d.EditValue->text();
        return ok;
    }
    TGetValStringForm d(H.Form);
    d.SetCoord(H.Grid, cell, true, false);
    d.EditText->setText(plan.Initial);
    if (plan.DigitsOnly)
        d.EditText->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), d.EditText));
    // An unset host callback or a plan without a button both give an empty function, which hides
    // the button below.
    const std::function<void(QString &)> button =
        plan.Button == TPromptButton::Barcode ? H.BarcodeButton : plan.Button == TPromptButton::Goods ? H.GoodsButton : nullptr;
    d.SetButtonVisible(bool(button));
    if (button)
        d.OnButtonClick = [&d, button] {
            // The callback edits a copy, which is then written back to the box, so it needs no
            // knowledge of the dialog.
            QString t = d.EditText->text();
            button(t);
            d.EditText->setText(t);
        };
    // A pack's code scanned while the GTIN prompt is open goes into its box.
    if (plan.Scanner) {
        // Owned by the dialog, so scans stop going to the box once the prompt closes.
        auto *scanner = new ScannerReceiver(&d);
        QObject::connect(scanner, &ScannerReceiver::scanned, &d, [&d](QString &code) {
            d.EditText->setText(code);
            code.clear();
        });
    }
    const bool ok = d.exec() == QDialog::Accepted;
    r.LastKey = d.LastKey;
    r.Text = d.EditText->text();
    return ok;
}
