#pragma once
// The round trip of settings pages, for the tests of every page: each binding of a page gets a
// value other than the one shown, by the control's object name; the dialog saves; then the
// stored value is read back by fresh readers (a new TAppIniFile over the settings file, a new
// TMyDBIniFile on another attachment, the database variable) and must equal what the running
// program holds and differ from what was stored before; the reopened page must show it again.
// Messages name keys, never values of secret bindings. Raw keys of the two stores are bound as
// "section/key".
// Also the coverage of a page: every input control is bound or listed as not stored, every
// bound key is a key of the key tables or a raw key the page names (or whose section it names), and captions are
// underlined exactly for database-wide values.
#include "AppIniFile.h"
#include "ColorBox.h"
#include "DM.h"
#include "DataSet.h"
#include "DateEdit.h"
#include "MyDBIniFile.h"
#include "ParamsFrameBase.h"
#include "StringList.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace params_rt {

// The input controls of a page: named widgets of the editable kinds (inner parts of Qt
// widgets and of reference edits carry no name of their own).
inline QStringList InputControls(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const QString n = w->objectName();
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QCheckBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<TParamsRefEdit *>(w) || qobject_cast<TzvDBGrid *>(w) ||
            qobject_cast<QPlainTextEdit *>(w))
            out << n;
    }
    return out;
}

// What the control shows, as text.
inline QString Shown(QWidget *w)
{
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *c = qobject_cast<ColorBox *>(w))
        return QString::number(c->Selected());
    if (auto *c = qobject_cast<QComboBox *>(w))
        return QString::number(c->currentIndex());
    if (auto *c = qobject_cast<QLineEdit *>(w))
        return c->text();
    if (auto *c = qobject_cast<QAbstractSpinBox *>(w))
        return c->text();
    if (auto *c = qobject_cast<QPlainTextEdit *>(w))
        return c->toPlainText();
    if (auto *c = qobject_cast<TParamsRefEdit *>(w))
        return c->IDText();
    if (auto *g = qobject_cast<TzvDBGrid *>(w)) {
        QStringList rows;
        if (DataSet *ds = g->ActiveDataSet()) {
            ds->First();
            while (!ds->Eof()) {
                QStringList f;
                for (int i = 0; i < ds->FieldCount(); ++i)
                    f << ds->Fields(i)->AsString();
                rows << f.join(QLatin1Char('|'));
                ds->Next();
            }
        }
        return rows.join(QLatin1Char(';'));
    }
    return QString();
}

// Puts a value other than the shown one; refID: an ID reference edits may choose.
inline void PutOther(QWidget *w, qint64 refID)
{
    if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(!c->isChecked());
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentIndex(c->count() > 1 ? (c->currentIndex() + 1) % c->count() : 0);
    else if (auto *c = qobject_cast<QLineEdit *>(w)) {
        if (qobject_cast<const QIntValidator *>(c->validator()))
            c->setText(QString::number(c->text().toInt() + 7));
        else if (qobject_cast<const QRegularExpressionValidator *>(c->validator()))
            c->setText(c->text() + QStringLiteral("42"));
        else if (c->objectName().endsWith(QLatin1String("Path")) || c->objectName().endsWith(QLatin1String("Dir"))) // folders may be kept with a closing "/"
            c->setText(c->text() == QStringLiteral("/opt/тест/") ? QStringLiteral("/opt/тест2/") : QStringLiteral("/opt/тест/"));
        else if (c->maxLength() < 5 || c->maximumWidth() <= 60)
            c->setText(c->text() == QStringLiteral("#") ? QStringLiteral("%") : QStringLiteral("#"));
        else
            c->setText(c->text() + QStringLiteral("_тест"));
    } else if (auto *c = qobject_cast<DateEdit *>(w))
        c->SetDate(c->Date() == 45000 ? 45001 : 45000);
    else if (auto *c = qobject_cast<QTimeEdit *>(w))
        c->setTime(c->time().addSecs(3600 + 60));
    else if (auto *c = qobject_cast<QDoubleSpinBox *>(w))
        c->setValue(c->value() + 0.5);
    else if (auto *c = qobject_cast<QSpinBox *>(w))
        c->setValue(c->value() < c->maximum() ? c->value() + 1 : c->value() - 1);
    else if (auto *c = qobject_cast<TParamsRefEdit *>(w))
        c->LocateByField(QStringLiteral("ID"), QString::number(refID));
    else if (auto *c = qobject_cast<QPlainTextEdit *>(w))
        c->setPlainText(c->toPlainText() + QStringLiteral("строка 1\nстрока 2"));
    else if (auto *g = qobject_cast<TzvDBGrid *>(w)) {
        DataSet *ds = g->ActiveDataSet();
        ds->Append();
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->DataType() == ftString)
                ds->Fields(i)->SetAsString(QStringLiteral("v%1").arg(i));
            else
                ds->Fields(i)->SetAsInteger(i);
        ds->Post();
    }
}

// Where a binding's value is stored, for fresh readers: "local" / "database" with section and
// key, a database variable, or a whole section.
struct TStoredAt
{
    enum Kind { None, LocalKey, DBKey, DBVar, LocalSection, DBSection, File } kind = None;
    QString section, key;
};

inline TStoredAt StoredAt(const TParamsBinding &b)
{
    TStoredAt at;
    // Keyed settings name themselves "section/key".
    const qsizetype slash = b.Key.indexOf(QLatin1Char('/'));
    if ((b.Storage == TParamsStorage::Local || b.Storage == TParamsStorage::Database) && slash > 0)
        return {b.Storage == TParamsStorage::Local ? TStoredAt::LocalKey : TStoredAt::DBKey, b.Key.left(slash),
                b.Key.mid(slash + 1)};
    if (b.Storage == TParamsStorage::Local) {
        for (const AppIniKeyInfo &k : AppIniKeyTable())
            if (b.Key == QLatin1String(k.Property))
                return {TStoredAt::LocalKey, QLatin1String(k.Section), QLatin1String(k.Key)};
        if (b.Key.startsWith(QLatin1String("BarCodeHeader")) || b.Key.startsWith(QLatin1String("BarCodeTrailer")))
            return {TStoredAt::LocalKey, QStringLiteral("common"), b.Key};
    } else if (b.Storage == TParamsStorage::Database) {
        for (const DBIniKeyInfo &k : DBIniKeyTable())
            if (b.Key == QLatin1String(k.Property))
                return {TStoredAt::DBKey, QLatin1String(k.Section), QLatin1String(k.Key)};
        if (b.Key == QLatin1String("DefaultRoundParam"))
            return {TStoredAt::DBKey, QStringLiteral("common"), QStringLiteral("defaultroundparam")};
    } else if (b.Storage == TParamsStorage::DBVar) {
        return {TStoredAt::DBVar, QString(), b.Key};
    } else if (b.Key.endsWith(QLatin1String(".xml")) || b.Key.endsWith(QLatin1String(".flag")) ||
               b.Key.endsWith(QLatin1String(".ini"))) {
        return {TStoredAt::File, QString(), b.Key};
    } else {
        return {b.DatabaseWide ? TStoredAt::DBSection : TStoredAt::LocalSection, b.Key, QString()};
    }
    return at;
}

inline QString SectionText(CustomIniFile &ini, const QString &section)
{
    StringList values;
    ini.ReadSectionValues(section, values);
    QStringList out;
    for (int i = 0; i < values.Count(); ++i)
        out << values[i];
    out.sort();
    return out.join(QLatin1Char('\n'));
}

// The stored value as fresh readers see it; running: as the program's own objects see it.
inline QString ReadStored(const TStoredAt &at, fb::Database *other, bool running)
{
    switch (at.kind) {
    case TStoredAt::LocalKey: {
        if (running)
            return GetAppIniFile()->ReadString(at.section, at.key, QStringLiteral("<none>"));
        TAppIniFile fresh(TAppIniFile::ProgramIniFileName());
        return fresh.ReadString(at.section, at.key, QStringLiteral("<none>"));
    }
    case TStoredAt::DBKey: {
        if (running)
            return DM()->Ini()->ReadString(at.section, at.key, QStringLiteral("<none>"));
        TMyDBIniFile fresh(other);
        return fresh.ReadString(at.section, at.key, QStringLiteral("<none>"));
    }
    case TStoredAt::DBVar: {
        const Variant v = DM()->GET_DB_VARS(at.key);
        return v.isNullOrEmpty() ? QStringLiteral("<null>") : v.toString();
    }
    case TStoredAt::LocalSection: {
        if (running)
            return SectionText(*GetAppIniFile(), at.section);
        TAppIniFile fresh(TAppIniFile::ProgramIniFileName());
        return SectionText(fresh, at.section);
    }
    case TStoredAt::DBSection: {
        if (running)
            return SectionText(*DM()->Ini(), at.section);
        TMyDBIniFile fresh(other);
        return SectionText(fresh, at.section);
    }
    case TStoredAt::File: {
        QFile f(QFileInfo(TAppIniFile::ProgramIniFileName()).absolutePath() + QLatin1Char('/') + at.key);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
    case TStoredAt::None:
        break;
    }
    return QString();
}

// Coverage of one page (see the file's comment).
inline void CheckCoverage(TParamsFrameBase *page, const QStringList &rawKeys = {})
{
    QStringList bound;
    for (const TParamsBinding &b : page->Bindings()) {
        bound << b.ObjectName;
        SCOPED_TRACE(b.ObjectName.toStdString());
        const TStoredAt at = StoredAt(b);
        if (at.kind == TStoredAt::None || at.kind == TStoredAt::LocalSection || at.kind == TStoredAt::DBSection ||
            at.kind == TStoredAt::File || b.Key.contains(QLatin1Char('/')))
            EXPECT_TRUE(at.kind != TStoredAt::None &&
                        (rawKeys.contains(b.Key) || rawKeys.contains(b.Key.section(QLatin1Char('/'), 0, 0))))
                << "key not in the key tables nor a raw key of the page: " << b.Key.toStdString();
        if (QWidget *caption = page->CaptionOf(b.ObjectName))
            EXPECT_EQ(caption->font().underline(), b.DatabaseWide || page->UnderlinedLocal().contains(b.ObjectName))
                << "caption underline";
    }
    for (const QString &name : InputControls(page))
        EXPECT_TRUE(bound.contains(name) || page->NotStoredControls().contains(name))
            << "input control neither bound nor listed as not stored: " << name.toStdString();
}

// One round trip of a page: open(page) shows the page in a fresh dialog and returns it;
// save() presses "Сохранить" and closes the dialog.
inline void RoundTrip(const std::function<TParamsFrameBase *()> &open, const std::function<void()> &save,
                      fb::Database *other, qint64 refID, const QStringList &skip = {})
{
    TParamsFrameBase *page = open();
    ASSERT_NE(page, nullptr);
    struct Entry
    {
        QString name;
        bool secret;
        TStoredAt at;
        QString before, shown;
        bool changed;
    };
    std::vector<Entry> entries;
    for (const TParamsBinding &b : page->Bindings()) {
        if (skip.contains(b.ObjectName))
            continue;
        QWidget *w = page->findChild<QWidget *>(b.ObjectName);
        EXPECT_NE(w, nullptr) << b.ObjectName.toStdString();
        if (!w)
            continue;
        Entry e{b.ObjectName, b.Secret, StoredAt(b), {}, {}, false};
        e.before = ReadStored(e.at, other, false);
        const QString shownBefore = Shown(w);
        PutOther(w, refID);
        e.shown = Shown(w);
        // A list of one item has no other value to put.
        e.changed = e.shown != shownBefore;
        entries.push_back(e);
    }
    save();
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        const QString fresh = ReadStored(e.at, other, false);
        const QString running = ReadStored(e.at, other, true);
        if (e.secret) {
            EXPECT_TRUE(fresh == running) << "stored value of a secret key differs between readers";
            EXPECT_TRUE(!e.changed || fresh != e.before) << "secret key not written";
        } else {
            EXPECT_EQ(fresh, running);
            if (e.changed)
                EXPECT_NE(fresh, e.before) << "not written";
        }
    }
    TParamsFrameBase *again = open();
    ASSERT_NE(again, nullptr);
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.name.toStdString());
        QWidget *w = again->findChild<QWidget *>(e.name);
        ASSERT_NE(w, nullptr);
        // Grids of the database store show their keys upper-cased, as the store keeps them.
        const bool grid = qobject_cast<TzvDBGrid *>(w) != nullptr;
        const QString shown = grid ? Shown(w).toUpper() : Shown(w);
        const QString expected = grid ? e.shown.toUpper() : e.shown;
        if (e.secret)
            EXPECT_TRUE(shown == expected) << "secret value not shown again";
        else
            EXPECT_EQ(shown, expected);
    }
    save();
}

} // namespace params_rt
