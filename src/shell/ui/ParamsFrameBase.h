#pragma once
// The base of every settings page: a frame whose controls are a table of bindings. A binding
// names the control, its storage (local settings, database-wide settings, a database variable,
// a raw section, a script-variant section) and how the value is loaded into the control and
// saved from it, with the page's conversion. A binding loads at once (pages bind in their
// constructors), Save writes every binding in the order bound. Captions of database-wide values
// are underlined, those of local values plain; controls shown but not stored are listed.
#include "AppIniFile.h"
#include "InterfaceParamsSaveUnit.h"
#include "MyDBIniFile.h"
#include "Variant.h"

#include "ParamsRefEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QList>
#include <QPair>
#include <QTime>

#include <functional>
#include <vector>

class QDoubleSpinBox;
class QGridLayout;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class QTimeEdit;
class ColorBox;
class CustomIniFile;
class DateEdit;
class TzvDBGrid;

enum class TParamsStorage { Local, Database, DBVar, RawSection, ScriptVariants, NotStored };

struct TParamsBinding
{
    QString ObjectName;
    TParamsStorage Storage = TParamsStorage::Local;
    QString Key;      // the property, the variable, or "section" / "section/key" of raw storage
    bool Secret = false;
    bool DatabaseWide = false; // the caption is underlined
    std::function<void()> Load;
    std::function<void()> Save;
};

// How one value is read and written: the storage kind, the name it is known by, and the two
// functions. Made by the PARAMS_APP / PARAMS_DB macros and ParamsDBVar.
template <class T>
struct TParamsAccess
{
    TParamsStorage Storage = TParamsStorage::Local;
    QString Key;
    std::function<T()> Get;
    std::function<void(const T &)> Set;
};

// The process-wide local settings and the data module's database-wide settings.
TAppIniFile &ParamsAppIni();
TMyDBIniFile &ParamsDBIni();
// The store under the database-wide settings, for raw and script-variant sections.
CustomIniFile *ParamsDBIniStore();

template <class G, class S>
auto ParamsApp(const QString &Key, G Get, S Set)
{
    using T = std::decay_t<decltype(Get(std::declval<TAppIniFile &>()))>;
    return TParamsAccess<T>{TParamsStorage::Local, Key, [Get] { return Get(ParamsAppIni()); },
                            [Set](const T &v) { Set(ParamsAppIni(), v); }};
}
template <class G, class S>
auto ParamsDB(const QString &Key, G Get, S Set)
{
    using T = std::decay_t<decltype(Get(std::declval<TMyDBIniFile &>()))>;
    return TParamsAccess<T>{TParamsStorage::Database, Key, [Get] { return Get(ParamsDBIni()); },
                            [Set](const T &v) { Set(ParamsDBIni(), v); }};
}
// A keyed setting (its key built from arguments); Key is "section/key", naming it for the tests.
template <class T>
TParamsAccess<T> ParamsAppKeyed(const QString &Section, const QString &Key, std::function<T(TAppIniFile &)> Get,
                                std::function<void(TAppIniFile &, const T &)> Set)
{
    return TParamsAccess<T>{TParamsStorage::Local, Section + QLatin1Char('/') + Key, [Get] { return Get(ParamsAppIni()); },
                            [Set](const T &v) { Set(ParamsAppIni(), v); }};
}
template <class T>
TParamsAccess<T> ParamsDBKeyed(const QString &Section, const QString &Key, std::function<T(TMyDBIniFile &)> Get,
                               std::function<void(TMyDBIniFile &, const T &)> Set)
{
    return TParamsAccess<T>{TParamsStorage::Database, Section + QLatin1Char('/') + Key, [Get] { return Get(ParamsDBIni()); },
                            [Set](const T &v) { Set(ParamsDBIni(), v); }};
}
// Columns of a script-variant grid: field name and title.
using TParamsColumns = QList<QPair<QString, QString>>;

#define PARAMS_APP(Prop)                                                                              \
    ParamsApp(QStringLiteral(#Prop), [](TAppIniFile &a) { return a.Prop(); },                          \
              [](TAppIniFile &a, const auto &v) { a.Set##Prop(v); })
#define PARAMS_DB(Prop)                                                                               \
    ParamsDB(QStringLiteral(#Prop), [](TMyDBIniFile &a) { return a.Prop(); },                          \
             [](TMyDBIniFile &a, const auto &v) { a.Set##Prop(v); })

// A database variable (GET_DB_VARS / Set_DB_VARS); Null reads as T's zero.
TParamsAccess<Variant> ParamsDBVarRaw(const QString &Name);
template <class T>
TParamsAccess<T> ParamsDBVar(const QString &Name)
{
    TParamsAccess<Variant> raw = ParamsDBVarRaw(Name);
    TParamsAccess<T> a{raw.Storage, raw.Key, {}, {}};
    a.Get = [g = raw.Get]() -> T {
        const Variant v = g();
        if (v.isNullOrEmpty())
            return T{};
        if constexpr (std::is_same_v<T, bool>)
            return v.toBool();
        else if constexpr (std::is_same_v<T, QString>)
            return v.toString();
        else
            return T(v.toInt64());
    };
    a.Set = [s = raw.Set](const T &v) {
        if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool>)
            s(Variant(v));
        else
            s(Variant(qint64(v)));
    };
    return a;
}

class TParamsFrameBase : public QFrame, public IInterfaceParamsSave
{
    Q_OBJECT
public:
    explicit TParamsFrameBase(QWidget *Owner);

    void Save() override;
    void Check() override {}

    const std::vector<TParamsBinding> &Bindings() const { return FBindings; }
    // Controls shown but not stored (object names).
    const QStringList &NotStoredControls() const { return FNotStored; }
    // Object names of controls whose caption is underlined although their value is local.
    const QStringList &UnderlinedLocal() const { return FUnderlinedLocal; }
    // The caption of a control: its label, or the control itself for check boxes.
    QWidget *CaptionOf(const QString &ObjectName) const;
    // The binding of a control, or null.
    const TParamsBinding *BindingOf(const QString &ObjectName) const;
    // A stored day fraction as a time of day, rounded to the nearest second.
    static QTime DayFractionToTime(double Value);

protected:
    // ---- layout: rows of a caption and a control, groups, grids, buttons
    QLabel *AddGroup(const QString &Caption);
    QLabel *AddText(const QString &Caption);
    QCheckBox *AddCheck(const QString &Name, const QString &Caption);
    QLineEdit *AddEdit(const QString &Name, const QString &Caption);
    QLineEdit *AddIntEdit(const QString &Name, const QString &Caption, int Max = 2147483647);
    // A text after the last control added ("дней").
    QLabel *AddSuffix(const QString &Text);
    QLineEdit *AddDigitsEdit(const QString &Name, const QString &Caption);
    // An edit with a button choosing a file (Filter: "Name|*.ext|Name|*.ext") or a folder.
    QLineEdit *AddFileEdit(const QString &Name, const QString &Caption, const QString &Filter);
    QLineEdit *AddDirEdit(const QString &Name, const QString &Caption);
    QComboBox *AddCombo(const QString &Name, const QString &Caption, const QStringList &Items);
    QSpinBox *AddSpin(const QString &Name, const QString &Caption, int Min = 0, int Max = 2147483647);
    QDoubleSpinBox *AddFloat(const QString &Name, const QString &Caption, int Decimals);
    DateEdit *AddDate(const QString &Name, const QString &Caption);
    QTimeEdit *AddTime(const QString &Name, const QString &Caption);
    ColorBox *AddColor(const QString &Name, const QString &Caption);
    TParamsRefEdit *AddRefEdit(const QString &Name, const QString &Caption, const QString &ElementClass,
                               const QString &DefaultFilter = {});
    TzvDBGrid *AddGrid(const QString &Name, const QString &Caption);
    QPushButton *AddButton(const QString &Name, const QString &Caption);
    // A multi-line text.
    QPlainTextEdit *AddMemo(const QString &Name, const QString &Caption);
    // A widget of the page's own layout, over the whole width.
    void AddWidget(QWidget *W);
    // The caption of a control placed by the page itself (before the control is bound).
    void SetCaption(QWidget *Control, QWidget *Caption);
    void AddStretch();
    // Sets the hint of a control and of its caption.
    void SetHint(QWidget *Control, const QString &Hint);

    // ---- bindings (each loads at once)
    void Bind(QWidget *Control, TParamsStorage Storage, const QString &Key, std::function<void()> Load,
              std::function<void()> Save, bool Secret = false);
    // A raw or script-variant section of the local or the database-wide store.
    void BindSection(QWidget *Control, TParamsStorage Storage, bool DatabaseWide, const QString &Key,
                     std::function<void()> Load, std::function<void()> Save);
    void NotStored(QWidget *Control);
    // The caption is underlined although the value is local.
    void MarkUnderlined(QWidget *Control);

    template <class T>
    void BindCheck(QCheckBox *C, const TParamsAccess<T> &A, bool Inverted = false);
    void BindText(QLineEdit *C, const TParamsAccess<QString> &A, bool Secret = false);
    // An integer edit; ZeroEmpty: 0 shows as an empty edit (an empty edit saves 0).
    template <class T>
    void BindIntEdit(QLineEdit *C, const TParamsAccess<T> &A, bool ZeroEmpty = false);
    template <class T>
    void BindIndex(QComboBox *C, const TParamsAccess<T> &A);
    template <class T>
    void BindSpin(QSpinBox *C, const TParamsAccess<T> &A);
    void BindFloat(QDoubleSpinBox *C, const TParamsAccess<double> &A);
    void BindDate(DateEdit *C, const TParamsAccess<DateTime> &A);
    // A time of day stored as a fraction of a day, shown rounded to the nearest second.
    void BindTime(QTimeEdit *C, const TParamsAccess<DateTime> &A);
    // The whole text; line breaks are stored as CR LF.
    void BindMemo(QPlainTextEdit *C, const TParamsAccess<QString> &A);
    // Colour numbers: $1FFFFFFF none, "По умолчанию" stored as DefaultColor, system colours
    // $FF0000nn, a custom colour from the colour dialog.
    void BindColor(ColorBox *C, const TParamsAccess<quint32> &A, quint32 DefaultColor);
    // The record's ID; an empty or non-numeric ID saves 0, 0 shows no record.
    template <class T>
    void BindRef(TParamsRefEdit *C, const TParamsAccess<T> &A);
    // A script-variant section of a store (ReadParamsSectionToGrid / WriteParamsGridToSection).
    // Columns: empty gives "Имя варианта" and "Файл-скрипт".
    void BindScriptVariants(TzvDBGrid *C, bool DatabaseWide, const QString &Section, const TParamsColumns &Columns = {});
    // The same over an ini file of the data folder, opened for the load and again for the save.
    void BindScriptVariantsFile(TzvDBGrid *C, const QString &FileName, const QString &Section,
                                const TParamsColumns &Columns = {});

    static int IntEditValue(QLineEdit *C);

private:
    std::vector<TParamsBinding> FBindings;
    QStringList FNotStored;
    QStringList FUnderlinedLocal;
    QHash<QString, QPointer<QWidget>> FCaptions;
    QGridLayout *FGrid = nullptr;
    int FRow = 0;

    QLabel *captionRow(const QString &Name, const QString &Caption, QWidget *Control);
    void underline(QWidget *Caption, bool on);
};

template <class T>
void TParamsFrameBase::BindCheck(QCheckBox *C, const TParamsAccess<T> &A, bool Inverted)
{
    Bind(
        C, A.Storage, A.Key, [C, A, Inverted] { C->setChecked(bool(A.Get()) != Inverted); },
        [C, A, Inverted] { A.Set(T(C->isChecked() != Inverted)); });
}

template <class T>
void TParamsFrameBase::BindIntEdit(QLineEdit *C, const TParamsAccess<T> &A, bool ZeroEmpty)
{
    Bind(
        C, A.Storage, A.Key,
        [C, A, ZeroEmpty] {
            const qint64 v = qint64(A.Get());
            C->setText(ZeroEmpty && v == 0 ? QString() : QString::number(v));
        },
        [C, A] { A.Set(T(IntEditValue(C))); });
}

template <class T>
void TParamsFrameBase::BindIndex(QComboBox *C, const TParamsAccess<T> &A)
{
    Bind(
        C, A.Storage, A.Key, [C, A] { C->setCurrentIndex(int(A.Get())); },
        [C, A] { A.Set(T(C->currentIndex() < 0 ? 0 : C->currentIndex())); });
}

template <class T>
void TParamsFrameBase::BindSpin(QSpinBox *C, const TParamsAccess<T> &A)
{
    Bind(
        C, A.Storage, A.Key, [C, A] { C->setValue(int(A.Get())); }, [C, A] { A.Set(T(C->value())); });
}

template <class T>
void TParamsFrameBase::BindRef(TParamsRefEdit *C, const TParamsAccess<T> &A)
{
    Bind(
        C, A.Storage, A.Key,
        [C, A] {
            const qint64 id = qint64(A.Get());
            C->LocateByField(QStringLiteral("ID"), id == 0 ? QString() : QString::number(id));
        },
        [C, A] {
            bool ok = false;
            const qint64 id = C->IDText().trimmed().toLongLong(&ok);
            A.Set(T(ok ? id : 0));
        });
}
