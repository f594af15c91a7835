#pragma once
// The club books on a fresh database: the settlements fixture (organisations, payments) with a
// dialog host whose edit form is a card that the test "types" into, and readers of columns.
#include "RefCardHost.h"
#include "SettlementsFixture.h"

class ClubBooksTest : public SettlementsTest
{
protected:
    std::shared_ptr<ClubCardHost> host;
    void SetUp() override
    {
        SettlementsTest::SetUp();
        host = std::make_shared<ClubCardHost>();
        SetRefDialogHost(host);
    }
    void TearDown() override
    {
        SetRefDialogHost(nullptr);
        DropPolicyCaches();
        SettlementsTest::TearDown();
    }
    // Runs the insert (ID empty) or update dialog of the element with the typing; its ID.
    qint64 Save(TzvRefElement &e, std::function<void(TCardValues &)> typing, qint64 id = 0)
    {
        host->Answers = {true};
        host->Typing = std::move(typing);
        if (id) {
            e.SetIDInt(id);
            const bool saved = e.UpdateDialog();
            EXPECT_TRUE(saved);
            if (!saved)
                for (const UiRecord &r : port().Records())
                    ADD_FAILURE() << r.Text.toStdString();
        } else {
            e.SetID(QString());
            e.ClearValues();
            EXPECT_TRUE(e.InsertDialog());
        }
        return e.IDInt();
    }
    QString Col(const QString &table, const QString &col, qint64 id)
    {
        const Variant v = Value(QStringLiteral("select ") + col + QStringLiteral(" from ") + table + QStringLiteral(" where id = :id"), {id});
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }
    void Deny(const QStringList &keys)
    {
        const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Без прав') returning id"));
        for (const QString &k : keys)
            Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (:k, :g, 0)"), {k, group});
        UserProgram()->SetUserGroup(group);
        DropPolicyCaches();
    }
    static QString MessageOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
};
