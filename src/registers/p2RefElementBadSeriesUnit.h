#pragma once
// One rejected series as a reference element (BAD_SERIES), edited in "Забракованная серия -
// редактирование". The dialog's rules work on a plain state of its fields, so they are tested
// without widgets:
// - into the dialog: a chosen goods, producer or country shows that record, otherwise its text;
// - back: a goods chosen stores its name and no release form, a typed one both texts; a chosen
//   producer or country stores its code and no text; empty texts become Null; the series is
//   stored as typed (leading blanks kept) but a series of blanks is refused ("Не указана
//   серия"), as is an empty goods ("Не указан товар").
// The action list is the database-wide setting "enums"/"par_action" (items joined by ";",
// read split at ";" and ",").
#include "Variant.h"
#include "zvRefElementUnit.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

class CustomIniFile;
class TDM;

struct TBadSeriesEditState
{
    QString Code;
    qint64 IDGoods = 0;      QString GoodsText;      // the goods' name when chosen
    QString Form;
    qint64 IDProducer = 0;   QString ProducerText;
    qint64 IDCountry = 0;    QString CountryText;
    QString Packer, Post, Action, Param;
    qint64 IDLetter = 0, IDLetterRepeal = 0;
    QString Seria;
    Variant DateInput;
};

// The edit form's side, implemented by the dialog.
class IBadSeriesEditForm
{
public:
    virtual ~IBadSeriesEditForm() = default;
    virtual TBadSeriesEditState EditState() const = 0;
    virtual void SetEditState(const TBadSeriesEditState &State) = 0;
};

// The record's values as the dialog starts with them.
TBadSeriesEditState BadSeriesStateFromValues(const TzvRefElement &Element);
// The dialog's state into the record; raises "Не указан товар" / "Не указана серия".
void BadSeriesStateToValues(const TBadSeriesEditState &State, TzvRefElement &Element);

// The action list of the database-wide settings, and storing it.
QStringList ReadBadSeriesActions(CustomIniFile *Ini);
void WriteBadSeriesActions(CustomIniFile *Ini, const QStringList &Items);

// The select list's letter columns of a series row: the letter (alias L) as letter_name,
// letter_date_doc, letter_descr, letter_organ_type, letter_organ_type_name, and the repeal
// letter (alias R) as letter_repeal_name, letter_repeal_date_doc, letter_repeal_organ_type_name.
QString BadSeriesLetterColumns(const QString &L, const QString &R);

// The declared character widths of the edited text columns of BAD_SERIES (upper-case names).
QMap<QString, int> BadSeriesColumnWidths(TDM *dm);

class Tp2RefElementBadSeries : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementBadSeries(QObject *AOwner = nullptr) : TzvRefElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("bad_series"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditBadSeriesForm"); }
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
};
