#pragma once
// What the document settings pages share beyond the page base: raw keys of the two stores,
// bound as "section/key" with their own defaults; integer edits where an empty edit stands for
// "not set" (-1); combos that may be left without a choice (-1); document-reason edits that
// store the reason's ID as text and still find a reason an older version stored by its code;
// script-variant grids with the captions and columns a page gives.
#include "ParamsFrameBase.h"

#include <type_traits>

class QToolButton;

namespace params_docs {
template <class T>
T readKey(CustomIniFile &Ini, const QString &Section, const QString &Key, const T &Default)
{
    if constexpr (std::is_same_v<T, bool>)
        return Ini.ReadBool(Section, Key, Default);
    else if constexpr (std::is_integral_v<T>)
        return T(Ini.ReadInteger(Section, Key, int(Default)));
    else
        return Ini.ReadString(Section, Key, Default);
}
template <class T>
void writeKey(CustomIniFile &Ini, const QString &Section, const QString &Key, const T &Value)
{
    if constexpr (std::is_same_v<T, bool>)
        Ini.WriteBool(Section, Key, Value);
    else if constexpr (std::is_integral_v<T>)
        Ini.WriteInteger(Section, Key, int(Value));
    else
        Ini.WriteString(Section, Key, Value);
}
} // namespace params_docs

// A raw key of the local settings.
template <class T>
TParamsAccess<T> ParamsAppKey(const QString &Section, const QString &Key, T Default)
{
    return ParamsAppKeyed<T>(
        Section, Key, [=](TAppIniFile &ini) { return params_docs::readKey<T>(ini, Section, Key, Default); },
        [=](TAppIniFile &ini, const T &v) { params_docs::writeKey<T>(ini, Section, Key, v); });
}
// A raw key of the database-wide settings.
template <class T>
TParamsAccess<T> ParamsDBKey(const QString &Section, const QString &Key, T Default)
{
    return ParamsDBKeyed<T>(
        Section, Key, [=](TMyDBIniFile &ini) { return params_docs::readKey<T>(ini, Section, Key, Default); },
        [=](TMyDBIniFile &ini, const T &v) { params_docs::writeKey<T>(ini, Section, Key, v); });
}

class TParamsFrameDocsBase : public TParamsFrameBase
{
    Q_OBJECT
public:
    using TParamsFrameBase::TParamsFrameBase;

protected:
    // Hints several pages share: the paths of script files are the same on every workstation;
    // what a template's value may hold; the pricing scripts' contract; the formula letters.
    static QString SharedFolderHint();
    static QString TemplatesHint();
    static QStringList TemplatesCaptions();
    static QString PricingScriptsHint();
    static QString FormulaHint();
    // "The script file filter" of the script edits.
    static const QString &ScriptFilter();
    // A row of widgets side by side, made by the page.
    void AddWidgetsRow(const QList<QWidget *> &Widgets);
    // An edit choosing a script file.
    QLineEdit *AddScriptEdit(const QString &Name, const QString &Caption);
    // A number edit that may be empty: integers, or numbers with one decimal.
    QLineEdit *AddNumberEdit(const QString &Name, const QString &Caption, bool OneDecimal);
    // A combo of the money-rounding variants with a "#" button that clears the choice.
    QComboBox *AddRoundingCombo(const QString &Name, const QString &Caption, const QString &ClearButtonName);

    // An integer edit where an empty edit stands for -1: a stored value below 0 (AnyNegative)
    // or exactly -1 shows an empty edit; an empty edit saves -1.
    void BindIntEditOrNone(QLineEdit *C, const TParamsAccess<int> &A, bool AnyNegative);
    // A combo whose "no choice" is stored as -1.
    void BindIndexOrNone(QComboBox *C, const TParamsAccess<int> &A);
    // A reference edit on the document reasons (tp2RefElementDocReasons).
    TParamsRefEdit *AddReasonEdit(const QString &Name, const QString &Caption, const QString &DefaultFilter = {});
    // A document reason stored as its ID text. A stored text that is no ID (an older version's
    // reason code) finds the reason by its CODE; Save writes the chosen reason's ID text.
    void BindReason(TParamsRefEdit *C, const TParamsAccess<QString> &A);
    // A script-variant grid of the database settings store; Captions: the titles of the
    // columns name, value and (when given) HINT.
    TzvDBGrid *AddScriptGrid(const QString &Name, const QString &Caption, const QString &Section,
                             const QString &Hint = {}, const QStringList &Captions = {});
};
