/*
 * Copies rows from one dataset to another, or only works out which source column feeds which
 * target, by a mapping the user can edit and save as a named variant. The entry points open the
 * datasets through DataSetKeeper, fill a TCopyTab2TabModel, restore the named variant if it exists
 * and run ctDialogLoop, which shows the installed dialog and then performs the action. The model's
 * rows must be set before a variant is restored, because its lines are matched to row titles.
 * Values travel as text and are converted to the type of the destination field.
 */
#include "CopyTab2Tab.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "Tab2TabVariants.h"
#include "zvConfirmUnit.h"
#include "zvDB.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QString CtFieldsSection = QStringLiteral("FIELDS");
const QString CtNoSourceText = QStringLiteral("Неподходящий источник данных");
const QString CtNoDestinationText = QStringLiteral("Неподходящий приемник данных");

// The static inside the function is built on first use, so a dialog can be installed at any time.
// An empty hook means there is no dialog and the action runs directly.
TCopyTab2TabDialog &copyDialogHook()
{
    static TCopyTab2TabDialog hook;
    return hook;
}
TTab2TabPlaceDialog &copyPlaceHook()
{
    static TTab2TabPlaceDialog hook;
    return hook;
}

// A whole number's text: an optional sign and decimal digits, a fraction of zeros allowed
// ("5,00"); false for anything else (hexadecimal, units after the number, a true fraction)
// and for a number beyond 64 bits.
bool ctInteger(const QString &text, qint64 &out)
{
    QString t = text.trimmed();
    // indexOf gives -1 for a missing sign, so the maximum picks the one present. In "5,00" it is
    // position 1, the zeros pass and "5" remains; "1,000.00" is cut to "1,000", which the digit
    // check below refuses.
    const int point = std::max(t.indexOf(QLatin1Char(',')), t.indexOf(QLatin1Char('.')));
    if (point >= 0) {
        for (int i = point + 1; i < t.size(); ++i)
            if (t.at(i) != QLatin1Char('0'))
                return false;
        t.truncate(point);
    }
    // A lone sign or an empty text leaves no digits after start and is refused.
    const int start = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (t.size() == start)
        return false;
    for (int i = start; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    bool ok = false;
    out = t.toLongLong(&ok, 10);
    return ok;
}

// The value of text for the destination field; false when the field is to be skipped. A text
// an integer field cannot hold is refused (where: the row and column named for the message).
bool ctConvertText(Field *f, const QString &text, Variant &out, const std::function<QString()> &where)
{
    if (f->IsBooleanField()) {
        out = Variant(StrToBoolProtected(text));
    } else if (f->IsFloatField() || f->IsBCDField()) {
        out = Variant(StrToFloatProtected(text));
    } else if (f->IsDateTimeField()) {
        // NAN as the fallback marks an unreadable date; the field is then skipped, not filled with
        // a wrong day.
        const DateTime d = StrToDateProtected(text, NAN);
        if (std::isnan(d))
            return false;
        out = Variant::fromDateTime(d);
    } else if (f->IsIntegerField() || f->IsLargeintField()) {
        // Yes and no words in any letter case become 1 and 0 before the number is tried. Ranges
        // are checked after parsing: 40000 is refused for a smallint field but fits a plain
        // integer, and 3000000000 fits only a large one.
        const QString u = text.trimmed().toUpper();
        qint64 n = 0;
        if (u == QLatin1String("TRUE") || u == QStringLiteral("ИСТИНА") || u == QStringLiteral("ДА"))
            out = Variant(1);
        else if (u == QLatin1String("FALSE") || u == QStringLiteral("ЛОЖЬ") || u == QStringLiteral("НЕТ"))
            out = Variant(0);
        else if (!ctInteger(text, n))
            throw EConvertError(where() + QStringLiteral("\"%1\" не целое число").arg(text.trimmed()));
        else if (f->IsLargeintField())
            out = Variant(n);
        else if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()
                 || (f->DataType() == ftSmallint && (n < -32768 || n > 32767)))
            throw EConvertError(where() + QStringLiteral("число %1 не умещается в поле \"%2\"").arg(n).arg(f->DisplayLabel()));
        else
            out = Variant(int(n));
    } else {
        out = Variant(text);
    }
    return true;
}

// Remembers how a dataset was and puts it back at the end of a call.
class DataSetKeeper
{
public:
    DataSetKeeper(DataSet *ds, bool detachCalc) : FDs(ds), FWasOpen(ds->Active())
    {
        // The destination's OnCalcFields is taken off so that it does not run while rows are being
        // added; the destructor puts it back.
        if (detachCalc) {
            FCalc = ds->OnCalcFields;
            ds->OnCalcFields = nullptr;
            FDetached = true;
        }
        if (!FWasOpen) {
            // a closed in-memory dataset holds no rows: it opens empty with its definitions
            auto *mem = dynamic_cast<MemDataSet *>(ds);
            if (mem && !mem->GetFieldDefs().isEmpty()) {
                // Opening is tried first; if the dataset refuses, it is created from its field
                // definitions.
                try {
                    mem->Open();
                } catch (const EDatabaseError &) {
                    mem->CreateDataSet();
                }
            } else {
                ds->Open();
            }
        }
        ds->DisableControls();
    }
    ~DataSetKeeper()
    {
        FDs->EnableControls();
        if (FDetached)
            FDs->OnCalcFields = FCalc;
        if (!FWasOpen && FDs->Active()) {
            // A destructor must not let an exception out, as that would end the program, so an
            // error on closing is dropped.
            try {
                FDs->Close();
            } catch (...) {
            }
        }
    }

private:
    DataSet *FDs;
    bool FWasOpen;
    bool FDetached = false;
    DataSet::Event FCalc;
};

// The dialog loop of both entry points: the dialog, then the action; an error is shown and the
// dialog opens again; Cancel ends with false.
bool ctDialogLoop(TCopyTab2TabModel &model, const std::function<void()> &action)
{
    for (;;) {
        // With no hook the model goes to the action just as it was prepared.
        const auto &hook = copyDialogHook();
        if (hook && !hook(model))
            return false;
        try {
            action();
            // Saving is offered only after the action has succeeded, and only for a named variant
            // whose mapping differs from what was loaded.
            if (!model.VariantName.trimmed().isEmpty() && model.Changed() &&
                GetConfirm(QStringLiteral("Сохранить изменения в настройках полей?")) == mrConfirmOk)
                model.SaveVariantAsked(model.VariantName);
            return true;
        } catch (const EAbort &) {
            // An abort leaves the loop without a message, so it has to be caught ahead of the
            // general handler.
            throw;
        } catch (const std::exception &e) {
            zvMessageError(QStringLiteral("Ошибка") + QLatin1Char('\r') + QString::fromUtf8(e.what()));
            // Without a dialog nothing could change between attempts, and the loop would repeat
            // the same error forever.
            if (!hook)
                return false;
        }
    }
}
} // namespace

TCopyTab2TabModel::TCopyTab2TabModel(DataSet *Source) : FSource(Source)
{
    // The empty first entry stands for no filter. Mapping offers the visible fields of any kind,
    // while the filter offers data fields, hidden ones included.
    FilterNames << QString();
    if (!Source)
        return;
    for (Field *f : Source->FieldList()) {
        if (f->Visible)
            SourceNames << f->FieldName();
        if (f->Kind() == fkData)
            FilterNames << f->FieldName();
    }
}

// Picks the row's title: the mapping's value, else the given title, else the field name. A mapping
// "PRICE=Цена" titles the row "Цена", while "PRICE=" with nothing after the sign leaves the field
// out; a field the mapping does not list still gets a row.
void TCopyTab2TabModel::addRow(Field *f, const QString &title, const StringList *Mappings)
{
    QString t;
    if (Mappings) {
        const int at = Mappings->IndexOfName(f->FieldName());
        if (at >= 0) {
            t = Mappings->ValueFromIndex(at).trimmed();
            if (t.isEmpty())
                return;
        }
    }
    if (t.isEmpty())
        t = title;
    if (t.isEmpty())
        t = f->FieldName();
    Tab2TabRow row;
    row.Title = t;
    row.Target = f;
    row.TargetName = f->FieldName();
    Rows.push_back(row);
}

void TCopyTab2TabModel::SetDestination(DataSet *Destination, const StringList *Mappings)
{
    // The rows are rebuilt from nothing, so any mapping made before is lost.
    Rows.clear();
    for (Field *f : Destination->FieldList())
        if (f->Kind() == fkData)
            addRow(f, f->DisplayLabel(), Mappings);
}

void TCopyTab2TabModel::SetDestination(const std::vector<Tab2TabDestColumn> &Columns, const StringList *Mappings)
{
    Rows.clear();
    // Columns with no field, or with one that is not a data field, get no row.
    for (const Tab2TabDestColumn &c : Columns)
        if (c.Target && c.Target->Kind() == fkData)
            addRow(c.Target, c.Title, Mappings);
}

// Makes rows that have a name but no Target field, so they serve MappingResult and Copy passes
// over them. "PRICE=Цена" gives the name PRICE and the title "Цена"; a plain "PRICE" serves as
// both.
void TCopyTab2TabModel::SetTargets(const StringList &Targets)
{
    Rows.clear();
    for (int i = 0; i < Targets.Count(); ++i) {
        Tab2TabRow row;
        row.TargetName = Targets.Names(i).isEmpty() ? Targets[i] : Targets.Names(i);
        const QString v = Targets.Names(i).isEmpty() ? QString() : Targets.ValueFromIndex(i);
        row.Title = v.isEmpty() ? row.TargetName : v;
        Rows.push_back(row);
    }
}

int TCopyTab2TabModel::FindRow(const QString &Title) const
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Title.compare(Title, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A row out of range is ignored, and an empty name unmaps the row. The name is not checked here;
// Copy looks it up in the source.
void TCopyTab2TabModel::SetMapping(int Row, const QString &SourceName)
{
    if (Row >= 0 && Row < int(Rows.size()))
        Rows[size_t(Row)].Source = SourceName;
}

// Loaded is left alone, so clearing a loaded mapping counts as a change.
void TCopyTab2TabModel::ClearAll()
{
    for (Tab2TabRow &r : Rows)
        r.Source.clear();
}

// Matches source field names with row titles, not with target field names. Loaded is set too, so
// an automatic match does not by itself lead to the question about saving. Rows without a match
// keep their source.
void TCopyTab2TabModel::FindEqual()
{
    for (const QString &name : SourceNames)
        for (Tab2TabRow &r : Rows)
            if (r.Title.compare(name, Qt::CaseInsensitive) == 0)
                r.Source = r.Loaded = name;
}

bool TCopyTab2TabModel::Changed() const
{
    for (const Tab2TabRow &r : Rows)
        if (r.Source != r.Loaded)
            return true;
    return false;
}

bool TCopyTab2TabModel::RestoreVariant(const QString &Name)
{
    if (Name.trimmed().isEmpty()) {
        CreateHint(QStringLiteral("Не указан набор полей"));
        return false;
    }
    StringList lines;
    // A variant that is missing or empty leaves the current mapping as it was.
    if (!ReadTab2TabVariant(&lines, Name) || lines.isEmpty())
        return false;
    ClearAll();
    for (Tab2TabRow &r : Rows) {
        // The lines are keyed by title, as SaveVariant writes them, so a row whose title has
        // changed since then comes back unmapped.
        const int at = lines.IndexOfName(r.Title);
        r.Source = at >= 0 ? lines.ValueFromIndex(at) : QString();
        r.Loaded = r.Source;
    }
    VariantName = Name;
    return true;
}

QString TCopyTab2TabModel::SaveVariant(const QString &Name, Tab2TabPlace Place)
{
    const QString listName = Tab2TabListName(Place, Tab2TabVariantPlace(Name).Name);
    MemIniFile ini;
    // The stored variant is loaded first so that its other sections survive; only the fields
    // section is emptied and written again, which also drops rows unmapped since.
    LoadTab2TabVariant(listName, ini);
    ini.EraseSection(CtFieldsSection);
    for (const Tab2TabRow &r : Rows)
        if (!r.Source.isEmpty())
            ini.WriteString(CtFieldsSection, r.Title, r.Source);
    const QString saved = SaveTab2TabVariant(listName, Place, ini);
    // Done only after the save has gone through: if it throws, Changed still reports the unsaved
    // mapping.
    for (Tab2TabRow &r : Rows)
        r.Loaded = r.Source;
    return saved;
}

bool TCopyTab2TabModel::SaveVariantAsked(const QString &Name)
{
    if (Name.trimmed().isEmpty())
        return false;
    try {
        Tab2TabPlace place = Tab2TabVariantPlace(Name).Place;
        // An existing variant is overwritten where it already lies; the place is asked only for a
        // new name.
        if (!ListTab2TabVariants().contains(Name) && !AskTab2TabPlace(place))
            return false;
        VariantName = SaveVariant(Name, place);
    } catch (const Exception &) {
        // errors while saving a variant are swallowed
        return false;
    }
    CreateHint(QStringLiteral("Вариант сохранен"));
    return true;
}

// Lists the distinct texts of a field for the filter choice, in row order after an empty entry.
// The source's filter is switched off for the walk so that values it hides are offered too, then
// the filter and the current row are put back.
QStringList TCopyTab2TabModel::FilterValues(const QString &FieldName) const
{
    QStringList out{QString()};
    if (!FSource || FieldName.isEmpty() || !FSource->Active())
        return out;
    Field *f = FSource->FindField(FieldName);
    if (!f)
        return out;
    const bool wasFiltered = FSource->Filtered();
    const Bookmark bm = FSource->GetBookmark();
    FSource->DisableControls();
    FSource->SetFiltered(false);
    QSet<QString> seen;
    for (FSource->First(); !FSource->Eof(); FSource->Next()) {
        const QString v = f->AsString();
        if (!v.isEmpty() && !seen.contains(v)) {
            seen.insert(v);
            out << v;
        }
    }
    FSource->SetFiltered(wasFiltered);
    // The bookmark is checked under the restored filter, the state in which the row must be found
    // again.
    if (!bm.isNull() && FSource->BookmarkValid(bm))
        FSource->GotoBookmark(bm);
    FSource->EnableControls();
    return out;
}

void TCopyTab2TabModel::ApplyFilter()
{
    if (!FSource)
        return;
    // A missing name or value, or an unknown field, means that all rows are copied, so filtering
    // is switched off.
    if (FilterName.isEmpty() || FilterValue.isEmpty() || !FSource->FindField(FilterName)) {
        FSource->SetFiltered(false);
        return;
    }
    FSource->SetFilter({FilterCondition{FilterName, Variant(FilterValue), false}});
    FSource->SetFiltered(true);
}

// Appends each source row that passes the filter and undoes its work on any error: appended rows
// are deleted and cleared ones written back, then the error goes on to the caller. Needs a source
// and rows whose Target belongs to Destination.
void TCopyTab2TabModel::Copy(DataSet *Destination, bool ClearBefore)
{
    ScopedWait wait(true, nullptr, QStringLiteral("Идет копирование"), true);
    auto *mem = dynamic_cast<MemDataSet *>(Destination);
    std::vector<std::vector<Variant>> cleared;
    // Only an in-memory destination is emptied; for others ClearBefore has no effect. The values
    // of data fields are kept in FieldList order, the order in which the recovery below reads
    // them.
    if (ClearBefore && mem) {
        for (mem->First(); !mem->Eof(); mem->Next()) {
            std::vector<Variant> values;
            for (Field *f : mem->FieldList())
                if (f->Kind() == fkData)
                    values.push_back(f->Value());
            cleared.push_back(std::move(values));
        }
        mem->EmptyDataSet();
    }
    // The source field of each mapped destination field; tags as the rows are mapped.
    struct Pair
    {
        Field *target;
        Field *source;
    };
    std::vector<Pair> pairs;
    for (Tab2TabRow &r : Rows) {
        if (!r.Target)
            continue;
        Field *s = r.Source.isEmpty() ? nullptr : FSource->FindField(r.Source);
        // The tag is 0 for an unmapped field, 1 when the source field was found and 2 when the
        // mapping names a field the source lacks.
        r.Target->Tag = r.Source.isEmpty() ? 0 : (s ? 1 : 2);
        if (s)
            pairs.push_back({r.Target, s});
    }
    std::vector<Bookmark> appended;
    const int total = FSource->RecordCount();
    wait.SetProgressMax(100);
    try {
        int n = 0;
        Variant v;
        for (FSource->First(); !FSource->Eof(); FSource->Next()) {
            Destination->Append();
            for (const Pair &p : pairs) {
                const QString text = p.source->AsString();
                // An empty source text sets nothing, so the field stays as Append left it.
                if (text.isEmpty())
                    continue;
                // Called only when a conversion fails, so the message text is not built for every
                // cell. n counts finished rows, hence n + 1 is the current one.
                const auto where = [&] {
                    return QStringLiteral("Строка %1, столбец \"%2\": ").arg(n + 1).arg(p.source->DisplayLabel());
                };
                if (ctConvertText(p.target, text, v, where))
                    p.target->SetValue(v);
            }
            Destination->Post();
            appended.push_back(Destination->GetBookmark());
            ++n;
            // Progress moves every 256 rows and at the end: with 1000 rows it shows 25, 51, 76 and
            // 100. The 64-bit product keeps n * 100 from overflowing, and total > 0 guards the
            // division.
            if (total > 0 && (n % 256 == 0 || n == total))
                wait.SetProgress(int(qint64(n) * 100 / total));
        }
    } catch (...) {
        // A half-filled row is dropped first, before the cursor moves to the posted rows, which
        // are deleted from the last to the first.
        if (Destination->State() == dsInsert || Destination->State() == dsEdit)
            Destination->Cancel();
        for (auto it = appended.rbegin(); it != appended.rend(); ++it) {
            if (Destination->BookmarkValid(*it)) {
                Destination->GotoBookmark(*it);
                Destination->Delete();
            }
        }
        if (mem) {
            // This list is empty unless the destination was emptied above, so otherwise nothing is
            // added back.
            for (const auto &values : cleared) {
                mem->Append();
                int i = 0;
                for (Field *f : mem->FieldList())
                    if (f->Kind() == fkData)
                        f->SetValue(values[size_t(i++)]);
                mem->Post();
            }
        }
        throw;
    }
}

// Adds one line per mapped row, such as "PRICE=COST" for target PRICE fed from COST. It does not
// clear Result; the caller does.
void TCopyTab2TabModel::MappingResult(StringList &Result) const
{
    for (const Tab2TabRow &r : Rows)
        if (!r.Source.isEmpty())
            Result.Add(r.TargetName + QLatin1Char('=') + r.Source);
}

void SetCopyTab2TabDialog(TCopyTab2TabDialog Dialog) { copyDialogHook() = std::move(Dialog); }
void SetTab2TabPlaceDialog(TTab2TabPlaceDialog Dialog) { copyPlaceHook() = std::move(Dialog); }

// With no hook the answer is yes and Place stays as passed in. The hook is also told whether a
// Tab2TabStore exists.
bool AskTab2TabPlace(Tab2TabPlace &Place)
{
    const auto &hook = copyPlaceHook();
    return !hook || hook(Place, Tab2TabStore() != nullptr);
}

bool CopyTab2Tab(DataSet *Source, DataSet *Destination, const StringList *Mappings, bool ClearBefore,
                 QString &VariantName, const std::vector<Tab2TabDestColumn> *Columns)
{
    if (!Source)
        throw Exception(CtNoSourceText);
    if (!Destination)
        throw Exception(CtNoDestinationText);
    // The source keeps its calculation handler, because visible calculated fields can be mapped
    // too; the destination's is detached.
    DataSetKeeper sourceState(Source, false);
    DataSetKeeper destState(Destination, true);
    TCopyTab2TabModel model(Source);
    if (Columns)
        model.SetDestination(*Columns, Mappings);
    else
        model.SetDestination(Destination, Mappings);
    if (!VariantName.trimmed().isEmpty() && ListTab2TabVariants().contains(VariantName))
        model.RestoreVariant(VariantName);
    // Set even when no such variant exists, so the dialog still starts with the caller's name.
    model.VariantName = VariantName;
    const bool ok = ctDialogLoop(model, [&] {
        // The filter must be in place before Copy, which walks just the rows the source shows.
        model.ApplyFilter();
        model.Copy(Destination, ClearBefore);
    });
    // After Cancel the caller's variant name is unchanged.
    if (ok)
        VariantName = model.VariantName;
    return ok;
}

bool CopyTab2TabSimple(DataSet *Source, DataSet *Destination, const StringList *Mappings, bool ClearBefore)
{
    // Starts empty, so no variant is restored, and a name chosen in the dialog is not passed back.
    QString variant;
    return CopyTab2Tab(Source, Destination, Mappings, ClearBefore, variant);
}

bool SelectTab2TabMapping(DataSet *Source, const StringList *Targets, StringList &Result, QString &FilterName,
                          QString &FilterValue, QString &VariantName)
{
    // Cleared before the checks, so Result holds no old lines if the call throws or is cancelled.
    Result.Clear();
    if (!Source)
        throw Exception(CtNoSourceText);
    if (!Targets)
        throw Exception(CtNoDestinationText);
    DataSetKeeper sourceState(Source, false);
    TCopyTab2TabModel model(Source);
    model.SetTargets(*Targets);
    if (!VariantName.trimmed().isEmpty() && ListTab2TabVariants().contains(VariantName))
        model.RestoreVariant(VariantName);
    model.VariantName = VariantName;
    const bool ok = ctDialogLoop(model, [&] { model.MappingResult(Result); });
    if (ok) {
        // The chosen filter is only handed back; it is not applied to the source here.
        FilterName = model.FilterName;
        FilterValue = model.FilterValue;
        VariantName = model.VariantName;
    }
    return ok;
}
