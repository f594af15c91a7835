#pragma once
// Two workstations in one process: the serving one answers over its own database (the "server"
// file) through the HTTP JSON service on 127.0.0.1 and a free port; the client workstation's
// data module is connected to another database (the fixture's), so an answer taken from the
// wrong database shows. Both databases know the program users "Кассир" (group "kassa") and
// "admin" (an administrators' group); the process is logged in as "Кассир".
#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "HttpJsonService.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <memory>

#include "QStringPrinter.h"

class core_HttpService : public DbTest
{
protected:
    QString serverPath;
    std::unique_ptr<fb::Database> server; // the serving database, for arranging and reading
    std::unique_ptr<TDM> client;
    std::unique_ptr<THttpJsonService> service;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    qint64 cashier = 0, admin = 0, kassaGroup = 0;
    const QString cashierPassword = QStringLiteral("пароль \"1\"");

    static TAppIniFile *app() { return GetAppIniFile(); }

    void SetUp() override
    {
        UsePrivateProgramFolder();
        SetProcessFormatSettings(RussianFormatSettings());
        DbTest::SetUp();
        previousPort = SetUiPort(port);
        serverPath = testdb::FreshCopy();
        server = testdb::Attach(serverPath);
        for (fb::Database *d : {db(), server.get()}) {
            kassaGroup = Id(d, "insert into db_users_groups (name, admins) values ('kassa', 0) returning id");
            const qint64 admins = Id(d, "insert into db_users_groups (name, admins) values ('admins', 1) returning id");
            cashier = AddProgramUser(d, QStringLiteral("Кассир"), cashierPassword, kassaGroup);
            admin = AddProgramUser(d, QStringLiteral("admin"), QStringLiteral("a"), admins);
        }
        // The cashier's group holds the keys of every path of the serving workstation's service.
        for (const char *key : kServiceKeys)
            Tick(key, true, kassaGroup);
        DropPolicyCaches();
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(cashier);
        UserProgram()->SetUserNameLoc(QStringLiteral("Кассир"));
        UserProgram()->SetPasswordLoc(cashierPassword);
        client = std::make_unique<TDM>();
        client->Connect(false);
        // From here on every attachment a request opens goes to the serving database.
        UserProgram()->SetDatabaseName(serverPath);
        service = std::make_unique<THttpJsonService>();
        service->Start(0);
        app()->SetHTTPClientHost(QStringLiteral("127.0.0.1"));
        app()->SetHTTPClientPort(QString::number(service->BoundPort()));
        app()->SetHTTPClientActive(false);
        app()->SetHTTPClientCanUseDirectAccess(false);
        app()->SetHTTPClientTimeout(20);
    }
    void TearDown() override
    {
        service.reset();
        client.reset();
        server.reset();
        app()->SetHTTPClientActive(false);
        app()->SetHTTPClientCanUseDirectAccess(true);
        app()->SetHTTPServerActive(false);
        app()->SetHTTPServerCertFile(QString());
        app()->SetHTTPServerKeyFile(QString());
        DropPolicyCaches();
        UserProgram()->Clear();
        SetUiPort(previousPort);
        DbTest::TearDown();
    }

    // The keys the service's paths ask.
    static constexpr const char *kServiceKeys[] = {"JOURNAL", "REPORTS:ININVOICESLIST", "REPORTS:OUTINVOICESLIST", "OPER:IN_INVOICES",
                                                   "OPER:IN_INVOICES:EDIT", "OPER:OUT_INVOICES", "OPER:OUT_INVOICES:EDIT",
                                                   "OPER:CASH_INVOICES", "REF:GOODS"};
    // A rule of a group in the serving database, as the rights window writes it.
    void Tick(const char *key, bool enabled, qint64 group)
    {
        Exec(server.get(),
             "update or insert into db_policies (name, id_db_users_groups, enabled) values (:n, :g, :e) matching (name, id_db_users_groups)",
             {Variant(QString::fromLatin1(key)), Variant(group), Variant(enabled ? 1 : 0)});
    }

    static Variant Exec(fb::Database *d, const char *sql, const fb::VarArr &params = {})
    {
        return uib::UIBExecSQL(QString::fromUtf8(sql), params, d);
    }
    static qint64 Id(fb::Database *d, const char *sql, const fb::VarArr &params = {}) { return Exec(d, sql, params).toInt64(); }
    static Variant Value(fb::Database *d, const char *sql, const fb::VarArr &params = {})
    {
        return uib::UIBQueryValueDB(QString::fromUtf8(sql), params, d);
    }

    struct CurlAnswer
    {
        int Status = 0;
        QString Body;
    };
    // curl as the independent client: user "" sends no authorization.
    CurlAnswer Curl(const QString &path, const QByteArray &body, const QString &user, const QString &password,
                    const QStringList &more = {}, const QString &base = QString())
    {
        QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-w"),
                         QStringLiteral("\n%{http_code}")};
        if (!user.isEmpty())
            args << QStringLiteral("-u") << user + QLatin1Char(':') + password;
        if (!body.isNull())
            args << QStringLiteral("--data-binary") << QStringLiteral("@-") << QStringLiteral("-H")
                 << QStringLiteral("Content-Type: application/json; charset=UTF-8");
        args << more << (base.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(service->BoundPort()) : base) + path;
        QProcess p;
        p.start(QStringLiteral("curl"), args);
        p.waitForStarted();
        if (!body.isNull())
            p.write(body);
        p.closeWriteChannel();
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const int nl = out.lastIndexOf(QLatin1Char('\n'));
        return CurlAnswer{out.mid(nl + 1).toInt(), out.left(nl)};
    }
    CurlAnswer Post(const QString &path, const QByteArray &body) { return Curl(path, body, QStringLiteral("Кассир"), cashierPassword); }

    static QJsonObject Json(const QString &text)
    {
        const QJsonDocument d = QJsonDocument::fromJson(text.toUtf8());
        EXPECT_TRUE(d.isObject()) << text.toStdString();
        return d.object();
    }
    QStringList Alerts() const
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
};
