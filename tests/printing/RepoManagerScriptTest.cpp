#include "PrintingFixture.h"

#include "RepoManagerFactory.h"
#include "RepoManagerScript.h"
#include "EngineScriptScope.h"
#include "ExecuteCommand.h"
#include "ScriptRegistry.h"
#include "fsScript.h"
#include "ThrowsWithText.h"

TEST_F(printing_Manager, FactoryMakesManagersOfTheOwnerAndKeepsTheOutcome)
{
    RegisterRepoManagerFactory();
    TInInvoiceForm form;
    auto m = GetRepoManagerFactory()->create(&form);
    m->Execute(1);
    EXPECT_EQ(m->GroupName(), QStringLiteral("TInInvoiceForm"));
    EXPECT_EQ(m->LastExecuteStatus(), int(TRepoExecuteResult::Refused));
    EXPECT_EQ(m->LastExecuteText(), QStringLiteral("Нет вариантов печатных форм"));

    diskFile(QStringLiteral("Счет[Основной].qrsa"));
    auto n = GetRepoManagerFactory()->create(nullptr);
    n->SetGroupName(QStringLiteral("Счет"));
    n->SetVariable(QStringLiteral("VarSum"), Variant(5));
    n->Execute(2);
    EXPECT_EQ(n->LastExecuteStatus(), int(TRepoExecuteResult::Done));
    ASSERT_EQ(backend->Calls.size(), 1u);
    EXPECT_EQ(backend->Calls[0].r.GroupName, QStringLiteral("Счет"));
    EXPECT_EQ(backend->Calls[0].vars, QStringList{QStringLiteral("VarSum= ")});

    // A manager whose window went first.
    auto *owner = new TInInvoiceForm;
    auto h = GetRepoManagerFactory()->create(owner);
    delete owner;
    EXPECT_TRUE(ThrowsWithText([&] { h->Execute(0); }, QStringLiteral("Диспетчер печати уже удален вместе с окном")));
    h.reset();
    ServiceRegistry::instance().Unregister<IRepoManagerFactory>();
}

TEST_F(printing_Manager, ScriptsPrintThroughTheirOwnManager)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterRepoManagerScriptModule();
    RegisterRepoManagerScriptModule();
    EXPECT_EQ(ScriptModuleList::instance().Modules().size(), 1u);
    diskFile(QStringLiteral("Акт[Основной].qrsa"));
    TfsScript s;
    AttachScriptModules(&s);
    s.SetText(QStringLiteral(
        "var m: TRepoManager; g, f: string; t, st, needs: integer;\n"
        "procedure Need(Sender: TObject); begin needs := needs + 1; end;\n"
        "begin\n"
        "  m := TRepoManager.Create(nil);\n"
        "  m.GroupName := 'Акт';\n"
        "  m.SetVariable('VarA', 1);\n"
        "  m.OnNeedData := @Need;\n"
        "  f := m.GetReportFileName(rtQR, 'Б', false);\n"
        "  m.Execute(2);\n"
        "  t := m.CurrentReportType;\n"
        "  st := fsMDIChild;\n"
        "  m.PreviewFormStyle := st;\n"
        "  g := m.GroupName + '/' + m.CurrentReportName;\n"
        "  m.Free;\n"
        "end."));
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
    s.Execute();
    EXPECT_EQ(s.GetVariable("f").toString(), QStringLiteral("Акт[Б].qrsa"));
    EXPECT_EQ(s.GetVariable("g").toString(), QStringLiteral("Акт/Основной"));
    EXPECT_EQ(s.GetVariable("t").toInt(), int(rtQR));
    EXPECT_EQ(s.GetVariable("needs").toInt(), 1);
    ASSERT_EQ(backend->Calls.size(), 1u);
    EXPECT_EQ(backend->Calls[0].vars, QStringList{QStringLiteral("VarA= ")});

    struct Case { QString file, error; };
    for (const Case &c : {Case{QStringLiteral("a.fp3"), QStringLiteral("Не поддерживается в этой версии: .FP3")},
                          Case{QStringLiteral("a.Qrp"), QStringLiteral("Не поддерживается в этой версии: .QRP")},
                          Case{QStringLiteral("a.pdf"), QStringLiteral("Неизвестный тип отчета")}}) {
        s.SetText(QStringLiteral("begin ShowPreviewForm('%1'); end.").arg(c.file));
        ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
        try {
            s.Execute();
            ADD_FAILURE() << c.file.toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
        }
    }
    ScriptModuleList::instance().ResetForTests();
}

TEST_F(printing_Manager, CommandRunnerReportsARefusedPrint)
{
    RegisterRepoManagerFactory();
    QString result;
    ExecuteCommandEx(QStringLiteral("Пустая группа[Нет].qrsa?1"), 4, {}, {}, true, result);
    EXPECT_EQ(result, QStringLiteral("Нет вариантов печатных форм"));
    diskFile(QStringLiteral("Акт[Основной].qrsa"));
    ExecuteCommandEx(QStringLiteral("Акт[Основной].qrsa?2"), 4, {}, {}, true, result);
    EXPECT_EQ(result, QString());
    ASSERT_EQ(backend->Calls.size(), 1u);
    EXPECT_EQ(backend->Calls[0].r.VariantName, QStringLiteral("Основной"));
    ServiceRegistry::instance().Unregister<IRepoManagerFactory>();
}
