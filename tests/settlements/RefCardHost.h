#pragma once
// A reference dialog host for tests: its edit form is a card that the test "types" into
// (Typing), its modal answers come from a queue, and the last card shown is kept.
#include "RefCardValues.h"
#include "zvRefElementUnit.h"

#include <deque>
#include <functional>

// An edit form that shows a card and hands back what Typing made of it.
class ClubCardForm : public QObject, public IRefCardForm
{
public:
    std::function<void(TCardValues &)> Typing;
    TRefCard Card;
    void ShowCard(const TRefCard &c) override { Card = c; }
    TCardValues ReadCard(const TCardFields &) override
    {
        TCardValues v = Card.Values;
        if (Typing)
            Typing(v);
        return v;
    }
};

class ClubCardHost : public IRefDialogHost
{
public:
    std::function<void(TCardValues &)> Typing;
    std::deque<bool> Answers{true};
    TRefCard Shown;
    QObject *CreateEditForm(const QString &, QObject *) override
    {
        auto *f = new ClubCardForm;
        f->Typing = Typing;
        return f;
    }
    TRefListForm CreateListForm(const QString &, TzvRefElement *) override { return {}; }
    void SetCaption(QObject *, const QString &) override {}
    bool ShowModal(QObject *) override
    {
        if (Answers.empty())
            return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void FreeForm(QObject *Form) override
    {
        if (auto *f = dynamic_cast<ClubCardForm *>(Form))
            Shown = f->Card;
        delete Form;
    }
    void UpdateAllForms() override {}
    void ProcessMessages() override {}
};


// A dialog host that records the edit forms asked for and cancels them.
class TRecordingRefHost : public IRefDialogHost
{
public:
    QStringList Created;
    QObject *CreateEditForm(const QString &ClassName, QObject *) override
    {
        Created << ClassName;
        return new QObject;
    }
    TRefListForm CreateListForm(const QString &, TzvRefElement *) override { return {}; }
    void SetCaption(QObject *, const QString &) override {}
    bool ShowModal(QObject *) override { return false; }
    void FreeForm(QObject *Form) override { delete Form; }
    void UpdateAllForms() override {}
    void ProcessMessages() override {}
};
