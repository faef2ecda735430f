#ifndef ORVANE_TESTS_APP_MODAL_DRIVER_H
#define ORVANE_TESTS_APP_MODAL_DRIVER_H

// Answers the modal dialogs that open while it lives, through their own widgets:
// message boxes (a button per box, in order; what they said is kept), file
// dialogs (the next queued path typed in and Open or Save clicked; an empty path
// cancels, kAsOffered takes the file the dialog proposed), input dialogs (the
// next queued text, or item, and OK; kCancel cancels) and any other dialog: the
// next queued handler, which answers it itself, or else OK of its button box.

#include "tests/app/box_answerer.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace testsupport {

class ModalDriver {
public:
    ModalDriver()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

    // A file path that accepts the file the dialog proposes.
    static inline const QString kAsOffered = QStringLiteral("<as offered>");
    // An input text that cancels the input dialog.
    static inline const QString kCancel = QStringLiteral("<cancel>");

    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> files;
    std::deque<QString> inputs;
    std::deque<std::function<void(QDialog *)>> handlers;
    // When set, sees each file dialog first; returning true leaves the dialog to
    // it (it answers it itself, now or later).
    std::function<bool(QFileDialog *)> takeFileDialog;
    // The same for each message box: returning true leaves the box to it, unanswered and unkept.
    std::function<bool(QMessageBox *)> takeBox;
    QList<BoxSeen> boxes;
    QStringList dialogs;  // window titles of the other dialogs answered
    QStringList fileFilters;  // the name filters the last file dialog offered
    QStringList offered;  // the file name each file dialog proposed
    QStringList fileStarts; // where each file dialog started: its folder, "/" and that name
    QStringList proposed;   // the value each input dialog proposed (a number in the integer mode)

    QStringList texts() const { return boxTexts(boxes); }

private:
    static void click(QAbstractButton *b)
    {
        if (b) QTest::mouseClick(b, Qt::LeftButton);
    }

    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == last_) return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            last_ = w;
            if (takeBox && takeBox(box)) return;
            answerBox(box, answers, QMessageBox::Ok, boxes);
        } else if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            last_ = w;
            if (takeFileDialog && takeFileDialog(fd)) return;
            dialogs << fd->windowTitle();
            fileFilters = fd->nameFilters();
            const QString path = files.empty() ? QString() : files.front();
            if (!files.empty()) files.pop_front();
            auto *bb = fd->findChild<QDialogButtonBox *>("buttonBox");
            auto *edit = fd->findChild<QLineEdit *>("fileNameEdit");
            offered << (edit ? edit->text() : QString());
            fileStarts << fd->directory().absolutePath() + QLatin1Char('/') + offered.last();
            if (path.isEmpty()) {
                click(bb ? bb->button(QDialogButtonBox::Cancel) : nullptr);
                return;
            }
            if (edit && path != kAsOffered) edit->setText(path);
            QAbstractButton *accept = bb ? bb->button(QDialogButtonBox::Open) : nullptr;
            if (!accept && bb) accept = bb->button(QDialogButtonBox::Save);
            click(accept);
        } else if (auto *in = qobject_cast<QInputDialog *>(w)) {
            last_ = w;
            dialogs << in->windowTitle();
            proposed << (in->inputMode() == QInputDialog::IntInput ? QString::number(in->intValue()) : in->textValue());
            const QString text = inputs.empty() ? QString() : inputs.front();
            if (!inputs.empty()) inputs.pop_front();
            if (text == kCancel) {
                in->reject();
                return;
            }
            if (auto *edit = in->findChild<QLineEdit *>())
                edit->setText(text);
            else if (!text.isEmpty())
                in->setTextValue(text);  // an item list without an editor: the item of that text
            auto *bb = in->findChild<QDialogButtonBox *>();
            click(bb ? bb->button(QDialogButtonBox::Ok) : nullptr);
        } else if (qobject_cast<QDialog *>(w) && !handlers.empty()) {
            last_ = w;
            dialogs << w->windowTitle();
            auto handler = std::move(handlers.front());
            handlers.pop_front();
            handler(static_cast<QDialog *>(w));
        } else if (auto *bb = w->findChild<QDialogButtonBox *>()) {
            if (!bb->button(QDialogButtonBox::Ok)) return;  // not one of ours to answer
            last_ = w;
            dialogs << w->windowTitle();
            click(bb->button(QDialogButtonBox::Ok));
        }
    }

    QTimer timer_;
    QPointer<QWidget> last_;
};

} // namespace testsupport

#endif
