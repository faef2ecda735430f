#ifndef ORVANE_INSTRUMENTS_BW3X_BW35_BUSY_H
#define ORVANE_INSTRUMENTS_BW3X_BW35_BUSY_H

#include "device/pxx_wait.h"
#include <QCoreApplication>
#include <QProgressDialog>
#include <QString>

// The window-modal notice shown while one long command that cannot be
// stopped runs (clearing logs, reading the log counts): no Cancel; it paints
// once, then the command blocks.
class BusyNotice {
public:
    explicit BusyNotice(const QString &label, QWidget *parent = nullptr) : d(label, QString(), 0, 1, parent)
    {
        d.setWindowModality(Qt::WindowModal);
        d.setCancelButton(nullptr);
        d.setMinimumDuration(0);
        d.setValue(0);
        d.show();
        PXXWait::pump(90, QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyNotice()
    {
        d.setValue(1);
        d.close();
    }
    BusyNotice(const BusyNotice &) = delete;
    BusyNotice &operator=(const BusyNotice &) = delete;

private:
    QProgressDialog d;
};

#endif
