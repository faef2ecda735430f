#ifndef ORVANE_TESTS_APP_MODAL_DRIVER_H
#define ORVANE_TESTS_APP_MODAL_DRIVER_H

// Answers the modal dialogs that open while it lives, through their own widgets:
// message boxes (a button per box, in order; what they said is kept), file
// dialogs (the next queued path typed in and Open clicked; an empty path
// cancels), input dialogs (the next queued text, or item, and OK) and any other dialog
// with a button box (OK).

#include "tests/app/box_answerer.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace testsupport {

class ModalDriver {
public:
    ModalDriver()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> files;
    std::deque<QString> inputs;
    QList<BoxSeen> boxes;
    QStringList dialogs;  // window titles of the other dialogs answered
    QStringList fileFilters;  // the name filters the last file dialog offered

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
            answerBox(box, answers, QMessageBox::Ok, boxes);
        } else if (auto *fd = qobject_cast<QFileDialog *>(w)) {
            last_ = w;
            dialogs << fd->windowTitle();
            fileFilters = fd->nameFilters();
            const QString path = files.empty() ? QString() : files.front();
            if (!files.empty()) files.pop_front();
            auto *bb = fd->findChild<QDialogButtonBox *>("buttonBox");
            if (path.isEmpty()) {
                click(bb ? bb->button(QDialogButtonBox::Cancel) : nullptr);
                return;
            }
            if (auto *edit = fd->findChild<QLineEdit *>("fileNameEdit")) edit->setText(path);
            click(bb ? bb->button(QDialogButtonBox::Open) : nullptr);
        } else if (auto *in = qobject_cast<QInputDialog *>(w)) {
            last_ = w;
            dialogs << in->windowTitle();
            const QString text = inputs.empty() ? QString() : inputs.front();
            if (!inputs.empty()) inputs.pop_front();
            if (auto *edit = in->findChild<QLineEdit *>())
                edit->setText(text);
            else if (!text.isEmpty())
                in->setTextValue(text);  // an item list without an editor: the item of that text
            auto *bb = in->findChild<QDialogButtonBox *>();
            click(bb ? bb->button(QDialogButtonBox::Ok) : nullptr);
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
