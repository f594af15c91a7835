#pragma once
// Driving a modal window from a window test: the step runs once the window of the type is the
// active modal one (polled, so that the window's own event processing before it opens does not
// take the step). Without such a window within 10 s the test fails and any modal dialog is
// rejected, so the test never hangs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

template <class T>
void OnModal(std::function<void(T *)> step)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, step] {
        T *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w && waited->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!w) {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
            return;
        }
        step(w);
    });
    poll->start();
}
