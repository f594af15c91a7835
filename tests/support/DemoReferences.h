#pragma once
// Demo rows of the reference tables for tests: storages in three cities and some without a
// city, organisation groups, suppliers and clients, goods-group categories with their groups
// and groups without a category (code groups), goods linked to groups, document reasons of
// every kind, price lists, service jobs, contract types and program users.
#include "FbClient.h"

#include <QList>
#include <QString>

struct DemoReferences
{
    QList<qint64> Cities;           // "Владимир", "Москва", "Тверь"
    QList<qint64> OrgGroups;        // "Аптеки", "Оптовые склады", "Офисы"
    // Storages in name order per city: StoragesByCity[i] belongs to Cities[i].
    QList<QList<qint64>> StoragesByCity;
    QList<qint64> StoragesWithoutCity;
    QList<qint64> AllStorages;      // every storage, in name order
    QList<qint64> HeadOrgs;         // storages that are the head organisation of others
    QList<qint64> Suppliers;        // incoming organisations that are not storages
    QList<qint64> Clients;          // outgoing organisations that are not storages
    qint64 CatSmall = 0;            // a category with 10 groups
    qint64 CatLarge = 0;            // a category with 110 groups
    QList<qint64> GroupsSmall;      // groups of CatSmall in name order
    QList<qint64> GroupsLarge;      // groups of CatLarge in name order
    QList<qint64> CodeGroups;       // code groups "01", "02", "O'B"
    QStringList CodeGroupCodes;
    QList<qint64> Goods;            // every goods item
    // Goods by code, and the links goods -> groups.
    QList<QString> GoodsCodes;
    QList<QPair<qint64, qint64>> Links; // (goods, group)
    qint64 ReasonIn = 0, ReasonOut = 0, ReasonInOut = 0, ReasonCash = 0, ReasonTransfer = 0, ReasonReturn = 0;
    QList<qint64> PriceHeaders;
    QList<qint64> ServiceJobs;
    QList<qint64> ContractTypes;
    QList<qint64> Users;
};

// Inserts the demo rows into the database and commits them.
DemoReferences FillDemoReferences(fb::Database *db);
