// Which storage the cash desk sells from: the user's own choice, the storage of the user's card,
// the database's only storage, or a refusal that names menu paths the main window has.
#include "RetailFixture.h"

#include "ActionCatalogue.h"
#include "CashStorage.h"
#include "FbClient.h"

#include <QRegularExpression>

namespace {

// The main-menu paths a text names in parentheses ("(Администратор → Список пользователей)"):
// top menu and item, the words after a comma or a further "→" left out.
QList<QStringList> MenuPaths(const QString &text)
{
    QList<QStringList> paths;
    static const QRegularExpression inBrackets(QStringLiteral("\\(([^()]*→[^()]*)\\)"));
    for (const QRegularExpressionMatch &m : inBrackets.globalMatch(text)) {
        const QStringList steps = m.captured(1).section(QLatin1Char(','), 0, 0).split(QStringLiteral(" → "));
        paths << steps.mid(0, 2);
    }
    return paths;
}

bool InMainMenu(const QStringList &path)
{
    for (const CatalogueRow &row : CatalogueRows())
        if (path.size() == 2 && row.TopMenu == path[0] && row.Path.isEmpty() && row.Caption == path[1])
            return true;
    return false;
}

} // namespace

TEST_F(retail, CashStorageRuleAndItsRefusal)
{
    const struct
    {
        const char *What;
        qint64 Own, User;
        int Count;
        bool Admin;
        qint64 Expected; // 0: refused
        QString RefusalNames;
    } cases[] = {
        {"one storage, none set: that one", 0, 0, 1, false, 11, {}},
        {"several storages, none set: an administrator is sent to the settings", 0, 0, 2, true, 0,
         QStringLiteral("Администратор → Установки")},
        {"several storages, none set: a cashier is sent to the administrator", 0, 0, 2, false, 0,
         QStringLiteral("попросите администратора")},
        {"no storage at all", 0, 0, 0, false, 0, QStringLiteral("Администратор → Список пользователей")},
        {"the storage of the user's card", 0, 22, 2, false, 22, {}},
        {"the user's card beats the only storage", 0, 22, 1, false, 22, {}},
        {"the user's own choice wins over the card", 33, 22, 2, false, 33, {}},
        {"the user's own choice wins over the only storage", 33, 0, 1, false, 33, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        CashStorageInput in;
        in.OwnStorage = c.Own;
        in.UserStorage = c.User;
        in.StorageCount = c.Count;
        in.FirstStorage = c.Count ? 11 : 0;
        in.MayOpenSettings = c.Admin;
        const CashStorageChoice got = ChooseCashStorage(in);
        EXPECT_EQ(got.Storage, c.Expected);
        if (c.Expected) {
            EXPECT_TRUE(got.Refusal.isEmpty()) << got.Refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(got.Refusal.startsWith(QStringLiteral("Склад по-умолчанию не указан, сохранение чека будет невозможно: ")));
        EXPECT_TRUE(got.Refusal.contains(c.RefusalNames)) << got.Refusal.toStdString();
        // Every menu path the refusal names is in the main menu, and the cashier's names only the
        // administrator's window, since "Установки" is not open to him.
        const QList<QStringList> paths = MenuPaths(got.Refusal);
        EXPECT_FALSE(paths.isEmpty()) << got.Refusal.toStdString();
        for (const QStringList &p : paths)
            EXPECT_TRUE(InMainMenu(p)) << p.join(QStringLiteral(" → ")).toStdString();
        EXPECT_EQ(got.Refusal.contains(QStringLiteral("Установки")), c.Admin) << got.Refusal.toStdString();
    }
}

TEST_F(retail, CashStorageReadsTheUsersCardAndTheStoragesInUse)
{
    TAppIniFile *app = GetAppIniFile();
    app->SetCurrentStorage(0);
    const qint64 second = s->Org(QStringLiteral("S2"), true);
    const qint64 shop = s->Org(QStringLiteral("Поставщик"), false);
    const qint64 user = Id(QStringLiteral("insert into db_users (name) values ('Кассир') returning id"));
    const struct
    {
        const char *What;
        qint64 Card;     // DB_USERS.ID_STORAGE
        bool SecondOff;  // S2 switched off
        qint64 Own;      // the local settings' CurrentStorage
        qint64 Expected;
    } cases[] = {
        {"two storages, nothing set", 0, false, 0, 0},
        {"the card names S2", second, false, 0, second},
        {"the card names an organisation that is no storage", shop, false, 0, 0},
        {"S2 switched off leaves S the only storage", 0, true, 0, St},
        {"the card names S2, switched off: the only storage S", second, true, 0, St},
        {"the own choice wins over the card", second, false, St, St},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Exec(QStringLiteral("update db_users set id_storage = :s where id = :u"), {c.Card ? Variant(c.Card) : Variant::null(), user});
        Exec(QStringLiteral("update orgs set isdisabled = :d where id = :o"), {c.SecondOff ? 1 : 0, second});
        app->SetCurrentStorage(c.Own);
        const CashStorageChoice got = ChooseCashStorage(ReadCashStorageInput(app, db(), user, false));
        EXPECT_EQ(got.Storage, c.Expected);
        EXPECT_EQ(got.Refusal.isEmpty(), c.Expected != 0) << got.Refusal.toStdString();
    }
    app->SetCurrentStorage(0);
}
