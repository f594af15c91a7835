/*
 * Shows one rejected series for editing and hands the result back as a plain state. SetEditState
 * keeps the whole state in FState and fills the fields from it; EditState starts from FState and
 * lays the field texts over it, so values with no editable field survive the round trip. Goods,
 * producer and country are held both as an id and as text, and an id of 0 means free text. The
 * constructor takes column widths and the action list from the database, but the dialog also opens
 * without a database module.
 */
#include "EditBadSeriesUnit.h"

#include "BadSeriesWidgets.h"
#include "DM.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Gives an empty string for id 0, without a database module, or when the stored date is null or
// empty, so the date field is simply left blank.
QString LetterDate(qint64 id)
{
    if (!id || !DM())
        return QString();
    const Variant v = DM()->QueryValue(QStringLiteral("select date_doc from bad_s_letters where id = :id"), {Variant(id)});
    return v.isNullOrEmpty() ? QString() : v.toString();
}

// Id 0 stands for a missing letter and is answered without a query; SetEditState relies on this
// for a series that was never repealed.
QString LetterName(qint64 id)
{
    if (!id || !DM())
        return QString();
    return DM()->QueryValue(QStringLiteral("select name from bad_s_letters where id = :id"), {Variant(id)}).toString();
}

} // namespace

TEditBadSeriesForm::TEditBadSeriesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditBadSeriesForm"));
    setWindowTitle(QStringLiteral("Забракованная серия - редактирование"));
    auto *form = new QFormLayout(this);
    EditPacker = MakeNamedEdit(this, "EditPacker");
    EditGoods = MakeNamedEdit(this, "EditGoods");
    EditForm = MakeNamedEdit(this, "EditForm");
    EditPost = MakeNamedEdit(this, "EditPost");
    EditProducer = MakeNamedEdit(this, "EditProducer");
    EditCountry = MakeNamedEdit(this, "EditCountry");
    EditParam = MakeNamedEdit(this, "EditParam");
    EditSeria = MakeNamedEdit(this, "EditSeria");
    EditLetter = MakeNamedEdit(this, "EditLetter", true);
    EditLetterDate = MakeNamedEdit(this, "EditLetterDate", true);
    EditCode = MakeNamedEdit(this, "EditCode");
    EditLetterRepeal = MakeNamedEdit(this, "EditLetterRepeal", true);
    EditLetterRepealDate = MakeNamedEdit(this, "EditLetterRepealDate", true);
    EditDateInput = MakeNamedEdit(this, "EditDateInput", true);
    EditAction = new QComboBox(this);
    EditAction->setObjectName(QStringLiteral("EditAction"));
    EditAction->setEditable(true);
    auto *actionsBtn = new QPushButton(QStringLiteral("..."), this);
    actionsBtn->setObjectName(QStringLiteral("ButtonActions"));
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(EditAction, 1);
    actionRow->addWidget(actionsBtn);
    // Puts two edits on one form row with a label between them. The first has stretch 1 and takes
    // the spare width; the date beside it does not stretch.
    auto pair = [this](QLineEdit *a, const QString &label, QLineEdit *b) {
        auto *row = new QHBoxLayout;
        row->addWidget(a, 1);
        row->addWidget(new QLabel(label, this));
        row->addWidget(b);
        return row;
    };
    form->addRow(QStringLiteral("Упаковщик"), EditPacker);
    form->addRow(QStringLiteral("Наименование"), EditGoods);
    form->addRow(QStringLiteral("Форма выпуска"), EditForm);
    form->addRow(QStringLiteral("Поставщик"), EditPost);
    form->addRow(QStringLiteral("Производитель"), EditProducer);
    form->addRow(QStringLiteral("Страна"), EditCountry);
    form->addRow(QStringLiteral("Причина забраковки"), EditParam);
    form->addRow(QStringLiteral("Действие"), actionRow);
    form->addRow(QStringLiteral("Серия"), EditSeria);
    form->addRow(QStringLiteral("Письмо"), pair(EditLetter, QStringLiteral("Дата забраковки"), EditLetterDate));
    form->addRow(QStringLiteral("Код (внешний)"), EditCode);
    form->addRow(QStringLiteral("Отменено"), pair(EditLetterRepeal, QString(), EditLetterRepealDate));
    form->addRow(QStringLiteral("Дата ввода в базу"), EditDateInput);
    form->addRow(MakeDialogButtons(this, QStringLiteral("Принять"), QStringLiteral("Отмена")));
    // Typing over a chosen record's text makes it free text again.
    connect(EditGoods, &QLineEdit::textEdited, this, [this] { FState.IDGoods = 0; });
    connect(EditProducer, &QLineEdit::textEdited, this, [this] { FState.IDProducer = 0; });
    connect(EditCountry, &QLineEdit::textEdited, this, [this] { FState.IDCountry = 0; });
    // The list is edited as plain text, one action a line. SkipEmptyParts drops blank lines, so
    // "A", an empty line and "B" come back as two items. On Cancel the combo box and the stored
    // list stay as they were.
    connect(actionsBtn, &QPushButton::clicked, this, [this] {
        QDialog d(this);
        d.setWindowTitle(QStringLiteral("Редактирование списка:"));
        auto *l = new QVBoxLayout(&d);
        auto *memo = new QPlainTextEdit(&d);
        memo->setObjectName(QStringLiteral("Memo"));
        QStringList items;
        for (int i = 0; i < EditAction->count(); ++i)
            items << EditAction->itemText(i);
        memo->setPlainText(items.join(QLatin1Char('\n')));
        l->addWidget(memo);
        l->addWidget(MakeDialogButtons(&d, QStringLiteral("Принять"), QStringLiteral("Отмена")));
        if (d.exec() == QDialog::Accepted)
            EditActions(memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    });
    // An Exception while reading the widths or the actions ends as a hint here, so the dialog can
    // still be used, though some limits or the action list may be absent.
    try {
        if (TDM *dm = DM()) {
            const QMap<QString, int> w = BadSeriesColumnWidths(dm);
            const std::pair<const char *, QLineEdit *> limits[] = {
                {"CODE", EditCode},       {"NAME", EditGoods},          {"FORM", EditForm},
                {"NAME_PRODUCERS", EditProducer}, {"NAME_PACKER", EditPacker}, {"NAME_POST", EditPost},
                {"NAME_COUNTRIES", EditCountry},  {"SERIA", EditSeria}};
            // value() gives 0 for a column missing from the map, and its field then keeps Qt's
            // default limit. The limit also cuts text set from code: with a width of 50, a longer
            // name put in by SetEditState shows its first 50 characters.
            for (const auto &[col, edit] : limits)
                if (w.value(QString::fromLatin1(col)) > 0)
                    edit->setMaxLength(w.value(QString::fromLatin1(col)));
            EditAction->addItems(ReadBadSeriesActions(dm->Ini()));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// clear() and addItems() change the text of an editable combo box, so the current action is saved
// first and put back last, even when it is no longer in the list. Without a database module the
// new list lives only in this dialog.
void TEditBadSeriesForm::EditActions(const QStringList &Items)
{
    const QString current = EditAction->currentText();
    EditAction->clear();
    EditAction->addItems(Items);
    EditAction->setCurrentText(current);
    if (DM())
        WriteBadSeriesActions(DM()->Ini(), Items);
}

// Replaces the country together with the producer, both id and text, whatever was chosen before.
void TEditBadSeriesForm::SetProducer(qint64 ID, const QString &Name, qint64 IDCountry, const QString &CountryName)
{
    FState.IDProducer = ID;
    EditProducer->setText(Name);
    FState.IDCountry = IDCountry;
    EditCountry->setText(CountryName);
}

TBadSeriesEditState TEditBadSeriesForm::EditState() const
{
    // Starting from a copy of FState carries along the ids, the letter links and the input date,
    // which are not read from the fields.
    TBadSeriesEditState s = FState;
    s.Code = EditCode->text();
    s.GoodsText = EditGoods->text();
    s.Form = EditForm->text();
    s.ProducerText = EditProducer->text();
    s.CountryText = EditCountry->text();
    s.Packer = EditPacker->text();
    s.Post = EditPost->text();
    s.Action = EditAction->currentText();
    s.Seria = EditSeria->text();
    s.Param = EditParam->text();
    return s;
}

void TEditBadSeriesForm::SetEditState(const TBadSeriesEditState &s)
{
    // Must be stored whole, since EditState later returns these ids.
    FState = s;
    EditCode->setText(s.Code);
    EditGoods->setText(s.GoodsText);
    EditForm->setText(s.Form);
    // With an id set, the name is read from the reference table, so a record renamed since then
    // shows its present name; the stored text serves when the id is 0 or there is no database
    // module. The country below follows the same rule.
    EditProducer->setText(s.IDProducer && DM() ? DM()->QueryValue(QStringLiteral("select name from producers where id = :id"),
                                                                  {Variant(s.IDProducer)}).toString()
                                               : s.ProducerText);
    EditCountry->setText(s.IDCountry && DM() ? DM()->QueryValue(QStringLiteral("select name from countries where id = :id"),
                                                                {Variant(s.IDCountry)}).toString()
                                             : s.CountryText);
    EditPacker->setText(s.Packer);
    EditPost->setText(s.Post);
    EditAction->setCurrentText(s.Action);
    EditLetter->setText(LetterName(s.IDLetter));
    EditLetterDate->setText(LetterDate(s.IDLetter));
    EditLetterRepeal->setText(LetterName(s.IDLetterRepeal));
    EditLetterRepealDate->setText(LetterDate(s.IDLetterRepeal));
    EditSeria->setText(s.Seria);
    EditDateInput->setText(s.DateInput.isNullOrEmpty() ? QString() : s.DateInput.toString());
    EditParam->setText(s.Param);
}
