#ifndef ORVANE_TESTS_DEVICEUI_MODAL_H
#define ORVANE_TESTS_DEVICEUI_MODAL_H

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// Runs `fn` once on the first modal widget of type T that becomes active (other
// than `skip`), so that a test can answer a dialog through its own widgets while
// the code under test blocks in exec().
template <class T>
void whenModal(std::function<void(T *)> fn, QWidget *skip = nullptr, int timeoutMs = 10000)
{
    // Owned by the application, and ended with the test that armed it (the test main
    // deletes it by this name), so an answer never needed cannot reach a later test.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(QStringLiteral("testsupport.whenModal"));
    auto left = std::make_shared<int>(timeoutMs / 5);
    QPointer<QWidget> skipped(skip);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, left, skipped, skip] {
        QWidget *w = QApplication::activeModalWidget();
        T *t = qobject_cast<T *>(w);
        if (t && (!skip || w != skipped.data())) {
            timer->stop();
            timer->deleteLater();
            fn(t);
        } else if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// Answers the next message box with OK, keeping its text.
inline void answerMessageBox(QString *text, QWidget *skip = nullptr)
{
    whenModal<QMessageBox>(
        [text](QMessageBox *box) {
            if (text) *text = box->text();
            box->accept();
        },
        skip);
}

} // namespace testsupport

#endif
