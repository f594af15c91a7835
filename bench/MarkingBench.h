#pragma once
// The marking client of a benchmark: the local stand-in of the service on 127.0.0.1 with the test
// certificates, one organisation with its credentials, and the bare work a sender's notes stand
// for (its selection read whole, then a history insert and a mark update per mark through
// prepared statements in one transaction).
#include "AppIniFile.h"
#include "FormatSettings.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "FbStatement.h"
#include "MDLPTokens.h"
#include "MDLPUtilsUnit.h"
#include "MdlpStandIn.h"
#include "StringCipher.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QElapsedTimer>
#include <vector>

class MarkingBench
{
public:
    // The process of a marking benchmark: Russian formats, a recording user interface, a
    // private program folder (before the database is made).
    static void PrepareProcess()
    {
        SetProcessFormatSettings(RussianFormatSettings());
        SetUiPort(std::make_shared<TRecordingUiPort>());
        UsePrivateProgramFolder();
    }

    MdlpStandIn Service;
    qint64 Org = 0;

    explicit MarkingBench(fb::Database *db) : FDb(db)
    {
        const TestCertificates &certs = GetTestCertificates();
        TAppIniFile *ini = GetAppIniFile();
        ini->SetMDLPHost(Service.Host());
        ini->SetMDLPCAFile(certs.CAFile);
        ini->SetMDLPCertStore(certs.StoreFolder);
        InitMarkingClient();
        Org = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, mdlp_sys_id, mdlp_client_id, mdlp_client_secret) "
                                             "values ('org', 'SYS-OUR', 'cid', :x) returning id"),
                              {Variant(EncryptString(QStringLiteral("secret"), ini->StoredSecretKey()))}, db)
                  .toInt64();
        ini->SetMDLPThumbprint(Org, certs.RsaThumbprint);
    }
    ~MarkingBench() { DoneMarkingClient(); }

    // A place of activity (sys may be null), under parent when given.
    qint64 Place(const char *place, const char *sys, qint64 parent) const
    {
        return uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage, mdlp_storage_id, mdlp_sys_id, id_parent_org) "
                                              "values ('p', 1, :p, :s, :par) returning id"),
                               {Variant(place), sys ? Variant(sys) : Variant::null(), parent ? Variant(parent) : Variant::null()},
                               FDb)
            .toInt64();
    }
    // A token first, so that no timing counts the authentication.
    void Token() const
    {
        QString token;
        MDLPCreateToken(nullptr, token, Org);
    }

    // Seconds of the bare notes: the selection (":ID" = id) read whole, then per mark one
    // history row of docType and a sent-type update on the side.
    double BareNotes(const QString &selectSQL, qint64 id, bool isOut, const QString &docType, int sentType) const
    {
        QElapsedTimer t;
        t.start();
        const QString side = isOut ? QStringLiteral("out") : QStringLiteral("in");
        fb::WorkScope scope(FDb, true);
        std::vector<qint64> marks;
        fb::Statement sel(nullptr, scope.transaction());
        sel.SetSQL(selectSQL);
        sel.SetParam(QStringLiteral("ID"), Variant(id));
        sel.Execute();
        while (!sel.Eof() && sel.HasRow()) {
            marks.push_back(sel.Value(0).toInt64());
            if (!sel.Next())
                break;
        }
        sel.closeCursor();
        fb::Statement ins(nullptr, scope.transaction());
        ins.SetSQL(QStringLiteral("insert into %1_invoices_marks_io (id_%1_invoices_marks, io_type, document_id, document_dt, "
                                  "doc_type, oper_dt) values (:m, 1, :d, :dt, :t, :o)")
                       .arg(side));
        fb::Statement upd(nullptr, scope.transaction());
        upd.SetSQL(QStringLiteral("update %1_invoices_marks set sent_type = %2 where id = :id").arg(side).arg(sentType));
        const Variant now = Variant::fromDateTime(dt::Now());
        for (qint64 m : marks) {
            ins.SetParam(0, Variant(m));
            ins.SetParam(1, Variant(QStringLiteral("bare")));
            ins.SetParam(2, now);
            ins.SetParam(3, Variant(docType));
            ins.SetParam(4, now);
            ins.Execute();
            upd.SetParam(0, Variant(m));
            upd.Execute();
        }
        scope.Commit();
        return t.nsecsElapsed() / 1e9;
    }

private:
    fb::Database *FDb;
};
