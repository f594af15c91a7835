#include "EgaisHooks.h"

namespace {
TSendEgaisChequeHook &chequeHook()
{
    static TSendEgaisChequeHook h;
    return h;
}
} // namespace

TSendEgaisChequeHook SetSendEgaisChequeHook(TSendEgaisChequeHook hook)
{
    TSendEgaisChequeHook old = std::move(chequeHook());
    chequeHook() = std::move(hook);
    return old;
}

bool EgaisAvailable() { return static_cast<bool>(chequeHook()); }

bool SendEgaisCheque(const TEgaisChequeRequest &Request, TEgaisChequeAnswer &Answer)
{
    if (!chequeHook()) {
        Answer.ResultText = QStringLiteral("Обмен с ЕГАИС не подключен");
        return false;
    }
    return chequeHook()(Request, Answer);
}
